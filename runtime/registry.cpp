/* The composition registry. The tables change only while a composition is set up or cleaned up,
 * when no event runs, and are only read otherwise (from any thread): events read them without a
 * lock, while a host's access to a port value is kept out of the helpers by a lock of its own. */
#include "runtime/registry.h"
#include "runtime/registry_tables.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

#include <json-c/json.h>

#include "runtime/log.h"
#include "runtime/thread_pool.h"

// Compositions declare their nodes and ports as metadata, and two helpers turn it into live
// contexts and back. Set-up walks the nodes in declaration order, makes or carries over each
// context and enters its ports in four parallel tables, through which data, semaphore, node index
// and type index are then found by identifier. Clean-up walks the same nodes and takes the entries
// out again. Metadata must therefore be declared before set-up and stay until clean-up. Only the
// top-level composition, recognised by the identifier below, consults the difference; its
// subcompositions are made and torn down in full when their own helpers run.
const char *zelTopLevelCompositionIdentifier = nullptr;

namespace zel::registry {

// A node's position in its composition's list is its index, so the order of declaration fixes
// every index used below.
NodeMetadataTable nodeMetadatas;
// Keyed by the hash of the composition identifier, then by node index.
NodeContextTable nodeContextForIndex;
// Undoes the hash: parking for a live update needs the identifiers back from the keys of the
// context table.
std::map<uint64_t, std::string> compositionIdentifierForHash;
// These four tables have the same keys, composition identifier then port identifier, and are
// filled and emptied together.
PortTable<void *> dataForPort;
PortTable<ZelSemaphore> nodeSemaphoreForPort;
PortTable<uint64_t> nodeIndexForPort;
PortTable<uint64_t> typeIndexForPort;

std::string joinCompositionIdentifier(const std::string &compositionIdentifier, const std::string &nodeIdentifier)
{
	// "Top" and "Blur" give "Top__Blur", the identifier of the subcomposition that node Blur
	// stands for. The same form joins a node and a port.
	return compositionIdentifier + "__" + nodeIdentifier;
}

bool isWithinComposition(const std::string &identifier, const std::string &compositionIdentifier)
{
	// A bare prefix is not enough: "Top__Blur" holds "Top__Blur" and "Top__Blur__Inner", but not
	// "Top__Blur2", whose next two characters are no separator. The order of the tests keeps the
	// last comparison within the identifier's length.
	return identifier.compare(0, compositionIdentifier.size(), compositionIdentifier) == 0 &&
		   (identifier.size() == compositionIdentifier.size() ||
			identifier.compare(compositionIdentifier.size(), 2, "__") == 0);
}

void zelAddNodeContext(const char *compositionIdentifier, uint64_t nodeIndex, NodeContext *nodeContext)
{
	uint64_t compositionHash = hash(compositionIdentifier);
	// A second context for the same index takes the place of the first, which is logged but not
	// freed here.
	if (nodeContextForIndex[compositionHash].add(nodeIndex, nodeContext))
		ZEL_REGISTRY_LOG("Context overwritten for node %s:%s", compositionIdentifier,
						 zelGetNodeIdentifierForIndex(compositionIdentifier, nodeIndex));
	compositionIdentifierForHash[compositionHash] = compositionIdentifier;
}

void zelAddPortIdentifier(const char *compositionIdentifier, const PortMetadata &port, void *data, ZelSemaphore semaphore,
						  uint64_t nodeIndex)
{
	// An existing entry is only reported; the new values then replace it in all four tables.
	if (findPort(dataForPort, compositionIdentifier, port.identifier))
		ZEL_REGISTRY_LOG("Cache overwritten for port %s:%s", compositionIdentifier, port.identifier.c_str());
	dataForPort[compositionIdentifier][port.identifier] = data;
	nodeSemaphoreForPort[compositionIdentifier][port.identifier] = semaphore;
	nodeIndexForPort[compositionIdentifier][port.identifier] = nodeIndex;
	typeIndexForPort[compositionIdentifier][port.identifier] = port.typeIndex;
}

void zelRemovePortIdentifier(const char *compositionIdentifier, const std::string &portIdentifier)
{
	// Each table is tried whatever the others gave, so a port missing from one is still removed
	// from the rest.
	if (!erasePort(dataForPort, compositionIdentifier, portIdentifier))
		ZEL_REGISTRY_LOG("Couldn't find data for port %s:%s", compositionIdentifier, portIdentifier.c_str());
	if (!erasePort(nodeSemaphoreForPort, compositionIdentifier, portIdentifier))
		ZEL_REGISTRY_LOG("Couldn't find node semaphore for port %s:%s", compositionIdentifier, portIdentifier.c_str());
	if (!erasePort(nodeIndexForPort, compositionIdentifier, portIdentifier))
		ZEL_REGISTRY_LOG("Couldn't find node index for port %s:%s", compositionIdentifier, portIdentifier.c_str());
	if (!erasePort(typeIndexForPort, compositionIdentifier, portIdentifier))
		ZEL_REGISTRY_LOG("Couldn't find type index for port %s:%s", compositionIdentifier, portIdentifier.c_str());
}

}

