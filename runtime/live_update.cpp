/* Live update of a running composition: the difference that a host sets before it replaces the
 * composition, the classification of nodes by it, and the carried-over tables in which the old
 * composition's clean-up parks the contexts and port buffers that survive until the new
 * composition's set-up takes them back under its own node indices. */
#include <cstdlib>
#include <cstring>
#include <set>

#include <json-c/json.h>

#include "runtime/registry_tables.h"
#include "runtime/thread_pool.h"

// The difference decides, node by node, what outlives the replacement of a composition. Clean-up
// of the old composition tears down what goes, then parks the rest of the live tables under
// identifiers. Set-up of the new one first takes back the composition's own context and its
// subcompositions' metadata, then the context, ports and subcompositions of each unchanged node,
// and at last destroys the contexts left unclaimed. Both sides parse the difference afresh for
// each node, so its text must stay set and unaltered from that clean-up to the end of that set-up.
// The parked tables rely on the lock that the composition helpers hold.
char *compositionDiff = nullptr;

namespace zel::registry {

namespace {

// Keyed by composition identifier, then node identifier, because node indices shift between
// compositions: when A, B, C at 0, 1, 2 lose A, the context of B was parked from index 1 and
// returns at index 0. An empty node identifier stands for the composition itself.
std::map<std::string, std::map<std::string, NodeContext *>> carriedOverNodeContextForIdentifier;
// This table and the next three share their keys, so an entry has to leave all four together. They
// hold bare addresses: erasing an entry frees no buffer.
PortTable<void *> carriedOverDataForPort;
PortTable<ZelSemaphore> carriedOverNodeSemaphoreForPort;
PortTable<uint64_t> carriedOverNodeIndexForPort;
PortTable<uint64_t> carriedOverTypeIndexForPort;
// Declarations of the subcompositions only; the top-level composition's are dropped before
// parking, since its replacement declares its own.
NodeMetadataTable carriedOverNodeMetadatas;

void eraseCarriedOverPort(const std::string &compositionIdentifier, const std::string &portIdentifier)
{
	erasePort(carriedOverDataForPort, compositionIdentifier, portIdentifier);
	erasePort(carriedOverNodeSemaphoreForPort, compositionIdentifier, portIdentifier);
	erasePort(carriedOverNodeIndexForPort, compositionIdentifier, portIdentifier);
	erasePort(carriedOverTypeIndexForPort, compositionIdentifier, portIdentifier);
}

std::string textOf(json_object *value)
{
	if (json_object_is_type(value, json_type_string))
		return json_object_get_string(value);
	return json_object_to_json_string(value);
}

// The text of the object's key, or null when it has none.
const char *textAt(json_object *object, const char *key)
{
	json_object *value = nullptr;
	return json_object_object_get_ex(object, key, &value) ? json_object_get_string(value) : nullptr;
}

bool holdsOnlyTexts(json_object *object)
{
	if (!json_object_is_type(object, json_type_object))
		return false;
	json_object_object_foreach(object, key, value)
	{
		(void)key;
		if (!json_object_is_type(value, json_type_string))
			return false;
	}
	return true;
}

// An array of objects whose values are texts, but for "ports": an array of such objects.
bool hasReadableShape(json_object *diff)
{
	// A text that failed to parse arrives here as null, which is no array either and is turned
	// down. The type has to be tested before the length is asked for, here and for "ports" below.
	if (!json_object_is_type(diff, json_type_array))
		return false;
	for (size_t i = 0; i < json_object_array_length(diff); ++i)
	{
		json_object *element = json_object_array_get_idx(diff, i);
		if (!json_object_is_type(element, json_type_object))
			return false;
		json_object_object_foreach(element, key, value)
		{
			if (strcmp(key, "ports"))
			{
				if (!json_object_is_type(value, json_type_string))
					return false;
				continue;
			}
			if (!json_object_is_type(value, json_type_array))
				return false;
			for (size_t j = 0; j < json_object_array_length(value); ++j)
				if (!holdsOnlyTexts(json_object_array_get_idx(value, j)))
					return false;
		}
	}
	return true;
}

// The first entry of the replacement's "ports" whose `key` is `portName`.
json_object *portEntry(json_object *replacement, const char *key, const std::string &portName)
{
	json_object *ports = nullptr;
	// A null replacement has no "ports" and gives null, as does a replacement without a list of
	// ports.
	if (!json_object_object_get_ex(replacement, "ports", &ports) || !json_object_is_type(ports, json_type_array))
		return nullptr;
	for (size_t i = 0; i < json_object_array_length(ports); ++i)
	{
		json_object *entry = json_object_array_get_idx(ports, i);
		const char *name = textAt(entry, key);
		if (name && portName == name)
			return entry;
	}
	return nullptr;
}

// The parked contexts of every subcomposition that `compositionIdentifier`'s node stood for go back
// into the live table, keyed by their node indices.
void carryOverSubcompositionContexts(const std::string &prefix)
{
	// The subcompositions' metadata must be back in the live table by now, because the indices are
	// looked up in it by node identifier. The iterator moves on through the result of erase, so
	// removing entries does not end the walk early.
	for (auto parked = carriedOverNodeContextForIdentifier.begin(); parked != carriedOverNodeContextForIdentifier.end();)
	{
		if (!isWithinComposition(parked->first, prefix))
		{
			++parked;
			continue;
		}
		NodeContextsByIndex contexts;
		for (const auto &[nodeIdentifier, context] : parked->second)
			contexts.add(zelGetNodeIndexForIdentifier(parked->first.c_str(), nodeIdentifier.c_str()), context);
		uint64_t compositionHash = hash(parked->first.c_str());
		nodeContextForIndex[compositionHash] = std::move(contexts);
		// Parking emptied this table, so the identifier has to be registered again for the hash to
		// be resolved at the next update.
		compositionIdentifierForHash[compositionHash] = parked->first;
		parked = carriedOverNodeContextForIdentifier.erase(parked);
	}
}

template <typename Value> void moveSubcompositionPorts(PortTable<Value> &from, PortTable<Value> &to, const std::string &prefix)
{
	for (auto composition = from.begin(); composition != from.end();)
		if (isWithinComposition(composition->first, prefix))
		{
			// The outer entry moves as a whole: a subcomposition's ports keep the node and type
			// indices they had, as its own metadata is restored unchanged.
			to[composition->first] = std::move(composition->second);
			composition = from.erase(composition);
		}
		else
			++composition;
}

void carryOverSubcompositionPorts(const std::string &prefix)
{
	moveSubcompositionPorts(carriedOverDataForPort, dataForPort, prefix);
	moveSubcompositionPorts(carriedOverNodeSemaphoreForPort, nodeSemaphoreForPort, prefix);
	moveSubcompositionPorts(carriedOverNodeIndexForPort, nodeIndexForPort, prefix);
	moveSubcompositionPorts(carriedOverTypeIndexForPort, typeIndexForPort, prefix);
}

// Takes the node's context out of the parked ones; null when there is none.
NodeContext *takeParkedContext(const std::string &compositionIdentifier, const std::string &nodeIdentifier)
{
	auto parked = carriedOverNodeContextForIdentifier.find(compositionIdentifier);
	if (parked == carriedOverNodeContextForIdentifier.end())
		return nullptr;
	auto found = parked->second.find(nodeIdentifier);
	if (found == parked->second.end())
		return nullptr;
	NodeContext *context = found->second;
	parked->second.erase(found);
	// An emptied composition leaves the table as well, so that whatever remains at the end is
	// really unclaimed.
	if (parked->second.empty())
		carriedOverNodeContextForIdentifier.erase(parked);
	return context;
}

const char *zelGetCompositionIdentifierForHash(uint64_t compositionHash)
{
	auto identifier = compositionIdentifierForHash.find(compositionHash);
	// The returned text belongs to the table and lasts only until its entry is erased; a caller
	// that goes on to clear the table must copy it first.
	if (identifier != compositionIdentifierForHash.end())
		return identifier->second.c_str();
	ZEL_REGISTRY_LOG("Couldn't find composition identifier for hash %lu", static_cast<unsigned long>(compositionHash));
	return "";
}

void zelCarryOverPortIdentifier(const char *compositionIdentifier, const PortMetadata &port, uint64_t nodeIndex)
{
	void *const *data = findPort(carriedOverDataForPort, compositionIdentifier, port.identifier);
	if (!data)
	{
		ZEL_REGISTRY_LOG("Couldn't find cache for port %s:%s", compositionIdentifier, port.identifier.c_str());
		return;
	}
	// Both pointers lead into the parked tables, so the values have to be copied before the entry
	// is erased at the end. A port parked without a semaphore gets a null one.
	const ZelSemaphore *semaphore = findPort(carriedOverNodeSemaphoreForPort, compositionIdentifier, port.identifier);
	dataForPort[compositionIdentifier][port.identifier] = *data;
	nodeSemaphoreForPort[compositionIdentifier][port.identifier] = semaphore ? *semaphore : nullptr;
	// Node and type index come from the new declaration, not from the parked tables, since the
	// node may have moved to another index.
	nodeIndexForPort[compositionIdentifier][port.identifier] = nodeIndex;
	typeIndexForPort[compositionIdentifier][port.identifier] = port.typeIndex;
	eraseCarriedOverPort(compositionIdentifier, port.identifier);
}

// True when the new port took over the old buffer; the buffer made for the port is freed then.
bool zelCarryOverPortData(const char *compositionIdentifier, PortContext *portContext, const std::string &portIdentifier,
						  const std::string &oldPortIdentifier)
{
	void *const *data = findPort(carriedOverDataForPort, compositionIdentifier, oldPortIdentifier);
	const bool isTakenOver = data && *data;
	if (isTakenOver)
	{
		// The port was registered with a freshly made buffer, which nobody would reach once the
		// old one takes its place. The context and the live table must both switch to the old
		// buffer, or one would keep the freed address.
		free(zelGetPortContextData(portContext));
		zelSetPortContextData(portContext, *data);
		dataForPort[compositionIdentifier][portIdentifier] = *data;
	}
	else
		ZEL_REGISTRY_LOG("Couldn't find data for carried-over port %s:%s", compositionIdentifier, portIdentifier.c_str());
	// Erased even when nothing was taken over. This has to come last, because `data` points into
	// the table.
	eraseCarriedOverPort(compositionIdentifier, oldPortIdentifier);
	return isTakenOver;
}

}

DiffClass findNodeInCompositionDiff(const char *nodeIdentifier, json_object **replacement)
{
	// Without a difference this is a plain start or stop, which callers treat as adding or
	// removing the node.
	if (!compositionDiff)
		return DiffClass::None;
	json_object *diff = json_tokener_parse(compositionDiff);
	// An unreadable difference makes every node asked about unchanged, so clean-up keeps it and
	// set-up takes it back.
	if (!hasReadableShape(diff))
	{
		ZEL_REGISTRY_LOG("Couldn't parse the composition diff: %s", compositionDiff);
		json_object_put(diff);
		return DiffClass::Unchanged;
	}

	// Collects the keys under which the node appears in any element. With
	// [{"remove":"A"},{"add":"B"},{"map":"A","to":"B"}], A collects "remove" and "map", B collects
	// "add" and "to", and both are replaced; C collects nothing and is unchanged.
	std::set<std::string> keys;
	for (size_t i = 0; i < json_object_array_length(diff); ++i)
	{
		json_object *element = json_object_array_get_idx(diff, i);
		json_object_object_foreach(element, key, value)
		{
			if (textOf(value) != nodeIdentifier)
				continue;
			keys.insert(key);
			if ((strcmp(key, "map") && strcmp(key, "to")) || !replacement)
				continue;
			// The last matching element wins, so a reference from an earlier match is released
			// first. The caller must therefore pass a pointer that is null or owns a reference,
			// and must release the result; the extra reference keeps the element alive after
			// `diff` is released.
			json_object_put(*replacement);
			*replacement = json_object_get(element);
		}
	}
	json_object_put(diff);

	bool add = keys.count("add"), remove = keys.count("remove"), map = keys.count("map"), to = keys.count("to");
	// "add" is tested before "remove", so a node with "add", "remove", "map" and "to" counts as
	// replaced through its "to". A "map" or "to" alone, without "add" or "remove", leaves the node
	// unchanged.
	if ((add && to) || (!add && remove && map))
		return DiffClass::Replaced;
	if (add)
		return DiffClass::Added;
	if (remove)
		return DiffClass::Removed;
	return DiffClass::Unchanged;
}

bool isPortCarriedOver(json_object *replacement, const std::string &portName)
{
	// Clean-up knows the old port's name and so searches by "map"; set-up knows the new one and
	// searches by "to".
	return portEntry(replacement, "map", portName) != nullptr;
}

void parkCarriedOver(const char *compositionIdentifier)
{
	carriedOverDataForPort = std::move(dataForPort);
	carriedOverNodeSemaphoreForPort = std::move(nodeSemaphoreForPort);
	carriedOverNodeIndexForPort = std::move(nodeIndexForPort);
	carriedOverTypeIndexForPort = std::move(typeIndexForPort);
	// A container that was moved from is valid but has no guaranteed content, so each is emptied
	// explicitly.
	dataForPort.clear();
	nodeSemaphoreForPort.clear();
	nodeIndexForPort.clear();
	typeIndexForPort.clear();

	for (const auto &[compositionHash, contexts] : nodeContextForIndex)
	{
		// Turning hashes and indices back into identifiers needs the identifier table and the old
		// metadata, so this loop must run before either is cleared below.
		std::string identifier = zelGetCompositionIdentifierForHash(compositionHash);
		std::map<std::string, NodeContext *> &parked = carriedOverNodeContextForIdentifier[identifier];
		contexts.forEach([&](uint64_t nodeIndex, NodeContext *context) {
			parked[zelGetNodeIdentifierForIndex(identifier.c_str(), nodeIndex)] = context;
		});
	}
	nodeContextForIndex.clear();
	// Carried-over contexts register their compositions' identifiers again.
	compositionIdentifierForHash.clear();

	nodeMetadatas.erase(compositionIdentifier);
	carriedOverNodeMetadatas = nodeMetadatas;
}

NodeContext *carryOverComposition(const char *compositionIdentifier)
{
	// Only the composition's own context returns here; those of its subcompositions follow with
	// the nodes that stand for them.
	NodeContext *compositionContext = zelCarryOverNodeContext(compositionIdentifier, CompositionNodeIndex);
	// Must happen before any node is carried over, because the indices of subcomposition nodes are
	// looked up in this metadata. Entries that the new composition has already declared are kept.
	for (auto &[identifier, nodes] : carriedOverNodeMetadatas)
		nodeMetadatas.try_emplace(identifier, std::move(nodes));
	carriedOverNodeMetadatas.clear();
	return compositionContext;
}

void carryOverNode(const char *compositionIdentifier, uint64_t nodeIndex)
{
	zelCarryOverNodeContext(compositionIdentifier, nodeIndex);
	const NodeMetadata &node = nodeMetadatas[compositionIdentifier][nodeIndex];
	for (const PortMetadata &port : node.portMetadatas)
		zelCarryOverPortIdentifier(compositionIdentifier, port, nodeIndex);
	// The node's own ports sit under the parent's identifier; those of a subcomposition it stands
	// for sit under the joined one and are moved separately.
	carryOverSubcompositionPorts(joinCompositionIdentifier(compositionIdentifier, node.identifier));
}

bool carryOverPortOfReplacement(const char *compositionIdentifier, PortContext *portContext,
								const PortMetadata &port, json_object *replacement)
{
	const char *oldNodeIdentifier = textAt(replacement, "map");
	// For {"map":"A","to":"B","ports":[{"map":"x","to":"y"}]}, port y of B finds the entry by "to"
	// and asks for the buffer parked as "A__x". A port without an entry returns false and gets its
	// initial value.
	json_object *entry = oldNodeIdentifier ? portEntry(replacement, "to", port.name) : nullptr;
	if (!entry)
		return false;
	const char *oldPortName = textAt(entry, "map");
	return zelCarryOverPortData(compositionIdentifier, portContext, port.identifier,
								joinCompositionIdentifier(oldNodeIdentifier, oldPortName ? oldPortName : ""));
}

void dropReplacedContext(const char *compositionIdentifier, json_object *replacement)
{
	const char *oldNodeIdentifier = textAt(replacement, "map");
	// Its values were released or handed over, and the buffers handed over are no longer its own.
	if (NodeContext *context = oldNodeIdentifier ? takeParkedContext(compositionIdentifier, oldNodeIdentifier) : nullptr)
		zelFreeNodeContext(context);
}

void finishCarryOver(ZelDestroyNodeContextFunction destroyNodeContext)
{
	carriedOverDataForPort.clear();
	carriedOverNodeSemaphoreForPort.clear();
	carriedOverNodeIndexForPort.clear();
	carriedOverTypeIndexForPort.clear();
	// What is still parked belongs to no node of the new composition, so it goes through the
	// composition's own destroy callback.
	for (const auto &[identifier, contexts] : carriedOverNodeContextForIdentifier)
		for (const auto &[nodeIdentifier, context] : contexts)
			destroyNodeContext(identifier.c_str(), nodeIdentifier.c_str(), context);
	carriedOverNodeContextForIdentifier.clear();
}

}

