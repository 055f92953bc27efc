/* Enqueue: the output is a fresh list on every event, so that later changes of the queue never
 * reach lists already sent downstream. The queue's layers go when the heap disposes of it. */
#include "node/list_enqueue.h"

#include "type/type.h"

ZEL_MODULE_DETAILS(zel_list_enqueue_ZelLayer,
				   R"({ "title" : "Enqueue", "keywords" : [ "queue", "fifo", "first in first out", "recent", )"
				   R"("history", "buffer", "append" ], "version" : "1.0.0", "genericTypes" : { "ItemType" : )"
				   R"({ "compatibleTypes" : [ ] } }, "node" : { "isInterface" : false } })")

extern "C" void *zel_list_enqueue_ZelLayer__nodeInstanceInit(ZelInteger maxItemCount)
{
	return ZelListCreate_ZelLayer();
}

extern "C" void zel_list_enqueue_ZelLayer__nodeInstanceEvent(void **instance, ZelInteger maxItemCount,
															 bool maxItemCountEvent, ZelLayer addItem, bool addItemEvent,
															 bool clearListEvent, ZelList_ZelLayer *list)
{
	auto queue = static_cast<ZelList_ZelLayer>(*instance);
	if (clearListEvent)
		ZelListRemoveAll_ZelLayer(queue);
	if (addItemEvent)
		ZelListAppendValue_ZelLayer(queue, addItem);
	uint64_t max = maxItemCount < 0 ? 0 : (uint64_t)maxItemCount;
	while (ZelListGetCount_ZelLayer(queue) > max)
		ZelListRemoveFirstValue_ZelLayer(queue);

	ZelList_ZelLayer out = ZelListCreate_ZelLayer();
	uint64_t count = ZelListGetCount_ZelLayer(queue);
	const ZelLayer *layers = ZelListGetData_ZelLayer(queue);
	for (uint64_t i = 0; i < count; ++i)
		ZelListAppendValue_ZelLayer(out, layers[i]);
	*list = out;
}

extern "C" void zel_list_enqueue_ZelLayer__nodeInstanceFini(void **instance) {}
