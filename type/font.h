/* The font port type: how text is to be drawn (font name, size, underline, colour, paragraph
 * alignment, character and line spacing). Text images key their cache on it. */
#ifndef ZEL_TYPE_FONT_H
#define ZEL_TYPE_FONT_H

#include "type/boolean.h"
#include "type/color.h"
#include "type/enumerations.h"
#include "type/text.h"

#include <json-c/json.h>
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* fontName is the only heap part; NULL means no font named. */
typedef struct
{
	ZelText fontName;
	double pointSize;
	ZelBoolean underline;
	ZelColor color;
	ZelHorizontalAlignment alignment;
	double characterSpacing;
	double lineSpacing;
} ZelFont;

/* Nothing is retained. */
ZelFont ZelFont_make(ZelText fontName, double pointSize, ZelBoolean underline, ZelColor color,
					 ZelHorizontalAlignment alignment, double characterSpacing, double lineSpacing);

ZelFont ZelFont_makeFromJson(json_object *js);
json_object *ZelFont_getJson(ZelFont font);
char *ZelFont_getSummary(ZelFont font);
ZelFont ZelFont_makeFromString(const char *jsonText);
char *ZelFont_getString(ZelFont font);
void ZelFont_retain(ZelFont font);
void ZelFont_release(ZelFont font);
bool ZelFont_areEqual(ZelFont a, ZelFont b);
/* Field by field; names compare byte by byte, no name first. */
bool ZelFont_isLessThan(ZelFont a, ZelFont b);

extern char *ZelFont__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
