/* The flow tables: cables, triggers, chains with their claim sets, the start-up runs and the maker
 * re-runs, checked against the graph's rules and against the cables they rest on. */
#include "composition/graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace zel::composition;

namespace
{
using Nodes = std::set<uint64_t>;

// The index comes from the port's place in the `ports` array, so the argument must be a reference
// to an element of that array. The address of a copy would give a meaningless difference.
PortRef refOf(const Port &port)
{
	PortRef ref;
	ref.index = static_cast<uint16_t>(&port - ports);
	return ref;
}

// The nodes that a node's transmit gives an event: the ends of its outputs' event cables.
Nodes eventDestinations(uint64_t node)
{
	// Only ports of direction Output are followed, so a trigger output's cables add nothing here.
	// Two event cables into the same node count once, because the result is a set.
	Nodes destinations;
	for (const Port &port : portsOf(node))
		if (port.direction == Output)
			for (const Cable &cable : cablesFrom(refOf(port)))
				if (carriesEvent(cable))
					destinations.insert(cable.to->node);
	return destinations;
}

// Every node that an event reaches from these, not following trigger outputs (they start events).
Nodes reachableFrom(Nodes nodes)
{
	// The by-value parameter doubles as the visited set. A node is pushed only when its insertion
	// is new, so each one is expanded once and a cycle of cables still ends. The starting nodes
	// stay in the result.
	std::vector<uint64_t> pending(nodes.begin(), nodes.end());
	while (!pending.empty())
	{
		uint64_t node = pending.back();
		pending.pop_back();
		for (uint64_t next : eventDestinations(node))
			if (nodes.insert(next).second)
				pending.push_back(next);
	}
	return nodes;
}

Nodes triggerDestinations(const Trigger &trigger)
{
	// No `carriesEvent` test is needed, since the cable test below requires every cable of a
	// trigger output to be event-only. A trigger without cables gives an empty set.
	Nodes destinations;
	for (const Cable &cable : cablesFrom(trigger.port))
		destinations.insert(cable.to->node);
	return destinations;
}

// Order and duplicates are lost in the set, so the tests pair this with `isAscending` where a
// repeated entry in the table has to fail.
template <typename List> Nodes asSet(const List &list)
{
	return Nodes(list.begin(), list.end());
}

// The order is strict, so {3, 3} fails just as {4, 3} does. Starting at 1 lets empty and
// one-element lists pass without reading an element.
template <typename List> bool isAscending(const List &list)
{
	for (size_t at = 1; at < list.size(); ++at)
		if (!(list[at - 1] < list[at]))
			return false;
	return true;
}

// Null means either that no cable leaves the node or that more than one does. Callers assert on
// the result before they dereference it.
const Cable *onlyCableFrom(uint64_t maker)
{
	const Cable *found = nullptr;
	for (const Cable &cable : cables)
		if (cable.from->node == maker)
		{
			if (found)
				return nullptr;
			found = &cable;
		}
	return found;
}

// Node indexes written out by hand, so that the start-up runs and the re-run groups are both
// checked against a list that neither table produced.
const Nodes makers = {2, 3, 4, 7, 17, 18, 26, 27};
} // namespace

