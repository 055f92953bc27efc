/* Pausing and unpausing the photo wall many times while its events run (the walk, a display that
 * keeps refreshing, a runner that fires triggers), then stopping it: every pause drains the graph,
 * and the stop gives every instance and every value back. */
#include "tests/composition/harness.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "composition/engine.h"
#include "runtime/composition.h"
#include "runtime/context.h"
#include "runtime/registry.h"
#include "runtime/startup.h"
#include "runtime/thread_pool.h"

namespace {

using namespace harness;
using harness::operator<<;
using namespace zel::composition;

// A display link of its own thread, refreshing about once a millisecond until destroyed.
class Display
{
public:
	Display()
		: thread_([this] {
			  for (ZelReal seconds = 0; !isStopping_; seconds += 0.001)
			  {
				  instrumented::refreshDisplay(seconds);
				  std::this_thread::sleep_for(1ms);
			  }
		  })
	{
	}
	~Display()
	{
		isStopping_ = true;
		thread_.join();
	}

private:
	std::atomic<bool> isStopping_{false};
	std::thread thread_;
};

int instanceReferences(uint64_t node)
{
	void **cell = static_cast<void **>(zelGetNodeContextInstanceData(zelGetNodeContext(CompositionIdentifier, node)));
	return referenceCount(*cell);
}

class PauseAndStop : public Engine
{
};

TEST_F(PauseAndStop, EveryPauseDrainsTheGraphAndTheStopReleasesEverything)
{
	constexpr int iterations = 100;
	instrumented::Settings settings;
	settings.feedItemCount = 15;
	settings.walkBudget = 1 << 30;
	settings.sleeps[nodeIndex("FetchImage")] = 300us;
	settings.sleeps[nodeIndex("RenderLayersToWindow")] = 200us;
	setUpInstances(settings);
	size_t setUpCalls = instrumented::calls().size();
	std::mt19937 random(7);
	std::uniform_int_distribution<int> runFor(0, 4000);
	{
		Display display;
		startTriggers();
		for (int iteration = 0; iteration < iterations; ++iteration)
		{
			SCOPED_TRACE("iteration " + std::to_string(iteration));
			// Requests of a runner, which reach the composition one at a time between pauses; each
			// started event begins the walk again from the first photo.
			if (iteration % 4 != 0)
				fireTriggerPortEvent("FireOnStart__started");
			if (iteration % 4 == 3)
				fireTriggerPortEvent("RenderLayersToWindow__requestedFrame");
			std::this_thread::sleep_for(std::chrono::microseconds(runFor(random)));

			pause();
			EXPECT_TRUE(isNoNodeClaimed());
			EXPECT_EQ(instrumented::callsInProgress(), 0);
			EXPECT_EQ(ZelGroup_wait(zelTriggerWorkersScheduled, ZelDispatchTime_Now), 0) << "a trigger worker is pending";
			for (const InstanceNode &instance : instanceNodes)
				EXPECT_EQ(instanceReferences(instance.node.index), 1) << instance.node->identifier;

			// An event fired while paused is discarded before it claims anything.
			size_t callsWhilePaused = instrumented::calls().size();
			if (iteration % 3 == 0)
				fireTriggerPortEvent("SpinOffEvent__spunOff");
			EXPECT_TRUE(eventually(isNoWorkPending));
			EXPECT_EQ(instrumented::calls().size(), callsWhilePaused) << "a node ran while paused";
			unpause();
		}
		stop();
	}
	std::vector<instrumented::Call> calls = instrumented::calls();
	std::vector<Message> telemetry = takeTelemetry();

	EXPECT_EQ(instrumented::liveInstances(), 0);
	EXPECT_EQ(heapLiveObjects(), liveObjectsBefore);
	// Trigger start and stop reached the window's class every time; FireOnStart fired only once.
	EXPECT_EQ(instrumented::callsOf("zel_layer_render_window__nodeInstanceTriggerStart").size(), iterations + 1u);
	EXPECT_EQ(instrumented::callsOf("zel_layer_render_window__nodeInstanceTriggerStop").size(), iterations + 1u);

	// Every execution ran under an event's claim and was reported once as started and finished.
	std::vector<instrumented::Call> ran = executions(calls, setUpCalls);
	EXPECT_GT(ran.size(), size_t(iterations));
	std::vector<size_t> runs(NodeCount), started(NodeCount), finished(NodeCount);
	for (const instrumented::Call &call : ran)
	{
		EXPECT_NE(call.claimingEvent, 0u) << call.function;
		++runs[call.node];
	}
	for (const Message &message : telemetry)
		if (size_t node = nodeIndexOf(message.size() > 1 ? message[1] : ""); node != NotFound)
		{
			started[node] += message[0] == "node-execution-started";
			finished[node] += message[0] == "node-execution-finished";
		}
	EXPECT_EQ(started, runs);
	EXPECT_EQ(finished, runs);
}

// The class functions of the instance lifecycle in the order they were called.
std::vector<std::string> lifecycleCalls()
{
	std::vector<std::string> found;
	for (const instrumented::Call &call : instrumented::calls())
		for (const char *step : {"__nodeInstanceInit", "__nodeInstanceTriggerStart", "__nodeInstanceTriggerStop",
								 "__nodeInstanceFini"})
			if (call.function.find(step) != std::string::npos)
				found.push_back(call.function);
	return found;
}

TEST_F(PauseAndStop, VisitTheStatefulNodesInTheirOrderAtEachStep)
{
	start();
	ASSERT_TRUE(eventually(isNoWorkPending));
	stop();
	EXPECT_EQ(lifecycleCalls(), (std::vector<std::string>{
									"zel_image_resize__nodeInstanceInit",
									"zel_layer_render_window__nodeInstanceInit",
									"zel_math_countWithinRange_ZelInteger__nodeInstanceInit",
									"zel_list_enqueue_ZelLayer__nodeInstanceInit",
									"zel_event_fireOnStart__nodeInstanceInit",
									"zel_event_allowChanges_ZelText__nodeInstanceInit",
									"zel_layer_render_window__nodeInstanceTriggerStart",
									"zel_event_fireOnStart__nodeInstanceTriggerStart",
									"zel_layer_render_window__nodeInstanceTriggerStop",
									"zel_image_resize__nodeInstanceFini",
									"zel_layer_render_window__nodeInstanceFini",
									"zel_math_countWithinRange_ZelInteger__nodeInstanceFini",
									"zel_list_enqueue_ZelLayer__nodeInstanceFini",
									"zel_event_fireOnStart__nodeInstanceFini",
									"zel_event_allowChanges_ZelText__nodeInstanceFini",
								}));
	EXPECT_EQ(instrumented::liveInstances(), 0);
}

/* An event whose worker found the composition running but could not claim its first node yet (a
 * runner's set holds it) when the pause began, and that the stop's first claim pass overtakes: the
 * stop returns only after the event has left every node, and with no trigger worker pending. */
class Gate
{
public:
	void open()
	{
		std::lock_guard<std::mutex> lock(lock_);
		isOpen_ = true;
		opened_.notify_all();
	}
	void waitOpen(std::chrono::milliseconds limit)
	{
		std::unique_lock<std::mutex> lock(lock_);
		opened_.wait_for(lock, limit, [this] { return isOpen_; });
	}

private:
	std::mutex lock_;
	std::condition_variable opened_;
	bool isOpen_ = false;
};

struct LateEvent
{
	const char *name;
	const char *trigger;
	const char *firstClaimedNode;
	int walkBudget;
};

class LateEvents : public Engine, public ::testing::WithParamInterface<LateEvent>
{
};

TEST_P(LateEvents, AnEventAlreadyPastThePauseTestIsDrainedBeforeTheStopReturns)
{
	// Each late spun-off event counts one photo further; the feed lasts for all of them.
	constexpr int iterations = 12;
	instrumented::Settings settings;
	settings.feedItemCount = 15;
	// The late event is still inside the graph when the stop's wait for trigger workers returns.
	settings.sleeps[nodeIndex("FetchImage")] = 10ms;
	start(settings);
	ASSERT_TRUE(eventually(isNoWorkPending));
	instrumented::setWalkBudget(GetParam().walkBudget);
	uint64_t firstClaimed = nodeIndex(GetParam().firstClaimedNode);
	const Port &triggerPort = ports[portIndexOf(GetParam().trigger)];
	ZelQueue triggerQueue = zelGetPortContextTriggerQueue(zelGetNodeContextPortContext(
		zelGetNodeContext(CompositionIdentifier, triggerPort.node), triggerPort.index));
	size_t runsBefore = instrumented::callsOf("zel_math_countWithinRange_ZelInteger__nodeInstanceEvent").size();
	for (int iteration = 0; iteration < iterations; ++iteration)
	{
		SCOPED_TRACE("iteration " + std::to_string(iteration));
		waitForNode(CompositionIdentifier, firstClaimed, zelGetNextEventId(), true);
		fireTriggerPortEvent(GetParam().trigger);
		// Time for the worker to read the flag and wait for the node; a worker that reads it later
		// drops its event, which only makes this iteration a plain pause.
		std::this_thread::sleep_for(20ms);
		/* Keeps the trigger's queue busy once the late worker has left it, so that a worker fired by
		 * the late event waits there; a stop that waits for it gets the queue back a while later. */
		auto queueFree = std::make_shared<Gate>();
		ZelQueue_async(triggerQueue, [queueFree] { queueFree->waitOpen(300ms); });
		isPaused = true;
		/* The set hands the node to the stop's first claim pass, whose event id is the next one, so
		 * that the pass and not the waiting worker gets it first; the pass's release passes it on. */
		zelSetNodeContextClaimingEventId(zelGetNodeContext(CompositionIdentifier, firstClaimed),
										 __atomic_load_n(&zelLastEventId, __ATOMIC_SEQ_CST) + 1);
		pause();

		EXPECT_TRUE(isNoNodeClaimed());
		EXPECT_EQ(instrumented::callsInProgress(), 0);
		EXPECT_EQ(ZelGroup_wait(zelTriggerWorkersScheduled, ZelDispatchTime_Now), 0) << "a trigger worker is pending";
		queueFree->open();
		EXPECT_TRUE(eventually(isNoWorkPending));
		unpause();
	}
	// Workers that read the flag only after the pause began dropped their events; most did not.
	EXPECT_GT(instrumented::callsOf("zel_math_countWithinRange_ZelInteger__nodeInstanceEvent").size(), runsBefore);
}

INSTANTIATE_TEST_SUITE_P(Triggers, LateEvents,
						 ::testing::Values(LateEvent{"Started", "FireOnStart__started", "FireOnStart", 0},
										   LateEvent{"SpunOff", "SpinOffEvent__spunOff", "SpinOffEvent", 0},
										   LateEvent{"SpunOffFiringAnother", "SpinOffEvent__spunOff", "SpinOffEvent", 1 << 30}),
						 [](const ::testing::TestParamInfo<LateEvent> &info) { return info.param.name; });

} // namespace
