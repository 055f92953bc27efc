/* The URL port type: a ZelText holding a URL. File URLs are "file://" and a percent-escaped
 * absolute path. These are the type's own functions; normalising, escaping and splitting URLs
 * belong to the node services. */
#ifndef ZEL_TYPE_URL_H
#define ZEL_TYPE_URL_H

#include "type/text.h"

#include <json-c/json.h>
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef ZelText ZelUrl;

/* A JSON string gives a copy; any other JSON gives a registered empty text, never NULL. */
ZelUrl ZelUrl_makeFromJson(json_object *js);
/* A NULL URL writes as the empty JSON string. */
json_object *ZelUrl_getJson(ZelUrl url);
/* The URL cut to 50 UTF-16 units with "…" at the end, line breaks shown as "⏎". */
char *ZelUrl_getSummary(ZelUrl url);
ZelUrl ZelUrl_makeFromString(const char *jsonText);
char *ZelUrl_getString(ZelUrl url);
void ZelUrl_retain(ZelUrl url);
void ZelUrl_release(ZelUrl url);
bool ZelUrl_areEqual(ZelUrl a, ZelUrl b);
bool ZelUrl_isLessThan(ZelUrl a, ZelUrl b);

extern char *ZelUrl__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
