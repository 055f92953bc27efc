/* Fire on Start: fires one event when the composition's triggers first start. */
#ifndef ZEL_NODE_EVENT_FIRE_ON_START_H
#define ZEL_NODE_EVENT_FIRE_ON_START_H

#include "node/node_class.h"

#ifdef __cplusplus
extern "C" {
#endif

void *zel_event_fireOnStart__nodeInstanceInit(void);
/* Fires started() at the first trigger start of the instance only; later starts (after a pause)
 * do not fire again. */
void zel_event_fireOnStart__nodeInstanceTriggerStart(void **instance, ZelTriggerFunction started);
void zel_event_fireOnStart__nodeInstanceEvent(void);
void zel_event_fireOnStart__nodeInstanceFini(void **instance);

extern char *zel_event_fireOnStart__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
