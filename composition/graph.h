/* The photo-wall composition's graph as constant tables: its port types, its 29 node instances and
 * their 132 ports in registration order (here, so that the other tables can name them at compile
 * time), and the cables, triggers, chains, claim sets and maker runs defined beside this header. */
#ifndef ZEL_COMPOSITION_GRAPH_H
#define ZEL_COMPOSITION_GRAPH_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

/* The generated module's names: functions of the module are "0Kp4wJd__<name>", trigger schedulers
 * "Top__0Kp4wJd__<trigger port>". Macros, because asm labels need string literals. */
#define ZEL_COMPOSITION_PREFIX "0Kp4wJd"
#define ZEL_COMPOSITION_SYMBOL(name) ZEL_COMPOSITION_PREFIX "__" name
#define ZEL_COMPOSITION_SCHEDULER_SYMBOL(port) "Top__" ZEL_COMPOSITION_PREFIX "__" port

namespace zel::composition
{
inline constexpr const char *CompositionIdentifier = "Top";

inline constexpr size_t PortTypeCount = 26;
inline constexpr size_t NodeCount = 29;
inline constexpr size_t PortCount = 132;
inline constexpr size_t CableCount = 34;
inline constexpr size_t TriggerCount = 4;
inline constexpr size_t StartupRunCount = 10;
inline constexpr size_t RerunGroupCount = 8;
inline constexpr size_t InstanceNodeCount = 6;
inline constexpr int PublishedInputPortCount = 0;
inline constexpr int PublishedOutputPortCount = 0;

// A port's PortTypeIndex for ports that carry events only: no buffer, no value.
inline constexpr uint64_t EventOnlyType = 25;

/* A short list held in place, so that the tables can be written as nested braces. */
template <typename T, size_t Capacity> class FixedList
{
public:
	constexpr FixedList() = default;
	constexpr FixedList(std::initializer_list<T> items) : count(items.size())
	{
		if (items.size() > Capacity)
			throw "too many items for this list"; // only ever evaluated at compile time
		std::copy(items.begin(), items.end(), values);
	}
	constexpr const T *begin() const { return values; }
	constexpr const T *end() const { return values + count; }
	constexpr size_t size() const { return count; }
	constexpr bool empty() const { return count == 0; }
	constexpr const T &operator[](size_t index) const { return values[index]; }

private:
	T values[Capacity]{};
	size_t count = 0;
};

// Node indices, ascending where the order is the claim order.
using NodeSet = FixedList<uint8_t, NodeCount>;

/* PortTypeIndex: the data types of the composition's ports, by number. A held type's stored value
 * carries one reference (retain and release, which for points and anchors do nothing). */
struct PortType
{
	uint64_t index;
	const char *name;
	bool isHeld;
	bool hasInterprocessForm;
};

inline constexpr PortType portTypes[PortTypeCount] = {
	{0, "ZelText", true, false},
	{1, "ZelBoolean", false, false},
	{2, "ZelList_ZelRssItem", true, false},
	{3, "ZelList_ZelText", true, false},
	{4, "ZelList_ZelReal", true, false},
	{5, "ZelDictionary_ZelText_ZelReal", true, false},
	{6, "ZelReal", false, false},
	{7, "ZelInteger", false, false},
	{8, "ZelImage", true, true},
	{9, "ZelSizingMode", false, false},
	{10, "ZelList_ZelLayer", true, false},
	{11, "ZelMultisample", false, false},
	{12, "ZelList_ZelWindowProperty", true, false},
	{13, "ZelWindowReference", true, true},
	{14, "ZelRenderedLayers", true, false},
	{15, "ZelScreen", true, false},
	{16, "ZelPoint2d", true, false},
	{17, "ZelMathExpressionList", true, false},
	{18, "ZelCursor", false, false},
	{19, "ZelWindowProperty", true, false},
	{20, "ZelWrapMode", false, false},
	{21, "ZelLayer", true, false},
	{22, "ZelRssItem", true, false},
	{23, "ZelTime", false, false},
	{24, "ZelAnchor", true, false},
	{25, nullptr, false, false}, // event only
};

/* How a node is run: by events through execute and transmit, only by the start-up runs and the
 * re-runs after a set (eventless), both, or never (it only fires its trigger). */
enum class Runs : uint8_t
{
	FiresOnly,
	Executed,
	Eventless,
	ExecutedAndEventless,
};

struct Node
{
	uint64_t index;
	const char *identifier; // the instance name
	const char *classKey;
	bool hasInstanceData;
	Runs runs;
	uint64_t portCount; // refresh included
};

inline constexpr Node nodes[NodeCount] = {
	{0, "FireOnStart", "zel.event.fireOnStart", true, Runs::FiresOnly, 2},
	{1, "SpinOffEvent", "zel.event.spinOffEvent", false, Runs::Executed, 2},
	{2, "MakeList5", "zel.list.make.0.ZelReal", false, Runs::Eventless, 2},
	{3, "MakeList7", "zel.list.make.0.ZelText", false, Runs::Eventless, 2},
	{4, "MakeDictionary2", "zel.dictionary.make.ZelText.ZelReal", false, Runs::Eventless, 4},
	{5, "Calculate", "zel.math.calculate", false, Runs::Executed, 4},
	{6, "ChangeMouseCursor", "zel.window.cursor", false, Runs::Executed, 3},
	{7, "MakeList6", "zel.list.make.2.ZelWindowProperty", false, Runs::ExecutedAndEventless, 4},
	{8, "CountWithinRange2", "zel.math.countWithinRange.ZelInteger", true, Runs::Executed, 8},
	{9, "FetchRSSItems", "zel.rss.fetch", false, Runs::Executed, 6},
	{10, "ShuffleList2", "zel.list.shuffle.ZelRssItem", false, Runs::Executed, 4},
	{11, "GetItemFromList2", "zel.list.get.ZelRssItem", false, Runs::Executed, 4},
	{12, "GetRSSItemValues", "zel.rss.get", false, Runs::Executed, 10},
	{13, "AllowChanges6", "zel.event.allowChanges.ZelText", true, Runs::Executed, 3},
	{14, "FetchImage", "zel.image.fetch", false, Runs::Executed, 3},
	{15, "GetScreenValues", "zel.screen.get", false, Runs::Executed, 8},
	{16, "ConvertIntegerToRealNumber2", "zel.type.integer.real", false, Runs::Executed, 3},
	{17, "MakeList11", "zel.list.make.1.ZelReal", false, Runs::ExecutedAndEventless, 3},
	{18, "MakeDictionary4", "zel.dictionary.make.ZelText.ZelReal", false, Runs::ExecutedAndEventless, 4},
	{19, "Calculate2", "zel.math.calculate", false, Runs::Executed, 4},
	{20, "Round2", "zel.math.round", false, Runs::Executed, 3},
	{21, "Round3", "zel.math.round", false, Runs::Executed, 3},
	{22, "ResizeImage", "zel.image.resize", true, Runs::Executed, 6},
	{23, "MakeScaledLayer", "zel.layer.make", false, Runs::Executed, 9},
	{24, "Enqueue2", "zel.list.enqueue.ZelLayer", true, Runs::Executed, 5},
	{25, "ArrangeLayersInGrid", "zel.layer.arrange.grid", false, Runs::Executed, 10},
	{26, "MakeList30", "zel.list.make.1.ZelLayer", false, Runs::ExecutedAndEventless, 3},
	{27, "MakeList12", "zel.list.make.1.ZelText", false, Runs::Eventless, 3},
	{28, "RenderLayersToWindow", "zel.layer.render.window", true, Runs::Executed, 7},
};

enum Direction : uint8_t
{
	Input,
	Output,
	TriggerOutput,
};

/* A port as registered: its node, its index within the node (inputs first, then outputs), its
 * identifier (node identifier, two underscores, port name), PortTypeIndex and the initial value
 * text handed to the type's makeFromString ("" is the empty text, not a JSON value). */
struct Port
{
	uint64_t node;
	uint64_t index;
	const char *identifier;
	Direction direction;
	uint64_t typeIndex;
	const char *initialValue;
};

// The feed's URL as a JSON string, its slashes escaped; the host is a build setting.
extern const char FeedUrlInitialValue[];

inline constexpr Port ports[PortCount] = {
	{0, 0, "FireOnStart__refresh", Input, 25, ""},
	{0, 1, "FireOnStart__started", TriggerOutput, 25, ""},

	{1, 0, "SpinOffEvent__refresh", Input, 25, ""},
	{1, 1, "SpinOffEvent__spunOff", TriggerOutput, 25, ""},

	{2, 0, "MakeList5__refresh", Input, 25, ""},
	{2, 1, "MakeList5__list", Output, 4, ""},

	{3, 0, "MakeList7__refresh", Input, 25, ""},
	{3, 1, "MakeList7__list", Output, 3, ""},

	{4, 0, "MakeDictionary2__refresh", Input, 25, ""},
	{4, 1, "MakeDictionary2__keys", Input, 3, ""},
	{4, 2, "MakeDictionary2__values", Input, 4, ""},
	{4, 3, "MakeDictionary2__dictionary", Output, 5, ""},

	{5, 0, "Calculate__refresh", Input, 25, ""},
	{5, 1, "Calculate__expression", Input, 17,
	 R"({"expressions":["(2\/5)*3"],"inputVariables":[],"outputVariables":["result"]})"},
	{5, 2, "Calculate__values", Input, 5, ""},
	{5, 3, "Calculate__result", Output, 6, ""},

	{6, 0, "ChangeMouseCursor__refresh", Input, 25, ""},
	{6, 1, "ChangeMouseCursor__cursor", Input, 18, R"("none")"},
	{6, 2, "ChangeMouseCursor__property", Output, 19, ""},

	{7, 0, "MakeList6__refresh", Input, 25, ""},
	{7, 1, "MakeList6__1", Input, 19, ""},
	{7, 2, "MakeList6__2", Input, 19, ""},
	{7, 3, "MakeList6__list", Output, 12, ""},

	{8, 0, "CountWithinRange2__refresh", Input, 25, ""},
	{8, 1, "CountWithinRange2__increment", Input, 7, "1"},
	{8, 2, "CountWithinRange2__decrement", Input, 7, "0"},
	{8, 3, "CountWithinRange2__setCount", Input, 7, "0"},
	{8, 4, "CountWithinRange2__minimum", Input, 7, "1"},
	{8, 5, "CountWithinRange2__maximum", Input, 7, "15"},
	{8, 6, "CountWithinRange2__wrapMode", Input, 20, R"("saturate")"},
	{8, 7, "CountWithinRange2__count", Output, 7, ""},

	{9, 0, "FetchRSSItems__refresh", Input, 25, ""},
	{9, 1, "FetchRSSItems__url", Input, 0, FeedUrlInitialValue},
	{9, 2, "FetchRSSItems__fetchImages", Input, 1, "false"},
	{9, 3, "FetchRSSItems__title", Output, 0, ""},
	{9, 4, "FetchRSSItems__description", Output, 0, ""},
	{9, 5, "FetchRSSItems__items", Output, 2, ""},

	{10, 0, "ShuffleList2__refresh", Input, 25, ""},
	{10, 1, "ShuffleList2__list", Input, 2, ""},
	{10, 2, "ShuffleList2__chaos", Input, 6, "1.0"},
	{10, 3, "ShuffleList2__shuffledList", Output, 2, ""},

	{11, 0, "GetItemFromList2__refresh", Input, 25, ""},
	{11, 1, "GetItemFromList2__list", Input, 2, ""},
	{11, 2, "GetItemFromList2__which", Input, 7, "1"},
	{11, 3, "GetItemFromList2__item", Output, 22, ""},

	{12, 0, "GetRSSItemValues__refresh", Input, 25, ""},
	{12, 1, "GetRSSItemValues__item", Input, 22, ""},
	{12, 2, "GetRSSItemValues__title", Output, 0, ""},
	{12, 3, "GetRSSItemValues__author", Output, 0, ""},
	{12, 4, "GetRSSItemValues__description", Output, 0, ""},
	{12, 5, "GetRSSItemValues__categories", Output, 3, ""},
	{12, 6, "GetRSSItemValues__url", Output, 0, ""},
	{12, 7, "GetRSSItemValues__time", Output, 23, ""},
	{12, 8, "GetRSSItemValues__imageUrl", Output, 0, ""},
	{12, 9, "GetRSSItemValues__image", Output, 8, ""},

	{13, 0, "AllowChanges6__refresh", Input, 25, ""},
	{13, 1, "AllowChanges6__value", Input, 0, ""},
	{13, 2, "AllowChanges6__changedValue", Output, 0, ""},

	{14, 0, "FetchImage__refresh", Input, 25, ""},
	{14, 1, "FetchImage__url", Input, 0, R"("")"},
	{14, 2, "FetchImage__image", Output, 8, ""},

	{15, 0, "GetScreenValues__refresh", Input, 25, ""},
	{15, 1, "GetScreenValues__screen", Input, 15, R"({"type":"active"})"},
	{15, 2, "GetScreenValues__name", Output, 0, ""},
	{15, 3, "GetScreenValues__topLeft", Output, 16, ""},
	{15, 4, "GetScreenValues__width", Output, 7, ""},
	{15, 5, "GetScreenValues__height", Output, 7, ""},
	{15, 6, "GetScreenValues__dpiHorizontal", Output, 7, ""},
	{15, 7, "GetScreenValues__dpiVertical", Output, 7, ""},

	{16, 0, "ConvertIntegerToRealNumber2__refresh", Input, 25, ""},
	{16, 1, "ConvertIntegerToRealNumber2__integer", Input, 7, "0"},
	{16, 2, "ConvertIntegerToRealNumber2__real", Output, 6, ""},

	{17, 0, "MakeList11__refresh", Input, 25, ""},
	{17, 1, "MakeList11__1", Input, 6, ""},
	{17, 2, "MakeList11__list", Output, 4, ""},

	{18, 0, "MakeDictionary4__refresh", Input, 25, ""},
	{18, 1, "MakeDictionary4__keys", Input, 3, ""},
	{18, 2, "MakeDictionary4__values", Input, 4, ""},
	{18, 3, "MakeDictionary4__dictionary", Output, 5, ""},

	{19, 0, "Calculate2__refresh", Input, 25, ""},
	{19, 1, "Calculate2__expression", Input, 17,
	 R"({"expressions":["PixW\/5"],"inputVariables":["PixW"],"outputVariables":["result"]})"},
	{19, 2, "Calculate2__values", Input, 5, ""},
	{19, 3, "Calculate2__result", Output, 6, ""},

	{20, 0, "Round2__refresh", Input, 25, ""},
	{20, 1, "Round2__real", Input, 6, "0.0"},
	{20, 2, "Round2__rounded", Output, 7, ""},

	{21, 0, "Round3__refresh", Input, 25, ""},
	{21, 1, "Round3__real", Input, 6, "0.0"},
	{21, 2, "Round3__rounded", Output, 7, ""},

	{22, 0, "ResizeImage__refresh", Input, 25, ""},
	{22, 1, "ResizeImage__image", Input, 8, ""},
	{22, 2, "ResizeImage__sizingMode", Input, 9, R"("fill")"},
	{22, 3, "ResizeImage__width", Input, 7, "640"},
	{22, 4, "ResizeImage__height", Input, 7, "480"},
	{22, 5, "ResizeImage__resizedImage", Output, 8, ""},

	{23, 0, "MakeScaledLayer__refresh", Input, 25, ""},
	{23, 1, "MakeScaledLayer__name", Input, 0, ""},
	{23, 2, "MakeScaledLayer__image", Input, 8, ""},
	{23, 3, "MakeScaledLayer__anchor", Input, 24, R"({"horizontalAlignment":"center","verticalAlignment":"center"})"},
	{23, 4, "MakeScaledLayer__center", Input, 16, R"({"x":0.0,"y":0.0})"},
	{23, 5, "MakeScaledLayer__rotation", Input, 6, "0.0"},
	{23, 6, "MakeScaledLayer__width", Input, 6, "2"},
	{23, 7, "MakeScaledLayer__opacity", Input, 6, "1.0"},
	{23, 8, "MakeScaledLayer__layer", Output, 21, ""},

	{24, 0, "Enqueue2__refresh", Input, 25, ""},
	{24, 1, "Enqueue2__maxItemCount", Input, 7, "15"},
	{24, 2, "Enqueue2__addItem", Input, 21, ""},
	{24, 3, "Enqueue2__clearList", Input, 25, ""},
	{24, 4, "Enqueue2__list", Output, 10, ""},

	{25, 0, "ArrangeLayersInGrid__refresh", Input, 25, ""},
	{25, 1, "ArrangeLayersInGrid__layers", Input, 10, ""},
	{25, 2, "ArrangeLayersInGrid__scaleToFit", Input, 1, "true"},
	{25, 3, "ArrangeLayersInGrid__anchor", Input, 24, R"({"horizontalAlignment":"center","verticalAlignment":"center"})"},
	// A JSON array holding one point: the point type reads it as (0, 0).
	{25, 4, "ArrangeLayersInGrid__center", Input, 16, R"([{"x":0,"y":0}])"},
	{25, 5, "ArrangeLayersInGrid__width", Input, 6, "2.0"},
	{25, 6, "ArrangeLayersInGrid__columns", Input, 7, "5"},
	{25, 7, "ArrangeLayersInGrid__height", Input, 6, "2.0"},
	{25, 8, "ArrangeLayersInGrid__rows", Input, 7, "3"},
	{25, 9, "ArrangeLayersInGrid__griddedLayer", Output, 21, ""},

	{26, 0, "MakeList30__refresh", Input, 25, ""},
	{26, 1, "MakeList30__1", Input, 21, ""},
	{26, 2, "MakeList30__list", Output, 10, ""},

	{27, 0, "MakeList12__refresh", Input, 25, ""},
	{27, 1, "MakeList12__1", Input, 0, R"("PixW")"},
	{27, 2, "MakeList12__list", Output, 3, ""},

	{28, 0, "RenderLayersToWindow__refresh", Input, 25, ""},
	{28, 1, "RenderLayersToWindow__layers", Input, 10, ""},
	{28, 2, "RenderLayersToWindow__multisampling", Input, 11, R"("8")"},
	{28, 3, "RenderLayersToWindow__setWindowProperties", Input, 12, ""},
	{28, 4, "RenderLayersToWindow__showedWindow", TriggerOutput, 13, ""},
	{28, 5, "RenderLayersToWindow__requestedFrame", TriggerOutput, 6, ""},
	{28, 6, "RenderLayersToWindow__renderedLayers", Output, 14, ""},
};

inline constexpr size_t NotFound = SIZE_MAX;

constexpr size_t nodeIndexOf(std::string_view identifier)
{
	for (const Node &node : nodes)
		if (identifier == node.identifier)
			return node.index;
	return NotFound;
}

// The position of a port in `ports`.
constexpr size_t portIndexOf(std::string_view identifier)
{
	for (size_t at = 0; at < PortCount; ++at)
		if (identifier == ports[at].identifier)
			return at;
	return NotFound;
}

// The position in `ports` of a node's refresh port; its other ports follow it.
constexpr size_t firstPortOf(uint64_t node)
{
	size_t first = 0;
	for (uint64_t before = 0; before < node; ++before)
		first += nodes[before].portCount;
	return first;
}

constexpr std::span<const Port> portsOf(uint64_t node)
{
	return std::span<const Port>(ports + firstPortOf(node), nodes[node].portCount);
}

// The name after the node identifier and the two underscores ("url" of "FetchRSSItems__url").
constexpr const char *portName(const Port &port)
{
	return port.identifier + std::string_view(nodes[port.node].identifier).size() + 2;
}

constexpr bool hasBuffer(const Port &port)
{
	return port.typeIndex != EventOnlyType;
}

/* A node or port named in a table by its identifier; a name that is not in the tables above does
 * not compile. */
struct NodeRef
{
	uint8_t index = 0;

