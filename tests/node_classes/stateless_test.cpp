/* The stateless classes: rounding (halves and the values lround leaves undefined), list positions,
 * shuffled copies, list makers' references, the first result of a calculation, the cursor property,
 * screen values from the shell's mirror, feed item fields, and every class's metadata. */
#include "node/dictionary_make.h"
#include "node/event_allow_changes.h"
#include "node/event_fire_on_start.h"
#include "node/event_spin_off.h"
#include "node/image_fetch.h"
#include "node/image_resize.h"
#include "node/layer_arrange_grid.h"
#include "node/layer_make.h"
#include "node/list_enqueue.h"
#include "node/list_get.h"
#include "node/list_make.h"
#include "node/list_shuffle.h"
#include "node/math_calculate.h"
#include "node/math_count_within_range.h"
#include "node/math_round.h"
#include "node/rss_get.h"
#include "node/screen_get.h"
#include "node/type_integer_real.h"
#include "node/window_cursor.h"

#include "node_test.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace
{
// Calls the node classes' event functions directly, with no composition around them, and compares
// what they write to their outputs. Many outputs begin at a value that no expectation holds, so a
// function that writes nothing fails. Held owns one reference to a result: its store passes a
// function the address of the held value, then keeps what the function left there. Texts and lists
// fresh from a maker carry no reference until something retains them. List positions count from 1.
TEST(Round, NearestWithHalvesAwayFromZeroAndDefinedEnds)
{
	const double inf = std::numeric_limits<double>::infinity();
	// NaN gives 0, and a value outside the 64-bit range gives the nearer end.
	// 9223372036854775808.0 is 2^63, one past INT64_MAX, so it comes down to INT64_MAX, while
	// -2^63 is INT64_MIN itself. 9007199254740993 is 2^53 + 1, which a double cannot hold: the
	// literal is already 9007199254740992 before the call.
	const struct
	{
		double real;
		ZelInteger rounded;
	} cases[] = {
		{2.5, 3},
		{-2.5, -3},
		{2.4999, 2},
		{-0.4, 0},
		{9007199254740993.0, 9007199254740992},
		{NAN, 0},
		{inf, INT64_MAX},
		{-inf, INT64_MIN},
		{1e300, INT64_MAX},
		{-1e300, INT64_MIN},
		{9223372036854775808.0, INT64_MAX},
		{-9223372036854775808.0, INT64_MIN},
		{9223372036854774784.0, 9223372036854774784}, // the largest double below 2^63
	};
	for (const auto &c : cases)
	{
		// No row expects 12345, so a case that returned early without writing, such as NaN, would
		// show.
		ZelInteger rounded = 12345;
		zel_math_round__nodeEvent(c.real, &rounded);
		EXPECT_EQ(c.rounded, rounded) << c.real;
	}
}

TEST(IntegerToReal, Converts)
{
	ZelReal real = 0;
	zel_type_integer_real__nodeEvent(-1440, &real);
	EXPECT_EQ(-1440.0, real);
}

ZelRssItem itemTitled(const char *title)
{
	ZelRssItem item = ZelRssItem_makeFromJson(nullptr);
	item.title = ZelText_make(title);
	return item;
}

struct ItemList : Held<ZelList_ZelRssItem>
{
	// The base holds a new, empty list before the body appends to it. In **this the first star
	// gives the ItemList and the second the list handle inside it.
	ItemList(std::initializer_list<const char *> titles)
		: Held(ZelList_ZelRssItem_retain, ZelList_ZelRssItem_release, ZelListCreate_ZelRssItem())
	{
		for (const char *title : titles)
			ZelListAppendValue_ZelRssItem(**this, itemTitled(title));
	}
};

// Gives a std::string so that expectations compare characters, not addresses. Null gets a visible
// word because building a std::string from a null pointer is undefined.
std::string titleOf(ZelRssItem item)
{
	return item.title ? item.title : "(null)";
}

TEST(GetItemFromList, PositionsClampToTheList)
{
	ItemList list({"a", "b", "c"});
	// A position below 1 reads the first item and one past the end reads the last: with three
	// items, -4 gives a and 99 gives c. The 64-bit extremes would expose arithmetic that overflows
	// before the position is limited.
	const struct
	{
		ZelInteger which;
		const char *title;
	} cases[] = {{-4, "a"}, {0, "a"}, {1, "a"}, {2, "b"}, {99, "c"}, {INT64_MIN, "a"}, {INT64_MAX, "c"}};
	for (const auto &c : cases)
	{
		ZelRssItem item{};
		zel_list_get_ZelRssItem__nodeEvent(*list, c.which, &item);
		EXPECT_EQ(c.title, titleOf(item)) << c.which;
	}
	// The item starts with a title to show that a null list replaces it with an empty item. The
	// empty item's date is NaN, which equals nothing, itself included, hence isnan.
	ZelRssItem item = itemTitled("stale");
	zel_list_get_ZelRssItem__nodeEvent(nullptr, 1, &item);
	EXPECT_EQ("(null)", titleOf(item));
	EXPECT_TRUE(std::isnan(item.dateTime));
}

std::string titles(ZelList_ZelRssItem list)
{
	std::string s;
	for (uint64_t i = 1; i <= ZelListGetCount_ZelRssItem(list); ++i)
		s += titleOf(ZelListGetValue_ZelRssItem(list, i));
	return s;
}

TEST(ShuffleList, ShufflesACopyAndLeavesTheInput)
{
	ItemList list({"a", "b", "c", "d", "e", "f", "g", "h"});
	Held<ZelList_ZelRssItem> kept(ZelList_ZelRssItem_retain, ZelList_ZelRssItem_release);
	// An amount of 0 moves nothing but still makes a new list: the handles differ and the order is
	// the same.
	kept.store([&](ZelList_ZelRssItem *out) { zel_list_shuffle_ZelRssItem__nodeEvent(*list, 0, out); });
	EXPECT_NE(*list, *kept);
	EXPECT_EQ("abcdefgh", titles(*kept));

	// A shuffle may by chance give back the order it was given, so one unchanged result proves
	// nothing. The test fails here only if twenty tries in a row leave the order as it was.
	bool reordered = false;
	for (int attempt = 0; attempt < 20 && !reordered; ++attempt)
	{
		Held<ZelList_ZelRssItem> shuffled(ZelList_ZelRssItem_retain, ZelList_ZelRssItem_release);
		shuffled.store([&](ZelList_ZelRssItem *out) { zel_list_shuffle_ZelRssItem__nodeEvent(*list, 1, out); });
		std::string s = titles(*shuffled);
		// Sorting a copy shows that no item was lost or doubled, whatever the order; s stays
		// unsorted for the comparison below.
		std::string sorted = s;
		std::sort(sorted.begin(), sorted.end());
		EXPECT_EQ("abcdefgh", sorted);
		reordered = s != "abcdefgh";
	}
	EXPECT_TRUE(reordered);
	EXPECT_EQ("abcdefgh", titles(*list));
}

TEST(MakeList, HoldsItsInputsInOrderWithReferencesOfItsOwn)
{
	Held<ZelList_ZelReal> reals(ZelList_ZelReal_retain, ZelList_ZelReal_release);
	reals.store([](ZelList_ZelReal *out) { zel_list_make_0_ZelReal__nodeEvent(out); });
	ASSERT_NE(nullptr, *reals);
	EXPECT_EQ(0u, ZelListGetCount_ZelReal(*reals));
	reals.store([](ZelList_ZelReal *out) { zel_list_make_1_ZelReal__nodeEvent(288, out); });
	// ZelRetain returns the count with its new reference included, so subtracting 1 gives the
	// count before the call. That the holder accounts for all of it means the maker adds no
	// reference to the list it returns.
	EXPECT_EQ(1, ZelRetain(*reals) - 1) << "one reference, the holder's";
	ZelRelease(*reals);
	EXPECT_EQ(288.0, ZelListGetValue_ZelReal(*reals, 1));

	Held<ZelText> text(ZelText_retain, ZelText_release, ZelText_make("PixW"));
	Held<ZelList_ZelText> texts(ZelList_ZelText_retain, ZelList_ZelText_release);
	texts.store([&](ZelList_ZelText *out) { zel_list_make_1_ZelText__nodeEvent(*text, out); });
	// The holder had one reference before the call and this probe adds one, so a count of 3 shows
	// that the list retained the text.
	EXPECT_EQ(3, ZelRetain(*text)) << "the holder's, the list's and this one";
	ZelRelease(*text);

	Held<ZelList_ZelText> none(ZelList_ZelText_retain, ZelList_ZelText_release);
	none.store([](ZelList_ZelText *out) { zel_list_make_0_ZelText__nodeEvent(out); });
	EXPECT_EQ(0u, ZelListGetCount_ZelText(*none));

	ZelWindowProperty title = ZelWindowProperty_makeFromString(R"({"title":"Wall"})");
	ZelWindowProperty cursor = ZelWindowProperty_makeFromString(R"({"cursor":"none"})");
	// The test gives this reference up before the last expectation. From then on the list has to
	// keep the Wall text alive, so a list that stored the property without retaining it would
	// leave freed text to read.
	ZelWindowProperty_retain(title);
	Held<ZelList_ZelWindowProperty> properties(ZelList_ZelWindowProperty_retain, ZelList_ZelWindowProperty_release);
	properties.store([&](ZelList_ZelWindowProperty *out) {
		zel_list_make_2_ZelWindowProperty__nodeEvent(title, cursor, out);
	});
	ASSERT_EQ(2u, ZelListGetCount_ZelWindowProperty(*properties));
	EXPECT_EQ(ZelWindowProperty_Title, ZelListGetValue_ZelWindowProperty(*properties, 1).type);
	EXPECT_EQ(ZelWindowProperty_Cursor, ZelListGetValue_ZelWindowProperty(*properties, 2).type);
	ZelWindowProperty_release(title);
	EXPECT_STREQ("Wall", ZelListGetValue_ZelWindowProperty(*properties, 1).title);
}

// Compares handles, not contents, so the dictionary has to hold the two lists it was given and not
// copies of them.
TEST(MakeDictionary, HoldsTheListsAsGiven)
{
	ZelList_ZelText keys = ZelList_ZelText_makeFromString(R"(["PixW"])");
	ZelList_ZelReal values = ZelList_ZelReal_makeFromString("[1440]");
	Held<ZelDictionary_ZelText_ZelReal> dictionary(ZelDictionary_ZelText_ZelReal_retain,
												  ZelDictionary_ZelText_ZelReal_release);
	dictionary.store([&](ZelDictionary_ZelText_ZelReal *out) {
		zel_dictionary_make_ZelText_ZelReal__nodeEvent(keys, values, out);
	});
	EXPECT_EQ(keys, dictionary->keys);
	EXPECT_EQ(values, dictionary->values);
}

ZelReal calculate(const char *expressionJson, const char *keys, const char *values)
{
	ZelMathExpressionList expression = ZelMathExpressionList_makeFromString(expressionJson);
	ZelMathExpressionList_retain(expression);
	ZelDictionary_ZelText_ZelReal dictionary = ZelDictionaryCreateWithLists_ZelText_ZelReal(
		ZelList_ZelText_makeFromString(keys), ZelList_ZelReal_makeFromString(values));
	ZelDictionary_ZelText_ZelReal_retain(dictionary);
	// No case expects -1, so the cases that expect 0 need the class to write it.
	ZelReal result = -1;
	zel_math_calculate__nodeEvent(expression, dictionary, &result);
	ZelDictionary_ZelText_ZelReal_release(dictionary);
	ZelMathExpressionList_release(expression);
	return result;
}

// PixW is looked up in the dictionary, giving 1440 / 5 = 288. Division is of reals, since whole
// numbers would make (2/5)*3 come to 0; the tolerance is there because 2/5 has no exact binary
// form. An unfinished expression and an empty list of expressions both give 0.
TEST(Calculate, GivesTheFirstResultOrZero)
{
	EXPECT_EQ(288.0, calculate(R"({"expressions":["PixW/5"]})", R"(["PixW"])", "[1440]"));
	EXPECT_NEAR(1.2, calculate(R"({"expressions":["(2/5)*3"]})", "[]", "[]"), 1e-12);
	EXPECT_EQ(0.0, calculate(R"({"expressions":["PixW/"]})", R"(["PixW"])", "[1440]"));
	EXPECT_EQ(0.0, calculate(R"({"expressions":[]})", "[]", "[]"));
}

TEST(ChangeMouseCursor, SetsKindAndCursorOnly)
{
	Held<ZelWindowProperty> property(ZelWindowProperty_retain, ZelWindowProperty_release,
									 ZelWindowProperty_makeFromString(R"({"title":"kept"})"));
	// The class receives the property already held, so it works on one that has a title. It must
	// change the kind and the cursor and leave that title alone.
	property.store([](ZelWindowProperty *out) { zel_window_cursor__nodeEvent(ZelCursor_makeFromString(R"("none")"), out); });
	EXPECT_EQ(ZelWindowProperty_Cursor, property->type);
	EXPECT_EQ(0u, property->cursor);
	EXPECT_STREQ("kept", property->title);
	property.store([](ZelWindowProperty *out) { zel_window_cursor__nodeEvent(3, out); });
	EXPECT_EQ(3u, property->cursor);
}

TEST(GetScreenValues, ReadsTheMirrorAndKeepsOutputsWhenNothingMatches)
{
	ZelScreen attached{};
	attached.type = ZelScreenType_MatchId;
	attached.id = 7;
	attached.name = ZelText_make("Wall Display");
	attached.isRealized = true;
	attached.topLeft = {0, 900};
	attached.width = 1440;
	attached.height = 900;
	attached.dpiHorizontal = attached.dpiVertical = 110;
	ZelScreen_setAttached(&attached, 1, 0);
	// Together these two calls free the text if nothing else holds it. The name expected below
	// therefore rests on what the mirror keeps, not on a reference of the test's.
	ZelRetain(attached.name);
	ZelRelease(attached.name);

	Held<ZelText> name(ZelText_retain, ZelText_release);
	ZelPoint2d topLeft{};
	ZelInteger width = 0, height = 0, dpiH = 0, dpiV = 0;
	auto get = [&](const char *request) {
		ZelScreen screen = ZelScreen_makeFromString(request);
		ZelScreen_retain(screen);
		name.store([&](ZelText *out) { zel_screen_get__nodeEvent(screen, out, &topLeft, &width, &height, &dpiH, &dpiV); });
		ZelScreen_release(screen);
	};
	get(R"({"type":"active"})");
	EXPECT_STREQ("Wall Display", *name);
	EXPECT_EQ(1440, width);
	EXPECT_EQ(900, height);
	EXPECT_EQ(110, dpiH);
	EXPECT_EQ(110, dpiV);
	EXPECT_EQ(900.f, topLeft.y);

	// The numbers are reset so that kept values differ from the first request's. The name is left
	// as it was and should survive the failed match.
	width = height = dpiH = dpiV = -1;
	get(R"({"type":"match-name","name":"no such screen"})");
	EXPECT_STREQ("Wall Display", *name);
	EXPECT_EQ(-1, width);
	EXPECT_EQ(-1, dpiV);
}

TEST(GetRssItemValues, OutputsEachField)
{
	ZelRssItem item = ZelRssItem_makeFromString(
		R"({"title":"T","author":"A","description":"D","url":"https://example.test/1","dateTime":1,)"
		R"("imageUrl":"https://example.test/1.png","categories":["c1","c2"]})");
	ZelRssItem_retain(item);
	ZelText title = nullptr, author = nullptr, description = nullptr, url = nullptr, imageUrl = nullptr;
	ZelList_ZelText categories = nullptr;
	ZelTime time = 0;
	// A non-null address that is never followed here, so the null expected at the end proves that
	// this output is written.
	ZelImage image = reinterpret_cast<ZelImage>(1);
	zel_rss_get__nodeEvent(item, &title, &author, &description, &categories, &url, &time, &imageUrl, &image);
	// Handles are compared, so the class must give out the item's own texts and list. They live as
	// long as the item does, hence its release comes last.
	EXPECT_EQ(item.title, title);
	EXPECT_EQ(item.author, author);
	EXPECT_EQ(item.description, description);
	EXPECT_EQ(item.categories, categories);
	EXPECT_EQ(item.url, url);
	EXPECT_EQ(item.dateTime, time);
	EXPECT_EQ(item.imageUrl, imageUrl);
	EXPECT_EQ(nullptr, image);
	ZelRssItem_release(item);
}

TEST(NodeClasses, MetadataIsJsonWithTitleAndVersion)
{
	// A class whose title or version changes needs the same change in its row, since both are
	// compared in full.
	const struct
	{
		const char *details;
		const char *title;
		const char *version;
	} classes[] = {
		{zel_dictionary_make_ZelText_ZelReal__moduleDetails, "Make Dictionary", "1.0.0"},
		{zel_image_fetch__moduleDetails, "Fetch Image", "2.0.0"},
		{zel_layer_make__moduleDetails, "Make Image Layer (Scaled)", "2.1.0"},
		{zel_type_integer_real__moduleDetails, "Convert Integer to Real Number", "1.0.0"},
		{zel_screen_get__moduleDetails, "Get Screen Values", "1.1.0"},
		{zel_rss_get__moduleDetails, "Get RSS Item Values", "1.1.0"},
		{zel_window_cursor__moduleDetails, "Change Mouse Cursor", "1.0.0"},
		{zel_math_calculate__moduleDetails, "Calculate", "1.0.0"},
		{zel_math_round__moduleDetails, "Round", "2.0.0"},
		{zel_list_get_ZelRssItem__moduleDetails, "Get Item from List", "1.0.1"},
		{zel_list_shuffle_ZelRssItem__moduleDetails, "Shuffle List", "1.0.0"},
		{zel_event_allowChanges_ZelText__moduleDetails, "Allow Changes", "1.1.0"},
		{zel_event_fireOnStart__moduleDetails, "Fire on Start", "1.0.0"},
		{zel_image_resize__moduleDetails, "Resize Image", "1.1.2"},
		{zel_list_enqueue_ZelLayer__moduleDetails, "Enqueue", "1.0.0"},
		{zel_math_countWithinRange_ZelInteger__moduleDetails, "Count within Range", "1.0.0"},
		{zel_event_spinOffEvent__moduleDetails, "Spin Off Event", "1.0.0"},
		{zel_layer_arrange_grid__moduleDetails, "Arrange Layers in Grid", "1.1.0"},
	};
	for (const auto &c : classes)
	{
		json_object *js = json_tokener_parse(c.details);
		ASSERT_NE(nullptr, js) << c.title;
		json_object *title = nullptr, *version = nullptr, *keywords = nullptr;
		// The std::string on the right makes this a comparison of characters, not of addresses.
		// The lookup stands first, so a missing key fails before its value is read.
		EXPECT_TRUE(json_object_object_get_ex(js, "title", &title) && json_object_get_string(title) == std::string(c.title))
			<< c.details;
		EXPECT_TRUE(json_object_object_get_ex(js, "version", &version) &&
					json_object_get_string(version) == std::string(c.version))
			<< c.details;
		EXPECT_TRUE(json_object_object_get_ex(js, "keywords", &keywords) && json_object_is_type(keywords, json_type_array))
			<< c.details;
		// The title, version and keywords are borrowed from js and go with it, so they are read
		// before this.
		json_object_put(js);
	}
	// The list makers carry an empty JSON object, so they cannot join the table above, whose rows
	// need a title and a version.
	for (const char *maker : {zel_list_make_0_ZelReal__moduleDetails, zel_list_make_0_ZelText__moduleDetails,
							  zel_list_make_1_ZelReal__moduleDetails, zel_list_make_1_ZelText__moduleDetails,
							  zel_list_make_1_ZelLayer__moduleDetails, zel_list_make_2_ZelWindowProperty__moduleDetails})
		EXPECT_STREQ("{}", maker);
}
} // namespace
