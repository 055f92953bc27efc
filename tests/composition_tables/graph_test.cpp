/* The registration tables: port types, nodes and their ports, initial values, the module details
 * and the module's names. */
#include "composition/graph.h"

#include <json-c/json.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace zel::composition;

namespace
{
using Json = std::unique_ptr<json_object, decltype(&json_object_put)>;

// Parses strict JSON that fills the whole text; null when it does not.
Json parseWhole(const char *text)
{
	// Both the tokener and the parsed value have owners here, so neither return path leaks: a
	// rejected value stays in its local owner and is put when the function returns.
	std::unique_ptr<json_tokener, decltype(&json_tokener_free)> tokener(json_tokener_new(), json_tokener_free);
	json_tokener_set_flags(tokener.get(), JSON_TOKENER_STRICT);
	size_t length = strlen(text);
	// The length passed is one more than strlen so that the parser also reads the terminating
	// zero. A bare number such as "15" has no closing character, and without the zero the parser
	// would report that it wants more input instead of success.
	Json value(json_tokener_parse_ex(tokener.get(), text, static_cast<int>(length) + 1), json_object_put);
	// Success alone is not enough: the end offset must also reach the text's length, so anything
	// left over after a complete value makes the result null. The JSON text null also comes back
	// as a null pointer, since json-c represents it that way.
	bool isWhole = json_tokener_get_error(tokener.get()) == json_tokener_success &&
				   json_tokener_get_parse_end(tokener.get()) >= length;
	return isWhole ? std::move(value) : Json(nullptr, json_object_put);
}

// An unknown name fails the test but still returns the first port, because a reference has to
// refer to something. Checks that follow such a failure describe port 0, not the port asked for.
const Port &portNamed(const char *identifier)
{
	size_t at = portIndexOf(identifier);
	EXPECT_NE(NotFound, at) << identifier;
	return ports[at == NotFound ? 0 : at];
}
} // namespace

TEST(CompositionGraph, PortTypesAreNumberedAndHeldAsTheirKind)
{
	std::set<std::string> plain;
	for (size_t at = 0; at < PortTypeCount; ++at)
	{
		// Ports refer to types by number, so a type's position in the table and its stored index
		// have to agree.
		EXPECT_EQ(at, portTypes[at].index);
		// The event-only type is skipped because its name is null, and a std::string must not be
		// built from a null pointer.
		if (at != EventOnlyType && !portTypes[at].isHeld)
			plain.insert(portTypes[at].name);
	}
	EXPECT_EQ((std::set<std::string>{"ZelBoolean", "ZelReal", "ZelInteger", "ZelSizingMode", "ZelMultisample",
									 "ZelCursor", "ZelWrapMode", "ZelTime"}),
			  plain);
	EXPECT_EQ(nullptr, portTypes[EventOnlyType].name);
	for (const PortType &type : portTypes)
		EXPECT_EQ(type.index == 8 || type.index == 13, type.hasInterprocessForm) << type.index;
}

TEST(CompositionGraph, NodesAreIndexedWithTheirClassesAndInstanceData)
{
	// Holds node indices, so inserting a node ahead of these shifts the expected numbers below
	// even when no instance data changed.
	std::set<uint64_t> stateful;
	std::set<std::string> identifiers;
	std::set<std::string> classes;
	for (size_t at = 0; at < NodeCount; ++at)
	{
		EXPECT_EQ(at, nodes[at].index);
		// The lookup must lead back to the same row. If two nodes shared an identifier, one name
		// would give one index and at least one of them would fail here.
		EXPECT_EQ(at, nodeIndexOf(nodes[at].identifier));
		identifiers.insert(nodes[at].identifier);
		classes.insert(nodes[at].classKey);
		EXPECT_TRUE(std::string(nodes[at].classKey).starts_with("zel.")) << nodes[at].classKey;
		if (nodes[at].hasInstanceData)
			stateful.insert(at);
	}
	EXPECT_EQ(NodeCount, identifiers.size());
	// Fewer classes than nodes is fine, as several nodes may share a class. A node of a new class
	// changes this count and also the dependencies in the module details.
	EXPECT_EQ(26u, classes.size());
	EXPECT_EQ((std::set<uint64_t>{0, 8, 13, 22, 24, 28}), stateful);
	EXPECT_EQ(NotFound, nodeIndexOf("Top"));

	// Two values of runs count as eventless, so moving a node between those two leaves this set
	// unchanged, while moving it to or from another value changes it.
	std::set<uint64_t> eventless;
	for (const Node &node : nodes)
		if (node.runs == Runs::Eventless || node.runs == Runs::ExecutedAndEventless)
			eventless.insert(node.index);
	EXPECT_EQ((std::set<uint64_t>{2, 3, 4, 7, 17, 18, 26, 27}), eventless);
	EXPECT_EQ(Runs::FiresOnly, nodes[0].runs);
}

