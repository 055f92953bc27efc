/* Colour: every JSON form it reads, the exact texts it writes, and the HSL, CMYK, averaging and
 * interpolation conversions. */
#include "type/color.h"
#include "type/list/list.h"

#include "helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Checks the four channels one by one with non-fatal expectations, so one bad colour reports all
// of its wrong channels. An expected NaN needs a NaN in return, because NaN compares unequal to
// itself.
void expectColor(ZelColor expected, ZelColor actual, const std::string &what)
{
	const float e[] = {expected.r, expected.g, expected.b, expected.a};
	const float a[] = {actual.r, actual.g, actual.b, actual.a};
	for (int i = 0; i < 4; ++i)
	{
		if (std::isnan(e[i]))
			EXPECT_TRUE(std::isnan(a[i])) << what << " component " << i;
		else
			EXPECT_FLOAT_EQ(e[i], a[i]) << what << " component " << i;
	}
}
} // namespace

TEST(Color, ReadsEveryJsonForm)
{
	const float nan = NAN;
	struct Case
	{
		const char *json;
		// A short hex digit stands for itself doubled: 4 becomes 0x44, which is 68 / 255 = 4 / 15.
		// A list of two numbers leaves blue at 0 and alpha at 1.
		ZelColor expected;
	} cases[] = {
		{"\"#f00\"", {1, 0, 0, 1}},
		{"\"#1234\"", {1 / 15.f, 2 / 15.f, 3 / 15.f, 4 / 15.f}},
		{"\"#336699\"", {0x33 / 255.f, 0x66 / 255.f, 0x99 / 255.f, 1}},
		{"\"#ff000080\"", {1, 0, 0, 128 / 255.f}},
		{"\"#FF8000\"", {1, 128 / 255.f, 0, 1}},
		{"\"#zz0000\"", {0, 0, 0, 1}}, // a character that is no hex digit counts 0
		{"\"#12345\"", {0, 0, 0, 0}},  // no form has six characters
		{"\"#\"", {0, 0, 0, 0}},
		{"\"#123456789\"", {0, 0, 0, 0}},
		{"\"1, 0.5, 0\"", {1, 0.5f, 0, 1}},
		{"\"0.2, 0.4\"", {0.2f, 0.4f, 0, 1}},
		{"\"0.1, 0.2, 0.3, 0.4\"", {0.1f, 0.2f, 0.3f, 0.4f}},
		{"\"red\"", {0, 0, 0, 1}}, // a string without numbers is opaque black
		{"\"\"", {0, 0, 0, 1}},
		{"{\"r\":1}", {1, 0, 0, 0}}, // an object without "a" is transparent
		{"{\"r\":0.25,\"g\":2,\"b\":-1,\"a\":0.5}", {0.25f, 2, -1, 0.5f}}, // kept unclamped
		{"{\"r\":\"0.5\",\"a\":\"nan\"}", {0.5f, 0, 0, nan}},
		{"[1,0,0,1]", {0, 0, 0, 0}},
		{"1", {0, 0, 0, 0}},
		{"null", {0, 0, 0, 0}},
		{"abc", {0, 0, 0, 0}}, // not JSON
	};
	for (const Case &c : cases)
		expectColor(c.expected, ZelColor_makeFromString(c.json), c.json);
	// Null stays out of the table because expectColor takes its label as std::string, which must
	// not be built from a null pointer.
	expectColor({0, 0, 0, 0}, ZelColor_makeFromString(nullptr), "NULL text");
	expectColor({0, 0, 0, 0}, ZelColor_makeFromJson(nullptr), "NULL JSON");
}

TEST(Color, WritesExactJsonText)
{
	struct Case
	{
		ZelColor color;
		const char *json;
	} cases[] = {
		{{1, 0.5f, 0, 1}, "{\"r\":1,\"g\":0.5,\"b\":0,\"a\":1}"},
		// A float widened to double keeps its binary value, written in full.
		{{0.1f, 0, 0, 1}, "{\"r\":0.10000000149011612,\"g\":0,\"b\":0,\"a\":1}"},
		{{NAN, INFINITY, -INFINITY, 0}, "{\"r\":\"nan\",\"g\":\"inf\",\"b\":\"-inf\",\"a\":0}"},
	};
	// Each text is checked in both directions: 0.10000000149011612 narrows to the same float as
	// 0.1f, and the strings for NaN and the infinities become those values again.
	for (const Case &c : cases)
	{
		EXPECT_EQ(c.json, take(ZelColor_getString(c.color)));
		expectColor(c.color, ZelColor_makeFromString(c.json), c.json);
	}
}

