/* The mouse conversions on a real window's view and the shared mouse status, driven with xdotool. */
#include "../window/window_fixture.h"

#include "library/shell/mouse.h"

#include <thread>

namespace {

using windowtest::WindowTest;

class MouseTest : public WindowTest
{
protected:
	void setContentSize(int width, int height)
	{
		setProperties("[{\"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) + "}]");
		ASSERT_TRUE(pumpUntil([&] {
			return graphicsWindow()->view()->viewportInPoints().size() == QSizeF(width, height);
		}));
	}

	/* Runs xdotool on another thread; `whileRunning` is asked on the main thread, which keeps
	 * handling events, until it holds. */
	void whileRunning(const std::string &arguments, const std::function<bool()> &condition)
	{
		std::atomic<bool> isDone{false};
		std::thread tool([&] {
			EXPECT_EQ(system(("xdotool " + arguments).c_str()), 0);
			isDone = true;
		});
		EXPECT_TRUE(pumpUntil(condition));
		EXPECT_TRUE(pumpUntil([&] { return isDone.load(); }));
		tool.join();
	}

	void *view() const { return graphicsWindow()->view(); }
};

void expectPoint(ZelPoint2d actual, float x, float y)
{
	EXPECT_NEAR(actual.x, x, 1e-6);
	EXPECT_NEAR(actual.y, y, 1e-6);
}

TEST_F(MouseTest, ViewAndWindowPointsAndDeltasConvertToSceneUnits)
{
	setContentSize(640, 480);
	expectPoint(ZelMouse_convertViewToZelCoordinates({0, 0}, view()), -1, -0.75f);
	expectPoint(ZelMouse_convertViewToZelCoordinates({639, 479}, view()), 1, 0.75f);
	expectPoint(ZelMouse_convertViewToZelCoordinates({319.5, 239.5}, view()), 0, 0);

	// Rounded, with y one less: the view's point (10, 20); the content starts at the window's
	// bottom left, below the menu bar.
	bool inside = false;
	const ZelPoint2d p = ZelMouse_convertWindowToZelCoordinates({10.4, 20.6}, window, &inside);
	const ZelPoint2d q = ZelMouse_convertViewToZelCoordinates({10, 20}, view());
	EXPECT_TRUE(inside);
	EXPECT_EQ(p.x, q.x);
	EXPECT_EQ(p.y, q.y);
	ZelMouse_convertWindowToZelCoordinates({10, 481}, window, &inside);  // the menu bar
	EXPECT_FALSE(inside);

	setContentSize(400, 300);
	expectPoint(ZelMouse_convertDeltaToZelCoordinates({10, 10}, window), 0.05f, -0.05f);

	int64_t width = 0, height = 0;
	runInBackground([&] { ZelMouse_GetScreenDimensions(&width, &height); });
	EXPECT_EQ(width, XvfbEnvironment::width);
	EXPECT_EQ(height, XvfbEnvironment::height);
}

TEST_F(MouseTest, TheStatusFollowsThePointerAndTheButtons)
{
	ZelMouseStatus_use();
	const QPoint point = contentOnScreen().topLeft() + QPoint(100, 200);
	const std::string there = "mousemove " + std::to_string(point.x()) + " " + std::to_string(point.y());
	ZelPoint2d position;
	ZelBoolean isPressed = false;
	bool sawControlAsRight = false;
	// Without a window: screen points from the main screen's top left. Control with the left
	// button counts as the right button.
	whileRunning(there + " sleep 0.2 keydown ctrl mousedown 1 sleep 0.5 mouseup 1 keyup ctrl", [&] {
		ZelBoolean left = false;
		ZelMouse_getStatus(&position, &left, ZelMouseButton_Left, nullptr, ZelModifierKey_Any, false);
		if (!left)
			return false;
		EXPECT_EQ(position.x, point.x());
		EXPECT_EQ(position.y, point.y());
		ZelBoolean right = false;
		EXPECT_TRUE(ZelMouse_getStatus(&position, &right, ZelMouseButton_Right, nullptr, ZelModifierKey_Any, false));
		sawControlAsRight = right;
		// With the window, which is the key window: scene coordinates.
		isPressed = false;
		EXPECT_TRUE(ZelMouse_getStatus(&position, &isPressed, ZelMouseButton_Left, window, ZelModifierKey_Control, false));
		EXPECT_TRUE(isPressed);
		bool inside;
		const ZelPoint2d expected = ZelMouse_convertWindowToZelCoordinates(
			{100.0, graphicsWindow()->height() - 200.0 - graphicsWindow()->centralWidget()->y()}, window, &inside);
		EXPECT_EQ(position.x, expected.x);
		EXPECT_EQ(position.y, expected.y);
		// Another modifier key than the one held: not pressed.
		EXPECT_TRUE(ZelMouse_getStatus(&position, &isPressed, ZelMouseButton_Left, window, ZelModifierKey_Shift, false));
		EXPECT_FALSE(isPressed);
		return true;
	});
	EXPECT_TRUE(sawControlAsRight);
	ZelMouseStatus_disuse();
}

TEST_F(MouseTest, AWindowThatIsNotKeyFollowsOnlyAPressAlreadySeen)
{
	windowtest::Painter other;
	ZelWindowOpenGl second = nullptr;
	runInBackground([&] {
		second = ZelWindowOpenGl_make(windowtest::Painter::init, windowtest::Painter::updateBacking,
									  windowtest::Painter::resize, windowtest::Painter::draw, &other);
		ZelRetain(second);
		ZelList_ZelWindowProperty aside =
			ZelList_ZelWindowProperty_makeFromString(R"([{"left": 1100, "top": 600}, {"width": 100, "height": 100}])");
		ZelList_ZelWindowProperty_retain(aside);
		ZelWindowOpenGl_setProperties(second, aside);
		ZelList_ZelWindowProperty_release(aside);
	});
	ASSERT_TRUE(pumpUntil([&] { return static_cast<ZelGraphicsWindow *>(second)->isActiveWindow(); }));

	ZelMouseStatus_use();
	const QPoint point = contentOnScreen().center();
	whileRunning("mousemove " + std::to_string(point.x()) + " " + std::to_string(point.y()) + " mousedown 1 sleep 0.5 mouseup 1", [&] {
		ZelPoint2d position;
		ZelBoolean left = false;
		ZelMouse_getStatus(&position, &left, ZelMouseButton_Left, nullptr, ZelModifierKey_Any, false);
		if (!left)
			return false;
		EXPECT_FALSE(graphicsWindow()->isActiveWindow());
		ZelBoolean isPressed = false;
		EXPECT_TRUE(ZelMouse_getStatus(&position, &isPressed, ZelMouseButton_Left, window, ZelModifierKey_Any, false));
		EXPECT_FALSE(isPressed);
		isPressed = true;  // a press that began in the key window
		EXPECT_TRUE(ZelMouse_getStatus(&position, &isPressed, ZelMouseButton_Left, window, ZelModifierKey_Any, false));
		EXPECT_TRUE(isPressed);
		// Only while the application is active, which it is.
		EXPECT_TRUE(ZelMouse_getStatus(&position, &isPressed, ZelMouseButton_Left, window, ZelModifierKey_Any, true));
		return true;
	});
	ZelMouseStatus_disuse();

	runInBackground([&] {
		ZelWindowOpenGl_close(second);
		ZelWindowOpenGl_executeWithWindowContext(second, [&](ZelGlContext) { ZelRelease(other.renderer); });
		ZelRelease(second);
	});
	ZelGlContext_disuse(other.context);
}

}  // namespace
