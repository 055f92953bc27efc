/* Timers and delayed items: a slow handler builds no backlog and never overlaps itself, the cancel
 * handler runs once and only after a running handler returns, and after() keeps deadline order. */
#include "tests/dispatch/helpers.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int64_t Ms = ZelDispatch_NsecPerMsec;

/* A timer on a serial queue or on a global (concurrent) one, where a firing or a cancel handler
 * that ran too early would overlap the running handler; with counters its handlers keep. */
struct TimerFixture : testing::TestWithParam<bool>
{
	ZelQueue serial = ZelQueue_createSerial("test.timer");
	ZelQueue queue = GetParam() ? ZelQueue_getGlobal(ZelQueuePriority_High) : serial;
	ZelTimer timer = ZelTimer_create(queue, ZelTimer_Strict);
	std::atomic<int> firings{0}, inside{0}, overlaps{0}, cancels{0};
	std::atomic<bool> handlerRunning{false}, cancelledWhileRunning{false}, cancelOnQueue{true};
	Semaphore cancelled;

	void TearDown() override
	{
		ZelTimer_release(timer);
		ZelQueue_release(serial);
	}

	void countCancel()
	{
		ZelTimer_setCancelHandler(timer, [this] {
			if (handlerRunning)
				cancelledWhileRunning = true;
			if (std::string(ZelQueue_getCurrentLabel()) != ZelQueue_getLabel(queue))
				cancelOnQueue = false;
			++cancels;
			cancelled.signal();
		});
	}

	/* Waits for the cancel handler, then gives a wrong second run time to show up. */
	void expectOneCancelAfterHandlers()
	{
		ASSERT_TRUE(cancelled.wait());
		ZelQueue_sync(queue, [] {});
		std::this_thread::sleep_for(5ms);
		ZelQueue_sync(queue, [] {});
		EXPECT_EQ(cancels.load(), 1);
		EXPECT_FALSE(cancelledWhileRunning);
		EXPECT_TRUE(cancelOnQueue);
	}
};

TEST_P(TimerFixture, SlowHandlerBuildsNoBacklog)
{
	/* Four firings block 50 ms each, then the handler turns quick. Firings owed meanwhile must have
	 * collapsed: a backlog would now pour out far faster than one per millisecond. */
	constexpr int Slow = 4;
	std::vector<ZelDispatchTime> quick; /* touched only on the timer's queue */
	std::atomic<ZelDispatchTime> slowEnded{0};
	Semaphore slowDone;
	ZelTimer_setEventHandler(timer, [&] {
		if (inside.fetch_add(1) != 0)
			++overlaps;
		if (++firings <= Slow)
		{
			std::this_thread::sleep_for(50ms);
			if (firings == Slow)
			{
				slowEnded = ZelDispatch_now();
				slowDone.signal();
			}
		}
		else
			quick.push_back(ZelDispatch_now());
		inside.fetch_sub(1);
	});
	countCancel();
	ZelTimer_set(timer, ZelDispatchTime_Now, 1 * Ms, 0);
	ZelTimer_resume(timer);
	ASSERT_TRUE(slowDone.wait());
	std::this_thread::sleep_for(30ms);
	ZelTimer_cancel(timer);
	ZelDispatchTime stopped = ZelDispatch_now();
	ASSERT_TRUE(cancelled.wait());
	/* One firing may follow the last slow one at once, then one per elapsed millisecond. */
	int64_t quickPhase = (int64_t)(stopped - slowEnded);
	EXPECT_LE((int64_t)quick.size(), quickPhase / Ms + 2) << "over " << quickPhase / Ms << " ms";
	EXPECT_EQ(overlaps.load(), 0);
	EXPECT_TRUE(ZelTimer_isCancelled(timer));
}

TEST_P(TimerFixture, CancelWaitsForTheRunningHandler)
{
	Semaphore entered, proceed;
	ZelTimer_setEventHandler(timer, [&] {
		handlerRunning = true;
		++firings;
		entered.signal();
		proceed.wait();
		handlerRunning = false;
	});
	countCancel();
	ZelTimer_set(timer, ZelDispatchTime_Now, 1 * Ms, 0);
	ZelTimer_resume(timer);
	ASSERT_TRUE(entered.wait());
	ZelTimer_cancel(timer);
	ZelTimer_cancel(timer); /* a second cancel changes nothing */
	EXPECT_TRUE(ZelTimer_isCancelled(timer));
	EXPECT_FALSE(cancelled.wait(msFromNow(20))) << "cancel handler ran while the handler was running";
	proceed.signal();
	expectOneCancelAfterHandlers();
	EXPECT_EQ(firings.load(), 1);
}

TEST_P(TimerFixture, CancelFromInsideItsOwnHandler)
{
	ZelTimer_setEventHandler(timer, [this] {
		handlerRunning = true;
		++firings;
		ZelTimer_cancel(timer);
		std::this_thread::sleep_for(10ms);
		handlerRunning = false;
	});
	countCancel();
	ZelTimer_set(timer, ZelDispatchTime_Now, 1 * Ms, 0);
	ZelTimer_resume(timer);
	expectOneCancelAfterHandlers();
	EXPECT_EQ(firings.load(), 1);
}

