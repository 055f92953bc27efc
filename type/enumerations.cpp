/* The twelve enumeration types as tables beside the code that walks them: each table lists the
 * type's values in menu order with their JSON keys and display names. */
#include "type/enumerations.h"
#include "type/enumerations_table.h"

#include "type/list/list.h"

#include <cstdlib>
#include <cstring>

namespace zel
{
// Reads, writes and describes small closed sets of named numbers, with one set of functions
// walking one table per type. A number goes through findValue to its row, and from there to its
// JSON key or display name; a JSON string goes the other way, through the keys and then the
// aliases, to a number. An Enumeration record joins each table to its fallback value and a flag,
// and the macro after that record emits the exported functions bound to it. The two functions at
// the end test raw numbers and use no table.
static const EnumerationValue *findValue(const Enumeration &type, uint32_t value)
{
	// The scan compares numbers, not positions, so rows may stand in any order and the numbers may
	// have gaps: multisample 4 is found in the third row.
	for (const EnumerationValue &v : type.values)
		if (v.value == value)
			return &v;
	// The fallback must itself be a row of the table, as it is in each table here that sets the
	// flag; otherwise this call would repeat without end. Cursor 9 has no row, so the second
	// search returns the row of ZelCursor_None.
	if (type.otherNumberAsUnrecognised)
		return findValue(type, type.unrecognisedKey);
	// Null tells the two callers below to write the empty text.
	return nullptr;
}

// The caller can't tell an unknown key from the fallback's own key, since both return the same
// number. A null js is JSON null to json-c, so it also gives the fallback. For blend modes,
// "darker-component" fails every row, then matches the first alias and returns 2.
uint32_t enumerationMakeFromJson(const Enumeration &type, json_object *js)
{
	// Any JSON other than a string counts as the empty key, which no table holds.
	if (!json_object_is_type(js, json_type_string))
		return type.unrecognisedKey;
	const char *text = json_object_get_string(js);
	// A JSON string may hold a zero byte, so its length is taken from json-c and not measured with
	// strlen.
	size_t length = json_object_get_string_len(js);
	// The lengths are compared first, which keeps memcmp inside both strings and rejects a key
	// that is only a prefix: "fi" does not read as "fit". Case counts too, so "Fit" is
	// unrecognised.
	auto matches = [&](const char *key) { return strlen(key) == length && memcmp(key, text, length) == 0; };
	for (const EnumerationValue &v : type.values)
		if (matches(v.key))
			return v.value;
	// An alias is lost on the way back out: "lighter-component" reads as 7, and 7 writes as
	// "lighter-components".
	for (const EnumerationAlias &alias : type.aliases)
		if (matches(alias.key))
			return alias.value;
	return type.unrecognisedKey;
}

// Returns a new JSON string that the caller must put. Writing and reading back changes a number
// without a row: sizing mode 7 writes "" and reads back as 0, while cursor 7 writes "none" and
// also reads back as 0.
json_object *enumerationGetJson(const Enumeration &type, uint32_t value)
{
	const EnumerationValue *v = findValue(type, value);
	return json_object_new_string(v ? v->key : "");
}

char *enumerationGetSummary(const Enumeration &type, uint32_t value)
{
	const EnumerationValue *v = findValue(type, value);
	// The empty text is copied as well, so the caller frees the result in every case.
	return strdup(v ? v->displayName : "");
}
} // namespace zel

using zel::Enumeration;
using zel::EnumerationAlias;
using zel::EnumerationValue;

static const EnumerationValue sizingModeValues[] = {
	{ZelSizingMode_Stretch, "stretch", "Stretch"},
	{ZelSizingMode_Fit, "fit", "Fit"},
	{ZelSizingMode_Fill, "fill", "Fill"},
};
// With the flag off, a number such as 7 has an empty key and an empty summary instead of passing
// for "Stretch".
static const Enumeration sizingMode = {sizingModeValues, ZelSizingMode_Stretch, false};
// The emitted functions name the record, so this line must come after it. _getAllowedValues
// appends the rows as they stand, so moving a row also moves it in that list.
ZEL_ENUMERATION_DEFINE(ZelSizingMode, sizingMode)
ZEL_MODULE_DETAILS(ZelSizingMode,
	"{ \"title\" : \"Sizing Mode\", \"description\" : \"Controls how an image is resized in the event that the "
	"dimensions are not evenly scaled.\", \"keywords\" : [ \"resize\", \"scale\", \"fit\", \"fill\", \"stretch\" ], "
	"\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelSizingMode\" ] }")

