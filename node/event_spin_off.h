/* Spin Off Event: starts a new event of its own for every event that reaches it. */
#ifndef ZEL_NODE_EVENT_SPIN_OFF_H
#define ZEL_NODE_EVENT_SPIN_OFF_H

#include "node/node_class.h"

#ifdef __cplusplus
extern "C" {
#endif

void zel_event_spinOffEvent__nodeEvent(ZelTriggerFunction spunOff);

extern char *zel_event_spinOffEvent__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
