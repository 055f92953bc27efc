/* The font port type: its JSON form, summary, comparisons and the reference on its name. */
#include "type/font.h"

#include "platform/heap/ZelHeap.h"
#include "runtime/log.h"
#include "type/real.h"
#include "type/type.h"

#include <cstdlib>
#include <cstring>

// Builds, reads, writes, prints and orders font descriptions that are passed by value. Reading
// starts from a full set of defaults and replaces the members that are present; writing puts out
// all seven. Copies of the struct share one counted name, so retaining or releasing a font acts on
// that name alone. Equality and order both cover every field, and text and alignment are handled
// through the functions of their own types.
ZEL_MODULE_DETAILS(ZelFont,
	"{ \"title\" : \"Font\", \"description\" : \"A font description: family, style, point size, underline.\", "
	"\"keywords\" : [ \"text\", \"style\", \"bold\", \"italic\", \"sans\", \"serif\", \"monospace\", \"kerning\", "
	"\"spacing\", \"double-space\", \"alignment\", \"left\", \"center\", \"right\" ], \"version\" : \"1.0.0\", "
	"\"dependencies\" : [ \"ZelBoolean\", \"ZelColor\", \"ZelHorizontalAlignment\", \"ZelInteger\", \"ZelReal\", "
	"\"ZelText\" ] }")

// The paragraph alignments a font's JSON may name, by value.
static const char *const alignmentKeys[] = {"left", "center", "right"};

// The braces fill the struct by position, so they must follow its field order; the two spacings
// are both doubles, and swapping them would still compile.
extern "C" ZelFont ZelFont_make(ZelText fontName, double pointSize, ZelBoolean underline, ZelColor color,
								ZelHorizontalAlignment alignment, double characterSpacing, double lineSpacing)
{
	return {fontName, pointSize, underline, color, alignment, characterSpacing, lineSpacing};
}

// Any JSON but null is read by its text (a number as its digits), so a wrong value is logged.
static ZelHorizontalAlignment alignmentFromJson(json_object *js)
{
	// json-c hands JSON null over as a null pointer, which has no text to compare; it gives left
	// without a log line.
	if (!js)
		return ZelHorizontalAlignment_Left;
	const char *text = json_object_get_string(js);
	// The index is the alignment's number, so the bound must equal the length of alignmentKeys:
	// "right" fails at 0 and 1 and returns 2.
	for (ZelHorizontalAlignment a = 0; a < 3; ++a)
		if (strcmp(text, alignmentKeys[a]) == 0)
			return a;
	ZEL_LOG("no alignment for [%s]", text);
	return ZelHorizontalAlignment_Left;
}

// A null js or one that is not an object finds no members and gives the defaults. Each member is
// borrowed from js, so none is put here.
extern "C" ZelFont ZelFont_makeFromJson(json_object *js)
{
	// These values stand for absent members only; a member present as null still goes to its
	// type's reader.
	ZelFont font = {nullptr, 0, false, {1, 1, 1, 1}, ZelHorizontalAlignment_Left, 1, 1};
	json_object *member;
	if (json_object_object_get_ex(js, "fontName", &member))
		font.fontName = ZelText_makeFromJson(member);
	if (json_object_object_get_ex(js, "pointSize", &member))
		font.pointSize = ZelReal_makeFromJson(member);
	if (json_object_object_get_ex(js, "underline", &member))
		font.underline = ZelBoolean_makeFromJson(member);
	if (json_object_object_get_ex(js, "color", &member))
		font.color = ZelColor_makeFromJson(member);
	if (json_object_object_get_ex(js, "alignment", &member))
		font.alignment = alignmentFromJson(member);
	if (json_object_object_get_ex(js, "characterSpacing", &member))
		font.characterSpacing = ZelReal_makeFromJson(member);
	if (json_object_object_get_ex(js, "lineSpacing", &member))
		font.lineSpacing = ZelReal_makeFromJson(member);
	return font;
}

