/* The list of RSS items: its JSON in both directions, its summary of titles, the default item it
 * reads when empty, and the one reference it holds on each part of each item. */
#include "type/list/list.h"

#include "helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The URLs and categories write as "" and [] although the default item's handles for them are
// null. NaN is written bare, which json-c reads back but strict JSON does not allow.
const std::string defaultItem = R"({"title":null,"author":null,"description":null,"url":"","dateTime":NaN,)"
								R"("imageUrl":"","image":null,"categories":[]})";

struct HeldItems
{
	ZelList_ZelRssItem list;
	// A list fresh from JSON or from ZelListCreate has a count of zero, so this pair of calls is
	// also what frees it.
	explicit HeldItems(ZelList_ZelRssItem l) : list(l) { ZelList_ZelRssItem_retain(l); }
	~HeldItems() { ZelList_ZelRssItem_release(list); }
};
} // namespace

TEST(RssItemList, JsonIsAnArrayOfItems)
{
	EXPECT_EQ("[]", take(ZelList_ZelRssItem_getString(nullptr)));

	// Every array entry takes a position, a default item where it is no item.
	HeldItems items(ZelList_ZelRssItem_makeFromString(R"([{"title":"A","categories":["c"]},5,{}])"));
	// The check stops the test on a wrong count, since reading an empty list would give a default
	// item instead of failing. Indexes start at 1.
	ASSERT_EQ(3u, ZelListGetCount_ZelRssItem(items.list));
	EXPECT_STREQ("A", ZelListGetValue_ZelRssItem(items.list, 1).title);
	const std::string itemA = R"({"title":"A","author":null,"description":null,"url":"","dateTime":NaN,)"
							  R"("imageUrl":"","image":null,"categories":["c"]})";
	// The entries 5 and {} both come out as the full default text, so what was no item in the
	// input is one in the output.
	const std::string written = "[" + itemA + "," + defaultItem + "," + defaultItem + "]";
	EXPECT_EQ(written, take(ZelList_ZelRssItem_getString(items.list)));

	HeldItems again(ZelList_ZelRssItem_makeFromString(written.c_str()));
	EXPECT_EQ(written, take(ZelList_ZelRssItem_getString(again.list)));

	for (const char *notAnArray : {"{\"title\":\"A\"}", "null", "not json"})
	{
		HeldItems none(ZelList_ZelRssItem_makeFromString(notAnArray));
		// Input that is no array gives an empty list and never a null handle.
		ASSERT_NE(nullptr, none.list) << notAnArray;
		EXPECT_EQ(0u, ZelListGetCount_ZelRssItem(none.list)) << notAnArray;
	}
}

TEST(RssItemList, SummaryListsTheTitles)
{
	EXPECT_EQ("(empty list)", take(ZelList_ZelRssItem_getSummary(nullptr)));
	// In the title only < is escaped and > stays as it is. The second item has an author but no
	// title, so it shows the &#0; placeholder.
	HeldItems items(ZelList_ZelRssItem_makeFromString(R"([{"title":"A <b>"},{"author":"no title"}])"));
	EXPECT_EQ("List containing 2 items: <ul><li><code>A &lt;b></code></li><li><code>&#0;</code></li></ul>",
			  take(ZelList_ZelRssItem_getSummary(items.list)));
}

TEST(RssItemList, ReadingAnEmptyListGivesTheDefaultItem)
{
	HeldItems empty(ZelListCreate_ZelRssItem());
	// Index 1 is out of range for the empty list and for the null one, and both give the same
	// default.
	for (ZelList_ZelRssItem list : {empty.list, ZelList_ZelRssItem(nullptr)})
	{
		ZelRssItem item = ZelListGetValue_ZelRssItem(list, 1);
		EXPECT_FALSE(item.title || item.url || item.image || item.categories);
		EXPECT_TRUE(std::isnan(item.dateTime));
	}
}

TEST(RssItemList, HoldsOneReferenceOnEachPartOfEachItem)
{
	CountedParts parts;
	// Braced initializers run from left to right, so parts.made follows the field order. The time
	// is no heap part, which leaves seven. The image and categories are plain texts in disguise,
	// so nothing here may look inside them.
	ZelRssItem item = {parts.make("title"),
					   parts.make("author"),
					   parts.make("description"),
					   parts.make("url"),
					   NAN,
					   parts.make("imageUrl"),
					   reinterpret_cast<ZelImage>(parts.make("image")),
					   reinterpret_cast<ZelList_ZelText>(parts.make("categories"))};
	// Reads each part's count by retaining it and taking one off the result. It may only be called
	// while something holds the parts: from a count of 0, the release would destroy the part.
	auto held = [&] {
		std::vector<int> counts;
		for (const void *part : parts.made)
		{
			counts.push_back(ZelRetain(part) - 1);
			ZelRelease(part);
		}
		return counts;
	};
	{
		HeldItems items(ZelListCreate_ZelRssItem());
		ZelListAppendValue_ZelRssItem(items.list, item);
		EXPECT_EQ(std::vector<int>(7, 1), held());
		{
			// The copy shares the same parts and takes its own reference on each, so the counts go
			// from 1 to 2 and return to 1 when the inner scope ends.
			HeldItems copy(ZelListCopy_ZelRssItem(items.list));
			EXPECT_EQ(std::vector<int>(7, 2), held());
		}
		EXPECT_EQ(std::vector<int>(7, 1), held());
		EXPECT_TRUE(CountedParts::destroyed.empty());
	}
	// The list's last release gave back the item's parts, in field order.
	EXPECT_EQ(std::vector<const void *>(parts.made.begin(), parts.made.end()), CountedParts::destroyed);
	// The record of destructions is static and shared by the tests in this program, so it is
	// emptied for the next one.
	CountedParts::destroyed.clear();
}
