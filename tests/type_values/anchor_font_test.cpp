/* Anchor and font: their JSON forms, summaries, comparisons and, for the font, the reference on
 * its name and the logged fallback of an unknown alignment. */
#include "type/anchor.h"
#include "type/font.h"

#include "helpers.h"

#include <gtest/gtest.h>

// Pins how anchors and fonts read from JSON, print back, summarise and compare. Most checks are
// tables of inputs and expected values, run through the make, getString and getSummary functions,
// whose returned strings go through take. Fonts carry a reference-counted name, so the font tests
// wrap each one in a scope object that retains it on entry and releases it on exit. The last test
// does that counting by hand, to check the counts themselves.
TEST(Anchor, JsonAndSummary)
{
	struct Case
	{
		const char *json;
		ZelHorizontalAlignment horizontal;
		ZelVerticalAlignment vertical;
		const char *summary;
	} cases[] = {
		{"{}", ZelHorizontalAlignment_Center, ZelVerticalAlignment_Center, "Center"},
		{"abc", ZelHorizontalAlignment_Center, ZelVerticalAlignment_Center, "Center"},
		{"null", ZelHorizontalAlignment_Center, ZelVerticalAlignment_Center, "Center"},
		{"[\"right\"]", ZelHorizontalAlignment_Center, ZelVerticalAlignment_Center, "Center"},
		{"{\"horizontalAlignment\":\"right\"}", ZelHorizontalAlignment_Right, ZelVerticalAlignment_Center,
		 "Center Right"},
		{"{\"verticalAlignment\":\"bottom\",\"horizontalAlignment\":\"left\"}", ZelHorizontalAlignment_Left,
		 ZelVerticalAlignment_Bottom, "Bottom Left"},
		// A key that is present but not recognised gives the alignment's fallback, not center.
		{"{\"horizontalAlignment\":\"middle\"}", ZelHorizontalAlignment_Left, ZelVerticalAlignment_Center,
		 "Center Left"},
		{"{\"verticalAlignment\":null}", ZelHorizontalAlignment_Center, ZelVerticalAlignment_Top, "Top Center"},
	};
	for (const Case &c : cases)
	{
		ZelAnchor anchor = ZelAnchor_makeFromString(c.json);
		EXPECT_EQ(c.horizontal, anchor.horizontalAlignment) << c.json;
		EXPECT_EQ(c.vertical, anchor.verticalAlignment) << c.json;
		EXPECT_EQ(c.summary, take(ZelAnchor_getSummary(anchor))) << c.json;
		// Prints the anchor and parses it again, so even rows that started from a fallback must
		// survive the round trip. The temporary string from take lives until the end of the full
		// expression, which keeps the c_str pointer valid during the call.
		EXPECT_TRUE(ZelAnchor_areEqual(anchor, ZelAnchor_makeFromString(take(ZelAnchor_getString(anchor)).c_str())));
	}
	// A null pointer reads like an empty object: centered on both axes.
	ZelAnchor center = ZelAnchor_makeFromString(nullptr);
	EXPECT_TRUE(ZelAnchor_areEqual(center, ZelAnchor_make(ZelHorizontalAlignment_Center, ZelVerticalAlignment_Center)));

	EXPECT_EQ("{\"horizontalAlignment\":\"left\",\"verticalAlignment\":\"top\"}",
			  take(ZelAnchor_getString(ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top))));
	// Numbers that are no alignment print as the alignments' fallbacks.
	EXPECT_EQ("{\"horizontalAlignment\":\"left\",\"verticalAlignment\":\"top\"}",
			  take(ZelAnchor_getString(ZelAnchor_make(7, 9))));
	EXPECT_EQ("Top Left", take(ZelAnchor_getSummary(ZelAnchor_make(7, 9))));

	// The same two numbers swapped between the axes must differ, so each axis is compared with its
	// own counterpart. The next check changes the vertical value alone.
	EXPECT_FALSE(ZelAnchor_areEqual(ZelAnchor_make(0, 1), ZelAnchor_make(1, 0)));
	EXPECT_FALSE(ZelAnchor_areEqual(ZelAnchor_make(0, 1), ZelAnchor_make(0, 2)));
}

