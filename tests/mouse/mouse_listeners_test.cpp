/* The mouse listeners on a real window, driven with xdotool: what each kind fires and when, and
 * what it leaves alone. */
#include "../window/window_fixture.h"

#include "library/shell/mouse.h"

#include <QWheelEvent>

namespace {

using windowtest::WindowTest;

// The callbacks record<0> to record<2> append the points they get to `fired`, one list per number,
// under `firedLock`. A test starts listening on the fixture's `mouse`, moves and clicks the real
// pointer with xdotool, and reads the lists through firedOf(). It either pumps events until the
// expected points are in, or calls stop() first and then counts. Before the same mouse starts
// listening again, the previous listening is stopped, and a different number or clear() keeps the
// results apart.
std::mutex firedLock;
std::vector<ZelPoint2d> fired[3];

// The number tells the callbacks apart, since a point is all they are given.
template <int n>
void record(ZelPoint2d point)
{
	std::lock_guard guard(firedLock);
	fired[n].push_back(point);
}

std::vector<ZelPoint2d> firedOf(int n)
{
	std::lock_guard guard(firedLock);
	return fired[n];
}

// The spaces at both ends let the result be joined to other xdotool commands.
std::string at(QPoint p)
{
	return " mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " ";
}

class ListenerTest : public WindowTest
{
protected:
	void SetUp() override
	{
		WindowTest::SetUp();
		mouse = ZelMouse_make();
		ZelRetain(mouse);
		clear();
	}
	void TearDown() override
	{
		// Stops before the mouse and the window go away. Tests that stopped already come here too,
		// so a second stop must be allowed.
		stop();
		ZelRelease(mouse);
		WindowTest::TearDown();
	}

	static void clear()
	{
		std::lock_guard guard(firedLock);
		for (auto &f : fired)
			f.clear();
	}
	void xdotool(const std::string &arguments) { run("xdotool " + arguments); }
	/* From another thread, as node classes stop. */
	void stop()
	{
		runInBackground([this] { ZelMouse_stopListening(mouse); });
	}
	QPoint centre() const { return contentOnScreen().center(); }