using namespace zel::registry;

namespace {

// Held shared by a host's access to a port value and exclusively by the two helpers, which a
// subcomposition's helpers enter again from the callbacks of its parent's.
std::shared_mutex hostAccessLock;
// Counted per thread, so only a nested call on the thread that holds the lock passes without
// locking; a helper on another thread starts at 0 and waits.
thread_local int helperDepth = 0;

class HelperLock
{
public:
	HelperLock()
	{
		// The outermost helper goes from 0 to 1 and locks; a nested one goes from 1 to 2 and must
		// not, as a shared_mutex cannot be locked again by its owner.
		if (helperDepth++ == 0)
			hostAccessLock.lock();
	}
	~HelperLock()
	{
		// The nested helper returns from 2 to 1 and keeps the lock; only the step from 1 to 0
		// gives it up.
		if (--helperDepth == 0)
			hostAccessLock.unlock();
	}
	HelperLock(const HelperLock &) = delete;
	HelperLock &operator=(const HelperLock &) = delete;
};

bool isTopLevel(const char *compositionIdentifier)
{
	// While no top-level identifier is set, every composition counts as a subcomposition.
	return zelTopLevelCompositionIdentifier && !strcmp(compositionIdentifier, zelTopLevelCompositionIdentifier);
}

// Logs the table's failure message (reported as `function`) when the port is missing.
template <typename Value>
Value lookUpPort(const PortTable<Value> &table, const char *function, unsigned line, const char *message,
				 const char *compositionIdentifier, const char *portIdentifier)
{
	// Null arguments give an empty value without a log line, unlike a port that is merely missing.
	// The empty value is null for data and semaphores and 0 for the two indices, and 0 is also the
	// first node's index.
	if (!compositionIdentifier || !portIdentifier)
		return Value{};
	if (const Value *value = findPort(table, compositionIdentifier, portIdentifier))
		return *value;
	ZelLog("ZelRuntimeHelper", line, function, message, compositionIdentifier, portIdentifier);
	return Value{};
}

void zelRemoveNodeContext(const char *compositionIdentifier, uint64_t nodeIndex)
{
	std::string nodeIdentifier = zelGetNodeIdentifierForIndex(compositionIdentifier, nodeIndex);
	uint64_t compositionHash = hash(compositionIdentifier);
	auto contexts = nodeContextForIndex.find(compositionHash);
	if (contexts == nodeContextForIndex.end() || !contexts->second.erase(nodeIndex))
	{
		ZEL_REGISTRY_LOG("Couldn't find context for node %s:%s", compositionIdentifier, nodeIdentifier.c_str());
		return;
	}
	// If the node stood for a subcomposition, that one's identifier entry goes with it; for other
	// nodes there is nothing to erase.
	compositionIdentifierForHash.erase(hash(joinCompositionIdentifier(compositionIdentifier, nodeIdentifier).c_str()));
	// With its last context the composition's own identifier goes too, so a stop leaves nothing behind.
	if (contexts->second.empty())
	{
		nodeContextForIndex.erase(contexts);
		compositionIdentifierForHash.erase(compositionHash);
	}
}

void *portData(NodeContext *nodeContext, size_t portIndex)
{
	return zelGetPortContextData(zelGetNodeContextPortContext(nodeContext, portIndex));
}

// Makes a node as at a plain start; a node that replaces another may take over its port data.
void createNode(const char *compositionIdentifier, uint64_t nodeIndex, const NodeMetadata &node, DiffClass diffClass,
				json_object *replacement, ZelCreateNodeContextFunction createNodeContext,
				ZelSetPortValueFunction setPortValue)
{
	NodeContext *nodeContext = createNodeContext(compositionIdentifier, nodeIndex);
	zelAddNodeContext(compositionIdentifier, nodeIndex, nodeContext);
	const std::vector<PortMetadata> &ports = node.portMetadatas;
	// All ports are registered before the first value is set, so the callback finds the whole node
	// in the tables and not just the ports handled so far.
	for (size_t portIndex = 0; portIndex < ports.size(); ++portIndex)
		zelAddPortIdentifier(compositionIdentifier, ports[portIndex], portData(nodeContext, portIndex),
							 zelGetNodeContextSemaphore(nodeContext), nodeIndex);
	for (size_t portIndex = 0; portIndex < ports.size(); ++portIndex)
	{
		// A port without a buffer has nothing to fill and stays registered with null data.
		if (!portData(nodeContext, portIndex))
			continue;
		// A buffer taken over keeps its running value, so the initial value is skipped. A port
		// that the difference does not map, or whose old buffer is not found, falls through and is
		// initialised as usual.
		if (diffClass == DiffClass::Replaced &&
			carryOverPortOfReplacement(compositionIdentifier, zelGetNodeContextPortContext(nodeContext, portIndex),
									   ports[portIndex], replacement))
			continue;
		setPortValue(compositionIdentifier, ports[portIndex].identifier.c_str(), ports[portIndex].initialValue.c_str(),
					 false, false, false, false, true);
	}
	// Runs after the port loop, so the old node's context lasts until its buffers have been handed
	// over.
	if (diffClass == DiffClass::Replaced)
		dropReplacedContext(compositionIdentifier, replacement);
}

// Tears a node down as at a plain stop, except what the difference keeps for the new composition.
void finishNode(const char *compositionIdentifier, uint64_t nodeIndex, const NodeMetadata &node, DiffClass diffClass,
				json_object *replacement, ZelDestroyNodeContextFunction destroyNodeContext,
				ZelReleasePortDataFunction releasePortData)
{
	NodeContext *nodeContext = zelGetNodeContext(compositionIdentifier, nodeIndex);
	const std::vector<PortMetadata> &ports = node.portMetadatas;
	for (size_t portIndex = 0; portIndex < ports.size(); ++portIndex)
	{
		void *data = nodeContext ? portData(nodeContext, portIndex) : nullptr;
		// The value is not released and the table entries stay, because parking picks them up from
		// the live tables for the successor node.
		if (diffClass == DiffClass::Replaced && isPortCarriedOver(replacement, ports[portIndex].name))
		{
			if (data)
				zelRetainPortContextData(zelGetNodeContextPortContext(nodeContext, portIndex));
			continue;
		}
		if (data)
			releasePortData(data, ports[portIndex].typeIndex);
		zelRemovePortIdentifier(compositionIdentifier, ports[portIndex].identifier);
	}
	// The old context stays registered so that it gets parked; set-up of the new composition frees
	// it once the ports have been handed over.
	if (diffClass == DiffClass::Replaced)
		return;
	// The context is still in the table while the callback runs and is taken out only afterwards.
	// When no context was found, the removal below still runs and logs the miss.
	if (nodeContext)
		destroyNodeContext(compositionIdentifier, node.identifier.c_str(), nodeContext);
	zelRemoveNodeContext(compositionIdentifier, nodeIndex);
}

// The node's class and its difference element, released with the classifier.
struct Classified
{
	DiffClass diffClass = DiffClass::None;
	json_object *replacement = nullptr;
	Classified(bool isClassified, const std::string &nodeIdentifier)
	{
		// Skipped for subcompositions, which keep the class None and a null replacement.
		if (isClassified)
			diffClass = findNodeInCompositionDiff(nodeIdentifier.c_str(), &replacement);
	}
	// Drops the reference taken by the classifier; a null replacement is allowed. Copying is
	// disabled because two owners would release the same reference twice.
	~Classified() { json_object_put(replacement); }
	Classified(const Classified &) = delete;
	Classified &operator=(const Classified &) = delete;
};

char *concatenate(std::initializer_list<const char *> strings)
{
	std::string joined;
	for (const char *string : strings)
		joined += string;
	// The result is on the heap and has to be given back with free.
	return strdup(joined.c_str());
}

}

