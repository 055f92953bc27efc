/* Node and port look-ups, the set-up and the teardown: the graph's metadata, the node contexts with
 * their port buffers and trigger queues, the start-up runs of the makers, the trigger functions, and
 * the release of every stored value at the end. */
#include "composition/engine.h"
#include "composition/module.h"
#include "composition/port_types.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace zel::composition
{
namespace
{
// Builds the per-node state that the engine looks up by composition identifier and node index, and
// takes it down again. The set-up registers nodes and ports as metadata, hands the runtime helper
// the callbacks that create, destroy and set them, and only then runs the start-up makers, which
// look up those contexts. Claims and releases of nodes work on the same contexts. This table is
// indexed by TriggerIndex, so its rows must keep that order.
const ZelTriggerFunction triggerFunctions[TriggerCount] = {
	zelModule_startedScheduler,
	zelModule_spunOffScheduler,
	reinterpret_cast<ZelTriggerFunction>(zelModule_showedWindowScheduler),
	reinterpret_cast<ZelTriggerFunction>(zelModule_requestedFrameScheduler),
};

bool isTriggerPort(const Port &port)
{
	return port.direction == TriggerOutput;
}
} // namespace
} // namespace zel::composition

using namespace zel::composition;

NodeContext *zelModule_compositionCreateNodeContexts(const char *compositionIdentifier, uint64_t nodeIndex)
{
	if (nodeIndex >= NodeCount)
		return nullptr;
	const Node &row = nodes[nodeIndex];
	NodeContext *node = zelCreateNodeContext(row.hasInstanceData, false, 0);
	std::span<const Port> nodePorts = portsOf(nodeIndex);
	PortContext **portContexts = static_cast<PortContext **>(malloc(sizeof(PortContext *) * nodePorts.size()));
	for (const Port &port : nodePorts)
	{
		// An event-only port has no operations and so gets no buffer. Other buffers start
		// uninitialised, so the first store into one must not release an old value.
		const PortTypeOperations *type = portTypeOperations(port.typeIndex);
		void *buffer = type ? malloc(type->size) : nullptr;
		std::string label = isTriggerPort(port) ? std::string("zel.composition.") + port.identifier : std::string();
		// Slots are filled by port.index, not by loop position, so a node's indices must run from
		// 0 to its port count less one without gaps.
		portContexts[port.index] = zelCreatePortContext(buffer, isTriggerPort(port), label.c_str());
	}
	zelSetNodeContextPortContexts(node, portContexts, nodePorts.size());
	return node;
}

void zelModule_compositionDestroyNodeContext(const char *compositionIdentifier, const char *nodeIdentifier,
											 NodeContext *nodeContext)
{
	if (nodeIndexOf(nodeIdentifier) != NotFound)
		zelFreeNodeContext(nodeContext);
}

void zelModule_compositionReleasePortData(void *portData, uint64_t typeIndex)
{
	if (const PortTypeOperations *type = portTypeOperations(typeIndex))
		type->release(portData);
}

NodeContext *zelModule_compositionContextInit(const char *compositionIdentifier)
{
	for (const Node &node : nodes)
	{
		zelAddNodeMetadata(compositionIdentifier, node.identifier);
		for (const Port &port : portsOf(node.index))
			zelAddPortMetadata(compositionIdentifier, port.identifier, portName(port), port.typeIndex,
							   port.initialValue);
	}
	NodeContext *composition = zelCompositionContextInitHelper(
		compositionIdentifier, true, PublishedOutputPortCount, zelModule_compositionCreateNodeContexts,
		zelModule_compositionDestroyNodeContext, zelModule_compositionSetPortValue);
	// Setup delivery keeps these runs out of the node execution telemetry, which runMaker sends
	// for reruns alone.
	for (const MakerRun &run : startupRuns)
		runMaker(compositionIdentifier, run, Delivery::Setup);
	return composition;
}

void zelModule_compositionContextFini(const char *compositionIdentifier)
{
	zelCompositionContextFiniHelper(compositionIdentifier, zelModule_compositionDestroyNodeContext,
									zelModule_compositionReleasePortData);
}

namespace zel::composition
{
NodeContext *nodeContext(const char *compositionIdentifier, uint64_t node)
{
	return zelGetNodeContext(compositionIdentifier, node);
}

PortContext *portContext(NodeContext *node, const Port &port)
{
	return zelGetNodeContextPortContext(node, port.index);
}

PortContext *portContext(const char *compositionIdentifier, PortRef port)
{
	return portContext(nodeContext(compositionIdentifier, port->node), *port);
}

void claimNodes(const char *compositionIdentifier, const NodeSet &nodes, uint64_t eventId)
{
	// Claims follow the order of the set, so it must list nodes in ascending index order to keep
	// waits free of cycles.
	for (uint8_t node : nodes)
		waitForNode(compositionIdentifier, node, eventId, true);
}

bool claimNodesFree(const char *compositionIdentifier, const NodeSet &nodes, uint64_t eventId)
{
	// All or nothing: with nodes 2, 5 and 7 and node 7 busy, the loop stops at 2, frees nodes 2
	// and 5 and returns false. The event must hold none of the nodes beforehand, since the
	// roll-back would free those too.
	for (size_t at = 0; at < nodes.size(); ++at)
		if (!waitForNode(compositionIdentifier, nodes[at], eventId, false))
		{
			for (size_t taken = 0; taken < at; ++taken)
				releaseNode(compositionIdentifier, nodes[taken]);
			return false;
		}
	return true;
}

void releaseNodes(const char *compositionIdentifier, const NodeSet &nodes)
{
	// Claims are not counted: one release frees a node however often the event claimed it.
	for (uint8_t node : nodes)
		releaseNode(compositionIdentifier, node);
}

void storeTriggerFunctions(const char *compositionIdentifier)
{
	// The same index picks the port and its scheduler, so both tables must agree on it.
	for (TriggerIndex trigger : triggerFunctionOrder)
		zelSetPortContextTriggerFunction(portContext(compositionIdentifier, triggers[trigger].port),
										 triggerFunctions[trigger]);
}
} // namespace zel::composition

bool zelModule_compositionWaitForNode(const char *compositionIdentifier, uint64_t nodeIndex, uint64_t eventId,
									  bool isBlocking)
{
	return waitForNode(compositionIdentifier, nodeIndex, eventId, isBlocking);
}
