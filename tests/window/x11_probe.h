/* What the window tests ask the X server directly, on a connection of their own: the screen's
 * pixels, the pointer's position, the cursor image shown and a window's full-screen state. Kept apart from Qt's headers, which
 * Xlib's macros break. Also what a window tells the window manager, the actions the manager then
 * allows, and resizing a window through the manager as the user would. */
#ifndef ZEL_TESTS_WINDOW_X11_PROBE_H
#define ZEL_TESTS_WINDOW_X11_PROBE_H

#include <cstdint>
#include <string>
#include <vector>

namespace x11_probe {

/* The screen's pixels in a rectangle, 0xRRGGBB, rows from the top; empty on failure. */
std::vector<uint32_t> grabScreen(int x, int y, int width, int height);
void movePointer(int x, int y);
/* Whether the cursor shown now has no visible pixel (XFixes); false when it cannot be read. */
bool isCursorInvisible();
/* Where a window is on the screen as the server has it: {x, y, width, height}. */
std::vector<int> windowRect(unsigned long window);
/* Whether the window manager has put the window in its full-screen state (_NET_WM_STATE). */
bool isInFullScreenState(unsigned long window);
/* Asks the window manager to add or remove that state, as its own key or a pager would. */
void requestFullScreenState(unsigned long window, bool isFullScreen);
/* The size hints' aspect ratio and base size: {min x, min y, max x, max y, base width, base
 * height}; empty when the hints give no ratio. */
std::vector<long> aspectHints(unsigned long window);
/* The window's _MOTIF_WM_HINTS: {flags, functions, decorations, input mode, status}. */
std::vector<unsigned long> motifHints(unsigned long window);
/* The names of the actions the window manager allows on the window (_NET_WM_ALLOWED_ACTIONS). */
std::vector<std::string> allowedActions(unsigned long window);
/* Starts the manager's resizing with the keyboard (_NET_WM_MOVERESIZE), as its window menu does;
 * arrow keys then resize and Return ends it. */
void startKeyboardResize(unsigned long window);

}  // namespace x11_probe

#endif
