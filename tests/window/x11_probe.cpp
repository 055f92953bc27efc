/* The X server as the tests see it, through Xlib and XFixes. */
#include "x11_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace {

struct Connection
{
	Display *display = XOpenDisplay(nullptr);
	~Connection()
	{
		if (display)
			XCloseDisplay(display);
	}
};

}  // namespace

std::vector<uint32_t> x11_probe::grabScreen(int x, int y, int width, int height)
{
	Connection c;
	std::vector<uint32_t> pixels;
	if (!c.display)
		return pixels;
	XImage *image = XGetImage(c.display, DefaultRootWindow(c.display), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
	if (!image)
		return pixels;
	pixels.reserve(size_t(width) * height);
	for (int row = 0; row < height; ++row)
		for (int column = 0; column < width; ++column)
			pixels.push_back(uint32_t(XGetPixel(image, column, row)) & 0xffffff);
	XDestroyImage(image);
	return pixels;
}

void x11_probe::movePointer(int x, int y)
{
	Connection c;
	if (!c.display)
		return;
	XWarpPointer(c.display, 0, DefaultRootWindow(c.display), 0, 0, 0, 0, x, y);
	XSync(c.display, False);
}

bool x11_probe::isCursorInvisible()
{
	Connection c;
	int event, error;
	if (!c.display || !XFixesQueryExtension(c.display, &event, &error))
		return false;
	XFixesCursorImage *cursor = XFixesGetCursorImage(c.display);
	if (!cursor)
		return false;
	bool invisible = true;
	for (int i = 0; i < cursor->width * cursor->height; ++i)
		if ((cursor->pixels[i] >> 24) & 0xff)
			invisible = false;
	XFree(cursor);
	return invisible;
}

bool x11_probe::isInFullScreenState(unsigned long window)
{
	Connection c;
	if (!c.display)
		return false;
	Atom type;
	int format;
	unsigned long count, remaining;
	unsigned char *data = nullptr;
	bool isFullScreen = false;
	if (XGetWindowProperty(c.display, window, XInternAtom(c.display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
						   &type, &format, &count, &remaining, &data) == Success &&
		data && format == 32)
	{
		const Atom fullScreen = XInternAtom(c.display, "_NET_WM_STATE_FULLSCREEN", False);
		for (unsigned long i = 0; i < count; ++i)
			isFullScreen |= reinterpret_cast<const Atom *>(data)[i] == fullScreen;
	}
	if (data)
		XFree(data);
	return isFullScreen;
}

void x11_probe::requestFullScreenState(unsigned long window, bool isFullScreen)
{
	Connection c;
	if (!c.display)
		return;
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = XInternAtom(c.display, "_NET_WM_STATE", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = isFullScreen ? 1 : 0;  // add or remove
	event.xclient.data.l[1] = long(XInternAtom(c.display, "_NET_WM_STATE_FULLSCREEN", False));
	event.xclient.data.l[3] = 2;  // from a pager, as the user's
	XSendEvent(c.display, DefaultRootWindow(c.display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
	XSync(c.display, False);
}

std::vector<int> x11_probe::windowRect(unsigned long window)
{
	Connection c;
	Window root, child;
	int x, y, rootX, rootY;
	unsigned width, height, border, depth;
	if (!c.display || !XGetGeometry(c.display, window, &root, &x, &y, &width, &height, &border, &depth) ||
		!XTranslateCoordinates(c.display, window, root, 0, 0, &rootX, &rootY, &child))
		return {};
	return {rootX, rootY, int(width), int(height)};
}
