/* The drag event record: its JSON with and without URLs, round trips, the position-and-list
 * summary, equality and order, and the one reference it holds, on its URL list. */
#include "type/drag_event.h"

#include "helpers.h"
#include "type/list/list.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A new list of the URLs, registered and not retained.
ZelList_ZelUrl urlList(std::initializer_list<const char *> urls)
{
	// Both the list and the texts appended to it start with a reference count of zero, so the
	// caller must put the list in a HeldEvent, or retain and release it, to have it freed.
	ZelList_ZelUrl list = ZelListCreate_ZelUrl();
	for (const char *url : urls)
		ZelListAppendValue_ZelUrl(list, ZelText_make(url));
	return list;
}

// Holds one reference on the event's list for the test's life.
struct HeldEvent
{
	ZelDragEvent event;
	// For an event with a fresh list, this takes the list's count from 0 to 1, and the release in
	// the destructor takes it back to 0, which frees the list. With a null list both calls have
	// nothing to count.
	explicit HeldEvent(ZelDragEvent e) : event(e) { ZelDragEvent_retain(e); }
	~HeldEvent() { ZelDragEvent_release(event); }
};
} // namespace

TEST(DragEvent, JsonWithAndWithoutUrls)
{
	// A null list leaves the "urls" key out altogether, whereas the empty list below writes it as
	// []. The coordinates are sums of powers of two, so they print without rounding digits.
	HeldEvent none(ZelDragEvent_make({0.5f, -1}, nullptr));
	EXPECT_EQ(R"({"position":{"x":0.5,"y":-1}})", take(ZelDragEvent_getString(none.event)));

	HeldEvent empty(ZelDragEvent_make({0.5f, -1}, urlList({})));
	EXPECT_EQ(R"({"position":{"x":0.5,"y":-1},"urls":[]})", take(ZelDragEvent_getString(empty.event)));

	// The URL is written as it stands: %20 is not decoded, and only the slashes change, each
	// escaped as \/ by json-c.
	HeldEvent two(ZelDragEvent_make({0.25f, 3}, urlList({"file:///tmp/a%20b.jpg", "file:///c"})));
	EXPECT_EQ(R"({"position":{"x":0.25,"y":3},"urls":["file:\/\/\/tmp\/a%20b.jpg","file:\/\/\/c"]})",
			  take(ZelDragEvent_getString(two.event)));
}

TEST(DragEvent, JsonTextRoundTrips)
{
	// These texts are already in the form the writer produces (key order, escaped slashes,
	// coordinates exact in binary), so the written text can be compared with the input itself.
	for (const char *text : {R"({"position":{"x":0,"y":0}})", R"({"position":{"x":0.5,"y":-1},"urls":[]})",
							 R"({"position":{"x":-2.75,"y":0.0625},"urls":["file:\/\/\/a","file:\/\/\/b"]})"})
	{
		HeldEvent event(ZelDragEvent_makeFromString(text));
		std::string written = take(ZelDragEvent_getString(event.event));
		EXPECT_EQ(text, written);
		HeldEvent again(ZelDragEvent_makeFromString(written.c_str()));
		EXPECT_TRUE(ZelDragEvent_areEqual(event.event, again.event)) << text;
	}
	// Coordinates are single precision: 0.1 writes as the float nearest it, which then stays.
	HeldEvent tenth(ZelDragEvent_makeFromString(R"({"position":{"x":0.1,"y":0}})"));
	// The nearest float to 0.1 is widened to a double and printed with 17 significant digits,
	// which gives 0.10000000149011612. Reading that text rounds to the same float, so a second
	// writing adds no further change.
	std::string written = take(ZelDragEvent_getString(tenth.event));
	EXPECT_EQ(R"({"position":{"x":0.10000000149011612,"y":0}})", written);
	HeldEvent again(ZelDragEvent_makeFromString(written.c_str()));
	EXPECT_EQ(written, take(ZelDragEvent_getString(again.event)));
}

TEST(DragEvent, ReadsTheDefaultForWhatIsMissingOrNotJson)
{
	// The last text is the only one with a "urls" key. Its position is an array, which is no point
	// and so reads as 0,0.
	for (const char *text : {"null", "not json", "[1,2]", "{}", R"({"urls":null,"position":[1,2]})"})
	{
		HeldEvent event(ZelDragEvent_makeFromString(text));
		EXPECT_EQ(0, event.event.position.x) << text;
		EXPECT_EQ(0, event.event.position.y) << text;
		// A present key reads through the list type, so even null gives an empty list.
		EXPECT_EQ(strstr(text, "urls") != nullptr, event.event.urls != nullptr) << text;
		// The count is 0 for a null list as well as for an empty one, so this holds for every
		// text, while the check before it tells the two apart.
		EXPECT_EQ(0u, ZelListGetCount_ZelUrl(event.event.urls)) << text;
	}
	// A position may also be a string of two numbers parted by a comma; the space after the comma
	// is skipped.
	HeldEvent text(ZelDragEvent_makeFromString(R"({"position":"1.5, 2"})"));
	EXPECT_EQ(1.5f, text.event.position.x);
	EXPECT_EQ(2.0f, text.event.position.y);
}

