// Subcompositions across a live update, with a small composition of the test's own: every node
// named "Sub..." stands for a subcomposition (parent identifier, "__", node identifier) holding one
// node "Inner"; every node has one integer port "value".
#include <cinttypes>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/runtime_pool/harness.h"

namespace {

using harness::loggedBy;

NodeContext *create(const char *compositionIdentifier, uint64_t nodeIndex);
void destroy(const char *, const char *, NodeContext *context) { zelFreeNodeContext(context); }
void release(void *, uint64_t) {}

void set(const char *compositionIdentifier, const char *portIdentifier, const char *value, int, int, int, int, int)
{
	*static_cast<int64_t *>(zelGetDataForPort(compositionIdentifier, portIdentifier)) = strtoll(value, nullptr, 10);
}

bool isSubcomposition(const std::string &nodeIdentifier) { return nodeIdentifier.rfind("Sub", 0) == 0; }

NodeContext *create(const char *compositionIdentifier, uint64_t nodeIndex)
{
	std::string node = zelGetNodeIdentifierForIndex(compositionIdentifier, nodeIndex);
	std::string inner = std::string(compositionIdentifier) + "__" + node;
	NodeContext *context = isSubcomposition(node)
							   ? zelCompositionContextInitHelper(inner.c_str(), false, 0, create, destroy, set)
							   : zelCreateNodeContext(false, false, 0);
	PortContext **ports = static_cast<PortContext **>(malloc(sizeof(PortContext *)));
	ports[0] = zelCreatePortContext(malloc(sizeof(int64_t)), false, "");
	zelSetNodeContextPortContexts(context, ports, 1);
	return context;
}

// Declares the top level's nodes and their subcompositions, then sets the top level up.
void setUp(const std::vector<std::string> &nodes)
{
	zelTopLevelCompositionIdentifier = "Top";
	for (const std::string &node : nodes)
	{
		zelAddNodeMetadata("Top", node.c_str());
		zelAddPortMetadata("Top", (node + "__value").c_str(), "value", 0, "1");
		if (!isSubcomposition(node))
			continue;
		std::string inner = "Top__" + node;
		zelAddNodeMetadata(inner.c_str(), "Inner");
		zelAddPortMetadata(inner.c_str(), "Inner__value", "value", 0, "2");
	}
	zelCompositionContextInitHelper("Top", false, 0, create, destroy, set);
}

// A plain stop: the subcompositions first, then the top level.
void cleanUp(const std::vector<std::string> &subcompositions)
{
	for (const std::string &identifier : subcompositions)
		zelCompositionContextFiniHelper(identifier.c_str(), destroy, release);
	zelCompositionContextFiniHelper("Top", destroy, release);
}

struct Difference
{
	explicit Difference(const char *text) { compositionDiff = strdup(text); }
	~Difference()
	{
		free(compositionDiff);
		compositionDiff = nullptr;
	}
};

TEST(NestedLiveUpdate, UnchangedNodeTakesItsOwnSubcompositionAlong)
{
	setUp({"Sub", "Sub2"});
	NodeContext *inner = zelGetNodeContext("Top__Sub", 0);
	*static_cast<int64_t *>(zelGetDataForPort("Top__Sub", "Inner__value")) = 5;
	{
		Difference diff(R"([{"remove":"Nothing"}])");
		zelCompositionContextFiniHelper("Top", destroy, release);
		// The new version drops Sub2, whose identifier begins with Sub's.
		setUp({"Sub"});
	}
	EXPECT_EQ(zelGetNodeContext("Top__Sub", 0), inner);
	EXPECT_EQ(*static_cast<int64_t *>(zelGetDataForPort("Top__Sub", "Inner__value")), 5);
	std::string log = loggedBy([] {
		EXPECT_EQ(zelGetNodeContext("Top__Sub2", 0), nullptr);
		EXPECT_EQ(zelGetDataForPort("Top__Sub2", "Inner__value"), nullptr);
	});
	EXPECT_NE(log.find("Couldn't find data for port Top__Sub2:Inner__value"), std::string::npos) << log;
	EXPECT_EQ(ZelRegistry_countCarriedOverEntries(), 0u);
	cleanUp({"Top__Sub"});
	EXPECT_EQ(ZelRegistry_countEntries(), 0u);
}

TEST(NestedLiveUpdate, SubcompositionWhoseParentWentIsParkedWithoutIdentifier)
{
	// The removed node's context is freed without its subcomposition, whose identifier goes with it.
	setUp({"Sub"});
	std::string log;
	{
		Difference diff(R"([{"remove":"Sub"}])");
		log = loggedBy([] { zelCompositionContextFiniHelper("Top", destroy, release); });
		setUp({});
	}
	std::string message = "Couldn't find composition identifier for hash " + std::to_string(hash("Top__Sub"));
	EXPECT_NE(log.find(message), std::string::npos) << log;
	EXPECT_EQ(ZelRegistry_countCarriedOverEntries(), 0u);
	cleanUp({});
	EXPECT_EQ(ZelRegistry_countEntries(), 0u);
}

}
