/* Position rules of the typed lists: 1-based, clamped for reading, setting and exchanging, appended
 * past the end for inserting, ignored out of range for removing; null lists read as empty. */
#include "list_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Values = std::vector<ZelInteger>;
// The largest position there is: adding one to it wraps to 0, so it catches position arithmetic
// that overflows before it is clamped.
constexpr uint64_t far = UINT64_MAX;
// 8 TiB of integers: fewer than a vector's largest count, more than memory holds. The address
// sanitizer's allocator ends the program instead of failing such an allocation, so there it is
// asked for no more than any allocation can hold.
#ifdef __SANITIZE_ADDRESS__
constexpr uint64_t beyondMemory = far;
#else
constexpr uint64_t beyondMemory = uint64_t(1) << 40;
#endif

TEST(ListPositions, ReadingClampsToTheFirstAndLast)
{
	// Position 0 reads as position 1, and everything past 3 reads as the last item.
	auto l = integers(Values{10, 20, 30});
	const struct
	{
		uint64_t index;
		ZelInteger expected;
	} cases[] = {{0, 10}, {1, 10}, {2, 20}, {3, 30}, {4, 30}, {7, 30}, {far, 30}};
	for (auto c : cases)
		EXPECT_EQ(ZelListGetValue_ZelInteger(*l, c.index), c.expected) << "index " << c.index;
}

TEST(ListPositions, NullAndEmptyListsReadAsTheElementDefault)
{
	auto empty = integers(Values{});
	for (uint64_t index : {uint64_t(0), uint64_t(1), uint64_t(5)})
	{
		EXPECT_EQ(ZelListGetValue_ZelInteger(nullptr, index), 0);
		EXPECT_EQ(ZelListGetValue_ZelInteger(*empty, index), 0);
		EXPECT_EQ(ZelListGetValue_ZelText(nullptr, index), nullptr);
		// For struct elements the default is whatever the type makes from null JSON. The structs
		// are compared byte by byte.
		ZelAnchor anchor = ZelListGetValue_ZelAnchor(nullptr, index), fallback = ZelAnchor_makeFromJson(nullptr);
		EXPECT_EQ(memcmp(&anchor, &fallback, sizeof anchor), 0);
		ZelColor color = ZelListGetValue_ZelColor(nullptr, index), black = ZelColor_makeFromJson(nullptr);
		EXPECT_EQ(memcmp(&color, &black, sizeof color), 0);
	}
	EXPECT_EQ(ZelListGetCount_ZelInteger(nullptr), 0u);
	EXPECT_EQ(ZelListGetData_ZelInteger(nullptr), nullptr);
	// An empty list has no storage to point at, so callers must expect a null pointer from a list
	// that itself is not null.
	EXPECT_EQ(ZelListGetData_ZelInteger(*empty), nullptr);
}

TEST(ListPositions, InsertingAtZeroPutsFirstAndPastTheEndAppends)
{
	// The new item takes the given position and the later ones move up: index 2 gives {1,9,2,3}.
	// Index 4 is the first one past the end and already appends, as does any larger one.
	const struct
	{
		uint64_t index;
		Values expected;
	} cases[] = {{0, {9, 1, 2, 3}}, {1, {9, 1, 2, 3}}, {2, {1, 9, 2, 3}}, {3, {1, 2, 9, 3}},
				 {4, {1, 2, 3, 9}}, {5, {1, 2, 3, 9}}, {far, {1, 2, 3, 9}}};
	for (const auto &c : cases)
	{
		auto l = integers(Values{1, 2, 3});
		ZelListInsertValue_ZelInteger(*l, 9, c.index);
		EXPECT_EQ(values(*l), c.expected) << "index " << c.index;
	}
	// In an empty list every position is past the end, so index 5 simply makes 9 the first item,
	// and the two calls after it put 10 behind and 8 in front.
	auto l = integers(Values{});
	ZelListInsertValue_ZelInteger(*l, 9, 5);
	ZelListAppendValue_ZelInteger(*l, 10);
	ZelListPrependValue_ZelInteger(*l, 8);
	EXPECT_EQ(values(*l), (Values{8, 9, 10}));
}

