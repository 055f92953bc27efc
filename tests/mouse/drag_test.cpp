/* Files dragged onto a graphics window from another program over XDND: the test's own drag source
 * starts a real drag, xdotool moves the pointer over the window and drops. */
#include "../window/window_fixture.h"

#include "type/url.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

using windowtest::WindowTest;

// Each drag is judged from two sides: the action number the source process prints, and the events
// that the record callbacks append to `seen` under `seenLock`. A test registers its callbacks with
// listen(), runs drag(), then picks records by kind through seenOf(). SetUp empties the shared
// list, so counts start at zero in each test, but two drags within one test add up. Where a drop
// is expected in the list, the test pumps events until its record is there.
enum Kind
{
	Entered,
	MovedTo,
	Completed,
	Exited,
};

struct Seen
{
	Kind kind;
	ZelPoint2d position;
	std::vector<std::string> urls;
};

std::mutex seenLock;
std::vector<Seen> seen;

// The kind is a template argument because a callback receives nothing but the event; each kind
// becomes a function with its own address, which can be named again to remove it.
template <Kind kind>
void record(ZelDragEvent event)
{
	Seen s{kind, event.position, {}};
	// Zel lists are indexed from 1, so the count itself is the last valid index.
	for (uint64_t i = 1; i <= ZelListGetCount_ZelUrl(event.urls); ++i)
		s.urls.push_back(ZelListGetValue_ZelUrl(event.urls, i));
	std::lock_guard guard(seenLock);
	seen.push_back(s);
}

void otherEntered(ZelDragEvent) {}

// Hands out copies, so callers can inspect the records after the lock is gone.
std::vector<Seen> seenOf(Kind kind)
{
	std::lock_guard guard(seenLock);
	std::vector<Seen> some;
	for (const Seen &s : seen)
		if (s.kind == kind)
			some.push_back(s);
	return some;
}

// Makes one shell word of any text: a quote inside closes the quoting, adds an escaped quote and
// opens it again, so a'b becomes 'a'\''b'.
std::string quoted(const std::string &text)
{
	std::string q = "'";
	for (char c : text)
		q += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return q + "'";
}

class DragTest : public WindowTest
{
protected:
	void SetUp() override
	{
		WindowTest::SetUp();
		std::lock_guard guard(seenLock);
		// The list is global and would otherwise still hold the previous test's events.
		seen.clear();
	}

	void listen()
	{
		ZelWindowReference_addDragCallbacks(window, record<Entered>, record<MovedTo>, record<Completed>, record<Exited>);
	}

	/* Drags from the test's source over `path` (global pixels) and releases the button at its
	 * end; answers the drop action the source was told (0: refused). */
	int drag(const std::vector<std::string> &arguments, const std::vector<QPoint> &path)
	{
		// With exec the source replaces popen's shell, so pclose waits for the source itself.
		std::string command = "exec " + quoted(ZEL_DRAG_SOURCE);
		for (const std::string &argument : arguments)
			command += " " + quoted(argument);
		std::string moves = "xdotool";
		for (const QPoint &p : path)
			moves += " mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " sleep 0.15";
		// The source starts its drag from a timer with no button held, so a press has to come
		// before the release that ends the drag.
		moves += " mousedown 1 mouseup 1";
		// Stays -1 when the source never reports, which cannot be mistaken for a refusal (0).
		int action = -1;
		// The reads below block, so they run off the main thread while the window answers the
		// drag; the captured locals require that the call returns after the lambda is done.
		runInBackground([&] {
			FILE *source = popen(command.c_str(), "r");
			ASSERT_NE(source, nullptr);
			char line[64] = "";
			// Moves made before the drag has the pointer would be missed, hence the wait for this
			// line.
			if (fgets(line, sizeof line, source) && strncmp(line, "dragging", 8) == 0)
			{
				EXPECT_EQ(system(moves.c_str()), 0);
				if (fgets(line, sizeof line, source))
					sscanf(line, "action %d", &action);
			}
			// Waits until the source quits, 1.5 s after its action line.
			pclose(source);
		});
		return action;
	}

