/* The elastic thread pool behind the global queues: threads are made on demand, more are added when
 * every thread is blocked or queued work stops moving, a thread out of work may watch for more
 * before it sleeps, and idle threads retire. */
#include "platform/dispatch/internal.h"
#include "platform/dispatch/job_queue.h"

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

/* Jobs the ring of each priority holds before its overflow's lock is needed. */
constexpr size_t RingCapacity = 1024;

thread_local bool isPoolThread = false;
thread_local bool isBlocked = false; /* inside a BlockedScope already */
/* Handed over by the running job, to run here next; queued for real if the job waits first. */
thread_local std::optional<Job> kept;

/* Jobs are added and taken without `mutex`; `queued` counts them, and a taker reserves one by
 * counting it down before it looks for it. The thread counts and the wake state change under
 * `mutex` (`spinning` without it), and are read without it to see whether the mutex is needed at
 * all. That reading is sound because every change that could call for a wake or a thread (a
 * thread going to sleep or ending its watch, a wake consumed, a thread blocking or retiring) is
 * followed by a look at `queued`, and every job added is followed by a look at those counts: of
 * the two, one sees the other. Of `threads`, `idle` wait for work, `spinning` watch for it before
 * they wait, `blocked` sit in a library wait inside an item, `starting` have not begun; the rest
 * run items. */
struct Pool
{
	JobQueue<Job, RingCapacity> jobs[PoolPriorityCount];
	alignas(64) std::atomic<size_t> queued{0};
	std::atomic<uint64_t> progress{0}; /* jobs taken so far */

	alignas(64) std::mutex mutex;
	std::condition_variable workAvailable;
	std::condition_variable monitorWake;
	std::atomic<unsigned> threads{0}, idle{0}, blocked{0}, starting{0};
	std::atomic<unsigned> spinning{0}; /* the one count changed without `mutex` */
	/* A notify is on its way to an idle thread. One wake at a time, passed on by the woken thread
	 * while work remains, keeps a flood of small items from waking every idle thread per item. */
	std::atomic<bool> wakePending{false};
	std::atomic<bool> monitorWaiting{false};
	/* A guide only: updated without `mutex`, a lost update costs nothing. */
	std::atomic<int> spinCredit{0};
	bool monitorStarted = false;
	const unsigned concurrency = std::max(2u, std::thread::hardware_concurrency());

	/* Threads not blocked: what the concurrency target counts. Idle ones count too, as a thread
	 * is wanted only while the queue outnumbers them, and then they are all woken in turn. Signed,
	 * as counts read without `mutex` may not add up. */
	int active() const { return (int)threads - (int)blocked; }
	bool wantsThread() const { return queued > idle + spinning + starting && threads < MaxThreads; }
	/* Whether an idle thread should be woken. Spinning threads take what they see queued, so only
	 * work beyond them wakes a thread. */
	bool wantsWake() const { return idle > 0 && !wakePending && queued > spinning; }
	bool wantsSpawn() const { return wantsThread() && active() < (int)concurrency; }

	/* Under `mutex`: whether the caller is to notify an idle thread once it has let `mutex` go
	 * (a thread notified under the lock would wake only to wait for it). */
	bool claimWake()
	{
		if (!wantsWake())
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
	/* After work was added: wakes, grows or alerts the watch as the counts ask, taking `mutex`
	 * only when they may ask for something. */
	void respondToWork();
	/* After a job was taken: passes the wake on while work remains and a thread sleeps. */
	void passWakeOn();
	void spawn();
	bool spinFor(Job &job);
	void addSpinCredit(int change) { spinCredit = std::min(spinCredit + change, MaxSpinCredit); }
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

void Pool::respondToWork()
{
	if (!wantsWake() && !wantsSpawn() && !(monitorWaiting && wantsThread()))
		return;
	bool wakes;
	{
		std::lock_guard<std::mutex> lock(mutex);
		wakes = claimWake();
		if (wantsSpawn())
			spawn();
		watchIfWanting();
	}
	/* The pool is never destroyed, so the notify may follow the unlock. */
	if (wakes)
		workAvailable.notify_one();
}

void Pool::passWakeOn()
{
	if (!wantsWake())
		return;
	bool wakes;
	{
		std::lock_guard<std::mutex> lock(mutex);
		wakes = claimWake();
	}
	if (wakes)
		workAvailable.notify_one();
}

bool Pool::take(Job &job)
{
	size_t count = queued.load();
	do
		if (count == 0)
			return false;
	while (!queued.compare_exchange_weak(count, count - 1));
	/* Reserved: a counted job is in some queue, or its producer is finishing writing it. */
	for (;;)
	{
		for (auto &q : jobs)
			if (q.pop(job))
			{
				progress.fetch_add(1, std::memory_order_relaxed);
				return true;
			}
		__builtin_ia32_pause();
	}
}

/* With nothing queued: watches the queue for the window while spinning pays and few others spin,
 * and takes what comes, still counted as spinning; whether it took a job. Work another thread
 * took first leaves the window running. */
bool Pool::spinFor(Job &job)
{
	unsigned spinners = spinning;
	do
		if (spinCredit <= 0 || spinners >= MaxSpinners)
			return false;
	while (!spinning.compare_exchange_weak(spinners, spinners + 1));
	auto until = std::chrono::steady_clock::now() + SpinWindow;
	bool found = false;
	while (!found && spinUntil([this] { return queued.load(std::memory_order_relaxed) != 0; }, until))
		found = take(job);
	--spinning;
	addSpinCredit(found ? 1 : -1);
	return found;
}

void Pool::workerMain()
{
	isPoolThread = true;
	pthread_setname_np(pthread_self(), "zel.pool");
	{
		std::lock_guard<std::mutex> lock(mutex);
		--starting;
	}
	/* Whether the thread comes to the queue from a sleep, a watch or its start: only then does it
	 * pass the wake on. One coming straight from an item it ran passes none: whoever queued what
	 * it finds looked at the counts then, and the wake call would only hold up the item it takes. */
	bool isComingBack = true;
	for (;;)
	{
		Job job;
		bool isTaken = take(job);
		if (isTaken || spinFor(job))
		{
			if (isComingBack || !isTaken)
				passWakeOn();
			isComingBack = false;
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
			continue;
		}
		isComingBack = true;
		std::unique_lock<std::mutex> lock(mutex);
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
			addSpinCredit(2);
		--idle;
		/* Only a thread left idle for the whole retirement time retires: one woken for work that
		 * another thread took first goes back to waiting. */
		if (expired && queued == 0)
		{
			--threads;
			/* Work added meanwhile may have counted this thread in. */
			if (queued == 0)
				return;
			++threads;
		}
	}
}

void Pool::monitorMain()
{
	pthread_setname_np(pthread_self(), "zel.pool.watch");
	std::unique_lock<std::mutex> lock(mutex);
	for (;;)
	{
		monitorWaiting = true;
		monitorWake.wait(lock, [this] { return wantsThread(); });
		monitorWaiting = false;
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
	p.jobs[priority].push({work, label, priority});
	++p.queued;
	p.respondToWork();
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
	if (p.wantsSpawn())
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
