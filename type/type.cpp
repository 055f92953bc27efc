/* The JSON helpers that every port type's module shares (see type.h). */
#include "type/type.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" json_object *ZelJson_newDouble(double value)
{
	if (std::isnan(value))
		return json_object_new_double_s(value, "NaN");
	if (std::isinf(value))
		return json_object_new_double_s(value, value > 0 ? "Infinity" : "-Infinity");
	char text[32];
	snprintf(text, sizeof text, "%.17g", value);
	return json_object_new_double_s(value, text);
}

extern "C" json_object *ZelJson_parse(const char *jsonText)
{
	return jsonText ? json_tokener_parse(jsonText) : nullptr;
}

extern "C" char *ZelJson_takePlainString(json_object *js)
{
	// The text belongs to js, so it is copied before the put can free it.
	char *text = strdup(json_object_to_json_string_ext(js, JSON_C_TO_STRING_PLAIN));
	json_object_put(js);
	return text;
}
