/* ZelBoolean: a boolean held in an unsigned 64-bit integer (0 or 1; any non-zero value reads true). */
#ifndef ZEL_TYPE_BOOLEAN_H
#define ZEL_TYPE_BOOLEAN_H

#include <json-c/json.h>
#include <stdint.h>

#include "type/list/instances.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint64_t ZelBoolean;

/* A string starting with n, N, f or F is false; otherwise json-c's truth of the value. */
ZelBoolean ZelBoolean_makeFromJson(json_object *js);
json_object *ZelBoolean_getJson(ZelBoolean value);
char *ZelBoolean_getSummary(ZelBoolean value);
ZelBoolean ZelBoolean_makeFromString(const char *jsonText);
char *ZelBoolean_getString(ZelBoolean value);
void ZelBoolean_retain(ZelBoolean value);
void ZelBoolean_release(ZelBoolean value);
/* A new list (registered, not retained): false, then true. */
ZelList_ZelBoolean ZelBoolean_getAllowedValues(void);

extern char *ZelBoolean__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