TEST(DragEvent, SummaryIsThePositionAndTheListsSummary)
{
	// The summary does not tell a null list from an empty one, unlike the JSON.
	HeldEvent none(ZelDragEvent_make({0.5f, -1}, nullptr));
	EXPECT_EQ("0.5,-1<br>(empty list)", take(ZelDragEvent_getSummary(none.event)));
	// Coordinates are shortened to six significant digits here, so 1234567 becomes 1.23457e+06,
	// while the JSON keeps the full float.
	HeldEvent two(ZelDragEvent_make({1234567.0f, 0.125f}, urlList({"file:///a", "file:///b"})));
	EXPECT_EQ("1.23457e+06,0.125<br>List containing 2 items: <ul><li>file:///a</li><li>file:///b</li></ul>",
			  take(ZelDragEvent_getSummary(two.event)));
}

TEST(DragEvent, ComparesPositionsThenLists)
{
	// The events in the table only borrow these lists, so the holders must outlive the loop below.
	HeldEvent one(ZelDragEvent_make({}, urlList({"file:///z"})));
	HeldEvent twoA(ZelDragEvent_make({}, urlList({"file:///a", "file:///b"})));
	HeldEvent twoB(ZelDragEvent_make({}, urlList({"file:///a", "file:///c"})));
	HeldEvent empty(ZelDragEvent_make({}, urlList({})));
	auto at = [](float x, float y, ZelList_ZelUrl urls) { return ZelDragEvent_make({x, y}, urls); };
	const struct
	{
		const char *name;
		ZelDragEvent a, b;
		// Equality allows a small tolerance but order does not: 1 and 1.000001 count as equal, yet
		// 1 still comes before 1.000001. Code that sorts by one and matches by the other must
		// allow for that.
		bool equal, less, greater;
	} cases[] = {
		{"same", at(1, 2, twoA.event.urls), at(1, 2, twoA.event.urls), true, false, false},
		{"within tolerance", at(1, 2, nullptr), at(1.000001f, 2, nullptr), true, true, false},
		{"x decides first", at(0, 9, nullptr), at(1, 0, nullptr), false, true, false},
		{"then y", at(1, 0, twoA.event.urls), at(1, 1, one.event.urls), false, true, false},
		{"then the lists' counts", at(1, 1, one.event.urls), at(1, 1, twoA.event.urls), false, true, false},
		{"then their elements", at(1, 1, twoA.event.urls), at(1, 1, twoB.event.urls), false, true, false},
		{"no list before an empty one", at(1, 1, nullptr), at(1, 1, empty.event.urls), false, true, false},
		{"equal lists of other handles", at(1, 1, twoA.event.urls), at(1, 1, urlList({"file:///a", "file:///b"})),
		 true, false, false},
		{"not-a-number ties", at(NAN, 0, nullptr), at(0, 0, one.event.urls), false, true, false},
	};
	// In the last row neither NaN < 0 nor 0 < NaN holds, so x decides nothing; y is 0 on both
	// sides, and the null list then comes before the filled one. Equality still fails.
	for (const auto &c : cases)
	{
		EXPECT_EQ(c.equal, ZelDragEvent_areEqual(c.a, c.b)) << c.name;
		EXPECT_EQ(c.less, ZelDragEvent_isLessThan(c.a, c.b)) << c.name;
		// The operands are swapped here, so a row with both less and greater false is a tie in the
		// order.
		EXPECT_EQ(c.greater, ZelDragEvent_isLessThan(c.b, c.a)) << c.name;
	}
	// Row 7, "equal lists of other handles", makes its second list in place and no HeldEvent holds
	// it, so it is freed here. The index must follow if rows are added or moved before it.
	ZelDragEvent_retain(cases[7].b);
	ZelDragEvent_release(cases[7].b);
}

TEST(DragEvent, MakeTakesNoReferenceAndRetainCountsTheListAlone)
{
	ZelList_ZelUrl urls = urlList({"file:///a"});
	ZelDragEvent event = ZelDragEvent_make({1, 2}, urls);
	EXPECT_EQ(urls, event.urls);
	// ZelRetain returns the count after the call, so 1 means that it was 0 and that making the
	// event took no reference.
	EXPECT_EQ(1, ZelRetain(urls)) << "registered and not retained";
	ZelRelease(urls);
	{
		Recording recording;
		ZelDragEvent_retain(event);
		ZelDragEvent_release(event);
		// The whole call sequence is compared, so a retain of anything besides the list, or a
		// second one of the list, would fail.
		EXPECT_EQ((std::vector<std::pair<char, const void *>>{{'+', urls}, {'-', urls}}), recording.calls);
	}
}
