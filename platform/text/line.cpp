/* Laying out one line: HarfBuzz shapes the UTF-16 units (so clusters are UTF-16 positions), the
 * clusters' advances give the caret offsets, and FreeType's unhinted outlines give the ink bounds.
 * Characters the font lacks are shaped in runs of a fallback font that fontconfig finds. */
#include "platform/text/face.h"

#include FT_OUTLINE_H
#include FT_BBOX_H

#include <algorithm>
#include <cmath>
#include <string>

namespace zel::text_raster
{
namespace
{
/* HarfBuzz positions come in 1/Precision pixel. */
constexpr double Precision = 1024;

bool isWhiteSpace(char16_t unit)
{
	return unit == 0x20 || (unit >= 0x09 && unit <= 0x0d) || unit == 0x85 || unit == 0xa0 || unit == 0x1680 ||
		   (unit >= 0x2000 && unit <= 0x200a) || unit == 0x2028 || unit == 0x2029 || unit == 0x202f ||
		   unit == 0x205f || unit == 0x3000;
}

bool isTrailSurrogate(char16_t unit)
{
	return unit >= 0xdc00 && unit <= 0xdfff;
}

uint32_t codePointAt(std::u16string_view text, size_t i)
{
	char16_t unit = text[i];
	if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.size() && isTrailSurrogate(text[i + 1]))
		return 0x10000 + ((unit - 0xd800u) << 10) + (text[i + 1] - 0xdc00u);
	return unit;
}

/* Whether the caret may stop before unit i: not inside a surrogate pair, not before a mark. */
bool isCaretStop(std::u16string_view text, size_t i)
{
	if (isTrailSurrogate(text[i]) && i > 0 && text[i - 1] >= 0xd800 && text[i - 1] <= 0xdbff)
		return false;
	switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), codePointAt(text, i)))
	{
	case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
	case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
	case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
		return false;
	default:
		return true;
	}
}

struct Shaped
{
	std::vector<double> clusterAdvance; // by a cluster's first unit; 0 elsewhere
	std::vector<bool> isClusterStart;
};

/* Which of the line's fonts shows each unit: the line's own where it has the glyph, else the first
 * fallback that has it; marks, joiners, white space and surrogate halves go with what precedes. */
std::vector<uint32_t> chooseFonts(std::u16string_view units, Line &line)
{
	std::vector<uint32_t> fontOf(units.size(), 0);
	hb_font_t *own = hb_font_create(line.fonts[0].face()->hb);
	for (size_t i = 0; i < units.size(); ++i)
	{
		uint32_t codePoint = codePointAt(units, i);
		if (i > 0 && (!isCaretStop(units, i) || codePoint == 0x200c || codePoint == 0x200d))
		{
			fontOf[i] = fontOf[i - 1];
			continue;
		}
		hb_codepoint_t glyph = 0;
		if (isWhiteSpace(units[i]) || hb_font_get_nominal_glyph(own, codePoint, &glyph))
			continue;
		Font fallback = line.fonts[0].fallbackFor(codePoint);
		if (!fallback.isValid())
			continue;
		auto known = std::find_if(line.fonts.begin(), line.fonts.end(),
								  [&](const Font &font) { return font.face() == fallback.face(); });
		fontOf[i] = uint32_t(known - line.fonts.begin());
		if (known == line.fonts.end())
			line.fonts.push_back(fallback);
	}
	hb_font_destroy(own);
	return fontOf;
}

