// The registry's look-ups, their exact failure messages and fallbacks, the teardown's messages for
// a port registered twice, the live-update queries without and with a difference, the string
// helpers, and the contexts' ownership rules.
#include <json-c/json.h>

#include <cstring>

#include "runtime/context.h"
#include "tests/runtime_pool/harness.h"

namespace {

using namespace harness;
using namespace zel_fixture;

// Looks up nodes and ports of a running fixture composition by index, identifier and port name,
// and checks that the different routes lead to the same objects. Failing look-ups are judged by
// their fallback value together with the captured log, since some fallbacks could pass for real
// answers. The tests after these need no running composition: they set the global difference text
// themselves, or build strings and contexts by hand and free them. Node and port numbers used here
// depend on the order in photoWallGraph.
class Registry : public Composition
{
};

TEST_F(Registry, LookUpsFindWhatSetUpRegistered)
{
	start(photoWallGraph());
	NodeContext *composition = zelGetCompositionContext("Top");
	ASSERT_NE(composition, nullptr);
	// The index ~0 stands for the composition itself; further down it pairs with the empty
	// identifier in both directions.
	EXPECT_EQ(composition, zelGetNodeContext("Top", ~0ull));
	EXPECT_NE(zelGetNodeContextExecutingGroup(composition), nullptr);
	ASSERT_NE(zelGetNodeContextInstanceData(composition), nullptr);
	// The instance data is a heap cell holding a pointer, so the cell exists while the pointer in
	// it is still null.
	EXPECT_EQ(*static_cast<void **>(zelGetNodeContextInstanceData(composition)), nullptr);

	NodeContext *feed = zelGetNodeContext("Top", 9);
	ASSERT_NE(feed, nullptr);
	// The url is port 2 of node 9. The look-up by name must give the very same buffer as the walk
	// through the contexts, not a copy.
	EXPECT_EQ(zelGetDataForPort("Top", "FetchRSSItems__url"), zelGetPortContextData(zelGetNodeContextPortContext(feed, 2)));
	EXPECT_EQ(zelGetNodeSemaphoreForPort("Top", "FetchRSSItems__url"), zelGetNodeContextSemaphore(feed));
	EXPECT_EQ(zelGetNodeIndexForPort("Top", "FetchRSSItems__url"), 9u);
	EXPECT_EQ(zelGetTypeIndexForPort("Top", "FetchRSSItems__url"), 1u);
	EXPECT_STREQ(zelGetNodeIdentifierForIndex("Top", 9), "FetchRSSItems");
	EXPECT_STREQ(zelGetNodeIdentifierForIndex("Top", ~0ull), "");
	EXPECT_EQ(zelGetNodeIndexForIdentifier("Top", "FetchRSSItems"), 9u);
	EXPECT_EQ(zelGetNodeIndexForIdentifier("Top", ""), ~0ull);

	// Initial values went in through the set callback; event-only ports have no buffer and no log.
	char *url = zelGetPortValue("FetchRSSItems__url", ZelPortValueSerialization_String);
	// The value is serialized as JSON, hence the inner quotes. The caller frees it.
	EXPECT_STREQ(url, "\"feed.rss\"");
	free(url);
	// Null is the correct answer for an event-only port, so it must not be logged as a failed
	// look-up.
	std::string log = loggedBy([] {
		EXPECT_EQ(zelGetDataForPort("Top", "FireOnStart__refresh"), nullptr);
		EXPECT_EQ(zelGetPortValue("FireOnStart__started", ZelPortValueSerialization_String), nullptr);
	});
	EXPECT_EQ(log, "");
	zelSetInputPortValue("Calculate__value", "41");
	// Reads the port by node 5 and port 1 to confirm that the value set by name reached the same
	// place.
	EXPECT_EQ(integerAt(5, 1), 41);
}

TEST_F(Registry, LookUpFailuresLogTheirMessagesAndFallBack)
{
	start(photoWallGraph());
	// One failure can set off others: an unknown identifier gives index 18446744073709551614, that
	// is ~0 - 1, which has no identifier either, so the context look-up runs with an empty one.
	// That index differs from ~0, so an unknown node is not mistaken for the composition. For node
	// index and type index the fallback is 0, a number that can also be valid, and only the log
	// tells them apart.
	struct Case
	{
		const char *name;
		std::function<bool()> callAndCheckFallback;
		std::vector<std::string> messages;
	} cases[] = {
		{"node context of unknown index", [] { return !zelGetNodeContext("Top", 99); },
		 {"Couldn't find identifier for node Top:99", "Couldn't find context for node Top:"}},
		{"node context of unknown composition", [] { return !zelGetNodeContext("Elsewhere", 0); },
		 {"Couldn't find identifier for node Elsewhere:0", "Couldn't find context for node Elsewhere:"}},
		{"composition context of an unknown node", [] { return !zelGetCompositionContext("Top__Missing"); },
		 {"Couldn't find index for node Top:Missing", "Couldn't find identifier for node Top:18446744073709551614",
		  "Couldn't find context for node Top:"}},
		{"data", [] { return !zelGetDataForPort("Top", "Missing__port"); },
		 {"Couldn't find data for port Top:Missing__port"}},
		{"semaphore", [] { return !zelGetNodeSemaphoreForPort("Top", "Missing__port"); },
		 {"Couldn't find node semaphore for port Top:Missing__port"}},
		{"node index", [] { return zelGetNodeIndexForPort("Top", "Missing__port") == 0; },
		 {"Couldn't find node index for port Top:Missing__port"}},
		{"type index", [] { return zelGetTypeIndexForPort("Top", "Missing__port") == 0; },
		 {"Couldn't find type index for port Top:Missing__port"}},
		{"node identifier", [] { return !strcmp(zelGetNodeIdentifierForIndex("Top", 29), ""); },
		 {"Couldn't find identifier for node Top:29"}},
		{"node index for identifier", [] { return zelGetNodeIndexForIdentifier("Top", "Missing") == ~0ull - 1; },
		 {"Couldn't find index for node Top:Missing"}},
	};
	for (const Case &c : cases)
	{
		bool fellBack = false;
		std::string log = loggedBy([&] { fellBack = c.callAndCheckFallback(); });
		EXPECT_TRUE(fellBack) << c.name;
		// Each search starts where the previous message was found, so the messages must appear in
		// the listed order.
		size_t at = 0;
		for (const std::string &message : c.messages)
		{
			at = log.find(message, at);
			EXPECT_NE(at, std::string::npos) << c.name << ": " << message << " in\n" << log;
		}
	}
}

TEST_F(Registry, PortDeclaredTwiceKeepsTheLaterNodeAndTeardownReportsWhatIsMissing)
{
	Graph graph;
	// Two nodes share the identifier "Twin", and so the port name, but have the initial values 0
	// and 1.
	for (int i = 0; i < 2; ++i)
		graph.nodes.push_back(Node{"Twin", false, {{"value", IntegerType, std::to_string(i)}}});
	std::string log = loggedBy([&] { start(graph); });
	EXPECT_NE(log.find("Cache overwritten for port Top:Twin__value"), std::string::npos) << log;
	EXPECT_EQ(zelGetNodeIndexForPort("Top", "Twin__value"), 1u);
	// Reading node 1 gives its own initial value, so the later node's value went into the later
	// node's buffer.
	EXPECT_EQ(integerAt(1, 0), 1);

	log = loggedBy([&] { stop(); });
	// Both nodes clear their port's entries under the same name. The first one removes them, and
	// the second finds nothing in any of the four tables.
	for (const char *message : {"Couldn't find data for port Top:Twin__value",
								"Couldn't find node semaphore for port Top:Twin__value",
								"Couldn't find node index for port Top:Twin__value",
								"Couldn't find type index for port Top:Twin__value"})
		EXPECT_NE(log.find(message), std::string::npos) << message << " in\n" << log;
	EXPECT_EQ(ZelRegistry_countEntries(), 0u);
}

TEST(LiveUpdateQueries, AnswerByTheDifference)
{
	// Without a difference, a node counts as both added and removed; with one that can't be
	// parsed, as neither. A map entry alone only reports a replacement, and it takes the remove
	// and add entries as well to make both answers true. The row for "B" shows that the new name
	// is recognized like the old one.
	struct Case
	{
		const char *diff;
		const char *node;
		bool isAddedOrReplaced;
		bool isRemovedOrReplaced;
		bool hasReplacement;
	} cases[] = {
		{nullptr, "A", true, true, false},
		{"not json", "A", false, false, false},
		{R"([{"remove":"X"}])", "X", false, true, false},
		{R"([{"add":"Y"}])", "Y", true, false, false},
		{R"([{"map":"A","to":"B"}])", "A", false, false, true},
		{R"([{"map":"A","to":"B","ports":[{"map":"p","to":"q"}]},{"remove":"A"},{"add":"B"}])", "A", true, true, true},
		{R"([{"map":"A","to":"B"},{"remove":"A"},{"add":"B"}])", "B", true, true, true},
		{R"([{"remove":"X"}])", "Other", false, false, false},
	};
	for (const Case &c : cases)
	{
		// The global has to hold a heap string, because it is freed at the end of each round.
		compositionDiff = c.diff ? strdup(c.diff) : nullptr;
		json_object *added = nullptr, *removed = nullptr;
		// Keeps the parse error for "not json" out of the test output; the message itself is
		// checked after the loop.
		loggedBy([&] {
			EXPECT_EQ(zelIsNodeBeingAddedOrReplaced(c.node, &added), c.isAddedOrReplaced) << c.diff << " " << c.node;
			EXPECT_EQ(zelIsNodeBeingRemovedOrReplaced(c.node, &removed), c.isRemovedOrReplaced) << c.diff << " " << c.node;
		});
		EXPECT_EQ(added != nullptr, c.hasReplacement) << c.diff;
		EXPECT_EQ(removed != nullptr, c.hasReplacement) << c.diff;
		// The caller owns a reference to each replacement. json_object_put accepts null, so rows
		// without one need no check.
		json_object_put(added);
		json_object_put(removed);
		free(compositionDiff);
		// Null means that there is no difference, which is what later tests in the process have to
		// find.
		compositionDiff = nullptr;
	}
	compositionDiff = strdup("{");
	// The replacement is optional: a caller that does not want it passes null.
	std::string log = loggedBy([] { zelIsNodeBeingAddedOrReplaced("A", nullptr); });
	EXPECT_NE(log.find("Couldn't parse the composition diff: {"), std::string::npos) << log;
	free(compositionDiff);
	compositionDiff = nullptr;
}

TEST(StringHelpers, JoinIntoNewHeapStrings)
{
	const char *parts[] = {"Top", "__", "Node"};
	// The strings are joined while this table is built, and the loop frees each one. Joining 0
	// parts gives an empty heap string rather than null, so it is freed like the others.
	struct Case
	{
		char *joined;
		const char *expected;
	} cases[] = {
		{zelConcatenateStrings2("Top", ""), "Top"},
		{zelConcatenateStrings2("Top", "__"), "Top__"},
		{zelConcatenateStrings3("Top", "__", "Node"), "Top__Node"},
		{zelConcatenateStrings(parts, 3), "Top__Node"},
		{zelConcatenateStrings(parts, 0), ""},
	};
	for (const Case &c : cases)
	{
		EXPECT_STREQ(c.joined, c.expected);
		free(c.joined);
	}
}

TEST(Contexts, OwnTheirPartsUnlessTheDataWasHandedOver)
{
	// A plain port owns only its buffer; a trigger port also its queue and a semaphore of count 1.
	PortContext *plain = zelCreatePortContext(nullptr, false, "");
	EXPECT_EQ(zelGetPortContextTriggerQueue(plain), nullptr);
	EXPECT_EQ(zelGetPortContextTriggerSemaphore(plain), nullptr);
	PortContext *trigger = zelCreatePortContext(malloc(8), true, "zel.composition.Node__fired");
	EXPECT_STREQ(ZelQueue_getLabel(zelGetPortContextTriggerQueue(trigger)), "zel.composition.Node__fired");
	ZelSemaphore semaphore = zelGetPortContextTriggerSemaphore(trigger);
	// With ZelDispatchTime_Now neither call blocks: the first takes the single count and returns
	// 0, the second finds none left and returns nonzero.
	EXPECT_EQ(ZelSemaphore_wait(semaphore, ZelDispatchTime_Now), 0);
	EXPECT_NE(ZelSemaphore_wait(semaphore, ZelDispatchTime_Now), 0);
	// Gives back the count taken above, so that the semaphore is released with the count it was
	// created with.
	ZelSemaphore_signal(semaphore);

	// Data handed to a replacement outlives its port context.
	int64_t *kept = static_cast<int64_t *>(malloc(sizeof(int64_t)));
	*kept = 7;
	PortContext *handedOver = zelCreatePortContext(kept, false, "");
	// From here the buffer is no longer freed along with its port context, and the test must free
	// it.
	zelRetainPortContextData(handedOver);
	// Set so that the reset further down has something to clear.
	zelSetPortContextEvent(handedOver, true);

	NodeContext *node = zelCreateNodeContext(false, false, 0);
	EXPECT_EQ(zelGetNodeContextInstanceData(node), nullptr);
	EXPECT_EQ(zelGetNodeContextExecutingGroup(node), nullptr);
	// Resetting has to work while the node has no port contexts yet.
	zelResetNodeContextEvents(node);
	// Allocated with malloc because the node takes over the array and the contexts in it;
	// zelFreeNodeContext below is their only release.
	PortContext **ports = static_cast<PortContext **>(malloc(3 * sizeof(PortContext *)));
	ports[0] = plain, ports[1] = trigger, ports[2] = handedOver;
	zelSetNodeContextPortContexts(node, ports, 3);
	zelResetNodeContextEvents(node);
	EXPECT_FALSE(zelGetPortContextEvent(handedOver));
	zelSetNodeContextInstanceData(node, calloc(1, sizeof(void *)));
	EXPECT_NE(zelGetNodeContextInstanceData(node), nullptr);
	zelFreeNodeContext(node);
	// Reads the buffer after the node and its ports are gone, which is valid only because the data
	// was retained.
	EXPECT_EQ(*kept, 7);
	free(kept);

	// The last argument makes room for 2 output events, with indexes 0 and 1. Setting one must
	// leave the other false.
	NodeContext *composition = zelCreateNodeContext(true, true, 2);
	EXPECT_FALSE(zelGetNodeContextOutputEvent(composition, 1));
	zelSetNodeContextOutputEvent(composition, 1, true);
	EXPECT_TRUE(zelGetNodeContextOutputEvent(composition, 1));
	EXPECT_FALSE(zelGetNodeContextOutputEvent(composition, 0));
	zelFreeNodeContext(composition);
}

}
