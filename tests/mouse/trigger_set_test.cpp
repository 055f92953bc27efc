/* Trigger sets: no duplicates, firing in address order with a copy each, and threads adding,
 * removing and firing at once. */
#include "library/shell/trigger_set.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Value
{
	int number;
};

std::mutex calledLock;
std::vector<uintptr_t> called;  // the callbacks' addresses, in call order
std::atomic<int> total{0};

template <int n>
void callback(Value value)
{
	total += value.number;
	std::lock_guard guard(calledLock);
	called.push_back(reinterpret_cast<uintptr_t>(&callback<n>));
}

TEST(TriggerSet, FiresEachCallbackOnceInAddressOrder)
{
	ZelTriggerSet<Value> triggers;
	EXPECT_EQ(triggers.size(), 0);
	triggers.fire({1});  // nothing to call
	triggers.addTrigger(callback<2>);
	triggers.addTrigger(callback<1>);
	triggers.addTrigger(callback<3>);
	triggers.addTrigger(callback<1>);
	EXPECT_EQ(triggers.size(), 3);
	triggers.removeTrigger(callback<4>);  // never added
	EXPECT_EQ(triggers.size(), 3);

	called.clear();
	total = 0;
	triggers.fire({5});
	EXPECT_EQ(total, 15);
	ASSERT_EQ(called.size(), 3u);
	EXPECT_LT(called[0], called[1]);
	EXPECT_LT(called[1], called[2]);

	triggers.removeTrigger(callback<2>);
	called.clear();
	triggers.fire({1});
	EXPECT_EQ(called.size(), 2u);
}

TEST(TriggerSet, ThreadsAddRemoveAndFireAtOnce)
{
	ZelTriggerSet<Value> triggers;
	triggers.addTrigger(callback<1>);
	total = 0;
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t)
		threads.emplace_back([&, t] {
			for (int i = 0; i < 200; ++i)
			{
				if (t == 0)
				{
					triggers.addTrigger(callback<2>);
					triggers.removeTrigger(callback<2>);
				}
				else
					triggers.fire({1});
				EXPECT_GE(triggers.size(), 1);
			}
		});
	for (std::thread &thread : threads)
		thread.join();
	EXPECT_EQ(triggers.size(), 1);
	EXPECT_GE(total, 600);  // callback<1> every time, callback<2> sometimes
}

}  // namespace
