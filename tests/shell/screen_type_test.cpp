/* The screen type on its own: JSON and summaries of requests and descriptions, equality, and
 * realizing requests against several screens stored in the mirror the way the shell stores them. */
#include "type/list/list.h"
#include "type/screen.h"

#include "platform/heap/ZelHeap.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks the screen type without a toolkit: reading, writing, summarizing, comparing and realizing
// screens. The first tests work on plain values; those on ScreenMirror store made-up displays
// through ZelScreen_setAttached, which is state shared by the whole process, and query it through
// requests, lists and threads. Texts returned by the library are owned by the caller, so they pass
// through take, which copies and frees them. Screens that the library returns go to dispose, while
// lists are retained before use and released after it.
std::string take(char *text)
{
	std::string copy = text;
	free(text);
	return copy;
}

// Retaining first gives the release a reference to drop, so a screen that nobody has retained yet
// is let go.
void dispose(ZelScreen screen)
{
	ZelScreen_retain(screen);
	ZelScreen_release(screen);
}

// Builds the same form that realizing yields: type match-id with isRealized set. The name stays
// the caller's literal, so these screens are not passed to dispose.
ZelScreen realizedScreen(ZelInteger id, const char *name, float left, float bottom, ZelInteger width,
						 ZelInteger height, ZelInteger dpiHorizontal, ZelInteger dpiVertical)
{
	return {ZelScreenType_MatchId, id, name, true, {left, bottom}, width, height, dpiHorizontal, dpiVertical};
}

TEST(ScreenType, RequestsReadAndWriteTheirOwnKeysOnly)
{
	// A missing id reads as -1 and a missing name as "". A name beside match-id is read but not
	// written back. A type that is misspelled, in the wrong case or not a string, and JSON that is
	// no object, all read as the active screen.
	struct
	{
		const char *json;
		ZelScreenType type;
		ZelInteger id;
		const char *name;
		const char *written;
		const char *summary;
	} const cases[] = {
		{R"({"type":"match-name","name":"DELL"})", ZelScreenType_MatchName, -1, "DELL",
		 R"({"type":"match-name","name":"DELL"})", "The first screen whose name contains \"DELL\""},
		{R"({"type":"match-id","id":42,"name":"x"})", ZelScreenType_MatchId, 42, "x", R"({"type":"match-id","id":42})",
		 "Screen #42"},
		{R"({"type":"primary"})", ZelScreenType_Primary, -1, "", R"({"type":"primary"})",
		 "The primary screen (with the menu bar)."},
		{R"({"type":"secondary"})", ZelScreenType_Secondary, -1, "", R"({"type":"secondary"})", "A secondary screen."},
		{R"({"type":"Primary"})", ZelScreenType_Active, -1, "", R"({"type":"active"})",
		 "The screen with the active window."},
		{R"({"type":3})", ZelScreenType_Active, -1, "", R"({"type":"active"})", "The screen with the active window."},
		{"{}", ZelScreenType_Active, -1, "", R"({"type":"active"})", "The screen with the active window."},
		{"null", ZelScreenType_Active, -1, "", R"({"type":"active"})", "The screen with the active window."},
		{"[1, 2]", ZelScreenType_Active, -1, "", R"({"type":"active"})", "The screen with the active window."},
	};
	for (const auto &c : cases)
	{
		ZelScreen screen = ZelScreen_makeFromString(c.json);
		EXPECT_EQ(screen.type, c.type) << c.json;
		EXPECT_EQ(screen.id, c.id) << c.json;
		EXPECT_STREQ(screen.name, c.name) << c.json;
		EXPECT_FALSE(screen.isRealized) << c.json;
		EXPECT_EQ(take(ZelScreen_getString(screen)), c.written) << c.json;
		EXPECT_EQ(take(ZelScreen_getSummary(screen)), c.summary) << c.json;
		dispose(screen);
	}
	// Text can't produce this type, because reading turns an unrecognized one into active, so it
	// is set directly.
	ZelScreen unknown = {};
	unknown.type = 9;
	EXPECT_EQ(take(ZelScreen_getSummary(unknown)), "(unknown)");
}

TEST(ScreenType, ARealizedScreenWritesTheRequestThatFindsItAgain)
{
	ZelScreen screen = realizedScreen(7, "DELL U2415", 1440, 0, 1920, 1200, 96, 96);
	// Only the id is written, not the name or geometry; read back, the text is a request that has
	// to be realized again.
	EXPECT_EQ(take(ZelScreen_getString(screen)), R"({"type":"match-id","id":7})");
	// A realized screen is summarized by name, size and resolution, where an unrealized match-id
	// request gives only its number, as in "Screen #42".
	EXPECT_EQ(take(ZelScreen_getSummary(screen)), "Screen \"DELL U2415\"<br>1920 x 1200 points<br>96 x 96 DPI");
}

