/* Fire on Start: the instance is a one-byte cell that records whether the event has fired, so
 * that it survives pauses. */
#include "node/event_fire_on_start.h"

#include "type/type.h"

#include <cstdint>

ZEL_MODULE_DETAILS(zel_event_fireOnStart,
				   R"({ "title" : "Fire on Start", "keywords" : [ "begin", "launch", "initial", "once", )"
				   R"("trigger", "event" ], "version" : "1.0.0", "node" : { "isInterface" : false } })")

extern "C" void *zel_event_fireOnStart__nodeInstanceInit(void)
{
	return ZEL_NODE_INSTANCE_CELL(uint8_t, 0, "hasStarted");
}

extern "C" void zel_event_fireOnStart__nodeInstanceTriggerStart(void **instance, ZelTriggerFunction started)
{
	uint8_t *hasStarted = static_cast<uint8_t *>(*instance);
	if (*hasStarted)
		return;
	started();
	*hasStarted = 1;
}

extern "C" void zel_event_fireOnStart__nodeInstanceEvent(void) {}

extern "C" void zel_event_fireOnStart__nodeInstanceFini(void **instance) {}
