/* Node and port contexts: the run-time records of every node instance and port that the runtime
 * and the generated composition share. Both sides reach them only through these functions. */
#ifndef ZEL_RUNTIME_CONTEXT_H
#define ZEL_RUNTIME_CONTEXT_H

#include <stdbool.h>
#include <stdint.h>

#include "platform/dispatch/dispatch.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NodeContext NodeContext;
typedef struct PortContext PortContext;

/* A trigger port's scheduler; its real parameters depend on the trigger's data type, so callers
 * cast it to the scheduler's own type. */
typedef void (*ZelTriggerFunction)(void);

PortContext *zelCreatePortContext(void *data, bool isTrigger, const char *triggerQueueName);
NodeContext *zelCreateNodeContext(bool hasInstanceData, bool isComposition, uint64_t outputEventCount);
void zelFreePortContext(PortContext *portContext);
void zelFreeNodeContext(NodeContext *nodeContext);

void zelSetPortContextEvent(PortContext *portContext, bool event);
bool zelGetPortContextEvent(PortContext *portContext);
void zelSetPortContextData(PortContext *portContext, void *data);
void *zelGetPortContextData(PortContext *portContext);
void zelRetainPortContextData(PortContext *portContext);
void zelSetPortContextTriggerFunction(PortContext *portContext, ZelTriggerFunction triggerFunction);
ZelTriggerFunction zelGetPortContextTriggerFunction(PortContext *portContext);
ZelQueue zelGetPortContextTriggerQueue(PortContext *portContext);
ZelSemaphore zelGetPortContextTriggerSemaphore(PortContext *portContext);

/* The node context takes over the heap array and every port context in it. */
void zelSetNodeContextPortContexts(NodeContext *nodeContext, PortContext **portContexts, uint64_t portContextCount);
PortContext *zelGetNodeContextPortContext(NodeContext *nodeContext, uint64_t index);
/* The cell is a heap block holding one pointer (the node instance's data); the node context
 * owns the cell, never the data it points to. */
void zelSetNodeContextInstanceData(NodeContext *nodeContext, void *instanceDataCell);
void *zelGetNodeContextInstanceData(NodeContext *nodeContext);
ZelSemaphore zelGetNodeContextSemaphore(NodeContext *nodeContext);
/* The node lock: a claimer waits on the semaphore, then stores its event id; a releaser stores 0,
 * then signals. The id is read by waiting claimers without the semaphore, so it is atomic. */
void zelSetNodeContextClaimingEventId(NodeContext *nodeContext, uint64_t eventId);
uint64_t zelGetNodeContextClaimingEventId(NodeContext *nodeContext);
ZelGroup zelGetNodeContextExecutingGroup(NodeContext *nodeContext);
void zelSetNodeContextExecutingEventId(NodeContext *nodeContext, uint64_t eventId);
uint64_t zelGetNodeContextExecutingEventId(NodeContext *nodeContext);
void zelSetNodeContextOutputEvent(NodeContext *nodeContext, uint64_t index, bool event);
bool zelGetNodeContextOutputEvent(NodeContext *nodeContext, uint64_t index);
void zelResetNodeContextEvents(NodeContext *nodeContext);

#ifdef __cplusplus
}
#endif

#endif