	// From a centre of (400, 300) the path is (360, 270), (399, 300), (400, 300): one move to
	// enter and two more inside.
	std::vector<QPoint> toCentre() const
	{
		const QPoint centre = contentOnScreen().center();
		return {centre - QPoint(40, 30), centre - QPoint(1, 0), centre};
	}

	// Lends its path to the dragged names; no files are created in it.
	QTemporaryDir folder;
};

TEST_F(DragTest, AWindowWithoutListenersRefusesTheDrop)
{
	EXPECT_EQ(drag({"files", "/tmp"}, toCentre()), int(Qt::IgnoreAction));
	EXPECT_TRUE(seenOf(Entered).empty());
}

TEST_F(DragTest, AnEnteredListenerAloneAcceptsTheDropAndNothingElseFires)
{
	listen();
	// Removing listeners never added (otherEntered) changes nothing else.
	ZelWindowReference_removeDragCallbacks(window, otherEntered, record<MovedTo>, record<Completed>, record<Exited>);
	EXPECT_EQ(drag({"files", "/tmp"}, toCentre()), int(Qt::CopyAction));
	EXPECT_FALSE(seenOf(Entered).empty());
	EXPECT_TRUE(seenOf(MovedTo).empty());
	EXPECT_TRUE(seenOf(Completed).empty());
}

TEST_F(DragTest, TwoFilesGiveTheirUrlsInOrderAtTheDropPosition)
{
	listen();
	listen();  // a listener added twice fires once
	// A space and a percent sign both need encoding in a URL: they come back as %20 and %25.
	const std::string first = folder.path().toStdString() + "/a b.txt";
	const std::string second = folder.path().toStdString() + "/c%d.txt";
	EXPECT_EQ(drag({"files", first, second}, toCentre()), int(Qt::CopyAction));
	EXPECT_TRUE(pumpUntil([] { return !seenOf(Completed).empty(); }));
	const std::vector<Seen> drops = seenOf(Completed);
	ASSERT_EQ(drops.size(), 1u);
	// The URLs are expected with symbolic links resolved, so the folder's path is resolved here
	// too.
	const std::string prefix = "file://" + QDir(folder.path()).canonicalPath().toStdString();
	EXPECT_EQ(drops[0].urls, (std::vector<std::string>{prefix + "/a%20b.txt", prefix + "/c%25d.txt"}));
	// QRect::center() is a whole pixel, up to half a pixel from the true centre, hence the
	// tolerance.
	EXPECT_NEAR(drops[0].position.x, 0, 0.01);
	EXPECT_NEAR(drops[0].position.y, 0, 0.01);
	EXPECT_FALSE(seenOf(Entered).empty());
	EXPECT_FALSE(seenOf(MovedTo).empty());

	// On the viewport's left edge.
	const QRect content = contentOnScreen();
	const QPoint left(content.left(), content.center().y());
	EXPECT_EQ(drag({"files", first}, {left + QPoint(30, 0), left + QPoint(1, 0), left}), int(Qt::CopyAction));
	// The first drop is still in the list, so the second makes two.
	EXPECT_TRUE(pumpUntil([] { return seenOf(Completed).size() == 2; }));
	ASSERT_EQ(seenOf(Completed).size(), 2u);
	EXPECT_EQ(seenOf(Completed)[1].position.x, -1);
}

TEST_F(DragTest, LeavingTheWindowTellsTheExitedListeners)
{
	listen();
	const QRect content = contentOnScreen();
	// right() is the last column inside, so this point is 60 pixels past it.
	const QPoint outside(content.right() + 60, content.center().y());
	EXPECT_EQ(drag({"files", "/tmp"}, {content.center(), content.center() + QPoint(1, 1), outside}), int(Qt::IgnoreAction));
	ASSERT_EQ(seenOf(Exited).size(), 1u);
	EXPECT_EQ(seenOf(Exited)[0].urls, std::vector<std::string>{"file:///tmp"});
	EXPECT_TRUE(seenOf(Completed).empty());
}

TEST_F(DragTest, TextWithoutFilesIsRefused)
{
	listen();
	EXPECT_EQ(drag({"text", "some words"}, toCentre()), int(Qt::IgnoreAction));
	EXPECT_TRUE(seenOf(Entered).empty());
	EXPECT_TRUE(seenOf(Completed).empty());
}

}  // namespace
