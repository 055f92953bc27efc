/* Reference counting of the elements that lists of texts hold: one reference per element held,
 * taken when it enters the list and given back when it leaves or the list is destroyed. */
#include "list_helpers.h"

#include "platform/heap/ZelHeap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>

namespace
{
/* Texts registered with a counting destructor. The fixture holds one reference on each, so the
 * count beyond it is what lists hold, and a text destroyed early shows as -1. */
class CountedTexts : public testing::Test
{
protected:
	// The heap calls the destructor as a plain function without a fixture, so the counter is
	// static. It runs on across tests and is never reset, which is why the tests compare
	// differences and not totals.
	static inline int destroyed = 0;
	static void destroy(void *text)
	{
		++destroyed;
		free(text);
	}

	// Only texts on which the fixture itself holds a reference belong here, because TearDown
	// releases each entry once.
	std::vector<ZelText> made;

	// A newly registered text starts without a reference, so the retain here makes the fixture's
	// own the first. The text comes from strdup to match the free in destroy.
	ZelText make(const char *s)
	{
		char *text = strdup(s);
		ZelRegisterF(text, destroy, __FILE__, __LINE__, __func__, "text");
		ZelRetain(text);
		made.push_back(text);
		return text;
	}

	static int held(ZelText text)
	{
		// The count after this retain includes the fixture's reference and this temporary one,
		// hence the 2 taken off: with one list holding the text it is 3, and the result is 1.
		int count = ZelRetain(text);
		ZelRelease(text);
		return count < 0 ? -1 : count - 2;
	}

	// Returns the list with one reference on it, which the calling test must release. A text may
	// be given several times and then counts once for each place.
	ZelList_ZelText listOf(std::initializer_list<ZelText> texts)
	{
		ZelList_ZelText l = ZelListCreate_ZelText();
		for (ZelText t : texts)
			ZelListAppendValue_ZelText(l, t);
		ZelList_ZelText_retain(l);
		return l;
	}

