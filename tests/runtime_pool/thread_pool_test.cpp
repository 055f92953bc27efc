// The pool on its own, with hand-made workers: claims within the budget, the rule that a trigger
// worker short of its minimum holds back later trigger workers but not chain workers, upstream
// chains, finalisation, logic errors, event identifiers and the hash.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "tests/runtime_pool/harness.h"

namespace {

using namespace harness;

class Gate
{
public:
	void wait()
	{
		std::unique_lock<std::mutex> lock(mutex);
		opened.wait(lock, [&] { return isOpen; });
	}
	void open()
	{
		{
			std::lock_guard<std::mutex> lock(mutex);
			isOpen = true;
		}
		opened.notify_all();
	}

private:
	std::mutex mutex;
	std::condition_variable opened;
	bool isOpen = false;
};

std::atomic<int> startSequence{0};

// A worker that records its start, may wait at a gate, and may return its threads.
struct Job
{
	uint64_t eventId;
	uint64_t chainIndex = ~0ull; // ~0: a trigger worker
	bool returnsThreads = true;
	Gate *gate = nullptr;
	std::atomic<int> startedAs{0};
	std::atomic<bool> finished{false};

	bool hasStarted() const { return startedAs != 0; }
	// A started job may still be returning its threads when the test has seen them back.
	~Job() { EXPECT_TRUE(!hasStarted() || eventually([this] { return finished.load(); })); }
};

void runJob(void *context)
{
	Job *job = static_cast<Job *>(context);
	job->startedAs = ++startSequence;
	if (job->gate)
		job->gate->wait();
	if (job->returnsThreads && job->chainIndex == ~0ull)
		zelReturnThreadsForTriggerWorker(job->eventId);
	else if (job->returnsThreads)
		zelReturnThreadsForChainWorker(job->eventId, "Top", job->chainIndex);
	job->finished = true;
}

class ThreadPool : public ::testing::Test
{
protected:
	void TearDown() override
	{
		for (ZelQueue queue : queues)
			ZelQueue_release(queue);
	}

	void scheduleTrigger(Job &job, int32_t minThreads, int32_t maxThreads, int32_t chainCount = 0)
	{
		queues.push_back(ZelQueue_createSerial("zel.test.trigger"));
		zelScheduleTriggerWorker(queues.back(), &job, runJob, minThreads, maxThreads, job.eventId, "Top", chainCount);
	}

	static void scheduleChain(Job &job, std::vector<uint64_t> upstream = {})
	{
		uint64_t *indices = static_cast<uint64_t *>(malloc(sizeof(uint64_t) * (upstream.size() + 1)));
		std::copy(upstream.begin(), upstream.end(), indices);
		zelScheduleChainWorker(ZelQueue_getGlobal(ZelQueuePriority_Default), &job, runJob, 1, 1, job.eventId, "Top",
							   job.chainIndex, indices, static_cast<int32_t>(upstream.size()));
	}

	// A short event whose scheduling and return make the dispatcher run passes.
	void poke()
	{
		Job job{zelGetNextEventId()};
		scheduleTrigger(job, 1, 1);
		ASSERT_TRUE(eventually([&] { return job.finished.load(); }));
	}

