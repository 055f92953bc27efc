// Events through the worker pool with the fixture composition's trivial nodes: events per second
// one at a time and back to back, and the scheduling cost per chain, beside the same node
// functions called directly (the floor).
#include <chrono>
#include <cstdio>

#include "runtime/composition.h"
#include "runtime/startup.h"
#include "runtime/thread_pool.h"
#include "tests/fixture/fixture.h"

namespace {

using namespace zel_fixture;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
	return std::chrono::duration<double>(Clock::now() - start).count();
}

Graph oneChainOfOneNode()
{
	Graph graph;
	graph.nodes.push_back(Node{"Trigger", false, {{"refresh", EventType, ""}, {"fired", EventType, "", true}}});
	graph.nodes.push_back(Node{"Work", false, {{"refresh", EventType, ""}, {"value", IntegerType, "0"}}});
	graph.triggers.push_back(Trigger{0, 1, 1, 1, {0, 1}, {Chain{{1}, {}, -1}}});
	return graph;
}

Graph thirteenIndependentChains()
{
	Graph graph;
	graph.nodes.push_back(Node{"Trigger", false, {{"refresh", EventType, ""}, {"fired", EventType, "", true}}});
	Trigger trigger{0, 1, 1, 10, {0}, {}};
	for (uint64_t node = 1; node <= 13; ++node)
	{
		graph.nodes.push_back(Node{"Work" + std::to_string(node), false, {{"refresh", EventType, ""}, {"value", IntegerType, "0"}}});
		trigger.claimedNodes.push_back(node);
		trigger.chains.push_back(Chain{{node}, {}, -1});
	}
	graph.triggers.push_back(trigger);
	return graph;
}

void measure(const char *name, const Graph &graph, int events)
{
	setGraph(graph);
	setWalkEvents(0);
	resetCounters();
	isPaused = false;
	zelSetup();
	zelInstanceInit();
	zelInstanceTriggerStart();
	size_t chains = graph.triggers[0].chains.size();

	Clock::time_point start = Clock::now();
	for (int i = 0; i < events; ++i)
	{
		fire(0);
		waitForFinishedEvents(i + 1, std::chrono::minutes(1));
	}
	double oneAtATime = secondsSince(start) / events;

	resetCounters();
	start = Clock::now();
	for (int i = 0; i < events; ++i)
		fire(0);
	waitForFinishedEvents(events, std::chrono::minutes(1));
	double backToBack = secondsSince(start) / events;

	start = Clock::now();
	for (int i = 0; i < events; ++i)
		runNodesDirectly(0, zelGetNextEventId());
	double floor = secondsSince(start) / events;

	isPaused = true;
	zelInstanceTriggerStop();
	zelInstanceFini();
	zelCleanup();

	printf("%-38s %14.0f %14.0f %14.2f %14.4f %14.2f\n", name, 1 / oneAtATime, 1 / backToBack, oneAtATime * 1e6,
		   floor * 1e6, (oneAtATime - floor) * 1e6 / chains);
}

}

int main()
{
	zelTriggerWorkersScheduled = ZelGroup_create();
	zelInitWorkerThreadPool();
	printf("%-38s %14s %14s %14s %14s %14s\n", "event", "events/s", "events/s", "us/event", "floor", "us/chain");
	printf("%-38s %14s %14s %14s %14s %14s\n", "", "one by one", "back to back", "one by one", "us/event", "scheduling");
	measure("1 chain, 1 node", oneChainOfOneNode(), 5000);
	measure("13 independent chains, 13 nodes", thirteenIndependentChains(), 2000);
	measure("13 chains of the photo wall, 24 nodes", photoWallGraph(), 2000);
	zelFiniWorkerThreadPool();
	return 0;
}