	// Runs after the test body, when its local handles are gone. A count other than 0 at this
	// point means that a list kept or lost a reference. After that the fixture's reference is the
	// last one, so each release must destroy exactly one text.
	void TearDown() override
	{
		for (ZelText t : made)
			EXPECT_EQ(held(t), 0) << t;
		int before = destroyed;
		for (ZelText t : made)
			ZelRelease(t);
		EXPECT_EQ(destroyed - before, int(made.size()));
	}
};

TEST_F(CountedTexts, EachChangeTakesOrGivesBackOneReference)
{
	using Change = std::function<void(ZelList_ZelText, ZelText)>;
	// The numbers are the references that the list {a, b} holds on a, b and c after the change.
	// Setting at 9 without growing is clamped to position 2 and so gives back b, while growing to
	// 5 puts nulls at 3 and 4 and keeps both.
	const struct
	{
		const char *name;
		Change change;
		int a, b, c;
	} cases[] = {
		{"append", [](ZelList_ZelText l, ZelText c) { ZelListAppendValue_ZelText(l, c); }, 1, 1, 1},
		{"prepend", [](ZelList_ZelText l, ZelText c) { ZelListPrependValue_ZelText(l, c); }, 1, 1, 1},
		{"insert", [](ZelList_ZelText l, ZelText c) { ZelListInsertValue_ZelText(l, c, 2); }, 1, 1, 1},
		{"set replaces", [](ZelList_ZelText l, ZelText c) { ZelListSetValue_ZelText(l, c, 1, false); }, 0, 1, 1},
		{"set clamped", [](ZelList_ZelText l, ZelText c) { ZelListSetValue_ZelText(l, c, 9, false); }, 1, 0, 1},
		{"set grows", [](ZelList_ZelText l, ZelText c) { ZelListSetValue_ZelText(l, c, 5, true); }, 1, 1, 1},
		{"remove 2", [](ZelList_ZelText l, ZelText) { ZelListRemoveValue_ZelText(l, 2); }, 1, 0, 0},
		{"remove 0", [](ZelList_ZelText l, ZelText) { ZelListRemoveValue_ZelText(l, 0); }, 1, 1, 0},
		{"remove 3", [](ZelList_ZelText l, ZelText) { ZelListRemoveValue_ZelText(l, 3); }, 1, 1, 0},
		{"remove first", [](ZelList_ZelText l, ZelText) { ZelListRemoveFirstValue_ZelText(l); }, 0, 1, 0},
		{"remove last", [](ZelList_ZelText l, ZelText) { ZelListRemoveLastValue_ZelText(l); }, 1, 0, 0},
		{"remove all", [](ZelList_ZelText l, ZelText) { ZelListRemoveAll_ZelText(l); }, 0, 0, 0},
		{"exchange", [](ZelList_ZelText l, ZelText) { ZelListExchangeValues_ZelText(l, 1, 2); }, 1, 1, 0},
		{"reverse", [](ZelList_ZelText l, ZelText) { ZelListReverse_ZelText(l); }, 1, 1, 0},
		{"shuffle", [](ZelList_ZelText l, ZelText) { ZelListShuffle_ZelText(l, 1); }, 1, 1, 0},
		{"sort", [](ZelList_ZelText l, ZelText) { ZelListSort_ZelText(l); }, 1, 1, 0},
	};
	// The same three texts serve all cases, so a reference left over from one case would also
	// upset the counts of the next.
	ZelText a = make("a"), b = make("b"), c = make("c");
	for (const auto &k : cases)
	{
		ZelList_ZelText l = listOf({a, b});
		k.change(l, c);
		EXPECT_EQ(held(a), k.a) << k.name;
		EXPECT_EQ(held(b), k.b) << k.name;
		EXPECT_EQ(held(c), k.c) << k.name;
		// Releasing the list must bring all three counts back to 0, whatever the change did
		// before.
		ZelList_ZelText_release(l);
		EXPECT_EQ(held(a), 0) << k.name;
		EXPECT_EQ(held(b), 0) << k.name;
		EXPECT_EQ(held(c), 0) << k.name;
	}
}

TEST_F(CountedTexts, SettingAnElementToItselfKeepsItAlive)
{
	// This text does not come from make(), since the fixture's extra reference would hide an early
	// destruction.
	char *only = strdup("only"); // held by the list alone
	ZelRegisterF(only, destroy, __FILE__, __LINE__, __func__, "only");
	ZelList_ZelText l = listOf({only});
	int before = destroyed;
	// The list holds the only reference, so giving back the old element before retaining the new
	// one would destroy the text that is about to be stored.
	ZelListSetValue_ZelText(l, ZelListGetValue_ZelText(l, 1), 1, false);
	EXPECT_EQ(destroyed, before);
	ZelList_ZelText_release(l);
	EXPECT_EQ(destroyed, before + 1);
}

TEST_F(CountedTexts, WritesThroughTheStorageAreTheCallersToCount)
{
	ZelText a = make("a"), b = make("b"), c = make("c");
	ZelList_ZelText l = listOf({a, b});
	ZelText *data = ZelListGetData_ZelText(l);
	// The list does not notice writes to its storage, so the caller moves the references: one is
	// taken for c and the one on a is given back before the slot is overwritten.
	ZelRetain(c);
	ZelRelease(data[0]);
	data[0] = c;
	EXPECT_EQ(held(a), 0);
	EXPECT_EQ(held(c), 1);
	ZelList_ZelText_release(l); // gives back what the storage holds at the end
	EXPECT_EQ(held(b), 0);
	EXPECT_EQ(held(c), 0);
}

TEST_F(CountedTexts, UrlListsCountThroughTheUrlType)
{
	ZelUrl a = make("http://a/"), b = make("file:///b");
	ZelList_ZelUrl l = ZelListCreate_ZelUrl();
	ZelList_ZelUrl_retain(l);
	// The list goes from {a} to {b, a}, as inserting at 0 puts b first, and then to {a, a} when
	// position 1 is set. That leaves two references on a and none on b.
	ZelListAppendValue_ZelUrl(l, a);
	ZelListInsertValue_ZelUrl(l, b, 0);
	ZelListSetValue_ZelUrl(l, a, 1, false);
	EXPECT_EQ(held(a), 2);
	EXPECT_EQ(held(b), 0);
	ZelList_ZelUrl_release(l);
}

/* An empty list of URLs reads as the empty URL, the same one each time, not a new text per read. */
TEST(UrlList, EmptyListsReadAsOneSharedEmptyUrl)
{
	ZelUrl first = ZelListGetValue_ZelUrl(nullptr, 1);
	ZelList_ZelUrl empty = ZelListCreate_ZelUrl();
	ZelList_ZelUrl_retain(empty);
	EXPECT_STREQ(first, "");
	// The pointers are compared, not the characters, so a new empty text for each read would fail
	// here.
	EXPECT_EQ(ZelListGetValue_ZelUrl(empty, 3), first);
	EXPECT_EQ(ZelListGetValue_ZelUrl(nullptr, 0), first);
	ZelList_ZelUrl_release(empty);
}

TEST_F(CountedTexts, NullListsNeitherStoreNorRetain)
{
	ZelText c = make("c");
	ZelListAppendValue_ZelText(nullptr, c);
	ZelListPrependValue_ZelText(nullptr, c);
	ZelListInsertValue_ZelText(nullptr, c, 1);
	ZelListSetValue_ZelText(nullptr, c, 1, true);
	ZelList_ZelText empty = listOf({});
	// Without growing, an empty list has no position to set, so nothing is stored and no reference
	// may be taken.
	ZelListSetValue_ZelText(empty, c, 1, false);
	EXPECT_EQ(held(c), 0);
	EXPECT_EQ(ZelListGetCount_ZelText(empty), 0u);
	ZelList_ZelText_release(empty);
}

TEST_F(CountedTexts, DestroyingAListReleasesEachElementOnce)
{
	ZelText a = make("a"), b = make("b");
	ZelList_ZelText l = listOf({a, b, a});
	EXPECT_EQ(held(a), 2);
	int before = destroyed;
	ZelList_ZelText_release(l);
	EXPECT_EQ(held(a), 0);
	EXPECT_EQ(held(b), 0);
	// The list gives back its two references on a and one on b, but the fixture still holds both
	// texts, so neither may be destroyed yet.
	EXPECT_EQ(destroyed, before);
}

TEST_F(CountedTexts, CopiesAndSubsetsHoldTheirOwnReferences)
{
	ZelText a = make("a"), b = make("b"), c = make("c");
	ZelList_ZelText l = listOf({a, b, c});
	TextList copy(ZelListCopy_ZelText(l), ZelList_ZelText_retain);
	// Five items from position 2 are cut to b and c. So a is held by the list and its copy, while
	// b and c are held by the subset as well.
	TextList run(ZelListSubset_ZelText(l, 2, 5), ZelList_ZelText_retain);
	EXPECT_EQ(held(a), 2);
	EXPECT_EQ(held(b), 3);
	EXPECT_EQ(held(c), 3);
	// With the source gone, the copy still keeps a alive and the subset still reads b first.
	ZelList_ZelText_release(l);
	EXPECT_EQ(held(a), 1);
	EXPECT_EQ(ZelListGetValue_ZelText(copy, 1), a);
	EXPECT_EQ(ZelListGetValue_ZelText(run, 1), b);
	EXPECT_EQ(ZelListGetCount_ZelText(run), 2u);
}

TEST_F(CountedTexts, MadeWithCountHoldsNoReferences)
{
	ZelText value = make("value");
	TextList l(ZelListCreateWithCount_ZelText(3, value), ZelList_ZelText_retain);
	// For counted elements the given value is not stored: all three positions start as null, and
	// no reference is taken on it.
	EXPECT_EQ(held(value), 0);
	ASSERT_EQ(ZelListGetCount_ZelText(l), 3u);
	for (uint64_t i = 1; i <= 3; ++i)
		EXPECT_EQ(ZelListGetValue_ZelText(l, i), nullptr);
}

TEST_F(CountedTexts, SortingTextsThatDoNotCompareKeepsEveryElement)
{
	// Null orders first; a text that is not UTF-8 orders against nothing and may land anywhere.
	ZelText invalid = make("\xff\xfe"), x = make("x"), a = make("a"), m = make("m");
	ZelList_ZelText l = listOf({x, invalid, nullptr, a, invalid, m});
	ZelListSort_ZelText(l);
	// Holds the pointers themselves, so it shows that each text is still there as often as before,
	// null included, without asking for any order.
	std::multiset<ZelText> after;
	for (uint64_t i = 1; i <= ZelListGetCount_ZelText(l); ++i)
		after.insert(ZelListGetValue_ZelText(l, i));
	EXPECT_EQ(after, (std::multiset<ZelText>{x, invalid, nullptr, a, invalid, m}));
	EXPECT_EQ(held(invalid), 2);
	ZelList_ZelText_release(l);

	// With texts that all compare, the order is fully determined: null first, then a, m and x.
	ZelList_ZelText valid = listOf({m, x, nullptr, a});
	ZelListSort_ZelText(valid);
	EXPECT_EQ(ZelListGetValue_ZelText(valid, 1), nullptr);
	EXPECT_EQ(ZelListGetValue_ZelText(valid, 2), a);
	EXPECT_EQ(ZelListGetValue_ZelText(valid, 3), m);
	EXPECT_EQ(ZelListGetValue_ZelText(valid, 4), x);
	ZelList_ZelText_release(valid);
}

TEST_F(CountedTexts, ReadingFromJsonRetainsEachNewElementOnce)
{
	json_object *js = json_tokener_parse("[\"a\", 1, \"b\"]");
	ZelList_ZelText l = ZelList_ZelText_makeFromJson(js);
	// The parsed JSON is freed before the elements are read, so the list must not depend on texts
	// inside it.
	json_object_put(js);
	ZelList_ZelText_retain(l);
	ASSERT_EQ(ZelListGetCount_ZelText(l), 3u);
	EXPECT_EQ(ZelListGetValue_ZelText(l, 2), nullptr); // an item that is no text keeps its place
	// Position 2 is null and has no count to check.
	for (uint64_t i : {1, 3})
	{
		ZelText t = ZelListGetValue_ZelText(l, i);
		// The list's reference and this one make 2; a higher count would mean that reading kept an
		// extra reference, which would leak the text.
		EXPECT_EQ(ZelRetain(t), 2);
		ZelRelease(t);
	}
	ZelList_ZelText_release(l);
}
} // namespace
