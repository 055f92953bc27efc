/* What the window tests ask of and tell the window manager, on a connection of their own: the
 * hints a window gives it, the actions it then allows, and resizing a window as the user would.
 * Kept apart from Qt's headers, which Xlib's macros break. */
#ifndef ZEL_TESTS_WINDOW_WM_PROBE_H
#define ZEL_TESTS_WINDOW_WM_PROBE_H

#include <string>
#include <vector>

namespace wm_probe {

/* The size hints' aspect ratio and base size: {min x, min y, max x, max y, base width, base
 * height}; empty when the hints give no ratio. */
std::vector<long> aspectHints(unsigned long window);
/* The window's _MOTIF_WM_HINTS: {flags, functions, decorations, input mode, status}. */
std::vector<unsigned long> motifHints(unsigned long window);
/* The names of the actions the manager allows on the window (_NET_WM_ALLOWED_ACTIONS). */
std::vector<std::string> allowedActions(unsigned long window);
/* Starts the manager's resizing with the keyboard (_NET_WM_MOVERESIZE), as its window menu does;
 * arrow keys then resize and Return ends it. */
void startKeyboardResize(unsigned long window);

}  // namespace wm_probe

#endif
