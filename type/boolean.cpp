/* ZelBoolean: the boolean port type, held in 64 bits; its allowed values give boolean ports a menu. */
#include "type/boolean.h"

#include <cctype>
#include <cstring>

#include "type/list/list.h"
#include "type/type.h"

// Reads a boolean from loosely typed JSON and gives it back as JSON, as text or as a list of
// choices. Output tests for non-zero, so values other than 1 still come out as true.
ZEL_MODULE_DETAILS(ZelBoolean, R"({ "title" : "Boolean", "description" : "A boolean (true/false) value.", )"
							   R"("keywords" : [ "true", "false" ], "version" : "1.0.0", )"
							   R"("dependencies" : [ "ZelList_ZelBoolean" ] })")

extern "C" ZelBoolean ZelBoolean_makeFromJson(json_object *js)
{
	if (json_object_is_type(js, json_type_string))
	{
		// json-c counts a non-empty string as true, so "false" and "No" must be caught here first;
		// "0" is not caught and reads true.
		char first = char(tolower((unsigned char)json_object_get_string(js)[0]));
		if (first == 'n' || first == 'f')
			return 0;
	}
	return json_object_get_boolean(js) ? 1 : 0;
}

extern "C" json_object *ZelBoolean_getJson(ZelBoolean value)
{
	return json_object_new_boolean(value != 0);
}

extern "C" char *ZelBoolean_getSummary(ZelBoolean value)
{
	return strdup(value ? "true" : "false");
}

ZEL_TYPE_STRING_MEMBERS(ZelBoolean)
ZEL_TYPE_PLAIN_REFCOUNT(ZelBoolean)

extern "C" ZelList_ZelBoolean ZelBoolean_getAllowedValues(void)
{
	ZelList_ZelBoolean values = ZelListCreate_ZelBoolean();
	ZelListAppendValue_ZelBoolean(values, 0);
	ZelListAppendValue_ZelBoolean(values, 1);
	return values;
}