	std::vector<ZelQueue> queues;
};

TEST_F(ThreadPool, TriggerClaimsBetweenItsMinimumAndMaximum)
{
	Job ten{zelGetNextEventId(), ~0ull, false};
	scheduleTrigger(ten, 1, 10);
	ASSERT_TRUE(eventually([&] { return ten.hasStarted(); }));
	EXPECT_EQ(ZelThreadPool_getState().availableThreads, 50);
	zelReturnThreadsForTriggerWorker(ten.eventId);

	// 56 held by an event with one chain; of the 4 left a 1-to-10 trigger takes all.
	Job holder{zelGetNextEventId(), ~0ull, false};
	scheduleTrigger(holder, 56, 56, 1);
	Job four{zelGetNextEventId(), ~0ull, false};
	scheduleTrigger(four, 1, 10);
	ASSERT_TRUE(eventually([&] { return holder.hasStarted() && four.hasStarted(); }));
	EXPECT_EQ(ZelThreadPool_getState().availableThreads, 0);

	// Nothing is left: the next trigger waits, until the holder's only chain ends its event.
	Job waiting{zelGetNextEventId()};
	scheduleTrigger(waiting, 1, 1);
	Gate gate;
	Job holderChain{holder.eventId, 0, true, &gate};
	scheduleChain(holderChain);
	ASSERT_TRUE(eventually([&] { return holderChain.hasStarted(); }));
	EXPECT_FALSE(waiting.hasStarted());
	EXPECT_EQ(ZelThreadPool_getState().workersWaiting, 1u);

	gate.open();
	ASSERT_TRUE(eventually([&] { return waiting.finished.load(); }));
	zelReturnThreadsForTriggerWorker(four.eventId);
	ASSERT_TRUE(eventually([] { return ZelThreadPool_getState().availableThreads == 60; }));
	expectAllTokensReturned();
}

TEST_F(ThreadPool, ATriggerGrantedAtOnceIsLeftToItsSchedulerAndOneThatWaitsStartsAsUsual)
{
	ZelQueue queue = ZelQueue_createSerial("zel.test.trigger.here");
	queues.push_back(queue);
	Job here{zelGetNextEventId()};
	ASSERT_TRUE(zelScheduleTriggerWorkerToRunHere(queue, &here, runJob, 1, 1, here.eventId, "Top", 0));
	poke();
	EXPECT_FALSE(here.hasStarted()) << "the pool started a worker left to its scheduler";
	EXPECT_EQ(ZelThreadPool_getState().availableThreads, 59);
	ZelQueue_sync(queue, &here, runJob);
	expectAllTokensReturned();

	// With every thread held, the worker waits as any other, and starts when they come back.
	Job holder{zelGetNextEventId(), ~0ull, false};
	scheduleTrigger(holder, 60, 60);
	ASSERT_TRUE(eventually([&] { return holder.hasStarted(); }));
	Job waits{zelGetNextEventId()};
	EXPECT_FALSE(zelScheduleTriggerWorkerToRunHere(queue, &waits, runJob, 1, 1, waits.eventId, "Top", 0));
	EXPECT_EQ(ZelThreadPool_getState().workersWaiting, 1u);
	zelReturnThreadsForTriggerWorker(holder.eventId);
	ASSERT_TRUE(eventually([&] { return waits.finished.load(); }));
	ASSERT_TRUE(eventually([] { return ZelThreadPool_getState().availableThreads == 60; }));
	expectAllTokensReturned();
}

TEST_F(ThreadPool, TriggerShortOfItsMinimumHoldsBackLaterTriggersButNotChains)
{
	Gate gate;
	Job event{zelGetNextEventId(), ~0ull, false};
	scheduleTrigger(event, 50, 50, 2);
	Job firstChain{event.eventId, 0, true, &gate};
	scheduleChain(firstChain);
	ASSERT_TRUE(eventually([&] { return firstChain.hasStarted(); }));

	Job needsTwenty{zelGetNextEventId()};
	scheduleTrigger(needsTwenty, 20, 20);
	Job needsOne{zelGetNextEventId()};
	scheduleTrigger(needsOne, 1, 1);
	Job secondChain{event.eventId, 1, true, &gate};
	scheduleChain(secondChain);

	// The pass that granted the second chain also saw both triggers, oldest first.
	ASSERT_TRUE(eventually([&] { return secondChain.hasStarted(); }));
	EXPECT_FALSE(needsTwenty.hasStarted());
	EXPECT_FALSE(needsOne.hasStarted());
	EXPECT_EQ(ZelThreadPool_getState().workersWaiting, 2u);

	gate.open();
	ASSERT_TRUE(eventually([&] { return needsTwenty.finished && needsOne.finished; }));
	ASSERT_TRUE(eventually([] { return ZelThreadPool_getState().availableThreads == 60; }));
	expectAllTokensReturned();
}

TEST_F(ThreadPool, ChainIsGrantedOnlyOnceEveryUpstreamChainHasStarted)
{
	Gate gate;
	Job event{zelGetNextEventId(), ~0ull, false};
	scheduleTrigger(event, 3, 3, 3);
	Job joined{event.eventId, 2};
	scheduleChain(joined, {0, 1});
	Job first{event.eventId, 0, true, &gate};
	scheduleChain(first);
	ASSERT_TRUE(eventually([&] { return first.hasStarted(); }));

	poke();
	poke();
	EXPECT_FALSE(joined.hasStarted());
	EXPECT_EQ(ZelThreadPool_getState().workersWaiting, 1u);

	// Started is enough: the pool leaves waiting for upstream chains to finish to the chain itself.
	Job second{event.eventId, 1, true, &gate};
	scheduleChain(second);
	ASSERT_TRUE(eventually([&] { return second.hasStarted(); }));
	poke();
	ASSERT_TRUE(eventually([&] { return joined.finished.load(); }));
	EXPECT_FALSE(first.finished);

	gate.open();
	ASSERT_TRUE(eventually([] { return ZelThreadPool_getState().availableThreads == 60; }));
	expectAllTokensReturned();
}

TEST_F(ThreadPool, MinimumAboveTheBudgetIsLoggedAndCut)
{
	Job greedy{zelGetNextEventId(), ~0ull, false};
	std::string log = loggedBy([&] {
		scheduleTrigger(greedy, 61, 61);
		ASSERT_TRUE(eventually([&] { return greedy.hasStarted(); }));
	});
	const std::string warning = "Warning: Couldn't allocate as many threads to a trigger worker as it requires.";
	size_t first = log.find(warning);
	ASSERT_NE(first, std::string::npos) << log;
	EXPECT_EQ(log.find(warning, first + 1), std::string::npos);
	EXPECT_NE(log.find("zelScheduleTriggerWorker"), std::string::npos);
	EXPECT_EQ(ZelThreadPool_getState().availableThreads, 0);
	zelReturnThreadsForTriggerWorker(greedy.eventId);
	expectAllTokensReturned();
}

TEST_F(ThreadPool, AfterFinalisationTheDispatcherEndsAndLaterWorkersNeverStart)
{
	zelFiniWorkerThreadPool();
	ASSERT_TRUE(eventually([] { return !ZelThreadPool_getState().isDispatcherRunning; }));
	static Job late{zelGetNextEventId()};
	scheduleTrigger(late, 1, 1);
	std::this_thread::sleep_for(50ms);
	EXPECT_FALSE(late.hasStarted());
	EXPECT_EQ(ZelThreadPool_getState().workersWaiting, 1u);

	// Starting the pool again begins afresh, without the worker left over.
	zelInitWorkerThreadPool();
	poke();
	EXPECT_FALSE(late.hasStarted());
	expectAllTokensReturned();
}

// Passes run on the threads that schedule and return, so concurrent callers must each be followed
// by a pass: every trigger worker here schedules one chain, which hands over to the trigger
// worker's thread, and every chain returns the event's threads; none may be left waiting.
struct ChainedEvent
{
	uint64_t eventId;
	std::atomic<bool> *chainRan;
	std::atomic<int> *finished;
};

void runChainedChain(void *context)
{
	ChainedEvent *event = static_cast<ChainedEvent *>(context);
	event->chainRan->store(true);
	zelReturnThreadsForChainWorker(event->eventId, "Top", 0);
	event->finished->fetch_add(1);
}

void runChainedTrigger(void *context)
{
	ChainedEvent *event = static_cast<ChainedEvent *>(context);
	uint64_t *none = static_cast<uint64_t *>(malloc(sizeof(uint64_t)));
	zelScheduleChainWorker(ZelQueue_getGlobal(ZelQueuePriority_Default), event, runChainedChain, 1, 1, event->eventId,
						   "Top", 0, none, 0);
}

TEST_F(ThreadPool, ConcurrentSchedulersAndReturnsLeaveNoWorkerWaiting)
{
	constexpr int Schedulers = 6, EventsEach = 150;
	ZelQueue triggerQueue = ZelQueue_createSerial("zel.test.trigger");
	queues.push_back(triggerQueue);
	std::vector<ChainedEvent> events(Schedulers * EventsEach);
	std::vector<std::atomic<bool>> chainRan(events.size());
	std::atomic<int> finished{0};
	std::vector<std::thread> schedulers;
	for (int s = 0; s < Schedulers; ++s)
		schedulers.emplace_back([&, s] {
			for (int i = s * EventsEach; i < (s + 1) * EventsEach; ++i)
			{
				events[i] = ChainedEvent{zelGetNextEventId(), &chainRan[i], &finished};
				zelScheduleTriggerWorker(triggerQueue, &events[i], runChainedTrigger, 1, 10, events[i].eventId, "Top", 1);
			}
		});
	for (std::thread &thread : schedulers)
		thread.join();
	ASSERT_TRUE(eventually([&] { return finished.load() == int(events.size()); }))
		<< finished.load() << " of " << events.size();
	for (const std::atomic<bool> &ran : chainRan)
		EXPECT_TRUE(ran.load());
	ASSERT_TRUE(eventually([] { return ZelThreadPool_getState().availableThreads == 60; }));
	expectAllTokensReturned();
}

// A join may run on the thread that ends one of its upstream chains. Each chain waits for its
// upstream chains to finish, as generated chains do in their group waits, so a join granted while
// another upstream chain is still queued (or kept for another ending thread) blocks its thread
// until that one has run: the pool must still run every chain once and drain. Chain 2 waits for
// chains 0 and 1 and is scheduled by chain 0; chain 3 waits for chain 2 and is scheduled by it.
// Small shares keep chains queued behind each other.
constexpr int JoinChains = 4;
const std::vector<uint64_t> joinUpstream[JoinChains] = {{}, {}, {0, 1}, {2}};
constexpr int joinScheduledBy[JoinChains] = {-1, -1, 0, 2};

struct JoinEvent;

struct JoinChain
{
	JoinEvent *event;
	uint64_t index;
	ZelGroup done;
	std::atomic<int> runs{0};
};

struct JoinEvent
{
	uint64_t eventId;
	JoinChain chains[JoinChains];
	std::atomic<int> *finished;
	std::atomic<int> *unfinishedUpstream;
};

void runJoinChain(void *context);

void scheduleJoinChain(JoinChain &chain)
{
	const std::vector<uint64_t> &upstream = joinUpstream[chain.index];
	uint64_t *indices = static_cast<uint64_t *>(malloc(sizeof(uint64_t) * (upstream.size() + 1)));
	std::copy(upstream.begin(), upstream.end(), indices);
	zelScheduleChainWorker(ZelQueue_getGlobal(ZelQueuePriority_Default), &chain, runJoinChain, 1, 1,
						   chain.event->eventId, "Top", chain.index, indices, static_cast<int32_t>(upstream.size()));
}

void runJoinChain(void *context)
{
	JoinChain &chain = *static_cast<JoinChain *>(context);
	JoinEvent &event = *chain.event;
	chain.runs.fetch_add(1);
	for (uint64_t upstream : joinUpstream[chain.index])
	{
		ZelGroup_wait(event.chains[upstream].done, ZelDispatchTime_Forever);
		if (event.chains[upstream].runs.load() != 1)
			event.unfinishedUpstream->fetch_add(1);
	}
	for (int downstream = 0; downstream < JoinChains; ++downstream)
		if (joinScheduledBy[downstream] == static_cast<int>(chain.index))
			scheduleJoinChain(event.chains[downstream]);
	zelReturnThreadsForChainWorker(event.eventId, "Top", chain.index);
	ZelGroup_leave(chain.done);
	event.finished->fetch_add(1);
}

void runJoinTrigger(void *context)
{
	JoinEvent &event = *static_cast<JoinEvent *>(context);
	for (int chain = 0; chain < JoinChains; ++chain)
		if (joinUpstream[chain].empty())
			scheduleJoinChain(event.chains[chain]);
}

TEST_F(ThreadPool, JoinsHandedToEndingThreadsWaitForTheirUpstreamChainsAndEveryChainRunsOnce)
{
	constexpr int Schedulers = 4, EventsEach = 100;
	ZelQueue triggerQueue = ZelQueue_createSerial("zel.test.trigger");
	queues.push_back(triggerQueue);
	std::vector<JoinEvent> events(Schedulers * EventsEach);
	std::atomic<int> finished{0}, unfinishedUpstream{0};
	std::vector<std::thread> schedulers;
	for (int s = 0; s < Schedulers; ++s)
		schedulers.emplace_back([&, s] {
			for (int i = s * EventsEach; i < (s + 1) * EventsEach; ++i)
			{
				JoinEvent &event = events[i];
				event.eventId = zelGetNextEventId();
				for (int chain = 0; chain < JoinChains; ++chain)
				{
					event.chains[chain].event = &event;
					event.chains[chain].index = chain;
					event.chains[chain].done = ZelGroup_create();
					ZelGroup_enter(event.chains[chain].done);
				}
				event.finished = &finished;
				event.unfinishedUpstream = &unfinishedUpstream;
				zelScheduleTriggerWorker(triggerQueue, &event, runJoinTrigger, 1, 1 + i % 3, event.eventId, "Top",
										 JoinChains);
			}
		});
	for (std::thread &thread : schedulers)
		thread.join();
	ASSERT_TRUE(eventually([&] { return finished.load() == int(events.size()) * JoinChains; }))
		<< finished.load() << " of " << events.size() * JoinChains;
	EXPECT_EQ(unfinishedUpstream.load(), 0);
	for (JoinEvent &event : events)
		for (JoinChain &chain : event.chains)
		{
			EXPECT_EQ(chain.runs.load(), 1);
			ZelGroup_release(chain.done);
		}
	ASSERT_TRUE(eventually([] { return ZelThreadPool_getState().availableThreads == 60; }));
	expectAllTokensReturned();
}

// A chain scheduled while nothing waits claims its thread without the wait queue; one that finds
// its share full or its upstream chain unstarted goes to the queue, and must still be granted when
// the thread it waits for comes back at that very moment, before any pass could see it queued.
// Each event has a share of one thread and three chains, scheduled from the test's thread once
// the event's trigger worker has started: chain 1 as chain 0 is about to return its thread (chain
// 0 lingers for a different short while in each event, so either may reach the share first), and
// chain 2, which waits for chain 0, first in every other event.
struct OneThreadEvent
{
	uint64_t eventId;
	int lingering; // pause instructions chain 0 makes between announcing its return and returning
	std::atomic<bool> isReturning{false};
	std::atomic<int> running{0};
	std::atomic<int> mostRunning{0};
	std::atomic<bool> upstreamStarted{false};
	std::atomic<bool> upstreamUnstarted{false};
};

struct OneThreadChain
{
	OneThreadEvent *event;
	uint64_t index;
	std::atomic<int> runs{0};
};

void runOneThreadChain(void *context)
{
	OneThreadChain &chain = *static_cast<OneThreadChain *>(context);
	OneThreadEvent &event = *chain.event;
	int running = ++event.running;
	for (int most = event.mostRunning; running > most && !event.mostRunning.compare_exchange_weak(most, running);)
		;
	if (chain.index == 0)
		event.upstreamStarted = true;
	else if (chain.index == 2 && !event.upstreamStarted)
		event.upstreamUnstarted = true;
	chain.runs.fetch_add(1);
	// Long enough for a chain that shares the thread to overlap this one.
	for (auto until = std::chrono::steady_clock::now() + 20us; std::chrono::steady_clock::now() < until;)
		;
	--event.running;
	if (chain.index == 0)
	{
		event.isReturning = true;
		for (int pause = 0; pause < event.lingering; ++pause)
			__builtin_ia32_pause();
	}
	zelReturnThreadsForChainWorker(event.eventId, "Top", chain.index);
}

TEST_F(ThreadPool, ChainsClaimingAloneKeepToTheirShareAndUpstreamAndNoneIsLeftWaiting)
{
	constexpr int Events = 3000, Chains = 3;
	std::vector<OneThreadEvent> events(Events);
	std::vector<std::array<OneThreadChain, Chains>> chains(Events);
	std::vector<Job> triggers(Events);
	ZelQueue triggerQueue = ZelQueue_createSerial("zel.test.trigger");
	queues.push_back(triggerQueue);
	auto schedule = [&](int event, int index) {
		OneThreadChain &chain = chains[event][index];
		chain.event = &events[event];
		chain.index = index;
		uint64_t *upstream = static_cast<uint64_t *>(malloc(sizeof(uint64_t)));
		upstream[0] = 0;
		zelScheduleChainWorker(ZelQueue_getGlobal(ZelQueuePriority_Default), &chain, runOneThreadChain, 1, 1,
							   events[event].eventId, "Top", index, upstream, index == 2 ? 1 : 0);
	};
	// Nothing else schedules meanwhile, so no later pass could grant a chain that was lost.
	auto soon = [](const std::function<bool()> &condition) {
		for (auto until = std::chrono::steady_clock::now() + 5s; !condition();)
			if (std::chrono::steady_clock::now() > until)
				return false;
			else
				std::this_thread::yield();
		return true;
	};
	for (int i = 0; i < Events; ++i)
	{
		events[i].eventId = triggers[i].eventId = zelGetNextEventId();
		events[i].lingering = (i * 37) % 64;
		triggers[i].returnsThreads = false;
		zelScheduleTriggerWorker(triggerQueue, &triggers[i], runJob, 1, 1, events[i].eventId, "Top", Chains);
		ASSERT_TRUE(soon([&] { return triggers[i].hasStarted(); }));
		if (i % 2 == 0)
			schedule(i, 2);
		schedule(i, 0);
		ASSERT_TRUE(soon([&] { return events[i].isReturning.load(); }));
		schedule(i, 1);
		ASSERT_TRUE(soon([&] { return chains[i][1].runs == 1; })) << "event " << i << ": chain 1 left waiting";
		if (i % 2 == 1)
			schedule(i, 2);
		ASSERT_TRUE(soon([&] { return chains[i][2].runs == 1; })) << "event " << i << ": chain 2 left waiting";
	}
	ASSERT_TRUE(eventually([] { return ZelThreadPool_getState().availableThreads == 60; }));
	for (int i = 0; i < Events; ++i)
	{
		for (const OneThreadChain &chain : chains[i])
			EXPECT_EQ(chain.runs.load(), 1) << "event " << i << ", chain " << chain.index;
		EXPECT_EQ(events[i].mostRunning.load(), 1) << "event " << i;
		EXPECT_FALSE(events[i].upstreamUnstarted) << "event " << i;
	}
	expectAllTokensReturned();
}

using ThreadPoolDeathTest = ThreadPool;

TEST_F(ThreadPoolDeathTest, ReturningThreadsThatNobodyHoldsIsAFatalLogicError)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(zelReturnThreadsForTriggerWorker(~0ull - 7), "Couldn't find worker in thread pool to return its threads.");
	EXPECT_DEATH(zelReturnThreadsForChainWorker(~0ull - 7, "Top", 0),
				 "Couldn't find worker in thread pool to return its threads.");
	EXPECT_DEATH(zelGrantThreadsToSubcomposition(~0ull - 7, "Top", 0, "Top__Sub"),
				 "Couldn't find worker in thread pool to get its claimed threads.");
}