TEST(CompositionGraph, EveryNodeOwnsItsPortsInRegistrationOrder)
{
	size_t total = 0;
	std::set<std::string> identifiers;
	for (const Node &node : nodes)
	{
		std::span<const Port> own = portsOf(node.index);
		ASSERT_EQ(node.portCount, own.size()) << node.identifier;
		// Ports of all nodes lie in one array without gaps, in node order. If the first node has 3
		// ports, the second node's span has to start at ports[3]; total carries that running
		// start.
		EXPECT_EQ(&ports[total], own.data()) << node.identifier;
		total += own.size();
		// Once set, this stays set for the rest of the node. For Input, Input, Output, Input it is
		// true at the fourth port while the direction is Input again, so the comparison below
		// fails there.
		bool seenOutput = false;
		for (size_t at = 0; at < own.size(); ++at)
		{
			const Port &port = own[at];
			EXPECT_EQ(node.index, port.node) << port.identifier;
			EXPECT_EQ(at, port.index) << port.identifier;
			// A port's identifier is its node's identifier, two underscores and its own name, as
			// in FireOnStart__started. The other tests look ports up by this full form.
			EXPECT_EQ(std::string(node.identifier) + "__" + portName(port), port.identifier);
			EXPECT_FALSE(std::string(portName(port)).empty()) << port.identifier;
			EXPECT_LT(port.typeIndex, PortTypeCount) << port.identifier;
			// Inputs first, then outputs.
			seenOutput = seenOutput || port.direction != Input;
			EXPECT_EQ(seenOutput, port.direction != Input) << port.identifier;
			identifiers.insert(port.identifier);
		}
		EXPECT_STREQ("refresh", portName(own[0]));
		EXPECT_EQ(Input, own[0].direction);
		EXPECT_EQ(EventOnlyType, own[0].typeIndex);
	}
	// With the gapless check above, reaching the full count proves that no port is left without a
	// node at the end of the array.
	EXPECT_EQ(PortCount, total);
	EXPECT_EQ(PortCount, identifiers.size());
	EXPECT_EQ(NotFound, portIndexOf("FireOnStart"));
}

TEST(CompositionGraph, EventOnlyAndTriggerPorts)
{
	std::vector<std::string> eventOnly;
	std::vector<std::string> triggerPorts;
	for (const Port &port : ports)
	{
		// Port 0 is left out because it is the event-only refresh port on each node and would
		// swamp the list.
		if (!hasBuffer(port) && port.index != 0)
			eventOnly.push_back(port.identifier);
		if (port.direction == TriggerOutput)
			triggerPorts.push_back(port.identifier);
	}
	// Vectors keep the table's order, so this checks the order as well as the members. The two
	// lists differ: clearList carries only events but is an input, while the two window outputs
	// are triggers that also have a buffer.
	EXPECT_EQ((std::vector<std::string>{"FireOnStart__started", "SpinOffEvent__spunOff", "Enqueue2__clearList"}),
			  eventOnly);
	EXPECT_EQ((std::vector<std::string>{"FireOnStart__started", "SpinOffEvent__spunOff",
										"RenderLayersToWindow__showedWindow", "RenderLayersToWindow__requestedFrame"}),
			  triggerPorts);
	EXPECT_EQ(13u, portNamed("RenderLayersToWindow__showedWindow").typeIndex);
	EXPECT_EQ(6u, portNamed("RenderLayersToWindow__requestedFrame").typeIndex);
}