TEST(ScreenType, EqualityComparesEverythingButTheType)
{
	const ZelScreen screen = realizedScreen(7, "DELL U2415", 1440, 0, 1920, 1200, 96, 96);
	ZelScreen other = screen;
	other.type = ZelScreenType_Primary;
	other.topLeft.x += 1e-6f;
	EXPECT_TRUE(ZelScreen_areEqual(screen, other));

	// Each copy differs from the original in one field, so a comparison that skipped one of these
	// fields would fail here.
	ZelScreen differing[8];
	for (ZelScreen &d : differing)
		d = screen;
	differing[0].id = 8;
	// Same length and a different last character, so the whole text has to be compared.
	differing[1].name = "DELL U2416";
	differing[2].isRealized = false;
	differing[3].topLeft.y = 1;
	differing[4].width = 1921;
	differing[5].height = 1199;
	differing[6].dpiHorizontal = 97;
	differing[7].dpiVertical = 97;
	for (const ZelScreen &d : differing)
		EXPECT_FALSE(ZelScreen_areEqual(screen, d));
}

/* Three displays as the shell would store them, the third one holding the focused window. */
class ScreenMirror : public testing::Test
{
protected:
	void SetUp() override
	{
		const ZelScreen attached[] = {
			realizedScreen(1, "Built-in Display", 0, 0, 1440, 900, 192, 192),
			realizedScreen(7, "DELL U2415", 1440, 0, 1920, 1200, 96, 96),
			realizedScreen(9, "DELL P2419H", -1920, 100, 1920, 1080, 96, 96),
		};
		// The last argument is an index from 0, so 2 makes id 9 the active screen. The array ends
		// with this method, so the mirror can't rely on it afterwards.
		ZelScreen_setAttached(attached, 3, 2);
	}
	void TearDown() override { ZelScreen_setAttached(nullptr, 0, 0); }

	/* The id a request realizes to, or 0 when it finds nothing (the output then stays as it was). */
	static ZelInteger realizedId(ZelScreen request)
	{
		// Zero can stand for "nothing found" because the fixture's ids are 1, 7 and 9.
		ZelScreen realized = {};
		realized.id = 0;
		if (!ZelScreen_realize(request, &realized))
		{
			EXPECT_EQ(realized.id, 0);
			return 0;
		}
		EXPECT_TRUE(realized.isRealized);
		EXPECT_EQ(realized.type, ZelScreenType_MatchId);
		// This compares the pointers, not the texts, so request and result can be disposed of
		// separately.
		EXPECT_NE(realized.name, request.name);  // a copy of its own
		ZelInteger id = realized.id;
		dispose(realized);
		return id;
	}
};

TEST_F(ScreenMirror, RequestsRealizeToTheScreenTheyName)
{
	// Names match by substring, with case, and the first stored screen wins: "DELL" is in both 7
	// and 9 and gives 7, "P24" is only in "DELL P2419H" and gives 9, "dell" gives nothing. An
	// empty or missing name is contained in any name and so gives the first screen, 1. Secondary
	// gives 7, the first screen after the primary.
	struct
	{
		const char *json;
		ZelInteger id;
	} const cases[] = {
		{R"({"type":"active"})", 9},
		{R"({"type":"primary"})", 1},
		{R"({"type":"secondary"})", 7},
		{R"({"type":"match-id","id":7})", 7},
		{R"({"type":"match-id","id":99})", 0},
		{R"({"type":"match-name","name":"DELL"})", 7},
		{R"({"type":"match-name","name":"P24"})", 9},
		{R"({"type":"match-name","name":"dell"})", 0},
		{R"({"type":"match-name","name":""})", 1},
		{R"({"type":"match-name"})", 1},
	};
	for (const auto &c : cases)
	{
		ZelScreen request = ZelScreen_makeFromString(c.json);
		EXPECT_EQ(realizedId(request), c.id) << c.json;
		dispose(request);
	}
	// Set directly, an unknown type finds nothing; it doesn't fall back to the active screen as
	// unknown JSON does.
	ZelScreen unknown = {};
	unknown.type = 5;
	EXPECT_EQ(realizedId(unknown), 0);
}

TEST_F(ScreenMirror, ARealizedScreenRealizesToItself)
{
	// Id 3 is not in the mirror, so success here shows that a screen already realized is copied
	// without being looked up.
	ZelScreen detached = realizedScreen(3, "Projector", 0, 0, 800, 600, 72, 72);
	ZelScreen realized;
	ASSERT_TRUE(ZelScreen_realize(detached, &realized));
	EXPECT_TRUE(ZelScreen_areEqual(realized, detached));
	dispose(realized);
}

