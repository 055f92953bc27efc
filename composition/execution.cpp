/* A node's execution within an event and the transmission of its outputs along its cables, with
 * the telemetry of both; and the named execute and transmit functions of the nodes that events
 * reach. */
#include "composition/engine.h"
#include "composition/port_types.h"

#include "runtime/telemetry.h"

#include <cstdlib>

namespace zel::composition
{
namespace
{
// Data ports count as well as refresh, since an event can arrive at either: at the start
// CountWithinRange2 is reached only through setCount. The flags are read, not cleared;
// transmitNode resets them.
bool hasInputEvent(NodeContext *node, const Node &row)
{
	bool event = false;
	for (const Port &port : portsOf(row.index))
		if (port.direction == Input)
			event = event || zelGetPortContextEvent(portContext(node, port));
	return event;
}

} // namespace

// Decides first who is watching, makes at most one summary, reports the output, and then serves
// and reports each cable in turn.
void serveOutput(const char *compositionIdentifier, NodeContext *node, const Port &output, Delivery delivery)
{
	const bool reports = delivery != Delivery::Setup;
	const PortTypeOperations *type = portTypeOperations(output.typeIndex);
	const void *value = zelGetPortContextData(portContext(node, output));
	// The subtraction needs a reference to an element of ports itself; a copy of the Port would
	// give a meaningless position.
	std::span<const Cable> cables = cablesFrom(PortRef::atPosition(&output - ports));

	// Runs parallel to cables. Entries of event-only cables stay false, so those destinations are
	// reported without a summary.
	bool isWatched[CableCount] = {};
	char *summary = nullptr;
	if (reports)
	{
		bool sentData = false;
		// The telemetry question stands to the left of the || so that it is asked for each data
		// cable; with sentData first, a watched cable after the first would stay unmarked.
		for (size_t at = 0; at < cables.size(); ++at)
			if (cables[at].kind != CableKind::EventOnly)
				sentData = (isWatched[at] = zelShouldSendPortDataTelemetry(cables[at].to->identifier)) || sentData;
		sentData = zelShouldSendPortDataTelemetry(output.identifier) || sentData;
		summary = sentData ? type->getSummary(value) : nullptr;
		sendOutputPortsUpdated(output.identifier, sentData, summary);
	}
	for (size_t at = 0; at < cables.size(); ++at)
	{
		PortContext *destination = portContext(compositionIdentifier, cables[at].to);
		if (cables[at].kind != CableKind::EventOnly)
			replacePortValue(zelGetPortContextData(destination), value, output.typeIndex);
		// A re-run must not set the flag: hasInputEvent would find it in a later event and run the
		// destination.
		if (delivery == Delivery::Event && carriesEvent(cables[at]))
			zelSetPortContextEvent(destination, true);
		if (reports)
			sendInputPortsUpdated(cables[at].to->identifier, true, isWatched[at], isWatched[at] ? summary : nullptr);
	}
	// The reports in the loop share this one text, so it is freed only here; when nobody is
	// watching it is null, which free ignores.
	free(summary);
}

// Returns false when no event arrived, and transmitNode then sends nothing, so the skip passes
// down the chain. If AllowChanges6 leaves changedValue without an event, FetchImage is skipped,
// while ResizeImage can still run in a started event through its width or height.
bool executeNode(const char *compositionIdentifier, uint64_t nodeIndex)
{
	const Node &row = nodes[nodeIndex];
	if (!hasInputEvent(nodeContext(compositionIdentifier, nodeIndex), row))
		return false;
	sendNodeExecutionStarted(row.identifier);
	NodeContext *node = nodeContext(compositionIdentifier, nodeIndex);
	bool classOutputEvent = runNodeClass(node, row);
	// The output events are derived from the input events, so this has to come before transmitNode
	// resets them.
	setOutputEvents(node, row, classOutputEvent);
	sendNodeExecutionFinished(row.identifier);
	return true;
}

void transmitNode(const char *compositionIdentifier, uint64_t nodeIndex, bool didExecute)
{
	if (!didExecute)
		return;
	NodeContext *node = nodeContext(compositionIdentifier, nodeIndex);
	// Trigger outputs are left out, as they start events of their own. An output without cables,
	// such as GetScreenValues__height, is still reported once.
	for (const Port &port : portsOf(nodeIndex))
		if (port.direction == Output && zelGetPortContextEvent(portContext(node, port)))
			serveOutput(compositionIdentifier, node, port, Delivery::Event);
	// The reset comes last because the loop reads the output events; input events left set would
	// make the node run again in the next event.
	zelResetNodeContextEvents(node);
}

} // namespace zel::composition

/* <Node>__execute and <Node>__transmit for each node that events reach. */
#define ZEL_EXECUTED_NODES(X)                                                                                    \
	X(SpinOffEvent) X(Calculate) X(ChangeMouseCursor) X(MakeList6) X(CountWithinRange2) X(FetchRSSItems)          \
	X(ShuffleList2) X(GetItemFromList2) X(GetRSSItemValues) X(AllowChanges6) X(FetchImage) X(GetScreenValues)      \
	X(ConvertIntegerToRealNumber2) X(MakeList11) X(MakeDictionary4) X(Calculate2) X(Round2) X(Round3) X(ResizeImage) \
	X(MakeScaledLayer) X(Enqueue2) X(ArrangeLayersInGrid) X(MakeList30) X(RenderLayersToWindow)

// The node name is both pasted into the function names and turned into a string for NodeRef, so a
// name missing from nodes does not compile. Calculate yields Calculate__execute and
// Calculate__transmit for index 5.
#define ZEL_EXECUTE_AND_TRANSMIT(node)                                                                    \
	extern "C" bool node##__execute(const char *compositionIdentifier, uint64_t eventId, uint64_t chainIndex) \
	{                                                                                                     \
		return zel::composition::executeNode(compositionIdentifier, zel::composition::NodeRef(#node).index); \
	}                                                                                                     \
	extern "C" void node##__transmit(const char *compositionIdentifier, bool didExecute)                   \
	{                                                                                                     \
		zel::composition::transmitNode(compositionIdentifier, zel::composition::NodeRef(#node).index, didExecute); \
	}
ZEL_EXECUTED_NODES(ZEL_EXECUTE_AND_TRANSMIT)
#undef ZEL_EXECUTE_AND_TRANSMIT
