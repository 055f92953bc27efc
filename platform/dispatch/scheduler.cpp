/* The deadline scheduler: one thread that sleeps until the earliest deadline and runs its short
 * entry (queueing an item or a timer firing); ZelQueue_after and the timers use it. */
#include "platform/dispatch/internal.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

namespace zel_dispatch {
namespace {

/* Sleeps while `word` holds `seen`, until the absolute CLOCK_MONOTONIC `deadline` (Forever: no
 * limit). A futex rather than a condition variable: a condition variable's wait takes its mutex
 * back as contended, so every firing would pay a wake call for a waiter that isn't there. */
void sleepOn(std::atomic<uint32_t> &word, uint32_t seen, ZelDispatchTime deadline)
{
	timespec until{};
	timespec *limit = nullptr;
	if (deadline < (ZelDispatchTime)INT64_MAX)
	{
		until.tv_sec = (time_t)(deadline / ZelDispatch_NsecPerSec);
		until.tv_nsec = (long)(deadline % ZelDispatch_NsecPerSec);
		limit = &until;
	}
	syscall(SYS_futex, &word, FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, seen, limit, nullptr, FUTEX_BITSET_MATCH_ANY);
}

/* Invariant: `entries`, `nextSequence` and `isSleeping` are guarded by `mutex`; entries run
 * unlocked. `changed` is bumped, and the thread woken, when an earlier deadline comes while it
 * sleeps. */
struct Scheduler
{
	std::mutex mutex;
	using Entries = std::map<ScheduleKey, std::shared_ptr<Scheduled>>;
	Entries entries;
	/* The node of the entry last taken, reused by the next one scheduled: a periodic timer
	 * re-arms on every firing. */
	Entries::node_type spare;
	uint64_t nextSequence = 0;
	bool started = false, isSleeping = false;
	std::atomic<uint32_t> changed{0};

	void threadMain()
	{
		pthread_setname_np(pthread_self(), "zel.timers");
		std::unique_lock<std::mutex> lock(mutex);
		/* Read once a wake: an entry that came due while others ran finds its deadline passed
		 * when the thread goes to sleep for it, and the sleep returns at once. */
		ZelDispatchTime now = ZelDispatch_now();
		for (;;)
		{
			const ZelDispatchTime when = entries.empty() ? ZelDispatchTime_Forever : entries.begin()->first.first;
			if (when > now)
			{
				const uint32_t seen = changed.load(std::memory_order_relaxed);
				isSleeping = true;
				lock.unlock();
				sleepOn(changed, seen, when);
				lock.lock();
				isSleeping = false;
				now = ZelDispatch_now();
				continue;
			}
			Entries::node_type taken = entries.extract(entries.begin());
			const ScheduleKey key = taken.key();
			std::shared_ptr<Scheduled> entry = std::move(taken.mapped());
			spare = std::move(taken);
			lock.unlock();
			entry->due(key, now);
			entry = nullptr; /* drop what it holds outside the lock too */
			lock.lock();
		}
	}

	/* Under `mutex`, for a new earliest deadline: whether the thread sleeps toward a later one and
	 * is to be woken (once `mutex` is let go, so that it does not wake into a held lock). */
	bool sleepsTooLong()
	{
		if (!isSleeping)
			return false;
		changed.fetch_add(1, std::memory_order_relaxed);
		return true;
	}

	void wake() { syscall(SYS_futex, &changed, FUTEX_WAKE | FUTEX_PRIVATE_FLAG, 1, nullptr, nullptr, 0); }
};

/* Never destroyed: its thread runs until the process exits. */
Scheduler &scheduler()
{
	static Scheduler *s = new Scheduler;
	return *s;
}

} // namespace

ScheduleKey schedule(ZelDispatchTime when, std::shared_ptr<Scheduled> entry)
{
	Scheduler &s = scheduler();
	std::unique_lock<std::mutex> lock(s.mutex);
	if (!s.started)
	{
		std::thread([&s] { s.threadMain(); }).detach();
		s.started = true;
	}
	ScheduleKey key{when, s.nextSequence++};
	const bool earliest = s.entries.empty() || key < s.entries.begin()->first;
	if (s.spare)
	{
		s.spare.key() = key;
		s.spare.mapped() = std::move(entry);
		s.entries.insert(std::move(s.spare));
	}
	else
		s.entries.emplace(key, std::move(entry));
	if (earliest && s.sleepsTooLong())
	{
		lock.unlock();
		s.wake();
	}
	return key;
}

void unschedule(ScheduleKey key)
{
	Scheduler &s = scheduler();
	std::shared_ptr<Scheduled> entry;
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

namespace {

/* Queues one item when due; holds its queue until then. */
struct After final : Scheduled
{
	After(ZelQueue queue, void *context, ZelDispatchFunction function) : queue(queue), context(context), function(function)
	{
		ZelQueue_retain(queue);
	}
	~After() override { ZelQueue_release(queue); }
	void due(ScheduleKey, ZelDispatchTime) override { ZelQueue_async(queue, context, function); }

	const ZelQueue queue;
	void *const context;
	const ZelDispatchFunction function;
};

} // namespace

extern "C" void ZelQueue_after(ZelDispatchTime when, ZelQueue queue, void *context, ZelDispatchFunction function)
{
	if (when == ZelDispatchTime_Now || when <= ZelDispatch_now())
	{
		ZelQueue_async(queue, context, function);
		return;
	}
	schedule(when, std::make_shared<After>(queue, context, function));
}
