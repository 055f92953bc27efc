/* An image the size of a frame that is put on an X window: 32 bits per pixel, top row first, in
 * memory shared with the X server (MIT-SHM) when it offers that, so a put copies nothing through
 * the connection. For the graphics view, which reads its surface into it: in the software renderer
 * a blit into an EGL window surface costs several times that read. One thread at a time. */
#ifndef ZEL_LIBRARY_SHELL_WINDOW_IMAGE_H
#define ZEL_LIBRARY_SHELL_WINDOW_IMAGE_H

#include <QRect>
#include <QSize>

#include <memory>

class ZelWindowImage
{
public:
	/* On an Xlib Display * made thread-safe; null when the window's visual is not 24-bit true
	 * colour with 32-bit pixels in BGRX order (logged). */
	static std::unique_ptr<ZelWindowImage> make(void *display, unsigned long window);
	~ZelWindowImage();
	ZelWindowImage(const ZelWindowImage &) = delete;
	ZelWindowImage &operator=(const ZelWindowImage &) = delete;

	unsigned long window() const { return window_; }
	/* The pixels of a frame of that size, `rowLength()` pixels apart; null if they couldn't be had. */
	unsigned char *pixels(QSize size);
	int rowLength() const;
	/* Puts the frame at `frame` in a window of `backing` pixels (top-left origin), black around
	 * it, and waits until the server has read it, so the pixels may be written again. */
	bool put(QRect frame, QSize backing);

private:
	ZelWindowImage(void *display, unsigned long window, void *visual, int depth);
	void drop();

	void *display_;
	unsigned long window_;
	void *visual_;
	int depth_;
	bool shared_;
	void *gc_ = nullptr;
	struct Segment;
	std::unique_ptr<Segment> segment_;
};

#endif
