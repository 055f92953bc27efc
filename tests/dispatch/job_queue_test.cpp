/* The pool's job queue on its own: every value comes out once, and each producer's values in the
 * order it added them, across the ring, its overflow and back, with many producers and takers. */
#include "platform/dispatch/job_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Value
{
	int producer;
	int index;
};

/* A ring of 8 makes every burst overflow. */
using SmallQueue = zel_dispatch::JobQueue<Value, 8>;

TEST(JobQueue, OneProducersValuesComeOutInOrderThroughRingAndOverflow)
{
	SmallQueue queue;
	Value value;
	EXPECT_FALSE(queue.pop(value));
	int added = 0, taken = 0;
	/* Bursts longer and shorter than the ring, taken partly, so the overflow fills and drains while
	 * the ring holds older values. */
	for (int burst : {3, 8, 9, 20, 1, 15, 7, 30})
	{
		for (int i = 0; i < burst; ++i)
			queue.push({0, added++});
		for (int i = 0; i < burst / 2 + 1 && queue.pop(value); ++i)
			ASSERT_EQ(value.index, taken++);
	}
	while (queue.pop(value))
		ASSERT_EQ(value.index, taken++);
	EXPECT_EQ(taken, added);
}

TEST(JobQueue, ManyProducersAndTakersTakeEveryValueOnceInEachProducersOrder)
{
	constexpr int Producers = 4, Takers = 4, Values = 20000;
	SmallQueue queue;
	std::vector<std::atomic<int>> timesTaken(Producers * Values);
	std::atomic<int> left{Producers * Values}, disorders{0};
	std::vector<std::thread> threads;
	for (int p = 0; p < Producers; ++p)
		threads.emplace_back([&, p] {
			for (int i = 0; i < Values; ++i)
				queue.push({p, i});
		});
	for (int t = 0; t < Takers; ++t)
		threads.emplace_back([&] {
			/* What one taker sees of a producer comes in that producer's order. */
			std::vector<int> last(Producers, -1);
			Value value;
			while (left > 0)
				if (queue.pop(value))
				{
					if (value.index <= last[value.producer])
						++disorders;
					last[value.producer] = value.index;
					timesTaken[value.producer * Values + value.index].fetch_add(1);
					left.fetch_sub(1);
				}
		});
	for (auto &t : threads)
		t.join();
	EXPECT_EQ(disorders.load(), 0);
	int wrong = 0;
	for (auto &n : timesTaken)
		wrong += n != 1;
	EXPECT_EQ(wrong, 0) << "values taken never or more than once";
}

} // namespace
