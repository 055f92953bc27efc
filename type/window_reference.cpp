/* The window-reference port type and the registry of live windows that its JSON reading consults,
 * so that an address coming from outside (a runner's text) never designates freed memory. */
#include "type/window_reference.h"

#include "platform/heap/ZelHeap.h"
#include "type/text.h"
#include "type/type.h"

#include <cstdint>
#include <mutex>
#include <unordered_set>

ZEL_MODULE_DETAILS(ZelWindowReference,
	"{ \"title\" : \"Window\", \"description\" : \"A reference to a graphics window.\", \"keywords\" : [ ], "
	"\"version\" : \"1.0.0\" }")

namespace {

struct Registry
{
	std::mutex lock;
	std::unordered_set<const void *> windows;
};

Registry &registry()
{
	static Registry *instance = new Registry;  // windows may leave it during the process's exit
	return *instance;
}

}  // namespace

extern "C" {

ZelWindowReference ZelWindowReference_make(void *window)
{
	return window;
}

ZelWindowReference ZelWindowReference_makeFromJson(json_object *js)
{
	json_object *pointer;
	if (!json_object_is_type(js, json_type_object) || !json_object_object_get_ex(js, "pointer", &pointer))
		return nullptr;
	auto window = reinterpret_cast<ZelWindowReference>(intptr_t(json_object_get_int64(pointer)));
	return ZelWindowReference_isLive(window) ? window : nullptr;
}

json_object *ZelWindowReference_getJson(ZelWindowReference window)
{
	if (!window)
		return nullptr;
	json_object *js = json_object_new_object();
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
	ZelRetain(window);
}

void ZelWindowReference_release(ZelWindowReference window)
{
	ZelRelease(window);
}

void ZelWindowReference_registerWindow(ZelWindowReference window)
{
	std::lock_guard guard(registry().lock);
	registry().windows.insert(window);
}

void ZelWindowReference_unregisterWindow(ZelWindowReference window)
{
	std::lock_guard guard(registry().lock);
	registry().windows.erase(window);
}

bool ZelWindowReference_isLive(ZelWindowReference window)
{
	if (!window)
		return false;
	std::lock_guard guard(registry().lock);
	return registry().windows.count(window) != 0;
}

}