// The key of a sample count is a JSON string, so the number 4 reads as off.
static const EnumerationValue multisampleValues[] = {
	{ZelMultisample_Off, "off", "Off"},
	{ZelMultisample_2, "2", "2x"},
	{ZelMultisample_4, "4", "4x"},
	{ZelMultisample_8, "8", "8x"},
};
// A count without a row, such as 3, is written as "off". The comparisons defined below use the raw
// numbers, so 3 and 0 still count as different.
static const Enumeration multisample = {multisampleValues, ZelMultisample_Off, true};
ZEL_ENUMERATION_DEFINE(ZelMultisample, multisample)
ZEL_ENUMERATION_DEFINE_ORDER(ZelMultisample)
ZEL_MODULE_DETAILS(ZelMultisample,
	"{ \"title\" : \"Multisampling\", \"description\" : \"Number of samples per pixel.\", \"keywords\" : [ ], "
	"\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelMultisample\" ] }")

// The display names carry the blend formula: b is the background component, f the foreground.
static const EnumerationValue blendModeValues[] = {
	{ZelBlendMode_Normal, "normal", "Normal — Alpha"},
	{ZelBlendMode_Multiply, "multiply", "Multiply — b•f"},
	{ZelBlendMode_DarkerComponents, "darker-components", "Darker Components — min(b,f)"},
	{ZelBlendMode_DarkerColor, "darker-color", "Darker Color — min(b,f)"},
	{ZelBlendMode_LinearBurn, "linear-burn", "Linear Burn — b+f-1"},
	{ZelBlendMode_ColorBurn, "color-burn", "Color Burn — 1-(1-b)/f"},
	{ZelBlendMode_Screen, "screen", "Screen — 1-(1-b)•(1-f)"},
	{ZelBlendMode_LighterComponents, "lighter-components", "Lighter Components — max(b,f)"},
	{ZelBlendMode_LighterColor, "lighter-color", "Lighter Color — max(b,f)"},
	{ZelBlendMode_LinearDodge, "linear-dodge", "Linear Dodge (Add) — b+f"},
	{ZelBlendMode_ColorDodge, "color-dodge", "Color Dodge — b/(1-f)"},
	{ZelBlendMode_Overlay, "overlay", "Overlay"},
	{ZelBlendMode_SoftLight, "soft-light", "Soft Light"},
	{ZelBlendMode_HardLight, "hard-light", "Hard Light"},
	{ZelBlendMode_VividLight, "vivid-light", "Vivid Light"},
	{ZelBlendMode_LinearLight, "linear-light", "Linear Light"},
	{ZelBlendMode_PinLight, "pin-light", "Pin Light"},
	{ZelBlendMode_HardMix, "hard-mix", "Hard Mix"},
	{ZelBlendMode_Difference, "difference", "Difference — abs(b-f)"},
	{ZelBlendMode_Exclusion, "exclusion", "Exclusion — b+f-2•b•f"},
	{ZelBlendMode_Subtract, "subtract", "Subtract — b-f"},
	{ZelBlendMode_Divide, "divide", "Divide — b/f"},
	{ZelBlendMode_Hue, "hue", "Hue"},
	{ZelBlendMode_Saturation, "saturation", "Saturation"},
	{ZelBlendMode_Color, "color", "Color"},
	{ZelBlendMode_Luminosity, "luminosity", "Luminosity"},
	{ZelBlendMode_Power, "power", "Power — b^f"},
};
// Older compositions spell two keys in the singular.
static const EnumerationAlias blendModeAliases[] = {
	{"darker-component", ZelBlendMode_DarkerComponents},
	{"lighter-component", ZelBlendMode_LighterComponents},
};
// The aliases stay in a table of their own because _getAllowedValues walks the values only; as
// rows they would list two modes twice. Number 27, one past the last mode, writes as the empty
// text.
static const Enumeration blendMode = {blendModeValues, ZelBlendMode_Normal, false, blendModeAliases};
ZEL_ENUMERATION_DEFINE(ZelBlendMode, blendMode)
ZEL_MODULE_DETAILS(ZelBlendMode,
	"{ \"title\" : \"Blend Mode\", \"description\" : \"Blend Mode Enum.\", \"keywords\" : [ \"blend, mix\" ], "
	"\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelBlendMode\" ] }")

static const EnumerationValue coordinateUnitValues[] = {
	{ZelCoordinateUnit_Points, "points", "Points"},
	{ZelCoordinateUnit_Pixels, "pixels", "Pixels"},
};
// Number 2 writes as "points", but orders after both named units because isLessThan compares the
// numbers.
static const Enumeration coordinateUnit = {coordinateUnitValues, ZelCoordinateUnit_Points, true};
ZEL_ENUMERATION_DEFINE(ZelCoordinateUnit, coordinateUnit)
ZEL_ENUMERATION_DEFINE_ORDER(ZelCoordinateUnit)
ZEL_MODULE_DETAILS(ZelCoordinateUnit,
	"{ \"title\" : \"Coordinate Unit\", \"description\" : \"The unit a coordinate uses.\", \"keywords\" : [ ], "
	"\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelCoordinateUnit\" ] }")