TEST(CompositionFlow, CablesJoinOutputsToInputsOfTheirType)
{
	// A kind that no cable has reads as 0 from the map, so the counts below fail on a missing kind
	// instead of skipping it.
	std::map<CableKind, int> kinds;
	std::vector<std::string> eventIntoData;
	for (size_t at = 0; at < CableCount; ++at)
	{
		const Cable &cable = cables[at];
		// Cable numbers are one-based while the array is zero-based: `cables[28]` further down is
		// cable 29, the second one leaving ResizeImage__resizedImage.
		EXPECT_EQ(at + 1, cable.number);
		EXPECT_NE(Input, cable.from->direction) << cable.number;
		EXPECT_EQ(Input, cable.to->direction) << cable.number;
		EXPECT_NE(cable.from->node, cable.to->node) << cable.number;
		++kinds[cable.kind];
		if (cable.kind == CableKind::EventOnly)
		{
			// An event-only cable may end in a data port of another type, so the type check is
			// left to the other kinds. The ports found this way are kept in table order, which the
			// expected list below also fixes.
			if (hasBuffer(*cable.to))
				eventIntoData.push_back(cable.to->identifier);
		}
		else
		{
			EXPECT_EQ(cable.from->typeIndex, cable.to->typeIndex) << cable.number;
			EXPECT_TRUE(hasBuffer(*cable.from)) << cable.number;
		}
		// A trigger's cables carry its event only; no cable leaves the window's triggers.
		if (cable.from->direction == TriggerOutput)
		{
			EXPECT_EQ(CableKind::EventOnly, cable.kind) << cable.number;
			EXPECT_EQ(EventOnlyType, cable.from->typeIndex) << cable.number;
		}
		// This holds in one direction only: an eventless cable must leave an eventless node, but
		// an eventless node with another kind of cable would pass here.
		if (cable.kind == CableKind::Eventless)
		{
			EXPECT_EQ(Runs::Eventless, nodes[cable.from->node].runs) << cable.number;
		}
	}
	EXPECT_EQ(23, kinds[CableKind::DataAndEvent]);
	EXPECT_EQ(7, kinds[CableKind::EventOnly]);
	EXPECT_EQ(4, kinds[CableKind::Eventless]);
	EXPECT_EQ((std::vector<std::string>{"CountWithinRange2__setCount", "CountWithinRange2__increment"}), eventIntoData);
	EXPECT_STREQ("ResizeImage__resizedImage", cables[28].from->identifier);
	EXPECT_EQ(CableKind::EventOnly, cables[28].kind);
}

// Neighbours from the same port must have ascending destination names. When the port changes, the
// new one must not occur at an earlier place, which keeps the cables of each port in one unbroken
// run. Names are compared as strings because comparing the C pointers would order addresses.
TEST(CompositionFlow, CablesAreGroupedBySourceInServingOrder)
{
	for (size_t at = 1; at < CableCount; ++at)
	{
		const Cable &before = cables[at - 1];
		const Cable &cable = cables[at];
		EXPECT_LE(before.from->node, cable.from->node) << cable.number;
		if (before.from.index == cable.from.index)
			EXPECT_LT(std::string(before.to->identifier), std::string(cable.to->identifier)) << cable.number;
		else
			for (size_t earlier = 0; earlier < at; ++earlier)
				EXPECT_NE(cables[earlier].from.index, cable.from.index) << cable.number;
	}

	// The expected values are the one-based cable numbers. The empty rows check that an output
	// without cables yields an empty range.
	struct Case
	{
		const char *output;
		std::vector<uint64_t> numbers;
	} cases[] = {
		{"FireOnStart__started", {1, 2, 3, 4, 5}},
		{"SpinOffEvent__spunOff", {6}},
		{"Calculate2__result", {24, 25}},
		{"ResizeImage__resizedImage", {28, 29}},
		{"MakeList12__list", {34}},
		{"GetScreenValues__height", {}},
		{"RenderLayersToWindow__requestedFrame", {}},
	};
	for (const Case &c : cases)
	{
		std::vector<uint64_t> numbers;
		for (const Cable &cable : cablesFrom(refOf(ports[portIndexOf(c.output)])))
			numbers.push_back(cable.number);
		EXPECT_EQ(c.numbers, numbers) << c.output;
	}
}

