/* The worker thread pool. Scheduled workers wait in one queue; claim passes grant them threads from
 * the budget and hand them to their dispatch queues. A pass runs on the thread whose scheduling or
 * return of threads asked for it (or on the thread already running passes), so no dispatcher thread
 * has to be woken. A chain granted while a worker makes its last calls to the pool runs next on
 * that worker's thread instead of waking another, when each of its upstream chains has finished or
 * is the one ending there. A chain scheduled while nothing waits claims its threads without
 * passing through the wait queue. The pool never makes threads of its own. */
#include "runtime/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "runtime/log.h"

uint64_t zelLastEventId = 0;
ZelGroup zelTriggerWorkersScheduled = nullptr;

namespace {

constexpr int32_t ThreadBudget = 60;
constexpr uint64_t NoChainIndex = ~0ull;

struct Worker
{
	ZelQueue queue;
	void *context;
	ZelDispatchFunction function;
	bool isTrigger;
	int32_t minThreadsNeeded;
	int32_t maxThreadsNeeded;
	uint64_t eventId;
	uint64_t compositionHash;
	uint64_t chainIndex;
	int32_t chainCount;
	uint64_t *upstreamChainIndices;
	int32_t upstreamChainIndicesCount;
	uint64_t sequence; // order of scheduling, across both wait lists
};

// Trigger workers that claim from the process's budget take turns: once one fails, the later ones
// wait for the next pass. Those sit apart from the rest, which every pass walks whole, so a pass
// never walks past the events still waiting for their turn.
bool claimsFromBudget(const Worker &worker)
{
	return worker.isTrigger && worker.minThreadsNeeded >= 0 && worker.maxThreadsNeeded >= 0;
}

// First in, first out; any node can be unlinked from anywhere. Changed under one lock; its size
// may also be read without it.
class WorkerQueue
{
public:
	struct Node
	{
		Worker worker;
		Node *previous;
		Node *next;
	};

	Node *last = nullptr;
	Node *first = nullptr;

	void enqueue(const Worker &worker)
	{
		Node *node = new Node{worker, last, nullptr};
		if (last)
			last->next = node;
		else
			first = node;
		last = node;
		++count;
	}

	void unlink(Node *node)
	{
		(node->previous ? node->previous->next : first) = node->next;
		(node->next ? node->next->previous : last) = node->previous;
		--count;
	}

	size_t size() const { return count.load(); }

	void clear()
	{
		while (Node *node = first)
		{
			unlink(node);
			free(node->worker.upstreamChainIndices);
			delete node;
		}
	}

private:
	std::atomic<size_t> count{0};
};

[[noreturn]] void raiseLogicError(const char *function, const char *message)
{
	ZelLog(__FILE__, __LINE__, function, "%s", message);
	ZelLog_backtrace();
	abort();
}

// Kept sorted by key: a budget holds a few entries, found on every claim and return of threads.
template <typename Value> class FlatMap
{
public:
	bool contains(uint64_t key) const { return isAt(position(key), key); }
	Value *find(uint64_t key)
	{
		size_t at = position(key);
		return isAt(at, key) ? &entries[at].second : nullptr;
	}
	Value &operator[](uint64_t key)
	{
		size_t at = position(key);
		if (!isAt(at, key))
			entries.insert(entries.begin() + at, {key, Value()});
		return entries[at].second;
	}
	void erase(uint64_t key)
	{
		size_t at = position(key);
		if (isAt(at, key))
			entries.erase(entries.begin() + at);
	}
	size_t size() const { return entries.size(); }
	void reserve(size_t count) { entries.reserve(count); }

private:
	size_t position(uint64_t key) const
	{
		return std::lower_bound(entries.begin(), entries.end(), key,
								[](const std::pair<uint64_t, Value> &entry, uint64_t k) { return entry.first < k; }) -
			   entries.begin();
	}
	bool isAt(size_t at, uint64_t key) const { return at < entries.size() && entries[at].first == key; }

	std::vector<std::pair<uint64_t, Value>> entries;
};

// A thread budget: the process's, or one event's share of it in one composition.
struct ThreadPool
{
	int32_t totalThreads = 0;
	int32_t availableThreads = 0;
	FlatMap<int32_t> threadsClaimedByWorker;
	int32_t chainCount = 0;
	FlatMap<bool> completedWorkers;

