/* The anchor port type: which of nine points of a thing a position refers to, from a horizontal
 * and a vertical alignment. */
#ifndef ZEL_TYPE_ANCHOR_H
#define ZEL_TYPE_ANCHOR_H

#include "type/enumerations.h"

#include <json-c/json.h>
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct
{
	ZelHorizontalAlignment horizontalAlignment;
	ZelVerticalAlignment verticalAlignment;
} ZelAnchor;

ZelAnchor ZelAnchor_make(ZelHorizontalAlignment horizontalAlignment, ZelVerticalAlignment verticalAlignment);
ZelAnchor ZelAnchor_makeFromJson(json_object *js);
json_object *ZelAnchor_getJson(ZelAnchor anchor);
char *ZelAnchor_getSummary(ZelAnchor anchor);
ZelAnchor ZelAnchor_makeFromString(const char *jsonText);
char *ZelAnchor_getString(ZelAnchor anchor);
void ZelAnchor_retain(ZelAnchor anchor);
void ZelAnchor_release(ZelAnchor anchor);
bool ZelAnchor_areEqual(ZelAnchor a, ZelAnchor b);

extern char *ZelAnchor__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
