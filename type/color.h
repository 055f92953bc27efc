/* The colour port type: red, green, blue and alpha as floats, not premultiplied, with conversions
 * to and from hexadecimal text, HSL, CMYK and premultiplied form. */
#ifndef ZEL_TYPE_COLOR_H
#define ZEL_TYPE_COLOR_H

#include "type/real.h"
#include "type/text.h"

#include <json-c/json.h>
#include <stdbool.h>

#include "type/list/instances.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Components are nominally 0 to 1; values outside are kept, only the 8-bit and hex forms clamp. */
typedef struct
{
	float r, g, b, a;
} ZelColor;

ZelColor ZelColor_makeFromJson(json_object *js);
json_object *ZelColor_getJson(ZelColor color);
char *ZelColor_getSummary(ZelColor color);
ZelColor ZelColor_makeFromString(const char *jsonText);
char *ZelColor_getString(ZelColor color);
void ZelColor_retain(ZelColor color);
void ZelColor_release(ZelColor color);
bool ZelColor_areEqual(ZelColor a, ZelColor b);
bool ZelColor_isLessThan(ZelColor a, ZelColor b);

/* "#rrggbb" or, with alpha, "#rrggbbaa" in lower case; a new registered text. */
ZelText ZelColor_getHex(ZelColor color, bool includeAlpha);
/* A swatch and the four components, for the summaries of types that hold a colour. */
char *ZelColor_getShortSummary(ZelColor color);
/* Hue, saturation and lightness run from 0 to 1. */
ZelColor ZelColor_makeWithHSLA(double hue, double saturation, double lightness, double alpha);
void ZelColor_getHSLA(ZelColor color, double *hue, double *saturation, double *lightness, double *alpha);
double ZelColor_getLightness(ZelColor color);
ZelColor ZelColor_makeWithCMYKA(double c, double m, double y, double k, double a);
void ZelColor_getCMYKA(ZelColor color, double *c, double *m, double *y, double *k, double *a);
/* The alpha-weighted average; transparent black when the alphas sum to almost nothing. */
ZelColor ZelColor_average(ZelList_ZelColor colors);
bool ZelColor_areEqualWithinTolerance(ZelColor a, ZelColor b, float tolerance);

extern char *ZelColor__moduleDetails;

static inline ZelColor ZelColor_makeWithRGBA(double r, double g, double b, double a)
{
	ZelColor c = {(float)r, (float)g, (float)b, (float)a};
	return c;
}

static inline void ZelColor_getRGBA(ZelColor color, double *r, double *g, double *b, double *a)
{
	*r = color.r;
	*g = color.g;
	*b = color.b;
	*a = color.a;
}

/* The form colours take before they reach the GPU. */
static inline ZelColor ZelColor_premultiply(ZelColor color)
{
	ZelColor c = {color.r * color.a, color.g * color.a, color.b * color.a, color.a};
	return c;
}

/* Mixing in premultiplied space, so that a fade to transparent does not darken the colour. */
static inline ZelColor ZelColor_lerp(ZelColor a, ZelColor b, float t)
{
	ZelColor pa = ZelColor_premultiply(a), pb = ZelColor_premultiply(b);
	float alpha = pa.a * (1 - t) + pb.a * t;
	double divisor = ZelReal_makeNonzero(alpha);
	ZelColor c = {(float)((pa.r * (1 - t) + pb.r * t) / divisor), (float)((pa.g * (1 - t) + pb.g * t) / divisor),
				  (float)((pa.b * (1 - t) + pb.b * t) / divisor), alpha};
	return c;
}

#ifdef __cplusplus
}
#endif

#endif
