/* What the registry's modules share: its tables and their bookkeeping, for the registry itself and
 * for the live update, which parks what survives a replaced composition and hands it to the new one. */
#ifndef ZEL_RUNTIME_REGISTRY_TABLES_H
#define ZEL_RUNTIME_REGISTRY_TABLES_H

#include <map>
#include <string>
#include <vector>

#include "runtime/log.h"
#include "runtime/registry.h"

// Every message of the registry names its module rather than its source file.
#define ZEL_REGISTRY_LOG(...) ZelLog("ZelRuntimeHelper", __LINE__, __func__, __VA_ARGS__)

namespace zel::registry {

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
using NodeMetadataTable = std::map<std::string, std::vector<NodeMetadata>>;
/* One composition's node contexts by node index: looked up on every node claim and port access of
 * every event, so node indices look up a flat table. The composition's own context
 * (CompositionNodeIndex) and any other index past the nodes sit apart. */
class NodeContextsByIndex
{
public:
	NodeContext *find(uint64_t index) const
	{
		if (index < byIndex_.size())
			return byIndex_[index];
		auto apart = apart_.find(index);
		return apart == apart_.end() ? nullptr : apart->second;
	}
	// Returns whether a context stood there already.
	bool add(uint64_t index, NodeContext *context)
	{
		bool existed = find(index) != nullptr;
		if (index < DenseIndices)
		{
			if (index >= byIndex_.size())
				byIndex_.resize(index + 1, nullptr);
			byIndex_[index] = context;
		}
		else
			apart_[index] = context;
		count_ += !existed;
		return existed;
	}
	bool erase(uint64_t index)
	{
		if (!find(index))
			return false;
		if (index < byIndex_.size())
			byIndex_[index] = nullptr;
		else
			apart_.erase(index);
		--count_;
		return true;
	}
	size_t size() const { return count_; }
	bool empty() const { return count_ == 0; }
	// In ascending index order.
	template <typename Visit> void forEach(Visit visit) const
	{
		for (uint64_t index = 0; index < byIndex_.size(); ++index)
			if (byIndex_[index])
				visit(index, byIndex_[index]);
		for (const auto &[index, context] : apart_)
			visit(index, context);
	}

private:
	static constexpr uint64_t DenseIndices = 1 << 16;
	std::vector<NodeContext *> byIndex_;
	std::map<uint64_t, NodeContext *> apart_;
	size_t count_ = 0;
};
using NodeContextTable = std::map<uint64_t, NodeContextsByIndex>;

extern NodeMetadataTable nodeMetadatas;
extern NodeContextTable nodeContextForIndex;
extern std::map<uint64_t, std::string> compositionIdentifierForHash;
extern PortTable<void *> dataForPort;
extern PortTable<ZelSemaphore> nodeSemaphoreForPort;
extern PortTable<uint64_t> nodeIndexForPort;
extern PortTable<uint64_t> typeIndexForPort;

std::string joinCompositionIdentifier(const std::string &compositionIdentifier, const std::string &nodeIdentifier);
// The identifier itself or one of its subcompositions' (prefix, "__", more).
bool isWithinComposition(const std::string &identifier, const std::string &compositionIdentifier);

void zelAddNodeContext(const char *compositionIdentifier, uint64_t nodeIndex, NodeContext *nodeContext);
void zelAddPortIdentifier(const char *compositionIdentifier, const PortMetadata &port, void *data, ZelSemaphore semaphore,
						  uint64_t nodeIndex);
void zelRemovePortIdentifier(const char *compositionIdentifier, const std::string &portIdentifier);

template <typename Value>
const Value *findPort(const PortTable<Value> &table, const std::string &compositionIdentifier, const std::string &portIdentifier)
{
	auto composition = table.find(compositionIdentifier);
	if (composition == table.end())
		return nullptr;
	auto port = composition->second.find(portIdentifier);
	return port == composition->second.end() ? nullptr : &port->second;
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

// Node classes of a live-update difference.
enum class DiffClass
{
	None,
	Unchanged,
	Added,
	Removed,
	Replaced,
};

// `replacement` may be null; otherwise it holds null or an element that this replaces and releases.
DiffClass findNodeInCompositionDiff(const char *nodeIdentifier, json_object **replacement);

/* The helpers' live-update steps (the top level with a difference set). */
// Fini, for a replaced node: whether the difference hands the port's data to the new node.
bool isPortCarriedOver(json_object *replacement, const std::string &portName);
// Fini, after the last node: parks what is left registered in the carried-over tables.
void parkCarriedOver(const char *compositionIdentifier);
// Init, first: the composition context and the subcompositions' metadata.
NodeContext *carryOverComposition(const char *compositionIdentifier);
// Init, for an unchanged (or removed) node: its context and port entries under the new index.
void carryOverNode(const char *compositionIdentifier, uint64_t nodeIndex);
// Init, for a replacing node's data port: true when it took over the old node's buffer.
bool carryOverPortOfReplacement(const char *compositionIdentifier, PortContext *portContext,
								const PortMetadata &port, json_object *replacement);
// Init, after a replacing node's ports: frees the old node's context.
void dropReplacedContext(const char *compositionIdentifier, json_object *replacement);
// Init, after the last node: empties the carried-over tables, destroying what nobody took.
void finishCarryOver(ZelDestroyNodeContextFunction destroyNodeContext);

}

#endif
