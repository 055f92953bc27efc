/* Text layout for text images: a text split into lines at "\n" and laid out in a font, its image
 * size, line rectangles and per-slot advances; conversion to scene units, line origins, caret
 * positions and the character nearest to a point. */
#include "type/image_text.h"
#include "type/image_text_internal.h"
#include "type/text_unicode.h"
#include "type/type.h"

#include "platform/heap/ZelHeap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

// Measures text and answers caret and hit-testing questions about it. layOut does the measuring in
// pixels and fills one data object; the getters either hand that object out registered or reduce
// it to a size. ZelImageTextData_convertToZelCoordinates may then rescale it in place, and the
// origin, position and nearest-character functions work in whichever unit it holds. They share one
// numbering of slots, in which a line break takes a slot of its own, so a slot index equals a
// UTF-16 index into the text.
ZEL_MODULE_DETAILS(ZelImageText,
	"{ \"title\" : \"ZelImageText\", \"dependencies\" : [ \"ZelImage\", \"ZelFont\", "
	"\"ApplicationServices.framework\" ] }")

namespace
{
// ZelRectangle stores its centre, so a corner at (0, -12) with size 40 by 16 becomes centre (20,
// -4).
ZelRectangle rectangleFromOrigin(double x, double y, double width, double height)
{
	return {{float(x + width * 0.5), float(y + height * 0.5)}, {float(width), float(height)}};
}

/* A whole number of pixels as an unsigned 32-bit number; what does not fit is clamped. */
double wholePixels(double size)
{
	// The 2 is one pixel of margin on each side: 40.2 gives 41 + 2 = 43.
	double pixels = std::ceil(size) + 2;
	// Written as a negation so that not-a-number also ends up as 0.
	if (!(pixels > 0))
		return 0;
	// Clamped before the cast, because converting a double too large for uint32_t is undefined.
	return double(uint32_t(std::min(pixels, double(UINT32_MAX))));
}

// Zero-filled, and at least one element long because calloc may return null for a count of 0.
// ZelImageTextData_free releases it.
template <typename T> T *newArray(size_t count)
{
	return static_cast<T *>(calloc(std::max<size_t>(count, 1), sizeof(T)));
}
} // namespace

namespace zel::image_text
{
std::optional<Layout> layOut(ZelText text, const ZelFont &font, double backingScaleFactor,
							 bool includeTrailingWhiteSpace)
{
	std::u16string units;
	if (!text || !zel::text::toUtf16(text, units) || units.empty())
		return std::nullopt;

	Layout layout;
	text_raster::Font rasterFont =
		text_raster::Font::match(font.fontName ? font.fontName : "", font.pointSize * backingScaleFactor);
	text_raster::FontMetrics metrics = rasterFont.metrics();
	// A characterSpacing of 1 adds nothing; 1.1 at 20 points and scale 2 adds 2 * 0.1 * 20 = 4
	// pixels.
	double kern = backingScaleFactor * (font.characterSpacing - 1) * font.pointSize;

	std::vector<std::u16string_view> pieces;
	// There is one more piece than there are line breaks: "a\n" gives "a" and an empty line. The
	// pieces are views into units, which must stay unchanged while they are in use.
	for (size_t begin = 0;;)
	{
		size_t end = units.find(u'\n', begin);
		pieces.push_back(std::u16string_view(units).substr(begin, end == std::u16string::npos ? end : end - begin));
		if (end == std::u16string::npos)
			break;
		begin = end + 1;
	}

	// Zeroed so that the deleter can run on a partly filled object: free ignores the arrays still
	// null.
	layout.data.reset(static_cast<_ZelImageTextData *>(calloc(1, sizeof(_ZelImageTextData))));
	_ZelImageTextData &d = *layout.data;
	uint32_t lineCount = uint32_t(pieces.size());
	d.numberOfLines = lineCount;
	d.lineLengths = newArray<uint32_t>(lineCount);
	d.lineRectangles = newArray<ZelRectangle>(lineCount);
	// Every unit but the line breaks is a character; each line break has a slot too.
	d.advances = newArray<double>(units.size());
	d.fontLineHeight = metrics.ascent + metrics.descent + metrics.leading;

	double textX = 0, textY = 0, textWidth = 0, textHeight = 0;
	uint32_t s = 0;
	for (uint32_t i = 0; i < lineCount; ++i)
	{
		std::u16string_view piece = pieces[i];
		text_raster::Line line = text_raster::layOutLine(rasterFont, piece, kern);
		d.lineLengths[i] = uint32_t(piece.size());

		double x = float(line.caretOffsets[0]);
		for (size_t j = 1; j < piece.size(); ++j)
		{
			d.advances[s++] = line.caretOffsets[j] - x;
			x = float(line.caretOffsets[j]);
		}
		// Ink can be wider than the typographic width, as with slanted letters, so the larger of
		// the two counts.
		double lineWidth = std::max(line.typographicWidth, line.imageBounds.width) +
						   (includeTrailingWhiteSpace ? line.trailingWhiteSpaceWidth : 0);
		double lineX = line.imageBounds.x, lineY = d.fontLineHeight * i - metrics.ascent;
		d.lineRectangles[i] = rectangleFromOrigin(lineX, lineY, lineWidth, d.fontLineHeight);
		if (!piece.empty())
			d.advances[s++] = lineWidth - x;
		// The break's slot has no width but must be filled, or later advances would no longer line
		// up with the text.
		if (i + 1 < lineCount)
			d.advances[s++] = 0;

		textX = std::min(textX, lineX);
		textY = std::min(textY, lineY);
		textWidth = std::max(textWidth, lineWidth);
		// Line spacing applies from the second line on: three lines of height 16 at spacing 1.5
		// make 16 + 24 + 24 = 64.
		textHeight += i == 0 ? d.fontLineHeight : d.fontLineHeight * font.lineSpacing;

		// Moving empties line, so this has to follow its last use.
		layout.lines.push_back(std::move(line));
		layout.lineWidths.push_back(lineWidth);
	}

	d.imageWidth = wholePixels(textWidth);
	d.imageHeight = wholePixels(textHeight);
	d.textBounds = rectangleFromOrigin(textX, textY, textWidth, textHeight);
	d.numberOfSlots = s;
	d.textAlignment = font.alignment;
	return layout;
}
} // namespace zel::image_text