	constexpr NodeRef() = default;
	consteval NodeRef(const char *identifier) : index(checked(nodeIndexOf(identifier))) {}
	constexpr const Node &operator*() const { return nodes[index]; }
	constexpr const Node *operator->() const { return &nodes[index]; }

private:
	static consteval uint8_t checked(size_t index)
	{
		if (index == NotFound)
			throw "no node of that name";
		return static_cast<uint8_t>(index);
	}
};

struct PortRef
{
	uint16_t index = 0; // into `ports`

	constexpr PortRef() = default;
	consteval PortRef(const char *identifier) : index(checked(portIndexOf(identifier))) {}
	static constexpr PortRef atPosition(size_t position)
	{
		PortRef port;
		port.index = static_cast<uint16_t>(position);
		return port;
	}
	constexpr const Port &operator*() const { return ports[index]; }
	constexpr const Port *operator->() const { return &ports[index]; }

private:
	static consteval uint16_t checked(size_t index)
	{
		if (index == NotFound)
			throw "no port of that name";
		return static_cast<uint16_t>(index);
	}
};

/* Cables, grouped by source node in node order; the cables of one output are adjacent, in the
 * order in which they are served (ascending bytes of the destination identifier). */
enum class CableKind : uint8_t
{
	DataAndEvent, // copies the value and sets the destination's event
	EventOnly,	  // sets the destination's event, copies nothing (also into a data port)
	Eventless,	  // copies the value only; served by the start-up runs and the maker re-runs
};

struct Cable
{
	uint64_t number; // from 1
	PortRef from;
	PortRef to;
	CableKind kind;
};

extern const Cable cables[CableCount];

// The cables that leave one output, in serving order.
std::span<const Cable> cablesFrom(PortRef output);

constexpr bool carriesEvent(const Cable &cable)
{
	return cable.kind != CableKind::Eventless;
}

/* Chains: the nodes of one event that one worker runs in order on one thread, each chain waiting
 * for its upstream chains. Before a node transmits, its chain claims the nodes in `claims`, in
 * that order; every one of them is already held by the event. */
struct ChainStep
{
	NodeRef node;
	NodeSet claims;
};

struct Chain
{
	const char *workerName;
	FixedList<uint8_t, 3> upstream; // chains waited for, in waiting order
	FixedList<ChainStep, 6> steps;
	// Chains this one schedules once its nodes are done, each with its own upstream list; a chain
	// without upstream chains is scheduled by the trigger worker.
	FixedList<uint8_t, 2> schedules;
};

/* Triggers, indexed by TriggerIndex. A trigger's event claims `claims` in ascending order before its
 * first chain starts: the trigger's node and every node that the event can reach from it (a trigger
 * met on the way starts an event of its own). The ports that get the event are the ends of the
 * trigger port's cables; the window triggers have neither cables nor chains. */
enum TriggerIndex : uint8_t
{
	StartedTrigger,
	SpunOffTrigger,
	ShowedWindowTrigger,
	RequestedFrameTrigger,
};

struct Trigger
{
	PortRef port;
	const char *schedulerName; // the trigger function
	const char *workerName;
	const char *queueLabel;
	int32_t minThreads;
	int32_t maxThreads;
	NodeSet claims;
	std::span<const Chain> chains;
};

extern const Trigger triggers[TriggerCount];
// The order in which the set-up stores the trigger functions in their ports.
extern const TriggerIndex triggerFunctionOrder[TriggerCount];

/* A maker run without an event: the maker's node function, then the copy of its output along its
 * one cable, whose end the run names as `destination` (the tests hold the two together). */
struct MakerRun
{
	NodeRef maker;
	PortRef destination;
};

// The set-up's runs that carry the initial data along the data-only paths, in order.
extern const MakerRun startupRuns[StartupRunCount];

/* What a set of any data port of `node` re-runs. `claims` are the other nodes that the runs run or
 * write into, in ascending order; they lie above `node` except in MakeList12's group, whose claim
 * (MakeDictionary4) must be taken before MakeList12's own lock to keep the ascending order. */
struct RerunGroup
{
	NodeRef node;
	NodeSet claims;
	FixedList<MakerRun, 2> runs;
};

extern const RerunGroup rerunGroups[RerunGroupCount];
// The group of a node, or null for a node whose ports re-run nothing.
const RerunGroup *rerunGroupOf(uint64_t node);

/* The stateful nodes, in the order Init and Fini visit them, with the port whose current value the
 * class's Init takes, if any. */
struct InstanceNode
{
	NodeRef node;
	FixedList<PortRef, 1> initArgument;
};

extern const InstanceNode instanceNodes[InstanceNodeCount];

/* The module's own names and its details text (JSON: title, description, the node classes it
 * depends on in ascending byte order, and "node"). */
extern const char ModuleDetails[];
inline constexpr const char *ModuleDetailsSymbol = ZEL_COMPOSITION_SYMBOL("moduleDetails");
inline constexpr const char *moduleFunctionSymbols[] = {
	ZEL_COMPOSITION_SYMBOL("compositionContextInit"),
	ZEL_COMPOSITION_SYMBOL("compositionContextFini"),
	ZEL_COMPOSITION_SYMBOL("compositionCreateNodeContexts"),
	ZEL_COMPOSITION_SYMBOL("compositionDestroyNodeContext"),
	ZEL_COMPOSITION_SYMBOL("compositionReleasePortData"),
	ZEL_COMPOSITION_SYMBOL("compositionSetPortValue"),
	ZEL_COMPOSITION_SYMBOL("compositionGetPortValue"),
	ZEL_COMPOSITION_SYMBOL("compositionWaitForNode"),
	ZEL_COMPOSITION_SYMBOL("nodeInstanceInit"),
	ZEL_COMPOSITION_SYMBOL("nodeInstanceTriggerStart"),
	ZEL_COMPOSITION_SYMBOL("nodeInstanceTriggerStop"),
	ZEL_COMPOSITION_SYMBOL("nodeInstanceFini"),
};

} // namespace zel::composition

#endif
