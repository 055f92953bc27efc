/* The X server as the tests see it, through Xlib and XFixes. */
#include "x11_probe.h"

#include "library/shell/x11_property.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <array>

namespace {

// Looks at the screen, pointer, cursor and windows through the X server, and sends requests to the
// window manager. Each public call works on a Connection of its own, closed on return, so nothing
// carries over between calls. The two requests, for full screen and for keyboard resizing, share
// sendToWindowManager and differ only in message type and items. Failures to connect show up as
// empty vectors, false or no action.
struct Connection
{
	Display *display = XOpenDisplay(nullptr);
	~Connection()
	{
		if (display)
			XCloseDisplay(display);
	}
};

/* A client message about a window to the window manager; `atom`, when given, goes in its second
 * item. */
void sendToWindowManager(unsigned long window, const char *type, std::array<long, 5> items, const char *atom = nullptr)
{
	Connection c;
	if (!c.display)
		return;
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = XInternAtom(c.display, type, False);
	event.xclient.format = 32;
	std::copy(items.begin(), items.end(), event.xclient.data.l);
	// Atoms are numbers given out by the server, so the caller passes a name and it is resolved
	// here, once connected, replacing whatever items held at index 1.
	if (atom)
		event.xclient.data.l[1] = long(XInternAtom(c.display, atom, False));
	XSendEvent(c.display, DefaultRootWindow(c.display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
	XSync(c.display, False);
}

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
	// Row after row, so the pixel at (column, row) is at index row * width + column. The mask
	// keeps the low 24 bits: 0xff102030 becomes 0x102030.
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
	// With no source window the move is unconditional, and x and y count from the root window's
	// top left corner.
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
	// XFixes gives each pixel as ARGB with alpha in bits 24 to 31; a single pixel with nonzero
	// alpha makes the cursor visible.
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
		// The property is a list of atoms, one per state the window is in, so full screen may
		// stand anywhere among them.
		const Atom fullScreen = XInternAtom(c.display, "_NET_WM_STATE_FULLSCREEN", False);
		for (unsigned long i = 0; i < count; ++i)
			isFullScreen |= reinterpret_cast<const Atom *>(data)[i] == fullScreen;
	}
	if (data)
		XFree(data);
	return isFullScreen;
}

// The items are the action (1 adds, 0 removes), the state's atom, no second state, and 2 as the
// source.
void x11_probe::requestFullScreenState(unsigned long window, bool isFullScreen)
{
	// Add or remove, from a pager, as the user's.
	sendToWindowManager(window, "_NET_WM_STATE", {isFullScreen ? 1 : 0, 0, 0, 2, 0}, "_NET_WM_STATE_FULLSCREEN");
}

std::vector<int> x11_probe::windowRect(unsigned long window)
{
	Connection c;
	Window root, child;
	int x, y, rootX, rootY;
	unsigned width, height, border, depth;
	// XGetGeometry's x and y are relative to the parent, which may be a frame the manager put
	// around the window. Translating the window's own (0, 0) to the root gives its place on the
	// screen instead.
	if (!c.display || !XGetGeometry(c.display, window, &root, &x, &y, &width, &height, &border, &depth) ||
		!XTranslateCoordinates(c.display, window, root, 0, 0, &rootX, &rootY, &child))
		return {};
	return {rootX, rootY, int(width), int(height)};
}

std::vector<long> x11_probe::aspectHints(unsigned long window)
{
	Connection c;
	XSizeHints hints = {};
	long supplied;
	if (!c.display || !XGetWMNormalHints(c.display, window, &hints, &supplied) || !(hints.flags & PAspect))
		return {};
	const bool hasBase = hints.flags & PBaseSize;
	return {hints.min_aspect.x, hints.min_aspect.y, hints.max_aspect.x, hints.max_aspect.y,
			hasBase ? hints.base_width : 0, hasBase ? hints.base_height : 0};
}

std::vector<unsigned long> x11_probe::motifHints(unsigned long window)
{
	Connection c;
	if (!c.display)
		return {};
	return ZelShell::windowProperty(c.display, window, "_MOTIF_WM_HINTS", AnyPropertyType);
}

std::vector<std::string> x11_probe::allowedActions(unsigned long window)
{
	Connection c;
	std::vector<std::string> names;
	if (!c.display)
		return names;
	for (unsigned long atom : ZelShell::windowProperty(c.display, window, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM))
		if (char *name = XGetAtomName(c.display, atom))
		{
			names.emplace_back(name);
			XFree(name);
		}
	return names;
}

void x11_probe::startKeyboardResize(unsigned long window)
{
	// _NET_WM_MOVERESIZE_SIZE_KEYBOARD, from a pager, as the user's.
	sendToWindowManager(window, "_NET_WM_MOVERESIZE", {0, 0, 9, 0, 2});
}
