/* Fonts of the text layer: names matched to font files with fontconfig, each file loaded once into
 * a shared FreeType and HarfBuzz face, and the metrics of a face at a pixel size. */
#include "platform/text/face.h"

#include FT_OUTLINE_H
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>

namespace zel::text_raster
{
namespace
{
// Turns a font name or a character into a shared Face and checks that face at the wanted size.
// Font::match and Font::fallbackFor look in the registry's maps first, ask fontconfig on a miss,
// store the answer even when nothing was found, and pass the file to loadFace. All of that happens
// under the registry's mutex. The size check comes after the mutex is released, because SizedFace
// takes the face's own lock. Metrics and glyph loading then go through SizedFace, while character
// lookup needs just the immutable HarfBuzz face and no lock.
struct FontFile
{
	std::string path;
	int index = 0;
	// The index counts as well as the path, since one collection file holds several faces: index 0
	// and index 1 of the same path are separate keys.
	bool operator<(const FontFile &other) const
	{
		return path != other.path ? path < other.path : index < other.index;
	}
};

/* Everything here lives for the process: faces are handed out as long-lived shared pointers, and
 * FreeType's library must outlast them. The mutex serialises fontconfig, FT_New_Face and the maps. */
struct Registry
{
	std::mutex mutex;
	FT_Library library = nullptr;
	// An empty optional records a name that matched nothing, so fontconfig is not asked again.
	std::map<std::string, std::optional<FontFile>> fileByName;
	// Keyed by character alone; the size and the font that asked play no part, so fallbackFor
	// checks both on each call.
	std::map<uint32_t, std::optional<FontFile>> fallbackByCodePoint;
	// Names that lead to the same file and index get the same Face, which is why comparing face
	// pointers is enough to tell whether two fonts share a face.
	std::map<FontFile, std::shared_ptr<Face>> faceByFile;
};
Registry &registry()
{
	// Initialised once even when threads race here, and never deleted, so no destructor runs at
	// exit while fonts are still in use. If FreeType fails to start, library stays null and
	// loadFace yields null for each file.
	static Registry *r = [] {
		auto *made = new Registry;
		if (FT_Init_FreeType(&made->library))
			made->library = nullptr;
		return made;
	}();
	return *r;
}

// The path belongs to the pattern; copying it into FontFile lets callers destroy the pattern
// afterwards. A pattern without an index leaves it at 0.
std::optional<FontFile> fileOf(FcPattern *font)
{
	FcChar8 *path = nullptr;
	int index = 0;
	if (!font || FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch || !path)
		return std::nullopt;
	FcPatternGetInteger(font, FC_INDEX, 0, &index);
	return FontFile{reinterpret_cast<const char *>(path), index};
}

/* The first installed font whose `property` is exactly `value` (fontconfig ignores case). */
std::optional<FontFile> listExactly(const char *property, const std::string &value)
{
	FcPattern *pattern = FcPatternCreate();
	FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8 *>(value.c_str()));
	// Asks for just the two properties that fileOf reads.
	FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
	FcFontSet *fonts = FcFontList(nullptr, pattern, objects);
	std::optional<FontFile> found;
	if (fonts && fonts->nfont > 0)
		found = fileOf(fonts->fonts[0]);
	if (fonts)
		FcFontSetDestroy(fonts);
	FcObjectSetDestroy(objects);
	FcPatternDestroy(pattern);
	return found;
}

/* fontconfig's best match for a family and optional style, its aliases and defaults applied. */
std::optional<FontFile> bestMatch(const std::string &family, const std::string &style)
{
	FcPattern *pattern = FcPatternCreate();
	FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
	if (!style.empty())
		FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8 *>(style.c_str()));
	FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result = FcResultNoMatch;
	FcPattern *font = FcFontMatch(nullptr, pattern, &result);
	std::optional<FontFile> found = fileOf(font);
	if (font)
		FcPatternDestroy(font);
	FcPatternDestroy(pattern);
	return found;
}

// Exact names are tried first because FcFontMatch settles for a near font and would hide that a
// name was not found. The split is at the last dash: "Noto-Sans-Bold" becomes family "Noto-Sans",
// style "Bold". A dash at either end does not split, so neither part is ever empty.
std::optional<FontFile> findFile(const std::string &name)
{
	if (name.empty())
		return bestMatch("sans-serif", "");
	if (auto exact = listExactly(FC_POSTSCRIPT_NAME, name))
		return exact;
	if (auto exact = listExactly(FC_FULLNAME, name))
		return exact;
	size_t dash = name.rfind('-');
	if (dash != std::string::npos && dash > 0 && dash + 1 < name.size())
		return bestMatch(name.substr(0, dash), name.substr(dash + 1));
	return bestMatch(name, "");
}

/* fontconfig's best font among those that have the character. */
std::optional<FontFile> findFallback(uint32_t codePoint)
{
	FcPattern *pattern = FcPatternCreate();
	FcCharSet *characters = FcCharSetCreate();
	FcCharSetAddChar(characters, codePoint);
	FcPatternAddCharSet(pattern, FC_CHARSET, characters);
	FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result = FcResultNoMatch;
	FcPattern *font = FcFontMatch(nullptr, pattern, &result);
	FcCharSet *covered = nullptr;
	std::optional<FontFile> found;
	// The best match may still lack the character, so its own character set is checked before the
	// font is accepted. That set belongs to the pattern and is not destroyed here.
	if (font && FcPatternGetCharSet(font, FC_CHARSET, 0, &covered) == FcResultMatch &&
		FcCharSetHasChar(covered, codePoint))
		found = fileOf(font);
	if (font)
		FcPatternDestroy(font);
	FcCharSetDestroy(characters);
	FcPatternDestroy(pattern);
	return found;
}