TEST(CompositionGraph, InitialValuesAreJsonOrEmpty)
{
	for (const Port &port : ports)
	{
		// This has to stop the test, since the branches below read through the pointer.
		ASSERT_NE(nullptr, port.initialValue) << port.identifier;
		// Only an input with a buffer can start with a value; outputs and event-only ports must
		// hold an empty text, never null.
		if (port.direction != Input || !hasBuffer(port))
		{
			EXPECT_STREQ("", port.initialValue) << port.identifier;
		}
		else if (*port.initialValue)
		{
			EXPECT_TRUE(parseWhole(port.initialValue)) << port.identifier << ": " << port.initialValue;
		}
	}
}

TEST(CompositionGraph, NamedInitialValuesAreExact)
{
	// Texts are compared character by character, not as parsed JSON, so the spelling counts: 1.0
	// would not match 1, and a slash has to stay escaped as \/.
	struct Case
	{
		const char *port;
		const char *text;
	} cases[] = {
		{"FetchRSSItems__url", "\"https:\\/\\/" ZEL_FEED_HOST "\\/popular.rss?\""},
		{"Calculate__expression",
		 "{\"expressions\":[\"(2\\/5)*3\"],\"inputVariables\":[],\"outputVariables\":[\"result\"]}"},
		{"Calculate2__expression",
		 "{\"expressions\":[\"PixW\\/5\"],\"inputVariables\":[\"PixW\"],\"outputVariables\":[\"result\"]}"},
		{"ChangeMouseCursor__cursor", "\"none\""},
		{"FetchImage__url", "\"\""},
		{"AllowChanges6__value", ""},
		{"CountWithinRange2__wrapMode", "\"saturate\""},
		{"CountWithinRange2__maximum", "15"},
		{"ShuffleList2__chaos", "1.0"},
		{"GetScreenValues__screen", "{\"type\":\"active\"}"},
		{"ResizeImage__sizingMode", "\"fill\""},
		{"MakeScaledLayer__anchor", "{\"horizontalAlignment\":\"center\",\"verticalAlignment\":\"center\"}"},
		{"MakeScaledLayer__center", "{\"x\":0.0,\"y\":0.0}"},
		{"MakeScaledLayer__width", "2"},
		{"ArrangeLayersInGrid__center", "[{\"x\":0,\"y\":0}]"},
		{"ArrangeLayersInGrid__scaleToFit", "true"},
		{"MakeList12__1", "\"PixW\""},
		{"RenderLayersToWindow__multisampling", "\"8\""},
	};
	for (const Case &c : cases)
		EXPECT_STREQ(c.text, portNamed(c.port).initialValue) << c.port;

	// The exact text was compared above; parsing it shows what a reader of the value gets, with
	// each \/ turned back into a plain slash.
	Json url = parseWhole(portNamed("FetchRSSItems__url").initialValue);
	ASSERT_TRUE(url);
	ASSERT_TRUE(json_object_is_type(url.get(), json_type_string));
	std::string text = json_object_get_string(url.get());
	EXPECT_TRUE(text.starts_with("https://")) << text;
	EXPECT_TRUE(text.ends_with("/popular.rss?")) << text;
	EXPECT_EQ(std::string("https://") + ZEL_FEED_HOST + "/popular.rss?", text);
}

