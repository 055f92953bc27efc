/* Single nodes executed and transmitted through their named functions, outside any event: which
 * input events run a node and reach its outputs, and how the references of outputs and instances
 * are passed around the class call. */
#include "tests/composition/harness.h"

#include <cstring>

#include "composition/port_types.h"
#include "platform/heap/ZelHeap.h"
#include "runtime/composition.h"
#include "runtime/context.h"
#include "runtime/registry.h"
#include "runtime/thread_pool.h"

// Both the declarations and the lookup table below expand this list, so the two cannot drift
// apart. A test that names a node absent from here compiles but aborts in functionsOf.
#define ZEL_NAMED_NODE_FUNCTIONS(X) \
	X(Round2) X(Enqueue2) X(AllowChanges6) X(SpinOffEvent) X(RenderLayersToWindow) X(ShuffleList2) X(MakeList6) \
	X(MakeList11) X(CountWithinRange2) X(ResizeImage)

// Pasting builds the symbol names: Round2 declares Round2__execute and Round2__transmit. The C
// linkage keeps them unmangled so that they link by exactly those names.
#define ZEL_DECLARE_NODE_FUNCTIONS(node)                                                                  \
	extern "C" bool node##__execute(const char *compositionIdentifier, uint64_t eventId, uint64_t chainIndex); \
	extern "C" void node##__transmit(const char *compositionIdentifier, bool didExecute);
ZEL_NAMED_NODE_FUNCTIONS(ZEL_DECLARE_NODE_FUNCTIONS)
#undef ZEL_DECLARE_NODE_FUNCTIONS

namespace {

using namespace harness;
using harness::operator<<;
using namespace zel::composition;

struct NodeFunctions
{
	const char *node;
	bool (*execute)(const char *, uint64_t, uint64_t);
	void (*transmit)(const char *, bool);
};

// The stringised node name becomes the lookup key: Round2 yields {"Round2", Round2__execute,
// Round2__transmit}.
#define ZEL_NODE_FUNCTIONS_ROW(node) {#node, node##__execute, node##__transmit},
const NodeFunctions nodeFunctions[] = {ZEL_NAMED_NODE_FUNCTIONS(ZEL_NODE_FUNCTIONS_ROW)};
#undef ZEL_NODE_FUNCTIONS_ROW

// Compares text rather than pointers, since equal literals need not share an address. An unknown
// name ends the whole test program, as there is no row to return a reference to.
const NodeFunctions &functionsOf(const char *node)
{
	for (const NodeFunctions &functions : nodeFunctions)
		if (!strcmp(functions.node, node))
			return functions;
	abort();
}

PortContext *portContextOf(const std::string &identifier)
{
	const Port &port = ports[portIndexOf(identifier)];
	// The table row supplies two different numbers: the node that owns the port, and the port's
	// index among that node's contexts, which is not its row in the table.
	return zelGetNodeContextPortContext(zelGetNodeContext(CompositionIdentifier, port.node), port.index);
}

// Returns a reference into the port's own buffer, so reading it again after execute shows what the
// class wrote. It retains nothing, and it fits only ports whose buffer holds a pointer.
void *&handleIn(const std::string &identifier)
{
	return *static_cast<void **>(zelGetPortContextData(portContextOf(identifier)));
}

bool execute(const char *node)
{
	// Each call takes a fresh event id and passes chain index 0. The result tells whether the node
	// ran.
	return functionsOf(node).execute(CompositionIdentifier, zelGetNextEventId(), 0);
}

void transmit(const char *node, bool didExecute)
{
	functionsOf(node).transmit(CompositionIdentifier, didExecute);
}

// Gives one flag per port in the order of portsOf, so a vector of that size filled with false
// means that no port of the node has an event.
std::vector<bool> eventsOf(uint64_t node)
{
	std::vector<bool> events;
	for (const Port &port : portsOf(node))
		events.push_back(zelGetPortContextEvent(portContextOf(port.identifier)));
	return events;
}

// The bytes of every port buffer of a node.
std::vector<std::vector<unsigned char>> valuesOf(uint64_t node)
{
	std::vector<std::vector<unsigned char>> values;
	for (const Port &port : portsOf(node))
		if (hasBuffer(port))
		{
			auto *bytes = static_cast<unsigned char *>(zelGetPortContextData(portContextOf(port.identifier)));
			// Copies as many bytes as the port's type occupies, so a later comparison is against a
			// snapshot. For a port that holds a handle this compares the pointer, not the object
			// behind it.
			values.emplace_back(bytes, bytes + portTypeOperations(port.typeIndex)->size);
		}
	return values;
}

class NamedFunctions : public Engine
{
protected:
	void SetUp() override
	{
		// Settings take effect here, so a derived fixture must fill them in before it calls this
		// SetUp. Taking the telemetry afterwards discards the set-up's messages, which would
		// otherwise show up in the tests' exact comparisons.
		setUpInstances(settings);
		takeTelemetry();
	}
	instrumented::Settings settings;
};

// A node without input events neither runs nor reports; transmit after it changes nothing.
class WithoutInputEvents : public NamedFunctions, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(WithoutInputEvents, DoNotRunTheNodeAndSendNothing)
{
	const char *name = GetParam();
	uint64_t node = nodeIndex(name);
	std::vector<std::vector<unsigned char>> before = valuesOf(node);
	size_t callsBefore = instrumented::calls().size();

