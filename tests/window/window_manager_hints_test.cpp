/* Under a window manager: the locked aspect ratio held while the user resizes the window through
 * the manager, and the resizable property taking the maximise button away and giving it back. */
#include "window_fixture.h"

#include <QMenuBar>

#include <algorithm>

using namespace windowtest;

static testing::Environment *const xvfb = testing::AddGlobalTestEnvironment(new XvfbWithWindowManagerEnvironment);

namespace {

class WindowManagerHintsTest : public WindowTest
{
protected:
	/* The view's size where the server has it. */
	QSize contentOnServer() const
	{
		const std::vector<int> window = x11_probe::windowRect(graphicsWindow()->winId());
		return window.size() == 4 ? QSize(window[2], window[3] - graphicsWindow()->centralWidget()->y()) : QSize();
	}
	/* Grows the window by the manager's keyboard resizing, as the user would from its window menu. */
	void growWithTheKeyboard()
	{
		const QSize before = contentOnServer();
		x11_probe::startKeyboardResize(graphicsWindow()->winId());
		run("xdotool key --delay 50 Right Right Right Right Right Return");
		ASSERT_TRUE(pumpUntil([&] { return contentOnServer().width() > before.width(); }));
		settle();
	}
	/* Lets the manager and the toolkit finish what they are at. */
	static void settle()
	{
		const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
		pumpUntil([&] { return std::chrono::steady_clock::now() > until; });
	}
	bool isAllowed(const std::string &action) const
	{
		const std::vector<std::string> actions = x11_probe::allowedActions(graphicsWindow()->winId());
		return std::find(actions.begin(), actions.end(), "_NET_WM_ACTION_" + action) != actions.end();
	}
	/* The window's own word: the maximise function and button in its hints. */
	bool offersToMaximize() const
	{
		const std::vector<unsigned long> motif = x11_probe::motifHints(graphicsWindow()->winId());
		return motif.size() >= 3 && (motif[1] & 16) && (motif[2] & 64);
	}
};

TEST_F(WindowManagerHintsTest, TheLockedAspectRatioHoldsWhileTheUserResizes)
{
	setProperties(R"([{"width": 640, "height": 480}, {"aspectRatio": 2}])");
	ASSERT_TRUE(pumpUntil([&] { return contentOnServer() == QSize(640, 320); }));
	const long menuBar = graphicsWindow()->centralWidget()->y();
	EXPECT_GT(menuBar, 0);
	const std::vector<long> locked = {640, 320, 640, 320, 0, menuBar};
	EXPECT_TRUE(pumpUntil([&] { return x11_probe::aspectHints(graphicsWindow()->winId()) == locked; }));

	growWithTheKeyboard();
	QSize grown = contentOnServer();
	EXPECT_NEAR(grown.width(), 2 * grown.height(), 2) << grown.width() << "x" << grown.height();
	EXPECT_GT(grown.height(), 320);

	// The toolkit rewrites the hints with every size it sets; the ratio stays in them.
	setProperties(R"([{"width": 500, "height": 250}])");
	ASSERT_TRUE(pumpUntil([&] { return contentOnServer() == QSize(500, 250); }));
	settle();
	EXPECT_EQ(x11_probe::aspectHints(graphicsWindow()->winId()), locked);

	// Unlocked, the manager resizes it freely again.
	setProperties(R"([{"aspectRatioReset": true}])");
	EXPECT_TRUE(pumpUntil([&] { return x11_probe::aspectHints(graphicsWindow()->winId()).empty(); }));
	growWithTheKeyboard();
	grown = contentOnServer();
	EXPECT_GT(grown.width(), 500);
	EXPECT_EQ(grown.height(), 250);
}

TEST_F(WindowManagerHintsTest, TheResizablePropertyTurnsTheMaximiseButtonOffAndOn)
{
	const WId native = graphicsWindow()->winId();
	ASSERT_TRUE(pumpUntil([&] { return offersToMaximize() && isAllowed("MAXIMIZE_HORZ") && isAllowed("RESIZE"); }));
	setProperties(R"([{"resizable": false}])");
	EXPECT_TRUE(pumpUntil([&] { return !offersToMaximize() && !isAllowed("MAXIMIZE_HORZ") && !isAllowed("RESIZE"); }));
	setProperties(R"([{"resizable": true}])");
	EXPECT_TRUE(pumpUntil([&] { return offersToMaximize() && isAllowed("MAXIMIZE_HORZ") && isAllowed("RESIZE"); }));
	// Told on the window as it stands, which never left the screen.
	EXPECT_EQ(graphicsWindow()->winId(), native);
	EXPECT_TRUE(graphicsWindow()->isVisible());
}

}  // namespace
