/* ZelDragEvent: files being dragged onto or dropped on a graphics window, the pointer position in
 * scene coordinates and the files as a list of file URLs. */
#ifndef ZEL_TYPE_DRAG_EVENT_H
#define ZEL_TYPE_DRAG_EVENT_H

#include "type/list/instances.h"
#include "type/point.h"

#include <json-c/json.h>
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The default event has position (0, 0) and urls NULL. */
typedef struct
{
	ZelPoint2d position;
	ZelList_ZelUrl urls;
} ZelDragEvent;

/* The list is held as given, not retained. */
ZelDragEvent ZelDragEvent_make(ZelPoint2d position, ZelList_ZelUrl urls);

ZelDragEvent ZelDragEvent_makeFromJson(json_object *js);
/* {"position", "urls"}; "urls" is left out for a NULL list. */
json_object *ZelDragEvent_getJson(ZelDragEvent event);
/* "x,y<br>" and the list's summary. */
char *ZelDragEvent_getSummary(ZelDragEvent event);
ZelDragEvent ZelDragEvent_makeFromString(const char *jsonText);
char *ZelDragEvent_getString(ZelDragEvent event);
void ZelDragEvent_retain(ZelDragEvent event);
void ZelDragEvent_release(ZelDragEvent event);
bool ZelDragEvent_areEqual(ZelDragEvent a, ZelDragEvent b);
/* By x, then y (in single precision), then the URL lists. */
bool ZelDragEvent_isLessThan(ZelDragEvent a, ZelDragEvent b);

extern char *ZelDragEvent__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
