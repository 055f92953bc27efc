/* A graphics window under its own X server: opening, the frames its draw callback renders, the
 * frame clock, window properties and the cursor. */
#include "window_fixture.h"

#include <QMainWindow>

#include <chrono>
#include <thread>

using namespace windowtest;

// Drives a live window through its public functions and checks the outcome on the window object,
// in the painter's counters and in pixels read back from the screen. The fixture has already made
// the window from a background thread and waited for its first presented frame, so a test starts
// with a drawn window. The trigger counters are globals that the fixture sets to zero for each
// test, which is why exact counts can be expected. Geometry is checked as soon as setProperties
// returns, while draws, pixels and clock ticks arrive through the event loop and are awaited with
// pumpUntil.
TEST_F(WindowTest, OpensWithItsSizePositionAndTitleAndShowsTheDrawnFrame)
{
	// The name is the caller's to free.
	char *name = ZelApp_getName();
	EXPECT_EQ(graphicsWindow()->windowTitle().toStdString(), name);
	free(name);
	const QRect content = contentOnScreen();
	EXPECT_EQ(content.size(), QSize(1024, 768));
	// It is the frame that opens in the screen's corner; the left and top properties place the
	// content instead.
	EXPECT_EQ(graphicsWindow()->frameGeometry().topLeft(), QGuiApplication::primaryScreen()->geometry().topLeft());
	EXPECT_TRUE(graphicsWindow()->isActiveWindow());

	EXPECT_EQ(painter.inits, 1);
	// The window was made on a background thread, yet its single init call ran on the main thread.
	EXPECT_EQ(painter.initsOnMainThread, 1);
	EXPECT_EQ(painter.width, 1024u);
	EXPECT_EQ(painter.height, 768u);
	EXPECT_TRUE(pumpUntil([&] { return showsKnownScene(content); }));

	int64_t wide, high;
	float scale;
	ZelWindowReference_getContentSize(window, &wide, &high, &scale);
	EXPECT_EQ(wide, 1024);
	EXPECT_EQ(high, 768);
	EXPECT_EQ(scale, 1.f);
	EXPECT_TRUE(ZelWindowReference_isFocused(window));
	EXPECT_FALSE(ZelWindowReference_isFullscreen(window));
}

TEST_F(WindowTest, TheLastSurfaceGoesBackToThePoolSignalled)
{
	// Ending the window early leaves it null, so TearDown does nothing more. The context stays
	// usable until the fixture itself is destroyed.
	endWindow();
	// Before the reclaim delay the pool hands out again only surfaces that were signalled: every
	// one the window was given, the last one included, and no new one.
	ZelGlContextScope scope(painter.context);
	// All surfaces are held until the loop ends. Given back one by one, a single surface could be
	// handed out each time and satisfy every check.
	std::vector<ZelIoSurface> reused;
	for (size_t i = 0; i < painter.surfaceIds.size(); ++i)
	{
		reused.push_back(ZelIoSurfacePool_use(painter.context, 1024, 768, nullptr));
		EXPECT_EQ(painter.surfaceIds.count(ZelIoSurfacePool_getId(reused.back())), 1u);
	}
	for (ZelIoSurface surface : reused)
	{
		// Signalled before it is given back, since the pool soon reuses only signalled surfaces.
		ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(surface));
		ZelIoSurfacePool_disuse(surface);
	}
}

TEST_F(WindowTest, ClockFiresTheTriggerButDrawsOnlyWhenAsked)
{
	runInBackground([&] { ZelWindowOpenGl_enableTriggers(window, showedWindow, requestedFrame); });
	// Enabling the triggers reports the window once by itself.
	EXPECT_EQ(showedWindowCount, 1);
	ASSERT_TRUE(pumpUntil([] { return requestedFrameCount >= 20; }));
	// The first frame, and on a loaded machine a late resize of the new window, may each ask for a
	// draw; once the window has settled, frames alone draw nothing.
	const int settled = painter.draws;
	EXPECT_GE(settled, 1);
	int triggered = requestedFrameCount;
	ASSERT_TRUE(pumpUntil([&] { return requestedFrameCount >= triggered + 20; }));
	EXPECT_EQ(painter.draws, settled);
	const unsigned long presented = graphicsWindow()->view()->presentedFrameCount();

	// One request gives one draw and one new presented frame. They are awaited separately because
	// the draw is counted before its surface is shown.
	ZelWindowOpenGl_redraw(window);
	ASSERT_TRUE(pumpUntil([&] { return painter.draws == settled + 1; }));
	ASSERT_TRUE(pumpUntil([&] { return graphicsWindow()->view()->presentedFrameCount() > presented; }));
	triggered = requestedFrameCount;
	// Ten more ticks show that the request was used up by its one draw.
	ASSERT_TRUE(pumpUntil([&] { return requestedFrameCount >= triggered + 10; }));
	EXPECT_EQ(painter.draws, settled + 1);
	EXPECT_TRUE(showsKnownScene(contentOnScreen()));
}

namespace {
std::atomic<bool> isInsideTrigger{false};
// The count rises before the flag falls, so whoever sees the flag down after the last trigger also
// sees its count.
void slowTrigger(ZelReal)
{
	isInsideTrigger = true;
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	++requestedFrameCount;
	isInsideTrigger = false;
}
}  // namespace