/* A handler that keeps returning quickly may fire on the scheduler thread instead of waking a
 * pool thread (on a global queue only); one slow firing sends it back to the queue's threads. The
 * label, the one-at-a-time rule and the cancel handler (from inside an inline firing) hold. */
TEST_P(TimerFixture, QuickFiringsOffThePoolKeepEveryGuarantee)
{
	constexpr int QuickBefore = 30, SlowAt = 31, Last = 60;
	std::vector<std::string> threads(Last + 1); /* each firing's slot is its own */
	std::atomic<bool> wrongLabel{false};
	ZelTimer_setEventHandler(timer, [&] {
		if (inside.fetch_add(1) != 0)
			++overlaps;
		int firing = ++firings;
		char name[16] = "";
		pthread_getname_np(pthread_self(), name, sizeof name);
		if (firing <= Last)
			threads[firing] = name;
		if (std::string(ZelQueue_getCurrentLabel()) != ZelQueue_getLabel(queue))
			wrongLabel = true;
		if (firing == SlowAt)
			std::this_thread::sleep_for(2ms);
		if (firing == Last)
			ZelTimer_cancel(timer);
		inside.fetch_sub(1);
	});
	countCancel();
	ZelTimer_set(timer, ZelDispatchTime_Now, 1 * Ms, 0);
	ZelTimer_resume(timer);
	expectOneCancelAfterHandlers();
	EXPECT_EQ(firings.load(), Last);
	EXPECT_EQ(overlaps.load(), 0);
	EXPECT_FALSE(wrongLabel);
	/* Which firings were quick enough depends on the machine's load; that some were is certain. */
	auto onScheduler = [&](int from, int to) {
		return std::count(threads.begin() + from, threads.begin() + to + 1, std::string("zel.timers"));
	};
	EXPECT_EQ(onScheduler(1, QuickBefore) > 0, GetParam());
	EXPECT_NE(threads[SlowAt + 1], "zel.timers");
	EXPECT_EQ(onScheduler(SlowAt + 1, Last) > 0, GetParam());
}

TEST_P(TimerFixture, CancelOfAnIdleOrNeverStartedTimer)
{
	countCancel();
	ZelTimer_setEventHandler(timer, [this] { ++firings; });
	ZelTimer_set(timer, msFromNow(10 * 1000), 0, 0);
	ZelTimer_resume(timer);
	ZelTimer_cancel(timer);
	expectOneCancelAfterHandlers();
	EXPECT_EQ(firings.load(), 0);
}

TEST_P(TimerFixture, ReleaseCancelsARunningTimer)
{
	Semaphore entered;
	ZelTimer_setEventHandler(timer, [&] {
		handlerRunning = true;
		entered.signal();
		std::this_thread::sleep_for(10ms);
		handlerRunning = false;
	});
	countCancel();
	ZelTimer_set(timer, ZelDispatchTime_Now, 1 * Ms, 0);
	ZelTimer_resume(timer);
	ASSERT_TRUE(entered.wait());
	ZelTimer_release(timer);
	timer = ZelTimer_create(queue, 0); /* for TearDown */
	expectOneCancelAfterHandlers();
}

TEST_P(TimerFixture, OneShotFiresOnceAtItsStart)
{
	Semaphore fired;
	ZelDispatchTime start = msFromNow(15);
	std::atomic<ZelDispatchTime> firedAt{0};
	ZelTimer_setEventHandler(timer, [&] {
		firedAt = ZelDispatch_now();
		++firings;
		fired.signal();
	});
	ZelTimer_set(timer, start, 0, 0);
	std::this_thread::sleep_for(20ms);
	EXPECT_EQ(firings.load(), 0) << "a timer stays suspended until resumed";
	ZelTimer_resume(timer);
	ASSERT_TRUE(fired.wait());
	std::this_thread::sleep_for(20ms);
	ZelQueue_sync(queue, [] {});
	EXPECT_EQ(firings.load(), 1);
	EXPECT_GE(firedAt.load(), start);
}

INSTANTIATE_TEST_SUITE_P(Queue, TimerFixture, testing::Bool(),
	[](const auto &info) { return std::string(info.param ? "Global" : "Serial"); });

TEST(After, RunsAtTheDeadlineInDeadlineOrder)
{
	ZelQueue queue = ZelQueue_createSerial("test.after");
	std::vector<int> order; /* touched only on the queue */
	Semaphore done;
	/* Deadlines start later than the four calls can take on a loaded machine, so none has passed
	 * before the next is queued. */
	ZelDispatchTime base = ZelDispatch_now() + 50 * Ms;
	std::atomic<bool> early{false};
	for (int ms : {30, 10, 20, 0})
		ZelQueue_after(ZelDispatch_time(base, ms * Ms), queue, [&, ms] {
			if (ZelDispatch_now() < base + ms * Ms)
				early = true;
			order.push_back(ms);
			if (order.size() == 4)
				done.signal();
		});
	ZelQueue_release(queue); /* delayed items keep it */
	ASSERT_TRUE(done.wait());
	EXPECT_EQ(order, (std::vector<int>{0, 10, 20, 30}));
	EXPECT_FALSE(early);
}

