/* The colour port type: its JSON forms (hex strings, component strings, objects), summaries, and
 * the HSL, CMYK and averaging conversions. */
#include "type/color.h"

#include "platform/heap/ZelHeap.h"
#include "type/integer.h"
#include "type/list/list.h"
#include "type/type.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Moves colours between a struct of four floats and their other forms: JSON, hex text, HTML
// summaries, HSL and CMYK. Reading does not clamp; eightBit does so on the way out, for hex
// digits, 8-bit figures and swatches alike. The conversions share no state, and alpha travels
// through HSL and CMYK unchanged. Averaging differs, since there alpha sets each colour's weight.
ZEL_MODULE_DETAILS(ZelColor,
	"{ \"title\" : \"Color\", \"description\" : \"A color, with component values specifying red, green, blue, and "
	"alpha (opacity).\", \"keywords\" : [ \"rgba\" ], \"version\" : \"1.0.0\", "
	"\"dependencies\" : [ \"ZelList_ZelColor\", \"ZelReal\", \"ZelText\" ] }")

// Clamped to 0..1 and truncated, so 0.5 gives 127; not-a-number gives 0.
static int eightBit(float component)
{
	// Tested first because clamp lets not-a-number through, and converting that to int is
	// undefined.
	if (std::isnan(component))
		return 0;
	return (int)(std::clamp(component, 0.f, 1.f) * 255);
}

// "#RGB", "#RGBA", "#RRGGBB" or "#RRGGBBAA"; any other length is transparent black.
static ZelColor makeFromHex(const char *text)
{
	size_t length = strlen(text);
	size_t digitsPerComponent = (length == 4 || length == 5) ? 1 : (length == 7 || length == 9) ? 2 : 0;
	if (!digitsPerComponent)
		return {0, 0, 0, 0};
	float components[4] = {0, 0, 0, 1};
	// The length includes the '#': 7 characters give (7 - 1) / 2 = 3 components, so alpha keeps
	// its initial 1. The accepted lengths yield 3 or 4, which fits the array.
	size_t count = (length - 1) / digitsPerComponent;
	for (size_t i = 0; i < count; ++i)
	{
		const char *digits = text + 1 + i * digitsPerComponent;
		// Dividing one digit by 15 equals doubling it: 8 / 15 and 0x88 / 255 are both about 0.533.
		if (digitsPerComponent == 1)
			components[i] = (float)ZelInteger_makeFromHexByte(digits[0]) / 15.f;
		else
			components[i] =
				(float)(ZelInteger_makeFromHexByte(digits[0]) * 16 + ZelInteger_makeFromHexByte(digits[1])) / 255.f;
	}
	return {components[0], components[1], components[2], components[3]};
}

extern "C" ZelColor ZelColor_makeFromJson(json_object *js)
{
	ZelColor color = {0, 0, 0, 0};
	if (json_object_is_type(js, json_type_string))
	{
		const char *text = json_object_get_string(js);
		if (text[0] == '#')
			return makeFromHex(text);
		// "r, g, b, a": components not found keep 0, and alpha 1.
		color.a = 1;
		// Scanning stops at the first mismatch: "0.5, 0.2" sets red and green, while "0.5 0.2",
		// lacking the comma, sets red alone.
		sscanf(text, "%20g, %20g, %20g, %20g", &color.r, &color.g, &color.b, &color.a);
		return color;
	}
	// Unlike the string form, an object without "a" stays at alpha 0. JSON that is no object finds
	// no keys and gives transparent black.
	float *fields[] = {&color.r, &color.g, &color.b, &color.a};
	const char *keys[] = {"r", "g", "b", "a"};
	for (int i = 0; i < 4; ++i)
	{
		json_object *member;
		if (json_object_object_get_ex(js, keys[i], &member))
			*fields[i] = (float)ZelReal_makeFromJson(member);
	}
	return color;
}

