/* Semaphores, groups and dispatch time: deadlines that pass, counts that hand over between
 * threads, and group notifications that wait for every member. */
#include "tests/dispatch/helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(DispatchTime, ClampsAtTheSentinels)
{
	ZelDispatchTime before = ZelDispatch_now();
	ZelDispatchTime soon = ZelDispatch_time(ZelDispatchTime_Now, 1000);
	EXPECT_GE(soon, before + 1000);
	EXPECT_LE(soon, ZelDispatch_now() + 1000);
	EXPECT_EQ(ZelDispatch_time(ZelDispatchTime_Forever, -5), ZelDispatchTime_Forever);
	EXPECT_EQ(ZelDispatch_time(soon, INT64_MAX), ZelDispatchTime_Forever);
	EXPECT_EQ(ZelDispatch_time(1000, -400), 600u);
	EXPECT_EQ(ZelDispatch_time(1000, -5000), 1u) << "a past time, not the Now sentinel";
}

TEST(Semaphore, CountsAndDeadlines)
{
	Semaphore s(2);
	EXPECT_TRUE(s.wait(ZelDispatchTime_Now));
	EXPECT_TRUE(s.wait(ZelDispatchTime_Now));
	EXPECT_FALSE(s.wait(ZelDispatchTime_Now));
	ZelDispatchTime deadline = msFromNow(20);
	EXPECT_FALSE(s.wait(deadline));
	EXPECT_GE(ZelDispatch_now(), deadline) << "a timed wait does not give up early";
	EXPECT_FALSE(s.wait(1)) << "a deadline in the past is a try";
	s.signal();
	EXPECT_TRUE(s.wait(deadline));
}

TEST(Semaphore, WakesAWaiterOnAnotherThread)
{
	Semaphore s;
	std::thread t([&] { s.signal(); });
	EXPECT_TRUE(s.wait());
	t.join();
}

TEST(Semaphore, PingPongHandsOverEveryCount)
{
	constexpr int Rounds = 5000;
	Semaphore ping, pong;
	int value = 0; /* handed back and forth; the semaphores order every access */
	std::thread t([&] {
		for (int i = 0; i < Rounds; ++i)
		{
			ASSERT_TRUE(ping.wait());
			++value;
			pong.signal();
		}
	});
	for (int i = 0; i < Rounds; ++i)
	{
		ping.signal();
		ASSERT_TRUE(pong.wait());
	}
	t.join();
	EXPECT_EQ(value, Rounds);
}

TEST(Semaphore, ReleasedRightAfterTheWaiterWakes)
{
	/* A waiter that frees the semaphore at once must not race the signalling thread. */
	for (int i = 0; i < 500; ++i)
	{
		ZelSemaphore s = ZelSemaphore_create(0);
		std::thread t([s] { ZelSemaphore_signal(s); });
		EXPECT_EQ(ZelSemaphore_wait(s, hangDeadline()), 0);
		ZelSemaphore_release(s);
		t.join();
	}
}

TEST(Group, NotifyRunsOnceEveryMemberHasLeft)
{
	ZelGroup group = ZelGroup_create();
	ZelQueue queue = ZelQueue_createSerial("test.group");
	std::atomic<int> finished{0};
	int seenAtNotify = -1;
	Semaphore notified;
	constexpr int Members = 50;
	ZelGroup_enter(group); /* held until the notification is registered */
	for (int i = 0; i < Members; ++i)
		ZelGroup_async(group, ZelQueue_getGlobal(ZelQueuePriority_Default), [&] {
			std::this_thread::yield();
			++finished;
		});
	ZelGroup_notify(group, queue, [&] {
		seenAtNotify = finished;
		EXPECT_STREQ(ZelQueue_getCurrentLabel(), "test.group");
		notified.signal();
	});
	ZelGroup_leave(group);
	ZelGroup_release(group); /* members and the pending notification keep the group */
	ASSERT_TRUE(notified.wait());
	EXPECT_EQ(seenAtNotify, Members);
	ZelQueue_release(queue);
}

TEST(Group, WaitAndNotifyOnAnEmptyGroup)
{
	ZelGroup group = ZelGroup_create();
	EXPECT_EQ(ZelGroup_wait(group, ZelDispatchTime_Now), 0);
	Semaphore notified;
	ZelGroup_notify(group, ZelQueue_getGlobal(ZelQueuePriority_Default), [&] { notified.signal(); });
	EXPECT_TRUE(notified.wait());
	ZelGroup_enter(group);
	EXPECT_NE(ZelGroup_wait(group, ZelDispatchTime_Now), 0);
	EXPECT_NE(ZelGroup_wait(group, msFromNow(10)), 0);
	std::thread t([group] { ZelGroup_leave(group); });
	EXPECT_EQ(ZelGroup_wait(group, hangDeadline()), 0);
	t.join();
	ZelGroup_release(group);
}

TEST(Group, WaitFromPoolItemsThatNeedMorePoolThreads)
{
	/* Each outer item waits on a group of inner items: the pool must grow past the waiters. */
	constexpr int Outer = 40;
	ZelGroup outer = ZelGroup_create();
	std::atomic<int> inner{0};
	for (int i = 0; i < Outer; ++i)
		ZelGroup_async(outer, ZelQueue_getGlobal(ZelQueuePriority_Default), [&] {
			ZelGroup g = ZelGroup_create();
			for (int k = 0; k < 4; ++k)
				ZelGroup_async(g, ZelQueue_getGlobal(ZelQueuePriority_Background), [&] { ++inner; });
			EXPECT_EQ(ZelGroup_wait(g, hangDeadline()), 0);
			ZelGroup_release(g);
		});
	EXPECT_EQ(ZelGroup_wait(outer, hangDeadline()), 0);
	EXPECT_EQ(inner.load(), Outer * 4);
	ZelGroup_release(outer);
}

} // namespace