/* The timer thread sleeps toward the earliest deadline; one that comes earlier, from any thread
 * and at any moment around that sleep, must wake it, or it would run only with the far one. */
TEST(After, AnEarlierDeadlineWakesTheTimerThreadWhereverItIs)
{
	ZelQueue queue = ZelQueue_getGlobal(ZelQueuePriority_Default);
	ZelQueue_after(msFromNow(30 * 1000), queue, nullptr, [](void *) {});
	constexpr int Threads = 4, Rounds = 50;
	std::atomic<int> late{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < Threads; ++t)
		threads.emplace_back([&, t] {
			for (int round = 0; round < Rounds; ++round)
			{
				Countdown near;
				near.left = 1;
				const ZelDispatchTime due = msFromNow(1 + (round + t) % 3);
				ZelQueue_after(due, queue, &near, Countdown::arriveAt);
				ASSERT_TRUE(near.done.wait());
				/* Far under the 30 s deadline, far over any wake-up delay. */
				if (ZelDispatch_now() - due > 5 * ZelDispatch_NsecPerSec)
					++late;
			}
		});
	for (auto &t : threads)
		t.join();
	EXPECT_EQ(late.load(), 0);
}

/* Setting a timer again replaces its deadline even while the timer thread is taking the old one:
 * a periodic timer re-set over and over, some sets landing as its deadline is taken, still fires
 * at most once an interval afterwards (an old deadline that went on would add a second series). */
TEST(Timers, ASetRacingItsOldDeadlineLeavesOnlyTheNewSeries)
{
	constexpr int Timers = 4, Sets = 400;
	constexpr int64_t Interval = 200 * ZelDispatch_NsecPerUsec, Window = 40 * Ms;
	std::vector<std::thread> threads;
	std::atomic<int> tooMany{0};
	for (int t = 0; t < Timers; ++t)
		threads.emplace_back([&, t] {
			ZelTimer timer = ZelTimer_create(ZelQueue_getGlobal(ZelQueuePriority_High), 0);
			std::atomic<int> firings{0};
			Semaphore cancelled;
			ZelTimer_setEventHandler(timer, [&] { ++firings; });
			ZelTimer_setCancelHandler(timer, [&] { cancelled.signal(); });
			ZelTimer_set(timer, ZelDispatchTime_Now, Interval, 0);
			ZelTimer_resume(timer);
			for (int set = 0; set < Sets; ++set)
			{
				const ZelDispatchTime until = ZelDispatch_time(ZelDispatchTime_Now, (set + t) % 7 * 40 * 1000);
				while (ZelDispatch_now() < until)
				{
				}
				ZelTimer_set(timer, ZelDispatchTime_Now, Interval, 0);
			}
			const int before = firings;
			std::this_thread::sleep_for(std::chrono::nanoseconds(Window));
			/* One series fires Window / Interval times at most; two would fire about twice that. */
			if (firings - before > Window / Interval * 3 / 2)
				++tooMany;
			/* A firing may still be on its way: the counter outlives it. */
			ZelTimer_release(timer);
			ASSERT_TRUE(cancelled.wait());
		});
	for (auto &t : threads)
		t.join();
	EXPECT_EQ(tooMany.load(), 0);
}

TEST(Timers, ManyTimersMadeAndCancelledAtOnce)
{
	/* Churn from several threads: firings, cancels and releases racing each other. */
	std::atomic<int> cancels{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t)
		threads.emplace_back([&] {
			ZelQueue queue = ZelQueue_createSerial("test.churn");
			for (int i = 0; i < 100; ++i)
			{
				ZelTimer timer = ZelTimer_create(i % 2 ? queue : ZelQueue_getGlobal(ZelQueuePriority_Default), 0);
				ZelTimer_setEventHandler(timer, [] {});
				ZelTimer_setCancelHandler(timer, [&] { ++cancels; });
				ZelTimer_set(timer, ZelDispatchTime_Now, (i % 5) * ZelDispatch_NsecPerUsec * 100, 0);
				ZelTimer_resume(timer);
				if (i % 3)
					std::this_thread::yield();
				if (i % 4)
					ZelTimer_cancel(timer);
				ZelTimer_release(timer);
			}
			ZelQueue_release(queue);
		});
	for (auto &t : threads)
		t.join();
	for (int waited = 0; cancels < 400 && waited < 60000; waited += 5)
		std::this_thread::sleep_for(5ms);
	EXPECT_EQ(cancels.load(), 400);
}

} // namespace
