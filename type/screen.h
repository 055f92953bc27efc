/* The screen port type: a request that names a display by role or identity, or the realized
 * description of an attached one. The attached screens are a mirror that the window shell's GUI
 * thread keeps current, so requests realize on any thread without touching the toolkit. */
#ifndef ZEL_TYPE_SCREEN_H
#define ZEL_TYPE_SCREEN_H

#include "type/integer.h"
#include "type/point.h"
#include "type/text.h"

#include "type/list/instances.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t ZelScreenType;
enum
{
	ZelScreenType_Active = 0,
	ZelScreenType_Primary = 1,
	ZelScreenType_Secondary = 2,
	ZelScreenType_MatchId = 3,
	ZelScreenType_MatchName = 4,
};

typedef struct
{
	ZelScreenType type;
	ZelInteger id; /* the display identifier; -1 when not given */
	ZelText name;  /* match-name: the text to look for; realized: the display's product name */
	bool isRealized;
	/* Realized only. The frame's origin with y up from the bottom of the primary screen, and its
	 * size, in points; the resolution in dots per inch. */
	ZelPoint2d topLeft;
	ZelInteger width;
	ZelInteger height;
	ZelInteger dpiHorizontal;
	ZelInteger dpiVertical;
} ZelScreen;

ZelScreen ZelScreen_makeFromJson(json_object *js);
json_object *ZelScreen_getJson(ZelScreen screen);
char *ZelScreen_getSummary(ZelScreen screen);
ZelScreen ZelScreen_makeFromString(const char *jsonText);
char *ZelScreen_getString(ZelScreen screen);
void ZelScreen_retain(ZelScreen screen);
void ZelScreen_release(ZelScreen screen);
/* The type is not compared: a realized screen equals a request realized to the same display. */
bool ZelScreen_areEqual(ZelScreen a, ZelScreen b);

/* Exact, case-sensitive; any other text (or NULL) gives active. An unknown type writes as "active". */
ZelScreenType ZelScreen_typeFromCString(const char *text);
const char *ZelScreen_cStringForType(ZelScreenType type);

/* Resolves a request against the screens attached now; `realized` is written only when one matched.
 * Realized values carry a fresh, unretained name. */
bool ZelScreen_realize(ZelScreen request, ZelScreen *realized);
/* Every attached screen, realized, primary first; registered, not retained. */
ZelList_ZelScreen ZelScreen_getList(void);
/* The screen holding the focused window (the primary one when none has focus), the primary screen,
 * and the second screen (the first when only one is attached). With no screen attached each is a
 * realized screen of id 0, empty name and zero geometry. */
ZelScreen ZelScreen_getActive(void);
ZelScreen ZelScreen_getPrimary(void);
ZelScreen ZelScreen_getSecondary(void);

/* The window shell's side of the mirror, called on its GUI thread whenever the screens change:
 * realized screens in the toolkit's order (primary first) and the index of the active one. The
 * names are copied. Until the first call, a query asks the shell (ZelApp_init, looked up by name)
 * to start, so that the mirror gets filled. */
void ZelScreen_setAttached(const ZelScreen *screens, size_t count, size_t activeIndex);

extern char *ZelScreen__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
