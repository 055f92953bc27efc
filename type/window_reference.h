/* The window-reference port type: a handle to a graphics window, the window object's own address,
 * counted by the heap. Addresses read back from JSON are honoured only for windows that are alive
 * in this process, which register themselves here. */
#ifndef ZEL_TYPE_WINDOW_REFERENCE_H
#define ZEL_TYPE_WINDOW_REFERENCE_H

#include <json-c/json.h>
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void *ZelWindowReference;

/* The same pointer; nothing retained. */
ZelWindowReference ZelWindowReference_make(void *window);
/* The address under "pointer" when it is a live window's; otherwise NULL. */
ZelWindowReference ZelWindowReference_makeFromJson(json_object *js);
/* NULL gives JSON null, a window {"pointer": its address}. The interprocess form is the same. */
json_object *ZelWindowReference_getJson(ZelWindowReference window);
json_object *ZelWindowReference_getInterprocessJson(ZelWindowReference window);
char *ZelWindowReference_getSummary(ZelWindowReference window);
ZelWindowReference ZelWindowReference_makeFromString(const char *jsonText);
char *ZelWindowReference_getString(ZelWindowReference window);
char *ZelWindowReference_getInterprocessString(ZelWindowReference window);
void ZelWindowReference_retain(ZelWindowReference window);
void ZelWindowReference_release(ZelWindowReference window);

/* The registry of live windows: a window joins when it is made and leaves before it is freed. */
void ZelWindowReference_registerWindow(ZelWindowReference window);
void ZelWindowReference_unregisterWindow(ZelWindowReference window);
bool ZelWindowReference_isLive(ZelWindowReference window);

extern char *ZelWindowReference__moduleDetails;

#ifdef __cplusplus
}

namespace zel
{
/* The live window named by the JSON, retained while it cannot be destroyed; NULL for none. For
 * holders that keep what they read: a value from ZelWindowReference_makeFromJson, retained only
 * afterwards, may already have been freed. */
ZelWindowReference retainWindowFromJson(json_object *js);
} // namespace zel
#endif

#endif
