/* The list type's own forms and orders: JSON and summary texts, equality and order of lists,
 * sorting, shuffling, module details, and the exported names that are looked up at run time. */
#include "list_helpers.h"

#include "platform/heap/ZelHeap.h"
#include "type/list/generic.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>

namespace
{
using Values = std::vector<ZelInteger>;

// Each list is written through its element type's own JSON form, so the expected texts fix the
// separators (no spaces) as well as the element forms. taken() frees every result, so the writer
// must return malloc'd text for null and empty lists too.
TEST(ListJson, WritesCompactArraysOfTheElementForms)
{
	auto ints = integers(Values{1, -2, INT64_MIN});
	EXPECT_EQ(taken(ZelList_ZelInteger_getString(*ints)), "[1,-2,-9223372036854775808]");
	EXPECT_EQ(taken(ZelList_ZelInteger_getString(nullptr)), "[]");
	auto empty = integers(Values{});
	EXPECT_EQ(taken(ZelList_ZelInteger_getString(*empty)), "[]");

	RealList reals(ZelListCreate_ZelReal(), ZelList_ZelReal_retain);
	// A real is written with as many as 17 significant digits, enough to read back the same
	// double: 0.1 becomes 0.10000000000000001, while 1.0 loses its fraction and reads as 1.
	for (double v : {0.5, 1.0, 0.1})
		ZelListAppendValue_ZelReal(reals, v);
	EXPECT_EQ(taken(ZelList_ZelReal_getString(reals)), "[0.5,1,0.10000000000000001]");

	// The slash comes out escaped, and a null text is written as the JSON word null, which keeps
	// it apart from an empty string.
	TextList texts(ZelListCreate_ZelText(), ZelList_ZelText_retain);
	ZelListAppendValue_ZelText(texts, ZelText_make("a/b"));
	ZelListAppendValue_ZelText(texts, nullptr);
	EXPECT_EQ(taken(ZelList_ZelText_getString(texts)), "[\"a\\/b\",null]");

	// There is no HeldList alias for points, so the reference is taken and given back by hand. The
	// check in between is an EXPECT, which does not leave the test, so the release is reached even
	// when it fails.
	ZelList_ZelPoint2d points = ZelListCreate_ZelPoint2d();
	ZelList_ZelPoint2d_retain(points);
	ZelListAppendValue_ZelPoint2d(points, ZelPoint2d_make(0.5, 1));
	EXPECT_EQ(taken(ZelList_ZelPoint2d_getString(points)), "[{\"x\":0.5,\"y\":1}]");
	ZelList_ZelPoint2d_release(points);
}

// Reading never answers with a null list: input that is broken, missing or not an array gives an
// empty list that the caller still has to hold and release.
TEST(ListJson, ReadsArraysAndMakesAnEmptyListOfAnythingElse)
{
	// An item that is not a number does not shorten the list. In the second case the text and the
	// null both read as 0 and 2.9 is cut to 2, so four items in give four items out.
	const struct
	{
		const char *text;
		Values expected;
	} cases[] = {
		{"[1,2,3]", {1, 2, 3}},
		{"[1,\"x\",2.9,null]", {1, 0, 2, 0}}, // every item keeps its position
		{"[]", {}},
		{"{\"a\":[1]}", {}},
		{"3", {}},
		{"null", {}},
		{"abc", {}},
		{"[1,", {}},
		{"", {}},
	};
	for (const auto &c : cases)
	{
		ZelList_ZelInteger l = ZelList_ZelInteger_makeFromString(c.text);
		ASSERT_NE(l, nullptr) << c.text;
		// The handle takes the first reference only after the null check above, and its destructor
		// releases the list at the end of each round.
		IntegerList held(l, ZelList_ZelInteger_retain);
		EXPECT_EQ(values(held), c.expected) << c.text;
	}
	IntegerList fromNull(ZelList_ZelInteger_makeFromString(nullptr), ZelList_ZelInteger_retain);
	ASSERT_NE(fromNull.list, nullptr);
	EXPECT_EQ(ZelListGetCount_ZelInteger(fromNull), 0u);
	IntegerList fromNullJson(ZelList_ZelInteger_makeFromJson(nullptr), ZelList_ZelInteger_retain);
	ASSERT_NE(fromNullJson.list, nullptr);

	// The escaped slash is undone on reading, and an empty string stays an empty text instead of
	// turning into null. Positions are 1-based, so 1 and 2 are the two items.
	TextList texts(ZelList_ZelText_makeFromString("[\"a\\/b\",\"\"]"), ZelList_ZelText_retain);
	ASSERT_EQ(ZelListGetCount_ZelText(texts), 2u);
	EXPECT_STREQ(ZelListGetValue_ZelText(texts, 1), "a/b");
	EXPECT_STREQ(ZelListGetValue_ZelText(texts, 2), "");
}

/* The expected summary of items whose own summaries are given, of which the first `shown` show. */
std::string summaryOf(uint64_t count, const std::vector<std::string> &items, size_t shown, bool ellipsis)
{
	// The heading gives the full count, while only the first `shown` items get an entry. For count
	// 21 and shown 20 with the ellipsis, the text says 21 items and holds twenty entries and then
	// the ellipsis entry. `shown` must not exceed the size of `items`, which is not checked.
	std::string s = "List containing " + std::to_string(count) + (count == 1 ? " item" : " items") + ": <ul>";
	for (size_t i = 0; i < shown; ++i)
		s += "<li>" + items[i] + "</li>";
	return s + (ellipsis ? "<li>…</li>" : "") + "</ul>";
}

TEST(ListSummary, ShowsAtMostTwentyItems)
{
	EXPECT_EQ(taken(ZelList_ZelInteger_getSummary(nullptr)), "(empty list)");
	auto empty = integers(Values{});
	EXPECT_EQ(taken(ZelList_ZelInteger_getSummary(*empty)), "(empty list)");
	auto one = integers(Values{5});
	EXPECT_EQ(taken(ZelList_ZelInteger_getSummary(*one)), "List containing 1 item: <ul><li>5</li></ul>");

	// The counts 20 and 21 lie on both sides of the item limit: twenty items show in full, and the
	// twenty-first is replaced by the ellipsis.
	const struct
	{
		size_t count;
		ZelInteger value;
		size_t shown;
		bool ellipsis;
	} cases[] = {
		{2, 7, 2, false},
		{20, 7, 20, false},
		{21, 7, 20, true},
		{100, 7, 20, true},
		// Twenty items of 20 bytes sum to 400, which is still within the limit.
		{20, INT64_MIN, 20, false},
		{21, INT64_MIN, 20, true},
	};
	for (const auto &c : cases)
	{
		auto l = integers(Values(c.count, c.value));
		// The expected entries come from the integer type's own summary, so this test depends on
		// the list's framing and limits and not on how an integer is shown.
		std::vector<std::string> items(c.count, taken(ZelInteger_getSummary(c.value)));
		EXPECT_EQ(taken(ZelList_ZelInteger_getSummary(*l)), summaryOf(c.count, items, c.shown, c.ellipsis))
			<< c.count << " of " << c.value;
	}
}

TEST(ListSummary, StopsAfterFourHundredBytesOfItemSummaries)
{
	// Texts whose summaries are 40 bytes each: ten reach the limit exactly, and the item after the
	// one that takes the sum past it is no longer visited.
	ZelText w = ZelText_make("w");
	ZelRetain(w);
	// Measures how many bytes a text's summary adds around the text itself, by summarizing one
	// letter and taking that letter off again.
	const size_t overhead = taken(ZelText_getSummary(w)).size() - 1;
	ZelRelease(w);
	// The subtraction below is unsigned, so a larger overhead would wrap to a huge length. It also
	// has to leave at least one letter for the item.
	ASSERT_LT(overhead, 40u);
	// If the overhead were 2, this would be 38 letters and the summary 40 bytes; the assertion on
	// `one` confirms the sum before the cases rely on it.
	ZelText item = ZelText_make(std::string(40 - overhead, 'w').c_str());
	ZelRetain(item);
	const std::string one = taken(ZelText_getSummary(item));
	ASSERT_EQ(one.size(), 40u);
	// Ten items sum to exactly 400 bytes and show in full. The eleventh takes the sum to 440: it
	// is still shown, but the ellipsis follows it even when it is the last item. With 15 items the
	// result is the same eleven entries, and only the count in the heading differs.
	const struct
	{
		size_t count, shown;
		bool ellipsis;
	} cases[] = {{10, 10, false}, {11, 11, true}, {15, 11, true}};
	for (const auto &c : cases)
	{
		TextList l(ZelListCreate_ZelText(), ZelList_ZelText_retain);
		for (size_t i = 0; i < c.count; ++i)
			ZelListAppendValue_ZelText(l, item);
		EXPECT_EQ(taken(ZelList_ZelText_getSummary(l)),
				  summaryOf(c.count, std::vector<std::string>(c.count, one), c.shown, c.ellipsis))
			<< c.count << " items";
	}
	ZelRelease(item);
}

/* A list over probe elements whose summaries the test chooses. */
struct ProbeTraits;
// The elements are plain ints that serve as indexes into probeSummaries, so appending the number i
// chooses which summary the list will meet at that place.
struct ProbeRecord
{
	std::vector<int> items;
};
using ProbeList = zel::List<ProbeTraits>;
// Three blank texts come first, then a text with leading spaces, a tab, and a no-break space in
// UTF-8. Valid elements are therefore 0 to 5.
const char *probeSummaries[] = {"", " ", "   ", "  x", "\t", "\xc2\xa0"};
struct ProbeTraits
{
	using Element = int;
	using Record = ProbeRecord;
	static constexpr const char *source = "probe";
	// A member body is compiled once the class is complete, so this one may name ProbeList
	// although that type is built on ProbeTraits. It gives the constant below a plain function
	// taking a void pointer.
	static void destroy(void *list) { ProbeList::destroy(list); }
	static constexpr ZelDeallocateFunction destructor = destroy;
	// No JSON is read or written in the probe test, so these two are only placeholders that
	// complete the set of element functions.
	static int fromJson(json_object *) { return 0; }
	static json_object *toJson(int) { return nullptr; }
	// Hands out a malloc'd copy, like the element summaries that taken() frees, so the constant
	// table itself is never given away. The index is not checked.
	static char *summary(int i) { return strdup(probeSummaries[i]); }
	// An int carries no reference count, so taking and giving back a reference have nothing to do.
	static void retain(int) {}
	static void release(int) {}
};

TEST(ListSummary, BlankItemsShowAsANonBreakingSpace)
{
	// Only the empty text and runs of U+0020 are blank; other white space shows as it is.
	ProbeRecord *l = ProbeList::make("test", "l");
	// The probe list has no typed retain and release of its own, so the general heap functions
	// hold it and let it go.
	ZelRetain(l);
	for (int i = 0; i < 6; ++i)
		ProbeList::append(l, i);
	// Elements 0 to 2 each become one &nbsp; whatever their length. Element 3 keeps its leading
	// spaces because a letter follows them.
	EXPECT_EQ(taken(ProbeList::summary(l)), "List containing 6 items: <ul><li>&nbsp;</li><li>&nbsp;</li>"
											"<li>&nbsp;</li><li>  x</li><li>\t</li><li>\xc2\xa0</li></ul>");
	ZelRelease(l);
}

TEST(ListOrder, EqualityAndOrderOfLists)
{
	using List = std::optional<Values>;
	// An empty optional stands for a null list. Null orders before any list, then the shorter list
	// comes first, and only lists of equal length are compared item by item: {9} is less than
	// {1,2} because it is shorter, while {2,1} is not less than {1,9} because the first differing
	// pair decides.
	const struct
	{
		List a, b;
		bool equal, less;
	} cases[] = {
		{std::nullopt, std::nullopt, true, false},
		{std::nullopt, Values{}, false, true},
		{Values{}, std::nullopt, false, false},
		{Values{}, Values{}, true, false},
		{Values{9}, Values{1, 2}, false, true},
		{Values{1, 2}, Values{9}, false, false},
		{Values{1, 2}, Values{1, 3}, false, true},
		{Values{1, 3}, Values{1, 2}, false, false},
		{Values{2, 1}, Values{1, 9}, false, false},
		{Values{1, 2}, Values{1, 2}, true, false},
	};
	for (const auto &c : cases)
	{
		auto a = integers(c.a), b = integers(c.b);
		EXPECT_EQ(ZelList_ZelInteger_areEqual(*a, *b), c.equal);
		EXPECT_EQ(ZelList_ZelInteger_isLessThan(*a, *b), c.less);
	}

	// HeldList cannot be copied, so the lambda returns it through a unique_ptr. In the checks
	// below these temporaries live until the end of the full expression, which keeps both lists
	// alive during the comparison.
	auto reals = [](std::vector<double> v) {
		auto l = std::make_unique<RealList>(ZelListCreate_ZelReal(), ZelList_ZelReal_retain);
		for (double x : v)
			ZelListAppendValue_ZelReal(*l, x);
		return l;
	};
	// Equality of reals has a tolerance: a difference of 0.000009 still counts as equal.
	EXPECT_TRUE(ZelList_ZelReal_areEqual(*reals({1.0}), *reals({1.000009})));
	EXPECT_FALSE(ZelList_ZelReal_areEqual(*reals({NAN}), *reals({NAN})));
	EXPECT_FALSE(ZelList_ZelReal_isLessThan(*reals({NAN}), *reals({1})));
	// The two not-a-number items are neither less nor greater than each other, so the first
	// position decides nothing and 1 against 2 settles the order.
	EXPECT_TRUE(ZelList_ZelReal_isLessThan(*reals({NAN, 1}), *reals({NAN, 2})));
}

TEST(ListSort, SortsAscending)
{
	const struct
	{
		Values start, expected;
	} cases[] = {{{}, {}}, {{1}, {1}}, {{3, 1, 2}, {1, 2, 3}}, {{5, 5, 1, -7}, {-7, 1, 5, 5}},
				 {{2, 1, 2, 1, 2}, {1, 1, 2, 2, 2}}};
	for (const auto &c : cases)
	{
		auto l = integers(c.start);
		ZelListSort_ZelInteger(*l);
		EXPECT_EQ(values(*l), c.expected);
	}
	Values many(1000);
	// Filling from the back makes the input strictly descending, from 499 down to -500, so every
	// element but those that happen to stay must move.
	std::iota(many.rbegin(), many.rend(), -500);
	auto l = integers(many);
	ZelListSort_ZelInteger(*l);
	std::sort(many.begin(), many.end());
	EXPECT_EQ(values(*l), many);
}

TEST(ListSort, NotANumberKeepsEveryElement)
{
	unsigned short state[3];
	// The fixed seed gives the same list in every run, so a failure can be repeated.
	ZelInteger_setRandomState(state, 7);
	RealList l(ZelListCreate_ZelReal(), ZelList_ZelReal_retain);
	std::vector<double> before;
	for (int i = 0; i < 997; ++i)
	{
		// Every seventh item from the first on is not-a-number, 143 of the 997. It compares false
		// with everything, so the items have no consistent order and the sort may promise only to
		// lose or double none of them.
		double v = i % 7 == 0 ? NAN : ZelReal_randomWithState(state, -100, 100);
		before.push_back(v);
		ZelListAppendValue_ZelReal(l, v);
	}
	ZelListSort_ZelReal(l);
	// Not-a-number is unequal even to itself, so the doubles cannot be compared directly. Their
	// bit patterns can be, and sorting those makes the comparison independent of where the items
	// landed.
	auto bits = [](std::vector<double> v) {
		std::vector<uint64_t> out;
		for (double x : v)
			out.push_back(std::bit_cast<uint64_t>(x));
		std::sort(out.begin(), out.end());
		return out;
	};
	std::vector<double> after(ZelListGetData_ZelReal(l), ZelListGetData_ZelReal(l) + ZelListGetCount_ZelReal(l));
	EXPECT_EQ(bits(after), bits(before));

	// Without not-a-number the order is ascending.
	RealList finite(ZelListCreate_ZelReal(), ZelList_ZelReal_retain);
	for (double v : {3.5, -1.0, double(INFINITY), 0.0, -double(INFINITY)})
		ZelListAppendValue_ZelReal(finite, v);
	ZelListSort_ZelReal(finite);
	// JSON has no number for the infinities, so they appear as quoted texts.
	EXPECT_EQ(taken(ZelList_ZelReal_getString(finite)), "[\"-inf\",-1,0,3.5,\"inf\"]");
}

/* The order a seeded shuffle must give: one draw from position i to the end for each position
 * below count * chaos. */
Values referenceShuffle(Values v, double chaos, unsigned short state[3])
{
	// For 20 items and chaos 0.26 the bound is 5.2, so i runs from 0 to 5 and makes six draws;
	// 0.01 gives 0.2 and one draw. A chaos above 1 would run i past the end, so callers pass at
	// most 1. The state advances in place, which lets the caller compare it afterwards.
	for (size_t i = 0; double(i) < double(v.size()) * chaos; ++i)
		std::swap(v[i], v[ZelInteger_randomWithState(state, ZelInteger(i), ZelInteger(v.size() - 1))]);
	return v;
}

TEST(ListShuffle, SeededShufflesAreReproducible)
{
	Values ordered(20);
	std::iota(ordered.begin(), ordered.end(), 1);
	// A chaos of 2 must follow the draws of 1, since larger amounts are capped at a full shuffle.
	const struct
	{
		double chaos, reference; // reference: the amount the draws follow
	} cases[] = {{1, 1}, {2, 1}, {0.5, 0.5}, {0.26, 0.26}, {0.01, 0.01}};
	for (const auto &c : cases)
	{
		// Three states start from one seed: two drive the list's shuffle to show that it repeats,
		// and the third drives the reference.
		unsigned short state[3], again[3], expected[3];
		ZelInteger_setRandomState(state, 2026);
		ZelInteger_setRandomState(again, 2026);
		ZelInteger_setRandomState(expected, 2026);
		auto first = integers(ordered), second = integers(ordered);
		ZelListShuffleWithState_ZelInteger(*first, c.chaos, state);
		ZelListShuffleWithState_ZelInteger(*second, c.chaos, again);
		EXPECT_EQ(values(*first), values(*second)) << "chaos " << c.chaos;
		EXPECT_EQ(values(*first), referenceShuffle(ordered, c.reference, expected)) << "chaos " << c.chaos;
		EXPECT_EQ(memcmp(state, expected, sizeof state), 0) << "chaos " << c.chaos; // as many draws
	}
	auto full = integers(ordered);
	unsigned short state[3];
	ZelInteger_setRandomState(state, 1);
	ZelListShuffleWithState_ZelInteger(*full, 1, state);
	EXPECT_NE(values(*full), ordered);
	// Sorting the shuffled values must give the ordered ones back, which shows that items only
	// moved and none was lost or doubled.
	Values sorted = values(*full);
	std::sort(sorted.begin(), sorted.end());
	EXPECT_EQ(sorted, ordered);
}

TEST(ListShuffle, NoChaosLeavesTheListAlone)
{
	Values ordered(50);
	std::iota(ordered.begin(), ordered.end(), 1);
	// Not-a-number fails every comparison, so it has to end up on the side that does not shuffle,
	// together with zero and the negative amounts.
	for (double chaos : {0.0, -1.0, -double(INFINITY), double(NAN)})
	{
		auto l = integers(ordered);
		ZelListShuffle_ZelInteger(*l, chaos);
		EXPECT_EQ(values(*l), ordered) << chaos;
		// The state is set by hand to known words, so the check below can see whether a draw has
		// changed the first one.
		unsigned short state[3] = {1, 2, 3};
		ZelListShuffleWithState_ZelInteger(*l, chaos, state);
		EXPECT_EQ(values(*l), ordered) << chaos;
		EXPECT_EQ(state[0], 1) << "no draw for chaos " << chaos;
	}
	auto empty = integers(Values{});
	ZelListShuffle_ZelInteger(*empty, 1);
	ZelListShuffle_ZelInteger(nullptr, 1);
	EXPECT_EQ(ZelListGetCount_ZelInteger(*empty), 0u);

	// Unseeded, a full shuffle of 50 is a permutation and (all but surely) not the identity.
	auto l = integers(ordered);
	ZelListShuffle_ZelInteger(*l, 1);
	Values shuffled = values(*l);
	EXPECT_NE(shuffled, ordered);
	std::sort(shuffled.begin(), shuffled.end());
	EXPECT_EQ(shuffled, ordered);
}

/* Instances that hold the same C type still use their own element type's functions. */
TEST(ListInstances, SharedCTypesKeepTheirOwnForms)
{
	ZelList_ZelTime times = ZelListCreate_ZelTime();
	ZelList_ZelTime_retain(times);
	ZelListAppendValue_ZelTime(times, 0);
	const std::string time = taken(ZelTime_getSummary(0));
	// If both types showed 0 alike, the check below could not tell which type's function the list
	// had used.
	ASSERT_NE(time, taken(ZelReal_getSummary(0)));
	EXPECT_EQ(taken(ZelList_ZelTime_getSummary(times)), "List containing 1 item: <ul><li>" + time + "</li></ul>");
	ZelList_ZelTime_release(times);

	// Each text is a name that belongs to one of the two types, so reading and writing it back
	// shows that each list went through its own element type.
	ZelList_ZelWrapMode modes = ZelList_ZelWrapMode_makeFromString("[\"saturate\"]");
	ZelList_ZelCursor cursors = ZelList_ZelCursor_makeFromString("[\"pointer\"]");
	ZelList_ZelWrapMode_retain(modes);
	ZelList_ZelCursor_retain(cursors);
	EXPECT_EQ(ZelListGetValue_ZelWrapMode(modes, 1), ZelWrapMode_Saturate);
	EXPECT_EQ(ZelListGetValue_ZelCursor(cursors, 1), ZelCursor_Pointer);
	EXPECT_EQ(taken(ZelList_ZelCursor_getString(cursors)), "[\"pointer\"]");
	EXPECT_EQ(taken(ZelList_ZelWrapMode_getString(modes)), "[\"saturate\"]");
	ZelList_ZelWrapMode_release(modes);
	ZelList_ZelCursor_release(cursors);
}

TEST(ListModule, DetailsNameTheElementType)
{
	EXPECT_STREQ(ZelList_ZelText__moduleDetails,
				 "{ \"title\" : \"List of ZelText elements\", \"description\" : \"\", \"keywords\" : [ ], "
				 "\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelInteger\" ] }");
// The instance list calls this macro once per element type and only T matters here. The title
// belongs to the parsed object, so it must be compared before json_object_put frees that object.
#define ZEL_CHECK_DETAILS(T, refs, order)                                                   \
	{                                                                                       \
		json_object *js = json_tokener_parse(ZelList_##T##__moduleDetails);                 \
		json_object *title = nullptr;                                                       \
		ASSERT_TRUE(json_object_object_get_ex(js, "title", &title)) << #T;                  \
		EXPECT_STREQ(json_object_get_string(title), "List of " #T " elements");             \
		json_object_put(js);                                                                \
	}
	ZEL_LIST_INSTANCES(ZEL_CHECK_DETAILS)
#undef ZEL_CHECK_DETAILS
}

/* Every operation of every instance is exported under its own name; the runtime looks up the
 * count and value readers by name in the program's own image. */
TEST(ListModule, EveryOperationIsFoundByName)
{
	// These names end with the element type, those in `members` follow ZelList_ and the type, and
	// those in `ordered` use either form.
	const char *operations[] = {"ZelListCreate_", "ZelListCreateWithCount_", "ZelListCopy_", "ZelListGetCount_",
								"ZelListGetValue_", "ZelListGetData_", "ZelListAppendValue_", "ZelListPrependValue_",
								"ZelListInsertValue_", "ZelListSetValue_", "ZelListExchangeValues_",
								"ZelListShuffle_", "ZelListShuffleWithState_", "ZelListReverse_", "ZelListSubset_",
								"ZelListRemoveFirstValue_", "ZelListRemoveLastValue_", "ZelListRemoveAll_",
								"ZelListRemoveValue_", "ZelListDestroy_"};
	const char *members[] = {"_makeFromJson", "_getJson", "_getSummary", "_makeFromString", "_getString",
							 "_retain", "_release", "__moduleDetails"};
	// A percent sign marks where the type goes; without one it is appended. For ZelText, the
	// second entry becomes ZelList_ZelText_areEqual.
	const char *ordered[] = {"ZelListSort_", "ZelList_%_areEqual", "ZelList_%_isLessThan"};
	// A null path opens the program itself, so a name is found only if it is in the dynamic symbol
	// table; being linked in is not enough.
	void *self = dlopen(nullptr, RTLD_LAZY);
	ASSERT_NE(self, nullptr);
	auto found = [self](const std::string &name) { return dlsym(self, name.c_str()) != nullptr; };
// The third argument is compared as text with "Ordered". The sorting and comparing names must be
// present for such types and absent for the others, so the last check fails in both directions.
// `name` is a copy in each round because replace changes it in place.
#define ZEL_CHECK_NAMES(T, refs, order)                                                      \
	{                                                                                        \
		for (const char *op : operations)                                                    \
			EXPECT_TRUE(found(std::string(op) + #T)) << op << #T;                            \
		for (const char *member : members)                                                   \
			EXPECT_TRUE(found("ZelList_" #T + std::string(member))) << #T << member;         \
		bool isOrdered = std::string(#order) == "Ordered";                                   \
		for (std::string name : ordered)                                                     \
		{                                                                                    \
			size_t at = name.find('%');                                                      \
			name = at == std::string::npos ? name + #T : name.replace(at, 1, #T);            \
			EXPECT_EQ(found(name), isOrdered) << name;                                       \
		}                                                                                    \
	}
	ZEL_LIST_INSTANCES(ZEL_CHECK_NAMES)
#undef ZEL_CHECK_NAMES
	dlclose(self);
}
} // namespace