// An alignment that is none of the three writes as the horizontal alignment's fallback, left.
extern "C" json_object *ZelFont_getJson(ZelFont font)
{
	json_object *js = json_object_new_object();
	// Adding a member hands its reference to js, so the caller puts only js. The names must stay
	// those that ZelFont_makeFromJson looks up.
	json_object_object_add(js, "fontName", ZelText_getJson(font.fontName));
	json_object_object_add(js, "pointSize", ZelReal_getJson(font.pointSize));
	json_object_object_add(js, "underline", ZelBoolean_getJson(font.underline));
	json_object_object_add(js, "color", ZelColor_getJson(font.color));
	json_object_object_add(js, "alignment", ZelHorizontalAlignment_getJson(font.alignment));
	json_object_object_add(js, "characterSpacing", ZelReal_getJson(font.characterSpacing));
	json_object_object_add(js, "lineSpacing", ZelReal_getJson(font.lineSpacing));
	return js;
}

extern "C" char *ZelFont_getSummary(ZelFont font)
{
	char *color = ZelColor_getShortSummary(font.color);
	// The alignment's JSON key serves as the word in the summary: value 2 gives "right-aligned".
	json_object *alignment = ZelHorizontalAlignment_getJson(font.alignment);
	char *summary = ZelText_format(
		"%s %gpt<ul><li>color %s</li>%s<li>%s-aligned</li><li>character spacing: %g</li><li>line spacing: %g</li></ul>",
		font.fontName ? font.fontName : "(no font)", font.pointSize, color, font.underline ? "<li>underlined</li>" : "",
		json_object_get_string(alignment), font.characterSpacing, font.lineSpacing);
	// The key's text belongs to this object, so it is put only after the summary has been
	// formatted.
	json_object_put(alignment);
	free(color);
	return summary;
}

ZEL_TYPE_STRING_MEMBERS(ZelFont)

extern "C" void ZelFont_retain(ZelFont font)
{
	ZelRetain(font.fontName);
}

extern "C" void ZelFont_release(ZelFont font)
{
	ZelRelease(font.fontName);
}

// A field added to the struct must be added here and in ZelFont_isLessThan, or fonts that differ
// only in it would count as the same.
extern "C" bool ZelFont_areEqual(ZelFont a, ZelFont b)
{
	return ZelText_areEqual(a.fontName, b.fontName) && ZelReal_areEqual(a.pointSize, b.pointSize) &&
		   a.underline == b.underline && ZelColor_areEqual(a.color, b.color) && a.alignment == b.alignment &&
		   ZelReal_areEqual(a.characterSpacing, b.characterSpacing) && ZelReal_areEqual(a.lineSpacing, b.lineSpacing);
}

// A later field decides only when all earlier ones tie: with equal names, 12pt comes before 14pt
// whatever the colours are.
extern "C" bool ZelFont_isLessThan(ZelFont a, ZelFont b)
{
	if (!a.fontName != !b.fontName)
		return !a.fontName;
	// If neither font has a name, the names tie and strcmp, which needs two strings, is skipped.
	if (a.fontName && b.fontName)
	{
		int order = strcmp(a.fontName, b.fontName);
		if (order)
			return order < 0;
	}
	// Testing both directions lets equal sizes fall through to the next field.
	if (a.pointSize < b.pointSize)
		return true;
	if (a.pointSize > b.pointSize)
		return false;
	if (a.underline != b.underline)
		return a.underline < b.underline;
	// The colour order is asked both ways, since a single false could mean either equal or
	// greater.
	if (ZelColor_isLessThan(a.color, b.color))
		return true;
	if (ZelColor_isLessThan(b.color, a.color))
		return false;
	if (a.alignment != b.alignment)
		return a.alignment < b.alignment;
	if (a.characterSpacing < b.characterSpacing)
		return true;
	if (a.characterSpacing > b.characterSpacing)
		return false;
	return a.lineSpacing < b.lineSpacing;
}
