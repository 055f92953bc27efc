/* The heap registry under many threads: destructors run exactly once, singletons never, and a
 * destructor may release other registered objects without deadlocking. */
#include "platform/heap/ZelHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

std::atomic<int> destroyed{0};

void countingFree(void *p)
{
	++destroyed;
	free(p);
}

// A parent holds its children; releasing the parent releases them from inside its destructor.
struct Parent
{
	std::vector<void *> children;
};

void freeParent(void *p)
{
	Parent *parent = static_cast<Parent *>(p);
	for (void *child : parent->children)
		ZelRelease(child);
	++destroyed;
	delete parent;
}

void *makeCounted()
{
	void *p = malloc(16);
	ZelRegister(p, countingFree);
	return p;
}

template <typename F>
void onThreads(int threads, F f)
{
	std::vector<std::thread> pool;
	for (int t = 0; t < threads; ++t)
		pool.emplace_back(f, t);
	for (auto &thread : pool)
		thread.join();
}

}  // namespace

TEST(Heap, EachDestructorRunsOnceUnderConcurrentRetainsAndReleases)
{
	destroyed = 0;
	constexpr int objects = 2000, threads = 8;
	std::vector<void *> pointers;
	for (int i = 0; i < objects; ++i)
	{
		void *p = makeCounted();
		ZelRetain(p);  // the test's own reference, dropped last
		pointers.push_back(p);
	}
	onThreads(threads, [&](int) {
		for (int round = 0; round < 3; ++round)
			for (void *p : pointers)
			{
				ZelRetain(p);
				ZelRelease(p);
			}
	});
	EXPECT_EQ(destroyed, 0);
	onThreads(threads, [&](int t) {
		for (int i = t; i < objects; i += threads)
			ZelRelease(pointers[i]);
	});
	EXPECT_EQ(destroyed, objects);
}

TEST(Heap, SingletonsAreNeverDestroyed)
{
	destroyed = 0;
	static char builtIn[16];
	void *registered = makeCounted();
	ZelRegisterSingleton(builtIn);
	ZelRegisterSingleton(registered);  // an object registered first, then made a singleton
	onThreads(4, [&](int) {
		for (int i = 0; i < 1000; ++i)
		{
			ZelRetain(builtIn);
			ZelRelease(builtIn);
			ZelRelease(builtIn);
			ZelRetain(registered);
			ZelRelease(registered);
			ZelRelease(registered);
		}
	});
	EXPECT_EQ(destroyed, 0);
}

TEST(Heap, DestructorsThatReleaseChildrenDoNotDeadlock)
{
	destroyed = 0;
	constexpr int parents = 500, childrenEach = 8, threads = 8;
	std::vector<Parent *> all;
	for (int i = 0; i < parents; ++i)
	{
		Parent *parent = new Parent;
		ZelRegister(parent, freeParent);
		ZelRetain(parent);
		for (int c = 0; c < childrenEach; ++c)
		{
			void *child = makeCounted();
			ZelRetain(child);
			parent->children.push_back(child);
		}
		all.push_back(parent);
	}
	onThreads(threads, [&](int t) {
		for (int i = t; i < parents; i += threads)
			ZelRelease(all[i]);
	});
	EXPECT_EQ(destroyed, parents * (childrenEach + 1));
}

TEST(Heap, NullAndUnregisteredPointersAreIgnored)
{
	int local = 0;
	EXPECT_EQ(ZelRetain(nullptr), -1);
	EXPECT_EQ(ZelRelease(nullptr), -1);
	EXPECT_EQ(ZelRetain(&local), -1);
	EXPECT_EQ(ZelRelease(&local), -1);
}

TEST(Heap, ARetainThenReleaseDisposesOfAnUnretainedValue)
{
	destroyed = 0;
	void *p = makeCounted();
	EXPECT_EQ(ZelRetain(p), 1);
	EXPECT_EQ(ZelRelease(p), 0);
	EXPECT_EQ(destroyed, 1);
	// Releasing more often than retaining never goes below zero or destroys twice.
	void *q = makeCounted();
	ZelRetain(q);
	ZelRelease(q);
	EXPECT_EQ(ZelRelease(q), -1);
	EXPECT_EQ(destroyed, 2);
}