TEST_F(ScreenMirror, TheListHoldsEveryScreenInOrder)
{
	ZelList_ZelScreen list = ZelScreen_getList();
	// The list is used by several calls below, so the test holds a reference until it is done.
	ZelRetain(list);
	EXPECT_EQ(take(ZelList_ZelScreen_getString(list)),
			  R"([{"type":"match-id","id":1},{"type":"match-id","id":7},{"type":"match-id","id":9}])");
	ASSERT_EQ(ZelListGetCount_ZelScreen(list), 3u);
	// List positions count from 1, so 2 is the screen with id 7, unlike the index from 0 given to
	// ZelScreen_setAttached.
	EXPECT_EQ(take(ZelScreen_getSummary(ZelListGetValue_ZelScreen(list, 2))),
			  "Screen \"DELL U2415\"<br>1920 x 1200 points<br>96 x 96 DPI");
	ZelRelease(list);

	// Read back from JSON, the list holds requests that find the same screens.
	ZelList_ZelScreen requests = ZelList_ZelScreen_makeFromString(R"([{"type":"match-id","id":9},{"type":"primary"}])");
	ZelRetain(requests);
	EXPECT_EQ(realizedId(ZelListGetValue_ZelScreen(requests, 1)), 9);
	EXPECT_EQ(realizedId(ZelListGetValue_ZelScreen(requests, 2)), 1);
	ZelRelease(requests);
}

TEST_F(ScreenMirror, OneScreenIsAlsoTheSecondaryOne)
{
	const ZelScreen only = realizedScreen(4, "Only", 0, 0, 1024, 768, 96, 96);
	// Replaces the fixture's three screens. With no second screen to choose, the secondary query
	// returns the primary one instead of an empty screen.
	ZelScreen_setAttached(&only, 1, 0);
	ZelScreen secondary = ZelScreen_getSecondary();
	EXPECT_TRUE(ZelScreen_areEqual(secondary, only));
	dispose(secondary);
}

TEST_F(ScreenMirror, NoScreenRealizesToAnEmptyOne)
{
	ZelScreen_setAttached(nullptr, 0, 0);
	for (ZelScreen (*query)(void) : {ZelScreen_getActive, ZelScreen_getPrimary, ZelScreen_getSecondary})
	{
		ZelScreen screen = query();
		// The flag is set even when nothing is attached, so callers recognize the empty screen by
		// its id of 0. Its name is an empty string, not null.
		EXPECT_TRUE(screen.isRealized);
		EXPECT_EQ(screen.id, 0);
		EXPECT_STREQ(screen.name, "");
		EXPECT_EQ(screen.width, 0);
		EXPECT_EQ(screen.height, 0);
		dispose(screen);
	}
	ZelList_ZelScreen list = ZelScreen_getList();
	EXPECT_EQ(ZelListGetCount_ZelScreen(list), 0u);
	// Nobody holds the new list yet; retaining and releasing it lets it go even though it is
	// empty.
	ZelRetain(list);
	ZelRelease(list);
}

TEST_F(ScreenMirror, StoredScreensAreNoLiveHeapObjects)
{
	// The mirror lasts as long as the process, so whatever it held would show in the exit report.
	const size_t withThree = heapLiveObjects();
	ZelScreen_setAttached(nullptr, 0, 0);
	EXPECT_EQ(heapLiveObjects(), withThree);
}

TEST_F(ScreenMirror, NodeThreadsReadWhileTheGuiThreadStores)
{
	// Two layouts stored in turn: every reader sees one of them whole, names included.
	const ZelScreen one[] = {realizedScreen(1, "Left", 0, 0, 1440, 900, 96, 96)};
	const ZelScreen two[] = {realizedScreen(2, "Right", 0, 0, 1920, 1080, 96, 96),
							 realizedScreen(3, "Other", 1920, 0, 1280, 1024, 96, 96)};
	// Stored before any reader starts; otherwise a reader could meet the fixture's three screens
	// and count them as inconsistent.
	ZelScreen_setAttached(one, 1, 0);
	std::atomic<bool> isStoring{true};
	std::thread gui([&] {
		// Odd passes store two screens with index 1 active, which is id 3; even passes store the
		// single screen, id 1.
		for (int i = 0; i < 2000; ++i)
			i % 2 ? ZelScreen_setAttached(two, 2, 1) : ZelScreen_setAttached(one, 1, 0);
		isStoring = false;
	});
	std::vector<std::thread> nodes;
	std::atomic<int> inconsistent{0};
	for (int n = 0; n < 3; ++n)
		nodes.emplace_back([&] {
			while (isStoring)
			{
				ZelScreen active = ZelScreen_getActive();
				// Id, name and width are checked together, so id 1 with the name "Other" would
				// count as a mix of both layouts.
				bool isOne = active.id == 1 && strcmp(active.name, "Left") == 0 && active.width == 1440;
				bool isTwo = active.id == 3 && strcmp(active.name, "Other") == 0 && active.width == 1280;
				inconsistent += !isOne && !isTwo;
				dispose(active);
				// The layout may change between the two queries, so the list is judged by its own
				// count and not against the active screen read before.
				ZelList_ZelScreen list = ZelScreen_getList();
				ZelRetain(list);
				uint64_t count = ZelListGetCount_ZelScreen(list);
				inconsistent += count != 1 && count != 2;
				ZelRelease(list);
			}
		});
	// The storing thread is joined first because it clears isStoring, which lets the readers leave
	// their loops.
	gui.join();
	for (std::thread &node : nodes)
		node.join();
	EXPECT_EQ(inconsistent, 0);
}

}  // namespace
