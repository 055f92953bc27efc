/* Enqueue, for layers: a queue kept between events that holds the last so many layers added. */
#ifndef ZEL_NODE_LIST_ENQUEUE_H
#define ZEL_NODE_LIST_ENQUEUE_H

#include "type/list/list.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The instance is the queue, a new empty layer list; maxItemCount is not used. */
void *zel_list_enqueue_ZelLayer__nodeInstanceInit(ZelInteger maxItemCount);
/* Clears (clearListEvent), appends (addItemEvent), drops the oldest layers beyond maxItemCount (a
 * negative count keeps none), then outputs a new list of the queue, oldest first. */
void zel_list_enqueue_ZelLayer__nodeInstanceEvent(void **instance, ZelInteger maxItemCount, bool maxItemCountEvent,
												  ZelLayer addItem, bool addItemEvent, bool clearListEvent,
												  ZelList_ZelLayer *list);
void zel_list_enqueue_ZelLayer__nodeInstanceFini(void **instance);

extern char *zel_list_enqueue_ZelLayer__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
