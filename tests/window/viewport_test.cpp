/* Where the view puts the frame: the whole view, letterboxed to a locked ratio in full screen, or a
 * window that may not be resized at its own pixel size, centred. */
#include "library/shell/graphics_view.h"

#include <gtest/gtest.h>

TEST(GraphicsViewViewport, LetterboxTable)
{
	struct Case
	{
		QSize backing;
		float scale;
		ZelGraphicsViewWindowState window;
		QRect viewport;
	};
	const Case cases[] = {
		{{2880, 1800}, 2, {false, 16, 9, true, {}}, {0, 0, 2880, 1800}},  // windowed: never letterboxed
		{{2880, 1800}, 2, {true, 0, 0, true, {}}, {0, 0, 2880, 1800}},    // no locked ratio
		{{2880, 1800}, 2, {true, 16, 9, true, {}}, {0, 91, 2880, 1619}},  // single precision, truncated
		{{2880, 1800}, 2, {true, 4, 3, true, {}}, {240, 0, 2400, 1800}},
		{{2880, 1800}, 2, {true, 0, 0, false, {800, 600}}, {640, 300, 1600, 1200}},
		{{2880, 1800}, 2, {true, 16, 9, false, {800, 600}}, {640, 300, 1600, 1200}},  // replaces the letterbox
		{{1280, 800}, 1, {true, 1, 1, true, {}}, {240, 0, 800, 800}},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelGraphicsView_viewportFor(c.backing, c.scale, c.window), c.viewport)
			<< c.window.aspectWidth << ":" << c.window.aspectHeight << " resizable " << c.window.isResizableWhenWindowed;
}
