/* The window-property port type: a property's kind is decided by the first of its kinds' keys that
 * a JSON object holds, and the kind's keys are written back in a fixed order. */
#include "type/window_property.h"

#include "platform/heap/ZelHeap.h"
#include "type/type.h"

#include <cstdlib>

// Converts a window setting between JSON, a tagged struct and a short summary. The type field says
// which fields count: reading sets it from the key it finds, and the writer and the summary switch
// on it. After reading, the fields of other kinds stay zero, apart from unit, which is read
// whatever the kind. Reference counting ignores the type and goes through title and screen each
// time, so a property built by hand needs those two fields initialised as well.
ZEL_MODULE_DETAILS(ZelWindowProperty,
	"{ \"title\" : \"Window Property\", \"description\" : \"A setting for a window.\", \"keywords\" : [ ], "
	"\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelBoolean\", \"ZelCoordinateUnit\", \"ZelCursor\", "
	"\"ZelInteger\", \"ZelReal\", \"ZelScreen\", \"ZelText\", \"ZelList_ZelWindowProperty\" ] }")

namespace {

/* The key that marks each kind, in the order they are looked for (the kind's own value). */
constexpr const char *kindKeys[] = {"title",		  "fullScreen",		  "left",	   "width",
									"aspectRatio", "aspectRatioReset", "resizable", "cursor"};

void addUnit(json_object *js, ZelCoordinateUnit unit)
{
	json_object_object_add(js, "unit", ZelCoordinateUnit_getJson(unit));
}

/* A summary with one embedded summary, which is freed. */
char *formatWith(const char *format, char *embedded)
{
	// embedded must come from malloc, and format must hold one %s for it; the free waits until the
	// text has been formatted in.
	char *summary = ZelText_format(format, embedded);
	free(embedded);
	return summary;
}

/* A summary of two integers followed by a unit's summary. */
char *formatWithUnit(const char *format, ZelInteger a, ZelInteger b, ZelCoordinateUnit unit)
{
	char *unitSummary = ZelCoordinateUnit_getSummary(unit);
	// Variadic arguments are not converted to suit the format, so the casts make both integers
	// match %lld whatever type ZelInteger is. The format must take them in this order, with %s
	// last.
	char *summary = ZelText_format(format, (long long)a, (long long)b, unitSummary);
	free(unitSummary);
	return summary;
}

}  // namespace

