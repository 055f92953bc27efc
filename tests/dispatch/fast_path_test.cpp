/* The hand-offs that skip a thread wake: work handed over to the ending pool thread, a serial
 * queue passed straight to the next sync caller, idle pool threads and waiters that watch before
 * they sleep. Each is stressed for lost wake-ups and lost items. */
#include "tests/dispatch/helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct HandOver
{
	std::atomic<int> ran{0};
	std::atomic<int> left;
	Semaphore done;
	ZelSemaphore waitedFor = nullptr; /* handed over, then waited on by the item that handed it */
	std::atomic<int> waitsLeft;
	Semaphore waitsDone;
	explicit HandOver(int items) : left(items), waitsLeft(items) {}
};

void countHandedOver(void *context)
{
	auto *h = static_cast<HandOver *>(context);
	h->ran.fetch_add(1);
	if (h->waitedFor)
		ZelSemaphore_signal(h->waitedFor);
	if (h->left.fetch_sub(1) == 1)
		h->done.signal();
}

void handOverTwice(void *context)
{
	/* The second is over the limit of one and goes to the pool as usual. */
	ZelQueue global = ZelQueue_getGlobal(ZelQueuePriority_Default);
	ZelQueue_asyncOnReturn(global, context, countHandedOver);
	ZelQueue_asyncOnReturn(global, context, countHandedOver);
}

void handOverThenWait(void *context)
{
	auto *h = static_cast<HandOver *>(context);
	ZelQueue_asyncOnReturn(ZelQueue_getGlobal(ZelQueuePriority_Default), context, countHandedOver);
	/* It would never come if the handed-over item waited for this one to return. */
	EXPECT_EQ(ZelSemaphore_wait(h->waitedFor, hangDeadline()), 0);
	if (h->waitsLeft.fetch_sub(1) == 1)
		h->waitsDone.signal();
}

TEST(HandOver, EveryHandedOverItemRunsOnceFromGlobalAndSerialItemsAndOffThePool)
{
	constexpr int Items = 2000;
	HandOver h(Items * 2 + 100);
	ZelQueue serial = ZelQueue_createSerial("test.handover");
	std::vector<std::thread> producers;
	for (ZelQueue queue : {ZelQueue_getGlobal(ZelQueuePriority_Default), serial})
		producers.emplace_back([&h, queue] {
			for (int i = 0; i < Items / 2; ++i)
				ZelQueue_async(queue, &h, handOverTwice);
		});
	/* Off the pool it is a plain async. */
	for (int i = 0; i < 100; ++i)
		ZelQueue_asyncOnReturn(ZelQueue_getGlobal(ZelQueuePriority_Default), &h, countHandedOver);
	for (std::thread &t : producers)
		t.join();
	ASSERT_TRUE(h.done.wait());
	EXPECT_EQ(h.ran.load(), Items * 2 + 100);
	ZelQueue_release(serial);
}

TEST(HandOver, AnItemThatWaitsForWhatItHandedOverDoesNotDeadlock)
{
	constexpr int Items = 200;
	HandOver h(Items);
	h.waitedFor = ZelSemaphore_create(0);
	for (int i = 0; i < Items; ++i)
		ZelQueue_async(ZelQueue_getGlobal(ZelQueuePriority_Default), &h, handOverThenWait);
	ASSERT_TRUE(h.done.wait());
	ASSERT_TRUE(h.waitsDone.wait());
	EXPECT_EQ(h.ran.load(), Items);
	ZelSemaphore_release(h.waitedFor);
}

/* A serial item that hands work over yields its thread; the items taken with it go back in front,
 * so the queue keeps its order and runs one item at a time. */
TEST(HandOver, FromSerialItemsKeepsTheQueuesOrder)
{
	constexpr int Items = 3000;
	ZelQueue queue = ZelQueue_createSerial("test.handover.order");
	std::atomic<int> inside{0}, overlaps{0}, disorders{0};
	int last = -1; /* touched only by queue items */
	HandOver h(Items / 3);
	for (int i = 0; i < Items; ++i)
		ZelQueue_async(queue, [&, i] {
			if (inside.fetch_add(1) != 0)
				++overlaps;
			if (last != i - 1)
				++disorders;
			last = i;
			if (i % 3 == 0)
				ZelQueue_asyncOnReturn(ZelQueue_getGlobal(ZelQueuePriority_Default), &h, countHandedOver);
			inside.fetch_sub(1);
		});
	ASSERT_TRUE(h.done.wait());
	ZelQueue_sync(queue, [] {});
	EXPECT_EQ(last, Items - 1);
	EXPECT_EQ(overlaps.load(), 0);
	EXPECT_EQ(disorders.load(), 0);
	ZelQueue_release(queue);
}

