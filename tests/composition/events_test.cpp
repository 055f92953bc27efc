/* The photo wall's events with instrumented node classes: the started event's chains, claims and
 * telemetry; the walk of spun-off events and how it ends; frames dropped while one is in flight
 * or discarded while paused, and window references passed along by the showed-window trigger. */
#include "tests/composition/harness.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

#include "platform/heap/ZelHeap.h"
#include "runtime/composition.h"
#include "runtime/context.h"
#include "runtime/registry.h"
#include "runtime/startup.h"
#include "runtime/thread_pool.h"

namespace {

using namespace harness;
using harness::operator<<;
using namespace zel::composition;
using instrumented::Call;

std::string summaryOf(ZelReal value)
{
	char *summary = ZelReal_getSummary(value);
	std::string text = summary;
	free(summary);
	return text;
}

void *triggerFunctionOf(const char *port)
{
	const Port &row = ports[portIndexOf(port)];
	return reinterpret_cast<void *>(zelGetPortContextTriggerFunction(
		zelGetNodeContextPortContext(zelGetNodeContext(CompositionIdentifier, row.node), row.index)));
}

// The executions of one event, by node, each node at most once.
std::map<uint64_t, Call> byNode(const std::vector<Call> &calls, uint64_t eventId)
{
	std::map<uint64_t, Call> found;
	for (const Call &call : calls)
		if (call.claimingEvent == eventId)
		{
			EXPECT_TRUE(found.emplace(uint64_t(call.node), call).second) << nodes[call.node].identifier << " ran twice";
		}
	return found;
}

/* The chains of `trigger` as one event ran them: each chain's executed nodes in table order on one
 * thread, each chain begun after every node of its upstream chains returned. `ran` holds the event's
 * executions by node. */
void expectChainsInOrder(TriggerIndex trigger, const std::map<uint64_t, Call> &ran)
{
	std::span<const Chain> chains = triggers[trigger].chains;
	for (const Chain &chain : chains)
	{
		const Call *previous = nullptr;
		for (const ChainStep &step : chain.steps)
		{
			auto found = ran.find(step.node.index);
			if (found == ran.end())
				continue;
			if (previous)
			{
				EXPECT_GT(found->second.begin, previous->end) << chain.workerName << ": " << step.node->identifier;
				EXPECT_EQ(found->second.thread, previous->thread) << chain.workerName << ": " << step.node->identifier;
			}
			previous = &found->second;
			for (uint8_t upstream : chain.upstream)
				for (const ChainStep &before : chains[upstream].steps)
					if (auto done = ran.find(before.node.index); done != ran.end())
					{
						EXPECT_GT(found->second.begin, done->second.end)
							<< step.node->identifier << " ran before " << before.node->identifier << " of chain "
							<< int(upstream) << " returned";
					}
		}
	}
}

std::set<uint64_t> nodesOfChains(TriggerIndex trigger)
{
	std::set<uint64_t> found;
	for (const Chain &chain : triggers[trigger].chains)
		for (const ChainStep &step : chain.steps)
			found.insert(step.node.index);
	return found;
}

template <typename Map> std::set<uint64_t> keysOf(const Map &map)
{
	std::set<uint64_t> keys;
	for (const auto &[key, value] : map)
		keys.insert(key);
	return keys;
}

// Node executions in telemetry: the started and finished messages of one node, in order.
std::vector<Message> executionMessagesOf(const std::vector<Message> &telemetry, const char *node)
{
	std::vector<Message> found;
	for (const Message &message : about(telemetry, {node}))
		if (message[0] == "node-execution-started" || message[0] == "node-execution-finished")
			found.push_back(message);
	return found;
}

size_t positionOf(const std::vector<Message> &telemetry, const Message &message)
{
	return size_t(std::find(telemetry.begin(), telemetry.end(), message) - telemetry.begin());
}

// Runs `work` on a thread of its own, as the window's display link or a runner's request would.
void onOwnThread(const std::function<void()> &work)
{
	std::thread(work).join();
}

/* The started event. The profiles slow down one branch each, so that the joins (GetItemFromList2,
 * ResizeImage, ArrangeLayersInGrid, RenderLayersToWindow) are reached from either side first. */
struct Profile
{
	const char *name;
	std::vector<std::pair<const char *, int>> sleepMilliseconds;
};

class StartedEvent : public Engine, public ::testing::WithParamInterface<Profile>
{
};

TEST_P(StartedEvent, RunsItsChainsInOrderWhileHoldingTheirNodesAndReportsExactly)
{
	instrumented::Settings settings;
	for (auto [node, milliseconds] : GetParam().sleepMilliseconds)
		settings.sleeps[nodeIndex(node)] = std::chrono::milliseconds(milliseconds);
	subscribe({"Round2__real", "CountWithinRange2__setCount", "SpinOffEvent__refresh"});
	setUpInstances(settings);
	size_t setUpCalls = instrumented::calls().size();
	takeTelemetry();
	startTriggers();
	ASSERT_TRUE(eventually([] {
		return instrumented::callsOf("zel_layer_render_window__nodeInstanceEvent").size() == 1 &&
			   instrumented::callsOf("zel_event_spinOffEvent__nodeEvent").size() == 1 && isNoWorkPending();
	}));
	std::vector<Call> calls = instrumented::calls();
	std::vector<Message> telemetry = takeTelemetry();

	// Trigger start called the classes while it held every node, under an id of its own.
	std::vector<Call> triggerStarts(calls.begin() + setUpCalls, calls.end());
	std::vector<Call> ran = executions(calls, setUpCalls);
	ASSERT_FALSE(ran.empty());
	uint64_t eventId = ran[0].claimingEvent;
	EXPECT_NE(eventId, 0u);
	for (const Call &call : triggerStarts)
		if (call.function.find("TriggerStart") != std::string::npos)
		{
			EXPECT_TRUE(call.claimingEvent != 0 && call.claimingEvent != eventId) << call.function;
		}

	// Every node of the chains ran once, for this event and while it held the node.
	std::map<uint64_t, Call> ranByNode = byNode(ran, eventId);
	EXPECT_EQ(ranByNode.size(), ran.size()) << "an execution without the event's claim";
	EXPECT_EQ(keysOf(ranByNode), nodesOfChains(StartedTrigger));
	expectChainsInOrder(StartedTrigger, ranByNode);
	const Call &render = ranByNode.at(nodeIndex("RenderLayersToWindow"));
	EXPECT_GT(render.begin, ranByNode.at(nodeIndex("MakeList6")).end);
	EXPECT_GT(render.begin, ranByNode.at(nodeIndex("MakeList30")).end);
	// The render-window class got the schedulers that the set-up stored.
	ASSERT_EQ(instrumented::passedSchedulers().size(), 1u);
	EXPECT_EQ(reinterpret_cast<void *>(instrumented::passedSchedulers()[0].showedWindow),
			  triggerFunctionOf("RenderLayersToWindow__showedWindow"));
	EXPECT_EQ(reinterpret_cast<void *>(instrumented::passedSchedulers()[0].requestedFrame),
			  triggerFunctionOf("RenderLayersToWindow__requestedFrame"));

	// The trigger's delivery comes first, before any chain runs.
	std::vector<Message> delivery = {
		{"output-ports-updated", "FireOnStart__started", "false", ""},
		{"input-ports-updated", "Calculate__refresh", "true", "false", ""},
		{"input-ports-updated", "ChangeMouseCursor__refresh", "true", "false", ""},
		{"input-ports-updated", "CountWithinRange2__setCount", "true", "false", "0"},
		{"input-ports-updated", "FetchRSSItems__refresh", "true", "false", ""},
		{"input-ports-updated", "GetScreenValues__refresh", "true", "false", ""},
	};
	ASSERT_GE(telemetry.size(), delivery.size());
	EXPECT_EQ(std::vector<Message>(telemetry.begin(), telemetry.begin() + delivery.size()), delivery);

	// One output, two destinations of which only Round2's is subscribed: 1280 / 5.
	EXPECT_EQ(about(telemetry, {"Calculate2__result", "Round2__real", "Round3__real"}),
			  (std::vector<Message>{{"output-ports-updated", "Calculate2__result", "true", ""},
									{"input-ports-updated", "Round2__real", "true", "true", summaryOf(256)},
									{"input-ports-updated", "Round3__real", "true", "false", ""}}));
	// The event-only cable gives no data, subscribed or not.
	EXPECT_EQ(about(telemetry, {"SpinOffEvent__refresh"}),
			  (std::vector<Message>{{"input-ports-updated", "SpinOffEvent__refresh", "true", "false", ""}}));
	// An output without cables is reported all the same.
	EXPECT_EQ(about(telemetry, {"GetScreenValues__name"}),
			  (std::vector<Message>{{"output-ports-updated", "GetScreenValues__name", "false", ""}}));

	// One started and one finished message per node, in the order the chains ran the nodes.
	for (uint64_t node : nodesOfChains(StartedTrigger))
		EXPECT_EQ(executionMessagesOf(telemetry, nodes[node].identifier),
				  (std::vector<Message>{{"node-execution-started", nodes[node].identifier},
										{"node-execution-finished", nodes[node].identifier}}));
	for (const Chain &chain : triggers[StartedTrigger].chains)
		for (size_t step = 1; step < chain.steps.size(); ++step)
			EXPECT_LT(positionOf(telemetry, {"node-execution-finished", chain.steps[step - 1].node->identifier}),
					  positionOf(telemetry, {"node-execution-started", chain.steps[step].node->identifier}));
}

INSTANTIATE_TEST_SUITE_P(Profiles, StartedEvent,
						 ::testing::Values(Profile{"NoSleeps", {}},
										   Profile{"SlowFeed", {{"FetchRSSItems", 30}}},
										   Profile{"SlowScreen", {{"GetScreenValues", 20}, {"Calculate2", 10}}},
										   Profile{"SlowCount", {{"CountWithinRange2", 20}, {"Round3", 15}}},
										   Profile{"SlowImage", {{"FetchImage", 20}, {"Calculate", 30}}}),
						 [](const ::testing::TestParamInfo<Profile> &info) { return info.param.name; });

/* The walk: each spun-off event counts one photo further; it ends when the spin-off class's budget
 * is used up, or when the count runs past the feed and AllowChanges6 lets the same photo no more. */
struct Walk
{
	const char *name;
	int feedItemCount;
	int walkBudget;
	size_t spunOffEvents;
	// Spun-off events that brought a new photo and so ran every node of their three chains.
	size_t fullEvents;
};

class WalkOfSpunOffEvents : public Engine, public ::testing::WithParamInterface<Walk>
{
};

TEST_P(WalkOfSpunOffEvents, RunsChainZeroThenOneAndTwoUntilTheWalkEnds)
{
	const Walk &walk = GetParam();
	instrumented::Settings settings;
	settings.feedItemCount = walk.feedItemCount;
	settings.walkBudget = walk.walkBudget;
	settings.sleeps[nodeIndex("FetchImage")] = 1ms;
	setUpInstances(settings);
	size_t setUpCalls = instrumented::calls().size();
	takeTelemetry();
	startTriggers();
	size_t spinOffRuns = 1 + walk.fullEvents;
	ASSERT_TRUE(eventually([&] {
		return instrumented::callsOf("zel_event_spinOffEvent__nodeEvent").size() >= spinOffRuns && isNoWorkPending();
	}));
	stop();
	std::vector<Call> ran = executions(instrumented::calls(), setUpCalls);
	std::vector<Message> telemetry = takeTelemetry();

	std::map<uint64_t, std::vector<Call>> byEvent;
	for (const Call &call : ran)
		byEvent[call.claimingEvent].push_back(call);
	ASSERT_EQ(byEvent.count(0), 0u) << "an execution without its event's claim";
	// Event ids grow with each scheduling: the started event's comes first.
	ASSERT_EQ(byEvent.size(), 1 + walk.spunOffEvents);
	std::vector<std::map<uint64_t, Call>> events;
	for (const auto &[eventId, calls] : byEvent)
		events.push_back(byNode(calls, eventId));
	EXPECT_EQ(keysOf(events[0]), nodesOfChains(StartedTrigger));

	const std::set<uint64_t> blockedWalk = {nodeIndex("CountWithinRange2"), nodeIndex("GetItemFromList2"),
											nodeIndex("GetRSSItemValues"), nodeIndex("AllowChanges6")};
	for (size_t event = 1; event < events.size(); ++event)
	{
		SCOPED_TRACE("spun-off event " + std::to_string(event));
		EXPECT_EQ(keysOf(events[event]), event <= walk.fullEvents ? nodesOfChains(SpunOffTrigger) : blockedWalk);
		expectChainsInOrder(SpunOffTrigger, events[event]);
		// Fired by the previous event's SpinOffEvent, it enters the graph once that node is left.
		const Call &firedBy = events[event - 1].at(nodeIndex("SpinOffEvent"));
		EXPECT_GT(events[event].at(nodeIndex("CountWithinRange2")).begin, firedBy.end);
		uint64_t render = nodeIndex("RenderLayersToWindow");
		if (events[event].count(render))
		{
			EXPECT_GT(events[event].at(render).begin, events[event - 1].at(render).end);
		}
	}
	EXPECT_EQ(instrumented::callsOf("zel_event_spinOffEvent__nodeEvent").size(), spinOffRuns);
	EXPECT_EQ(about(telemetry, {"SpinOffEvent__spunOff"}).size(), walk.spunOffEvents);
	EXPECT_EQ(about(telemetry, {"CountWithinRange2__increment"}),
			  std::vector<Message>(walk.spunOffEvents,
								   {"input-ports-updated", "CountWithinRange2__increment", "true", "false", ""}));
}

INSTANTIATE_TEST_SUITE_P(Walks, WalkOfSpunOffEvents,
						 ::testing::Values(Walk{"BudgetEndsIt", 10, 3, 3, 3}, Walk{"SamePhotoEndsIt", 4, 50, 4, 3},
										   Walk{"OnePhoto", 1, 50, 1, 0}, Walk{"NoBudget", 6, 0, 0, 0},
										   Walk{"WholeFeed", 15, 100, 15, 14}),
						 [](const ::testing::TestParamInfo<Walk> &info) { return info.param.name; });

class Frames : public Engine
{
protected:
	uint64_t lastEventId() { return __atomic_load_n(&zelLastEventId, __ATOMIC_SEQ_CST); }
	bool refresh(ZelReal seconds)
	{
		bool wasCalled = false;
		onOwnThread([&] { wasCalled = instrumented::refreshDisplay(seconds); });
		return wasCalled;
	}
	std::vector<Message> frameTelemetry() { return about(takeTelemetry(), {"RenderLayersToWindow__requestedFrame"}); }
};

TEST_F(Frames, ARefreshWhileAFrameIsInFlightIsDroppedAndTheNextOneAfterItIsTaken)
{
	instrumented::Settings settings;
	settings.heldNode = int(nodeIndex("RenderLayersToWindow"));
	subscribe({"RenderLayersToWindow__requestedFrame"});
	start(settings);
	// The started event holds RenderLayersToWindow while its class runs.
	ASSERT_TRUE(instrumented::waitUntilHeld(30s));
	takeTelemetry();

	ASSERT_TRUE(refresh(1));
	uint64_t idAfterFirst = lastEventId();
	ASSERT_TRUE(refresh(2));
	EXPECT_EQ(lastEventId(), idAfterFirst) << "a dropped frame took an event id";
	EXPECT_EQ(frameTelemetry(),
			  (std::vector<Message>{{"event-dropped", "RenderLayersToWindow__requestedFrame"}}));

	instrumented::releaseHeldNode();
	ASSERT_TRUE(eventually(isNoWorkPending));
	EXPECT_EQ(frameTelemetry(), (std::vector<Message>{{"output-ports-updated", "RenderLayersToWindow__requestedFrame",
													   "true", summaryOf(1)}}));
	ASSERT_TRUE(refresh(3));
	ASSERT_TRUE(eventually(isNoWorkPending));
	EXPECT_EQ(frameTelemetry(), (std::vector<Message>{{"output-ports-updated", "RenderLayersToWindow__requestedFrame",
													   "true", summaryOf(3)}}));
	EXPECT_EQ(lastEventId(), idAfterFirst + 1);
	char *value = zelGetPortValue("RenderLayersToWindow__requestedFrame", 0);
	EXPECT_EQ(std::string(value), summaryOf(3));
	free(value);
	// The frame events reached no node: only the started event ran RenderLayersToWindow.
	EXPECT_EQ(instrumented::callsOf("zel_layer_render_window__nodeInstanceEvent").size(), 1u);
}

TEST_F(Frames, AFrameWhoseWindowIsFreeIsDeliveredBeforeTheRefreshReturns)
{
	subscribe({"RenderLayersToWindow__requestedFrame"});
	start();
	ASSERT_TRUE(eventually(isNoWorkPending));
	takeTelemetry();

	for (ZelReal seconds : {4, 5})
	{
		ASSERT_TRUE(refresh(seconds));
		EXPECT_TRUE(isNoWorkPending()) << "the frame went to another thread";
		EXPECT_TRUE(isNoNodeClaimed());
		char *value = zelGetPortValue("RenderLayersToWindow__requestedFrame", 0);
		EXPECT_EQ(std::string(value), summaryOf(seconds));
		free(value);
		EXPECT_EQ(frameTelemetry(), (std::vector<Message>{{"output-ports-updated", "RenderLayersToWindow__requestedFrame",
														   "true", summaryOf(seconds)}}));
	}
}

// Frames keep coming while an event holds the window node and while the triggers stop and start:
// each is delivered, dropped or discarded, none holds the refreshing thread up, and no node stays
// held.
TEST_F(Frames, RefreshesWhileTheWindowIsHeldAndTheTriggersStopAndStartAllEnd)
{
	instrumented::Settings settings;
	settings.heldNode = int(nodeIndex("RenderLayersToWindow"));
	start(settings);
	ASSERT_TRUE(instrumented::waitUntilHeld(30s));
	std::atomic<bool> stopRefreshing{false};
	std::atomic<int> frames{0};
	std::thread display([&] {
		while (!stopRefreshing)
			instrumented::refreshDisplay(++frames);
	});
	ASSERT_TRUE(eventually([&] { return frames > 100; })) << "a refresh waited for the held node";
	instrumented::releaseHeldNode();
	for (int cycle = 0; cycle < 50; ++cycle)
	{
		pause();
		unpause();
	}
	pause();
	stopRefreshing = true;
	display.join();
	ASSERT_TRUE(eventually(isNoWorkPending));
	EXPECT_TRUE(isNoNodeClaimed());
}

TEST_F(Frames, AFrameDiscardedWhilePausingStillFreesTheSlot)
{
	subscribe({"RenderLayersToWindow__requestedFrame"});
	start();
	ASSERT_TRUE(eventually(isNoWorkPending));
	takeTelemetry();

	// The runtime sets the flag before it stops the triggers; the display refreshes meanwhile.
	isPaused = true;
	ASSERT_TRUE(refresh(5));
	zelInstanceTriggerStop();
	isRunning = false;
	EXPECT_TRUE(isNoWorkPending());
	EXPECT_FALSE(refresh(6)) << "the window refreshed after its trigger stop";
	EXPECT_TRUE(frameTelemetry().empty());

	unpause();
	ASSERT_TRUE(refresh(7));
	ASSERT_TRUE(eventually(isNoWorkPending));
	EXPECT_EQ(frameTelemetry(), (std::vector<Message>{{"output-ports-updated", "RenderLayersToWindow__requestedFrame",
													   "true", summaryOf(7)}}));
}

TEST_F(Frames, TheShowedWindowPortHoldsOneReferenceToTheLatestWindowOnly)
{
	auto makeWindow = [] {
		void *window = calloc(1, 1);
		ZelRegister(window, free);
		ZelRetain(window); // the test's own
		return window;
	};
	void *first = makeWindow();
	void *second = makeWindow();
	void *whilePausing = makeWindow();
	start();
	ASSERT_TRUE(eventually(isNoWorkPending));

	ASSERT_TRUE(instrumented::showWindow(first));
	ASSERT_TRUE(eventually(isNoWorkPending));
	EXPECT_EQ(referenceCount(first), 2);
	ASSERT_TRUE(instrumented::showWindow(second));
	ASSERT_TRUE(eventually(isNoWorkPending));
	EXPECT_EQ(referenceCount(second), 2);
	EXPECT_EQ(referenceCount(first), 1);

	isPaused = true;
	ASSERT_TRUE(instrumented::showWindow(whilePausing));
	zelInstanceTriggerStop();
	isRunning = false;
	EXPECT_EQ(referenceCount(whilePausing), 1) << "a discarded event kept its window";
	EXPECT_EQ(referenceCount(second), 2);

	stop();
	EXPECT_EQ(referenceCount(second), 1) << "the clean-up kept the port's window";
	for (void *window : {first, second, whilePausing})
		ZelRelease(window);
}

} // namespace