	ZelMouse mouse = nullptr;
};

TEST_F(ListenerTest, ScrollsFireNotchesAboveTheThresholdWithTheirSign)
{
	ZelMouse_startListeningForScrolls(mouse, record<0>, window, ZelModifierKey_Any);
	// A wheel event with zero deltas, built by hand because an xdotool click is a whole notch.
	// sendEvent delivers it before returning, so the list can be checked at once.
	const QPointF inView(10, 10);
	QWheelEvent none(inView, graphicsWindow()->view()->mapToGlobal(inView), QPoint(), QPoint(0, 0), Qt::NoButton,
					 Qt::NoModifier, Qt::NoScrollPhase, false);
	QCoreApplication::sendEvent(graphicsWindow()->view(), &none);
	EXPECT_TRUE(firedOf(0).empty());

	xdotool(at(centre()) + "click 7 click 4");  // right, then up
	ASSERT_TRUE(pumpUntil([] { return firedOf(0).size() == 2; }));
	// Right comes out as -1 in x and up as +1 in y, with one record per notch.
	EXPECT_EQ(firedOf(0)[0].x, -1);
	EXPECT_EQ(firedOf(0)[0].y, 0);
	EXPECT_EQ(firedOf(0)[1].x, 0);
	EXPECT_EQ(firedOf(0)[1].y, 1);
}

TEST_F(ListenerTest, MovesStartWithWhereThePointerIsUnlessAKeyIsAsked)
{
	xdotool(at(centre()));
	ZelMouse_startListeningForMoves(mouse, record<0>, window, ZelModifierKey_Command);
	// The command key is not held, so the starting point is not reported either.
	EXPECT_TRUE(firedOf(0).empty());
	stop();
	ZelMouse_startListeningForMoves(mouse, record<1>, window, ZelModifierKey_Any);
	ASSERT_EQ(firedOf(1).size(), 1u);  // before any movement
	EXPECT_LE(std::abs(firedOf(1)[0].x), 1);
	EXPECT_LE(std::abs(firedOf(1)[0].y), 1);
}

TEST_F(ListenerTest, EachClickFiresOnlyItsOwnTriggerAfterTheInterval)
{
	// The 60 ms between clicks keeps them in one row, so the three cases are a single, a double
	// and a triple click.
	const struct
	{
		const char *clicks;
		int trigger;
	} cases[] = {{"click 1", 0}, {"click --repeat 2 --delay 60 1", 1}, {"click --repeat 3 --delay 60 1", 2}};
	for (const auto &c : cases)
	{
		clear();
		ZelMouse_startListeningForClicks(mouse, record<0>, record<1>, record<2>, ZelMouseButton_Left, window, ZelModifierKey_Any);
		xdotool(at(centre()) + c.clicks);
		stop();  // waits for the pending decision, which fires
		// A triple click must leave the single and double triggers silent, so all three lists are
		// checked.
		for (int n = 0; n < 3; ++n)
			EXPECT_EQ(firedOf(n).size(), n == c.trigger ? 1u : 0u) << c.clicks << ", trigger " << n;
	}
}

TEST_F(ListenerTest, AControlClickIsARightClick)
{
	ZelMouse_startListeningForClicks(mouse, record<0>, nullptr, nullptr, ZelMouseButton_Right, window, ZelModifierKey_Any);
	xdotool(at(centre()) + "click 1");
	// Stopping waits for a pending click decision, so an empty list afterwards means the plain
	// left click was ignored, not that it was read too early.
	stop();
	EXPECT_TRUE(firedOf(0).empty());
	ZelMouse_startListeningForClicks(mouse, record<0>, nullptr, nullptr, ZelMouseButton_Right, window, ZelModifierKey_Any);
	xdotool(at(centre()) + "sleep 0.6 keydown ctrl click 1 keyup ctrl");  // not a second click of a row
	stop();
	ASSERT_EQ(firedOf(0).size(), 1u);
	EXPECT_LE(std::abs(firedOf(0)[0].x), 0.01);
}

TEST_F(ListenerTest, PressesFireOnlyInTheViewWhileDragsFireOutsideToo)
{
	// Five pixels above the content, which is in the menu bar.
	const QPoint menuBar = contentOnScreen().topLeft() + QPoint(300, -5);
	ZelMouse_startListeningForPresses(mouse, record<0>, ZelMouseButton_Left, window, ZelModifierKey_Any);
	// The menu bar is clicked first: once the centre's press has arrived, a wrongly reported
	// earlier one would be in the list as well, and the count of 1 would fail.
	xdotool(at(menuBar) + "click 1 sleep 0.5" + at(centre()) + "click 1");
	ASSERT_TRUE(pumpUntil([] { return !firedOf(0).empty(); }));
	EXPECT_EQ(firedOf(0).size(), 1u);
	stop();

	ZelMouse_startListeningForDrags(mouse, record<1>, ZelMouseButton_Left, window, ZelModifierKey_Any);
	// Pauses between the moves, so the toolkit cannot fold them into one.
	xdotool(at(centre()) + "mousedown 1 sleep 0.1" + at(centre() + QPoint(5, 0)) + "sleep 0.1" + at(menuBar) +
			"sleep 0.1 mouseup 1");
	ASSERT_TRUE(pumpUntil([] { return firedOf(1).size() >= 2; }));
	// Scene y at the view's top edge is height / width, so 0.75 in a 4:3 view; a larger y lies
	// above it.
	EXPECT_GT(firedOf(1).back().y, 0.75);  // above the view
}

TEST_F(ListenerTest, DeltasArePointsWithoutAWindowAndSceneUnitsWithOne)
{
	const QPoint from = centre(), to = centre() + QPoint(10, 5);
	const std::string move = at(from) + "sleep 0.1" + at(to);
	ZelMouse_startListeningForDeltas(mouse, record<0>, nullptr, ZelModifierKey_Any);
	xdotool(move);
	// The jump to `from` gives a delta of its own that depends on where the pointer was, so the
	// expected one is searched for among all. Here y grows downwards.
	ASSERT_TRUE(pumpUntil([] {
		for (ZelPoint2d d : firedOf(0))
			if (d.x == 10 && d.y == 5)
				return true;
		return false;
	}));
	stop();

	ZelMouse_startListeningForDeltas(mouse, record<1>, window, ZelModifierKey_Any);
	xdotool(move);
	// A float, so that the expected values are computed in single precision for the exact
	// comparison below.
	const float width = float(contentOnScreen().width());
	ASSERT_TRUE(pumpUntil([=] {
		// The view's width is 2 scene units and both axes divide by it, with y flipped: at 400
		// points wide, (10, 5) becomes (0.05, -0.025).
		for (ZelPoint2d d : firedOf(1))
			if (d.x == 20 / width && d.y == -10 / width)
				return true;
		return false;
	}));
}

}  // namespace
