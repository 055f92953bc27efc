/* Shared internals of the dispatch library: the queue record, the pool, the deadline scheduler and
 * the thread-local state (current label, pool membership) that the public calls consult. */
#ifndef ZEL_PLATFORM_DISPATCH_INTERNAL_H
#define ZEL_PLATFORM_DISPATCH_INTERNAL_H

#include "platform/dispatch/dispatch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zel_dispatch {

/* One unit of work as the C interface hands it over. */
struct Work
{
	void *context;
	ZelDispatchFunction function;
	void operator()() const { function(context); }
};

/* Boxes a closure as a Work that frees itself after running once. */
Work boxClosure(std::function<void()> closure);

/* Waits that end within this long are watched, not slept through: waking a sleeping thread costs
 * more, and most waits here (a serial queue used as a lock, a node claimed for a moment) are short. */
constexpr auto WaitSpin = std::chrono::microseconds(20);

/* Polls `ready` until it holds (true), or until `until` passes. */
template<typename Ready>
bool spinUntil(Ready ready, std::chrono::steady_clock::time_point until)
{
	for (unsigned polls = 1; !ready(); ++polls)
	{
		__builtin_ia32_pause();
		if (polls % 64 == 0 && std::chrono::steady_clock::now() >= until)
			return false;
	}
	return true;
}

/* Polls `ready` for the wait's spin window, or up to the absolute deadline if that comes first. */
template<typename Ready>
bool spinUntil(Ready ready, ZelDispatchTime deadline = (ZelDispatchTime)INT64_MAX)
{
	std::chrono::steady_clock::time_point last{std::chrono::nanoseconds((int64_t)std::min(deadline, (ZelDispatchTime)INT64_MAX))};
	return spinUntil(ready, std::min(std::chrono::steady_clock::now() + WaitSpin, last));
}

/* Takes the lock without sleeping on it while its holder is inside a few instructions, as after a
 * watch saw the other side's hand-off: sleeping there would cost the very wake the watch saved. */
inline void lockWatching(std::unique_lock<std::mutex> &lock)
{
	if (!spinUntil([&] { return lock.try_lock(); }))
		lock.lock();
}

/* A caller blocked in ZelQueue_sync until its item's turn comes (serial queue) or the item has run
 * (main queue). Lives on the caller's stack; the other side signals it under `mutex`. */
struct SyncWaiter
{
	std::mutex mutex;
	std::condition_variable cv;
	std::atomic<bool> signalled{false}; /* set under `mutex` */
	void signal();
	void wait();
};

struct Item
{
	Work work;
	SyncWaiter *sync; /* non-null for a ZelQueue_sync item */
	uint64_t sequence; /* main queue: the item's place in the order of queueing */
};

enum class QueueKind { Serial, Global, Main };

/* Pool priorities, highest first: the order workers take jobs in. */
enum PoolPriority { PoolHigh, PoolDefault, PoolLow, PoolBackground, PoolPriorityCount };

} // namespace zel_dispatch

struct ZelQueue_s
{
	ZelQueue_s(zel_dispatch::QueueKind kind, const char *label, zel_dispatch::PoolPriority priority)
		: kind(kind), label(label ? label : ""), priority(priority) {}
	const zel_dispatch::QueueKind kind;
	const std::string label;
	const zel_dispatch::PoolPriority priority;
	std::atomic<long> references{1};

	/* Serial and main queues: pending items in FIFO order, guarded by `mutex`. */
	std::mutex mutex;
	std::deque<zel_dispatch::Item> items;
	/* Serial: someone owns the queue (a drain job queued or running, or a sync caller running its
	 * item); the owner holds one reference on the queue while it owns it. */
	bool owned = false;
	/* Main: items ever queued (sequence numbers), a wake not yet consumed, waiters on `cv`. */
	uint64_t enqueued = 0;
	bool woken = false;
	std::condition_variable cv;
};

namespace zel_dispatch {

/* Pool: runs `work` on a pool thread with ZelQueue_getCurrentLabel answering `label`. */
void poolSubmit(PoolPriority priority, Work work, const char *label);

/* Keeps `work` to run on the calling pool thread when its running job returns; false (nothing
 * kept) off the pool or when the running job handed one over already. */
bool poolKeepForReturn(PoolPriority priority, Work work, const char *label);
/* Whether the running job handed work over: a serial queue's drain then yields its thread. */
bool poolHasKeptWork();

/* Marks the calling pool thread as blocked for its lifetime, so the pool may grow meanwhile.
 * Does nothing on threads outside the pool. */
class BlockedScope
{
public:
	BlockedScope();
	~BlockedScope();
	BlockedScope(const BlockedScope &) = delete;
	BlockedScope &operator=(const BlockedScope &) = delete;
private:
	bool active_;
};

/* Sets the calling thread's current queue label for its lifetime and restores the previous one. */
class LabelScope
{
public:
	explicit LabelScope(const char *label);
	~LabelScope();
	LabelScope(const LabelScope &) = delete;
	LabelScope &operator=(const LabelScope &) = delete;
private:
	const char *previous_;
};

/* Main queue internals. */
void mainEnqueue(ZelQueue queue, Work work, SyncWaiter *sync);

/* Deadline scheduler (one timer thread). What it runs must be short; each run is given its key
 * and the time the thread read when it found the deadline due. */
using ScheduleKey = std::pair<ZelDispatchTime, uint64_t>;
struct Scheduled
{
	virtual ~Scheduled() = default;
	virtual void due(ScheduleKey key, ZelDispatchTime now) = 0;
};
ScheduleKey schedule(ZelDispatchTime when, std::shared_ptr<Scheduled> entry);
/* Removes an entry that has not started yet; an entry already taken by the thread still runs. */
void unschedule(ScheduleKey key);

/* Waits on `cv` until `ready()` or the absolute deadline; returns ready(). */
template<typename Ready>
bool waitUntil(std::condition_variable &cv, std::unique_lock<std::mutex> &lock, ZelDispatchTime deadline, Ready ready)
{
	if (deadline >= (ZelDispatchTime)INT64_MAX)
	{
		cv.wait(lock, ready);
		return true;
	}
	/* steady_clock is CLOCK_MONOTONIC, the clock of ZelDispatchTime. */
	std::chrono::steady_clock::time_point until{std::chrono::nanoseconds((int64_t)deadline)};
	return cv.wait_until(lock, until, ready);
}

/* The library's waits, with `lock` held: watches for `ready` briefly, then sleeps on `cv` (marked
 * blocked, so the pool may grow) until it holds or the deadline passes; returns ready(), with
 * `lock` held again. `ready` must be readable without the lock. */
template<typename Ready>
bool waitWatching(std::condition_variable &cv, std::unique_lock<std::mutex> &lock, ZelDispatchTime deadline, Ready ready)
{
	lock.unlock();
	bool isSeen = spinUntil(ready, deadline);
	lockWatching(lock);
	if (isSeen && ready())
		return true;
	lock.unlock();
	BlockedScope blocked;
	lock.lock();
	return waitUntil(cv, lock, deadline, ready);
}

} // namespace zel_dispatch

#endif
