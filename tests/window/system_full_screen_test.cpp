/* The system's own full screen, under a window manager that honours it: entered and left by key
 * and property, started by the manager itself, and the transitions of two windows one at a time,
 * also when the manager stops answering. */
#include "window_fixture.h"

#include <QMenuBar>

using namespace windowtest;

static testing::Environment *const xvfb = testing::AddGlobalTestEnvironment(new XvfbWithWindowManagerEnvironment);

namespace {

class WindowSystemFullScreenTest : public WindowTest
{
protected:
	/* A key (xdotool) or, in brackets, window properties. */
	void apply(const std::string &command)
	{
		if (command.front() == '[')
			setProperties(command);
		else
			run("xdotool key " + command);
	}
	static bool hasSettled(ZelGraphicsWindow *w, bool isFullScreen)
	{
		return w->isFullScreen() == isFullScreen && !w->isTransitioningFullScreen();
	}
	bool isInFullScreenState() { return x11_probe::isInFullScreenState(graphicsWindow()->winId()); }
	/* The view's rectangle where the server has the window: the toolkit's idea of the window's
	 * position can lag behind the manager's moves. */
	QRect contentOnServer() const
	{
		const std::vector<int> window = x11_probe::windowRect(graphicsWindow()->winId());
		const QWidget *content = graphicsWindow()->centralWidget();
		return window.size() == 4 ? QRect(QPoint(window[0], window[1]) + content->pos(), content->size()) : QRect();
	}
};

TEST_F(WindowSystemFullScreenTest, KeysAndPropertiesEnterAndLeaveIt)
{
	runInBackground([&] { ZelWindowOpenGl_enableTriggers(window, showedWindow, nullptr); });
	setProperties(R"([{"title": "Wall"}, {"width": 800, "height": 450}])");
	ASSERT_TRUE(pumpUntil([&] { return contentOnServer().size() == QSize(800, 450); }));
	const QRect windowed = contentOnServer();
	const QRect screen = QGuiApplication::primaryScreen()->geometry();
	struct Case
	{
		const char *enter, *leave;
		bool isResizable;
	};
	const Case cases[] = {
		{"ctrl+f", "ctrl+f", true},
		// The manager resizes only a window of free size: it is freed for the mode (its picture
		// keeping its size, centred) and fixed again after.
		{R"([{"resizable": false}, {"fullScreen": true}])", "Escape", false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.enter);
		int showed = showedWindowCount;
		apply(c.enter);
		ASSERT_TRUE(pumpUntil([&] { return hasSettled(graphicsWindow(), true); }));
		EXPECT_TRUE(isInFullScreenState());
		EXPECT_FALSE(graphicsWindow()->windowFlags() & Qt::FramelessWindowHint);  // not the kiosk's
		EXPECT_TRUE(graphicsWindow()->menuBar()->isHidden());
		EXPECT_TRUE(pumpUntil([&] { return contentOnServer() == screen; }));
		EXPECT_TRUE(ZelWindowReference_isFullscreen(window));
		// Told at the end (and of any stray move the toolkit saw), with the new size recorded.
		EXPECT_GE(showedWindowCount, showed + 1);
		double width, height;
		float scale;
		graphicsWindow()->contentSize(width, height, scale);
		EXPECT_EQ(QSizeF(width, height), QSizeF(screen.size()));
		showed = showedWindowCount;
		QRect picture = screen;
		if (!c.isResizable)
		{
			picture.setSize(windowed.size());
			picture.moveCenter(screen.center());
		}
		ASSERT_TRUE(pumpUntil([&] { return painter.width == unsigned(picture.width()) && painter.height == unsigned(picture.height()); }));
		EXPECT_TRUE(pumpUntil([&] { return showsKnownScene(picture); }));

		apply(c.leave);
		ASSERT_TRUE(pumpUntil([&] { return hasSettled(graphicsWindow(), false); }));
		EXPECT_FALSE(isInFullScreenState());
		EXPECT_FALSE(graphicsWindow()->menuBar()->isHidden());
		EXPECT_TRUE(pumpUntil([&] { return contentOnServer() == windowed; }));
		EXPECT_EQ(graphicsWindow()->windowTitle(), "Wall");
		EXPECT_EQ(graphicsWindow()->minimumSize() == graphicsWindow()->maximumSize(), !c.isResizable);
		EXPECT_GT(showedWindowCount, showed);
		EXPECT_TRUE(pumpUntil([&] { return showsKnownScene(contentOnServer()); }));
	}
}

TEST_F(WindowSystemFullScreenTest, TheManagersOwnFullScreenIsLeftWithEscape)
{
	const QRect screen = QGuiApplication::primaryScreen()->geometry();
	x11_probe::requestFullScreenState(graphicsWindow()->winId(), true);
	ASSERT_TRUE(pumpUntil([&] { return graphicsWindow()->isFullScreen() && contentOnServer() == screen; }));
	EXPECT_FALSE(graphicsWindow()->isTransitioningFullScreen());
	EXPECT_TRUE(graphicsWindow()->menuBar()->isHidden());

	// Taking no turn, it left the next programmatic transition free to start.
	run("xdotool key Escape");
	ASSERT_TRUE(pumpUntil([&] { return hasSettled(graphicsWindow(), false); }));
	EXPECT_FALSE(isInFullScreenState());
	EXPECT_FALSE(graphicsWindow()->menuBar()->isHidden());
}

TEST_F(WindowSystemFullScreenTest, TransitionsTakeTurnsEvenWhenTheManagerStopsAnswering)
{
	Painter otherPainter;
	ZelWindowOpenGl other = nullptr;
	runInBackground([&] {
		other = ZelWindowOpenGl_make(Painter::init, Painter::updateBacking, Painter::resize, Painter::draw, &otherPainter);
		ZelRetain(other);
	});
	ZelGraphicsWindow *first = graphicsWindow(), *second = static_cast<ZelGraphicsWindow *>(other);
	// Stopped mid-work, the manager could hold the whole server: stop it only once it has taken the
	// new window in and given it the focus, and let it go on however the test ends.
	ASSERT_TRUE(pumpUntil([&] { return second->view()->presentedFrameCount() > 0 && second->isActiveWindow(); }));
	ZelList_ZelWindowProperty fullScreen = ZelList_ZelWindowProperty_makeFromString(R"([{"fullScreen": true}])");
	ZelList_ZelWindowProperty_retain(fullScreen);

	const pid_t manager = XvfbWithWindowManagerEnvironment::windowManager();
	struct Stopped
	{
		pid_t manager;
		~Stopped() { kill(manager, SIGCONT); }
	} stopped{manager};
	ASSERT_EQ(kill(manager, SIGSTOP), 0);
	runInBackground([&] { ZelWindowOpenGl_setProperties(window, fullScreen); });
	ASSERT_TRUE(pumpUntil([&] { return first->isTransitioningFullScreen(); }));
	runInBackground([&] { ZelWindowOpenGl_setProperties(other, fullScreen); });
	// The second waits for the first, which ends unanswered after a while, the window unchanged.
	bool tookTurns = true;
	ASSERT_TRUE(pumpUntil([&] {
		tookTurns &= !(first->isTransitioningFullScreen() && second->isTransitioningFullScreen());
		return second->isTransitioningFullScreen();
	}));
	EXPECT_TRUE(tookTurns);
	EXPECT_FALSE(first->isFullScreen());

	// The late answers: the first's counts as the manager's own transition, the second's ends the
	// second's; then the turn is free again.
	kill(manager, SIGCONT);
	EXPECT_TRUE(pumpUntil([&] { return hasSettled(first, true) && hasSettled(second, true); }));
	setProperties(R"([{"fullScreen": false}])");
	EXPECT_TRUE(pumpUntil([&] { return hasSettled(first, false); }));

	ZelList_ZelWindowProperty_release(fullScreen);
	runInBackground([&] {
		ZelWindowOpenGl_close(other);
		ZelWindowOpenGl_executeWithWindowContext(other, [&](ZelGlContext) { ZelRelease(otherPainter.renderer); });
		ZelRelease(other);
	});
	ZelGlContext_disuse(otherPainter.context);
}

}  // namespace