extern "C" {

ZelWindowProperty ZelWindowProperty_makeFromJson(json_object *js)
{
	// Zeroing supplies the defaults for absent secondary keys: {"left":10} gives left 10 and top
	// 0.
	ZelWindowProperty property = {};
	property.type = ZelWindowProperty_None;
	json_object *member;
	if (json_object_object_get_ex(js, "unit", &member))
		property.unit = ZelCoordinateUnit_makeFromJson(member);

	ZelWindowPropertyType kind = 0;
	// kind is both an index into kindKeys and the type value, so the enum and the array must keep
	// the same order. The first match wins: {"width":800,"left":10} is a position with left 10,
	// and the width is ignored. A key whose value is JSON null still counts as found. With no
	// match, or with js NULL or not an object, kind ends at 8, the array's length, and falls to
	// the default case.
	while (kind < ZelWindowPropertyType(sizeof kindKeys / sizeof *kindKeys)
		   && !json_object_object_get_ex(js, kindKeys[kind], &member))
		++kind;
	// `member` is the value under the kind's key from here on.
	json_object *second;
	switch (kind)
	{
	case ZelWindowProperty_Title: property.title = ZelText_makeFromJson(member); break;
	case ZelWindowProperty_FullScreen:
		property.fullScreen = ZelBoolean_makeFromJson(member);
		if (json_object_object_get_ex(js, "screen", &second))
			property.screen = ZelScreen_makeFromJson(second);
		break;
	case ZelWindowProperty_Position:
		property.left = ZelInteger_makeFromJson(member);
		if (json_object_object_get_ex(js, "top", &second))
			property.top = ZelInteger_makeFromJson(second);
		break;
	case ZelWindowProperty_Size:
		property.width = ZelInteger_makeFromJson(member);
		if (json_object_object_get_ex(js, "height", &second))
			property.height = ZelInteger_makeFromJson(second);
		break;
	case ZelWindowProperty_AspectRatio: property.aspectRatio = ZelReal_makeFromJson(member); break;
	// The key's presence alone selects this kind; its value is not read.
	case ZelWindowProperty_AspectRatioReset: break;
	case ZelWindowProperty_Resizable: property.resizable = ZelBoolean_makeFromJson(member); break;
	case ZelWindowProperty_Cursor: property.cursor = ZelCursor_makeFromJson(member); break;
	default: return property;
	}
	// Set after the switch, so the default case returns with the type still
	// ZelWindowProperty_None.
	property.type = kind;
	return property;
}

json_object *ZelWindowProperty_getJson(ZelWindowProperty p)
{
	// A type without a case leaves this object empty, and reading that back gives
	// ZelWindowProperty_None.
	json_object *js = json_object_new_object();
	switch (p.type)
	{
	case ZelWindowProperty_Title: json_object_object_add(js, "title", ZelText_getJson(p.title)); break;
	case ZelWindowProperty_FullScreen:
		json_object_object_add(js, "fullScreen", ZelBoolean_getJson(p.fullScreen));
		// The screen is written for a windowed property too, although the summary mentions it only
		// for full screen.
		json_object_object_add(js, "screen", ZelScreen_getJson(p.screen));
		break;
	case ZelWindowProperty_Position:
		json_object_object_add(js, "left", ZelInteger_getJson(p.left));
		json_object_object_add(js, "top", ZelInteger_getJson(p.top));
		addUnit(js, p.unit);
		break;
	case ZelWindowProperty_Size:
		json_object_object_add(js, "width", ZelInteger_getJson(p.width));
		json_object_object_add(js, "height", ZelInteger_getJson(p.height));
		addUnit(js, p.unit);
		break;
	case ZelWindowProperty_AspectRatio: json_object_object_add(js, "aspectRatio", ZelReal_getJson(p.aspectRatio)); break;
	case ZelWindowProperty_AspectRatioReset: json_object_object_add(js, "aspectRatioReset", json_object_new_boolean(1)); break;
	case ZelWindowProperty_Resizable: json_object_object_add(js, "resizable", ZelBoolean_getJson(p.resizable)); break;
	case ZelWindowProperty_Cursor: json_object_object_add(js, "cursor", ZelCursor_getJson(p.cursor)); break;
	default: break;
	}
	return js;
}

char *ZelWindowProperty_getSummary(ZelWindowProperty p)
{
	switch (p.type)
	{
	// Passing NULL for %s is undefined, so a missing title is shown as empty text.
	case ZelWindowProperty_Title: return ZelText_format("Change Window Title: \"%s\"", p.title ? p.title : "");
	case ZelWindowProperty_FullScreen:
		return p.fullScreen ? formatWith("Change to Fullscreen<br>%s", ZelScreen_getSummary(p.screen))
							: ZelText_format("Change to Windowed");
	case ZelWindowProperty_Position: return formatWithUnit("Change Window Position: (%lld, %lld) %s", p.left, p.top, p.unit);
	case ZelWindowProperty_Size: return formatWithUnit("Change Window Size: %lldx%lld %s", p.width, p.height, p.unit);
	case ZelWindowProperty_AspectRatio: return ZelText_format("Change Window Aspect Ratio: %g", p.aspectRatio);
	case ZelWindowProperty_AspectRatioReset: return ZelText_format("Reset Window Aspect Ratio");
	case ZelWindowProperty_Resizable:
		return ZelText_format(p.resizable ? "Enable Window Resizing" : "Disable Window Resizing");
	case ZelWindowProperty_Cursor: return formatWith("Change mouse cursor to %s", ZelCursor_getSummary(p.cursor));
	default: return ZelText_format("(unknown window property)");
	}
}

// Text that does not parse reaches ZelWindowProperty_makeFromJson as NULL and gives a property of
// type None, whose string form is {}.
ZEL_TYPE_STRING_MEMBERS(ZelWindowProperty)

void ZelWindowProperty_retain(ZelWindowProperty property)
{
	// Retain and release must cover the same fields, or the counts drift apart; a new field that
	// holds references has to be added to both.
	ZelRetain(property.title);
	ZelScreen_retain(property.screen);
}

void ZelWindowProperty_release(ZelWindowProperty property)
{
	ZelRelease(property.title);
	ZelScreen_release(property.screen);
}

}
