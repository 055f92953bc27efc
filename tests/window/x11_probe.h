/* What the window tests ask the X server directly, on a connection of their own: the screen's
 * pixels, the pointer's position and the cursor image shown. Kept apart from Qt's headers, which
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

}  // namespace x11_probe

#endif
