/* The composition registry. The tables have no lock: they change only while a composition is set
 * up or cleaned up, when no event runs, and are only read otherwise (from any thread). */
#include "runtime/registry.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <json-c/json.h>

#include "runtime/log.h"
#include "runtime/thread_pool.h"

const char *zelTopLevelCompositionIdentifier = nullptr;
char *compositionDiff = nullptr;

namespace {

constexpr uint64_t CompositionNodeIndex = ~0ull;
constexpr uint64_t UnknownNodeIndex = ~0ull - 1;

struct PortMetadata
{
	std::string identifier;
	std::string name;
	uint64_t typeIndex;
	std::string initialValue;
};

struct NodeMetadata
{
	std::string identifier;
	std::vector<PortMetadata> portMetadatas;
};

template <typename Value> using PortTable = std::map<std::string, std::map<std::string, Value>>;

std::map<std::string, std::vector<NodeMetadata>> nodeMetadatas;
std::map<uint64_t, std::map<uint64_t, NodeContext *>> nodeContextForIndex;
std::map<uint64_t, std::string> compositionIdentifierForHash;
PortTable<void *> dataForPort;
PortTable<ZelSemaphore> nodeSemaphoreForPort;
PortTable<uint64_t> nodeIndexForPort;
PortTable<uint64_t> typeIndexForPort;

// Node classes of a live-update difference.
enum class DiffClass
{
	None,
	Unchanged,
	Added,
	Removed,
	Replaced,
};

std::string joinCompositionIdentifier(const std::string &compositionIdentifier, const std::string &nodeIdentifier)
{
	return compositionIdentifier + "__" + nodeIdentifier;
}

bool isTopLevel(const char *compositionIdentifier)
{
	return zelTopLevelCompositionIdentifier && !strcmp(compositionIdentifier, zelTopLevelCompositionIdentifier);
}

template <typename Value> const Value *findPort(const PortTable<Value> &table, const char *compositionIdentifier, const char *portIdentifier)
{
	auto composition = table.find(compositionIdentifier);
	if (composition == table.end())
		return nullptr;
	auto port = composition->second.find(portIdentifier);
	return port == composition->second.end() ? nullptr : &port->second;
}

// Logs the table's failure message (reported as `function`) when the port is missing.
template <typename Value>
Value lookUpPort(const PortTable<Value> &table, const char *function, unsigned line, const char *message,
				 const char *compositionIdentifier, const char *portIdentifier)
{
	if (const Value *value = findPort(table, compositionIdentifier, portIdentifier))
		return *value;
	ZelLog(__FILE__, line, function, message, compositionIdentifier, portIdentifier);
	return Value{};
}

template <typename Value> bool erasePort(PortTable<Value> &table, const std::string &compositionIdentifier, const std::string &portIdentifier)
{
	auto composition = table.find(compositionIdentifier);
	if (composition == table.end() || !composition->second.erase(portIdentifier))
		return false;
	if (composition->second.empty())
		table.erase(composition);
	return true;
}

void zelAddNodeContext(const char *compositionIdentifier, uint64_t nodeIndex, NodeContext *nodeContext)
{
	uint64_t compositionHash = hash(compositionIdentifier);
	std::map<uint64_t, NodeContext *> &contexts = nodeContextForIndex[compositionHash];
	if (contexts.count(nodeIndex))
		ZEL_LOG("Context overwritten for node %s:%s", compositionIdentifier,
				zelGetNodeIdentifierForIndex(compositionIdentifier, nodeIndex));
	contexts[nodeIndex] = nodeContext;
	compositionIdentifierForHash[compositionHash] = compositionIdentifier;
}

void zelRemoveNodeContext(const char *compositionIdentifier, uint64_t nodeIndex)
{
	std::string nodeIdentifier = zelGetNodeIdentifierForIndex(compositionIdentifier, nodeIndex);
	uint64_t compositionHash = hash(compositionIdentifier);
	auto contexts = nodeContextForIndex.find(compositionHash);
	if (contexts == nodeContextForIndex.end() || !contexts->second.erase(nodeIndex))
	{
		ZEL_LOG("Couldn't find context for node %s:%s", compositionIdentifier, nodeIdentifier.c_str());
		return;
	}
	compositionIdentifierForHash.erase(hash(joinCompositionIdentifier(compositionIdentifier, nodeIdentifier).c_str()));
	// With its last context the composition's own identifier goes too, so a stop leaves nothing behind.
	if (contexts->second.empty())
	{
		nodeContextForIndex.erase(contexts);
		compositionIdentifierForHash.erase(compositionHash);
	}
}

void zelAddPortIdentifier(const char *compositionIdentifier, const PortMetadata &port, void *data, ZelSemaphore semaphore,
						  uint64_t nodeIndex)
{
	if (findPort(dataForPort, compositionIdentifier, port.identifier.c_str()))
		ZEL_LOG("Cache overwritten for port %s:%s", compositionIdentifier, port.identifier.c_str());
	dataForPort[compositionIdentifier][port.identifier] = data;
	nodeSemaphoreForPort[compositionIdentifier][port.identifier] = semaphore;
	nodeIndexForPort[compositionIdentifier][port.identifier] = nodeIndex;
	typeIndexForPort[compositionIdentifier][port.identifier] = port.typeIndex;
}

void zelRemovePortIdentifier(const char *compositionIdentifier, const std::string &portIdentifier)
{
	if (!erasePort(dataForPort, compositionIdentifier, portIdentifier))
		ZEL_LOG("Couldn't find data for port %s:%s", compositionIdentifier, portIdentifier.c_str());
	if (!erasePort(nodeSemaphoreForPort, compositionIdentifier, portIdentifier))
		ZEL_LOG("Couldn't find node semaphore for port %s:%s", compositionIdentifier, portIdentifier.c_str());
	if (!erasePort(nodeIndexForPort, compositionIdentifier, portIdentifier))
		ZEL_LOG("Couldn't find node index for port %s:%s", compositionIdentifier, portIdentifier.c_str());
	if (!erasePort(typeIndexForPort, compositionIdentifier, portIdentifier))
		ZEL_LOG("Couldn't find type index for port %s:%s", compositionIdentifier, portIdentifier.c_str());
}

std::string textOf(json_object *value)
{
	if (json_object_is_type(value, json_type_string))
		return json_object_get_string(value);
	return json_object_to_json_string(value);
}

DiffClass findNodeInCompositionDiff(const char *nodeIdentifier, json_object **replacement)
{
	if (!compositionDiff)
		return DiffClass::None;
	json_object *diff = json_tokener_parse(compositionDiff);
	if (!diff)
	{
		ZEL_LOG("Couldn't parse the composition diff: %s", compositionDiff);
		return DiffClass::Unchanged;
	}

	std::set<std::string> keys;
	size_t count = json_object_is_type(diff, json_type_array) ? json_object_array_length(diff) : 0;
	for (size_t i = 0; i < count; ++i)
	{
		json_object *element = json_object_array_get_idx(diff, i);
		if (!json_object_is_type(element, json_type_object))
			continue;
		json_object_object_foreach(element, key, value)
		{
			if (!value || textOf(value) != nodeIdentifier)
				continue;
			keys.insert(key);
			if (strcmp(key, "map") && strcmp(key, "to"))
				continue;
			if (*replacement)
				json_object_put(*replacement);
			*replacement = json_object_get(element);
		}
	}
	json_object_put(diff);

	bool add = keys.count("add"), remove = keys.count("remove"), map = keys.count("map"), to = keys.count("to");
	if ((add && to) || (!add && remove && map))
		return DiffClass::Replaced;
	if (add)
		return DiffClass::Added;
	if (remove)
		return DiffClass::Removed;
	return DiffClass::Unchanged;
}

char *concatenate(std::initializer_list<const char *> strings)
{
	std::string joined;
	for (const char *string : strings)
		joined += string;
	return strdup(joined.c_str());
}

}

