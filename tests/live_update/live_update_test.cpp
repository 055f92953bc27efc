// A composition replaced by a new version through a live-update difference: what each class of node
// keeps, loses and gets, checked in the registry's tables and in the fixture's trace of callbacks,
// the messages logged when nothing is found to carry over, and the heap after a replacement.
#include <cstdlib>
#include <cstring>

#include "runtime/context.h"
#include "runtime/registry_tables.h"
#include "tests/live_update/replacement.h"

namespace {

using namespace harness;
using namespace zel_fixture;

const Port Integer(const char *name, const char *value) { return Port{name, IntegerType, value}; }
const Port Text(const char *name, const char *value) { return Port{name, TextType, value}; }

// A node that none of the differences below names, with a value and a text.
Node keep() { return Node{"Keep", false, {Integer("value", "7"), Text("label", "\"keep\"")}}; }

size_t count(const std::vector<TraceEntry> &trace, Step step)
{
	size_t n = 0;
	for (const TraceEntry &entry : trace)
		n += entry.step == step;
	return n;
}

std::vector<std::string> valuesSet(const std::vector<TraceEntry> &trace)
{
	std::vector<std::string> ports;
	for (const TraceEntry &entry : trace)
		if (entry.step == Step::SetPortValue)
			ports.push_back(entry.text);
	return ports;
}

TEST_F(Replacement, WithoutDifferenceNoCarriedOverTableIsTouched)
{
	Graph graph{{keep()}, {}};
	start(graph);
	for (auto query : {zelIsNodeBeingAddedOrReplaced, zelIsNodeBeingRemovedOrReplaced})
		EXPECT_TRUE(query("Keep", nullptr));
	replace(graph, nullptr, [] {
		EXPECT_EQ(ZelRegistry_countCarriedOverEntries(), 0u);
		EXPECT_EQ(ZelRegistry_countEntries(), 0u);
	});
	EXPECT_EQ(ZelRegistry_countCarriedOverEntries(), 0u);
	EXPECT_EQ(portValueText("Keep__value"), "7");
}

// Differences under which every node is unchanged: it keeps its context, buffers, values and
// instance under its new node index, and neither query picks it.
TEST_F(Replacement, UnchangedNodesKeepEverythingUnderTheirNewIndex)
{
	struct Case
	{
		const char *diff;
		bool isUnreadable;
	} cases[] = {
		{"not json", true},
		{"{}", true},
		{"[1]", true},
		{R"([{"add":5}])", true},
		{R"([{"remove":null}])", true},
		{R"([{"add":"Keep","ports":[{"map":1}]}])", true},
		{R"([{"map":"Keep"}])", false},
		{R"([{"to":"Keep"}])", false},
		{R"([{"map":"Keep","to":"Elsewhere"}])", false},
	};
	Node stateful{"Stateful", true, {Integer("value", "1")}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.diff);
		start(Graph{{keep(), stateful}, {}});
		zelSetInputPortValue("Keep__value", "41");
		zelSetInputPortValue("Keep__label", "\"kept\"");
		NodeContext *kept = zelGetNodeContext("Top", 0);
		void *buffer = zelGetDataForPort("Top", "Keep__label");
		void *instance = *static_cast<void **>(zelGetNodeContextInstanceData(zelGetNodeContext("Top", 1)));
		ASSERT_NE(instance, nullptr);

		setTracing(true);
		std::string log = loggedBy([&] {
			replace(Graph{{stateful, keep()}, {}}, c.diff, [] {
				EXPECT_GT(ZelRegistry_countCarriedOverEntries(), 0u);
				for (const char *node : {"Keep", "Stateful"})
				{
					EXPECT_FALSE(zelIsNodeBeingAddedOrReplaced(node, nullptr)) << node;
					EXPECT_FALSE(zelIsNodeBeingRemovedOrReplaced(node, nullptr)) << node;
				}
			});
		});
		setTracing(false);
		EXPECT_EQ(log.find("Couldn't parse the composition diff: ") != std::string::npos, c.isUnreadable) << log;
		EXPECT_EQ(takeTrace().size(), 0u);
		EXPECT_EQ(zelGetNodeContext("Top", 1), kept);
		EXPECT_EQ(zelGetNodeIndexForPort("Top", "Keep__value"), 1u);
		EXPECT_EQ(zelGetNodeIndexForPort("Top", "Stateful__value"), 0u);
		EXPECT_EQ(zelGetDataForPort("Top", "Keep__label"), buffer);
		EXPECT_EQ(portValueText("Keep__value"), "41");
		EXPECT_EQ(portValueText("Keep__label"), "\"kept\"");
		EXPECT_EQ(*static_cast<void **>(zelGetNodeContextInstanceData(zelGetNodeContext("Top", 0))), instance);
		EXPECT_EQ(ZelRegistry_countCarriedOverEntries(), 0u);
		stop();
		EXPECT_EQ(ZelRegistry_countEntries(), 0u);
	}
}