	bool tryClaimThreads(int32_t minThreadsNeeded, int32_t maxThreadsNeeded, uint64_t workerId, int32_t &threadsClaimed)
	{
		if (availableThreads < minThreadsNeeded)
		{
			threadsClaimed = 0;
			return false;
		}
		threadsClaimed = std::min(maxThreadsNeeded, availableThreads);
		availableThreads -= threadsClaimed;
		threadsClaimedByWorker[workerId] = threadsClaimed;
		return true;
	}

	void returnThreads(uint64_t workerId)
	{
		int32_t *claim = threadsClaimedByWorker.find(workerId);
		if (!claim)
			raiseLogicError(__func__, "Couldn't find worker in thread pool to return its threads.");
		availableThreads += *claim;
		if (chainCount > 0)
			completedWorkers[workerId] = true;
		threadsClaimedByWorker.erase(workerId);
	}
};

// Guarded by threadPoolSync.
ThreadPool mainThreadPool;
std::map<uint64_t, std::map<uint64_t, ThreadPool>> triggerThreadPools;
int32_t fewestAvailableThreads;

// Guarded by workersWaitingSync. Lock order: never sync onto one of the two queues while on the other.
WorkerQueue triggerWorkersWaiting; // those for which claimsFromBudget holds
WorkerQueue otherWorkersWaiting;
uint64_t workersScheduled = 0;
// Also read by the passing thread without the sync, to see whether a chain may claim on its own.
std::atomic<bool> mayMoreWorkersBeEnqueued;
std::atomic<bool> mayMoreWorkersBeDequeued;
bool isDispatcherRunning;

ZelQueue workersWaitingSync;
ZelQueue threadPoolSync;

// Passes asked for and not yet begun, and whether a thread is running passes; guarded by passLock.
// A change that may let a worker start asks for a pass, which begins after it: the thread running
// passes sees the request before it stops, or the asker becomes that thread.
std::mutex passLock;
int passesWanted = 0;
bool isPassing = false;

// Set while a worker makes its last calls to the pool, after which it neither claims nor waits.
thread_local bool isWorkerEnding = false;

class EndingScope
{
public:
	EndingScope() : previous(isWorkerEnding) { isWorkerEnding = true; }
	~EndingScope() { isWorkerEnding = previous; }
	EndingScope(const EndingScope &) = delete;
	EndingScope &operator=(const EndingScope &) = delete;

private:
	bool previous;
};

template <typename Work> void runOn(ZelQueue queue, Work &&work)
{
	ZelQueue_sync(queue, &work, [](void *context) { (*static_cast<Work *>(context))(); });
}

// The chain worker that this thread runs, while it runs.
struct RunningChain
{
	uint64_t eventId;
	uint64_t compositionHash;
	uint64_t chainIndex;
};

thread_local const RunningChain *runningChain = nullptr;

struct ChainStart
{
	void *context;
	ZelDispatchFunction function;
	RunningChain chain;
};

void runChainWorker(void *pointer)
{
	ChainStart start = *static_cast<ChainStart *>(pointer);
	delete static_cast<ChainStart *>(pointer);
	const RunningChain *previous = runningChain;
	runningChain = &start.chain;
	start.function(start.context);
	runningChain = previous;
}

// A worker granted while a worker ends runs on that worker's thread once it has returned, when
// that cannot make it start before one of its upstream chains.
void start(const Worker &worker, bool mayRunHere)
{
	void *context = worker.context;
	ZelDispatchFunction function = worker.function;
	if (!worker.isTrigger)
	{
		context = new ChainStart{context, function, {worker.eventId, worker.compositionHash, worker.chainIndex}};
		function = runChainWorker;
	}
	if (isWorkerEnding && mayRunHere)
		ZelQueue_asyncOnReturn(worker.queue, context, function);
	else
		ZelQueue_async(worker.queue, context, function);
}

// The trigger worker that this thread is scheduling to run itself, and whether a pass on this
// thread granted it (and so left it unstarted).
thread_local uint64_t runHereEventId = 0;
thread_local bool isGrantedHere = false;

bool isToRunHere(const Worker &worker)
{
	return worker.isTrigger && runHereEventId != 0 && worker.eventId == runHereEventId;
}

void claimPass(Worker *scheduled);

// Makes the calling thread the one running passes, unless another is; with `isAsking`, that one
// is then asked for one more pass.
bool beginPassing(bool isAsking)
{
	std::lock_guard<std::mutex> lock(passLock);
	if (isPassing)
	{
		passesWanted += isAsking;
		return false;
	}
	isPassing = true;
	return true;
}

// The passing thread's passes: the first (queueing `scheduled` first), then one more for as long as
// some were asked for meanwhile.
void runPasses(Worker *scheduled = nullptr)
{
	claimPass(scheduled);
	for (;;)
	{
		{
			std::lock_guard<std::mutex> lock(passLock);
			if (passesWanted == 0)
			{
				isPassing = false;
				return;
			}
			passesWanted = 0;
		}
		claimPass(nullptr);
	}
}

void askForPass()
{
	if (beginPassing(true))
		runPasses();
}

// After threads went back: a pass only when a worker may be waiting for them. The lists' sizes are
// read without the sync: a worker queued meanwhile has its own pass, after the return.
void askForPassIfAnyWaiting()
{
	if (triggerWorkersWaiting.size() + otherWorkersWaiting.size() != 0)
		askForPass();
}

WorkerQueue &waitListOf(const Worker &worker)
{
	return claimsFromBudget(worker) ? triggerWorkersWaiting : otherWorkersWaiting;
}

void queueWaiting(Worker &worker)
{
	worker.sequence = ++workersScheduled;
	waitListOf(worker).enqueue(worker);
}

// A thread that becomes the passing one queues the worker in its pass's first step on the wait
// queue; otherwise the worker is queued before the running passes are asked for one more.
void enqueue(Worker worker)
{
	if (beginPassing(false))
		return runPasses(&worker);
	runOn(workersWaitingSync, [&] { queueWaiting(worker); });
	askForPass();
}

ThreadPool &shareOf(const Worker &worker)
{
	return triggerThreadPools[worker.eventId][worker.compositionHash];
}

ThreadPool *findShare(uint64_t eventId, uint64_t compositionHash)
{
	auto event = triggerThreadPools.find(eventId);
	if (event == triggerThreadPools.end())
		return nullptr;
	auto share = event->second.find(compositionHash);
	return share == event->second.end() ? nullptr : &share->second;
}

bool haveUpstreamChainsStarted(const ThreadPool &share, const Worker &worker)
{
	for (int32_t i = 0; i < worker.upstreamChainIndicesCount; ++i)
	{
		uint64_t upstream = worker.upstreamChainIndices[i];
		if (!share.threadsClaimedByWorker.contains(upstream) && !share.completedWorkers.contains(upstream))
			return false;
	}
	return true;
}

// Whether every upstream chain has finished, or is the chain that `here` runs (null: none), which
// ends before anything kept for its thread runs. (A chain granted but still queued may not have
// started yet: a downstream chain kept for the ending thread could start before it.)
bool haveUpstreamChainsEndedHere(const ThreadPool &share, const Worker &worker, const RunningChain *here)
{
	for (int32_t i = 0; i < worker.upstreamChainIndicesCount; ++i)
	{
		uint64_t upstream = worker.upstreamChainIndices[i];
		bool isHere = here && here->eventId == worker.eventId && here->compositionHash == worker.compositionHash &&
					  here->chainIndex == upstream;
		if (!isHere && !share.completedWorkers.contains(upstream))
			return false;
	}
	return true;
}

// A wait list as it stood when a pass began: `last` is never followed, since nodes queued after
// the snapshot are being linked behind it.
struct Snapshot
{
	WorkerQueue::Node *first = nullptr;
	WorkerQueue::Node *last = nullptr;

