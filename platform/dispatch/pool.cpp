/* The elastic thread pool behind the global queues: threads are made on demand, more are added when
 * every thread is blocked or queued work stops moving, a thread out of work may watch for more
 * before it sleeps, and idle threads retire. */
#include "platform/dispatch/internal.h"

#include <algorithm>
#include <pthread.h>
#include <cstdio>
#include <optional>
#include <system_error>
#include <thread>

namespace zel_dispatch {
namespace {

constexpr unsigned MaxThreads = 512;
constexpr auto IdleRetirement = std::chrono::seconds(5);
/* Queued work that has not moved for this long gets another thread. */
constexpr auto StallInterval = std::chrono::milliseconds(4);
/* A thread that runs out of work watches the queue this long before it sleeps, while that pays:
 * work arriving within the window costs no wake. Waking a sleeping thread costs tens of
 * microseconds here, about what the window costs when nothing comes. */
constexpr auto SpinWindow = std::chrono::microseconds(50);
constexpr unsigned MaxSpinners = 1;
/* Spinning pays when a thread asleep for less than the window was woken, or a spin found work,
 * and stops paying when spins find nothing: so a pool whose work comes far apart (frames, timers)
 * never spins, and one whose work comes in bursts spins between them. */
constexpr int MaxSpinCredit = 16;

struct Job
{
	Work work;
	const char *label;
	PoolPriority priority;
};

thread_local bool isPoolThread = false;
thread_local bool isBlocked = false; /* inside a BlockedScope already */
/* Handed over by the running job, to run here next; queued for real if the job waits first. */
thread_local std::optional<Job> kept;

/* Invariant: every field is guarded by `mutex` (`queued` is also read without it by spinning
 * threads). Of `threads`, `idle` wait for work, `spinning` watch for it before they wait, `blocked`
 * sit in a library wait inside an item, `starting` have not begun; the rest run items. */
struct Pool
{
	std::mutex mutex;
	std::condition_variable workAvailable;
	std::condition_variable monitorWake;
	std::deque<Job> jobs[PoolPriorityCount];
	std::atomic<size_t> queued{0};
	unsigned threads = 0, idle = 0, spinning = 0, blocked = 0, starting = 0;
	int spinCredit = 0;
	uint64_t progress = 0; /* jobs taken so far */
	/* A notify is on its way to an idle thread. One wake at a time, passed on by the woken thread
	 * while work remains, keeps a flood of small items from waking every idle thread per item. */
	bool wakePending = false;
	bool monitorStarted = false;
	unsigned concurrency = std::max(2u, std::thread::hardware_concurrency());

	/* Threads running items or about to: what the concurrency target counts. */
	unsigned active() const { return threads - idle - blocked; }
	bool wantsThread() const { return queued > idle + spinning + starting && threads < MaxThreads; }

