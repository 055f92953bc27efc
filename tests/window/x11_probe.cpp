/* The X server as the tests see it, through Xlib and XFixes. */
#include "x11_probe.h"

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