// The caller must hold the registry's mutex. May return null, which leaves the font invalid.
std::shared_ptr<Face> loadFace(Registry &r, const FontFile &file)
{
	auto known = r.faceByFile.find(file);
	if (known != r.faceByFile.end())
		return known->second;
	std::shared_ptr<Face> face;
	FT_Face ft = nullptr;
	if (r.library && !FT_New_Face(r.library, file.path.c_str(), file.index, &ft))
	{
		hb_blob_t *blob = hb_blob_create_from_file(file.path.c_str());
		face = std::make_shared<Face>();
		face->file = file.path;
		face->ft = ft;
		face->hb = hb_face_create(blob, file.index);
		// The HarfBuzz face holds its own reference to the blob, so this drops just the local one.
		hb_blob_destroy(blob);
	}
	// A file that cannot be loaded is remembered too, so it is not tried again.
	r.faceByFile.emplace(file, face);
	return face;
}
} // namespace

Font Font::match(std::string_view name, double pixelSize)
{
	Font font;
	font.pixelSize_ = pixelSize > 0 ? pixelSize : 12;
	Registry &r = registry();
	{
		std::lock_guard guard(r.mutex);
		std::string key(name);
		auto known = r.fileByName.find(key);
		if (known == r.fileByName.end())
			known = r.fileByName.emplace(key, findFile(key)).first;
		if (known->second)
			font.face_ = loadFace(r, *known->second);
	}
	// Runs for cached faces too, because a face that accepts one size may refuse another, as one
	// with fixed bitmap sizes does.
	if (font.face_ && !SizedFace(font).isValid())
		font.face_ = nullptr;
	return font;
}

Font Font::fallbackFor(uint32_t codePoint) const
{
	Font font;
	font.pixelSize_ = pixelSize_;
	Registry &r = registry();
	{
		std::lock_guard guard(r.mutex);
		auto known = r.fallbackByCodePoint.find(codePoint);
		if (known == r.fallbackByCodePoint.end())
			known = r.fallbackByCodePoint.emplace(codePoint, findFallback(codePoint)).first;
		if (known->second)
			font.face_ = loadFace(r, *known->second);
	}
	// Getting the same face back is no help to the caller, which already lacks the character
	// there.
	if (font.face_ && (font.face_ == face_ || !font.hasGlyphFor(codePoint) || !SizedFace(font).isValid()))
		font.face_ = nullptr;
	return font;
}

bool Font::hasGlyphFor(uint32_t codePoint) const
{
	if (!face_)
		return false;
	hb_font_t *font = hb_font_create(face_->hb);
	hb_codepoint_t glyph = 0;
	bool has = hb_font_get_nominal_glyph(font, codePoint, &glyph);
	hb_font_destroy(font);
	return has;
}

std::string_view Font::file() const
{
	return face_ ? std::string_view(face_->file) : std::string_view();
}

FontMetrics Font::metrics() const
{
	FontMetrics m;
	if (!face_)
		return m;
	SizedFace face(*this);
	if (!face.isValid())
		return m;
	if (FT_IS_SCALABLE(face.get()))
	{
		// Design units become pixels: at 16 pixels with 2048 units per em, an ascender of 1901
		// gives 14.85 and a descender of -483 gives a positive 3.77.
		double scale = pixelSize_ / face->units_per_EM;
		m.ascent = face->ascender * scale;
		m.descent = -face->descender * scale;
		// A face whose height is less than ascent plus descent gets zero leading, not a negative
		// one.
		m.leading = std::max(0.0, face->height * scale - m.ascent - m.descent);
		m.underlinePosition = face->underline_position * scale;
		m.underlineThickness = face->underline_thickness * scale;
	}
	else
	{
		// Bitmap faces have no design units to scale, so this reads the size SizedFace has just
		// set, in 1/64 pixel. The underline is derived: halfway down the descent, and 1/14 of the
		// size thick but at least one pixel, so 2 at 28 pixels and 1 at 12.
		const FT_Size_Metrics &size = face->size->metrics;
		m.ascent = size.ascender / 64.0;
		m.descent = -size.descender / 64.0;
		m.leading = std::max(0.0, size.height / 64.0 - m.ascent - m.descent);
		m.underlinePosition = -m.descent * 0.5;
		m.underlineThickness = std::max(1.0, pixelSize_ / 14);
	}
	return m;
}

// The font must be valid, since its face is dereferenced. face_ is declared before guard_ and so
// is ready when the lock is taken. The lock is not recursive: a thread must not make a second
// SizedFace for a face it already holds.
SizedFace::SizedFace(const Font &font) : face_(*font.face()), guard_(face_.lock)
{
	// FreeType takes 1/64 points, and at 72 dpi a point is a pixel: 12 pixels become 768. The
	// range is tested before the cast, which would be undefined for a value that does not fit;
	// sizes that round to 0 are refused.
	double size = std::round(font.pixelSize() * 64);
	isValid_ = size >= 1 && size < 0x7fffffff && !FT_Set_Char_Size(face_.ft, 0, FT_F26Dot6(size), 72, 72);
}

// The outline stays in the slot until the next load on this face, so use it before loading another
// glyph.
bool loadGlyph(const SizedFace &face, uint32_t glyph)
{
	return !FT_Load_Glyph(face.get(), glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) &&
		   face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}
} // namespace zel::text_raster