	EXPECT_FALSE(execute(name));
	transmit(name, false);

	EXPECT_EQ(instrumented::calls().size(), callsBefore);
	EXPECT_TRUE(takeTelemetry().empty());
	EXPECT_EQ(valuesOf(node), before);
	EXPECT_EQ(eventsOf(node), std::vector<bool>(portsOf(node).size(), false));
}

INSTANTIATE_TEST_SUITE_P(Nodes, WithoutInputEvents,
						 ::testing::Values("Round2", "Enqueue2", "AllowChanges6", "SpinOffEvent", "RenderLayersToWindow"),
						 [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

/* Enqueue2: maxItemCount's event runs the node but is no reason for the list to move on; the
 * other inputs' events are. */
struct EnqueueEvents
{
	const char *name;
	std::vector<const char *> eventPorts;
	// Whether the list output has its event after execute, and so whether transmit passes one on
	// to ArrangeLayersInGrid.
	bool listHasEvent;
};

class Enqueue2Events : public NamedFunctions, public ::testing::WithParamInterface<EnqueueEvents>
{
};

TEST_P(Enqueue2Events, ReachTheListUnlessOnlyMaxItemCountHasOne)
{
	for (const char *port : GetParam().eventPorts)
		zelSetPortContextEvent(portContextOf(port), true);
	EXPECT_TRUE(execute("Enqueue2"));
	EXPECT_EQ(instrumented::callsOf("zel_list_enqueue_ZelLayer__nodeInstanceEvent").size(), 1u);
	// The output's flag has to be read between the two calls, because transmit clears the events
	// of all the node's ports, as the next check shows.
	EXPECT_EQ(zelGetPortContextEvent(portContextOf("Enqueue2__list")), GetParam().listHasEvent);
	transmit("Enqueue2", true);

	EXPECT_EQ(eventsOf(nodeIndex("Enqueue2")), std::vector<bool>(portsOf(nodeIndex("Enqueue2")).size(), false));
	EXPECT_EQ(zelGetPortContextEvent(portContextOf("ArrangeLayersInGrid__layers")), GetParam().listHasEvent);
	// The execution pair comes from every case. With AddItem two port messages follow, four in
	// all; with MaxItemCountOnly the node still runs, but the telemetry ends after these two.
	std::vector<Message> expected = {{"node-execution-started", "Enqueue2"}, {"node-execution-finished", "Enqueue2"}};
	if (GetParam().listHasEvent)
	{
		expected.push_back({"output-ports-updated", "Enqueue2__list", "false", ""});
		expected.push_back({"input-ports-updated", "ArrangeLayersInGrid__layers", "true", "false", ""});
	}
	EXPECT_EQ(takeTelemetry(), expected);
}

INSTANTIATE_TEST_SUITE_P(
	Events, Enqueue2Events,
	::testing::Values(EnqueueEvents{"MaxItemCountOnly", {"Enqueue2__maxItemCount"}, false},
					  EnqueueEvents{"AddItem", {"Enqueue2__addItem"}, true},
					  EnqueueEvents{"ClearList", {"Enqueue2__clearList"}, true},
					  EnqueueEvents{"Refresh", {"Enqueue2__refresh"}, true},
					  EnqueueEvents{"MaxItemCountAndAddItem", {"Enqueue2__maxItemCount", "Enqueue2__addItem"}, true}),
	[](const ::testing::TestParamInfo<EnqueueEvents> &info) { return info.param.name; });

// A class that writes back the handle that its output already held leaves its count alone.
struct KeptOutput
{
	const char *node;
	const char *output;
};

class SameHandleWrittenBack : public NamedFunctions, public ::testing::WithParamInterface<KeptOutput>
{
protected:
	void SetUp() override
	{
		// Must precede the base SetUp, which hands the settings to the instrumented classes.
		settings.keepsOutputs[nodeIndex(GetParam().node)] = true;
		NamedFunctions::SetUp();
	}
};

TEST_P(SameHandleWrittenBack, KeepsItsReferenceCount)
{
	void *handle = handleIn(GetParam().output);
	// The count is compared before and after the call. Releasing the old output without retaining
	// the one written back would lower it by one, and the reverse would raise it by one.
	int count = referenceCount(handle);
	ASSERT_GE(count, 1) << "the port holds a reference of its own";
	// Without an input event execute would return false and the class would never be called.
	zelSetPortContextEvent(portContextOf(std::string(GetParam().node) + "__refresh"), true);

	EXPECT_TRUE(execute(GetParam().node));
	EXPECT_EQ(handleIn(GetParam().output), handle);
	EXPECT_EQ(referenceCount(handle), count);
}

INSTANTIATE_TEST_SUITE_P(Outputs, SameHandleWrittenBack,
						 ::testing::Values(KeptOutput{"ShuffleList2", "ShuffleList2__shuffledList"},
										   KeptOutput{"MakeList6", "MakeList6__list"},
										   KeptOutput{"MakeList11", "MakeList11__list"},
										   KeptOutput{"Enqueue2", "Enqueue2__list"}),
						 [](const ::testing::TestParamInfo<KeptOutput> &info) { return info.param.node; });

// A stateful class that replaces its instance passes the composition's reference to the new one.
struct ReplacedInstance
{
	const char *node;
	const char *eventPort;
};

class InstanceReplaced : public NamedFunctions, public ::testing::WithParamInterface<ReplacedInstance>
{
protected:
	void SetUp() override
	{
		settings.replacesInstance[nodeIndex(GetParam().node)] = true;
		NamedFunctions::SetUp();
	}
};

TEST_P(InstanceReplaced, PassesTheReferenceOn)
{
	// Keeps the address of the instance slot, not the instance, so that reading the slot again
	// after execute gives the replacement.
	void **cell = static_cast<void **>(
		zelGetNodeContextInstanceData(zelGetNodeContext(CompositionIdentifier, nodeIndex(GetParam().node))));
	void *old = *cell;
	ASSERT_EQ(referenceCount(old), 1);
	// The old instance's count goes from 1 to 2 here and must be back at 1 after the replacement.
	// Without this reference it could be freed, and reading its count below would touch freed
	// memory.
	ZelRetain(old); // the test's, to watch it after the composition lets go
	int instances = instrumented::liveInstances();
	zelSetPortContextEvent(portContextOf(GetParam().eventPort), true);

	EXPECT_TRUE(execute(GetParam().node));
	transmit(GetParam().node, true);
	ASSERT_NE(*cell, old);
	EXPECT_EQ(referenceCount(*cell), 1);
	EXPECT_EQ(referenceCount(old), 1);
	// With n instances before, the replacement makes n + 1 while the test still holds the old one.
	// Releasing that one brings the number back to n, which shows that nobody else kept it.
	EXPECT_EQ(instrumented::liveInstances(), instances + 1);
	ZelRelease(old);
	EXPECT_EQ(instrumented::liveInstances(), instances);
}

// The node name doubles as the test name, and those must be unique within a suite, so each node
// can appear in one row only.
INSTANTIATE_TEST_SUITE_P(
	Nodes, InstanceReplaced,
	::testing::Values(ReplacedInstance{"CountWithinRange2", "CountWithinRange2__increment"},
					  ReplacedInstance{"AllowChanges6", "AllowChanges6__value"},
					  ReplacedInstance{"ResizeImage", "ResizeImage__refresh"},
					  ReplacedInstance{"Enqueue2", "Enqueue2__addItem"},
					  ReplacedInstance{"RenderLayersToWindow", "RenderLayersToWindow__refresh"}),
	[](const ::testing::TestParamInfo<ReplacedInstance> &info) { return info.param.node; });

} // namespace