TEST(SerialQueue, SyncCallersRacingAsyncItemsAllRunInTurn)
{
	constexpr int Callers = 6, Rounds = 500;
	ZelQueue queue = ZelQueue_createSerial("test.sync.handoff");
	std::atomic<int> inside{0}, overlaps{0};
	int counter = 0; /* touched only by queue items */
	auto item = [&] {
		if (inside.fetch_add(1) != 0)
			++overlaps;
		++counter;
		inside.fetch_sub(1);
	};
	std::vector<std::thread> callers;
	for (int c = 0; c < Callers; ++c)
		callers.emplace_back([&, c] {
			for (int i = 0; i < Rounds; ++i)
				if ((i + c) % 3 == 0)
					ZelQueue_async(queue, item);
				else
					ZelQueue_sync(queue, item);
		});
	for (std::thread &t : callers)
		t.join();
	ZelQueue_sync(queue, [] {});
	EXPECT_EQ(counter, Callers * Rounds);
	EXPECT_EQ(overlaps.load(), 0);
	ZelQueue_release(queue);
}

/* Gaps between a waiter starting to wait and the wake it waits for, on both sides of the windows
 * in which idle pool threads and waiters watch before they sleep (tens of microseconds), so wakes
 * land while watching, while going to sleep and while asleep. */
const std::chrono::microseconds watchGaps[] = {std::chrono::microseconds(0),   std::chrono::microseconds(2),
											   std::chrono::microseconds(15),  std::chrono::microseconds(19),
											   std::chrono::microseconds(21),  std::chrono::microseconds(45),
											   std::chrono::microseconds(55),  std::chrono::microseconds(120),
											   std::chrono::microseconds(400)};
constexpr int WatchRounds = 60;

/* A lost wake-up of an idle pool thread would leave the item queued until that thread retires
 * (seconds); of a waiter, until its deadline. Neither may happen. */
TEST(Watching, WorkArrivingAroundTheIdleWindowAlwaysRuns)
{
	ZelQueue serial = ZelQueue_createSerial("test.watch");
	Semaphore ran;
	auto signal = [](void *context) { static_cast<Semaphore *>(context)->signal(); };
	for (int round = 0; round < WatchRounds; ++round)
		for (std::chrono::microseconds gap : watchGaps)
			for (ZelQueue queue : {ZelQueue_getGlobal(ZelQueuePriority_Default), serial})
			{
				std::this_thread::sleep_for(gap);
				ZelQueue_async(queue, &ran, signal);
				ASSERT_TRUE(ran.wait(msFromNow(3000))) << "gap " << gap.count() << " us";
			}
	ZelQueue_release(serial);
}

/* Producers off the pool and items on it add work at once while pool threads take, watch, go to
 * sleep and wake: each item must run without waiting for a thread to retire. */
TEST(Watching, WorkAddedFromManyThreadsAtOnceAroundTheIdleWindowAlwaysRuns)
{
	constexpr int Producers = 4, ItemsEach = 3;
	ZelQueue global = ZelQueue_getGlobal(ZelQueuePriority_Default);
	Countdown round;
	/* Every other item adds its follow-up from the pool thread that runs it. */
	auto addFollowUp = [](void *context) {
		ZelQueue_async(ZelQueue_getGlobal(ZelQueuePriority_Default), context, Countdown::arriveAt);
	};
	std::atomic<int> go{0};
	std::atomic<bool> stop{false};
	std::vector<std::thread> producers;
	for (int p = 0; p < Producers; ++p)
		producers.emplace_back([&, p] {
			for (int seen = 0;; ++seen)
			{
				while (go.load() == seen && !stop)
					__builtin_ia32_pause();
				if (stop)
					return;
				for (int i = 0; i < ItemsEach; ++i)
					ZelQueue_async(global, &round, (p + i) % 2 ? Countdown::arriveAt : +addFollowUp);
			}
		});
	for (int r = 0; r < WatchRounds; ++r)
		for (std::chrono::microseconds gap : watchGaps)
		{
			std::this_thread::sleep_for(gap);
			round.left = Producers * ItemsEach;
			go.fetch_add(1);
			ASSERT_TRUE(round.done.wait(msFromNow(3000))) << "gap " << gap.count() << " us";
		}
	stop = true;
	for (auto &t : producers)
		t.join();
}