using namespace zel::registry;

extern "C" {

NodeContext *zelCarryOverNodeContext(const char *compositionIdentifier, uint64_t nodeIndex)
{
	std::string nodeIdentifier = zelGetNodeIdentifierForIndex(compositionIdentifier, nodeIndex);
	NodeContext *context = takeParkedContext(compositionIdentifier, nodeIdentifier);
	if (context)
		zelAddNodeContext(compositionIdentifier, nodeIndex, context);
	else
		ZEL_REGISTRY_LOG("Couldn't find context for node %s:%s", compositionIdentifier, nodeIdentifier.c_str());
	// The composition itself has an empty identifier and is left out: its subcompositions are
	// fetched one by one with their nodes.
	if (!nodeIdentifier.empty())
		carryOverSubcompositionContexts(joinCompositionIdentifier(compositionIdentifier, nodeIdentifier));
	return context;
}

bool zelIsNodeBeingRemovedOrReplaced(const char *nodeIdentifier, json_object **replacement)
{
	DiffClass diffClass = findNodeInCompositionDiff(nodeIdentifier, replacement);
	// None counts as true, because at a plain stop every node goes.
	return diffClass == DiffClass::None || diffClass == DiffClass::Removed || diffClass == DiffClass::Replaced;
}

bool zelIsNodeBeingAddedOrReplaced(const char *nodeIdentifier, json_object **replacement)
{
	DiffClass diffClass = findNodeInCompositionDiff(nodeIdentifier, replacement);
	// None counts as true here too, because at a plain start every node is new.
	return diffClass == DiffClass::None || diffClass == DiffClass::Added || diffClass == DiffClass::Replaced;
}

}

size_t ZelRegistry_countCarriedOverEntries(void)
{
	// Port tables count once per composition, not per port, while contexts count singly as well:
	// one parked composition with three contexts adds 4. The total is back at zero once a live
	// update's set-up has finished.
	size_t count = carriedOverNodeContextForIdentifier.size() + carriedOverNodeMetadatas.size();
	for (const auto &contexts : carriedOverNodeContextForIdentifier)
		count += contexts.second.size();
	for (size_t size : {carriedOverDataForPort.size(), carriedOverNodeSemaphoreForPort.size(),
						carriedOverNodeIndexForPort.size(), carriedOverTypeIndexForPort.size()})
		count += size;
	return count;
}
