// Events through the worker pool with the fixture composition's trivial nodes: events per second
// one at a time and back to back, and the scheduling cost per chain, beside the same node
// functions called directly (the floor) and, for the one-at-a-time cost, beside a ping-pong round
// trip between two threads on a kernel semaphore measured in the same run (two wakes of a sleeping
// thread, which an event from another thread and back cannot avoid). The photo wall's chains are
// also run on a bare pool, the floor of the hand-offs that running them in parallel takes. The
// times a thread of the process went to sleep per event one at a time count the hops, which the
// noise of a shared machine leaves alone.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench/events/bare_chains.h"
#include "bench/round_trip.h"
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

// Voluntary context switches of all the process's threads so far.
long sleepsSoFar()
{
	rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	return usage.ru_nvcsw;
}

// Microseconds per round trip, best of a few rounds.
double roundTripUs()
{
	double best = 1e300;
	for (int round = 0; round < 5; ++round)
	{
		const int trips = 5000;
		Clock::time_point start = Clock::now();
		kernelSemaphorePingPong(trips);
		best = std::min(best, secondsSince(start) * 1e6 / trips);
	}
	return best;
}

// Returns the microseconds per event one at a time.
double measure(const char *name, const Graph &graph, int events, double roundTrip, double targetTrips, double targetRate)
{
	setGraph(graph);
	setWalkEvents(0);
	resetCounters();
	isPaused = false;
	zelSetup();
	zelInstanceInit();
	zelInstanceTriggerStart();
	size_t chains = graph.triggers[0].chains.size();

	long sleepsBefore = sleepsSoFar();
	Clock::time_point start = Clock::now();
	for (int i = 0; i < events; ++i)
	{
		fire(0);
		waitForFinishedEvents(i + 1, std::chrono::minutes(1));
	}
	double oneAtATime = secondsSince(start) / events;
	double sleeps = static_cast<double>(sleepsSoFar() - sleepsBefore) / events;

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

	printf("%-38s %14.0f %14.0f %14.2f %14.4f %14.2f %10.2fx %10.1f\n", name, 1 / oneAtATime, 1 / backToBack,
		   oneAtATime * 1e6, floor * 1e6, (oneAtATime - floor) * 1e6 / chains, oneAtATime * 1e6 / roundTrip, sleeps);
	if (targetTrips > 0)
		printf("%-38s %14s %13.0f+ %14s %14s %14s %9.2fx-\n", "  target", "", targetRate, "", "", "", targetTrips);
	return oneAtATime * 1e6;
}

// The first trigger's chains on a bare pool as large as its share, one event at a time, beside
// the runtime's figure for them.
void measureBareChains(const Graph &graph, int events, double roundTrip, double runtimeUs)
{
	const Trigger &trigger = graph.triggers[0];
	BareChains pool(trigger.chains, trigger.maxThreads);
	for (int i = 0; i < events / 10; ++i)
		pool.runEvent();
	Clock::time_point start = Clock::now();
	for (int i = 0; i < events; ++i)
		pool.runEvent();
	double us = secondsSince(start) * 1e6 / events;
	printf("%-38s %14s %14s %14.2f %14s %14s %10.2fx\n", "  floor: the same on a bare pool", "", "", us, "", "",
		   us / roundTrip);
	printf("%-38s %14s %14s %13.2fx\n", "  the runtime against that floor", "", "", runtimeUs / us);
}

}

int main()
{
	zelTriggerWorkersScheduled = ZelGroup_create();
	zelInitWorkerThreadPool();
	const double roundTrip = roundTripUs();
	printf("kernel semaphore ping-pong round trip (the floor of one event there and back): %.2f us\n", roundTrip);
	printf("%-38s %14s %14s %14s %14s %14s %10s %10s\n", "event", "events/s", "events/s", "us/event", "floor", "us/chain",
		   "us/event", "sleeps");
	printf("%-38s %14s %14s %14s %14s %14s %10s %10s\n", "", "one by one", "back to back", "one by one", "us/event",
		   "scheduling", "/round trip", "/event");
	measure("1 chain, 1 node", oneChainOfOneNode(), 5000, roundTrip, 1.5, 20000);
	measure("13 independent chains, 13 nodes", thirteenIndependentChains(), 2000, roundTrip, 0, 0);
	double wallUs = measure("13 chains of the photo wall, 24 nodes", photoWallGraph(), 2000, roundTrip, 3, 5000);
	measureBareChains(photoWallGraph(), 2000, roundTrip, wallUs);
	zelFiniWorkerThreadPool();
	return 0;
}
