/* The node classes behind the composition's nodes: how each class is called with a node's ports
 * (one small adapter per class, by port index), which input events reach its outputs, and the run
 * that keeps the references of outputs and instances right. */
#include "composition/engine.h"
#include "composition/port_types.h"

#include "node/dictionary_make.h"
#include "node/event_allow_changes.h"
#include "node/event_spin_off.h"
#include "node/image_fetch.h"
#include "node/image_resize.h"
#include "node/layer_arrange_grid.h"
#include "node/layer_make.h"
#include "node/layer_render_window.h"
#include "node/list_enqueue.h"
#include "node/list_get.h"
#include "node/list_make.h"
#include "node/list_shuffle.h"
#include "node/math_calculate.h"
#include "node/math_count_within_range.h"
#include "node/math_round.h"
#include "node/rss_fetch.h"
#include "node/rss_get.h"
#include "node/screen_get.h"
#include "node/type_integer_real.h"
#include "node/window_cursor.h"
#include "platform/heap/ZelHeap.h"

#include <array>
#include <cstring>
#include <string_view>

namespace zel::composition
{
namespace
{
using ShowedWindow = void (*)(ZelWindowReference);
using RequestedFrame = void (*)(ZelReal);

// One row of the table below. The defaults suit a class without rules of its own: with an empty
// mask and setsOutputEvent false, an event on any input reaches every output.
struct NodeClass
{
	// Compared in full with a node's classKey, type suffix included, so "zel.list.make.1.ZelReal"
	// and "zel.list.make.1.ZelText" need a row each.
	const char *key;
	// Calls the class; `outputEvent` is the flag of a class that decides an output's event itself.
	void (*call)(const NodePorts &p, bool *outputEvent);
	// Input ports (bits by port index) whose events do not reach the outputs.
	uint32_t eventsNotReachingOutputs = 0;
	// The class sets its output's event; an event on refresh sets it too.
	bool setsOutputEvent = false;
};

// The adapters capture nothing, which lets them convert to the plain function pointer in call. The
// numbers are port indexes and start at 1 here because port 0 is the refresh port, which
// setOutputEvents reads itself. The order of the rows does not matter.
const NodeClass classes[] = {
	{"zel.event.spinOffEvent",
	 [](const NodePorts &p, bool *) { zel_event_spinOffEvent__nodeEvent(p.trigger<ZelTriggerFunction>(1)); }},
	{"zel.math.calculate",
	 [](const NodePorts &p, bool *) {
		 zel_math_calculate__nodeEvent(p.in<ZelMathExpressionList>(1), p.in<ZelDictionary_ZelText_ZelReal>(2),
									   p.out<ZelReal>(3));
	 }},
	{"zel.window.cursor",
	 [](const NodePorts &p, bool *) { zel_window_cursor__nodeEvent(p.in<ZelCursor>(1), p.out<ZelWindowProperty>(2)); }},
	{"zel.list.make.0.ZelReal", [](const NodePorts &p, bool *) { zel_list_make_0_ZelReal__nodeEvent(p.out<ZelList_ZelReal>(1)); }},
	{"zel.list.make.0.ZelText", [](const NodePorts &p, bool *) { zel_list_make_0_ZelText__nodeEvent(p.out<ZelList_ZelText>(1)); }},
	{"zel.list.make.1.ZelReal",
	 [](const NodePorts &p, bool *) { zel_list_make_1_ZelReal__nodeEvent(p.in<ZelReal>(1), p.out<ZelList_ZelReal>(2)); }},
	{"zel.list.make.1.ZelText",
	 [](const NodePorts &p, bool *) { zel_list_make_1_ZelText__nodeEvent(p.in<ZelText>(1), p.out<ZelList_ZelText>(2)); }},
	{"zel.list.make.1.ZelLayer",
	 [](const NodePorts &p, bool *) { zel_list_make_1_ZelLayer__nodeEvent(p.in<ZelLayer>(1), p.out<ZelList_ZelLayer>(2)); }},
	{"zel.list.make.2.ZelWindowProperty",
	 [](const NodePorts &p, bool *) {
		 zel_list_make_2_ZelWindowProperty__nodeEvent(p.in<ZelWindowProperty>(1), p.in<ZelWindowProperty>(2),
													  p.out<ZelList_ZelWindowProperty>(3));
	 }},
	{"zel.dictionary.make.ZelText.ZelReal",
	 [](const NodePorts &p, bool *) {
		 zel_dictionary_make_ZelText_ZelReal__nodeEvent(p.in<ZelList_ZelText>(1), p.in<ZelList_ZelReal>(2),
														p.out<ZelDictionary_ZelText_ZelReal>(3));
	 }},
	{"zel.math.countWithinRange.ZelInteger",
	 [](const NodePorts &p, bool *) {
		 // Ports 1 to 3 pass their event beside their value, so the class can tell which of them
		 // fired; ports 4 to 6 pass the value alone. The cell goes in by address, so the class can
		 // replace its instance.
		 zel_math_countWithinRange_ZelInteger__nodeInstanceEvent(
			 p.cell(), p.in<ZelInteger>(1), p.event(1), p.in<ZelInteger>(2), p.event(2), p.in<ZelInteger>(3), p.event(3),
			 p.in<ZelInteger>(4), p.in<ZelInteger>(5), p.in<ZelWrapMode>(6), p.out<ZelInteger>(7));
	 }},
	{"zel.rss.fetch",
	 [](const NodePorts &p, bool *) {
		 zel_rss_fetch__nodeEvent(p.in<ZelText>(1), p.in<ZelBoolean>(2), p.out<ZelText>(3), p.out<ZelText>(4),
								  p.out<ZelList_ZelRssItem>(5));
	 }},
	{"zel.list.shuffle.ZelRssItem",
	 [](const NodePorts &p, bool *) {
		 zel_list_shuffle_ZelRssItem__nodeEvent(p.in<ZelList_ZelRssItem>(1), p.in<ZelReal>(2),
												p.out<ZelList_ZelRssItem>(3));
	 }},
	{"zel.list.get.ZelRssItem",
	 [](const NodePorts &p, bool *) {
		 zel_list_get_ZelRssItem__nodeEvent(p.in<ZelList_ZelRssItem>(1), p.in<ZelInteger>(2), p.out<ZelRssItem>(3));
	 }},
	{"zel.rss.get",
	 [](const NodePorts &p, bool *) {
		 // One input fills eight outputs, ports 2 to 9, and an event on that input gives all eight
		 // an event alike.
		 zel_rss_get__nodeEvent(p.in<ZelRssItem>(1), p.out<ZelText>(2), p.out<ZelText>(3), p.out<ZelText>(4),
								p.out<ZelList_ZelText>(5), p.out<ZelText>(6), p.out<ZelTime>(7), p.out<ZelText>(8),
								p.out<ZelImage>(9));
	 }},
	{"zel.event.allowChanges.ZelText",
	 [](const NodePorts &p, bool *outputEvent) {
		 // The adapter that hands outputEvent on. The true below makes setOutputEvents use this
		 // flag in place of the input events, so a new text on port 1 does not by itself give port
		 // 2 an event.
		 zel_event_allowChanges_ZelText__nodeInstanceEvent(p.cell(), p.in<ZelText>(1), p.event(1), p.out<ZelText>(2),
														   outputEvent);
	 },
	 0, true},
	{"zel.image.fetch", [](const NodePorts &p, bool *) { zel_image_fetch__nodeEvent(p.in<ZelText>(1), p.out<ZelImage>(2)); }},
	{"zel.screen.get",
	 [](const NodePorts &p, bool *) {
		 zel_screen_get__nodeEvent(p.in<ZelScreen>(1), p.out<ZelText>(2), p.out<ZelPoint2d>(3), p.out<ZelInteger>(4),
								   p.out<ZelInteger>(5), p.out<ZelInteger>(6), p.out<ZelInteger>(7));
	 }},
	{"zel.type.integer.real",
	 [](const NodePorts &p, bool *) { zel_type_integer_real__nodeEvent(p.in<ZelInteger>(1), p.out<ZelReal>(2)); }},
	{"zel.math.round", [](const NodePorts &p, bool *) { zel_math_round__nodeEvent(p.in<ZelReal>(1), p.out<ZelInteger>(2)); }},
	{"zel.image.resize",
	 [](const NodePorts &p, bool *) {
		 zel_image_resize__nodeInstanceEvent(p.cell(), p.in<ZelImage>(1), p.in<ZelSizingMode>(2), p.in<ZelInteger>(3),
											 p.in<ZelInteger>(4), p.out<ZelImage>(5));
	 }},
	{"zel.layer.make",
	 [](const NodePorts &p, bool *) {
		 zel_layer_make__nodeEvent(p.in<ZelText>(1), p.in<ZelImage>(2), p.in<ZelAnchor>(3), p.in<ZelPoint2d>(4),
								   p.in<ZelReal>(5), p.in<ZelReal>(6), p.in<ZelReal>(7), p.out<ZelLayer>(8));
	 }},
	// maxItemCount changes the queue's length but is no reason for the list to move on.
	{"zel.list.enqueue.ZelLayer",
	 [](const NodePorts &p, bool *) {
		 // Port 3 passes its event without a value. The mask below is bit 1, for port 1: an event
		 // on port 1 alone leaves the list without an event, while one on port 2 or 3 gives it
		 // one.
		 zel_list_enqueue_ZelLayer__nodeInstanceEvent(p.cell(), p.in<ZelInteger>(1), p.event(1), p.in<ZelLayer>(2),
													  p.event(2), p.event(3), p.out<ZelList_ZelLayer>(4));
	 },
	 1u << 1},
	{"zel.layer.arrange.grid",
	 [](const NodePorts &p, bool *) {
		 zel_layer_arrange_grid__nodeEvent(p.in<ZelList_ZelLayer>(1), p.in<ZelBoolean>(2), p.in<ZelAnchor>(3),
										   p.in<ZelPoint2d>(4), p.in<ZelReal>(5), p.in<ZelInteger>(6), p.in<ZelReal>(7),
										   p.in<ZelInteger>(8), p.out<ZelLayer>(9));
	 }},
	{"zel.layer.render.window",
	 [](const NodePorts &p, bool *) {
		 // Ports 4 and 5 are the same two triggers that the trigger start in lifecycle.cpp passes
		 // to this class, so a change of their indexes or signatures has to be made in both
		 // places.
		 zel_layer_render_window__nodeInstanceEvent(p.cell(), p.in<ZelList_ZelLayer>(1), p.in<ZelMultisample>(2),
													p.in<ZelList_ZelWindowProperty>(3), p.event(3),
													p.trigger<ShowedWindow>(4), p.trigger<RequestedFrame>(5),
													p.out<ZelRenderedLayers>(6));
	 }},
};

// Looked up by key once, not on every run.
const NodeClass &classOf(const Node &row)
{
	// A function-local static: the first call fills it, and C++ makes other threads that arrive
	// meanwhile wait until it is complete.
	static const std::array<const NodeClass *, NodeCount> byNode = [] {
		std::array<const NodeClass *, NodeCount> found{};
		// The inner loop does not stop at a match, so of two rows with the same key the later one
		// would win. A node whose key has no row keeps a null entry.
		for (const Node &node : nodes)
			for (const NodeClass &nodeClass : classes)
				if (std::string_view(nodeClass.key) == node.classKey)
					found[node.index] = &nodeClass;
		return found;
	}();
	// A null entry stops the program only when that node is looked up, not while the table is
	// built.
	if (!byNode[row.index])
		abort(); // every node that runs has its class above (checked by the tests)
	return *byNode[row.index];
}

// Worked out at compile time, since it is the length of an array on the stack in runNodeClass. It
// counts inputs as well as outputs because that array is indexed by position among all the node's
// ports.
constexpr size_t MaxNodePortCount = [] {
	uint64_t most = 0;
	for (const Node &node : nodes)
		most = std::max(most, node.portCount);
	return most;
}();

// True for the ports whose reference runNodeClass must pass on. Its three loops share this test,
// so a slot that was never filled is never released.
bool isHeldOutput(const Port &port)
{
	return port.direction == Output && portTypes[port.typeIndex].isHeld;
}
} // namespace

// Saves the old output values and instance, calls the class, retains what is there now and then
// releases what was saved.
bool runNodeClass(NodeContext *node, const Node &row)
{
	const NodeClass &nodeClass = classOf(row);
	std::span<const Port> ports = portsOf(row.index);

	// The values the class replaces, released once the new ones are retained.
	KeptValue kept[MaxNodePortCount];
	// Copies the bytes without retaining, so the slot takes over the reference the port held. If a
	// port holds A and the class writes B, A survives the call in its slot, B is retained and A is
	// then released.
	for (size_t at = 0; at < ports.size(); ++at)
		if (isHeldOutput(ports[at]))
			memcpy(kept[at].bytes, zelGetPortContextData(portContext(node, ports[at])),
				   portTypeOperations(ports[at].typeIndex)->size);
	// Null for a node without instance data, which skips the instance steps below.
	void **cell = row.hasInstanceData ? static_cast<void **>(zelGetNodeContextInstanceData(node)) : nullptr;
	void *keptInstance = cell ? *cell : nullptr;

	// Stays false for a class that ignores the pointer; setOutputEvents then does not look at it.
	bool outputEvent = false;
	nodeClass.call(NodePorts(node), &outputEvent);

	// All retains come before the first release. If a class writes back the value it found, with a
	// count of 1, the count goes to 2 and back to 1; the other way round it would reach 0 and the
	// value would be freed while still in the port. Separate loops also cover a value that moves
	// from one output to another.
	for (size_t at = 0; at < ports.size(); ++at)
		if (isHeldOutput(ports[at]))
			portTypeOperations(ports[at].typeIndex)->retain(zelGetPortContextData(portContext(node, ports[at])));
	for (size_t at = 0; at < ports.size(); ++at)
		if (isHeldOutput(ports[at]))
			portTypeOperations(ports[at].typeIndex)->release(kept[at].bytes);
	if (cell)
	{
		// Reads the cell again, since the class may have put another instance there. An unchanged
		// instance gains and loses one reference, as in callWithCell in lifecycle.cpp.
		ZelRetain(*cell);
		ZelRelease(keptInstance);
	}
	return outputEvent;
}

// Gives all outputs of the node the same event, and writes false as well as true, so an event left
// from an earlier run is cleared. The input events must still be set when this is called.
void setOutputEvents(NodeContext *node, const Node &row, bool classOutputEvent)
{
	const NodeClass &nodeClass = classOf(row);
	std::span<const Port> ports = portsOf(row.index);
	bool inputEvent = false;
	// The port index is the bit number in the mask, so it must stay below 32.
	for (const Port &port : ports)
		if (port.direction == Input && !(nodeClass.eventsNotReachingOutputs & (1u << port.index)))
			inputEvent = inputEvent || zelGetPortContextEvent(portContext(node, port));
	// Port 0 is read on its own for the classes that set their output's event. With a class flag
	// of false, an event on refresh still gives the output an event; an event on another input
	// does not.
	bool refreshEvent = zelGetPortContextEvent(portContext(node, ports[0]));
	for (const Port &port : ports)
		if (port.direction == Output)
			zelSetPortContextEvent(portContext(node, port),
								   nodeClass.setsOutputEvent ? classOutputEvent || refreshEvent : inputEvent);
}

} // namespace zel::composition
