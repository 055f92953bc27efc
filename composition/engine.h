/* The composition's engine, inside the module: node look-ups, the node lock, the node classes
 * behind each node, execution, transmission and the maker runs. The exported names forward here. */
#ifndef ZEL_COMPOSITION_ENGINE_H
#define ZEL_COMPOSITION_ENGINE_H

#include "composition/graph.h"
#include "composition/node_lock.h"
#include "runtime/context.h"

#include <cstdint>

namespace zel::composition
{
NodeContext *nodeContext(const char *compositionIdentifier, uint64_t node);
PortContext *portContext(NodeContext *node, const Port &port);
PortContext *portContext(const char *compositionIdentifier, PortRef port);

// Claims in the set's (ascending) order; releases in the same order.
void claimNodes(const char *compositionIdentifier, const NodeSet &nodes, uint64_t eventId);
/* For an event that holds no node yet: claims the nodes if each is free, without waiting; when one
 * is held, lets go of those it took and returns false. */
bool claimNodesFree(const char *compositionIdentifier, const NodeSet &nodes, uint64_t eventId);
void releaseNodes(const char *compositionIdentifier, const NodeSet &nodes);

/* The ports of one node as its class is called: inputs by value, outputs by buffer address. */
class NodePorts
{
public:
	explicit NodePorts(NodeContext *node) : node_(node) {}
	void *data(uint64_t port) const { return zelGetPortContextData(zelGetNodeContextPortContext(node_, port)); }
	template <typename T> T in(uint64_t port) const { return *static_cast<const T *>(data(port)); }
	template <typename T> T *out(uint64_t port) const { return static_cast<T *>(data(port)); }
	bool event(uint64_t port) const { return zelGetPortContextEvent(zelGetNodeContextPortContext(node_, port)); }
	template <typename F> F trigger(uint64_t port) const
	{
		return reinterpret_cast<F>(zelGetPortContextTriggerFunction(zelGetNodeContextPortContext(node_, port)));
	}
	void **cell() const { return static_cast<void **>(zelGetNodeContextInstanceData(node_)); }

private:
	NodeContext *node_;
};

/* Runs a node's class once on the node's current values and keeps the references of its outputs
 * and of its instance right; returns the flag that a class sets for an output's event itself. Sets
 * no event and sends nothing. */
bool runNodeClass(NodeContext *node, const Node &row);
// Sets the output events after a run: each data output gets the OR of the events that reach it.
void setOutputEvents(NodeContext *node, const Node &row, bool classOutputEvent);

// A node's execution within an event, and the transmission of its outputs afterwards.
bool executeNode(const char *compositionIdentifier, uint64_t node);
void transmitNode(const char *compositionIdentifier, uint64_t node, bool didExecute);

/* Copies an output's value along its cables, in serving order. With an event the destinations get
 * it (event-carrying cables) and everything is reported; a maker's re-run after a set reports but
 * leaves the events alone; the set-up only copies. */
enum class Delivery
{
	Event,
	Rerun,
	Setup,
};
void serveOutput(const char *compositionIdentifier, NodeContext *node, const Port &output, Delivery delivery);

/* A maker run without an event, followed by the copy of its output along its one cable; reported
 * for the re-runs after a set (Rerun), not for the set-up (Setup). */
void runMaker(const char *compositionIdentifier, const MakerRun &run, Delivery delivery);
// The set-up's last step: each trigger port gets its scheduler as its trigger function.
void storeTriggerFunctions(const char *compositionIdentifier);

// The re-runs after a set of any data port of `node`; its claims are taken with `eventId`.
void rerunMakers(const char *compositionIdentifier, uint64_t node, uint64_t eventId);

} // namespace zel::composition

#endif