static const EnumerationValue cursorValues[] = {
	{ZelCursor_None, "none", "(no cursor)"},
	{ZelCursor_Pointer, "pointer", "Pointer"},
	{ZelCursor_Crosshair, "crosshair", "Crosshair"},
	{ZelCursor_HandOpen, "hand-open", "Hand (open)"},
	{ZelCursor_HandClosed, "hand-closed", "Hand (closed)"},
	{ZelCursor_IBeam, "i-beam", "I-beam"},
	{ZelCursor_Circle, "circle", "Circle"},
};
// A number past the last row, such as 7, is written and shown as no cursor.
static const Enumeration cursor = {cursorValues, ZelCursor_None, true};
ZEL_ENUMERATION_DEFINE(ZelCursor, cursor)
ZEL_MODULE_DETAILS(ZelCursor,
	"{ \"title\" : \"Cursor\", \"description\" : \"A mouse cursor.\", \"keywords\" : [ ], \"version\" : \"1.0.0\", "
	"\"dependencies\" : [ \"ZelList_ZelCursor\" ] }")

static const EnumerationValue horizontalAlignmentValues[] = {
	{ZelHorizontalAlignment_Left, "left", "Left"},
	{ZelHorizontalAlignment_Center, "center", "Center"},
	{ZelHorizontalAlignment_Right, "right", "Right"},
};
// ZelFont_getJson writes its alignment through this table, while the font's reader has its own
// list of the same three keys, indexed by value. A key or number changed here must change there
// too, or a font would not read back what it wrote.
static const Enumeration horizontalAlignment = {horizontalAlignmentValues, ZelHorizontalAlignment_Left, true};
ZEL_ENUMERATION_DEFINE(ZelHorizontalAlignment, horizontalAlignment)
ZEL_ENUMERATION_DEFINE_ORDER(ZelHorizontalAlignment)
ZEL_MODULE_DETAILS(ZelHorizontalAlignment,
	"{ \"title\" : \"Horizontal Alignment\", \"description\" : \"Horizontal alignment.\", \"keywords\" : [ ], "
	"\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelHorizontalAlignment\" ] }")

static const EnumerationValue verticalAlignmentValues[] = {
	{ZelVerticalAlignment_Top, "top", "Top"},
	{ZelVerticalAlignment_Center, "center", "Center"},
	{ZelVerticalAlignment_Bottom, "bottom", "Bottom"},
};
// "center" is also a key of the horizontal type; they can't clash, because a lookup walks one
// type's table.
static const Enumeration verticalAlignment = {verticalAlignmentValues, ZelVerticalAlignment_Top, true};
ZEL_ENUMERATION_DEFINE(ZelVerticalAlignment, verticalAlignment)
ZEL_ENUMERATION_DEFINE_ORDER(ZelVerticalAlignment)
ZEL_MODULE_DETAILS(ZelVerticalAlignment,
	"{ \"title\" : \"Vertical Alignment\", \"description\" : \"Vertical alignment.\", \"keywords\" : [ ], "
	"\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelVerticalAlignment\" ] }")

static const EnumerationValue imageWrapModeValues[] = {
	{ZelImageWrapMode_None, "none", "None"},
	{ZelImageWrapMode_Clamp, "clamp", "Clamp Edge"},
	{ZelImageWrapMode_Repeat, "repeat", "Repeat"},
	{ZelImageWrapMode_Mirror, "mirror", "Mirror Repeat"},
};
// Number 4 writes as the empty key, which then reads back as ZelImageWrapMode_None.
static const Enumeration imageWrapMode = {imageWrapModeValues, ZelImageWrapMode_None, false};
ZEL_ENUMERATION_DEFINE(ZelImageWrapMode, imageWrapMode)
ZEL_MODULE_DETAILS(ZelImageWrapMode,
	"{ \"title\" : \"Image Wrap Mode\", \"description\" : \"Controls what an image displays when the pixels "
	"requested are out of range.\", \"keywords\" : [ \"overlap\", \"repeat\", \"clamp\", \"tile\" ], "
	"\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelImageWrapMode\" ] }")

