/* ZelInteger: the signed 64-bit port type and the random generators that everything random in the
 * system is built on. Spans and wraps are computed in 128 bits so no pair of bounds overflows. */
#include "type/integer.h"

#include <cmath>
#include <cstdlib>

#include "type/text.h"
#include "type/type.h"

ZEL_MODULE_DETAILS(ZelInteger, R"({ "title" : "Integer", "description" : "A signed 64-bit integer.", )"
							   R"("keywords" : [ "number", "signed" ], "version" : "1.0.0" })")

namespace
{
using Wide = __int128;

struct Bounds
{
	ZelInteger lo, hi;
	unsigned __int128 span; // hi - lo + 1, up to 2^64
};

Bounds order(ZelInteger a, ZelInteger b)
{
	ZelInteger lo = a < b ? a : b, hi = a < b ? b : a;
	return {lo, hi, (unsigned __int128)(Wide(hi) - lo + 1)};
}

/* Truncated toward zero; out-of-range values saturate and not-a-number gives 0. */
ZelInteger saturate(long double v)
{
	if (std::isnan(v))
		return 0;
	if (v >= 9223372036854775808.0L)
		return INT64_MAX;
	if (v <= -9223372036854775808.0L)
		return INT64_MIN;
	return ZelInteger(v);
}
}

extern "C" ZelInteger ZelInteger_makeFromJson(json_object *js)
{
	if (!js)
		return 0;
	if (json_object_is_type(js, json_type_int))
		return json_object_get_int64(js);
	const char *text = json_object_is_type(js, json_type_string) ? json_object_get_string(js)
																  : json_object_to_json_string(js);
	return text ? saturate(strtold(text, nullptr)) : 0;
}

extern "C" json_object *ZelInteger_getJson(ZelInteger value)
{
	return json_object_new_int64(value);
}

extern "C" char *ZelInteger_getSummary(ZelInteger value)
{
	return ZelText_format("%lld", (long long)value);
}

ZEL_TYPE_STRING_MEMBERS(ZelInteger)
ZEL_TYPE_PLAIN_REFCOUNT(ZelInteger)

extern "C" bool ZelInteger_areEqual(ZelInteger a, ZelInteger b)
{
	return a == b;
}

extern "C" bool ZelInteger_isLessThan(ZelInteger a, ZelInteger b)
{
	return a < b;
}

extern "C" ZelInteger ZelInteger_min(const ZelInteger *values, size_t count)
{
	ZelInteger result = count ? values[0] : 0;
	for (size_t i = 1; i < count; ++i)
		result = values[i] < result ? values[i] : result;
	return result;
}

extern "C" ZelInteger ZelInteger_max(const ZelInteger *values, size_t count)
{
	ZelInteger result = count ? values[0] : 0;
	for (size_t i = 1; i < count; ++i)
		result = values[i] > result ? values[i] : result;
	return result;
}

extern "C" ZelInteger ZelInteger_wrap(ZelInteger value, ZelInteger minimum, ZelInteger maximum)
{
	Bounds b = order(minimum, maximum);
	Wide n = Wide(b.span);
	if (value > b.hi)
		return ZelInteger(b.lo + (Wide(value) - b.hi - 1) % n);
	if (value < b.lo)
		return ZelInteger(b.hi + (Wide(value) - b.lo + 1) % n); // the remainder keeps the dividend's sign
	return value;
}

extern "C" ZelInteger ZelInteger_clamp(ZelInteger value, ZelInteger minimum, ZelInteger maximum)
{
	ZelInteger v = value > minimum ? value : minimum;
	return v < maximum ? v : maximum;
}

extern "C" ZelInteger ZelInteger_makeFromHexByte(char c)
{
	static const struct Table
	{
		unsigned char digits[256] = {};
		constexpr Table()
		{
			for (int i = 0; i < 10; ++i)
				digits['0' + i] = i;
			for (int i = 0; i < 6; ++i)
				digits['a' + i] = digits['A' + i] = 10 + i;
		}
	} table;
	return table.digits[(unsigned char)c];
}

extern "C" uint32_t ZelInteger_arc4random_uniform(uint32_t span)
{
	if (span < 2)
		return 0;
	uint32_t threshold = uint32_t(-span) % span; // 2^32 mod span
	uint32_t draw;
	do
		draw = arc4random();
	while (draw < threshold);
	return draw % span;
}

/* Spans past 2^32 - 1 (which the 32-bit draw cannot cover) draw 64 bits the same way. */
extern "C" ZelInteger ZelInteger_random(ZelInteger minimum, ZelInteger maximum)
{
	if (minimum == maximum)
		return minimum;
	Bounds b = order(minimum, maximum);
	if (b.span <= UINT32_MAX)
		return ZelInteger(b.lo + Wide(ZelInteger_arc4random_uniform(uint32_t(b.span))));
	uint64_t draw;
	if (b.span > UINT64_MAX)
		arc4random_buf(&draw, sizeof draw);
	else
	{
		uint64_t span = uint64_t(b.span), threshold = uint64_t(-span) % span;
		do
			arc4random_buf(&draw, sizeof draw);
		while (draw < threshold);
		draw %= span;
	}
	return ZelInteger(b.lo + Wide(draw));
}

extern "C" void ZelInteger_setRandomState(unsigned short state[3], ZelInteger seed)
{
	uint64_t s = uint64_t(seed);
	state[0] = (unsigned short)(s & 0xFFFF);
	state[1] = (unsigned short)(s >> 16 & 0xFFFF);
	state[2] = (unsigned short)(s >> 32 & 0xFFFF);
}

/* Spans up to 2^31 take one non-negative jrand48 draw below the largest multiple of the span.
 * Larger spans (which would otherwise never find a draw) join two draws into 64 bits. */
extern "C" ZelInteger ZelInteger_randomWithState(unsigned short state[3], ZelInteger minimum, ZelInteger maximum)
{
	if (minimum == maximum)
		return minimum;
	Bounds b = order(minimum, maximum);
	if (b.span <= (1u << 31))
	{
		int64_t span = int64_t(b.span), limit = ((int64_t(1) << 31) / span) * span, draw;
		do
			draw = jrand48(state);
		while (draw < 0 || draw >= limit);
		return ZelInteger(b.lo + Wide(draw % span));
	}
	auto draw64 = [&] {
		uint64_t high = uint32_t(jrand48(state));
		return high << 32 | uint32_t(jrand48(state));
	};
	uint64_t draw;
	if (b.span > UINT64_MAX)
		draw = draw64();
	else
	{
		uint64_t span = uint64_t(b.span), threshold = uint64_t(-span) % span;
		do
			draw = draw64();
		while (draw < threshold);
		draw %= span;
	}
	return ZelInteger(b.lo + Wide(draw));
}
