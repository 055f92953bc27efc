/* The window-reference port type and the registry of live windows that its JSON reading consults,
 * so that an address coming from outside (a runner's text) never designates freed memory. */
#include "type/window_reference.h"

#include "platform/heap/ZelHeap.h"
#include "type/live_registry.h"
#include "type/text.h"
#include "type/type.h"

#include <cstdint>

// Windows travel as bare addresses, and one registry shared by the whole process decides which
// addresses read from JSON may be used. Writing stores the address under "pointer"; reading
// extracts it and gives null unless the registry holds it at that moment. One reading path returns
// the plain pointer, the other a retained one.
ZEL_MODULE_DETAILS(ZelWindowReference,
	"{ \"title\" : \"Window\", \"description\" : \"A reference to a graphics window.\", \"keywords\" : [ ], "
	"\"version\" : \"1.0.0\" }")

namespace {

zel::LiveRegistry &registry()
{
	static zel::LiveRegistry *instance = new zel::LiveRegistry;  // windows may leave it during the process's exit
	return *instance;
}

// The address under "pointer", or null.
void *addressIn(json_object *js)
{
	json_object *pointer;
	// A null js counts as JSON null, so it fails the object test before the key lookup.
	if (!json_object_is_type(js, json_type_object) || !json_object_object_get_ex(js, "pointer", &pointer))
		return nullptr;
	// A value json-c cannot convert to an integer reads as 0 and so becomes null.
	return reinterpret_cast<void *>(intptr_t(json_object_get_int64(pointer)));
}

}  // namespace

ZelWindowReference zel::retainWindowFromJson(json_object *js)
{
	return registry().retain(addressIn(js));
}

extern "C" {

ZelWindowReference ZelWindowReference_make(void *window)
{
	return window;
}

ZelWindowReference ZelWindowReference_makeFromJson(json_object *js)
{
	ZelWindowReference window = addressIn(js);
	return ZelWindowReference_isLive(window) ? window : nullptr;
}

json_object *ZelWindowReference_getJson(ZelWindowReference window)
{
	if (!window)
		return nullptr;
	json_object *js = json_object_new_object();
	// The number is signed and decimal: address 0x1000 is written as 4096, and addressIn casts it
	// back to the same pointer.
	json_object_object_add(js, "pointer", json_object_new_int64(int64_t(intptr_t(window))));
	return js;
}

json_object *ZelWindowReference_getInterprocessJson(ZelWindowReference window)
{
	return ZelWindowReference_getJson(window);
}

char *ZelWindowReference_getSummary(ZelWindowReference window)
{
	return window ? ZelText_format("window ID %p", window) : ZelText_format("(no window)");
}

ZEL_TYPE_STRING_MEMBERS(ZelWindowReference)

char *ZelWindowReference_getInterprocessString(ZelWindowReference window)
{
	return ZelWindowReference_getString(window);
}

void ZelWindowReference_retain(ZelWindowReference window)
{
	// The registry is not consulted here, so the caller must already know the window is alive.
	ZelRetain(window);
}

void ZelWindowReference_release(ZelWindowReference window)
{
	ZelRelease(window);
}

void ZelWindowReference_registerWindow(ZelWindowReference window)
{
	registry().add(window);
}

void ZelWindowReference_unregisterWindow(ZelWindowReference window)
{
	registry().remove(window);
}

bool ZelWindowReference_isLive(ZelWindowReference window)
{
	// Null is refused without asking the registry, which covers JSON lacking "pointer".
	return window && registry().contains(window);
}

}