/* Shapes units [begin, end) in one font, the rest of the line as context, from pen onwards. */
void shapeRun(std::u16string_view units, size_t begin, size_t end, uint32_t fontIndex, double extraSpacing,
			  double &pen, Shaped &shaped, Line &line)
{
	const Font &font = line.fonts[fontIndex];
	hb_font_t *hbFont = hb_font_create(font.face()->hb);
	int scale = int(std::lround(font.pixelSize() * Precision));
	hb_font_set_scale(hbFont, scale, scale);
	hb_buffer_t *buffer = hb_buffer_create();
	hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(units.data()), int(units.size()),
						unsigned(begin), int(end - begin));
	hb_buffer_guess_segment_properties(buffer);
	hb_shape(hbFont, buffer, nullptr, 0);

	unsigned count = 0;
	const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
	const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, &count);
	for (unsigned i = 0; i < count; ++i)
	{
		uint32_t cluster = std::clamp<uint32_t>(infos[i].cluster, uint32_t(begin), uint32_t(end - 1));
		line.glyphs.push_back({fontIndex, infos[i].codepoint, pen + positions[i].x_offset / Precision,
							   positions[i].y_offset / Precision});
		double advance = positions[i].x_advance / Precision;
		// The extra spacing follows each cluster, after its last glyph in visual order.
		if (i + 1 == count || infos[i + 1].cluster != infos[i].cluster)
			advance += extraSpacing;
		pen += advance;
		shaped.clusterAdvance[cluster] += advance;
		shaped.isClusterStart[cluster] = true;
	}
	hb_buffer_destroy(buffer);
	hb_font_destroy(hbFont);
}

Shaped shape(std::u16string_view text, double extraSpacing, Line &line)
{
	Shaped shaped{std::vector<double>(text.size(), 0.0), std::vector<bool>(text.size(), false)};
	// Line breaks never reach here; other control characters would show as missing glyphs.
	std::u16string units(text);
	for (char16_t &unit : units)
		if (unit < 0x20 || unit == 0x7f)
			unit = u' ';
	std::vector<uint32_t> fontOf = chooseFonts(units, line);
	double pen = 0;
	for (size_t begin = 0; begin < units.size();)
	{
		size_t end = begin + 1;
		while (end < units.size() && fontOf[end] == fontOf[begin])
			++end;
		shapeRun(units, begin, end, fontOf[begin], extraSpacing, pen, shaped, line);
		begin = end;
	}
	return shaped;
}

/* Offsets in logical order: each cluster's advance is shared evenly among its caret stops. */
void placeCarets(std::u16string_view text, const Shaped &shaped, Line &line)
{
	line.caretOffsets.assign(text.size() + 1, 0.0);
	double pen = 0;
	size_t last = 0; // end of the last unit that is not white space
	for (size_t begin = 0; begin < text.size();)
	{
		size_t end = begin + 1;
		while (end < text.size() && !shaped.isClusterStart[end])
			++end;
		size_t stops = 0;
		for (size_t i = begin; i < end; ++i)
			stops += i == begin || isCaretStop(text, i);
		double advance = shaped.clusterAdvance[begin];
		size_t stop = 0;
		for (size_t i = begin; i < end; ++i)
		{
			if (i == begin || isCaretStop(text, i))
				line.caretOffsets[i] = pen + advance * double(stop++) / double(stops);
			else
				line.caretOffsets[i] = line.caretOffsets[i - 1];
			if (!isWhiteSpace(text[i]))
				last = end;
		}
		pen += advance;
		begin = end;
	}
	line.caretOffsets[text.size()] = pen;
	line.typographicWidth = line.caretOffsets[last];
	line.trailingWhiteSpaceWidth = pen - line.typographicWidth;
}

void measureInk(Line &line)
{
	bool hasInk = false;
	double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
	forEachOutline(line, [&](const SizedFace &face, const PlacedGlyph &glyph) {
		FT_BBox box;
		FT_Outline_Get_BBox(&face->glyph->outline, &box);
		double left = glyph.x + box.xMin / 64.0, right = glyph.x + box.xMax / 64.0;
		double bottom = glyph.y + box.yMin / 64.0, top = glyph.y + box.yMax / 64.0;
		x0 = hasInk ? std::min(x0, left) : left;
		x1 = hasInk ? std::max(x1, right) : right;
		y0 = hasInk ? std::min(y0, bottom) : bottom;
		y1 = hasInk ? std::max(y1, top) : top;
		hasInk = true;
	});
	if (hasInk)
		line.imageBounds = {x0, y0, x1 - x0, y1 - y0};
}
} // namespace

Line layOutLine(const Font &font, std::u16string_view text, double extraSpacing)
{
	Line line;
	line.caretOffsets.assign(text.size() + 1, 0.0);
	line.fonts.push_back(font);
	if (text.empty() || !font.isValid())
		return line;
	Shaped shaped = shape(text, extraSpacing, line);
	placeCarets(text, shaped, line);
	measureInk(line);
	return line;
}
} // namespace zel::text_raster
