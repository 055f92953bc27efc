/* Pieces shared by every port type's module: the one JSON writer for doubles, the bodies of
 * _makeFromString and _getString, no-op reference counting for plain values, module details. */
#ifndef ZEL_TYPE_TYPE_H
#define ZEL_TYPE_TYPE_H

#include <json-c/json.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every double in a port value's JSON goes through this: written as "%.17g" (1.0 gives 1), and
 * not-a-number and the infinities as the unquoted NaN, Infinity and -Infinity. */
json_object *ZelJson_newDouble(double value);

/* json_tokener_parse that also takes NULL; text that is not JSON gives NULL. */
json_object *ZelJson_parse(const char *jsonText);

/* The compact (JSON_C_TO_STRING_PLAIN) text of js in a malloc'd string; frees js. NULL gives "null". */
char *ZelJson_takePlainString(json_object *js);

#ifdef __cplusplus
}

/* _makeFromString: parse, make the value, free the tree. Unparsable (or NULL) text gives what
 * makeFromJson gives for NULL, the type's default. */
template <typename T>
static inline T zelMakeFromString(const char *jsonText, T (*makeFromJson)(json_object *))
{
	json_object *js = ZelJson_parse(jsonText);
	T value = makeFromJson(js);
	json_object_put(js);
	return value;
}

/* Defines T_makeFromString and T_getString from T_makeFromJson and T_getJson. */
#define ZEL_TYPE_STRING_MEMBERS(T)                                                       \
	extern "C" T T##_makeFromString(const char *jsonText)                                \
	{                                                                                    \
		return zelMakeFromString<T>(jsonText, T##_makeFromJson);                         \
	}                                                                                    \
	extern "C" char *T##_getString(T value) { return ZelJson_takePlainString(T##_getJson(value)); }

/* T_retain and T_release of a type with no heap parts. */
#define ZEL_TYPE_PLAIN_REFCOUNT(T)          \
	extern "C" void T##_retain(T value) {}  \
	extern "C" void T##_release(T value) {}

/* The exported metadata text <module>__moduleDetails. */
#define ZEL_MODULE_DETAILS(module, text) \
	extern "C" {                          \
	char *module##__moduleDetails = const_cast<char *>(text); \
	}

#endif

#endif