	Snapshot() = default;
	explicit Snapshot(const WorkerQueue &queue) : first(queue.first), last(queue.last) {}
	template <typename Visit> void forEach(Visit visit) const
	{
		for (WorkerQueue::Node *node = first; node; node = (node == last ? nullptr : node->next))
			if (!visit(node))
				return;
	}
};

// A worker granted in a pass, and whether it may run on the thread that ends a worker (the chain
// `here` runs, or none): a chain none of whose upstream chains can still be waiting to start.
struct Grant
{
	WorkerQueue::Node *node;
	bool mayRunHere;
};

// Runs on threadPoolSync. A chain worker claims from its share once each upstream chain has
// started, and is then done with its upstream array; `mayRunHere` as for a Grant.
bool tryClaimForChain(Worker &worker, const RunningChain *here, bool &mayRunHere)
{
	ThreadPool &share = shareOf(worker);
	int32_t threadsClaimed;
	if (!haveUpstreamChainsStarted(share, worker) ||
		!share.tryClaimThreads(worker.minThreadsNeeded, worker.maxThreadsNeeded, worker.chainIndex, threadsClaimed))
		return false;
	mayRunHere = haveUpstreamChainsEndedHere(share, worker, here);
	free(worker.upstreamChainIndices);
	worker.upstreamChainIndices = nullptr;
	return true;
}

// Runs on threadPoolSync. Claims in the order of scheduling, oldest first: budget claims until
// the first that fails, and every other worker.
void claimThreads(const Snapshot &triggers, const Snapshot &others, const RunningChain *here, std::vector<Grant> &granted)
{
	int32_t threadsClaimed;
	triggers.forEach([&](WorkerQueue::Node *node) {
		Worker &worker = node->worker;
		if (!mainThreadPool.tryClaimThreads(worker.minThreadsNeeded, worker.maxThreadsNeeded, worker.eventId,
											threadsClaimed))
			return false;
		fewestAvailableThreads = std::min(fewestAvailableThreads, mainThreadPool.availableThreads);
		ThreadPool &share = shareOf(worker);
		share.totalThreads = share.availableThreads = threadsClaimed;
		share.chainCount = worker.chainCount;
		share.threadsClaimedByWorker.reserve(threadsClaimed);
		share.completedWorkers.reserve(worker.chainCount);
		granted.push_back({node, false});
		return true;
	});
	others.forEach([&](WorkerQueue::Node *node) {
		Worker &worker = node->worker;
		if (worker.isTrigger)
		{
			shareOf(worker).chainCount = worker.chainCount;
			granted.push_back({node, false});
			return true;
		}
		bool mayRunHere;
		if (!tryClaimForChain(worker, here, mayRunHere))
			return true;
		granted.push_back({node, mayRunHere});
		return true;
	});
	std::sort(granted.begin(), granted.end(),
			  [](const Grant &a, const Grant &b) { return a.node->worker.sequence < b.node->worker.sequence; });
}

// On the passing thread, for a chain worker just scheduled: while the pool runs and nobody waits,
// the pass that would queue it would look at it alone, so it claims its threads at once and
// starts, sparing the wait queue. One that cannot claim yet is left to the usual pass, which
// queues it and claims again, so threads that came back meanwhile are seen. (A worker queued
// meanwhile by another thread asked for a pass of its own, which follows this one.)
bool claimAlone(Worker &worker)
{
	if (worker.isTrigger || !mayMoreWorkersBeEnqueued || !mayMoreWorkersBeDequeued ||
		triggerWorkersWaiting.size() + otherWorkersWaiting.size() != 0)
		return false;
	bool isGranted = false;
	bool mayRunHere = false;
	const RunningChain *here = runningChain;
	runOn(threadPoolSync, [&] { isGranted = tryClaimForChain(worker, here, mayRunHere); });
	if (!isGranted)
		return false;
	start(worker, mayRunHere);
	return true;
}

// Once the pool is closed, a pass that finds the wait queue empty ends passes.
void closeIfDrained()
{
	if (!triggerWorkersWaiting.first && !otherWorkersWaiting.first && !mayMoreWorkersBeEnqueued)
		mayMoreWorkersBeDequeued = isDispatcherRunning = false;
}

// One pass: a snapshot of the wait queue, the claims, then the granted workers dequeued and started
// in grant order. Many passes (a chain's threads returned) find nobody waiting or nothing to grant,
// and end there.
void claimPass(Worker *scheduled)
{
	if (scheduled && claimAlone(*scheduled))
		return;
	bool mayDequeue = false;
	Snapshot triggers, others;
	runOn(workersWaitingSync, [&] {
		if (scheduled)
			queueWaiting(*scheduled);
		mayDequeue = mayMoreWorkersBeDequeued;
		triggers = Snapshot(triggerWorkersWaiting);
		others = Snapshot(otherWorkersWaiting);
		if (mayDequeue)
			closeIfDrained();
	});
	if (!mayDequeue || (!triggers.first && !others.first))
		return;

	// Kept from pass to pass on each thread: otherwise the pass's only allocations.
	thread_local std::vector<Grant> granted;
	thread_local std::vector<Worker> workersDequeued;
	granted.clear();
	workersDequeued.clear();
	const RunningChain *here = runningChain;
	runOn(threadPoolSync, [&] { claimThreads(triggers, others, here, granted); });
	if (granted.empty())
		return;

	runOn(workersWaitingSync, [&] {
		for (const Grant &grant : granted)
		{
			workersDequeued.push_back(grant.node->worker);
			waitListOf(grant.node->worker).unlink(grant.node);
			delete grant.node;
		}
		closeIfDrained();
	});

	for (size_t at = 0; at < workersDequeued.size(); ++at)
		if (isToRunHere(workersDequeued[at]))
			isGrantedHere = true;
		else
			start(workersDequeued[at], granted[at].mayRunHere);
}

}

