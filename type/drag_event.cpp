/* The drag event's uniform functions, equality and order, built from its position's and its URL
 * list's own. */
#include "type/drag_event.h"

#include "platform/heap/ZelHeap.h"
#include "type/list/list.h"
#include "type/text.h"
#include "type/type.h"

#include <cstdlib>

// Carries a pointer position and a counted list of URLs through JSON, summary, equality and
// ordering by delegating to the two members' types. Copies of the struct share one list, so code
// that keeps an event must pair retain with release.
ZEL_MODULE_DETAILS(ZelDragEvent,
	"{ \"title\" : \"Drag Event\", \"description\" : \"Information about an in-progress or completed file "
	"drag.\", \"keywords\" : [ ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelPoint2d\", \"ZelUrl\", "
	"\"ZelList_ZelUrl\" ] }")

extern "C" ZelDragEvent ZelDragEvent_make(ZelPoint2d position, ZelList_ZelUrl urls)
{
	return {position, urls};
}

extern "C" ZelDragEvent ZelDragEvent_makeFromJson(json_object *js)
{
	// Zeroed first, since each field is assigned only when its key is present.
	ZelDragEvent event = {};
	json_object *value;
	if (json_object_object_get_ex(js, "position", &value))
		event.position = ZelPoint2d_makeFromJson(value);
	if (json_object_object_get_ex(js, "urls", &value))
		event.urls = ZelList_ZelUrl_makeFromJson(value);
	return event;
}

extern "C" json_object *ZelDragEvent_getJson(ZelDragEvent event)
{
	json_object *js = json_object_new_object();
	json_object_object_add(js, "position", ZelPoint2d_getJson(event.position));
	// Leaving the key out lets a NULL list read back as NULL.
	if (event.urls)
		json_object_object_add(js, "urls", ZelList_ZelUrl_getJson(event.urls));
	return js;
}

extern "C" char *ZelDragEvent_getSummary(ZelDragEvent event)
{
	char *urls = ZelList_ZelUrl_getSummary(event.urls);
	char *summary = ZelText_format("%g,%g<br>%s", event.position.x, event.position.y, urls);
	free(urls);
	return summary;
}

ZEL_TYPE_STRING_MEMBERS(ZelDragEvent)

extern "C" void ZelDragEvent_retain(ZelDragEvent event)
{
	// The position is held by value, so the list is the only part to count.
	ZelRetain(event.urls);
}

extern "C" void ZelDragEvent_release(ZelDragEvent event)
{
	ZelRelease(event.urls);
}

extern "C" bool ZelDragEvent_areEqual(ZelDragEvent a, ZelDragEvent b)
{
	return ZelPoint2d_areEqual(a.position, b.position) && ZelList_ZelUrl_areEqual(a.urls, b.urls);
}

// -1, 0 or 1; coordinates that are not a number are neither less nor greater, so they tie.
static int compare(float p, float q)
{
	return p < q ? -1 : p > q ? 1 : 0;
}

extern "C" bool ZelDragEvent_isLessThan(ZelDragEvent a, ZelDragEvent b)
{
	// y matters only when x ties: (1, 9) sorts before (2, 0), and (1, 3) before (1, 9).
	int order = compare(a.position.x, b.position.x);
	if (order == 0)
		order = compare(a.position.y, b.position.y);
	return order != 0 ? order < 0 : ZelList_ZelUrl_isLessThan(a.urls, b.urls);
}