TEST(Watching, WaitersWokenAroundTheirWatchWindowAllWake)
{
	Semaphore semaphore, back;
	ZelGroup group = ZelGroup_create();
	ZelQueue serial = ZelQueue_createSerial("test.watch.sync");
	std::atomic<std::chrono::microseconds::rep> gapNow{0};
	/* The other side: each round it signals, leaves the group or ends the serial item after the gap. */
	std::thread other([&] {
		for (int round = 0; round < WatchRounds; ++round)
			for (std::chrono::microseconds gap : watchGaps)
			{
				gapNow = gap.count();
				ASSERT_TRUE(back.wait());
				std::this_thread::sleep_for(gap);
				semaphore.signal();
				ASSERT_TRUE(back.wait());
				std::this_thread::sleep_for(gap);
				ZelGroup_leave(group);
				ASSERT_TRUE(back.wait());
				ZelQueue_sync(serial, [&] { std::this_thread::sleep_for(gap); });
			}
	});
	for (int round = 0; round < WatchRounds; ++round)
		for (size_t g = 0; g < std::size(watchGaps); ++g)
		{
			back.signal();
			ASSERT_TRUE(semaphore.wait(msFromNow(3000))) << "semaphore, gap " << gapNow.load() << " us";
			ZelGroup_enter(group);
			back.signal();
			ASSERT_EQ(ZelGroup_wait(group, msFromNow(3000)), 0) << "group, gap " << gapNow.load() << " us";
			back.signal();
			/* Racing the other side's item for the queue: whoever comes second waits its turn. */
			ZelQueue_sync(serial, [] {});
		}
	other.join();
	ZelQueue_sync(serial, [] {});
	ZelGroup_release(group);
	ZelQueue_release(serial);
}

/* Items that a pool item queues must all get threads of their own while it still runs, or once it
 * has gone on to take one of them itself: the wakes that bring those threads pass from woken thread
 * to woken thread, and a thread coming straight from an item passes none on. Each queued item
 * holds its thread until all have started (waiting outside the library, so the pool sees a busy
 * thread), so a lost wake leaves one queued while a thread sleeps, and the round fails. */
struct Fan
{
	int width;
	std::atomic<int> started{0};
	Countdown ended;
	bool isQueuerLingering = false;
	std::atomic<int> allStartedFailures{0};
};

bool allStartedSoon(Fan &fan)
{
	for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3); fan.started < fan.width;)
		if (std::chrono::steady_clock::now() > until)
			return false;
		else
			std::this_thread::sleep_for(std::chrono::microseconds(20));
	return true;
}

void holdUntilAllStarted(void *context)
{
	Fan &fan = *static_cast<Fan *>(context);
	++fan.started;
	if (!allStartedSoon(fan))
		fan.allStartedFailures.fetch_add(1);
	fan.ended.arrive();
}

void queueFan(void *context)
{
	Fan &fan = *static_cast<Fan *>(context);
	for (int i = 0; i < fan.width; ++i)
		ZelQueue_async(ZelQueue_getGlobal(ZelQueuePriority_Default), &fan, holdUntilAllStarted);
	if (fan.isQueuerLingering && !allStartedSoon(fan))
		fan.allStartedFailures.fetch_add(1);
	fan.ended.arrive();
}

TEST(Wakes, ItemsQueuedByAPoolItemAllGetThreadsWhileItRunsOrAfterItReturns)
{
	/* More than the pool may run at once would wait for the pool's watch to add threads. */
	const int width = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 5u)) - 1;
	for (int round = 0; round < WatchRounds; ++round)
		for (std::chrono::microseconds gap : watchGaps)
			for (bool isQueuerLingering : {false, true})
			{
				std::this_thread::sleep_for(gap);
				Fan fan;
				fan.width = width;
				fan.isQueuerLingering = isQueuerLingering;
				fan.ended.left = width + 1;
				ZelQueue_async(ZelQueue_getGlobal(ZelQueuePriority_Default), &fan, queueFan);
				ASSERT_TRUE(fan.ended.done.wait(msFromNow(10000)));
				ASSERT_EQ(fan.allStartedFailures.load(), 0)
					<< "gap " << gap.count() << " us, " << (isQueuerLingering ? "queuer still running" : "queuer returned");
			}
}

/* A deadline inside the watch window ends the wait at the deadline, and takes nothing. */
TEST(Watching, DeadlinesShorterThanTheWatchWindowAreKept)
{
	Semaphore semaphore;
	ZelGroup group = ZelGroup_create();
	ZelGroup_enter(group);
	for (int round = 0; round < 200; ++round)
	{
		ZelDispatchTime deadline = ZelDispatch_time(ZelDispatchTime_Now, 5000);
		EXPECT_NE(ZelSemaphore_wait(semaphore.s, deadline), 0);
		EXPECT_GE(ZelDispatch_now(), deadline);
		deadline = ZelDispatch_time(ZelDispatchTime_Now, 5000);
		EXPECT_NE(ZelGroup_wait(group, deadline), 0);
		EXPECT_GE(ZelDispatch_now(), deadline);
	}
	semaphore.signal();
	EXPECT_TRUE(semaphore.wait(ZelDispatchTime_Now));
	EXPECT_FALSE(semaphore.wait(ZelDispatchTime_Now));
	ZelGroup_leave(group);
	EXPECT_EQ(ZelGroup_wait(group, ZelDispatchTime_Now), 0);
	ZelGroup_release(group);
}

} // namespace