TEST_F(Replacement, RemovedNodeIsTornDownAndAddedNodeMadeWithInitialValues)
{
	Node x{"X", true, {Integer("value", "3"), Text("label", "\"x\"")}};
	Node y{"Y", true, {Integer("value", "5"), Text("label", "\"y\"")}};
	start(Graph{{x, keep()}, {}});
	zelSetInputPortValue("Keep__value", "41");
	NodeContext *kept = zelGetNodeContext("Top", 1);

	setTracing(true);
	replace(Graph{{keep(), y}, {}}, R"([{"remove":"X"},{"add":"Y"}])");
	setTracing(false);
	std::vector<TraceEntry> trace = takeTrace();
	EXPECT_EQ(count(trace, Step::ReleasePortData), 2u);
	EXPECT_EQ(count(trace, Step::DestroyNodeContext), 1u);
	EXPECT_EQ(count(trace, Step::CreateNodeContext), 1u);
	EXPECT_EQ(valuesSet(trace), (std::vector<std::string>{"Y__value", "Y__label"}));
	for (const TraceEntry &entry : trace)
	{
		if (entry.step == Step::DestroyNodeContext)
		{
			EXPECT_EQ(entry.node, 0u); // X in the old version
		}
		else if (entry.step == Step::CreateNodeContext)
		{
			EXPECT_EQ(entry.node, 1u); // Y in the new one
		}
	}

	EXPECT_EQ(zelGetNodeContext("Top", 0), kept);
	EXPECT_EQ(portValueText("Keep__value"), "41");
	EXPECT_EQ(portValueText("Y__value"), "5");
	EXPECT_EQ(portValueText("Y__label"), "\"y\"");
	EXPECT_NE(*static_cast<void **>(zelGetNodeContextInstanceData(zelGetNodeContext("Top", 1))), nullptr);
	std::string log = loggedBy([] { EXPECT_EQ(zelGetDataForPort("Top", "X__value"), nullptr); });
	EXPECT_NE(log.find("Couldn't find data for port Top:X__value"), std::string::npos);
	EXPECT_EQ(ZelRegistry_countCarriedOverEntries(), 0u);
}

TEST_F(Replacement, ReplacingNodeTakesOverTheMappedPortsBuffer)
{
	Node old{"Old", true, {Integer("p", "1"), Text("r", "\"r\""), Integer("s", "2")}};
	Node replacing{"New", true, {Text("t", "\"t\""), Integer("q", "9")}};
	start(Graph{{old, keep()}, {}});
	zelSetInputPortValue("Old__p", "41");
	void *buffer = zelGetDataForPort("Top", "Old__p");

	setTracing(true);
	replace(Graph{{keep(), replacing}, {}},
			R"([{"map":"Old","to":"New","ports":[{"map":"p","to":"q"}]},{"remove":"Old"},{"add":"New"}])", [&] {
				// Between the two helpers the live tables are empty and the carried-over ones hold
				// the composition context, Keep's context and ports, and Old's context and port p.
				EXPECT_EQ(ZelRegistry_countEntries(), 0u);
			});
	setTracing(false);
	std::vector<TraceEntry> trace = takeTrace();
	EXPECT_EQ(count(trace, Step::ReleasePortData), 2u); // r and s, never p
	EXPECT_EQ(count(trace, Step::DestroyNodeContext), 0u);
	EXPECT_EQ(count(trace, Step::CreateNodeContext), 1u);
	EXPECT_EQ(valuesSet(trace), (std::vector<std::string>{"New__t"}));

	EXPECT_EQ(zelGetDataForPort("Top", "New__q"), buffer);
	EXPECT_EQ(zelGetPortContextData(zelGetNodeContextPortContext(zelGetNodeContext("Top", 1), 1)), buffer);
	EXPECT_EQ(integerAt(1, 1), 41);
	EXPECT_EQ(portValueText("New__t"), "\"t\"");
	EXPECT_EQ(zelGetNodeIndexForPort("Top", "New__q"), 1u);
	EXPECT_NE(*static_cast<void **>(zelGetNodeContextInstanceData(zelGetNodeContext("Top", 1))), nullptr);
	EXPECT_EQ(ZelRegistry_countCarriedOverEntries(), 0u);
}