TEST(Color, HexAndSummaries)
{
	struct Case
	{
		ZelColor color;
		bool includeAlpha;
		// Channels clamp to 0..1, scale by 255 and drop the fraction: 0.5 gives 127.5 and so 7f, 2
		// gives ff, -1 gives 00. NaN gives 00.
		const char *hex;
	} cases[] = {
		{{1, 0.5f, 0, 1}, false, "#ff7f00"},
		{{2, -1, 0, 0.5f}, true, "#ff00007f"},
		{{NAN, 1, 0.2f, NAN}, true, "#00ff3300"},
	};
	for (const Case &c : cases)
	{
		ZelText hex = ZelColor_getHex(c.color, c.includeAlpha);
		EXPECT_STREQ(c.hex, hex);
		dispose(hex);
	}

	// The whole markup is compared, so a change of spacing or of the number of decimals fails.
	EXPECT_EQ("<style> th,td { text-align: right; } td { font-weight: normal; } .left { text-align: left; } </style> "
			  "<table cellspacing=6> <tr> <td class='left'><span style='background-color:#ff7f00;'>"
			  "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</span></td> <th>Red</th> <th>Green</th> <th>Blue</th> <th>Alpha</th> "
			  "</tr> <tr> <th>Normalized:</th> <td>1.000</td> <td>0.500</td> <td>0.000</td> <td>1.000</td> </tr> "
			  "<tr> <th>8-bit:</th> <td>255</td> <td>127</td> <td>0</td> <td>255</td> </tr> "
			  "<tr> <th>Hex:</th> <td class='left' colspan=4>&nbsp;#ff7f00</td> </tr> </table>",
			  take(ZelColor_getSummary({1, 0.5f, 0, 1})));
	EXPECT_EQ("<span style='background-color:#ff7f00;'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</span> 1.00, 0.50, 0.00, 0.25",
			  take(ZelColor_getShortSummary({1, 0.5f, 0, 0.25f})));
}