extern "C" json_object *ZelColor_getJson(ZelColor color)
{
	json_object *js = json_object_new_object();
	json_object_object_add(js, "r", ZelReal_getJson(color.r));
	json_object_object_add(js, "g", ZelReal_getJson(color.g));
	json_object_object_add(js, "b", ZelReal_getJson(color.b));
	json_object_object_add(js, "a", ZelReal_getJson(color.a));
	return js;
}

extern "C" char *ZelColor_getSummary(ZelColor color)
{
	ZelText hex = ZelColor_getHex(color, false);
	ZelRetain(hex);
	char *summary = ZelText_format(
		"<style> th,td { text-align: right; } td { font-weight: normal; } .left { text-align: left; } </style> "
		"<table cellspacing=6> <tr> <td class='left'><span style='background-color:%s;'>"
		"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</span></td> <th>Red</th> <th>Green</th> <th>Blue</th> <th>Alpha</th> </tr> "
		"<tr> <th>Normalized:</th> <td>%4.03f</td> <td>%4.03f</td> <td>%4.03f</td> <td>%4.03f</td> </tr> "
		"<tr> <th>8-bit:</th> <td>%d</td> <td>%d</td> <td>%d</td> <td>%d</td> </tr> "
		"<tr> <th>Hex:</th> <td class='left' colspan=4>&nbsp;%s</td> </tr> </table>",
		hex, color.r, color.g, color.b, color.a, eightBit(color.r), eightBit(color.g), eightBit(color.b),
		eightBit(color.a), hex);
	ZelRelease(hex);
	return summary;
}

ZEL_TYPE_STRING_MEMBERS(ZelColor)
ZEL_TYPE_PLAIN_REFCOUNT(ZelColor)

extern "C" bool ZelColor_areEqual(ZelColor a, ZelColor b)
{
	return ZelReal_areEqual(a.r, b.r) && ZelReal_areEqual(a.g, b.g) && ZelReal_areEqual(a.b, b.b) &&
		   ZelReal_areEqual(a.a, b.a);
}

extern "C" bool ZelColor_isLessThan(ZelColor a, ZelColor b)
{
	const float ca[] = {a.r, a.g, a.b}, cb[] = {b.r, b.g, b.b};
	for (int i = 0; i < 3; ++i)
	{
		if (ca[i] < cb[i])
			return true;
		if (ca[i] > cb[i])
			return false;
	}
	return a.a < b.a;
}

extern "C" ZelText ZelColor_getHex(ZelColor color, bool includeAlpha)
{
	// Room for '#', eight digits and the terminator; eightBit never exceeds 255, so no component
	// needs a third digit.
	char text[10];
	if (includeAlpha)
		snprintf(text, sizeof text, "#%02x%02x%02x%02x", eightBit(color.r), eightBit(color.g), eightBit(color.b),
				 eightBit(color.a));
	else
		snprintf(text, sizeof text, "#%02x%02x%02x", eightBit(color.r), eightBit(color.g), eightBit(color.b));
	return ZelText_make(text);
}

extern "C" char *ZelColor_getShortSummary(ZelColor color)
{
	return ZelText_format("<span style='background-color:#%02x%02x%02x;'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</span> "
						  "%4.02f, %4.02f, %4.02f, %4.02f",
						  eightBit(color.r), eightBit(color.g), eightBit(color.b), color.r, color.g, color.b, color.a);
}

// One channel of HSL to RGB, in single precision.
static float hueToChannel(float p, float q, float t)
{
	if (t < 0)
		t += 1;
	if (t > 1)
		t -= 1;
	// Around the hue circle the channel climbs from p to q in the first sixth, holds q until one
	// half, falls back by two thirds and then stays at p.
	if (t < 1.f / 6.f)
		return p + (q - p) * 6 * t;
	if (t < 1.f / 2.f)
		return q;
	if (t < 2.f / 3.f)
		return p + (q - p) * (2.f / 3.f - t) * 6;
	return p;
}

