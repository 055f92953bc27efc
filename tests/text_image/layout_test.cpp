/* Text layout: font matching, line splitting, UTF-16 slots and advances, trailing white space,
 * character spacing, scene units, line origins, caret positions and the nearest character. */
#include "tests/text_image/text_fixture.h"

#include "platform/text/text_raster.h"

#include <cmath>
#include <string>

using texttest::HeldFont;
using texttest::HeldLayout;

namespace
{
std::string fileName(std::string_view path)
{
	return std::string(path.substr(path.rfind('/') + 1));
}

TEST(TextFont, NamesMatchFontFiles)
{
	struct Case
	{
		const char *name;
		const char *file;
	} cases[] = {
		{"DejaVuSans-Bold", "DejaVuSans-Bold.ttf"},   // PostScript name
		{"DejaVu Sans Mono", "DejaVuSansMono.ttf"},   // full name
		{"DejaVu Serif-Bold", "DejaVuSerif-Bold.ttf"}, // family and style
		{"", "DejaVuSans.ttf"},                       // the default sans-serif
		{"No Such Font", "DejaVuSans.ttf"},           // the closest there is
	};
	for (const Case &c : cases)
	{
		zel::text_raster::Font font = zel::text_raster::Font::match(c.name, 20);
		ASSERT_TRUE(font.isValid()) << c.name;
		EXPECT_EQ(fileName(font.file()), c.file) << c.name;
	}
	EXPECT_EQ(zel::text_raster::Font::match("", 0).pixelSize(), 12);
}

TEST(TextFont, MissingCharactersComeFromAFallbackFont)
{
	// The serif face has no Hebrew; the sans face has.
	zel::text_raster::Font serif = zel::text_raster::Font::match("DejaVu Serif", 20);
	ASSERT_FALSE(serif.hasGlyphFor(0x05e9));
	zel::text_raster::Line line = zel::text_raster::layOutLine(serif, u"a\u05e9\u05dc\u05d5\u05dd b", 0);
	ASSERT_EQ(line.fonts.size(), 2u);
	EXPECT_TRUE(line.fonts[1].hasGlyphFor(0x05e9));
	for (const zel::text_raster::PlacedGlyph &glyph : line.glyphs)
		EXPECT_NE(glyph.id, 0u) << "a missing glyph";
	// Carets still step through every character, from both fonts.
	for (size_t i = 1; i < line.caretOffsets.size(); ++i)
		EXPECT_GT(line.caretOffsets[i], line.caretOffsets[i - 1]) << i;
}

TEST(TextLayout, LinesSlotsAndAdvances)
{
	HeldFont font("DejaVu Sans");
	HeldLayout layout("ab\nc", font.font);
	ASSERT_TRUE(layout.data);
	ASSERT_EQ(layout->numberOfLines, 2u);
	EXPECT_EQ(layout->lineLengths[0], 2u);
	EXPECT_EQ(layout->lineLengths[1], 1u);
	ASSERT_EQ(layout->numberOfSlots, 4u);
	EXPECT_GT(layout->advances[0], 0);
	EXPECT_GT(layout->advances[1], 0);
	EXPECT_EQ(layout->advances[2], 0); // the line break
	EXPECT_GT(layout->advances[3], 0);

	double lineHeight = layout->fontLineHeight;
	EXPECT_GT(lineHeight, 20);
	EXPECT_LT(lineHeight, 30);
	EXPECT_EQ(layout->imageHeight, std::ceil(float(2 * lineHeight)) + 2);
	EXPECT_EQ(layout->imageWidth, std::floor(layout->imageWidth));
	EXPECT_NEAR(layout->textBounds.size.y, 2 * lineHeight, 1e-4);
	// The first line is the wider one; its width is the sum of its advances.
	EXPECT_NEAR(layout->textBounds.size.x, layout->lineRectangles[0].size.x, 1e-4);
	EXPECT_NEAR(layout->lineRectangles[0].size.x, layout->advances[0] + layout->advances[1], 1e-3);
	EXPECT_EQ(layout->imageWidth, std::ceil(layout->textBounds.size.x) + 2);
	EXPECT_NEAR(layout->lineRectangles[1].center.y - layout->lineRectangles[0].center.y, lineHeight, 1e-4);
}

TEST(TextLayout, EmptyTextHasNoLayout)
{
	HeldFont font("DejaVu Sans");
	for (const char *text : {(const char *)nullptr, "", "\xff"})
	{
		EXPECT_EQ(ZelImage_getTextImageData(text, font.font, true), nullptr);
		ZelRectangle r = ZelImage_getTextRectangle(text, font.font, true);
		EXPECT_EQ(r.center.x, 0);
		EXPECT_EQ(r.center.y, 0);
		EXPECT_EQ(r.size.x, 0);
		EXPECT_EQ(r.size.y, 0);
		ZelPoint2d size = ZelImageText_getTextSize(text, font.font, 640, 1, true);
		EXPECT_EQ(size.x, 0);
		EXPECT_EQ(size.y, 0);
	}
}

TEST(TextLayout, TrailingLineBreakAddsALine)
{
	HeldFont font("DejaVu Sans", 20, {1, 1, 1, 1}, ZelHorizontalAlignment_Left, 1, 1.5);
	HeldLayout one("a", font.font), two("a\n", font.font), three("a\n\n", font.font);
	ASSERT_EQ(two->numberOfLines, 2u);
	EXPECT_EQ(two->lineLengths[1], 0u);
	EXPECT_EQ(two->numberOfSlots, 2u);
	// Further lines add the line height times the line spacing.
	double lineHeight = one->fontLineHeight;
	EXPECT_NEAR(two->textBounds.size.y - one->textBounds.size.y, lineHeight * 1.5, 1e-4);
	EXPECT_NEAR(three->textBounds.size.y - two->textBounds.size.y, lineHeight * 1.5, 1e-4);
}

TEST(TextLayout, TrailingWhiteSpaceWidensOnlyWhenIncluded)
{
	HeldFont font("DejaVu Sans");
	ZelRectangle letter = ZelImage_getTextRectangle("a", font.font, true);
	ZelRectangle withSpace = ZelImage_getTextRectangle("a ", font.font, true);
	ZelRectangle withoutSpace = ZelImage_getTextRectangle("a ", font.font, false);
	EXPECT_GT(withSpace.size.x, letter.size.x + 4); // a space is over 6 pixels at 20
	EXPECT_EQ(withoutSpace.size.x, letter.size.x);
	EXPECT_EQ(withSpace.size.y, letter.size.y);
}

TEST(TextLayout, PositionsCountUtf16Units)
{
	HeldFont font("DejaVu Sans");
	// "é" is two UTF-8 bytes and one UTF-16 unit; U+10348 two units, a surrogate pair.
	HeldLayout accented("\xc3\xa9" "a", font.font);
	EXPECT_EQ(accented->lineLengths[0], 2u);
	EXPECT_EQ(accented->numberOfSlots, 2u);

	HeldLayout pair("a\xf0\x90\x8d\x88" "b\nc", font.font);
	ASSERT_EQ(pair->numberOfLines, 2u);
	EXPECT_EQ(pair->lineLengths[0], 4u);
	EXPECT_EQ(pair->numberOfSlots, 6u);
	// The caret never stops inside the pair: the pair's first unit has no width of its own.
	EXPECT_EQ(pair->advances[1], 0);
	EXPECT_GT(pair->advances[2], 0);
	ZelPoint2d beforePair = ZelImageTextData_getPositionForCharIndex(pair.data, 1);
	ZelPoint2d insidePair = ZelImageTextData_getPositionForCharIndex(pair.data, 2);
	ZelPoint2d afterPair = ZelImageTextData_getPositionForCharIndex(pair.data, 3);
	EXPECT_EQ(insidePair.x, beforePair.x);
	EXPECT_NEAR(afterPair.x - beforePair.x, pair->advances[2], 1e-4);
	// "c" is slot 5, on the second line.
	EXPECT_EQ(ZelImageTextData_getPositionForCharIndex(pair.data, 5).x,
			  ZelImageTextData_getOriginForLineIndex(pair.data, 1).x);
}

TEST(TextLayout, CharacterSpacingAddsToEveryCharacter)
{
	HeldFont plain("DejaVu Sans Mono", 10), spaced("DejaVu Sans Mono", 10, {1, 1, 1, 1}, ZelHorizontalAlignment_Left, 2);
	HeldLayout a("iW", plain.font), b("iW", spaced.font);
	// A monospaced font: every character has the same advance.
	EXPECT_NEAR(a->advances[0], a->advances[1], 1e-3);
	// Spacing 2 at 10 points adds 10 pixels to each character.
	EXPECT_NEAR(b->advances[0] - a->advances[0], 10, 1e-2);
	EXPECT_NEAR(b->advances[1] - a->advances[1], 10, 1e-2);

	// At backing scale factor 2 the font and the spacing double.
	ZelRectangle at1 = ZelImage_getTextRectangle("iW", spaced.font, true);
	ZelPoint2d size = ZelImageText_getTextSize("iW", spaced.font, 200, 2, true);
	EXPECT_FLOAT_EQ(size.x, at1.size.x * 2 / 200.f * 2);
	EXPECT_FLOAT_EQ(size.y, size.x * at1.size.y / at1.size.x);
}

TEST(TextLayout, ConvertsToSceneUnits)
{
	HeldFont font("DejaVu Sans");
	HeldLayout pixels("ab\nc", font.font), scene("ab\nc", font.font);
	ZelImageTextData_convertToZelCoordinates(scene.data, 400, 2);
	double k = 2.0 / 400 * 2;
	EXPECT_NEAR(scene->imageWidth, pixels->imageWidth * k, 1e-9);
	EXPECT_NEAR(scene->imageHeight, scene->imageWidth * pixels->imageHeight / pixels->imageWidth, 1e-9);
	EXPECT_NEAR(scene->fontLineHeight, pixels->fontLineHeight * k, 1e-9);
	EXPECT_FLOAT_EQ(scene->textBounds.size.x, float(pixels->textBounds.size.x * k));
	EXPECT_FLOAT_EQ(scene->lineRectangles[1].center.y, float(pixels->lineRectangles[1].center.y * k));
	for (uint32_t s = 0; s < pixels->numberOfSlots; ++s)
		EXPECT_NEAR(scene->advances[s], pixels->advances[s] * k, 1e-9) << s;
}

TEST(TextGeometry, LineOriginsFollowTheAlignment)
{
	struct Case
	{
		ZelHorizontalAlignment alignment;
		double expectedX(const _ZelImageTextData *d, uint32_t line) const
		{
			double width = d->lineRectangles[line].size.x;
			switch (alignment)
			{
			case ZelHorizontalAlignment_Left:
				return -d->imageWidth * 0.5;
			case ZelHorizontalAlignment_Center:
				return -width * 0.5;
			default:
				return d->imageWidth * 0.5 - width;
			}
		}
	};
	for (Case c : {Case{ZelHorizontalAlignment_Left}, Case{ZelHorizontalAlignment_Center},
				   Case{ZelHorizontalAlignment_Right}})
	{
		HeldFont font("DejaVu Sans", 20, {1, 1, 1, 1}, c.alignment);
		HeldLayout layout("wide\nc", font.font);
		for (uint32_t line = 0; line < 2; ++line)
		{
			ZelPoint2d origin = ZelImageTextData_getOriginForLineIndex(layout.data, line);
			EXPECT_FLOAT_EQ(origin.x, float(c.expectedX(layout.operator->(), line))) << c.alignment << " " << line;
			double lh = layout->fontLineHeight;
			EXPECT_FLOAT_EQ(origin.y, float(lh * (2 - line) - lh - layout->imageHeight * 0.5));
		}
	}
}

TEST(TextGeometry, CaretPositions)
{
	HeldFont font("DejaVu Sans");
	HeldLayout layout("ab\nc", font.font);
	ZelPoint2d line0 = ZelImageTextData_getOriginForLineIndex(layout.data, 0);
	ZelPoint2d line1 = ZelImageTextData_getOriginForLineIndex(layout.data, 1);
	struct Case
	{
		uint32_t slot;
		ZelPoint2d expected;
	} cases[] = {
		{0, line0},
		{1, {float(line0.x + layout->advances[0]), line0.y}},
		// Just after the first line's last character: still on that line.
		{2, {float(line0.x + layout->advances[0] + layout->advances[1]), line0.y}},
		{3, line1},
		{4, {float(line1.x + layout->advances[3]), line1.y}},
		// Beyond the end: after the last character.
		{99, {float(line1.x + layout->advances[3]), line1.y}},
	};
	for (const Case &c : cases)
	{
		ZelPoint2d p = ZelImageTextData_getPositionForCharIndex(layout.data, c.slot);
		EXPECT_NEAR(p.x, c.expected.x, 1e-4) << c.slot;
		EXPECT_EQ(p.y, c.expected.y) << c.slot;
	}
}

TEST(TextGeometry, NearestCharacter)
{
	HeldFont font("DejaVu Sans");
	HeldLayout layout("ab\nc", font.font);
	ZelPoint2d line0 = ZelImageTextData_getOriginForLineIndex(layout.data, 0);
	ZelPoint2d line1 = ZelImageTextData_getOriginForLineIndex(layout.data, 1);
	float y0 = line0.y + 1, y1 = line1.y + 1, a = layout->advances[0], b = layout->advances[1];
	struct Case
	{
		ZelPoint2d point;
		uint32_t expected;
	} cases[] = {
		{{line0.x - 5, y0}, 0},                     // left of a line: its first slot
		{{line0.x + a * 0.4f, y0}, 0},              // left half of "a"
		{{line0.x + a * 0.6f, y0}, 1},              // right half of "a": before "b"
		{{line0.x + a + b * 0.6f, y0}, 2},          // right half of "b"
		{{line0.x + layout->lineRectangles[0].size.x + 5, y0}, 2}, // right of a middle line: its break
		{{line1.x - 5, y1}, 3},
		{{line1.x + 1000, y1}, 5},                  // right of the last line: numberOfSlots + 1
		{{line1.x + 1, line1.y - 100}, 3},          // below the text: the last line
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelImageTextData_getNearestCharToPoint(layout.data, c.point), c.expected)
			<< c.point.x << "," << c.point.y;
	// A layout without lines.
	ZelImageTextData empty = ZelImageTextData_make();
	ZelRetain(empty);
	EXPECT_EQ(ZelImageTextData_getNearestCharToPoint(empty, {0, 0}), 0u);
	ZelRelease(empty);
}
} // namespace
