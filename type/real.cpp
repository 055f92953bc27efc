/* ZelReal: the double-precision port type. Its tolerance (1e-5) is the one every floating-point
 * equality in the data types uses. */
#include "type/real.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "type/integer.h"
#include "type/text.h"
#include "type/list/list.h"
#include "type/type.h"

// Converts doubles to and from JSON and text, compares them, and offers small numeric helpers over
// arrays, lists and ranges. Reading and writing JSON mirror each other, so values that JSON
// numbers cannot express survive as strings. The functions keep no state here; random values come
// from the integer generator and are scaled to the range.
ZEL_MODULE_DETAILS(ZelReal, R"({ "title" : "Real", "description" : "A floating-point number.", )"
							R"("keywords" : [ "double", "float", "number" ], "version" : "1.0.0", )"
							R"("dependencies" : [ "ZelList_ZelReal", "ZelInteger", "ZelText" ] })")

extern "C" ZelReal ZelReal_makeFromJson(json_object *js)
{
	if (!js)
		return 0;
	if (json_object_is_type(js, json_type_double))
		return json_object_get_double(js);
	if (json_object_is_type(js, json_type_int))
		return double(json_object_get_int64(js));
	// A string is parsed by its content, which also brings "nan", "inf" and "-inf" back from
	// ZelReal_getJson. Other kinds are parsed from their JSON text, so true becomes 0.
	const char *text = json_object_is_type(js, json_type_string) ? json_object_get_string(js)
																  : json_object_to_json_string(js);
	return text ? atof(text) : 0;
}

extern "C" json_object *ZelReal_getJson(ZelReal value)
{
	if (std::isnan(value))
		return json_object_new_string("nan");
	if (std::isinf(value))
		return json_object_new_string(value > 0 ? "inf" : "-inf");
	return ZelJson_newDouble(value);
}

extern "C" char *ZelReal_getSummary(ZelReal value)
{
	return ZelText_format("%g", value);
}

ZEL_TYPE_STRING_MEMBERS(ZelReal)
ZEL_TYPE_PLAIN_REFCOUNT(ZelReal)

extern "C" bool ZelReal_areEqual(ZelReal a, ZelReal b)
{
	if (std::isnan(a) || std::isnan(b))
		return false;
	// Equal infinities would subtract to not-a-number, so the tolerance is for finite pairs: 1 and
	// 1.000005 are equal, 1 and 1.00002 are not.
	if (std::isfinite(a) && std::isfinite(b))
		return std::fabs(a - b) <= 0.00001;
	return a == b;
}

extern "C" bool ZelReal_isLessThan(ZelReal a, ZelReal b)
{
	// No tolerance here: 1 is less than 1.000005 although ZelReal_areEqual calls them equal.
	return a < b;
}

/* A value is taken unless it is greater than the current result, so not-a-number is taken too. */
extern "C" ZelReal ZelReal_min(const ZelReal *values, size_t count)
{
	if (!count)
		return 0;
	ZelReal result = DBL_MAX;
	for (size_t i = 0; i < count; ++i)
		if (!(values[i] > result))
			result = values[i];
	return result;
}

extern "C" ZelReal ZelReal_max(const ZelReal *values, size_t count)
{
	if (!count)
		return 0;
	ZelReal result = -DBL_MAX;
	for (size_t i = 0; i < count; ++i)
		if (!(values[i] < result))
			result = values[i];
	return result;
}

extern "C" ZelReal ZelReal_average(ZelList_ZelReal values)
{
	uint64_t count = ZelListGetCount_ZelReal(values);
	if (!count)
		return 0;
	const ZelReal *data = ZelListGetData_ZelReal(values);
	ZelReal sum = 0;
	for (uint64_t i = 0; i < count; ++i)
		sum += data[i];
	return sum / double(count);
}

/* An empty range (equal bounds) has only its bound to wrap to. */
extern "C" ZelReal ZelReal_wrap(ZelReal value, ZelReal minimum, ZelReal maximum)
{
	// With bounds 0 and 360, 370 becomes 0 + fmod(10, 360) = 10, and -30 becomes 360 - 30 = 330. A
	// value equal to a bound is returned as it is.
	if (value > maximum)
		return minimum == maximum ? minimum : minimum + fmod(value - maximum, maximum - minimum);
	if (value < minimum)
		return minimum == maximum ? minimum : maximum - fmod(minimum - value, maximum - minimum);
	return value;
}

extern "C" ZelReal ZelReal_clamp(ZelReal value, ZelReal minimum, ZelReal maximum)
{
	// fmax ignores not-a-number, so such a value becomes the minimum.
	return fmin(fmax(value, minimum), maximum);
}

extern "C" ZelReal ZelReal_makeNonzero(ZelReal value)
{
	// copysign also reads the sign of zero: 0 gives 0.000001 and -0.0 gives -0.000001.
	return std::fabs(value) < 0.000001 ? std::copysign(0.000001, value) : value;
}

extern "C" ZelReal ZelReal_random(ZelReal minimum, ZelReal maximum)
{
	// Dividing by the largest draw gives a fraction from 0 to 1: with bounds 2 and 6, a draw of 0
	// gives 2 and a draw of 2147483647 gives 6.
	return minimum + (double(ZelInteger_random(0, 2147483647)) / 2147483647.0) * (maximum - minimum);
}

extern "C" ZelReal ZelReal_randomWithState(unsigned short state[3], ZelReal minimum, ZelReal maximum)
{
	return minimum + (double(ZelInteger_randomWithState(state, 0, 2147483647)) / 2147483647.0) * (maximum - minimum);
}