static const EnumerationValue modifierKeyValues[] = {
	{ZelModifierKey_Any, "any", "Any"},
	{ZelModifierKey_Command, "command", "Command"},
	{ZelModifierKey_Option, "option", "Option"},
	{ZelModifierKey_Control, "control", "Control"},
	{ZelModifierKey_Shift, "shift", "Shift"},
	{ZelModifierKey_None, "none", "None"},
};
// An unknown key reads as Any, which the flag test at the end accepts for every event, and not as
// None, which demands that no modifier is held.
static const Enumeration modifierKey = {modifierKeyValues, ZelModifierKey_Any, false};
ZEL_ENUMERATION_DEFINE(ZelModifierKey, modifierKey)
ZEL_MODULE_DETAILS(ZelModifierKey,
	"{ \"title\" : \"Modifier Key\", \"dependencies\" : [ \"ZelList_ZelModifierKey\", \"Carbon.framework\" ] }")

// An unrecognised key means sentence case, the last value, not the first.
static const EnumerationValue textCaseValues[] = {
	{ZelTextCase_Lower, "lower", "Lowercase all"},
	{ZelTextCase_Upper, "upper", "Uppercase all"},
	{ZelTextCase_Word, "word", "Uppercase first letter of each word"},
	{ZelTextCase_Sentence, "sentence", "Uppercase first letter of each sentence"},
};
// With the flag set, number 4 is also written as "sentence", so unknown keys and unknown numbers
// end at the same value.
static const Enumeration textCase = {textCaseValues, ZelTextCase_Sentence, true};
ZEL_ENUMERATION_DEFINE(ZelTextCase, textCase)
ZEL_MODULE_DETAILS(ZelTextCase,
	"{ \"title\" : \"Text Case\", \"description\" : \"Describes text casing styles.\", \"keywords\" : [ ], "
	"\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelTextCase\" ] }")

static const EnumerationValue wrapModeValues[] = {
	{ZelWrapMode_Wrap, "wrap", "Wrap"},
	{ZelWrapMode_Saturate, "saturate", "Saturate"},
};
// An unknown key reads as 0, wrap; an unknown number such as 2 writes as the empty key.
static const Enumeration wrapMode = {wrapModeValues, ZelWrapMode_Wrap, false};
ZEL_ENUMERATION_DEFINE(ZelWrapMode, wrapMode)
ZEL_MODULE_DETAILS(ZelWrapMode,
	"{ \"title\" : \"Wrap Mode\", \"description\" : \"Controls what happens when a value exceeds a given range.\", "
	"\"keywords\" : [ \"loop\", \"overflow\", \"saturate\", \"stay\" ], \"version\" : \"1.0.0\", "
	"\"dependencies\" : [ \"ZelList_ZelWrapMode\" ] }")

static const EnumerationValue mouseButtonValues[] = {
	{ZelMouseButton_Left, "left", "Left"},
	{ZelMouseButton_Middle, "middle", "Middle"},
	{ZelMouseButton_Right, "right", "Right"},
	{ZelMouseButton_Any, "any", "Any"},
};
// An unknown key reads as the left button, not as Any, so it does not widen the choice to every
// button.
static const Enumeration mouseButton = {mouseButtonValues, ZelMouseButton_Left, false};
ZEL_ENUMERATION_DEFINE(ZelMouseButton, mouseButton)
ZEL_MODULE_DETAILS(ZelMouseButton,
	"{ \"title\" : \"Mouse Button\", \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelMouseButton\" ] }")

extern "C" bool ZelCursor_isPopulated(ZelCursor cursor)
{
	// The raw number is compared without the table, so only 0 is unpopulated.
	return cursor != ZelCursor_None;
}

// Asking for one key tests that its bit is set and ignores the other modifiers: flags 0x120000
// (command and shift) satisfy both Command and Shift, but not Option or None.
extern "C" bool ZelModifierKey_doMacEventFlagsMatch(uint64_t flags, ZelModifierKey key)
{
	// The event-flag masks of the modifiers, indexed by key.
	static const uint64_t masks[] = {0, 0x100000, 0x80000, 0x40000, 0x20000, 0};
	// The four masks together make 0x1E0000; a bit outside them, such as 0x10000, does not stop
	// None from matching.
	const uint64_t all = 0x100000 | 0x80000 | 0x40000 | 0x20000;
	switch (key)
	{
	case ZelModifierKey_Any:
		return true;
	case ZelModifierKey_Command:
	case ZelModifierKey_Option:
	case ZelModifierKey_Control:
	case ZelModifierKey_Shift:
		// The case labels admit only keys 1 to 4 here, which keeps the index inside the six
		// entries. For Shift, key 4 picks 0x20000.
		return (flags & masks[key]) != 0;
	case ZelModifierKey_None:
		return (flags & all) == 0;
	default:
		// A number outside the named keys matches no event and never reaches the mask table.
		return false;
	}
}