std::shared_lock<std::shared_mutex> ZelRegistry_lockForHostAccess()
{
	// Host accesses may overlap one another but not a helper. The caller keeps access for as long
	// as it keeps the returned object, and a thread inside a helper must not ask for it, since it
	// already owns the lock exclusively.
	return std::shared_lock<std::shared_mutex>(hostAccessLock);
}

extern "C" {

void zelAddNodeMetadata(const char *compositionIdentifier, const char *nodeIdentifier)
{
	// Appending gives the node the next index: the third node declared gets 2.
	nodeMetadatas[compositionIdentifier].push_back(NodeMetadata{nodeIdentifier, {}});
}

void zelAddPortMetadata(const char *compositionIdentifier, const char *portIdentifier, const char *portName,
						uint64_t typeIndex, const char *initialValue)
{
	// A port belongs to the node declared last; one declared before any node has no node to join.
	auto nodes = nodeMetadatas.find(compositionIdentifier);
	if (nodes == nodeMetadatas.end() || nodes->second.empty())
		return;
	nodes->second.back().portMetadatas.push_back(PortMetadata{portIdentifier, portName, typeIndex, initialValue});
}

const char *zelGetNodeIdentifierForIndex(const char *compositionIdentifier, uint64_t nodeIndex)
{
	// The composition's own context has no metadata entry, so its index maps to the empty
	// identifier without a log line.
	if (nodeIndex == CompositionNodeIndex)
		return "";
	auto nodes = nodeMetadatas.find(compositionIdentifier);
	if (nodes == nodeMetadatas.end() || nodeIndex >= nodes->second.size())
	{
		ZEL_REGISTRY_LOG("Couldn't find identifier for node %s:%lu", compositionIdentifier,
						 static_cast<unsigned long>(nodeIndex));
		return "";
	}
	// The text belongs to the metadata, so the pointer must not be kept across further
	// declarations or a clean-up.
	return nodes->second[nodeIndex].identifier.c_str();
}

uint64_t zelGetNodeIndexForIdentifier(const char *compositionIdentifier, const char *nodeIdentifier)
{
	// The counterpart of the empty identifier above: both directions have to agree for the
	// composition's context to be parked and found again.
	if (!*nodeIdentifier)
		return CompositionNodeIndex;
	auto nodes = nodeMetadatas.find(compositionIdentifier);
	// A linear search; if an identifier was declared twice, the lower index is returned.
	if (nodes != nodeMetadatas.end())
		for (size_t i = 0; i < nodes->second.size(); ++i)
			if (nodes->second[i].identifier == nodeIdentifier)
				return i;
	ZEL_REGISTRY_LOG("Couldn't find index for node %s:%s", compositionIdentifier, nodeIdentifier);
	return UnknownNodeIndex;
}

NodeContext *zelGetNodeContext(const char *compositionIdentifier, uint64_t nodeIndex)
{
	auto contexts = nodeContextForIndex.find(hash(compositionIdentifier));
	if (contexts != nodeContextForIndex.end())
	{
		if (NodeContext *context = contexts->second.find(nodeIndex))
			return context;
	}
	ZEL_REGISTRY_LOG("Couldn't find context for node %s:%s", compositionIdentifier,
					 zelGetNodeIdentifierForIndex(compositionIdentifier, nodeIndex));
	return nullptr;
}

NodeContext *zelGetCompositionContext(const char *compositionIdentifier)
{
	std::string identifier = compositionIdentifier;
	// Splits at the last separator: "Top__Blur__Inner" is looked up as node Inner of "Top__Blur".
	// An identifier without a separator is its own parent with an empty node, which leads to the
	// composition's own context.
	size_t separator = identifier.rfind("__");
	std::string parent = separator == std::string::npos ? identifier : identifier.substr(0, separator);
	std::string node = separator == std::string::npos ? "" : identifier.substr(separator + 2);
	return zelGetNodeContext(parent.c_str(), zelGetNodeIndexForIdentifier(parent.c_str(), node.c_str()));
}

void *zelGetDataForPort(const char *compositionIdentifier, const char *portIdentifier)
{
	return lookUpPort(dataForPort, __func__, __LINE__, "Couldn't find data for port %s:%s", compositionIdentifier,
					  portIdentifier);
}

ZelSemaphore zelGetNodeSemaphoreForPort(const char *compositionIdentifier, const char *portIdentifier)
{
	return lookUpPort(nodeSemaphoreForPort, __func__, __LINE__, "Couldn't find node semaphore for port %s:%s",
					  compositionIdentifier, portIdentifier);
}

uint64_t zelGetNodeIndexForPort(const char *compositionIdentifier, const char *portIdentifier)
{
	return lookUpPort(nodeIndexForPort, __func__, __LINE__, "Couldn't find node index for port %s:%s",
					  compositionIdentifier, portIdentifier);
}

uint64_t zelGetTypeIndexForPort(const char *compositionIdentifier, const char *portIdentifier)
{
	return lookUpPort(typeIndexForPort, __func__, __LINE__, "Couldn't find type index for port %s:%s",
					  compositionIdentifier, portIdentifier);
}

NodeContext *zelCompositionContextInitHelper(const char *compositionIdentifier, bool hasInstanceData,
											 uint64_t publishedOutputPortCount,
											 ZelCreateNodeContextFunction createNodeContext,
											 ZelDestroyNodeContextFunction destroyNodeContext,
											 ZelSetPortValueFunction setPortValue)
{
	// Held for the whole set-up, callbacks included, so that no host reads a port while the tables
	// are half filled.
	HelperLock lock;
	const bool isTop = isTopLevel(compositionIdentifier);
	const bool isLiveUpdate = isTop && compositionDiff;
	// Comes before the nodes are visited, because it also restores the subcomposition metadata
	// that carrying them over needs.
	NodeContext *compositionContext = isLiveUpdate ? carryOverComposition(compositionIdentifier) : nullptr;
	if (!compositionContext)
	{
		// Also reached in a live update when no context was parked for the composition.
		compositionContext = zelCreateNodeContext(hasInstanceData, true, publishedOutputPortCount);
		// Only the top-level context is registered under its own identifier; a subcomposition's is
		// just returned to the caller.
		if (isTop)
			zelAddNodeContext(compositionIdentifier, CompositionNodeIndex, compositionContext);
	}

	// A composition without nodes gets an empty entry here and the loop does not run; clean-up
	// removes the entry again.
	const std::vector<NodeMetadata> &nodes = nodeMetadatas[compositionIdentifier];
	for (uint64_t nodeIndex = 0; nodeIndex < nodes.size(); ++nodeIndex)
	{
		Classified node(isTop, nodes[nodeIndex].identifier);
		// Unchanged nodes were left alone by the old clean-up and wait in the parked tables.
		// Added, replaced and unclassified nodes are made anew.
		if (node.diffClass == DiffClass::Unchanged || node.diffClass == DiffClass::Removed)
			carryOverNode(compositionIdentifier, nodeIndex);
		else
			createNode(compositionIdentifier, nodeIndex, nodes[nodeIndex], node.diffClass, node.replacement,
					   createNodeContext, setPortValue);
	}
	// Only after the last node, since a later one might still claim a parked context or buffer.
	if (isLiveUpdate)
		finishCarryOver(destroyNodeContext);
	return compositionContext;
}

void zelCompositionContextFiniHelper(const char *compositionIdentifier, ZelDestroyNodeContextFunction destroyNodeContext,
									 ZelReleasePortDataFunction releasePortData)
{
	HelperLock lock;
	const bool isTop = isTopLevel(compositionIdentifier);
	const std::vector<NodeMetadata> &nodes = nodeMetadatas[compositionIdentifier];
	for (uint64_t nodeIndex = 0; nodeIndex < nodes.size(); ++nodeIndex)
	{
		Classified node(isTop, nodes[nodeIndex].identifier);
		// The difference is consulted for top-level nodes only, so a subcomposition being cleaned
		// up loses all its nodes.
		if (!isTop)
			node.diffClass = DiffClass::Removed;
		// Unchanged nodes keep everything for parking, and added ones do not exist yet in the old
		// composition.
		if (node.diffClass == DiffClass::Unchanged || node.diffClass == DiffClass::Added)
			continue;
		finishNode(compositionIdentifier, nodeIndex, nodes[nodeIndex], node.diffClass, node.replacement,
				   destroyNodeContext, releasePortData);
	}

	// Other compositions may still be in use, so a subcomposition takes away just its own
	// declarations.
	if (!isTop)
		nodeMetadatas.erase(compositionIdentifier);
	else if (compositionDiff)
	{
		// Parking reads the metadata to name the contexts and copies what the subcompositions
		// need, so the clearing must come second.
		parkCarriedOver(compositionIdentifier);
		nodeMetadatas.clear();
	}
	else
	{
		// The pointer is fetched before the entry goes, and the context is freed last, so the
		// table at no point holds a freed context.
		NodeContext *compositionContext = zelGetCompositionContext(compositionIdentifier);
		zelRemoveNodeContext(compositionIdentifier, CompositionNodeIndex);
		if (compositionContext)
			zelFreeNodeContext(compositionContext);
		nodeMetadatas.clear();
	}
}

char *zelConcatenateStrings2(const char *a, const char *b) { return concatenate({a, b}); }
char *zelConcatenateStrings3(const char *a, const char *b, const char *c) { return concatenate({a, b, c}); }

char *zelConcatenateStrings(const char **strings, size_t count)
{
	// A count of 0 gives an empty heap text, not null, which the caller frees like any other. The
	// strings themselves must not be null.
	std::string joined;
	for (size_t i = 0; i < count; ++i)
		joined += strings[i];
	return strdup(joined.c_str());
}

}

size_t ZelRegistry_countEntries(void)
{
	// Port tables add one per composition and not per port, while each node context is counted
	// singly below.
	size_t count = nodeMetadatas.size() + nodeContextForIndex.size() + compositionIdentifierForHash.size() + dataForPort.size() +
				   nodeSemaphoreForPort.size() + nodeIndexForPort.size() + typeIndexForPort.size();
	for (const auto &contexts : nodeContextForIndex)
		count += contexts.second.size();
	return count;
}