extern "C" {

ZelImageTextData ZelImageTextData_make(void)
{
	ZelImageTextData i = static_cast<ZelImageTextData>(calloc(1, sizeof(_ZelImageTextData)));
	ZelRegister(i, ZelImageTextData_free);
	return i;
}

// Takes a void pointer to fit ZelRegister's callback; the layout's deleter calls it too.
void ZelImageTextData_free(void *textData)
{
	ZelImageTextData data = static_cast<ZelImageTextData>(textData);
	if (!data)
		return;
	free(data->lineLengths);
	free(data->lineRectangles);
	free(data->advances);
	free(data);
}

ZelImageTextData ZelImage_getTextImageData(ZelText text, ZelFont font, bool includeTrailingWhiteSpace)
{
	std::optional<zel::image_text::Layout> layout = zel::image_text::layOut(text, font, 1, includeTrailingWhiteSpace);
	if (!layout)
		return nullptr;
	// Ownership leaves the unique_ptr here; otherwise the object would be freed on return while
	// still registered.
	ZelImageTextData i = layout->data.release();
	ZelRegister(i, ZelImageTextData_free);
	return i;
}

ZelRectangle ZelImage_getTextRectangle(ZelText text, ZelFont font, bool includeTrailingWhiteSpace)
{
	std::optional<zel::image_text::Layout> layout = zel::image_text::layOut(text, font, 1, includeTrailingWhiteSpace);
	if (!layout)
		return {};
	return {{0, 0}, {float(layout->data->imageWidth), float(layout->data->imageHeight)}};
}

ZelPoint2d ZelImageText_getTextSize(ZelText text, ZelFont font, unsigned long viewportWidth, float backingScaleFactor,
									bool includeTrailingWhiteSpace)
{
	ZelRectangle r = ZelImage_getTextRectangle(text, font, includeTrailingWhiteSpace);
	// Without characters the height would be 0 / 0.
	if (r.size.x == 0)
		return {0, 0};
	// 100 pixels at scale 2 in a viewport 800 wide give 100 * 2 / 800 * 2 = 0.5. The height
	// follows from the aspect ratio, so both use the width's unit.
	float width = (r.size.x * backingScaleFactor) / float(viewportWidth) * 2.f;
	float height = width * (r.size.y * backingScaleFactor) / (r.size.x * backingScaleFactor);
	return {width, height};
}

// Call this once per layout: nothing records the unit, and a second call would scale again.
void ZelImageTextData_convertToZelCoordinates(ZelImageTextData textData, unsigned long viewportWidth,
											  float backingScaleFactor)
{
	if (!textData)
		return;
	auto k = [&](double v) { return v * backingScaleFactor / double(viewportWidth) * 2; };
	auto kRectangle = [&](ZelRectangle &r) {
		r = {{float(k(r.center.x)), float(k(r.center.y))}, {float(k(r.size.x)), float(k(r.size.y))}};
	};
	// Taken before imageWidth is overwritten.
	double aspect = textData->imageHeight / textData->imageWidth;
	textData->imageWidth = k(textData->imageWidth);
	textData->imageHeight = textData->imageWidth * aspect;
	textData->fontLineHeight = k(textData->fontLineHeight);
	kRectangle(textData->textBounds);
	for (uint32_t i = 0; i < textData->numberOfLines; ++i)
		kRectangle(textData->lineRectangles[i]);
	for (uint32_t i = 0; i < textData->numberOfSlots; ++i)
		textData->advances[i] = k(textData->advances[i]);
}

ZelPoint2d ZelImageTextData_getOriginForLineIndex(ZelImageTextData textData, uint32_t lineIndex)
{
	if (!textData)
		return {0, 0};
	// An index past the last line is treated as a line of width 0.
	double lineWidth = lineIndex < textData->numberOfLines ? textData->lineRectangles[lineIndex].size.x : 0;
	double x;
	if (textData->textAlignment == ZelHorizontalAlignment_Left)
		x = -textData->imageWidth * 0.5;
	else if (textData->textAlignment == ZelHorizontalAlignment_Center)
		x = -lineWidth * 0.5;
	else
		x = textData->imageWidth * 0.5 - lineWidth;
	double lineHeight = textData->fontLineHeight;
	double y = lineHeight * (double(textData->numberOfLines) - lineIndex) - lineHeight - textData->imageHeight * 0.5;
	return {float(x), float(y)};
}

ZelPoint2d ZelImageTextData_getPositionForCharIndex(ZelImageTextData textData, uint32_t slot)
{
	if (!textData || !textData->numberOfLines)
		return {0, 0};
	slot = std::min(slot, textData->numberOfSlots);
	uint32_t line = 0, first = 0;
	// A slot just after a line's last character stays on that line.
	while (line + 1 < textData->numberOfLines && slot > first + textData->lineLengths[line])
		first += textData->lineLengths[line++] + 1;
	ZelPoint2d position = ZelImageTextData_getOriginForLineIndex(textData, line);
	for (uint32_t s = first; s < slot; ++s)
		position.x += textData->advances[s];
	return position;
}

uint32_t ZelImageTextData_getNearestCharToPoint(ZelImageTextData textData, ZelPoint2d point)
{
	if (!textData)
		return 0;
	if (!textData->numberOfLines)
		return textData->numberOfSlots;
	uint32_t first = 0;
	for (uint32_t i = 0; i < textData->numberOfLines; ++i)
	{
		bool isLast = i + 1 == textData->numberOfLines;
		ZelPoint2d origin = ZelImageTextData_getOriginForLineIndex(textData, i);
		uint32_t length = textData->lineLengths[i];
		// Lines are tried from the top, so the first whose lower edge lies below the point is
		// taken. Points above the text fall to the first line, points below it to the last.
		if (!isLast && !(point.y > origin.y))
		{
			first += length + 1;
			continue;
		}
		uint32_t afterLine = first + length + (isLast ? 1 : 0);
		if (point.x < origin.x)
			return first;
		if (point.x > origin.x + textData->lineRectangles[i].size.x || length == 0)
			return afterLine;
		double x = origin.x;
		for (uint32_t j = 0; j < length; ++j)
		{
			double advance = textData->advances[first + j];
			// A character's left half selects its own slot, its right half the next one. With
			// advances 7 and 8 from x = 0, a point at 3 gives slot 0 and one at 4 gives slot 1.
			if (x + advance * 0.5 > point.x)
				return first + j;
			x += advance;
		}
		return afterLine;
	}
	return textData->numberOfSlots;
}

} // extern "C"
