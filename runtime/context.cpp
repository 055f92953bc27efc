/* Node and port contexts. Plain records: access to a node's ports is serialised by the node lock
 * that the generated code takes, so only the claiming event id (read by waiting claimers) is atomic. */
#include "runtime/context.h"

#include <atomic>
#include <cstdlib>

// Keeps the state of each port and node and hands it out through C functions. The structs are
// defined here, so code elsewhere holds bare pointers and goes through the accessors. Port
// contexts are created one by one, gathered in an array and given to a node with
// zelSetNodeContextPortContexts; from then on the node owns them, and zelFreeNodeContext frees the
// whole tree. The accessors check neither indexes nor null pointers, so callers must keep within
// what was created.
struct PortContext
{
	bool event;
	void *data;
	// When set, data is left alone as the port context is freed.
	bool isDataRetained;
	// The queue and semaphore exist for trigger ports and are null for others.
	ZelQueue triggerQueue;
	ZelSemaphore triggerSemaphore;
	ZelTriggerFunction triggerFunction;
};

struct NodeContext
{
	PortContext **portContexts;
	uint64_t portContextCount;
	void *instanceData;
	ZelSemaphore semaphore;
	std::atomic<uint64_t> claimingEventId;
	ZelGroup executingGroup;
	uint64_t executingEventId;
	// Allocated for compositions, null for other nodes, as is executingGroup.
	bool *outputEvents;
};

extern "C" {

// The braces zero every field, so a port starts with no event, no trigger function and data that
// will be freed with it. The semaphore starts at 1, letting one holder in at a time.
PortContext *zelCreatePortContext(void *data, bool isTrigger, const char *triggerQueueName)
{
	PortContext *portContext = new PortContext{};
	portContext->data = data;
	if (isTrigger)
	{
		portContext->triggerQueue = ZelQueue_createSerial(triggerQueueName);
		portContext->triggerSemaphore = ZelSemaphore_create(1);
	}
	return portContext;
}

NodeContext *zelCreateNodeContext(bool hasInstanceData, bool isComposition, uint64_t outputEventCount)
{
	NodeContext *nodeContext = new NodeContext{};
	nodeContext->semaphore = ZelSemaphore_create(1);
	if (isComposition)
	{
		nodeContext->executingGroup = ZelGroup_create();
		// At least one element is requested, because calloc may return null for a size of zero.
		nodeContext->outputEvents = static_cast<bool *>(calloc(outputEventCount ? outputEventCount : 1, sizeof(bool)));
	}
	if (hasInstanceData)
		nodeContext->instanceData = calloc(1, sizeof(void *));
	return nodeContext;
}

// Unless retained, data must be null or come from malloc or its relatives, since it goes to
// free().
void zelFreePortContext(PortContext *portContext)
{
	if (!portContext->isDataRetained)
		free(portContext->data);
	if (portContext->triggerQueue)
		ZelQueue_release(portContext->triggerQueue);
	if (portContext->triggerSemaphore)
		ZelSemaphore_release(portContext->triggerSemaphore);
	delete portContext;
}

// The array itself is passed to free(), so it must be heap memory from malloc or calloc, and no
// port context in it may belong to another node or be freed separately. A node that never received
// ports has a count of 0 and a null array, which both steps accept.
void zelFreeNodeContext(NodeContext *nodeContext)
{
	for (uint64_t i = 0; i < nodeContext->portContextCount; ++i)
		zelFreePortContext(nodeContext->portContexts[i]);
	free(nodeContext->portContexts);
	free(nodeContext->instanceData);
	ZelSemaphore_release(nodeContext->semaphore);
	if (nodeContext->executingGroup)
		ZelGroup_release(nodeContext->executingGroup);
	free(nodeContext->outputEvents);
	delete nodeContext;
}

void zelSetPortContextEvent(PortContext *portContext, bool event) { portContext->event = event; }
bool zelGetPortContextEvent(PortContext *portContext) { return portContext->event; }
// Replaces the pointer without freeing the old data, which is left to the caller.
void zelSetPortContextData(PortContext *portContext, void *data) { portContext->data = data; }
void *zelGetPortContextData(PortContext *portContext) { return portContext->data; }
void zelRetainPortContextData(PortContext *portContext) { portContext->isDataRetained = true; }

void zelSetPortContextTriggerFunction(PortContext *portContext, ZelTriggerFunction triggerFunction)
{
	portContext->triggerFunction = triggerFunction;
}

ZelTriggerFunction zelGetPortContextTriggerFunction(PortContext *portContext) { return portContext->triggerFunction; }
ZelQueue zelGetPortContextTriggerQueue(PortContext *portContext) { return portContext->triggerQueue; }
ZelSemaphore zelGetPortContextTriggerSemaphore(PortContext *portContext) { return portContext->triggerSemaphore; }

// Stores the array without copying it, so it must live as long as the node. An array set earlier
// is not freed.
void zelSetNodeContextPortContexts(NodeContext *nodeContext, PortContext **portContexts, uint64_t portContextCount)
{
	nodeContext->portContexts = portContexts;
	nodeContext->portContextCount = portContextCount;
}

PortContext *zelGetNodeContextPortContext(NodeContext *nodeContext, uint64_t index)
{
	return nodeContext->portContexts[index];
}

// Frees the old cell first, so the new one must be a different heap cell, or null.
void zelSetNodeContextInstanceData(NodeContext *nodeContext, void *instanceDataCell)
{
	free(nodeContext->instanceData);
	nodeContext->instanceData = instanceDataCell;
}

void *zelGetNodeContextInstanceData(NodeContext *nodeContext) { return nodeContext->instanceData; }
ZelSemaphore zelGetNodeContextSemaphore(NodeContext *nodeContext) { return nodeContext->semaphore; }

void zelSetNodeContextClaimingEventId(NodeContext *nodeContext, uint64_t eventId)
{
	nodeContext->claimingEventId.store(eventId);
}

uint64_t zelGetNodeContextClaimingEventId(NodeContext *nodeContext) { return nodeContext->claimingEventId.load(); }
ZelGroup zelGetNodeContextExecutingGroup(NodeContext *nodeContext) { return nodeContext->executingGroup; }

void zelSetNodeContextExecutingEventId(NodeContext *nodeContext, uint64_t eventId)
{
	nodeContext->executingEventId = eventId;
}

uint64_t zelGetNodeContextExecutingEventId(NodeContext *nodeContext) { return nodeContext->executingEventId; }

// For compositions only; index must be below the outputEventCount given at creation, which is not
// stored and so cannot be checked here.
void zelSetNodeContextOutputEvent(NodeContext *nodeContext, uint64_t index, bool event)
{
	nodeContext->outputEvents[index] = event;
}

bool zelGetNodeContextOutputEvent(NodeContext *nodeContext, uint64_t index) { return nodeContext->outputEvents[index]; }

// Clears the event flags of the node's ports; the composition's outputEvents keep their values.
void zelResetNodeContextEvents(NodeContext *nodeContext)
{
	for (uint64_t i = 0; i < nodeContext->portContextCount; ++i)
		nodeContext->portContexts[i]->event = false;
}

}
