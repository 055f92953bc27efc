/* The window image: an XImage in a System V shared-memory segment attached by the X server, or in
 * our own memory sent with a plain put when the server has no MIT-SHM (a remote display). */
#include "library/shell/window_image.h"

#include "runtime/log.h"

#include <QRegion>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <vector>

// Gives callers a pixel buffer to fill with a frame and shows it on an X window. `make` refuses
// windows whose visual doesn't fit; `pixels` then allocates or reuses the buffer, `rowLength`
// gives its stride, and `put` sends it, provided the frame has the size last asked for. `shared_`,
// fixed in the constructor, decides how the buffer is allocated, sent and released, so the three
// must agree. The display must outlive the object, since the destructor still talks to the server.
struct ZelWindowImage::Segment
{
	XImage *image = nullptr;
	XShmSegmentInfo info{};
};

namespace {

Display *xDisplay(void *display)
{
	return static_cast<Display *>(display);
}

}  // namespace

std::unique_ptr<ZelWindowImage> ZelWindowImage::make(void *display, unsigned long window)
{
	XWindowAttributes attributes;
	if (!display || !XGetWindowAttributes(xDisplay(display), window, &attributes))
		return nullptr;
	// With these masks a pixel is the word 0xRRGGBB, which in LSBFirst order lies in memory as
	// blue, green, red, unused. Depth counts only the colour bits; the 32 bits per pixel are
	// checked in `pixels`, once there is an XImage to ask.
	const Visual *visual = attributes.visual;
	// Our pixels are read as BGRA words; the server reads them in its byte order.
	if (attributes.depth != 24 || visual->c_class != TrueColor || visual->red_mask != 0xff0000 ||
		visual->green_mask != 0xff00 || visual->blue_mask != 0xff || ImageByteOrder(xDisplay(display)) != LSBFirst)
	{
		ZEL_LOG("Error: Window 0x%lx has a visual frames can't be shown on (depth %d).", window, attributes.depth);
		return nullptr;
	}
	return std::unique_ptr<ZelWindowImage>(new ZelWindowImage(display, window, attributes.visual, attributes.depth));
}

ZelWindowImage::ZelWindowImage(void *display, unsigned long window, void *visual, int depth)
	: display_(display), window_(window), visual_(visual), depth_(depth),
	  shared_(XShmQueryExtension(xDisplay(display))),
	  gc_(XCreateGC(xDisplay(display), window, 0, nullptr))
{
	// Pixel value 0 is black under the masks `make` accepted; `put` fills the bars with it.
	XSetForeground(xDisplay(display_), static_cast<GC>(gc_), 0);
}

ZelWindowImage::~ZelWindowImage()
{
	drop();
	XFreeGC(xDisplay(display_), static_cast<GC>(gc_));
	XSync(xDisplay(display_), False);
}

void ZelWindowImage::drop()
{
	if (!segment_)
		return;
	XImage *image = segment_->image;
	if (shared_)
	{
		XShmDetach(xDisplay(display_), &segment_->info);
		// Xlib only queues the detach; the round trip has the server handle it before our own
		// mapping goes.
		XSync(xDisplay(display_), False);
		shmdt(segment_->info.shmaddr);
		// The image must not keep pointing at unmapped memory. Without sharing, `data` stays set,
		// because XDestroyImage frees the malloc'd buffer along with the image.
		image->data = nullptr;
	}
	XDestroyImage(image);
	segment_.reset();
}

