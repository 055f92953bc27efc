/* Keys and kiosk full screen (sent with xdotool to the focused window), and the window's end: closed
 * and released while its clock runs and frames are asked for, and after the Quit key. */
#include "window_fixture.h"

#include <QMenuBar>

#include <thread>

using namespace windowtest;

TEST_F(WindowTest, CtrlFAndEscapeEnterAndLeaveKioskFullScreen)
{
	runInBackground([&] { ZelWindowOpenGl_enableTriggers(window, showedWindow, nullptr); });
	setProperties(R"([{"title": "Wall"}, {"left": 30, "top": 50}, {"width": 800, "height": 450}])");
	const QRect windowed = contentOnScreen();
	const QRect screen = QGuiApplication::primaryScreen()->geometry();

	run("xdotool key ctrl+f");
	ASSERT_TRUE(pumpUntil([&] { return graphicsWindow()->isFullScreen(); }));
	EXPECT_TRUE(pumpUntil([&] { return contentOnScreen() == screen; }));
	EXPECT_TRUE(graphicsWindow()->windowFlags() & Qt::FramelessWindowHint);
	EXPECT_TRUE(ZelWindowReference_isFullscreen(window));
	EXPECT_EQ(showedWindowCount, 2);
	ASSERT_TRUE(pumpUntil([&] { return painter.width == unsigned(screen.width()) && painter.height == unsigned(screen.height()); }));
	EXPECT_TRUE(pumpUntil([&] { return showsKnownScene(screen); }));

	// A size given while in full screen waits for the window's return.
	setProperties(R"([{"width": 700, "height": 400}])");
	EXPECT_EQ(contentOnScreen(), screen);

	run("xdotool key Escape");
	ASSERT_TRUE(pumpUntil([&] { return !graphicsWindow()->isFullScreen(); }));
	EXPECT_EQ(contentOnScreen(), QRect(windowed.topLeft(), QSize(700, 400)));
	EXPECT_EQ(graphicsWindow()->windowTitle(), "Wall");
	EXPECT_FALSE(graphicsWindow()->menuBar()->isHidden());
	EXPECT_FALSE(graphicsWindow()->windowFlags() & Qt::FramelessWindowHint);
	EXPECT_EQ(showedWindowCount, 3);
	EXPECT_TRUE(pumpUntil([&] { return showsKnownScene(contentOnScreen()); }));

	// Escape while windowed changes nothing.
	run("xdotool key Escape");
	EXPECT_FALSE(graphicsWindow()->isFullScreen());
	EXPECT_EQ(showedWindowCount, 3);
}

TEST_F(WindowTest, FullScreenPropertyKeepsALockedRatioLetterboxed)
{
	setProperties(R"([{"aspectRatio": 1}, {"fullScreen": true}])");
	ASSERT_TRUE(graphicsWindow()->isFullScreen());
	const QRect screen = QGuiApplication::primaryScreen()->geometry();
	ASSERT_TRUE(pumpUntil([&] { return painter.width == unsigned(screen.height()); }));
	EXPECT_EQ(painter.height, unsigned(screen.height()));
	// The picture in the middle, black bands on either side.
	const QRect picture((screen.width() - screen.height()) / 2, 0, screen.height(), screen.height());
	EXPECT_TRUE(pumpUntil([&] {
		std::vector<uint32_t> band = x11_probe::grabScreen(5, screen.height() / 2, 1, 1);
		return showsKnownScene(picture) && band.size() == 1 && near(band[0], 0x000000);
	}));

	setProperties(R"([{"fullScreen": false}])");
	EXPECT_FALSE(graphicsWindow()->isFullScreen());
	EXPECT_EQ(graphicsWindow()->aspectRatio(), QSize(1024, 1024));
}

TEST_F(WindowTest, CtrlQAsksTheCompositionToStop)
{
	const int before = stopRequests;
	run("xdotool key ctrl+q");
	EXPECT_TRUE(pumpUntil([&] { return stopRequests == before + 1; }));
}

TEST_F(WindowTest, ClosingAWindowThatWasNeverMainKeepsTheApplicationMenu)
{
	// A second window takes the main role, then the first (no longer main) closes: the second's
	// menu stays until it resigns.
	Painter other;
	ZelWindowOpenGl second = nullptr;
	runInBackground([&] {
		second = ZelWindowOpenGl_make(Painter::init, Painter::updateBacking, Painter::resize, Painter::draw, &other);
		ZelRetain(second);
	});
	ASSERT_TRUE(pumpUntil([&] { return static_cast<ZelGraphicsWindow *>(second)->isActiveWindow(); }));
	const ZelMenu menu = ZelApp_getMenu();
	runInBackground([&] { ZelWindowOpenGl_close(window); });
	EXPECT_EQ(ZelApp_getMenu(), menu);
	ASSERT_EQ(ZelApp_getMenu()->menus().size(), 3);
	EXPECT_EQ(ZelApp_getMenu()->menus()[1]->title(), "File");
	EXPECT_EQ(ZelApp_getMenu()->menus()[2]->title(), "View");

	runInBackground([&] {
		ZelWindowOpenGl_close(second);
		ZelWindowOpenGl_executeWithWindowContext(second, [&](ZelGlContext) { ZelRelease(other.renderer); });
		ZelRelease(second);
	});
	ZelGlContext_disuse(other.context);
	ASSERT_EQ(ZelApp_getMenu()->menus().size(), 1);  // the application menu alone again
}

TEST_F(WindowTest, EndsCleanlyWhileItsClockRunsAndFramesAreAskedFor)
{
	runInBackground([&] { ZelWindowOpenGl_enableTriggers(window, showedWindow, requestedFrame); });
	std::atomic<bool> isAsking{true};
	std::thread asker([&] {
		while (isAsking)
		{
			ZelWindowOpenGl_redraw(window);
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
	});
	ASSERT_TRUE(pumpUntil([&] { return painter.draws > 10; }));

	// The window stays alive while a reference is held elsewhere, closed and drawing nothing.
	ZelWindowReference_retain(window);
	runInBackground([&] { ZelWindowOpenGl_close(window); });
	EXPECT_TRUE(graphicsWindow()->isClosed());
	EXPECT_TRUE(graphicsWindow()->isHidden());
	const unsigned long presented = graphicsWindow()->view()->presentedFrameCount();
	const int triggered = requestedFrameCount;
	ASSERT_TRUE(pumpUntil([&] { return requestedFrameCount > triggered + 5; }));
	EXPECT_EQ(graphicsWindow()->view()->presentedFrameCount(), presented);

	isAsking = false;
	asker.join();
	// Destroyed with its clock still running: the window stops it. An aspect-ratio change queued
	// just before the releases still finds a live window.
	runInBackground([&] {
		ZelWindowOpenGl_setAspectRatio(window, 4, 3);
		ZelWindowOpenGl_executeWithWindowContext(window, [&](ZelGlContext) { ZelRelease(painter.renderer); });
		ZelRelease(window);
		ZelWindowReference_release(window);
	});
	EXPECT_TRUE(pumpUntil([&] { return !ZelWindowReference_isLive(window); }));
	window = nullptr;
}
