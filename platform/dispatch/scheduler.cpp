/* The deadline scheduler: one thread that sleeps until the earliest deadline and runs its short
 * entry (queueing an item or a timer firing); ZelQueue_after and the timers use it. */
#include "platform/dispatch/internal.h"

#include <map>
#include <pthread.h>
#include <thread>

namespace zel_dispatch {
namespace {

/* Invariant: `entries` and `nextSequence` are guarded by `mutex`; entries run unlocked. */
struct Scheduler
{
	std::mutex mutex;
	std::condition_variable changed;
	std::map<ScheduleKey, std::function<void()>> entries;
	uint64_t nextSequence = 0;
	bool started = false;

	void threadMain()
	{
		pthread_setname_np(pthread_self(), "zel.timers");
		std::unique_lock<std::mutex> lock(mutex);
		for (;;)
		{
			if (entries.empty())
			{
				changed.wait(lock);
				continue;
			}
			auto first = entries.begin();
			if (first->first.first > ZelDispatch_now())
			{
				ZelDispatchTime when = first->first.first;
				if (when >= (ZelDispatchTime)INT64_MAX)
					changed.wait(lock);
				else
					changed.wait_until(lock, std::chrono::steady_clock::time_point{std::chrono::nanoseconds((int64_t)when)});
				continue;
			}
			std::function<void()> entry = std::move(first->second);
			entries.erase(first);
			lock.unlock();
			entry();
			entry = nullptr; /* drop what it holds outside the lock too */
			lock.lock();
		}
	}
};

/* Never destroyed: its thread runs until the process exits. */
Scheduler &scheduler()
{
	static Scheduler *s = new Scheduler;
	return *s;
}

} // namespace

ScheduleKey schedule(ZelDispatchTime when, std::function<void()> entry)
{
	Scheduler &s = scheduler();
	std::lock_guard<std::mutex> lock(s.mutex);
	if (!s.started)
	{
		std::thread([&s] { s.threadMain(); }).detach();
		s.started = true;
	}
	ScheduleKey key{when, s.nextSequence++};
	bool earliest = s.entries.empty() || key < s.entries.begin()->first;
	s.entries.emplace(key, std::move(entry));
	if (earliest)
		s.changed.notify_one();
	return key;
}

void unschedule(ScheduleKey key)
{
	Scheduler &s = scheduler();
	std::function<void()> entry;
	{
		std::lock_guard<std::mutex> lock(s.mutex);
		auto found = s.entries.find(key);
		if (found == s.entries.end())
			return;
		entry = std::move(found->second);
		s.entries.erase(found);
	}
	/* `entry` (and the references it holds) goes here, outside the lock. */
}

} // namespace zel_dispatch

using namespace zel_dispatch;

extern "C" void ZelQueue_after(ZelDispatchTime when, ZelQueue queue, void *context, ZelDispatchFunction function)
{
	if (when == ZelDispatchTime_Now || when <= ZelDispatch_now())
	{
		ZelQueue_async(queue, context, function);
		return;
	}
	ZelQueue_retain(queue);
	schedule(when, [=] {
		ZelQueue_async(queue, context, function);
		ZelQueue_release(queue);
	});
}