namespace
{
// Holds a font whose name nobody else retained, and disposes of it at the end.
struct NamedFont
{
	ZelFont font;
	explicit NamedFont(ZelFont f) : font(f) { ZelFont_retain(font); }
	// A copy would share the name without a retain of its own, and its destructor would release it
	// a second time.
	NamedFont(const NamedFont &) = delete;
	~NamedFont() { ZelFont_release(font); }
};

// Builds a font from a plain C string. A null name stays a null text, which is how the tests get
// an unnamed font. The new name has not been retained here, so the result goes straight into a
// NamedFont.
ZelFont font(const char *name, double pointSize, ZelBoolean underline, ZelColor color,
			 ZelHorizontalAlignment alignment, double characterSpacing, double lineSpacing)
{
	return ZelFont_make(name ? ZelText_make(name) : nullptr, pointSize, underline, color, alignment, characterSpacing,
						lineSpacing);
}
} // namespace

TEST(Font, DefaultsJsonAndSummary)
{
	// An empty object gives the defaults the next texts spell out: no name, size 0, white,
	// left-aligned and both spacings 1.
	NamedFont empty(ZelFont_makeFromString("{}"));
	EXPECT_EQ(nullptr, empty.font.fontName);
	EXPECT_EQ("{\"fontName\":null,\"pointSize\":0,\"underline\":false,\"color\":{\"r\":1,\"g\":1,\"b\":1,\"a\":1},"
			  "\"alignment\":\"left\",\"characterSpacing\":1,\"lineSpacing\":1}",
			  take(ZelFont_getString(empty.font)));
	EXPECT_EQ("(no font) 0pt<ul><li>color <span style='background-color:#ffffff;'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"
			  "</span> 1.00, 1.00, 1.00, 1.00</li><li>left-aligned</li><li>character spacing: 1</li>"
			  "<li>line spacing: 1</li></ul>",
			  take(ZelFont_getSummary(empty.font)));
	// Text that is not JSON, or JSON that is not an object, reads the same as the empty object; a
	// bare string is not taken as the font name.
	for (const char *text : {"abc", "null", "[1]", "\"Helvetica\""})
	{
		NamedFont other(ZelFont_makeFromString(text));
		EXPECT_TRUE(ZelFont_areEqual(empty.font, other.font)) << text;
	}

	NamedFont n(font("N", 12, true, {0, 0, 0, 1}, ZelHorizontalAlignment_Center, 1, 1.5));
	EXPECT_EQ("N 12pt<ul><li>color <span style='background-color:#000000;'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</span> "
			  "0.00, 0.00, 0.00, 1.00</li><li>underlined</li><li>center-aligned</li><li>character spacing: 1</li>"
			  "<li>line spacing: 1.5</li></ul>",
			  take(ZelFont_getSummary(n.font)));
	const char *json = "{\"fontName\":\"N\",\"pointSize\":12,\"underline\":true,\"color\":{\"r\":0,\"g\":0,\"b\":0,"
					   "\"a\":1},\"alignment\":\"center\",\"characterSpacing\":1,\"lineSpacing\":1.5}";
	EXPECT_EQ(json, take(ZelFont_getString(n.font)));
	NamedFont back(ZelFont_makeFromString(json));
	EXPECT_TRUE(ZelFont_areEqual(n.font, back.font));

	// Each field reads with its own type's rules.
	NamedFont loose(ZelFont_makeFromString("{\"pointSize\":\"9.5\",\"underline\":\"no\",\"color\":\"#f00\","
										   "\"alignment\":\"right\",\"lineSpacing\":2}"));
	// The quoted "9.5" is read as a number, "no" as false and "#f00" as opaque red. The character
	// spacing is absent from the input, so it keeps its default of 1.
	EXPECT_EQ(9.5, loose.font.pointSize);
	EXPECT_EQ(0u, loose.font.underline);
	EXPECT_TRUE(ZelColor_areEqual({1, 0, 0, 1}, loose.font.color));
	EXPECT_EQ(ZelHorizontalAlignment_Right, loose.font.alignment);
	EXPECT_EQ(1, loose.font.characterSpacing);
	EXPECT_EQ(2, loose.font.lineSpacing);
}