TEST(ListPositions, SettingClampsOrGrows)
{
	// Without growing, the index is clamped, and an empty list stays empty because it has no item
	// to clamp to. With growing, index 6 on three items fills positions 4 and 5 with 0 and puts 9
	// at 6, and index 0 counts as 1 even in an empty list.
	const struct
	{
		Values start;
		uint64_t index;
		bool grow;
		Values expected;
	} cases[] = {
		{{1, 2, 3}, 0, false, {9, 2, 3}},
		{{1, 2, 3}, 1, false, {9, 2, 3}},
		{{1, 2, 3}, 2, false, {1, 9, 3}},
		{{1, 2, 3}, 3, false, {1, 2, 9}},
		{{1, 2, 3}, 4, false, {1, 2, 9}},
		{{1, 2, 3}, far, false, {1, 2, 9}},
		{{1, 2, 3}, 0, true, {9, 2, 3}},
		{{1, 2, 3}, 3, true, {1, 2, 9}},
		{{1, 2, 3}, 4, true, {1, 2, 3, 9}},
		{{1, 2, 3}, 6, true, {1, 2, 3, 0, 0, 9}},
		{{}, 3, false, {}},
		{{}, 0, false, {}},
		{{}, 3, true, {0, 0, 9}},
		{{}, 0, true, {9}},
		{{}, 1, true, {9}},
		// No list can grow that far: it is left as it was.
		{{1, 2, 3}, far, true, {1, 2, 3}},
		{{1, 2, 3}, far - 1, true, {1, 2, 3}},
		{{1, 2, 3}, beyondMemory, true, {1, 2, 3}},
	};
	for (const auto &c : cases)
	{
		auto l = integers(c.start);
		ZelListSetValue_ZelInteger(*l, 9, c.index, c.grow);
		EXPECT_EQ(values(*l), c.expected) << "index " << c.index << " grow " << c.grow;
	}
}

TEST(ListPositions, GrowingATextListFillsWithNullTexts)
{
	TextList l(ZelListCreate_ZelText(), ZelList_ZelText_retain);
	ZelText value = ZelText_make("x");
	ZelListSetValue_ZelText(l, value, 3, true);
	ASSERT_EQ(ZelListGetCount_ZelText(l), 3u);
	EXPECT_EQ(ZelListGetValue_ZelText(l, 1), nullptr);
	EXPECT_EQ(ZelListGetValue_ZelText(l, 2), nullptr);
	// This compares pointers, so the list must hold the very text it was given and not a copy of
	// it.
	EXPECT_EQ(ZelListGetValue_ZelText(l, 3), value);
}

TEST(ListPositions, ExchangingClampsBothPositions)
{
	// Both positions are clamped before the exchange: 7 and 1 become 3 and 1, so the ends swap,
	// while 0 and 1 are both the first item and change nothing.
	const struct
	{
		uint64_t first, second;
		Values expected;
	} cases[] = {{0, 3, {3, 2, 1}}, {1, 2, {2, 1, 3}}, {7, 1, {3, 2, 1}},
				 {2, 2, {1, 2, 3}}, {0, 1, {1, 2, 3}}, {far, 2, {1, 3, 2}}};
	for (const auto &c : cases)
	{
		auto l = integers(Values{1, 2, 3});
		ZelListExchangeValues_ZelInteger(*l, c.first, c.second);
		EXPECT_EQ(values(*l), c.expected) << c.first << " and " << c.second;
	}
	auto empty = integers(Values{});
	ZelListExchangeValues_ZelInteger(*empty, 1, 2);
	EXPECT_EQ(ZelListGetCount_ZelInteger(*empty), 0u);
}

TEST(ListPositions, RemovingOutOfRangeDoesNothing)
{
	// Unlike reading and setting, removing does not clamp: 0 and 4 leave the three items alone
	// instead of taking the first or last.
	const struct
	{
		uint64_t index;
		Values expected;
	} cases[] = {{0, {1, 2, 3}}, {1, {2, 3}}, {2, {1, 3}}, {3, {1, 2}}, {4, {1, 2, 3}}, {far, {1, 2, 3}}};
	for (const auto &c : cases)
	{
		auto l = integers(Values{1, 2, 3});
		ZelListRemoveValue_ZelInteger(*l, c.index);
		EXPECT_EQ(values(*l), c.expected) << "index " << c.index;
	}
	// The three functions share one signature, so each goes through the same rounds: a filled
	// list, an empty one and a null one.
	const struct
	{
		const char *name;
		void (*remove)(ZelList_ZelInteger);
		Values expected;
	} ends[] = {{"first", ZelListRemoveFirstValue_ZelInteger, {2, 3}},
				{"last", ZelListRemoveLastValue_ZelInteger, {1, 2}},
				{"all", ZelListRemoveAll_ZelInteger, {}}};
	for (const auto &c : ends)
	{
		auto l = integers(Values{1, 2, 3});
		c.remove(*l);
		EXPECT_EQ(values(*l), c.expected) << c.name;
		auto empty = integers(Values{});
		c.remove(*empty);
		EXPECT_EQ(ZelListGetCount_ZelInteger(*empty), 0u) << c.name;
		c.remove(nullptr);
	}
}

