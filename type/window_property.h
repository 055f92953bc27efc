/* The window-property port type: one setting for a graphics window (title, full screen, position,
 * size, aspect ratio, resizability, cursor), a tagged record of which only its kind's fields count. */
#ifndef ZEL_TYPE_WINDOW_PROPERTY_H
#define ZEL_TYPE_WINDOW_PROPERTY_H

#include "type/boolean.h"
#include "type/enumerations.h"
#include "type/integer.h"
#include "type/real.h"
#include "type/screen.h"
#include "type/text.h"

#include <json-c/json.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t ZelWindowPropertyType;
enum
{
	ZelWindowProperty_None = -1,
	ZelWindowProperty_Title = 0,
	ZelWindowProperty_FullScreen = 1,
	ZelWindowProperty_Position = 2,
	ZelWindowProperty_Size = 3,
	ZelWindowProperty_AspectRatio = 4,
	ZelWindowProperty_AspectRatioReset = 5,
	ZelWindowProperty_Resizable = 6,
	ZelWindowProperty_Cursor = 7,
};

typedef struct
{
	ZelWindowPropertyType type;
	ZelText title;
	ZelBoolean fullScreen;
	ZelScreen screen;
	ZelCoordinateUnit unit;
	ZelInteger left;
	ZelInteger top;
	ZelInteger width;
	ZelInteger height;
	ZelReal aspectRatio; /* width / height */
	ZelBoolean resizable;
	ZelCursor cursor;
} ZelWindowProperty;

/* The first of "title", "fullScreen", "left", "width", "aspectRatio", "aspectRatioReset", "resizable",
 * "cursor" present decides the kind; "unit" is read whatever the kind. None of them: kind -1. */
ZelWindowProperty ZelWindowProperty_makeFromJson(json_object *js);
json_object *ZelWindowProperty_getJson(ZelWindowProperty property);
char *ZelWindowProperty_getSummary(ZelWindowProperty property);
ZelWindowProperty ZelWindowProperty_makeFromString(const char *jsonText);
char *ZelWindowProperty_getString(ZelWindowProperty property);
/* The title and the screen's name, whatever the kind. */
void ZelWindowProperty_retain(ZelWindowProperty property);
void ZelWindowProperty_release(ZelWindowProperty property);

extern char *ZelWindowProperty__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