TEST(Color, EqualityAndOrder)
{
	// The allowed difference lies between these two cases: 0.000009 in red passes, 0.00002 in
	// alpha alone fails.
	EXPECT_TRUE(ZelColor_areEqual({0.5f, 0.5f, 0.5f, 1}, {0.500009f, 0.5f, 0.5f, 1}));
	EXPECT_FALSE(ZelColor_areEqual({0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.99998f}));
	EXPECT_FALSE(ZelColor_areEqual({NAN, 0, 0, 0}, {NAN, 0, 0, 0}));

	struct Case
	{
		// In the first three rows the channels after the deciding one point the other way, so
		// comparing in another order would flip a result.
		ZelColor a, b;
		bool less;
	} cases[] = {
		{{0, 1, 1, 1}, {1, 0, 0, 0}, true},   // red decides first
		{{1, 0, 1, 1}, {1, 1, 0, 0}, true},   // then green
		{{1, 1, 0, 1}, {1, 1, 1, 0}, true},   // then blue
		{{1, 1, 1, 0}, {1, 1, 1, 1}, true},   // alpha only when r, g, b tie
		{{1, 1, 1, 1}, {1, 1, 1, 1}, false},
		{{1, 0, 0, 0}, {0, 1, 1, 1}, false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.less, ZelColor_isLessThan(c.a, c.b)) << c.a.r << c.a.g << c.a.b << c.a.a;

	// The tolerance holds for each channel by itself: red and green are both off by 0.1, under
	// 0.11, although together they are off by more.
	EXPECT_TRUE(ZelColor_areEqualWithinTolerance({0.5f, 0.5f, 0.5f, 1}, {0.6f, 0.4f, 0.5f, 1}, 0.11f));
	EXPECT_FALSE(ZelColor_areEqualWithinTolerance({0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.8f}, 0.1f));
}

TEST(Color, HslConversions)
{
	double h, s, l, a;
	ZelColor_getHSLA({1, 0, 0, 1}, &h, &s, &l, &a);
	EXPECT_DOUBLE_EQ(0, h);
	EXPECT_DOUBLE_EQ(1, s);
	EXPECT_DOUBLE_EQ(0.5, l);
	EXPECT_DOUBLE_EQ(1, a);
	ZelColor_getHSLA({0.5f, 0.5f, 0.5f, 0.25f}, &h, &s, &l, &a);
	EXPECT_EQ(0, h);
	EXPECT_EQ(0, s);
	EXPECT_DOUBLE_EQ(0.5, l);
	EXPECT_DOUBLE_EQ(0.25, a);

	struct Case
	{
		// Hue is a fraction of a full turn, so 1/3 is green and 2/3 is blue. For hue 0.5 and
		// lightness 0.25, the channels spread 0.25 to either side of the lightness, which gives 0,
		// 0.5, 0.5.
		double h, s, l, a;
		ZelColor expected;
	} cases[] = {
		{0, 1, 0.5, 1, {1, 0, 0, 1}},
		{1 / 3., 1, 0.5, 1, {0, 1, 0, 1}},
		{2 / 3., 1, 0.5, 1, {0, 0, 1, 1}},
		{0.5, 1, 0.25, 0.5, {0, 0.5f, 0.5f, 0.5f}},
		{0.3, 0, 1.5, 2, {1.5f, 1.5f, 1.5f, 2}}, // grey: lightness and alpha not clamped
		{0, 2, 2, 1, {1, 1, 1, 1}},               // otherwise both clamp
	};
	for (const Case &c : cases)
	{
		ZelColor color = ZelColor_makeWithHSLA(c.h, c.s, c.l, c.a);
		// An absolute tolerance is needed where the expected channel is 0: a rounding remainder
		// such as 1e-8 is many float steps away from 0 and would fail EXPECT_FLOAT_EQ.
		EXPECT_NEAR(c.expected.r, color.r, 1e-6) << c.h;
		EXPECT_NEAR(c.expected.g, color.g, 1e-6) << c.h;
		EXPECT_NEAR(c.expected.b, color.b, 1e-6) << c.h;
		EXPECT_FLOAT_EQ(c.expected.a, color.a) << c.h;
	}

	// The hue wraps: 1.25 acts as 0.25, and a negative hue keeps its sign and wraps inside each channel.
	expectColor(ZelColor_makeWithHSLA(0.25, 0.8, 0.4, 1), ZelColor_makeWithHSLA(1.25, 0.8, 0.4, 1), "1.25");
	expectColor(ZelColor_makeWithHSLA(0.75, 0.8, 0.4, 1), ZelColor_makeWithHSLA(-0.25, 0.8, 0.4, 1), "-0.25");

	// Round trip through HSL.
	for (ZelColor c : {ZelColor{0.2f, 0.4f, 0.6f, 1}, ZelColor{0.9f, 0.1f, 0.3f, 0.5f}, ZelColor{0.3f, 0.8f, 0.1f, 0}})
	{
		ZelColor_getHSLA(c, &h, &s, &l, &a);
		ZelColor back = ZelColor_makeWithHSLA(h, s, l, a);
		EXPECT_TRUE(ZelColor_areEqualWithinTolerance(c, back, 1e-5f)) << c.r << " " << c.g << " " << c.b;
	}
	// Lightness is halfway between the largest and the smallest channel, (1 + 0) / 2 = 0.5; the
	// middle channel, 0.3, has no effect.
	EXPECT_DOUBLE_EQ(0.5, ZelColor_getLightness({1, 0.3f, 0, 1}));
}

TEST(Color, CmykConversions)
{
	double c, m, y, k, a;
	// For black, 1 - k is 0 and would be a zero divisor for the other inks, so they are fixed at
	// 0.
	ZelColor_getCMYKA({0, 0, 0, 1}, &c, &m, &y, &k, &a);
	EXPECT_EQ(0, c);
	EXPECT_EQ(0, m);
	EXPECT_EQ(0, y);
	EXPECT_EQ(1, k);
	ZelColor_getCMYKA({1, 0.5f, 0, 0.25f}, &c, &m, &y, &k, &a);
	EXPECT_DOUBLE_EQ(0, c);
	EXPECT_DOUBLE_EQ(0.5, m);
	EXPECT_DOUBLE_EQ(1, y);
	EXPECT_DOUBLE_EQ(0, k);
	EXPECT_DOUBLE_EQ(0.25, a);
	// k is 1 - 0.5 = 0.5, from the largest channel; c is then (1 - 0.25 - 0.5) / (1 - 0.5) = 0.5.
	ZelColor_getCMYKA({0.25f, 0.5f, 0.5f, 1}, &c, &m, &y, &k, &a);
	EXPECT_DOUBLE_EQ(0.5, k);
	EXPECT_DOUBLE_EQ(0.5, c);
	EXPECT_DOUBLE_EQ(0, m);
	expectColor({1, 0.5f, 0, 1}, ZelColor_makeWithCMYKA(0, 0.5, 1, 0, 1), "cmyk");
	expectColor({0.25f, 0.5f, 0.5f, 0.5f}, ZelColor_makeWithCMYKA(0.5, 0, 0, 0.5, 0.5), "cmyk with black");
}

TEST(Color, AverageLerpAndPremultiply)
{
	auto average = [](std::initializer_list<ZelColor> colors) {
		ZelList_ZelColor list = ZelListCreate_ZelColor();
		for (ZelColor c : colors)
			ZelListAppendValue_ZelColor(list, c);
		ZelColor result = ZelColor_average(list);
		dispose(list);
		return result;
	};
	// The channels are weighted by alpha, so blue at alpha 0 adds nothing, while alpha is a plain
	// mean: (1 + 0) / 2 = 0.5.
	expectColor({1, 0, 0, 0.5f}, average({{1, 0, 0, 1}, {0, 0, 1, 0}}), "red and transparent blue");
	expectColor({0.5f, 0, 0.5f, 1}, average({{1, 0, 0, 1}, {0, 0, 1, 1}}), "red and blue");
	expectColor({0.75f, 0, 0.25f, 0.5f}, average({{1, 0, 0, 0.75f}, {0, 0, 1, 0.25f}}), "weighted by alpha");
	expectColor({0, 0, 0, 0}, average({}), "empty");
	expectColor({0, 0, 0, 0}, average({{1, 1, 1, 0}}), "all transparent");
	expectColor({0, 0, 0, 0}, ZelColor_average(nullptr), "NULL list");

	// Mixing works on premultiplied channels: halfway, red is 0.5 and alpha 0.5, and 0.5 / 0.5
	// brings red back to 1. A plain mix would darken it to 0.5.
	expectColor({1, 0, 0, 0.5f}, ZelColor_lerp({1, 0, 0, 1}, {0, 0, 0, 0}, 0.5f), "fade to transparent");
	expectColor({0.5f, 0, 0.5f, 1}, ZelColor_lerp({1, 0, 0, 1}, {0, 0, 1, 1}, 0.5f), "opaque mix");
	ZelColor transparent = ZelColor_lerp({1, 1, 1, 0}, {1, 1, 1, 0}, 0.5f);
	EXPECT_TRUE(std::isfinite(transparent.r)) << "alpha 0 must not divide by zero";
	expectColor({0.25f, 0.5f, 0.125f, 0.5f}, ZelColor_premultiply({0.5f, 1, 0.25f, 0.5f}), "premultiply");
}

TEST(Color, ModuleDetailsParse)
{
	json_object *details = json_tokener_parse(ZelColor__moduleDetails);
	ASSERT_NE(nullptr, details);
	json_object *title;
	ASSERT_TRUE(json_object_object_get_ex(details, "title", &title));
	EXPECT_STREQ("Color", json_object_get_string(title));
	// Releasing details frees title too, since json_object_object_get_ex hands out a borrowed
	// reference, so the title text has to be compared before this.
	json_object_put(details);
}