// The pointer holds until a call with another size or the destructor. The old buffer goes before
// the new one is made, so after an empty size or a failure there is none: `rowLength` returns 0
// and `put` false.
unsigned char *ZelWindowImage::pixels(QSize size)
{
	if (segment_ && segment_->image->width == size.width() && segment_->image->height == size.height())
		return reinterpret_cast<unsigned char *>(segment_->image->data);
	drop();
	if (size.isEmpty())
		return nullptr;
	auto segment = std::make_unique<Segment>();
	Visual *visual = static_cast<Visual *>(visual_);
	if (shared_)
		segment->image = XShmCreateImage(xDisplay(display_), visual, unsigned(depth_), ZPixmap, nullptr, &segment->info,
										 unsigned(size.width()), unsigned(size.height()));
	else
		segment->image = XCreateImage(xDisplay(display_), visual, unsigned(depth_), ZPixmap, 0, nullptr,
									  unsigned(size.width()), unsigned(size.height()), 32, 0);
	if (!segment->image)
		return nullptr;
	// The image was created without data just to learn its layout: 640 x 480 at 32 bits gives 2560
	// bytes per line, so 1228800 bytes and a `rowLength` of 640.
	const size_t bytes = size_t(segment->image->bytes_per_line) * size.height();
	if (segment->image->bits_per_pixel != 32)
	{
		ZEL_LOG("Error: Window 0x%lx takes %d bits per pixel; frames can't be shown on it.", window_,
				segment->image->bits_per_pixel);
		XDestroyImage(segment->image);
		return nullptr;
	}
	if (!shared_)
		segment->image->data = static_cast<char *>(malloc(bytes));
	else if ((segment->info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600)) >= 0)
	{
		void *address = shmat(segment->info.shmid, nullptr, 0);
		segment->info.shmaddr = segment->image->data = address == reinterpret_cast<void *>(-1) ? nullptr : static_cast<char *>(address);
		segment->info.readOnly = True;
		if (segment->image->data)
		{
			XShmAttach(xDisplay(display_), &segment->info);
			// The server must have attached before the segment is marked for removal below, as a
			// later attach by its id may fail.
			XSync(xDisplay(display_), False);
		}
		// Gone once both sides have detached, also when we end without detaching.
		shmctl(segment->info.shmid, IPC_RMID, nullptr);
	}
	// One test for a failed malloc, shmget or shmat, each of which leaves `data` null.
	if (!segment->image->data)
	{
		ZEL_LOG("Error: Couldn't get %zu bytes for the frames of window 0x%lx.", bytes, window_);
		XDestroyImage(segment->image);
		return nullptr;
	}
	segment_ = std::move(segment);
	return reinterpret_cast<unsigned char *>(segment_->image->data);
}

int ZelWindowImage::rowLength() const
{
	return segment_ ? segment_->image->bytes_per_line / 4 : 0;
}

bool ZelWindowImage::put(QRect frame, QSize backing)
{
	if (!segment_ || segment_->image->width != frame.width() || segment_->image->height != frame.height())
		return false;
	Display *display = xDisplay(display_);
	GC gc = static_cast<GC>(gc_);
	// For a backing of 800 x 600 and a frame of 800 x 450 at (0, 75), this leaves two bars of 800
	// x 75, at y 0 and y 525. A frame covering the window leaves nothing to fill.
	const QRegion around = QRegion(QRect(QPoint(), backing)).subtracted(frame);
	std::vector<XRectangle> rectangles;
	for (const QRect &rectangle : around)
		rectangles.push_back({short(rectangle.x()), short(rectangle.y()), static_cast<unsigned short>(rectangle.width()),
							  static_cast<unsigned short>(rectangle.height())});
	if (!rectangles.empty())
		XFillRectangles(display, window_, gc, rectangles.data(), int(rectangles.size()));
	if (shared_)
		XShmPutImage(display, window_, gc, segment_->image, 0, 0, frame.x(), frame.y(), unsigned(frame.width()),
					 unsigned(frame.height()), False);
	else
		XPutImage(display, window_, gc, segment_->image, 0, 0, frame.x(), frame.y(), unsigned(frame.width()),
				  unsigned(frame.height()));
	// The put asked for no completion event (`False`), so this round trip is what tells us the
	// server is done with the pixels.
	XSync(display, False);
	return true;
}
