/* Reading an X window's property through Xlib, for what the toolkit does not tell. Include it after
 * any Qt header: Xlib's macros break them. */
#ifndef ZEL_LIBRARY_SHELL_X11_PROPERTY_H
#define ZEL_LIBRARY_SHELL_X11_PROPERTY_H

#include <X11/Xlib.h>

#include <vector>

namespace ZelShell {

/* A window's property of 32-bit items (`type` may be AnyPropertyType); empty when it has none or
 * the window is gone (the error handler drops the error). */
inline std::vector<unsigned long> windowProperty(Display *display, Window window, const char *name, Atom type)
{
	std::vector<unsigned long> items;
	Atom actualType;
	int format;
	unsigned long count, remaining;
	unsigned char *data = nullptr;
	if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type, &actualType,
						   &format, &count, &remaining, &data) == Success &&
		data && format == 32)
	{
		const auto *values = reinterpret_cast<const unsigned long *>(data);
		items.assign(values, values + count);
	}
	if (data)
		XFree(data);
	return items;
}

}  // namespace ZelShell

#endif
