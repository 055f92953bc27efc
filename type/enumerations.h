/* The enumeration port types: small closed sets of named choices. Each value is an unsigned 32-bit
 * number with a lower-case JSON key and a display name; every type has the uniform family plus
 * _getAllowedValues, and some add comparisons or a member of their own. */
#ifndef ZEL_TYPE_ENUMERATIONS_H
#define ZEL_TYPE_ENUMERATIONS_H

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#include "type/list/instances.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A variable may hold a number that is none of the named values, so the types are plain integers
 * rather than C enums. */
typedef uint32_t ZelSizingMode;
enum
{
	ZelSizingMode_Stretch = 0,
	ZelSizingMode_Fit = 1,
	ZelSizingMode_Fill = 2,
};

/* The number of samples per pixel; 0 means no multisampling. */
typedef uint32_t ZelMultisample;
enum
{
	ZelMultisample_Off = 0,
	ZelMultisample_2 = 2,
	ZelMultisample_4 = 4,
	ZelMultisample_8 = 8,
};

typedef uint32_t ZelBlendMode;
enum
{
	ZelBlendMode_Normal = 0,
	ZelBlendMode_Multiply = 1,
	ZelBlendMode_DarkerComponents = 2,
	ZelBlendMode_DarkerColor = 3,
	ZelBlendMode_LinearBurn = 4,
	ZelBlendMode_ColorBurn = 5,
	ZelBlendMode_Screen = 6,
	ZelBlendMode_LighterComponents = 7,
	ZelBlendMode_LighterColor = 8,
	ZelBlendMode_LinearDodge = 9,
	ZelBlendMode_ColorDodge = 10,
	ZelBlendMode_Overlay = 11,
	ZelBlendMode_SoftLight = 12,
	ZelBlendMode_HardLight = 13,
	ZelBlendMode_VividLight = 14,
	ZelBlendMode_LinearLight = 15,
	ZelBlendMode_PinLight = 16,
	ZelBlendMode_HardMix = 17,
	ZelBlendMode_Difference = 18,
	ZelBlendMode_Exclusion = 19,
	ZelBlendMode_Subtract = 20,
	ZelBlendMode_Divide = 21,
	ZelBlendMode_Hue = 22,
	ZelBlendMode_Saturation = 23,
	ZelBlendMode_Color = 24,
	ZelBlendMode_Luminosity = 25,
	ZelBlendMode_Power = 26,
};

typedef uint32_t ZelCoordinateUnit;
enum
{
	ZelCoordinateUnit_Points = 0,
	ZelCoordinateUnit_Pixels = 1,
};

typedef uint32_t ZelCursor;
enum
{
	ZelCursor_None = 0,
	ZelCursor_Pointer = 1,
	ZelCursor_Crosshair = 2,
	ZelCursor_HandOpen = 3,
	ZelCursor_HandClosed = 4,
	ZelCursor_IBeam = 5,
	ZelCursor_Circle = 6,
};

typedef uint32_t ZelHorizontalAlignment;
enum
{
	ZelHorizontalAlignment_Left = 0,
	ZelHorizontalAlignment_Center = 1,
	ZelHorizontalAlignment_Right = 2,
};

typedef uint32_t ZelVerticalAlignment;
enum
{
	ZelVerticalAlignment_Top = 0,
	ZelVerticalAlignment_Center = 1,
	ZelVerticalAlignment_Bottom = 2,
};

typedef uint32_t ZelImageWrapMode;
enum
{
	ZelImageWrapMode_None = 0,
	ZelImageWrapMode_Clamp = 1,
	ZelImageWrapMode_Repeat = 2,
	ZelImageWrapMode_Mirror = 3,
};

typedef uint32_t ZelModifierKey;
enum
{
	ZelModifierKey_Any = 0,
	ZelModifierKey_Command = 1,
	ZelModifierKey_Option = 2,
	ZelModifierKey_Control = 3,
	ZelModifierKey_Shift = 4,
	ZelModifierKey_None = 5,
};

typedef uint32_t ZelTextCase;
enum
{
	ZelTextCase_Lower = 0,
	ZelTextCase_Upper = 1,
	ZelTextCase_Word = 2,
	ZelTextCase_Sentence = 3,
};

typedef uint32_t ZelWrapMode;
enum
{
	ZelWrapMode_Wrap = 0,
	ZelWrapMode_Saturate = 1,
};

typedef uint32_t ZelMouseButton;
enum
{
	ZelMouseButton_Left = 0,
	ZelMouseButton_Middle = 1,
	ZelMouseButton_Right = 2,
	ZelMouseButton_Any = 3,
};

/* The family every enumeration E has; its allowed values come as a list of E (type/list). */
#define ZEL_ENUMERATION_DECLARE(E)                      \
	E E##_makeFromJson(json_object *js);                \
	json_object *E##_getJson(E value);                  \
	char *E##_getSummary(E value);                      \
	E E##_makeFromString(const char *jsonText);         \
	char *E##_getString(E value);                       \
	void E##_retain(E value);                           \
	void E##_release(E value);                          \
	ZelList_##E E##_getAllowedValues(void);             \
	extern char *E##__moduleDetails;

/* Enumerations whose values compare and order (their lists sort). */
#define ZEL_ENUMERATION_DECLARE_ORDER(E)  \
	bool E##_areEqual(E a, E b);          \
	bool E##_isLessThan(E a, E b);

ZEL_ENUMERATION_DECLARE(ZelSizingMode)
ZEL_ENUMERATION_DECLARE(ZelMultisample)
ZEL_ENUMERATION_DECLARE_ORDER(ZelMultisample)
ZEL_ENUMERATION_DECLARE(ZelBlendMode)
ZEL_ENUMERATION_DECLARE(ZelCoordinateUnit)
ZEL_ENUMERATION_DECLARE_ORDER(ZelCoordinateUnit)
ZEL_ENUMERATION_DECLARE(ZelCursor)
ZEL_ENUMERATION_DECLARE(ZelHorizontalAlignment)
ZEL_ENUMERATION_DECLARE_ORDER(ZelHorizontalAlignment)
ZEL_ENUMERATION_DECLARE(ZelVerticalAlignment)
ZEL_ENUMERATION_DECLARE_ORDER(ZelVerticalAlignment)
ZEL_ENUMERATION_DECLARE(ZelImageWrapMode)
ZEL_ENUMERATION_DECLARE(ZelModifierKey)
ZEL_ENUMERATION_DECLARE(ZelTextCase)
ZEL_ENUMERATION_DECLARE(ZelWrapMode)
ZEL_ENUMERATION_DECLARE(ZelMouseButton)

/* True unless the cursor is ZelCursor_None. */
bool ZelCursor_isPopulated(ZelCursor cursor);

/* Whether an input event's modifier-flags word satisfies the key a node asked for. Only the four
 * modifier bits (shift 0x20000, control 0x40000, option 0x80000, command 0x100000) are read. */
bool ZelModifierKey_doMacEventFlagsMatch(uint64_t flags, ZelModifierKey key);

#ifdef __cplusplus
}
#endif

#endif