TEST(EventIdentifiers, AreUniqueAndIncreasingAcrossThreads)
{
	uint64_t before = zelLastEventId;
	std::vector<std::vector<uint64_t>> taken(8);
	std::vector<std::thread> threads;
	for (auto &ids : taken)
		threads.emplace_back([&ids] {
			for (int i = 0; i < 2000; ++i)
				ids.push_back(zelGetNextEventId());
		});
	for (std::thread &thread : threads)
		thread.join();

	std::set<uint64_t> all;
	for (const auto &ids : taken)
	{
		EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
		all.insert(ids.begin(), ids.end());
	}
	EXPECT_EQ(all.size(), 16000u);
	EXPECT_EQ(*all.begin(), before + 1);
	EXPECT_EQ(*all.rbegin(), zelLastEventId);
	EXPECT_NE(*all.begin(), 0u);
}

TEST(Hash, IsSdbmOverSignedBytes)
{
	struct Case
	{
		const char *text;
		uint64_t expected;
	} cases[] = {
		{"", 0},
		{"abc", 417419622498ull},
		{"Top", 361478500885ull},
		{"\x80", static_cast<uint64_t>(-128)},
		{"a\xff", 97ull * 65599 - 1},
	};
	for (const Case &c : cases)
		EXPECT_EQ(hash(c.text), c.expected) << c.text;
}

}
