/* A closed window outlives its owner: the render-window node frees what its callbacks use once
 * the window is closed, while others may still hold the window. */
#include "window_fixture.h"

namespace windowtest {
namespace {

TEST_F(WindowTest, AClosedWindowCallsItsOwnerNoMore)
{
	runInBackground([this] {
		ZelWindowOpenGl_disableTriggers(window);
		ZelWindowOpenGl_close(window);
	});
	const int draws = painter.draws, resizes = painter.resizes, updates = painter.updates;
	// Its frame clock running again and a frame asked for reach no callback.
	runInBackground([this] {
		ZelWindowOpenGl_enableTriggers(window, showedWindow, requestedFrame);
		ZelWindowOpenGl_redraw(window);
	});
	ASSERT_TRUE(pumpUntil([] { return requestedFrameCount > 3; }));
	EXPECT_EQ(painter.draws, draws);
	EXPECT_EQ(painter.resizes, resizes);
	EXPECT_EQ(painter.updates, updates);
}

}  // namespace
}  // namespace windowtest
