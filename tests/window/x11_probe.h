/* What the window tests ask the X server directly, on a connection of their own: the screen's
 * pixels, the pointer's position, the cursor image shown and a window's full-screen state. Kept apart from Qt's headers, which
 * Xlib's macros break. */
#ifndef ZEL_TESTS_WINDOW_X11_PROBE_H
#define ZEL_TESTS_WINDOW_X11_PROBE_H

#include <cstdint>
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

}  // namespace x11_probe

#endif