// Rows are matched to `triggers` by position, so they must follow the table's order. A row too
// many does not compile, and a missing one leaves null names that fail the comparison.
TEST(CompositionFlow, TriggersHaveTheirNamesThreadsAndSetUpOrder)
{
	struct Case
	{
		const char *port;
		const char *scheduler;
		const char *worker;
		const char *queue;
		int32_t minThreads;
		int32_t maxThreads;
		size_t chains;
	} cases[TriggerCount] = {
		{"FireOnStart__started", "Top__0Kp4wJd__FireOnStart__started", "0Kp4wJd__FireOnStart__started",
		 "zel.composition.FireOnStart__started", 1, 10, 13},
		{"SpinOffEvent__spunOff", "Top__0Kp4wJd__SpinOffEvent__spunOff", "0Kp4wJd__SpinOffEvent__spunOff",
		 "zel.composition.SpinOffEvent__spunOff", 1, 2, 3},
		{"RenderLayersToWindow__showedWindow", "Top__0Kp4wJd__RenderLayersToWindow__showedWindow",
		 "0Kp4wJd__RenderLayersToWindow__showedWindow", "zel.composition.RenderLayersToWindow__showedWindow", 1, 1, 0},
		{"RenderLayersToWindow__requestedFrame", "Top__0Kp4wJd__RenderLayersToWindow__requestedFrame",
		 "0Kp4wJd__RenderLayersToWindow__requestedFrame", "zel.composition.RenderLayersToWindow__requestedFrame", 1, 1,
		 0},
	};
	for (size_t at = 0; at < TriggerCount; ++at)
	{
		const Trigger &trigger = triggers[at];
		const Case &c = cases[at];
		EXPECT_STREQ(c.port, trigger.port->identifier);
		EXPECT_EQ(TriggerOutput, trigger.port->direction) << c.port;
		EXPECT_STREQ(c.scheduler, trigger.schedulerName);
		EXPECT_STREQ(c.worker, trigger.workerName);
		EXPECT_STREQ(c.queue, trigger.queueLabel);
		EXPECT_EQ(c.minThreads, trigger.minThreads) << c.port;
		EXPECT_EQ(c.maxThreads, trigger.maxThreads) << c.port;
		EXPECT_EQ(c.chains, trigger.chains.size()) << c.port;
	}

	// Set-up order differs from table order: the window's two triggers stand last in `triggers`
	// but come first here.
	std::vector<std::string> order;
	for (TriggerIndex trigger : triggerFunctionOrder)
		order.push_back(triggers[trigger].port->identifier);
	EXPECT_EQ((std::vector<std::string>{"RenderLayersToWindow__showedWindow", "RenderLayersToWindow__requestedFrame",
										"FireOnStart__started", "SpinOffEvent__spunOff"}),
			  order);
}

TEST(CompositionFlow, TriggersClaimTheirNodeAndAllItsEventReaches)
{
	for (const Trigger &trigger : triggers)
	{
		EXPECT_TRUE(isAscending(trigger.claims)) << trigger.port->identifier;
		// The trigger's own node is added separately because its event need not lead back to it.
		// For RenderLayersToWindow__requestedFrame, which has no cables, the expected claim is
		// that node alone.
		Nodes expected = reachableFrom(triggerDestinations(trigger));
		expected.insert(trigger.port->node);
		EXPECT_EQ(expected, asSet(trigger.claims)) << trigger.port->identifier;
		for (uint64_t maker : {2, 3, 4, 27})
			EXPECT_FALSE(asSet(trigger.claims).contains(maker)) << trigger.port->identifier;
	}
	EXPECT_EQ(25u, triggers[StartedTrigger].claims.size());
	EXPECT_EQ((Nodes{1, 8, 11, 12, 13, 14, 22, 23, 24, 25, 26, 28}), asSet(triggers[SpunOffTrigger].claims));
}

