/* Inside the text layer: a loaded font file shared by every Font of it, and the lock through which
 * one thread at a time sets its size and loads its glyphs. */
#ifndef ZEL_PLATFORM_TEXT_FACE_H
#define ZEL_PLATFORM_TEXT_FACE_H

#include "platform/text/text_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <mutex>
#include <string>

namespace zel::text_raster
{
/* Kept for the process's life once loaded. HarfBuzz's face is immutable and shared freely; the
 * FreeType face holds the current size and glyph slot, so it is used only under `lock`. */
struct Face
{
	std::string file;
	FT_Face ft = nullptr;
	hb_face_t *hb = nullptr;
	std::mutex lock;
};

/* The FreeType face under its lock, set to a font's size. */
class SizedFace
{
public:
	explicit SizedFace(const Font &font);
	/* False when FreeType refused the size. */
	bool isValid() const { return isValid_; }
	FT_Face operator->() const { return face_.ft; }
	FT_Face get() const { return face_.ft; }

private:
	Face &face_;
	std::lock_guard<std::mutex> guard_;
	bool isValid_;
};

/* Loads an unhinted outline glyph into the face's slot; false when there is none. */
bool loadGlyph(const SizedFace &face, uint32_t glyph);

/* Calls visit(face, glyph) for each glyph of the line that has an outline, loaded into the slot
 * of its font's face, one font (and one lock) at a time. */
template <typename Visit> void forEachOutline(const Line &line, Visit visit)
{
	for (uint32_t f = 0; f < line.fonts.size(); ++f)
	{
		SizedFace face(line.fonts[f]);
		if (!face.isValid())
			continue;
		for (const PlacedGlyph &glyph : line.glyphs)
			if (glyph.font == f && loadGlyph(face, glyph.id) && face->glyph->outline.n_points > 0)
				visit(face, glyph);
	}
}
} // namespace zel::text_raster

#endif
