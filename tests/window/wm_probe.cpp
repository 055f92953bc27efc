/* The window manager's side of a window, through Xlib. */
#include "wm_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Reads window manager hints from a window and sends the manager a resize request, using Xlib
// alone. Each public call opens its own Connection, which closes when the call returns, so calls
// share no state. When the display cannot be opened, the readers return an empty vector and the
// resize does nothing.
struct Connection
{
	Display *display = XOpenDisplay(nullptr);
	~Connection()
	{
		if (display)
			XCloseDisplay(display);
	}
};

std::vector<unsigned long> property(Display *display, unsigned long window, const char *name, Atom type)
{
	std::vector<unsigned long> items;
	Atom actualType;
	int format;
	unsigned long count, remaining;
	unsigned char *data = nullptr;
	if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type, &actualType, &format,
						   &count, &remaining, &data) == Success &&
		data && format == 32)
	{
		// Xlib hands format 32 items over as longs, even where a long has 64 bits, so they are
		// read as unsigned long and not as uint32_t.
		const auto *values = reinterpret_cast<const unsigned long *>(data);
		items.assign(values, values + count);
	}
	if (data)
		XFree(data);
	return items;
}

}  // namespace

std::vector<long> wm_probe::aspectHints(unsigned long window)
{
	Connection c;
	XSizeHints hints = {};
	long supplied;
	if (!c.display || !XGetWMNormalHints(c.display, window, &hints, &supplied) || !(hints.flags & PAspect))
		return {};
	// The base size counts only when its flag is set; otherwise both values are reported as 0.
	const bool hasBase = hints.flags & PBaseSize;
	return {hints.min_aspect.x, hints.min_aspect.y, hints.max_aspect.x, hints.max_aspect.y,
			hasBase ? hints.base_width : 0, hasBase ? hints.base_height : 0};
}

std::vector<unsigned long> wm_probe::motifHints(unsigned long window)
{
	Connection c;
	if (!c.display)
		return {};
	return property(c.display, window, "_MOTIF_WM_HINTS", AnyPropertyType);
}

std::vector<std::string> wm_probe::allowedActions(unsigned long window)
{
	Connection c;
	std::vector<std::string> names;
	if (!c.display)
		return names;
	for (unsigned long atom : property(c.display, window, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM))
		if (char *name = XGetAtomName(c.display, atom))
		{
			names.emplace_back(name);
			XFree(name);
		}
	return names;
}

void wm_probe::startKeyboardResize(unsigned long window)
{
	Connection c;
	if (!c.display)
		return;
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = XInternAtom(c.display, "_NET_WM_MOVERESIZE", False);
	event.xclient.format = 32;
	event.xclient.data.l[2] = 9;  // _NET_WM_MOVERESIZE_SIZE_KEYBOARD
	event.xclient.data.l[4] = 2;  // from a pager, as the user's
	// Requests to the manager go to the root window with these two masks, which is where it
	// listens for them.
	XSendEvent(c.display, DefaultRootWindow(c.display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
	// Waits until the server has handled the event, not until the manager has acted on it.
	XSync(c.display, False);
}