	/* Under `mutex`: whether the caller is to notify an idle thread once it has let `mutex` go
	 * (a thread notified under the lock would wake only to wait for it). Spinning threads take
	 * what they see queued, so only work beyond them wakes a thread. */
	bool claimWake()
	{
		if (idle == 0 || wakePending || queued <= spinning)
			return false;
		wakePending = true;
		return true;
	}
	/* The watch thread sleeps until queued work has no thread to take it. */
	void watchIfWanting()
	{
		if (wantsThread())
			monitorWake.notify_one();
	}
	void spawn();
	bool spinForWork(std::unique_lock<std::mutex> &lock);
	void workerMain();
	void monitorMain();
	bool take(Job &job);
};

/* Never destroyed: detached threads may still use it while the process exits. */
Pool &pool()
{
	static Pool *p = new Pool;
	return *p;
}

void Pool::spawn()
{
	try
	{
		if (!monitorStarted)
		{
			std::thread([this] { monitorMain(); }).detach();
			monitorStarted = true;
		}
		std::thread([this] { workerMain(); }).detach();
		++threads;
		++starting;
	}
	catch (const std::system_error &e)
	{
		/* Out of threads: queued work waits for a running thread (or the monitor's next try). */
		fprintf(stderr, "zel_dispatch: couldn't start a pool thread: %s\n", e.what());
	}
}

bool Pool::take(Job &job)
{
	for (auto &q : jobs)
		if (!q.empty())
		{
			job = q.front();
			q.pop_front();
			--queued;
			++progress;
			return true;
		}
	return false;
}

/* Under `mutex`, with nothing queued: watches the queue for the window while spinning pays and
 * few others spin; whether work came (`mutex` held again either way). Work another watcher took
 * first leaves the window running. */
bool Pool::spinForWork(std::unique_lock<std::mutex> &lock)
{
	if (spinCredit <= 0 || spinning >= MaxSpinners)
		return false;
	++spinning;
	auto until = std::chrono::steady_clock::now() + SpinWindow;
	bool found = false;
	while (!found)
	{
		lock.unlock();
		bool isSeen = spinUntil([this] { return queued.load(std::memory_order_relaxed) != 0; }, until);
		lockWatching(lock);
		found = queued > 0;
		if (!isSeen)
			break;
	}
	--spinning;
	spinCredit = found ? std::min(spinCredit + 1, MaxSpinCredit) : spinCredit - 1;
	return found;
}

void Pool::workerMain()
{
	isPoolThread = true;
	pthread_setname_np(pthread_self(), "zel.pool");
	std::unique_lock<std::mutex> lock(mutex);
	--starting;
	for (;;)
	{
		Job job;
		if (take(job))
		{
			bool wakes = queued > 0 && claimWake();
			lock.unlock();
			if (wakes)
				workAvailable.notify_one();
			for (;;)
			{
				{
					LabelScope label(job.label);
					job.work();
				}
				if (!kept)
					break;
				job = *kept;
				kept.reset();
			}
			lock.lock();
			continue;
		}
		if (spinForWork(lock))
			continue;
		++idle;
		auto sleptAt = std::chrono::steady_clock::now();
		auto retireAt = sleptAt + IdleRetirement;
		bool expired = false;
		while (queued == 0 && !expired)
		{
			expired = workAvailable.wait_until(lock, retireAt) == std::cv_status::timeout;
			/* Whoever returns from the wait takes the pending wake, so it can never stick. */
			wakePending = false;
		}
		if (!expired && std::chrono::steady_clock::now() - sleptAt < SpinWindow)
			spinCredit = std::min(spinCredit + 2, MaxSpinCredit);
		--idle;
		if (queued == 0)
		{
			--threads;
			return;
		}
	}
}

void Pool::monitorMain()
{
	pthread_setname_np(pthread_self(), "zel.pool.watch");
	std::unique_lock<std::mutex> lock(mutex);
	for (;;)
	{
		monitorWake.wait(lock, [this] { return wantsThread(); });
		uint64_t seen = progress;
		lock.unlock();
		std::this_thread::sleep_for(StallInterval);
		lock.lock();
		if (progress == seen && wantsThread())
			spawn();
	}
}

} // namespace

void poolSubmit(PoolPriority priority, Work work, const char *label)
{
	Pool &p = pool();
	bool wakes;
	{
		std::lock_guard<std::mutex> lock(p.mutex);
		p.jobs[priority].push_back({work, label, priority});
		++p.queued;
		wakes = p.claimWake();
		if (p.wantsThread() && p.active() < p.concurrency)
			p.spawn();
		p.watchIfWanting();
	}
	/* The pool is never destroyed, so the notify may follow the unlock. */
	if (wakes)
		p.workAvailable.notify_one();
}

bool poolKeepForReturn(PoolPriority priority, Work work, const char *label)
{
	if (!isPoolThread || kept)
		return false;
	kept = Job{work, label, priority};
	return true;
}

bool poolHasKeptWork()
{
	return kept.has_value();
}

BlockedScope::BlockedScope() : active_(isPoolThread && !isBlocked)
{
	/* Work kept for later must not wait behind a wait that it may be what ends. */
	if (kept)
	{
		Job job = *kept;
		kept.reset();
		poolSubmit(job.priority, job.work, job.label);
	}
	if (!active_)
		return;
	isBlocked = true;
	Pool &p = pool();
	std::lock_guard<std::mutex> lock(p.mutex);
	++p.blocked;
	if (p.wantsThread() && p.active() < p.concurrency)
		p.spawn();
	p.watchIfWanting();
}

BlockedScope::~BlockedScope()
{
	if (!active_)
		return;
	isBlocked = false;
	Pool &p = pool();
	std::lock_guard<std::mutex> lock(p.mutex);
	--p.blocked;
}

} // namespace zel_dispatch
