/* The floor of running an event's chains in parallel: the same chains, in the same order of
 * upstream and downstream, on a bare pool of as many threads as the event's share, with none of the
 * runtime's bookkeeping. A job queue behind a mutex and a condition variable, a wake for every job
 * queued while a thread sleeps, threads that sleep as soon as the queue is empty; the event is
 * handed to the pool and back as the runtime's is (a trigger job first, which readies the chains
 * without upstream chains). A chain becomes ready when its last upstream chain ends, and the first
 * chain that a job readies runs next on that job's thread, as the runtime's do; the rest are
 * queued. */
#ifndef ZEL_BENCH_EVENTS_BARE_CHAINS_H
#define ZEL_BENCH_EVENTS_BARE_CHAINS_H

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/fixture/fixture.h"

class BareChains
{
public:
	BareChains(const std::vector<zel_fixture::Chain> &chains, int threadCount)
		: downstream(chains.size()), upstreamCounts(chains.size()), pending(chains.size())
	{
		for (size_t chain = 0; chain < chains.size(); ++chain)
		{
			upstreamCounts[chain] = static_cast<int>(chains[chain].upstream.size());
			for (uint64_t upstream : chains[chain].upstream)
				downstream[upstream].push_back(static_cast<int>(chain));
		}
		for (int i = 0; i < threadCount; ++i)
			threads.emplace_back([this] { work(); });
	}

	~BareChains()
	{
		{
			std::lock_guard<std::mutex> lock(mutex);
			isEnding = true;
		}
		jobAdded.notify_all();
		for (std::thread &thread : threads)
			thread.join();
	}

	// One event from the calling thread to the pool and back.
	void runEvent()
	{
		for (size_t chain = 0; chain < pending.size(); ++chain)
			pending[chain] = upstreamCounts[chain];
		chainsLeft = static_cast<int>(pending.size());
		isDone = false;
		push(TriggerJob);
		std::unique_lock<std::mutex> lock(doneMutex);
		doneChanged.wait(lock, [this] { return isDone; });
	}

private:
	static constexpr int TriggerJob = -1;
	static constexpr int NoJob = -2;

	void push(int job)
	{
		bool wakes;
		{
			std::lock_guard<std::mutex> lock(mutex);
			jobs.push_back(job);
			wakes = sleeping > 0;
		}
		if (wakes)
			jobAdded.notify_one();
	}

	// Readies `chain`: the first one a job readies runs next on its thread.
	void ready(int chain, int &next)
	{
		if (next == NoJob)
			next = chain;
		else
			push(chain);
	}

	// Runs `job` and returns the chain it readied to run next here, or NoJob.
	int run(int job)
	{
		int next = NoJob;
		if (job == TriggerJob)
		{
			for (size_t chain = 0; chain < pending.size(); ++chain)
				if (upstreamCounts[chain] == 0)
					ready(static_cast<int>(chain), next);
			return next;
		}
		for (int chain : downstream[job])
			if (--pending[chain] == 0)
				ready(chain, next);
		if (--chainsLeft == 0)
		{
			std::lock_guard<std::mutex> lock(doneMutex);
			isDone = true;
			doneChanged.notify_one();
		}
		return next;
	}

	void work()
	{
		std::unique_lock<std::mutex> lock(mutex);
		for (;;)
		{
			++sleeping;
			jobAdded.wait(lock, [this] { return isEnding || !jobs.empty(); });
			--sleeping;
			if (isEnding)
				return;
			int job = jobs.front();
			jobs.pop_front();
			lock.unlock();
			while (job != NoJob)
				job = run(job);
			lock.lock();
		}
	}

	std::vector<std::vector<int>> downstream;
	std::vector<int> upstreamCounts;
	std::vector<std::atomic<int>> pending;
	std::atomic<int> chainsLeft{0};

	std::mutex mutex;
	std::condition_variable jobAdded;
	std::deque<int> jobs;
	int sleeping = 0;
	bool isEnding = false;

	std::mutex doneMutex;
	std::condition_variable doneChanged;
	bool isDone = false;

	std::vector<std::thread> threads;
};

#endif