extern "C" {

void zelInitWorkerThreadPool(void)
{
	static bool isCreated = false;
	if (!isCreated)
	{
		workersWaitingSync = ZelQueue_createSerial("zel.runtime.workersWaiting");
		threadPoolSync = ZelQueue_createSerial("zel.runtime.threadPool");
		isCreated = true;
	}

	// A pool that is still closing is reopened as it stands; otherwise it starts afresh.
	bool isStartingAfresh = false;
	runOn(workersWaitingSync, [&] {
		mayMoreWorkersBeEnqueued = true;
		if (isDispatcherRunning)
			return;
		triggerWorkersWaiting.clear();
		otherWorkersWaiting.clear();
		isDispatcherRunning = isStartingAfresh = true;
		// Passes stay off until the budget is fresh.
		mayMoreWorkersBeDequeued = false;
	});
	if (!isStartingAfresh)
		return;
	runOn(threadPoolSync, [] {
		mainThreadPool = ThreadPool();
		mainThreadPool.totalThreads = mainThreadPool.availableThreads = fewestAvailableThreads = ThreadBudget;
		triggerThreadPools.clear();
	});
	runOn(workersWaitingSync, [] { mayMoreWorkersBeDequeued = true; });
	askForPass();
}

void zelFiniWorkerThreadPool(void)
{
	runOn(workersWaitingSync, [] { mayMoreWorkersBeEnqueued = false; });
	askForPass();
}

void zelScheduleTriggerWorker(ZelQueue queue, void *context, ZelDispatchFunction function, int32_t minThreadsNeeded,
							  int32_t maxThreadsNeeded, uint64_t eventId, const char *compositionIdentifier,
							  int32_t chainCount)
{
	if (minThreadsNeeded > ThreadBudget)
	{
		ZEL_LOG("Warning: Couldn't allocate as many threads to a trigger worker as it requires.");
		minThreadsNeeded = ThreadBudget;
	}
	enqueue(Worker{queue, context, function, true, minThreadsNeeded, maxThreadsNeeded, eventId,
				   hash(compositionIdentifier), NoChainIndex, chainCount, nullptr, 0, 0});
}

bool zelScheduleTriggerWorkerToRunHere(ZelQueue queue, void *context, ZelDispatchFunction function,
									   int32_t minThreadsNeeded, int32_t maxThreadsNeeded, uint64_t eventId,
									   const char *compositionIdentifier, int32_t chainCount)
{
	runHereEventId = eventId;
	isGrantedHere = false;
	zelScheduleTriggerWorker(queue, context, function, minThreadsNeeded, maxThreadsNeeded, eventId,
							 compositionIdentifier, chainCount);
	runHereEventId = 0;
	return isGrantedHere;
}

void zelScheduleChainWorker(ZelQueue queue, void *context, ZelDispatchFunction function, int32_t minThreadsNeeded,
							int32_t maxThreadsNeeded, uint64_t eventId, const char *compositionIdentifier,
							uint64_t chainIndex, uint64_t *upstreamChainIndices, int32_t upstreamChainIndicesCount)
{
	EndingScope ending;
	enqueue(Worker{queue, context, function, false, minThreadsNeeded, maxThreadsNeeded, eventId,
				   hash(compositionIdentifier), chainIndex, -1, upstreamChainIndices, upstreamChainIndicesCount, 0});
}

void zelReturnThreadsForTriggerWorker(uint64_t eventId)
{
	runOn(threadPoolSync, [&] {
		triggerThreadPools.erase(eventId);
		mainThreadPool.returnThreads(eventId);
	});
	askForPassIfAnyWaiting();
}

void zelReturnThreadsForChainWorker(uint64_t eventId, const char *compositionIdentifier, uint64_t chainIndex)
{
	uint64_t compositionHash = hash(compositionIdentifier);
	runOn(threadPoolSync, [&] {
		ThreadPool *share = findShare(eventId, compositionHash);
		if (!share)
			raiseLogicError("zelReturnThreadsForChainWorker", "Couldn't find worker in thread pool to return its threads.");
		share->returnThreads(chainIndex);
		if (static_cast<int64_t>(share->completedWorkers.size()) != share->chainCount)
			return;
		std::map<uint64_t, ThreadPool> &shares = triggerThreadPools[eventId];
		shares.erase(compositionHash);
		if (!shares.empty())
			return;
		triggerThreadPools.erase(eventId);
		mainThreadPool.returnThreads(eventId);
	});
	EndingScope ending;
	askForPassIfAnyWaiting();
}

void zelGrantThreadsToSubcomposition(uint64_t eventId, const char *compositionIdentifier, uint64_t chainIndex,
									 const char *subcompositionIdentifier)
{
	uint64_t compositionHash = hash(compositionIdentifier);
	uint64_t subcompositionHash = hash(subcompositionIdentifier);
	runOn(threadPoolSync, [&] {
		ThreadPool *share = findShare(eventId, compositionHash);
		int32_t *claim = share ? share->threadsClaimedByWorker.find(chainIndex) : nullptr;
		if (!claim)
			raiseLogicError("zelGrantThreadsToSubcomposition", "Couldn't find worker in thread pool to get its claimed threads.");
		int32_t threadsClaimed = *claim;
		ThreadPool &subcompositionShare = triggerThreadPools[eventId][subcompositionHash];
		subcompositionShare.totalThreads = subcompositionShare.availableThreads = threadsClaimed;
	});
}

uint64_t zelGetNextEventId(void)
{
	return std::atomic_ref<uint64_t>(zelLastEventId).fetch_add(1) + 1;
}

uint64_t hash(const char *text)
{
	uint64_t h = 0;
	for (const signed char *byte = reinterpret_cast<const signed char *>(text); *byte; ++byte)
		h = h * 65599 + static_cast<uint64_t>(static_cast<int64_t>(*byte));
	return h;
}

}

ZelThreadPoolState ZelThreadPool_getState(void)
{
	ZelThreadPoolState state{};
	if (!threadPoolSync)
		return state;
	runOn(threadPoolSync, [&] {
		state.totalThreads = mainThreadPool.totalThreads;
		state.availableThreads = mainThreadPool.availableThreads;
		state.fewestAvailableThreads = fewestAvailableThreads;
		state.eventsHoldingThreads = mainThreadPool.threadsClaimedByWorker.size();
		state.eventsWithShares = triggerThreadPools.size();
	});
	runOn(workersWaitingSync, [&] {
		state.workersWaiting = triggerWorkersWaiting.size() + otherWorkersWaiting.size();
		state.isDispatcherRunning = isDispatcherRunning;
	});
	return state;
}
