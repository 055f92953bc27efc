/* The main queue: items run only where the loop drains them, a background sync runs on the
 * draining thread, wakes are never lost, and the wake hook fires on every enqueue and wake. */
#include "tests/dispatch/helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class MainQueue : public testing::Test
{
protected:
	/* Starts every test with no stale wake and no leftover items. */
	void SetUp() override
	{
		while (ZelMainQueue_wait(ZelDispatchTime_Now))
			ZelMainQueue_drain();
	}
	void TearDown() override { ZelMainQueue_setWakeHandler(nullptr); }

	/* The event loop's pattern: drain, then sleep until something arrives, until `done`. */
	template<typename Done>
	static void pumpUntil(Done done)
	{
		for (;;)
		{
			ZelMainQueue_drain();
			if (done())
				return;
			ASSERT_TRUE(ZelMainQueue_wait(hangDeadline()));
		}
	}
};

TEST_F(MainQueue, BackgroundSyncRunsOnTheDrainingThread)
{
	const std::thread::id mainThread = std::this_thread::get_id();
	constexpr int Calls = 200;
	std::atomic<int> onMain{0}, labelled{0};
	std::atomic<bool> done{false};
	auto call = [&] {
		ZelQueue_sync(ZelQueue_getMain(), [&] {
			if (std::this_thread::get_id() == mainThread)
				++onMain;
			if (std::string(ZelQueue_getCurrentLabel()) == ZelQueue_getLabel(ZelQueue_getMain()))
				++labelled;
		});
	};
	/* One caller on a plain thread, one on a pool thread (how the runtime calls it). */
	std::thread plain([&] {
		for (int i = 0; i < Calls; ++i)
			call();
	});
	Semaphore poolDone;
	ZelQueue_async(ZelQueue_getGlobal(ZelQueuePriority_Default), [&] {
		for (int i = 0; i < Calls; ++i)
			call();
		poolDone.signal();
	});
	std::thread joiner([&] {
		plain.join();
		poolDone.wait();
		done = true;
		ZelMainQueue_wake();
	});
	pumpUntil([&] { return done.load(); });
	joiner.join();
	EXPECT_EQ(onMain.load(), 2 * Calls);
	EXPECT_EQ(labelled.load(), 2 * Calls);
}

TEST_F(MainQueue, WakeBeforeWaitIsKeptOnce)
{
	ZelMainQueue_wake();
	EXPECT_TRUE(ZelMainQueue_wait(hangDeadline()));
	EXPECT_FALSE(ZelMainQueue_wait(ZelDispatchTime_Now)) << "a wake is consumed by one wait";
	EXPECT_FALSE(ZelMainQueue_wait(msFromNow(5)));
}

TEST_F(MainQueue, BreakIssuedAtAnyMomentEndsTheLoop)
{
	/* The loop checks a break flag before each wait; a wake landing between the check and the
	 * wait must still end that wait. A lost wake would hang until the deadline. */
	for (int round = 0; round < 300; ++round)
	{
		std::atomic<bool> stop{false};
		std::thread breaker([&] {
			if (round % 3)
				std::this_thread::yield();
			stop = true;
			ZelMainQueue_wake();
		});
		bool timedOut = false;
		while (!stop)
			if (!ZelMainQueue_wait(hangDeadline()))
				timedOut = true;
		breaker.join();
		ASSERT_FALSE(timedOut) << "round " << round;
		ZelMainQueue_wait(ZelDispatchTime_Now); /* consume a wake the loop did not need */
	}
}

TEST_F(MainQueue, DrainRunsWhatWasQueuedBeforeInOrder)
{
	std::vector<int> order;
	ZelQueue main = ZelQueue_getMain();
	ZelQueue_async(main, [&] {
		order.push_back(1);
		ZelQueue_async(main, [&] { order.push_back(3); });
	});
	ZelQueue_async(main, [&] { order.push_back(2); });
	EXPECT_EQ(ZelMainQueue_drain(), 2u);
	EXPECT_EQ(order, (std::vector<int>{1, 2}));
	EXPECT_TRUE(ZelMainQueue_wait(ZelDispatchTime_Now));
	EXPECT_EQ(ZelMainQueue_drain(), 1u);
	EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
	EXPECT_EQ(ZelMainQueue_drain(), 0u);
}

TEST_F(MainQueue, NestedDrainKeepsOrder)
{
	std::vector<int> order;
	ZelQueue main = ZelQueue_getMain();
	ZelQueue_async(main, [&] {
		order.push_back(1);
		ZelMainQueue_drain(); /* a nested loop pass, as a modal panel runs one */
	});
	ZelQueue_async(main, [&] { order.push_back(2); });
	ZelQueue_async(main, [&] { order.push_back(3); });
	EXPECT_EQ(ZelMainQueue_drain(), 1u);
	EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

ZelSemaphore wakeCalls = ZelSemaphore_create(0);

TEST_F(MainQueue, WakeHandlerHearsEveryEnqueueAndWake)
{
	ZelMainQueue_setWakeHandler([] { ZelSemaphore_signal(wakeCalls); });
	ZelQueue_async(ZelQueue_getMain(), [] {});
	std::atomic<bool> afterRan{false};
	ZelQueue_after(msFromNow(1), ZelQueue_getMain(), [&] { afterRan = true; });
	ZelMainQueue_wake();
	std::atomic<bool> done{false};
	std::thread t([&] {
		ZelQueue_sync(ZelQueue_getMain(), [] {});
		done = true;
		ZelMainQueue_wake();
	});
	pumpUntil([&] { return done && afterRan; });
	t.join();
	/* The hook runs after the item is queued, so it may trail the item's run a little. */
	for (int call = 0; call < 5; ++call)
		EXPECT_EQ(ZelSemaphore_wait(wakeCalls, hangDeadline()), 0) << "call " << call;
	ZelMainQueue_setWakeHandler(nullptr);
	ZelMainQueue_wake();
	EXPECT_NE(ZelSemaphore_wait(wakeCalls, ZelDispatchTime_Now), 0);
}

} // namespace