TEST(CompositionGraph, InstanceNodesAreTheStatefulOnesWithTheirInitArguments)
{
	std::vector<uint64_t> order;
	for (const InstanceNode &instance : instanceNodes)
	{
		order.push_back(instance.node.index);
		EXPECT_TRUE(instance.node->hasInstanceData) << instance.node->identifier;
		// Arguments of a node's init must be its own input ports; one that pointed to another
		// node's port would fail the first check.
		for (PortRef argument : instance.initArgument)
		{
			EXPECT_EQ(instance.node.index, argument->node) << argument->identifier;
			EXPECT_EQ(Input, argument->direction) << argument->identifier;
		}
	}
	// Instance nodes have an order of their own, not that of their indices, though they are the
	// same six nodes as the stateful ones. Positions used below follow it: instanceNodes[2] is
	// node 8, whose argument belongs to CountWithinRange2.
	EXPECT_EQ((std::vector<uint64_t>{22, 28, 8, 24, 0, 13}), order);
	EXPECT_STREQ("CountWithinRange2__setCount", instanceNodes[2].initArgument[0]->identifier);
	EXPECT_STREQ("Enqueue2__maxItemCount", instanceNodes[3].initArgument[0]->identifier);
	EXPECT_STREQ("AllowChanges6__value", instanceNodes[5].initArgument[0]->identifier);
}

TEST(CompositionGraph, ModuleDetailsListTheNodeClassesInByteOrder)
{
	Json details = parseWhole(ModuleDetails);
	ASSERT_TRUE(details) << ModuleDetails;
	std::vector<std::string> keys;
	// The macro declares key and value itself and walks the members in the order they were added,
	// so the vector below also fixes the order of the keys in the text.
	json_object_object_foreach(details.get(), key, value)
	{
		(void)value;
		keys.push_back(key);
	}
	EXPECT_EQ((std::vector<std::string>{"title", "description", "dependencies", "node"}), keys);
	// Borrowed from details, which keeps ownership: the lookups add no reference, so field must
	// not be put and is valid only while details lives.
	json_object *field = nullptr;
	ASSERT_TRUE(json_object_object_get_ex(details.get(), "title", &field));
	EXPECT_STREQ("- Kp 4w Jd", json_object_get_string(field));
	ASSERT_TRUE(json_object_object_get_ex(details.get(), "description", &field));
	EXPECT_STREQ("", json_object_get_string(field));

	std::set<std::string> classes;
	for (const Node &node : nodes)
		classes.insert(node.classKey);
	// The set drops repeated classes and sorts the rest, so a class used by several nodes is
	// expected once in the dependencies.
	std::vector<std::string> expected(classes.begin(), classes.end()); // std::string orders by bytes
	std::vector<std::string> dependencies;
	ASSERT_TRUE(json_object_object_get_ex(details.get(), "dependencies", &field));
	for (size_t at = 0; at < json_object_array_length(field); ++at)
		dependencies.push_back(json_object_get_string(json_object_array_get_idx(field, at)));
	EXPECT_EQ(expected, dependencies);

	ASSERT_TRUE(json_object_object_get_ex(details.get(), "node", &field));
	json_object *isInterface = nullptr;
	ASSERT_TRUE(json_object_object_get_ex(field, "isInterface", &isInterface));
	// The type is checked first because json_object_get_boolean converts other types: a number 1
	// would read as true as well.
	EXPECT_TRUE(json_object_is_type(isInterface, json_type_boolean) && json_object_get_boolean(isInterface));
}

TEST(CompositionGraph, ModuleNames)
{
	EXPECT_STREQ("Top", CompositionIdentifier);
	EXPECT_STREQ("0Kp4wJd__moduleDetails", ModuleDetailsSymbol);
	EXPECT_STREQ("0Kp4wJd__compositionSetPortValue", moduleFunctionSymbols[5]);
	// The macro puts the composition's identifier and the module prefix before the port's
	// identifier: Top, 0Kp4wJd and FireOnStart__started, joined by double underscores.
	EXPECT_STREQ("Top__0Kp4wJd__FireOnStart__started", ZEL_COMPOSITION_SCHEDULER_SYMBOL("FireOnStart__started"));
	// Duplicates collapse in the set, so a symbol listed twice makes its size smaller than the
	// array's.
	std::set<std::string> names(std::begin(moduleFunctionSymbols), std::end(moduleFunctionSymbols));
	EXPECT_EQ(std::size(moduleFunctionSymbols), names.size());
	for (const std::string &name : names)
		EXPECT_TRUE(name.starts_with("0Kp4wJd__")) << name;
	EXPECT_EQ(0, PublishedInputPortCount);
	EXPECT_EQ(0, PublishedOutputPortCount);
}
