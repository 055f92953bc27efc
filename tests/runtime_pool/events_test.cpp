// Events carried through the fixture composition by the pool: set-up order, the per-event and
// process-wide thread limits, upstream chains before downstream ones, and many random events
// over triggers that share nodes, all ending with every token back.
#include <map>
#include <random>

#include "tests/runtime_pool/harness.h"

namespace {

using namespace harness;
using namespace zel_fixture;

// Fires events through fixture graphs and checks the outcome from the fixture's counters, its step
// trace and the pool's state. A test sets the node duration or tracing first, starts a graph,
// fires or lets the composition spin off events, and waits for a number of finished events before
// it reads any result. Node durations make chains overlap, so that the thread limits come under
// pressure. The base class stops the composition if the test has not done so.
class Events : public Composition
{
};

TEST_F(Events, SetUpBuildsContextsInNodeOrderWithInitialValuesForDataPortsOnly)
{
	// Tracing has to be on before start, since set-up itself is under test. The trace is taken
	// once after start and once after stop to keep the two phases apart.
	setTracing(true);
	start(photoWallGraph());
	std::vector<TraceEntry> setUp = takeTrace();
	stop();
	std::vector<TraceEntry> cleanUp = takeTrace();
	setTracing(false);

	// A node with one event port and one data port should give create and set during set-up, then
	// release and destroy during clean-up. Clean-up visits the nodes in the same ascending order,
	// not in reverse.
	std::vector<std::string> expectedSetUp, expectedCleanUp;
	for (uint64_t node = 0; node < graph().nodes.size(); ++node)
	{
		expectedSetUp.push_back("create " + std::to_string(node));
		for (size_t port = 0; port < graph().nodes[node].ports.size(); ++port)
			if (graph().nodes[node].ports[port].typeIndex != EventType)
			{
				expectedSetUp.push_back("set " + portIdentifier(node, port));
				expectedCleanUp.push_back("release " + std::to_string(graph().nodes[node].ports[port].typeIndex));
			}
		expectedCleanUp.push_back("destroy " + std::to_string(node));
	}

	// Reduces a trace to the four steps compared here; other steps are ignored.
	auto describe = [](const std::vector<TraceEntry> &trace) {
		std::vector<std::string> steps;
		for (const TraceEntry &entry : trace)
			switch (entry.step)
			{
			case Step::CreateNodeContext: steps.push_back("create " + std::to_string(entry.node)); break;
			case Step::SetPortValue: steps.push_back("set " + entry.text); break;
			case Step::ReleasePortData: steps.push_back("release " + entry.text); break;
			case Step::DestroyNodeContext: steps.push_back("destroy " + std::to_string(entry.node)); break;
			default: break;
			}
		return steps;
	};
	EXPECT_EQ(describe(setUp), expectedSetUp);
	EXPECT_EQ(describe(cleanUp), expectedCleanUp);
}

TEST_F(Events, ThirteenChainsWithTenThreadsNeverRunMoreThanTenAtOnce)
{
	// Long enough for chains to overlap; with instant nodes the limit might not be approached.
	setNodeDuration(5ms);
	start(independentChains(1, 13, 10));
	fire(0);
	ASSERT_TRUE(waitForFinishedEvents(1, 20s));
	Counters after = counters();
	// Each of the 13 one-node chains ran exactly once, including the 3 that could not get one of
	// the 10 threads at first.
	EXPECT_EQ(after.nodeExecutions, 13u);
	// An upper bound only, because how many chains really overlap depends on scheduling.
	EXPECT_LE(after.maxRunningChains, 10);
	EXPECT_EQ(after.lockViolations, 0u);
	expectAllTokensReturned();
}

TEST_F(Events, TheProcessNeverHoldsMoreThanSixtyTokens)
{
	// Eight triggers of 13 chains and up to 10 threads each ask for 80 threads at once.
	setNodeDuration(2ms);
	start(independentChains(8, 13, 10));
	for (int round = 0; round < 3; ++round)
		for (int trigger = 0; trigger < 8; ++trigger)
			fire(trigger);
	// 3 rounds of 8 triggers make 24 events, and with 13 nodes each 312 executions.
	ASSERT_TRUE(waitForFinishedEvents(24, 60s));
	Counters after = counters();
	EXPECT_EQ(after.nodeExecutions, 24u * 13);
	EXPECT_LE(after.maxRunningChains, 60);
	EXPECT_EQ(after.lockViolations, 0u);
	// The lowest number of free tokens seen; a negative one would mean that the pool had handed
	// out more than it has.
	EXPECT_GE(ZelThreadPool_getState().fewestAvailableThreads, 0);
	expectAllTokensReturned();
}

// The pool starts a chain once its upstream chains have threads; a thread given to an upstream
// chain may still begin after the downstream chain's, which then waits for it in its groups.
TEST_F(Events, DownstreamChainsRunTheirNodesOnlyAfterTheirUpstreamChainsHaveFinished)
{
	setNodeDuration(100us);
	setTracing(true);
	start(photoWallGraph(), 20); // the start event, then 19 spin-off events
	ASSERT_TRUE(waitForFinishedEvents(20, 60s));
	std::vector<TraceEntry> trace = takeTrace();
	setTracing(false);

	// Positions in the trace, per event and chain.
	std::map<std::pair<uint64_t, int>, size_t> nodesStarted, finished;
	std::map<uint64_t, int> triggerOf;
	for (size_t i = 0; i < trace.size(); ++i)
	{
		const TraceEntry &entry = trace[i];
		auto key = std::make_pair(entry.eventId, entry.chain);
		if (entry.step == Step::ChainStarted)
			triggerOf[entry.eventId] = entry.trigger;
		else if (entry.step == Step::ChainNodesStarted)
			nodesStarted[key] = i;
		else if (entry.step == Step::ChainFinished)
			finished[key] = i;
	}
	// One entry per event id, so this also shows that the 20 events had distinct ids.
	ASSERT_EQ(triggerOf.size(), 20u);
	for (const auto &[eventId, trigger] : triggerOf)
	{
		const std::vector<Chain> &chains = graph().triggers[trigger].chains;
		for (size_t chain = 0; chain < chains.size(); ++chain)
		{
			auto key = std::make_pair(eventId, static_cast<int>(chain));
			// Checked before the comparison, as looking up a missing key in the map would quietly
			// yield position 0.
			ASSERT_TRUE(finished.count(key)) << "event " << eventId << " chain " << chain;
			for (uint64_t upstream : chains[chain].upstream)
			{
				auto upstreamKey = std::make_pair(eventId, static_cast<int>(upstream));
				// A chain without a recorded node start counts as position 0 and fails here, since
				// 0 is greater than no position.
				EXPECT_GT(nodesStarted[key], finished[upstreamKey]) << "chain " << chain << " upstream " << upstream;
			}
		}
	}
	EXPECT_EQ(counters().lockViolations, 0u);
	expectAllTokensReturned();
}

TEST_F(Events, ThousandRandomEventsOverFourTriggersSharingNodesAllFinish)
{
	start(photoWallGraph());
	const int threads = 4, eventsPerThread = 250;
	// Each thread writes only its own row, and the rows exist before the threads start, so the
	// counts need no lock.
	std::vector<std::array<int, 4>> firedPerThread(threads);
	std::vector<std::thread> firing;
	for (int t = 0; t < threads; ++t)
		firing.emplace_back([t, &firedPerThread] {
			// Fixed seeds repeat the same choice of triggers on each run; the interleaving of the
			// threads still varies.
			std::mt19937 random(1234 + t);
			for (int i = 0; i < eventsPerThread; ++i)
			{
				int trigger = static_cast<int>(random() % 4);
				fire(trigger);
				++firedPerThread[t][trigger];
				if (random() % 8 == 0)
					std::this_thread::sleep_for(std::chrono::microseconds(random() % 500));
			}
		});
	for (std::thread &thread : firing)
		thread.join();

	std::array<int, 4> fired{};
	for (const auto &perThread : firedPerThread)
		for (int trigger = 0; trigger < 4; ++trigger)
			fired[trigger] += perThread[trigger];
	Counters firedCounters = counters();
	// A fired event is either accepted or dropped, and 4 * 250 calls must be accounted for. Only
	// the accepted ones can be waited for.
	EXPECT_EQ(firedCounters.eventsFired + firedCounters.eventsDropped, 1000u);
	ASSERT_TRUE(waitForFinishedEvents(firedCounters.eventsFired, 120s));
	ASSERT_TRUE(eventually([] { return ZelThreadPool_getState().availableThreads == 60; }));
	expectAllTokensReturned();

	Counters after = counters();
	EXPECT_EQ(after.eventsFinished, after.eventsFired);
	EXPECT_EQ(after.lockViolations, 0u);
	// Every execution of a node counted once in its value port, however the events interleaved.
	for (uint64_t node = 0; node < graph().nodes.size(); ++node)
	{
		if (graph().nodes[node].ports.size() < 2 || graph().nodes[node].ports[1].name != "value")
			continue;
		int64_t expected = 0;
		// Only triggers 0 and 1 are counted. If they were fired 250 and 240 times and a node is in
		// one chain of each, its value must be 490. The array fired counts calls, so this also
		// requires that neither trigger dropped an event.
		for (int trigger = 0; trigger < 2; ++trigger)
			for (const Chain &chain : graph().triggers[trigger].chains)
				expected += fired[trigger] * std::count(chain.nodes.begin(), chain.nodes.end(), node);
		EXPECT_EQ(integerAt(node, 1), expected) << graph().nodes[node].identifier;
	}
	for (uint64_t node = 0; node < graph().nodes.size(); ++node)
		EXPECT_EQ(zelGetNodeContextClaimingEventId(zelGetNodeContext("Top", node)), 0u);
}

TEST_F(Events, PausedTriggerWorkersDropTheirEventAndReturnTheirThreads)
{
	start(photoWallGraph());
	// Set directly instead of through stop, so the triggers still accept events and it is their
	// workers that meet the pause.
	isPaused = true;
	for (int trigger = 0; trigger < 4; ++trigger)
		fire(trigger);
	// The four events count as finished although no node ran. They do not count as eventsDropped,
	// which is still 0 at the end.
	ASSERT_TRUE(waitForFinishedEvents(4, 20s));
	EXPECT_EQ(counters().nodeExecutions, 0u);
	ASSERT_TRUE(eventually([] { return ZelThreadPool_getState().availableThreads == 60; }));
	expectAllTokensReturned();
	// The frame trigger's semaphore was given back: another frame is accepted.
	isPaused = false;
	fire(3);
	ASSERT_TRUE(waitForFinishedEvents(5, 20s));
	EXPECT_EQ(counters().eventsDropped, 0u);
}

TEST_F(Events, AfterAStopEveryRegistryTableIsEmpty)
{
	start(photoWallGraph(), 5);
	ASSERT_TRUE(waitForFinishedEvents(5, 60s));
	stop();
	EXPECT_EQ(ZelRegistry_countEntries(), 0u);
	std::string log = loggedBy([] { EXPECT_EQ(zelGetNodeContext("Top", 0), nullptr); });
	// The failed index look-up yields an empty identifier, with which the context look-up then
	// fails too; that is why nothing follows the colon in the second message.
	EXPECT_NE(log.find("Couldn't find identifier for node Top:0"), std::string::npos) << log;
	EXPECT_NE(log.find("Couldn't find context for node Top:"), std::string::npos) << log;
	expectAllTokensReturned();
}

}
