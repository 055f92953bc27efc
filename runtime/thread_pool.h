/* The worker thread pool: decides when each scheduled trigger or chain worker may start, within a
 * process-wide budget of 60 threads, and hands it to the dispatch queue it names. Also hands out
 * event identifiers and the string hash that keys compositions. */
#ifndef ZEL_RUNTIME_THREAD_POOL_H
#define ZEL_RUNTIME_THREAD_POOL_H

#include <stdbool.h>
#include <stdint.h>

#include "platform/dispatch/dispatch.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The last event identifier handed out; 0 at load. Changed only by atomic adds, so read it
 * atomically too (std::atomic_ref, or __atomic_load_n in C). */
extern uint64_t zelLastEventId;
/* Counts trigger workers scheduled and not yet done delivering or dropping their event. Created
 * by the runtime's start-up before the composition is set up; entered by trigger schedulers, left
 * by their workers, waited on by trigger stop. */
extern ZelGroup zelTriggerWorkersScheduled;

void zelInitWorkerThreadPool(void);
void zelFiniWorkerThreadPool(void);

void zelScheduleTriggerWorker(ZelQueue queue, void *context, ZelDispatchFunction function, int32_t minThreadsNeeded,
							  int32_t maxThreadsNeeded, uint64_t eventId, const char *compositionIdentifier,
							  int32_t chainCount);
/* As zelScheduleTriggerWorker, but when the worker's threads are granted at once, on this thread,
 * nothing starts it and true is returned: the caller then runs it on `queue` itself, saving the
 * hand-off to another thread. False: the worker waits for threads, or has been started as usual. */
bool zelScheduleTriggerWorkerToRunHere(ZelQueue queue, void *context, ZelDispatchFunction function,
									   int32_t minThreadsNeeded, int32_t maxThreadsNeeded, uint64_t eventId,
									   const char *compositionIdentifier, int32_t chainCount);
/* The pool takes over the heap array of upstream chain indices (malloc'd, also when empty). */
void zelScheduleChainWorker(ZelQueue queue, void *context, ZelDispatchFunction function, int32_t minThreadsNeeded,
							int32_t maxThreadsNeeded, uint64_t eventId, const char *compositionIdentifier,
							uint64_t chainIndex, uint64_t *upstreamChainIndices, int32_t upstreamChainIndicesCount);
void zelReturnThreadsForTriggerWorker(uint64_t eventId);
void zelReturnThreadsForChainWorker(uint64_t eventId, const char *compositionIdentifier, uint64_t chainIndex);
void zelGrantThreadsToSubcomposition(uint64_t eventId, const char *compositionIdentifier, uint64_t chainIndex,
									 const char *subcompositionIdentifier);

uint64_t zelGetNextEventId(void);
/* sdbm: h = h * 65599 + byte, bytes taken as signed. */
uint64_t hash(const char *text);

#ifdef __cplusplus
}

/* A snapshot of the pool for tests and benchmarks. */
struct ZelThreadPoolState
{
	int32_t totalThreads;
	int32_t availableThreads;
	int32_t fewestAvailableThreads; // low-water mark since initialisation
	size_t eventsHoldingThreads;	// events with an entry in the main pool
	size_t eventsWithShares;
	size_t workersWaiting;
	bool isDispatcherRunning;
};
ZelThreadPoolState ZelThreadPool_getState(void);
#endif

#endif
