/* Shared set-up of the pool and registry tests: the worker pool and the trigger-worker group exist
 * for the whole process, as after the runtime's start-up; a test composition is set up and
 * stopped in the runtime's order. */
#ifndef ZEL_TESTS_RUNTIME_POOL_HARNESS_H
#define ZEL_TESTS_RUNTIME_POOL_HARNESS_H

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "runtime/composition.h"
#include "runtime/registry.h"
#include "runtime/startup.h"
#include "runtime/thread_pool.h"
#include "tests/fixture/fixture.h"
#include "tests/test_support.h"

namespace harness {

using namespace std::chrono_literals;

class PoolEnvironment : public ::testing::Environment
{
public:
	void SetUp() override
	{
		zelTriggerWorkersScheduled = ZelGroup_create();
		zelInitWorkerThreadPool();
	}
};

inline const ::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new PoolEnvironment);

// Runs `work` and returns what the log wrote to standard error meanwhile.
inline std::string loggedBy(const std::function<void()> &work)
{
	::testing::internal::CaptureStderr();
	work();
	return ::testing::internal::GetCapturedStderr();
}

inline void expectAllTokensReturned()
{
	ZelThreadPoolState state = ZelThreadPool_getState();
	EXPECT_EQ(state.availableThreads, 60);
	EXPECT_EQ(state.eventsHoldingThreads, 0u);
	EXPECT_EQ(state.eventsWithShares, 0u);
	EXPECT_EQ(state.workersWaiting, 0u);
	EXPECT_GE(state.fewestAvailableThreads, 0);
}

// A trigger per group of `chainsPerTrigger` one-node chains without upstream chains; every
// trigger has its own nodes, so events of different triggers can overlap.
inline zel_fixture::Graph independentChains(int triggers, int chainsPerTrigger, int32_t maxThreads)
{
	using namespace zel_fixture;
	Graph graph;
	for (int trigger = 0; trigger < triggers; ++trigger)
	{
		Trigger row{graph.nodes.size(), 1, 1, maxThreads, {}, {}};
		graph.nodes.push_back(Node{"Trigger" + std::to_string(trigger), false,
								   {{"refresh", EventType, ""}, {"fired", EventType, "", true}}});
		row.claimedNodes.push_back(row.node);
		for (int chain = 0; chain < chainsPerTrigger; ++chain)
		{
			uint64_t node = graph.nodes.size();
			graph.nodes.push_back(Node{"Work" + std::to_string(trigger) + "_" + std::to_string(chain), false,
									   {{"refresh", EventType, ""}, {"value", IntegerType, "0"}}});
			row.claimedNodes.push_back(node);
			row.chains.push_back(Chain{{node}, {}, -1});
		}
		graph.triggers.push_back(row);
	}
	return graph;
}

// A composition set up, started and, at the end, stopped as the runtime does it.
class Composition : public ::testing::Test
{
protected:
	void start(const zel_fixture::Graph &graph, int walkEvents = 0)
	{
		zel_fixture::setGraph(graph);
		zel_fixture::setWalkEvents(walkEvents);
		zel_fixture::resetCounters();
		isPaused = false;
		zelSetup();
		zelInstanceInit();
		zelInstanceTriggerStart();
		isStarted = true;
	}

	void stop()
	{
		if (!isStarted)
			return;
		isStarted = false;
		isPaused = true;
		zelInstanceTriggerStop();
		zelInstanceFini();
		zelCleanup();
	}

	void TearDown() override { stop(); }

	bool isStarted = false;
};

}

#endif
