/* Allow Changes: the instance is a cell holding the last text passed on, one reference of its own. */
#include "node/event_allow_changes.h"

#include "node/node_class.h"
#include "type/type.h"

// Each event is compared with the text in the cell; only a different one is sent on and takes its
// place. Init seeds the cell with its input, so a first event carrying that same text sends
// nothing. An equal text returns early with both outputs left as the caller set them.
ZEL_MODULE_DETAILS(zel_event_allowChanges_ZelText,
				   R"({ "title" : "Allow Changes", "keywords" : [ "filter", "different", "same", "block", )"
				   R"("pass", "new", "duplicate" ], "version" : "1.1.0", "genericTypes" : { "ItemType" : )"
				   R"({ "compatibleTypes" : [ ] } }, "node" : { "isInterface" : false } })")

extern "C" void *zel_event_allowChanges_ZelText__nodeInstanceInit(ZelText value)
{
	ZelText *lastValue = ZEL_NODE_INSTANCE_CELL(ZelText, value, "lastValue");
	ZelRetain(value);
	return lastValue;
}

extern "C" void zel_event_allowChanges_ZelText__nodeInstanceEvent(void **instance, ZelText value, bool valueEvent,
																  ZelText *changedValue, bool *changedValueEvent)
{
	ZelText *lastValue = static_cast<ZelText *>(*instance);
	if (ZelText_areEqual(*lastValue, value))
		return;
	*changedValue = value;
	*changedValueEvent = true;
	ZelText old = *lastValue;
	*lastValue = value;
	ZelRetain(value);
	ZelRelease(old);
}

extern "C" void zel_event_allowChanges_ZelText__nodeInstanceFini(void **instance)
{
	ZelText *lastValue = static_cast<ZelText *>(*instance);
	// Drops the cell's one reference, taken by Init or by the last event that passed a text on.
	ZelRelease(*lastValue);
	*lastValue = nullptr;
}