TEST_F(WindowTest, DisablingTriggersReturnsAfterTheLastTriggerHasReturned)
{
	runInBackground([&] {
		ZelWindowOpenGl_enableTriggers(window, nullptr, slowTrigger);
		while (requestedFrameCount < 3)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		// Disabling has to begin while a trigger is in its 30 ms sleep; between two triggers it
		// would have nothing to wait for.
		while (!isInsideTrigger)
			std::this_thread::sleep_for(std::chrono::microseconds(100));
		ZelWindowOpenGl_disableTriggers(window);
		EXPECT_FALSE(isInsideTrigger);
		const int count = requestedFrameCount;
		// Over three times the length of one slow trigger, so a late one would be counted.
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		EXPECT_EQ(requestedFrameCount, count);
		// Enabled again, it fires again.
		ZelWindowOpenGl_enableTriggers(window, nullptr, requestedFrame);
		while (requestedFrameCount == count)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		ZelWindowOpenGl_disableTriggers(window);
	});
}

TEST_F(WindowTest, PositionSizeAndTitleProperties)
{
	runInBackground([&] { ZelWindowOpenGl_enableTriggers(window, showedWindow, nullptr); });
	setProperties(R"([{"title": "Wall"}, {"left": 40, "top": 60}, {"width": 640, "height": 480, "unit": "points"}])");
	EXPECT_EQ(graphicsWindow()->windowTitle(), "Wall");
	// Left and top are the content's corner, not the frame's.
	EXPECT_EQ(contentOnScreen(), QRect(40, 60, 640, 480));
	EXPECT_EQ(showedWindowCount, 1);  // the window's own changes are not the user's
	ASSERT_TRUE(pumpUntil([&] { return painter.width == 640 && painter.height == 480; }));
	EXPECT_TRUE(pumpUntil([&] { return showsKnownScene(contentOnScreen()); }));

	int64_t wide, high;
	float scale;
	ZelWindowReference_getContentSize(window, &wide, &high, &scale);
	EXPECT_EQ(wide, 640);
	EXPECT_EQ(high, 480);
	EXPECT_DOUBLE_EQ(ZelWindowReference_getAspectRatio(window), 640.0 / 480);
}

TEST_F(WindowTest, AspectRatioPropertiesResizeAndRefuseUnrealisticRatios)
{
	runInBackground([&] { ZelWindowOpenGl_enableTriggers(window, showedWindow, nullptr); });
	setProperties(R"([{"width": 640, "height": 480}, {"aspectRatio": 2}])");
	// The width is kept and the height follows: 640 / 2 = 320.
	EXPECT_EQ(contentOnScreen().size(), QSize(640, 320));
	// The lock is recorded as the content size it produced, not reduced to 2:1.
	EXPECT_EQ(graphicsWindow()->aspectRatio(), QSize(640, 320));
	EXPECT_EQ(showedWindowCount, 2);  // enabling, then the new ratio

	// One ratio far too tall and one far too wide; both must leave size and count as they were.
	for (const char *ratio : {"0.00001", "20000"})
	{
		testing::internal::CaptureStderr();
		setProperties(std::string(R"([{"aspectRatio": )") + ratio + "}]");
		const std::string log = testing::internal::GetCapturedStderr();
		EXPECT_NE(log.find("Error: Couldn't change window aspect ratio to"), std::string::npos) << ratio;
		EXPECT_NE(log.find("since it's unrealistically narrow."), std::string::npos) << ratio;
		EXPECT_EQ(contentOnScreen().size(), QSize(640, 320)) << ratio;
	}
	EXPECT_EQ(showedWindowCount, 2);

	// The same ratio again changes nothing and fires nothing.
	runInBackground([&] {
		ZelWindowOpenGl_setAspectRatio(window, 640, 320);
		// Without this the count could be read before the queued ratio was handled, and the check
		// would prove nothing.
		ZelApp_executeOnMainThread([] {});  // after the ratio, in queue order
	});
	EXPECT_EQ(showedWindowCount, 2);

	// Too large for the screen: shrunk to fit, keeping 16:9 and the top-left corner.
	const QPoint corner = contentOnScreen().topLeft();
	runInBackground([&] { ZelWindowOpenGl_setAspectRatio(window, 3200, 1800); });
	// The lock keeps the numbers asked for, even though the content ends up smaller.
	ASSERT_TRUE(pumpUntil([&] { return graphicsWindow()->aspectRatio() == QSize(3200, 1800); }));
	const QRect content = contentOnScreen();
	EXPECT_EQ(content.topLeft(), corner);
	EXPECT_LE(content.width(), XvfbEnvironment::width);
	EXPECT_LE(content.bottom(), XvfbEnvironment::height);
	// The tolerance leaves room for sides rounded to whole pixels.
	EXPECT_NEAR(double(content.width()) / content.height(), 16.0 / 9, 0.01);

	setProperties(R"([{"aspectRatioReset": true}])");
	// Zero by zero stands for no locked ratio.
	EXPECT_EQ(graphicsWindow()->aspectRatio(), QSize(0, 0));
}

TEST_F(WindowTest, CursorPropertyHidesAndShowsTheCursorOverTheContent)
{
	const QPoint centre = contentOnScreen().center();
	// The cursor is hidden only over the content, so the pointer has to be there first.
	x11_probe::movePointer(centre.x(), centre.y());
	setProperties(R"([{"cursor": "none"}])");
	EXPECT_TRUE(pumpUntil([] { return x11_probe::isCursorInvisible(); }));
	setProperties(R"([{"cursor": "circle"}])");
	EXPECT_TRUE(pumpUntil([] { return !x11_probe::isCursorInvisible(); }));
	// Hidden again so that the next property has a change to show.
	setProperties(R"([{"cursor": "none"}])");
	EXPECT_TRUE(pumpUntil([] { return x11_probe::isCursorInvisible(); }));
	setProperties(R"([{"cursor": "pointer"}])");
	EXPECT_TRUE(pumpUntil([] { return !x11_probe::isCursorInvisible(); }));
}
