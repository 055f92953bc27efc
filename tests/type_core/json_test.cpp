/* The shared JSON writer for doubles and the uniform _makeFromString/_getString bodies, checked
 * through the core types. */
#include <gtest/gtest.h>

#include <cmath>

#include "helpers.h"
#include "type/boolean.h"
#include "type/integer.h"
#include "type/point.h"
#include "type/real.h"
#include "type/type.h"

// Passes doubles, texts and points through the core types' string functions and compares what
// comes out, first for chosen values and last for generated bytes. Strings from the _getString
// functions are malloc'd and go through take(), which frees them; returned texts go into Held,
// which retains and releases them.
TEST(JsonDouble, WritesSeventeenSignificantDigitsAndNamesNonFiniteValues)
{
	struct Case
	{
		double value;
		const char *text;
	} cases[] = {
		{1.0, "1"},
		{0.5, "0.5"},
		{0.1, "0.10000000000000001"},
		{-0.0, "-0"},
		{1e300, "1.0000000000000001e+300"},
		{123456789012345678.0, "1.2345678901234568e+17"},
		{NAN, "NaN"},
		{INFINITY, "Infinity"},
		{-INFINITY, "-Infinity"},
	};
	for (const Case &c : cases)
	{
		// json_object_object_add takes over the new value's reference, so only the outer object is
		// left to hand on.
		json_object *object = json_object_new_object();
		json_object_object_add(object, "v", ZelJson_newDouble(c.value));
		EXPECT_EQ(take(ZelJson_takePlainString(object)), std::string("{\"v\":") + c.text + "}") << c.text;
	}
}

TEST(JsonDouble, KeepsItsValue)
{
	json_object *js = ZelJson_newDouble(0.25);
	EXPECT_EQ(json_object_get_double(js), 0.25);
	json_object_put(js);
}

TEST(TypeStrings, NullAndUnparsableTextGiveTheDefault)
{
	// The cast gives the list one element type. The other texts are a bare word, nothing, an
	// unclosed object and bytes that are not UTF-8.
	for (const char *text : {(const char *)nullptr, "abc", "", "{", "\xff\xfe"})
	{
		SCOPED_TRACE(text ? text : "NULL");
		EXPECT_EQ(ZelInteger_makeFromString(text), 0);
		EXPECT_EQ(ZelReal_makeFromString(text), 0);
		EXPECT_EQ(ZelBoolean_makeFromString(text), 0u);
		EXPECT_TRUE(ZelText_makeFromString(text) == nullptr);
		ZelPoint3d p = ZelPoint3d_makeFromString(text);
		EXPECT_EQ(p.x, 0);
		EXPECT_EQ(p.z, 0);
	}
}

TEST(TypeStrings, CompactFormsOfTheCoreTypes)
{
	// The slash comes out escaped: a/b is written as "a\/b", quotes included.
	Held slash(ZelText_make("a/b"));
	EXPECT_EQ(take(ZelText_getString(slash.get())), "\"a\\/b\"");
	EXPECT_EQ(take(ZelText_getString(nullptr)), "null");
	EXPECT_EQ(take(ZelPoint2d_getString(ZelPoint2d_make(0.5, 1))), "{\"x\":0.5,\"y\":1}");
	EXPECT_EQ(take(ZelReal_getString(1.0)), "1");
	EXPECT_EQ(take(ZelInteger_getString(-42)), "-42");
	EXPECT_EQ(take(ZelBoolean_getString(1)), "true");
	// A nonzero value other than 1 is written as true as well.
	EXPECT_EQ(take(ZelBoolean_getString(7)), "true");
}

TEST(TypeStrings, ModuleDetailsAreOneLineOfJson)
{
	for (const char *details : {ZelText__moduleDetails, ZelInteger__moduleDetails, ZelReal__moduleDetails,
								ZelBoolean__moduleDetails, ZelPoint2d__moduleDetails, ZelPoint3d__moduleDetails,
								ZelPoint4d__moduleDetails})
	{
		json_object *js = json_tokener_parse(details);
		ASSERT_TRUE(js) << details;
		json_object *title;
		// The title is borrowed from js, so the single put below releases both.
		EXPECT_TRUE(json_object_object_get_ex(js, "title", &title));
		EXPECT_EQ(strchr(details, '\n'), nullptr);
		json_object_put(js);
	}
	EXPECT_EQ(strstr(ZelInteger__moduleDetails, "dependencies"), nullptr);
}

/* Arbitrary bytes, mostly JSON-looking, through every reader and back out; ASan judges. */
TEST(TypeStrings, SurviveArbitraryBytes)
{
	// Bytes are picked one at a time, so multibyte sequences usually end up broken; \xFF and the
	// surrogate \xED\xA0\x80 are invalid UTF-8 even when whole.
	const char alphabet[] = "\"{}[],:0123456789.-+eE xyzwnaitrufl\\/\n\xC3\xA9\xF0\x9F\x98\x80\xFF\xED\xA0\x80";
	unsigned short state[3];
	ZelInteger_setRandomState(state, 2024);
	for (int round = 0; round < 3000; ++round)
	{
		std::string text;
		// The length is drawn once, and 0 gives an empty text. sizeof counts the closing NUL, so
		// sizeof - 2 is the index of the last real byte and no NUL is picked.
		for (ZelInteger n = ZelInteger_randomWithState(state, 0, 24); n > 0; --n)
			text += alphabet[ZelInteger_randomWithState(state, 0, sizeof alphabet - 2)];
		const char *s = text.c_str();
		take(ZelInteger_getString(ZelInteger_makeFromString(s)));
		take(ZelReal_getString(ZelReal_makeFromString(s)));
		take(ZelBoolean_getString(ZelBoolean_makeFromString(s)));
		take(ZelPoint2d_getString(ZelPoint2d_makeFromString(s)));
		take(ZelPoint3d_getString(ZelPoint3d_makeFromString(s)));
		take(ZelPoint4d_getString(ZelPoint4d_makeFromString(s)));
		Held parsed(ZelText_makeFromString(s));
		take(ZelText_getString(parsed.get()));
		take(ZelText_getSummary(s));
		Held sentence(ZelText_changeCase(s, ZelTextCase_Sentence));
		Held replaced(ZelText_replace(s, "e", "\xC3\xA9"));
		// 7 and 2 share no factor, so 14 successive rounds pair each limit from 0 to 6 with both
		// flag values.
		Held cut(ZelText_truncateWithEllipsis(s, int(round % 7), round % 2));
		size_t count = 0;
		ZelText *parts = ZelText_split(s, ",", true, &count);
		// Each part is retained and released within its own iteration; the array itself is freed
		// separately afterwards.
		for (size_t i = 0; i < count; ++i)
			Held part(parts[i]);
		free(parts);
		EXPECT_LE(ZelText_findLastOccurrence(s, "\xC3\xA9"), ZelText_length(s));
	}
}
