/* Serial and global queues: FIFO order and mutual exclusion under many producers, sync ordering,
 * labels, lifetime after release, and a global pool that grows past items blocked at once. */
#include "tests/dispatch/helpers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(SerialQueue, KeepsEachProducersOrderAndRunsOneItemAtATime)
{
	constexpr int Producers = 4, Items = 2000;
	ZelQueue queue = ZelQueue_createSerial("test.fifo");
	std::vector<int> last(Producers, -1); /* touched only by queue items */
	std::atomic<int> inside{0};
	std::atomic<int> overlaps{0}, disorders{0}, syncMisses{0};
	std::vector<std::thread> producers;
	for (int p = 0; p < Producers; ++p)
		producers.emplace_back([&, p] {
			for (int i = 0; i < Items; ++i)
			{
				auto record = [&, p, i] {
					if (inside.fetch_add(1) != 0)
						++overlaps;
					if (last[p] != i - 1)
						++disorders;
					last[p] = i;
					inside.fetch_sub(1);
				};
				if (i % 100 == 99)
				{
					/* A sync item runs after every async item its caller queued before it. */
					ZelQueue_sync(queue, record);
					ZelQueue_sync(queue, [&, p, i] { if (last[p] != i) ++syncMisses; });
				}
				else
					ZelQueue_async(queue, record);
			}
		});
	for (auto &t : producers)
		t.join();
	ZelQueue_sync(queue, [] {});
	EXPECT_EQ(overlaps.load(), 0);
	EXPECT_EQ(disorders.load(), 0);
	EXPECT_EQ(syncMisses.load(), 0);
	for (int p = 0; p < Producers; ++p)
		EXPECT_EQ(last[p], Items - 1);
	ZelQueue_release(queue);
}

TEST(SerialQueue, PendingItemsKeepItAliveAfterRelease)
{
	ZelQueue queue = ZelQueue_createSerial("test.lifetime");
	Semaphore gate, done;
	std::atomic<int> ran{0};
	ZelQueue_async(queue, [&] { gate.wait(); });
	for (int i = 0; i < 100; ++i)
		ZelQueue_async(queue, [&] { ++ran; });
	ZelQueue_async(queue, [&] {
		EXPECT_STREQ(ZelQueue_getCurrentLabel(), "test.lifetime");
		done.signal();
	});
	ZelQueue_release(queue);
	gate.signal();
	ASSERT_TRUE(done.wait());
	EXPECT_EQ(ran.load(), 100);
}

TEST(Queue, CurrentLabelNamesTheRunningQueue)
{
	ZelQueue outer = ZelQueue_createSerial("test.outer");
	ZelQueue inner = ZelQueue_createSerial("test.inner");
	ZelQueue global = ZelQueue_getGlobal(ZelQueuePriority_High);
	std::vector<std::string> seen;
	EXPECT_STREQ(ZelQueue_getCurrentLabel(), "");
	ZelQueue_sync(outer, [&] {
		seen.push_back(ZelQueue_getCurrentLabel());
		ZelQueue_sync(inner, [&] { seen.push_back(ZelQueue_getCurrentLabel()); });
		seen.push_back(ZelQueue_getCurrentLabel());
	});
	ZelQueue_sync(global, [&] { seen.push_back(ZelQueue_getCurrentLabel()); });
	Semaphore done;
	ZelQueue_async(global, [&] {
		seen.push_back(ZelQueue_getCurrentLabel());
		done.signal();
	});
	ASSERT_TRUE(done.wait());
	EXPECT_STREQ(ZelQueue_getCurrentLabel(), "");
	std::vector<std::string> expected{"test.outer", "test.inner", "test.outer", ZelQueue_getLabel(global), ZelQueue_getLabel(global)};
	EXPECT_EQ(seen, expected);
	EXPECT_STRNE(ZelQueue_getLabel(global), ZelQueue_getLabel(ZelQueue_getGlobal(ZelQueuePriority_Default)));
	ZelQueue_release(inner);
	ZelQueue_release(outer);
}

/* How an item blocks: inside the library (the pool sees it) or elsewhere (only the stall monitor
 * notices). Either way every item must get a thread. */
struct BlockingCase
{
	const char *name;
	int items;
	bool library;
};

void PrintTo(const BlockingCase &c, std::ostream *os)
{
	*os << c.name;
}

class GlobalPool : public testing::TestWithParam<BlockingCase> {};

TEST_P(GlobalPool, ItemsBlockedAtOnceAllFinish)
{
	const BlockingCase c = GetParam();
	Semaphore release;
	std::mutex mutex;
	std::condition_variable cv;
	int arrived = 0;
	bool open = false;
	ZelGroup group = ZelGroup_create();
	for (int i = 0; i < c.items; ++i)
		ZelGroup_async(group, ZelQueue_getGlobal(ZelQueuePriority_Default), [&] {
			std::unique_lock<std::mutex> lock(mutex);
			if (++arrived == c.items)
			{
				/* The last to arrive frees the others, which are all blocked by now. */
				open = true;
				cv.notify_all();
				for (int k = 0; k < c.items - 1; ++k)
					release.signal();
				return;
			}
			if (c.library)
			{
				lock.unlock();
				EXPECT_TRUE(release.wait());
			}
			else
				cv.wait(lock, [&] { return open; });
		});
	EXPECT_EQ(ZelGroup_wait(group, hangDeadline()), 0) << arrived << " of " << c.items << " arrived";
	ZelGroup_release(group);
}