TEST(Font, UnknownAlignmentIsLoggedAndReadsLeft)
{
	struct Case
	{
		const char *json;
		ZelHorizontalAlignment alignment;
		const char *logged; // nullptr: nothing logged
	} cases[] = {
		{"{\"alignment\":\"center\"}", ZelHorizontalAlignment_Center, nullptr},
		{"{\"alignment\":null}", ZelHorizontalAlignment_Left, nullptr},
		{"{\"alignment\":\"justify\"}", ZelHorizontalAlignment_Left, "no alignment for [justify]"},
		{"{\"alignment\":1}", ZelHorizontalAlignment_Left, "no alignment for [1]"},
		{"{\"alignment\":true}", ZelHorizontalAlignment_Left, "no alignment for [true]"},
	};
	for (const Case &c : cases)
	{
		// Capturing has to start before the font is parsed, as the message is written during
		// parsing. Fetching the text ends the capture, so the next row can start a new one.
		testing::internal::CaptureStderr();
		NamedFont f(ZelFont_makeFromString(c.json));
		std::string log = testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.alignment, f.font.alignment) << c.json;
		// A missing message is checked as strictly as a present one: null falls back to left
		// silently, while "justify", 1 and true also fall back to left but are logged.
		if (c.logged)
		{
			EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
			// The message has to name the source file it comes from, so moving the logging to a
			// file of another name breaks this check.
			EXPECT_NE(std::string::npos, log.find("font.cpp")) << log;
		}
		else
			EXPECT_EQ("", log) << c.json;
	}
	// An alignment that is no value writes as left.
	NamedFont odd(font(nullptr, 1, false, {1, 1, 1, 1}, 5, 1, 1));
	EXPECT_NE(std::string::npos, take(ZelFont_getString(odd.font)).find("\"alignment\":\"left\""));
}

// Starts from font "A" at 12 points and varies one field at a time, so a failure points to the
// field whose comparison changed.
TEST(Font, EqualityAndOrder)
{
	const ZelColor white = {1, 1, 1, 1};
	NamedFont unnamed(font(nullptr, 12, false, white, 0, 1, 1));
	NamedFont a(font("A", 12, false, white, 0, 1, 1));
	NamedFont b(font("B", 12, false, white, 0, 1, 1));
	NamedFont upperZ(font("Z", 12, false, white, 0, 1, 1));
	NamedFont lowerA(font("a", 12, false, white, 0, 1, 1));
	// Differs from "A" by a millionth of a point, which equality must tolerate.
	NamedFont sizeNear(font("A", 12.000001, false, white, 0, 1, 1));
	NamedFont bigger(font("A", 13, false, white, 0, 1, 1));
	NamedFont underlined(font("A", 12, true, white, 0, 1, 1));
	NamedFont red(font("A", 12, false, {1, 0, 0, 1}, 0, 1, 1));
	NamedFont right(font("A", 12, false, white, 2, 1, 1));
	NamedFont wide(font("A", 12, false, white, 0, 2, 1));
	NamedFont tall(font("A", 12, false, white, 0, 1, 2));

	EXPECT_TRUE(ZelFont_areEqual(a.font, sizeNear.font));
	// Each of these differs from "A" in a single field, so a field dropped from the equality test
	// shows up here.
	for (const NamedFont *other : {&unnamed, &b, &bigger, &underlined, &red, &right, &wide, &tall})
		EXPECT_FALSE(ZelFont_areEqual(a.font, other->font));

	struct Case
	{
		// References, because a NamedFont cannot be copied into the table.
		const NamedFont &x, &y;
		bool less;
	} cases[] = {
		{unnamed, a, true},
		{a, unnamed, false},
		{unnamed, unnamed, false},
		{a, b, true},
		{upperZ, lowerA, true}, // byte order, not text order
		{b, a, false},
		{a, bigger, true},
		{bigger, underlined, false}, // the size decides before the underline
		{a, underlined, true},
		{red, a, true}, // red (1, 0, 0) orders before white by green
		{a, red, false},
		{a, right, true},
		{a, wide, true},
		{wide, a, false},
		{a, tall, true},
		{tall, a, false},
		{a, a, false},
	};
	// The fonts are not printed, so the row index identifies a failure. Several pairs appear in
	// both directions, and a font compared with itself must give false, as a strict ordering
	// requires.
	for (size_t i = 0; i < std::size(cases); ++i)
		EXPECT_EQ(cases[i].less, ZelFont_isLessThan(cases[i].x.font, cases[i].y.font)) << "case " << i;
}

TEST(Font, RetainsItsName)
{
	ZelFont f = ZelFont_makeFromString("{\"fontName\":\"Courier\"}");
	ASSERT_STREQ("Courier", f.fontName);
	ZelFont_retain(f);
	// Retaining returns the new count: one from the font's retain plus this one makes 2. The
	// release below returns 1, leaving the font's own reference for the final release.
	EXPECT_EQ(2, ZelRetain(f.fontName));
	EXPECT_EQ(1, ZelRelease(f.fontName));
	ZelFont_release(f); // the last release destroys the name (LeakSanitizer would report it otherwise)

	ZelFont none = ZelFont_makeFromString("{}");
	ZelFont_retain(none); // a NULL name is passed on and ignored
	ZelFont_release(none);
}