TEST(ListPositions, SubsetTakesTheRunCutToTheList)
{
	// A run covers start to start + count - 1, and the part inside the list is kept. From 0 with
	// count 2 it covers 0 and 1, which leaves {1}; from -2 with count 5 it covers -2 to 2, which
	// leaves {1,2}. From -5 with count 3 it ends at -3, and a run with nothing inside the list
	// gives null, not an empty list.
	const struct
	{
		ZelInteger start, count;
		std::optional<Values> expected;
	} cases[] = {
		{0, 2, Values{1}},
		{1, 5, Values{1, 2, 3, 4, 5}},
		{4, 10, Values{4, 5}},
		{-2, 5, Values{1, 2}},
		{2, 3, Values{2, 3, 4}},
		{6, 1, std::nullopt},
		{3, 0, std::nullopt},
		{3, -1, std::nullopt},
		{-5, 3, std::nullopt},
		// Ends that do not fit 64 bits.
		{3, INT64_MAX, Values{3, 4, 5}},
		{INT64_MAX, INT64_MAX, std::nullopt},
		{INT64_MIN, INT64_MAX, std::nullopt},
		{INT64_MIN, -1, std::nullopt},
	};
	// All cases cut from this one list, so taking a subset must leave its source unchanged.
	auto l = integers(Values{1, 2, 3, 4, 5});
	for (const auto &c : cases)
	{
		ZelList_ZelInteger run = ZelListSubset_ZelInteger(*l, c.start, c.count);
		if (!c.expected)
			EXPECT_EQ(run, nullptr) << c.start << ", " << c.count;
		else
		{
			ASSERT_NE(run, nullptr) << c.start << ", " << c.count;
			// The subset is a list of its own, held and released here apart from its source.
			IntegerList held(run, ZelList_ZelInteger_retain);
			EXPECT_EQ(values(held), *c.expected) << c.start << ", " << c.count;
		}
	}
	auto empty = integers(Values{});
	EXPECT_EQ(ZelListSubset_ZelInteger(*empty, 1, 1), nullptr);
	EXPECT_EQ(ZelListSubset_ZelInteger(nullptr, 1, 1), nullptr);
}

TEST(ListPositions, NullListsAreLeftAloneByEveryChange)
{
	ZelList_ZelInteger none = nullptr;
	ZelListAppendValue_ZelInteger(none, 1);
	ZelListPrependValue_ZelInteger(none, 1);
	ZelListInsertValue_ZelInteger(none, 1, 1);
	ZelListSetValue_ZelInteger(none, 1, 1, true);
	ZelListExchangeValues_ZelInteger(none, 1, 2);
	ZelListShuffle_ZelInteger(none, 1);
	ZelListReverse_ZelInteger(none);
	ZelListSort_ZelInteger(none);
	ZelListRemoveValue_ZelInteger(none, 1);
	// HeldList depends on this: a handle made for no list still calls the release function with
	// null in its destructor.
	ZelList_ZelInteger_retain(none);
	ZelList_ZelInteger_release(none);
	EXPECT_EQ(ZelListCopy_ZelInteger(none), nullptr);
	EXPECT_EQ(ZelListGetCount_ZelInteger(none), 0u);
}

TEST(ListPositions, ReverseAndInPlaceData)
{
	auto l = integers(Values{1, 2, 3, 4});
	ZelListReverse_ZelInteger(*l);
	EXPECT_EQ(values(*l), (Values{4, 3, 2, 1}));

	// A list made at its final length is filled through its storage.
	IntegerList made(ZelListCreateWithCount_ZelInteger(3, 7), ZelList_ZelInteger_retain);
	ASSERT_EQ(ZelListGetCount_ZelInteger(made), 3u);
	ZelInteger *data = ZelListGetData_ZelInteger(made);
	ASSERT_NE(data, nullptr);
	// These writes go straight into the list's storage, with no call that tells the list, and must
	// show up in the reads that follow.
	for (int i = 0; i < 3; ++i)
		data[i] = 100 + i;
	EXPECT_EQ(values(made), (Values{100, 101, 102}));

	// A count no allocation or no memory can hold gives an empty list rather than failing.
	for (uint64_t count : {far, beyondMemory})
	{
		IntegerList huge(ZelListCreateWithCount_ZelInteger(count, 0), ZelList_ZelInteger_retain);
		// Only the storage is refused, the list itself is still made. A caller that asked for a
		// count must check it before writing through the data pointer, which is null here.
		ASSERT_NE(huge.list, nullptr);
		EXPECT_EQ(ZelListGetCount_ZelInteger(huge), 0u);
		EXPECT_EQ(ZelListGetData_ZelInteger(huge), nullptr);
	}
}
} // namespace