extern "C" ZelColor ZelColor_makeWithHSLA(double hue, double saturation, double lightness, double alpha)
{
	if (saturation < 0.00001)
		return ZelColor_makeWithRGBA(lightness, lightness, lightness, alpha);
	// fmod keeps the sign of the hue; the channel function wraps it once.
	float h = (float)fmod(hue, 1);
	float l = std::clamp((float)lightness, 0.f, 1.f);
	float s = std::clamp((float)saturation, 0.f, 1.f);
	// q and p are the highest and lowest channel. At hue 0, saturation 1 and lightness 0.5, q is 1
	// and p is 0, giving red 1 and green and blue 0.
	float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
	float p = 2 * l - q;
	const float third = 1.f / 3.f;
	return {hueToChannel(p, q, h + third), hueToChannel(p, q, h), hueToChannel(p, q, h - third), (float)alpha};
}

extern "C" void ZelColor_getHSLA(ZelColor color, double *hue, double *saturation, double *lightness, double *alpha)
{
	float r = color.r, g = color.g, b = color.b;
	float max = std::max({r, g, b}), min = std::min({r, g, b});
	float l = (max + min) / 2;
	float h = 0, s = 0;
	// Greys skip this, which keeps d from being a zero divisor, and report hue and saturation 0.
	if (max != min)
	{
		float d = max - min;
		s = l > 0.5f ? d / (2 - max - min) : d / (max + min);
		// Hue is counted in sixths from the strongest channel: red 0, green 2, blue 4. With red
		// strongest and more blue than green, adding 6 avoids a negative: (1, 0, 0.5) gives -0.5 +
		// 6 = 5.5, then about 0.917.
		if (max == r)
			h = (g - b) / d + (b > g ? 6 : 0);
		else if (max == g)
			h = (b - r) / d + 2;
		else
			h = (r - g) / d + 4;
		h /= 6;
	}
	*hue = h;
	*saturation = s;
	*lightness = l;
	*alpha = color.a;
}

extern "C" double ZelColor_getLightness(ZelColor color)
{
	return ((double)std::max({color.r, color.g, color.b}) + std::min({color.r, color.g, color.b})) / 2;
}

extern "C" ZelColor ZelColor_makeWithCMYKA(double c, double m, double y, double k, double a)
{
	return ZelColor_makeWithRGBA((1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k), a);
}

extern "C" void ZelColor_getCMYKA(ZelColor color, double *c, double *m, double *y, double *k, double *a)
{
	double r = color.r, g = color.g, b = color.b;
	*k = 1 - std::max({r, g, b});
	// Black would divide by 1 - k = 0, so the other three are set to 0. Otherwise (1, 0.5, 0)
	// gives k 0, c 0, m 0.5 and y 1.
	if (ZelReal_areEqual(*k, 1))
		*c = *m = *y = 0;
	else
	{
		*c = (1 - r - *k) / (1 - *k);
		*m = (1 - g - *k) / (1 - *k);
		*y = (1 - b - *k) / (1 - *k);
	}
	*a = color.a;
}

extern "C" ZelColor ZelColor_average(ZelList_ZelColor colors)
{
	uint64_t count = ZelListGetCount_ZelColor(colors);
	float r = 0, g = 0, b = 0, a = 0;
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelColor c = ZelListGetValue_ZelColor(colors, i);
		r += c.r * c.a;
		g += c.g * c.a;
		b += c.b * c.a;
		a += c.a;
	}
	// Also catches an empty list, before the divisions by a and count.
	if (a < 0.00001f)
		return {0, 0, 0, 0};
	// Opaque red with fully transparent blue gives (1, 0, 0, 0.5): colour is divided by the alpha
	// sum, alpha by the number of colours.
	return {r / a, g / a, b / a, a / count};
}

extern "C" bool ZelColor_areEqualWithinTolerance(ZelColor a, ZelColor b, float tolerance)
{
	// Each component must pass by itself, and a difference that is not a number fails.
	return fabsf(a.r - b.r) <= tolerance && fabsf(a.g - b.g) <= tolerance && fabsf(a.b - b.b) <= tolerance &&
		   fabsf(a.a - b.a) <= tolerance;
}
