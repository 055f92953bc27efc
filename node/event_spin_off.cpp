/* Spin Off Event: the trigger function only schedules the new event, which runs apart from the
 * current one once that has released the nodes it needs. */
#include "node/event_spin_off.h"

#include "type/type.h"

ZEL_MODULE_DETAILS(zel_event_spinOffEvent,
				   R"({ "title" : "Spin Off Event", "keywords" : [ "thread", "parallel", "background", )"
				   R"("asynchronous", "concurrent", "trigger" ], "version" : "1.0.0", )"
				   R"("node" : { "isInterface" : false } })")

extern "C" void zel_event_spinOffEvent__nodeEvent(ZelTriggerFunction spunOff)
{
	spunOff();
}