TEST_F(Replacement, WhatFindsNothingToCarryOverIsLogged)
{
	// The difference maps a port that the old node does not have: the new port keeps its own buffer
	// and gets its initial value.
	start(Graph{{Node{"Old", false, {Integer("s", "2")}}}, {}});
	std::string log = loggedBy([&] {
		replace(Graph{{Node{"New", false, {Integer("q", "9")}}}, {}},
				R"([{"map":"Old","to":"New","ports":[{"map":"p","to":"q"}]},{"remove":"Old"},{"add":"New"}])");
	});
	EXPECT_NE(log.find("Couldn't find data for carried-over port Top:New__q"), std::string::npos) << log;
	EXPECT_EQ(portValueText("New__q"), "9");
	stop();

	// A node that the difference removes is torn down with the old composition, so a new version
	// that still declares it finds neither its context nor its ports' entries.
	Graph graph{{Node{"X", false, {Integer("value", "3")}}, keep()}, {}};
	start(graph);
	log = loggedBy([&] { replace(graph, R"([{"remove":"X"}])", {}, false); });
	EXPECT_NE(log.find("Couldn't find context for node Top:X"), std::string::npos) << log;
	EXPECT_NE(log.find("Couldn't find cache for port Top:X__value"), std::string::npos) << log;
	EXPECT_EQ(portValueText("Keep__value"), "7");
	EXPECT_EQ(ZelRegistry_countCarriedOverEntries(), 0u);
}

TEST_F(Replacement, LeavesTheHeapAsItWas)
{
	if (!canCountHeapBytes)
		GTEST_SKIP() << "the heap is counted across threads only by a sanitizer's allocator";
	Node old{"Old", true, {Integer("p", "1"), Text("r", "\"r\"")}};
	Node replacing{"New", true, {Integer("q", "9"), Text("t", "\"t\"")}};
	const char *diff = R"([{"map":"Old","to":"New","ports":[{"map":"p","to":"q"},{"map":"r","to":"t"}]},)"
					   R"({"remove":"Old"},{"add":"New"}])";
	// Through twice first, so that what the runtime and the test's tools make once for good exists.
	for (int i = 0; i < 2; ++i)
	{
		start(Graph{{old, keep()}, {}});
		replace(Graph{{keep(), replacing}, {}}, diff);
		stop();
	}

	size_t before = heapBytesInUse();
	start(Graph{{old, keep()}, {}});
	zelSetInputPortValue("Old__r", "\"a longer text than before\"");
	replace(Graph{{keep(), replacing}, {}}, diff);
	stop();
	EXPECT_EQ(heapBytesInUse(), before);
}

}

namespace {

// The node contexts' flat table: the composition's own context and any index past the nodes sit
// apart, so they neither stretch the table nor hide from the walk that parks contexts.
TEST(NodeContextTable, IndicesPastTheNodesSitApartAndAreFoundWalkedAndRemoved)
{
	using zel::registry::CompositionNodeIndex;
	using zel::registry::UnknownNodeIndex;
	char standIns[4];  // never dereferenced
	NodeContext *contexts[4];
	for (int at = 0; at < 4; ++at)
		contexts[at] = reinterpret_cast<NodeContext *>(&standIns[at]);
	zel::registry::NodeContextsByIndex table;
	const uint64_t indices[] = {5, CompositionNodeIndex, 0, UnknownNodeIndex};
	for (int at = 0; at < 4; ++at)
		EXPECT_FALSE(table.add(indices[at], contexts[at]));
	EXPECT_TRUE(table.add(5, contexts[0]));  // over what stood there
	EXPECT_EQ(table.size(), 4u);
	EXPECT_EQ(table.find(CompositionNodeIndex), contexts[1]);
	EXPECT_EQ(table.find(UnknownNodeIndex), contexts[3]);
	EXPECT_EQ(table.find(3), nullptr);
	EXPECT_EQ(table.find(1000), nullptr);

	std::vector<uint64_t> walked;
	table.forEach([&](uint64_t index, NodeContext *) { walked.push_back(index); });
	EXPECT_EQ(walked, (std::vector<uint64_t>{0, 5, UnknownNodeIndex, CompositionNodeIndex}));

	EXPECT_TRUE(table.erase(5));
	EXPECT_FALSE(table.erase(5));
	EXPECT_TRUE(table.erase(CompositionNodeIndex));
	EXPECT_EQ(table.find(5), nullptr);
	EXPECT_EQ(table.find(CompositionNodeIndex), nullptr);
	EXPECT_TRUE(table.erase(0));
	EXPECT_TRUE(table.erase(UnknownNodeIndex));
	EXPECT_TRUE(table.empty());
}

}  // namespace