extern "C" {

void zelAddNodeMetadata(const char *compositionIdentifier, const char *nodeIdentifier)
{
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
	if (nodeIndex == CompositionNodeIndex)
		return "";
	auto nodes = nodeMetadatas.find(compositionIdentifier);
	if (nodes == nodeMetadatas.end() || nodeIndex >= nodes->second.size())
	{
		ZEL_LOG("Couldn't find identifier for node %s:%lu", compositionIdentifier, static_cast<unsigned long>(nodeIndex));
		return "";
	}
	return nodes->second[nodeIndex].identifier.c_str();
}

uint64_t zelGetNodeIndexForIdentifier(const char *compositionIdentifier, const char *nodeIdentifier)
{
	if (!*nodeIdentifier)
		return CompositionNodeIndex;
	auto nodes = nodeMetadatas.find(compositionIdentifier);
	if (nodes != nodeMetadatas.end())
		for (size_t i = 0; i < nodes->second.size(); ++i)
			if (nodes->second[i].identifier == nodeIdentifier)
				return i;
	ZEL_LOG("Couldn't find index for node %s:%s", compositionIdentifier, nodeIdentifier);
	return UnknownNodeIndex;
}

NodeContext *zelGetNodeContext(const char *compositionIdentifier, uint64_t nodeIndex)
{
	auto contexts = nodeContextForIndex.find(hash(compositionIdentifier));
	if (contexts != nodeContextForIndex.end())
	{
		auto context = contexts->second.find(nodeIndex);
		if (context != contexts->second.end())
			return context->second;
	}
	ZEL_LOG("Couldn't find context for node %s:%s", compositionIdentifier,
			zelGetNodeIdentifierForIndex(compositionIdentifier, nodeIndex));
	return nullptr;
}

NodeContext *zelGetCompositionContext(const char *compositionIdentifier)
{
	std::string identifier = compositionIdentifier;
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
	// Carrying contexts over from a replaced composition is not supported yet: every set-up is a
	// plain one, which makes each node anew with its initial values.
	NodeContext *compositionContext = zelCreateNodeContext(hasInstanceData, true, publishedOutputPortCount);
	if (isTopLevel(compositionIdentifier))
		zelAddNodeContext(compositionIdentifier, CompositionNodeIndex, compositionContext);

	const std::vector<NodeMetadata> &nodes = nodeMetadatas[compositionIdentifier];
	for (uint64_t nodeIndex = 0; nodeIndex < nodes.size(); ++nodeIndex)
	{
		NodeContext *nodeContext = createNodeContext(compositionIdentifier, nodeIndex);
		zelAddNodeContext(compositionIdentifier, nodeIndex, nodeContext);

		const std::vector<PortMetadata> &ports = nodes[nodeIndex].portMetadatas;
		for (size_t portIndex = 0; portIndex < ports.size(); ++portIndex)
			zelAddPortIdentifier(compositionIdentifier, ports[portIndex],
								 zelGetPortContextData(zelGetNodeContextPortContext(nodeContext, portIndex)),
								 zelGetNodeContextSemaphore(nodeContext), nodeIndex);
		for (size_t portIndex = 0; portIndex < ports.size(); ++portIndex)
			if (zelGetPortContextData(zelGetNodeContextPortContext(nodeContext, portIndex)))
				setPortValue(compositionIdentifier, ports[portIndex].identifier.c_str(),
							 ports[portIndex].initialValue.c_str(), false, false, false, false, true);
	}
	return compositionContext;
}

void zelCompositionContextFiniHelper(const char *compositionIdentifier, ZelDestroyNodeContextFunction destroyNodeContext,
									 ZelReleasePortDataFunction releasePortData)
{
	const std::vector<NodeMetadata> &nodes = nodeMetadatas[compositionIdentifier];
	for (uint64_t nodeIndex = 0; nodeIndex < nodes.size(); ++nodeIndex)
	{
		NodeContext *nodeContext = zelGetNodeContext(compositionIdentifier, nodeIndex);
		const std::vector<PortMetadata> &ports = nodes[nodeIndex].portMetadatas;
		for (size_t portIndex = 0; portIndex < ports.size(); ++portIndex)
		{
			if (nodeContext)
				if (void *data = zelGetPortContextData(zelGetNodeContextPortContext(nodeContext, portIndex)))
					releasePortData(data, ports[portIndex].typeIndex);
			zelRemovePortIdentifier(compositionIdentifier, ports[portIndex].identifier);
		}
		if (nodeContext)
			destroyNodeContext(compositionIdentifier, nodes[nodeIndex].identifier.c_str(), nodeContext);
		zelRemoveNodeContext(compositionIdentifier, nodeIndex);
	}

	if (isTopLevel(compositionIdentifier))
	{
		NodeContext *compositionContext = zelGetCompositionContext(compositionIdentifier);
		zelRemoveNodeContext(compositionIdentifier, CompositionNodeIndex);
		if (compositionContext)
			zelFreeNodeContext(compositionContext);
		nodeMetadatas.clear();
	}
	else
		nodeMetadatas.erase(compositionIdentifier);
}

bool zelIsNodeBeingRemovedOrReplaced(const char *nodeIdentifier, json_object **replacement)
{
	DiffClass diffClass = findNodeInCompositionDiff(nodeIdentifier, replacement);
	return diffClass == DiffClass::None || diffClass == DiffClass::Removed || diffClass == DiffClass::Replaced;
}

bool zelIsNodeBeingAddedOrReplaced(const char *nodeIdentifier, json_object **replacement)
{
	DiffClass diffClass = findNodeInCompositionDiff(nodeIdentifier, replacement);
	return diffClass == DiffClass::None || diffClass == DiffClass::Added || diffClass == DiffClass::Replaced;
}

char *zelConcatenateStrings2(const char *a, const char *b) { return concatenate({a, b}); }
char *zelConcatenateStrings3(const char *a, const char *b, const char *c) { return concatenate({a, b, c}); }

char *zelConcatenateStrings(const char **strings, size_t count)
{
	std::string joined;
	for (size_t i = 0; i < count; ++i)
		joined += strings[i];
	return strdup(joined.c_str());
}

}

size_t ZelRegistry_countEntries(void)
{
	size_t count = nodeMetadatas.size() + nodeContextForIndex.size() + compositionIdentifierForHash.size() + dataForPort.size() +
				   nodeSemaphoreForPort.size() + nodeIndexForPort.size() + typeIndexForPort.size();
	for (const auto &contexts : nodeContextForIndex)
		count += contexts.second.size();
	return count;
}
