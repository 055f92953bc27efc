/* The anchor port type: a horizontal and a vertical alignment, centred by default, written as an
 * object of the two alignments' keys. */
#include "type/anchor.h"

#include "type/text.h"
#include "type/type.h"

#include <cstdlib>

// Converts a pair of alignments to and from JSON and into a short label. Both axes follow the same
// path: each is handed to its own enumeration's functions, and the code here only combines the
// results. Values are passed and returned by copy with no shared state, so calls can come in any
// order.
ZEL_MODULE_DETAILS(ZelAnchor,
	"{ \"title\" : \"Anchor\", \"description\" : \"Horizontal + Vertical alignment.\", \"keywords\" : [ ], "
	"\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelAnchor\", \"ZelHorizontalAlignment\", "
	"\"ZelVerticalAlignment\" ] }")

extern "C" ZelAnchor ZelAnchor_make(ZelHorizontalAlignment horizontalAlignment, ZelVerticalAlignment verticalAlignment)
{
	return {horizontalAlignment, verticalAlignment};
}

// A key that is present but not recognised reads as the alignment's own fallback (left, top).
extern "C" ZelAnchor ZelAnchor_makeFromJson(json_object *js)
{
	ZelAnchor anchor = {ZelHorizontalAlignment_Center, ZelVerticalAlignment_Center};
	json_object *member;
	// The lookup lends the member without adding a reference, so nothing is released here. An
	// absent key leaves that axis centred.
	if (json_object_object_get_ex(js, "horizontalAlignment", &member))
		anchor.horizontalAlignment = ZelHorizontalAlignment_makeFromJson(member);
	if (json_object_object_get_ex(js, "verticalAlignment", &member))
		anchor.verticalAlignment = ZelVerticalAlignment_makeFromJson(member);
	return anchor;
}

extern "C" json_object *ZelAnchor_getJson(ZelAnchor anchor)
{
	json_object *js = json_object_new_object();
	// Adding hands the child object over to js, so the caller releases just the returned object.
	json_object_object_add(js, "horizontalAlignment", ZelHorizontalAlignment_getJson(anchor.horizontalAlignment));
	json_object_object_add(js, "verticalAlignment", ZelVerticalAlignment_getJson(anchor.verticalAlignment));
	return js;
}

extern "C" char *ZelAnchor_getSummary(ZelAnchor anchor)
{
	// Centred on both axes collapses to one word instead of a vertical and horizontal pair.
	if (ZelAnchor_areEqual(anchor, ZelAnchor_make(ZelHorizontalAlignment_Center, ZelVerticalAlignment_Center)))
		return ZelText_format("Center");
	char *vertical = ZelVerticalAlignment_getSummary(anchor.verticalAlignment);
	char *horizontal = ZelHorizontalAlignment_getSummary(anchor.horizontalAlignment);
	char *summary = ZelText_format("%s %s", vertical, horizontal);
	free(vertical);
	free(horizontal);
	return summary;
}

ZEL_TYPE_STRING_MEMBERS(ZelAnchor)
ZEL_TYPE_PLAIN_REFCOUNT(ZelAnchor)

extern "C" bool ZelAnchor_areEqual(ZelAnchor a, ZelAnchor b)
{
	return a.horizontalAlignment == b.horizontalAlignment && a.verticalAlignment == b.verticalAlignment;
}
