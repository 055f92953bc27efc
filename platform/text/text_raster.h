/* Text layout and rasterising for text images, on fontconfig, HarfBuzz and FreeType: fonts matched
 * by name at a pixel size, one line of UTF-16 shaped at a time (caret offsets per UTF-16 unit), and
 * shaped lines drawn into a premultiplied 8-bit RGBA bitmap whose first row is its bottom one. */
#ifndef ZEL_PLATFORM_TEXT_RASTER_H
#define ZEL_PLATFORM_TEXT_RASTER_H

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zel::text_raster
{
struct Face;

/* Pixels at the font's size; ascent and descent are both positive, the underline's position is
 * the centre of its stroke, below the baseline when negative. */
struct FontMetrics
{
	double ascent = 0;
	double descent = 0;
	double leading = 0;
	double underlinePosition = 0;
	double underlineThickness = 0;
};

/* A face at a pixel size; copies share the face. Safe to use from any thread. */
class Font
{
public:
	/* The face named by a PostScript name ("DejaVuSans-Bold"), a full name ("DejaVu Sans Bold"),
	 * "Family-Style" or a family, else the closest fontconfig finds; the empty name gives the
	 * default sans-serif. A size that is not positive gives 12 pixels. Invalid when no font file
	 * of the system can be loaded at that size. */
	static Font match(std::string_view name, double pixelSize);
	/* A font of the system at this size that has a glyph for the character, for text that this
	 * one cannot show; invalid when there is none. */
	Font fallbackFor(uint32_t codePoint) const;
	/* Whether the face maps the character to a glyph. */
	bool hasGlyphFor(uint32_t codePoint) const;

	bool isValid() const { return face_ != nullptr; }
	double pixelSize() const { return pixelSize_; }
	FontMetrics metrics() const;
	/* The font file the name matched, for diagnostics and tests; empty when invalid. */
	std::string_view file() const;

	const std::shared_ptr<Face> &face() const { return face_; }

private:
	std::shared_ptr<Face> face_;
	double pixelSize_ = 0;
};

struct Rect
{
	double x = 0, y = 0, width = 0, height = 0;
};

/* A glyph of one of the line's fonts, placed relative to the line's origin on the baseline, y up. */
struct PlacedGlyph
{
	uint32_t font;
	uint32_t id;
	double x, y;
};

/* One line, laid out left to right from its origin. */
struct Line
{
	std::vector<Font> fonts; // the line's font first, then those it fell back on
	std::vector<PlacedGlyph> glyphs;
	/* Offset of the caret before each UTF-16 unit, and at the end (one more entry than units). A
	 * ligature's width is shared among its characters; combining marks and the second half of a
	 * surrogate pair sit at the offset of the character before them. */
	std::vector<double> caretOffsets;
	double typographicWidth = 0;       // up to the end of the last character that is not white space
	double trailingWhiteSpaceWidth = 0; // the rest of the advances
	Rect imageBounds;                   // the glyphs' ink, y up from the baseline; zero without ink
};

/* Shapes a line (no line breaks in it: control characters are laid out as spaces); characters that
 * the font lacks come from a fallback font; each character cluster's advance grows by
 * `extraSpacing` pixels. */
Line layOutLine(const Font &font, std::u16string_view text, double extraSpacing);

/* A premultiplied RGBA bitmap, 8 bits per component, rows tightly packed from the bottom row up,
 * transparent at first. Coordinates are pixels from its bottom-left corner, y up. */
class Bitmap
{
public:
	/* Holds no pixels when width × height × 4 bytes cannot be allocated. */
	Bitmap(uint32_t width, uint32_t height);
	~Bitmap();
	Bitmap(const Bitmap &) = delete;
	Bitmap &operator=(const Bitmap &) = delete;

	bool isValid() const { return pixels_ != nullptr; }
	uint32_t width() const { return width_; }
	uint32_t height() const { return height_; }
	const unsigned char *pixels() const { return pixels_; }
	/* Hands the pixels over; the caller frees them with free(). */
	unsigned char *release();

	/* Draws the line with its origin at (x, y) over what is there (source over), in a colour whose
	 * components (0 to 1) are not premultiplied, underlined across its whole advance when asked. */
	void drawLine(const Line &line, double x, double y, const float rgba[4], bool underline);

private:
	void blend(int64_t column, int64_t row, double coverage, const double premultiplied[4]);

	uint32_t width_, height_;
	unsigned char *pixels_;
};
} // namespace zel::text_raster

#endif