TEST(CompositionFlow, ChainsCoverTheClaimedNodesAlongTheirCables)
{
	for (const Trigger &trigger : triggers)
	{
		const std::string port = trigger.port->identifier;
		// Collects the nodes of all chains of one trigger, so a failed insertion shows a node that
		// two steps would run for the same event.
		Nodes chained;
		for (size_t index = 0; index < trigger.chains.size(); ++index)
		{
			const Chain &chain = trigger.chains[index];
			ASSERT_FALSE(chain.steps.empty()) << port << " chain " << index;
			const ChainStep &first = chain.steps[0];
			EXPECT_EQ(port + "__" + first.node->identifier + "__worker", chain.workerName);
			for (const ChainStep &step : chain.steps)
				EXPECT_TRUE(chained.insert(step.node.index).second) << step.node->identifier << " twice";
			for (size_t at = 1; at < chain.steps.size(); ++at)
				EXPECT_TRUE(eventDestinations(chain.steps[at - 1].node.index).contains(chain.steps[at].node.index))
					<< port << " chain " << index << " step " << at;
			// A first chain starts where the trigger's cables lead; a later one where each of its
			// upstream chains ends.
			if (chain.upstream.empty())
			{
				EXPECT_TRUE(triggerDestinations(trigger).contains(first.node.index)) << port << " chain " << index;
			}
			for (uint8_t upstream : chain.upstream)
			{
				// Upstream chains must come earlier in the table, which rules out chains that wait
				// for each other in a circle. The assertion also guards the array access that
				// follows.
				ASSERT_LT(upstream, index) << port << " chain " << index;
				const Chain &before = trigger.chains[upstream];
				EXPECT_TRUE(eventDestinations(before.steps[before.steps.size() - 1].node.index).contains(first.node.index))
					<< port << " chain " << index << " after " << int(upstream);
			}
			EXPECT_TRUE(isAscending(chain.upstream)) << port << " chain " << index;
		}
		// The trigger's own node is claimed even when no chain runs it, so it is taken out before
		// comparing unless the event does come back to it.
		Nodes claimed = asSet(trigger.claims);
		if (!chained.contains(trigger.port->node))
			claimed.erase(trigger.port->node);
		EXPECT_EQ(trigger.chains.empty() ? Nodes{} : claimed, chained) << port;
	}
}

TEST(CompositionFlow, EachLaterChainIsScheduledByOneOfItsUpstreamChains)
{
	for (const Trigger &trigger : triggers)
	{
		const std::string port = trigger.port->identifier;
		// `schedulers` counts how many chains schedule a given chain, while `waiting` counts how
		// many later chains name it as upstream. A chain with several upstream chains must still
		// be scheduled by exactly one of them.
		std::map<size_t, int> schedulers;
		std::vector<int> waiting(trigger.chains.size(), 0);
		for (size_t index = 0; index < trigger.chains.size(); ++index)
		{
			const Chain &chain = trigger.chains[index];
			EXPECT_TRUE(isAscending(chain.schedules)) << port << " chain " << index;
			for (uint8_t scheduled : chain.schedules)
			{
				ASSERT_LT(scheduled, trigger.chains.size());
				EXPECT_TRUE(asSet(trigger.chains[scheduled].upstream).contains(index)) << port << " chain " << index;
				++schedulers[scheduled];
			}
			for (uint8_t upstream : chain.upstream)
				++waiting[upstream];
		}
		for (size_t index = 0; index < trigger.chains.size(); ++index)
			EXPECT_EQ(trigger.chains[index].upstream.empty() ? 0 : 1, schedulers[index]) << port << " chain " << index;
		if (&trigger == &triggers[StartedTrigger])
		{
			// How often the trigger worker retains each chain's group: once per waiting chain.
			EXPECT_EQ((std::vector<int>{2, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 0, 0}), waiting);
			// The set holds chain indexes here, not nodes. Five of the 13 chains start at once;
			// the other eight share the 13 upstream entries that the counts above add up to, so
			// some of them wait for more than one chain.
			Nodes first;
			for (size_t index = 0; index < trigger.chains.size(); ++index)
				if (trigger.chains[index].upstream.empty())
					first.insert(index);
			EXPECT_EQ((Nodes{0, 1, 2, 8, 9}), first);
		}
	}
}

TEST(CompositionFlow, ClaimsBeforeTransmitAreTheNodesTheTransmitReaches)
{
	for (const Trigger &trigger : triggers)
		for (const Chain &chain : trigger.chains)
			for (const ChainStep &step : chain.steps)
			{
				const std::string node = step.node->identifier;
				EXPECT_TRUE(isAscending(step.claims)) << node;
				for (uint8_t claim : step.claims)
					EXPECT_TRUE(asSet(trigger.claims).contains(claim)) << node << " claims " << int(claim);
				// Calculate2's two destinations join again downstream: it claims all it reaches.
				Nodes expected = eventDestinations(step.node.index);
				if (node == "Calculate2")
					expected = reachableFrom(expected);
				EXPECT_EQ(expected, asSet(step.claims)) << trigger.port->identifier << " " << node;
			}
}