INSTANTIATE_TEST_SUITE_P(Blocking, GlobalPool,
	testing::Values(BlockingCase{"Semaphore", 100, true}, BlockingCase{"Elsewhere", 40, false}),
	[](const auto &info) { return std::string(info.param.name); });

TEST(GlobalPool, SerialQueuesBlockedOnEachOtherDoNotStarveThePool)
{
	/* Chains of serial queues whose items wait on global items: every level needs a thread. */
	constexpr int Queues = 32;
	std::vector<ZelQueue> queues;
	ZelGroup group = ZelGroup_create();
	Semaphore go;
	std::atomic<int> waiting{0};
	for (int i = 0; i < Queues; ++i)
	{
		queues.push_back(ZelQueue_createSerial("test.chain"));
		ZelGroup_async(group, queues.back(), [&] {
			if (++waiting == Queues)
				for (int k = 0; k < Queues; ++k)
					go.signal();
			Semaphore inner;
			ZelQueue_async(ZelQueue_getGlobal(ZelQueuePriority_Low), [&] {
				EXPECT_TRUE(go.wait());
				inner.signal();
			});
			EXPECT_TRUE(inner.wait());
		});
	}
	EXPECT_EQ(ZelGroup_wait(group, hangDeadline()), 0);
	ZelGroup_release(group);
	for (ZelQueue q : queues)
		ZelQueue_release(q);
}

int threadsInProcess()
{
	auto tasks = std::filesystem::directory_iterator("/proc/self/task");
	return (int)std::distance(begin(tasks), end(tasks));
}

void blockManyAtOnce(int items)
{
	Semaphore release;
	std::atomic<int> arrived{0};
	ZelGroup group = ZelGroup_create();
	for (int i = 0; i < items; ++i)
		ZelGroup_async(group, ZelQueue_getGlobal(ZelQueuePriority_Default), [&] {
			if (++arrived < items)
				EXPECT_TRUE(release.wait());
			else
				for (int k = 0; k < items - 1; ++k)
					release.signal();
		});
	EXPECT_EQ(ZelGroup_wait(group, hangDeadline()), 0);
	ZelGroup_release(group);
}

TEST(GlobalPool, IdleThreadsRetireAndThePoolGrowsAgain)
{
	const int before = threadsInProcess();
	blockManyAtOnce(60); /* needs about 60 threads at once */
	/* Idle threads retire after a few seconds; only a pool that never lets them go reaches the end. */
	int now = threadsInProcess();
	for (int polls = 0; polls < 600 && now > before + 2; ++polls)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		now = threadsInProcess();
	}
	EXPECT_LE(now, before + 2) << "the pool thread, its monitor and the timer thread may stay";
	blockManyAtOnce(60);
}

/* One producer flooding the pool with tiny items keeps threads taking them, and adds no thread
 * beyond the concurrency target for work a woken thread is already on its way to take. */
TEST(GlobalPool, AFloodOfTinyItemsGrowsThePoolNoFurtherThanItsTarget)
{
	constexpr int Items = 100000;
	const int before = threadsInProcess();
	Countdown flood;
	flood.left = Items;
	for (int i = 0; i < Items; ++i)
		ZelQueue_async(ZelQueue_getGlobal(ZelQueuePriority_Default), &flood, Countdown::arriveAt);
	ASSERT_TRUE(flood.done.wait());
	const int target = (int)std::max(2u, std::thread::hardware_concurrency());
	/* Threads asleep while the queue is long may let a few more start; a pool that counts a woken
	 * thread as missing grows by hundreds. */
	EXPECT_LE(threadsInProcess() - before, 2 * target + 2);
}

/* Bursts of items like an event's, taken by watching, running and woken threads at once: a thread
 * woken for an item that another took first must wait again, not leave the pool for a new thread
 * to replace it. */
TEST(GlobalPool, ThreadsThatLoseTheRaceForAnItemStayInThePool)
{
	constexpr int Bursts = 3000, Items = 13;
	struct Burst
	{
		std::mutex mutex;
		std::set<pid_t> ranOn;
		Countdown countdown;
	} burst;
	auto record = [](void *context) {
		auto *b = static_cast<Burst *>(context);
		{
			std::lock_guard<std::mutex> lock(b->mutex);
			b->ranOn.insert(gettid());
		}
		b->countdown.arrive();
	};
	for (int i = 0; i < Bursts; ++i)
	{
		burst.countdown.left = Items;
		for (int k = 0; k < Items; ++k)
			ZelQueue_async(ZelQueue_getGlobal(ZelQueuePriority_Default), &burst, record);
		ASSERT_TRUE(burst.countdown.done.wait());
	}
	/* Idle threads retire after seconds, far longer than the test takes. */
	int left = 0;
	for (pid_t tid : burst.ranOn)
		left += !std::filesystem::exists("/proc/self/task/" + std::to_string(tid));
	EXPECT_EQ(left, 0) << "of " << burst.ranOn.size() << " threads that ran items";
}

} // namespace
