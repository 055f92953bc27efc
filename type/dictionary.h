/* The dictionary of text keys to real values: two shared lists, keys in insertion order and the
 * value of the key at position i at position i. It carries the values of named variables. */
#ifndef ZEL_TYPE_DICTIONARY_H
#define ZEL_TYPE_DICTIONARY_H

#include "type/list/instances.h"
#include "type/real.h"
#include "type/text.h"

#include <json-c/json.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Keys need not be unique (look-up finds the first) and the lists need not be the same length. */
typedef struct
{
	ZelList_ZelText keys;
	ZelList_ZelReal values;
} ZelDictionary_ZelText_ZelReal;

/* Two new empty lists, registered and not retained. */
ZelDictionary_ZelText_ZelReal ZelDictionaryCreate_ZelText_ZelReal(void);
/* Holds the given lists as they are: neither copied nor retained. */
ZelDictionary_ZelText_ZelReal ZelDictionaryCreateWithLists_ZelText_ZelReal(ZelList_ZelText keys,
																			ZelList_ZelReal values);
/* The value at the position of the first key with the same bytes; 0 when none matches. */
ZelReal ZelDictionaryGetValueForKey_ZelText_ZelReal(ZelDictionary_ZelText_ZelReal dictionary, ZelText key);
/* Appends the pair, after any equal key already present. */
void ZelDictionarySetKeyValue_ZelText_ZelReal(ZelDictionary_ZelText_ZelReal dictionary, ZelText key,
											  ZelReal value);

ZelDictionary_ZelText_ZelReal ZelDictionary_ZelText_ZelReal_makeFromJson(json_object *js);
json_object *ZelDictionary_ZelText_ZelReal_getJson(ZelDictionary_ZelText_ZelReal dictionary);
char *ZelDictionary_ZelText_ZelReal_getSummary(ZelDictionary_ZelText_ZelReal dictionary);
ZelDictionary_ZelText_ZelReal ZelDictionary_ZelText_ZelReal_makeFromString(const char *jsonText);
char *ZelDictionary_ZelText_ZelReal_getString(ZelDictionary_ZelText_ZelReal dictionary);
void ZelDictionary_ZelText_ZelReal_retain(ZelDictionary_ZelText_ZelReal dictionary);
void ZelDictionary_ZelText_ZelReal_release(ZelDictionary_ZelText_ZelReal dictionary);

extern char *ZelDictionary_ZelText_ZelReal__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