TEST(CompositionFlow, StartupRunsCarryEveryMakersDataAlongItsCable)
{
	// `ran` drops repeats and shows that no maker is left out, while `order` keeps them, since a
	// maker may run more than once.
	Nodes ran;
	std::vector<std::string> order;
	for (const MakerRun &run : startupRuns)
	{
		EXPECT_TRUE(makers.contains(run.maker.index)) << run.maker->identifier;
		const Cable *cable = onlyCableFrom(run.maker.index);
		ASSERT_NE(nullptr, cable) << run.maker->identifier;
		EXPECT_EQ(cable->to.index, run.destination.index) << run.maker->identifier;
		ran.insert(run.maker.index);
		order.push_back(run.maker->identifier);
	}
	EXPECT_EQ(makers, ran);
	// MakeDictionary2 runs again after each of its upstream makers; MakeDictionary4 does not.
	for (size_t at = 0; at < StartupRunCount; ++at)
		if (order[at] == "MakeList5" || order[at] == "MakeList7")
		{
			// `at` throws when the list maker is the last run, so a missing follow-up fails the
			// test instead of reading past the end.
			EXPECT_EQ("MakeDictionary2", order.at(at + 1));
		}
	// The ports test depends on this single early run: MakeDictionary4__keys later holds ["PixW"]
	// while Calculate2__values still has empty keys and values.
	EXPECT_EQ("MakeDictionary4", order[0]);
	EXPECT_EQ(1, std::count(order.begin(), order.end(), "MakeDictionary4"));
}

TEST(CompositionFlow, RerunGroupsClaimWhatTheyRunOrWriteInto)
{
	Nodes grouped;
	for (const RerunGroup &group : rerunGroups)
	{
		const std::string node = group.node->identifier;
		grouped.insert(group.node.index);
		// Compares addresses, so the lookup has to return the table's own entry and not an equal
		// copy.
		EXPECT_EQ(&group, rerunGroupOf(group.node.index)) << node;
		ASSERT_FALSE(group.runs.empty()) << node;
		EXPECT_EQ(group.node.index, group.runs[0].maker.index) << node;
		Nodes touched;
		for (size_t at = 0; at < group.runs.size(); ++at)
		{
			const MakerRun &run = group.runs[at];
			const Cable *cable = onlyCableFrom(run.maker.index);
			ASSERT_NE(nullptr, cable) << node;
			EXPECT_EQ(cable->to.index, run.destination.index) << node;
			if (at > 0)
			{
				// The runs form a path: each maker after the first is the node that the previous
				// run has just written into.
				EXPECT_EQ(group.runs[at - 1].destination->node, run.maker.index) << node;
			}
			touched.insert(run.maker.index);
			touched.insert(run.destination->node);
		}
		// A group's claims name only the other nodes it touches, including the last destination,
		// which is written into but not run.
		touched.erase(group.node.index);
		EXPECT_EQ(touched, asSet(group.claims)) << node;
		EXPECT_TRUE(isAscending(group.claims)) << node;
		// Claims lie above the set port's node, but for MakeList12's, which writes into MakeDictionary4.
		for (uint8_t claim : group.claims)
			EXPECT_EQ(node != "MakeList12", claim > group.node.index) << node;
	}
	EXPECT_EQ(makers, grouped);
	for (uint64_t other : {0, 1, 5, 6, 28})
		EXPECT_EQ(nullptr, rerunGroupOf(other)) << other;
	// Claim 18 lies below 27, which the loop above permits for MakeList12 alone, so 27 is
	// MakeList12 and 18 is MakeDictionary4. Being the only claim, it also shows that the group
	// does not run MakeDictionary4, whose own destination would otherwise be claimed too.
	EXPECT_EQ((Nodes{18}), asSet(rerunGroupOf(27)->claims));
}
