/* The dictionary of text to real: construction, byte-exact look-up of the first matching key, and
 * the uniform family built from its two lists' members. */
#include "type/dictionary.h"

#include "platform/heap/ZelHeap.h"
#include "type/list/list.h"
#include "type/type.h"

#include <cstdlib>
#include <cstring>

ZEL_MODULE_DETAILS(ZelDictionary_ZelText_ZelReal,
	"{ \"title\" : \"Dictionary of Text keys and Real values\", \"description\" : \"\", \"keywords\" : [ ], "
	"\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelReal\", \"ZelText\", \"ZelList_ZelReal\", "
	"\"ZelList_ZelText\" ] }")

extern "C" ZelDictionary_ZelText_ZelReal ZelDictionaryCreate_ZelText_ZelReal(void)
{
	return {ZelListCreate_ZelText(), ZelListCreate_ZelReal()};
}

extern "C" ZelDictionary_ZelText_ZelReal ZelDictionaryCreateWithLists_ZelText_ZelReal(ZelList_ZelText keys,
																					   ZelList_ZelReal values)
{
	return {keys, values};
}

// Bytes, not text equality: canonically equivalent spellings are different keys. A NULL key (or a
// NULL entry, from JSON that held no string) names nothing and matches nothing.
extern "C" ZelReal ZelDictionaryGetValueForKey_ZelText_ZelReal(ZelDictionary_ZelText_ZelReal dictionary, ZelText key)
{
	if (!key)
		return 0;
	uint64_t count = ZelListGetCount_ZelText(dictionary.keys);
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelText entry = ZelListGetValue_ZelText(dictionary.keys, i);
		if (entry && strcmp(entry, key) == 0)
			return ZelListGetValue_ZelReal(dictionary.values, i);
	}
	return 0;
}

extern "C" void ZelDictionarySetKeyValue_ZelText_ZelReal(ZelDictionary_ZelText_ZelReal dictionary, ZelText key,
														 ZelReal value)
{
	ZelListAppendValue_ZelText(dictionary.keys, key);
	ZelListAppendValue_ZelReal(dictionary.values, value);
}

// A missing member, or JSON that is no object, reads as a new empty list.
extern "C" ZelDictionary_ZelText_ZelReal ZelDictionary_ZelText_ZelReal_makeFromJson(json_object *js)
{
	json_object *keys = nullptr, *values = nullptr;
	json_object_object_get_ex(js, "keys", &keys);
	json_object_object_get_ex(js, "values", &values);
	return {ZelList_ZelText_makeFromJson(keys), ZelList_ZelReal_makeFromJson(values)};
}

extern "C" json_object *ZelDictionary_ZelText_ZelReal_getJson(ZelDictionary_ZelText_ZelReal dictionary)
{
	json_object *js = json_object_new_object();
	json_object_object_add(js, "keys", ZelList_ZelText_getJson(dictionary.keys));
	json_object_object_add(js, "values", ZelList_ZelReal_getJson(dictionary.values));
	return js;
}

extern "C" char *ZelDictionary_ZelText_ZelReal_getSummary(ZelDictionary_ZelText_ZelReal dictionary)
{
	char *keys = ZelList_ZelText_getSummary(dictionary.keys);
	char *values = ZelList_ZelReal_getSummary(dictionary.values);
	char *summary = ZelText_format("<ul><li>Keys: %s</li><li>Values: %s</li></ul>", keys, values);
	free(keys);
	free(values);
	return summary;
}

ZEL_TYPE_STRING_MEMBERS(ZelDictionary_ZelText_ZelReal)

extern "C" void ZelDictionary_ZelText_ZelReal_retain(ZelDictionary_ZelText_ZelReal dictionary)
{
	ZelRetain(dictionary.keys);
	ZelRetain(dictionary.values);
}

extern "C" void ZelDictionary_ZelText_ZelReal_release(ZelDictionary_ZelText_ZelReal dictionary)
{
	ZelRelease(dictionary.keys);
	ZelRelease(dictionary.values);
}
