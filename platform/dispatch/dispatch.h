/* Work queues, semaphores, groups and timers on std threads.
 *
 * Serial queues run one item at a time in FIFO order; the global queues share an elastic pool of
 * threads that grows when every pool thread is blocked (so work that waits on other work cannot
 * deadlock it) and retires idle threads; the main queue runs only where the main thread drains it
 * (the event loop). Every object is created with one reference held by its creator. */
#ifndef ZEL_PLATFORM_DISPATCH_H
#define ZEL_PLATFORM_DISPATCH_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
#include <functional>
extern "C" {
#endif

/* Nanoseconds of CLOCK_MONOTONIC. */
typedef uint64_t ZelDispatchTime;
#define ZelDispatchTime_Now ((ZelDispatchTime)0)
#define ZelDispatchTime_Forever (~(ZelDispatchTime)0)
#define ZelDispatch_NsecPerSec 1000000000ull
#define ZelDispatch_NsecPerMsec 1000000ull
#define ZelDispatch_NsecPerUsec 1000ull

/* `base` Now means the current time; Forever stays Forever. */
ZelDispatchTime ZelDispatch_time(ZelDispatchTime base, int64_t deltaNs);
ZelDispatchTime ZelDispatch_now(void);

typedef void (*ZelDispatchFunction)(void *context);

typedef struct ZelQueue_s *ZelQueue;
typedef struct ZelSemaphore_s *ZelSemaphore;
typedef struct ZelGroup_s *ZelGroup;
typedef struct ZelTimer_s *ZelTimer;

typedef enum
{
	ZelQueuePriority_Background = -2,
	ZelQueuePriority_Low = -1,
	ZelQueuePriority_Default = 0,
	ZelQueuePriority_High = 2,
} ZelQueuePriority;

/* Queues. Global and main queues are never destroyed; retain/release on them do nothing. */
ZelQueue ZelQueue_createSerial(const char *label);
ZelQueue ZelQueue_getGlobal(ZelQueuePriority priority);
ZelQueue ZelQueue_getMain(void);
void ZelQueue_retain(ZelQueue queue);
/* Queued work keeps a serial queue alive until it has run. */
void ZelQueue_release(ZelQueue queue);
const char *ZelQueue_getLabel(ZelQueue queue);
/* The label of the queue whose item is running on the calling thread, or "" when none. */
const char *ZelQueue_getCurrentLabel(void);
void ZelQueue_async(ZelQueue queue, void *context, ZelDispatchFunction function);
/* Waits until the item has run. On a serial or global queue the item runs on the calling thread
 * (on a serial queue once every item queued before it has run); on the main queue it runs where
 * the main queue is drained. Calling it for the queue the caller is running on deadlocks, as
 * does a sync onto the main queue from the main thread outside of draining. */
void ZelQueue_sync(ZelQueue queue, void *context, ZelDispatchFunction function);
void ZelQueue_after(ZelDispatchTime when, ZelQueue queue, void *context, ZelDispatchFunction function);
/* For work that the item running on the calling pool thread hands over as its last act: on a global
 * queue the item runs on this thread once the running item returns (or, should the running item
 * wait on a semaphore, group or sync first, wherever the pool runs it), instead of waking another
 * thread. One such item per running item; otherwise, and off the pool, the same as ZelQueue_async. */
void ZelQueue_asyncOnReturn(ZelQueue queue, void *context, ZelDispatchFunction function);

/* The main queue. The event loop runs its items on the main thread; nothing else does. */
/* Runs every item queued before the call; returns how many ran. */
unsigned long ZelMainQueue_drain(void);
/* Blocks until the main queue has an item, ZelMainQueue_wake was called, or the deadline passes.
 * A wake issued while nobody waits is kept for the next wait. Returns true unless timed out. */
bool ZelMainQueue_wait(ZelDispatchTime deadline);
void ZelMainQueue_wake(void);
/* Called (from any thread) whenever an item is queued on the main queue or a wake is issued, so a
 * window toolkit's event loop blocked in its own wait can be woken. NULL removes it. */
void ZelMainQueue_setWakeHandler(void (*handler)(void));

/* Semaphores. */
ZelSemaphore ZelSemaphore_create(long value);
void ZelSemaphore_release(ZelSemaphore semaphore);
/* Returns 0 when it got the semaphore, non-zero when the deadline passed first. */
long ZelSemaphore_wait(ZelSemaphore semaphore, ZelDispatchTime deadline);
void ZelSemaphore_signal(ZelSemaphore semaphore);

/* Groups: a count of outstanding work. */
ZelGroup ZelGroup_create(void);
void ZelGroup_retain(ZelGroup group);
void ZelGroup_release(ZelGroup group);
void ZelGroup_enter(ZelGroup group);
void ZelGroup_leave(ZelGroup group);
/* Returns 0 when the count reached zero, non-zero when the deadline passed first. */
long ZelGroup_wait(ZelGroup group, ZelDispatchTime deadline);
/* Queues `function` on `queue` once the count is zero (at once if it already is). */
void ZelGroup_notify(ZelGroup group, ZelQueue queue, void *context, ZelDispatchFunction function);
void ZelGroup_async(ZelGroup group, ZelQueue queue, void *context, ZelDispatchFunction function);

/* Timers: created suspended; a firing never overlaps the previous one on the same timer, and
 * firings that come due while the handler runs are coalesced into one. Firings come as close to
 * their deadlines as the machine allows, so leeway and the Strict flag change nothing. */
#define ZelTimer_Strict 1ul
ZelTimer ZelTimer_create(ZelQueue queue, unsigned long flags);
/* `intervalNs` 0 (or Forever) fires once. */
void ZelTimer_set(ZelTimer timer, ZelDispatchTime start, uint64_t intervalNs, uint64_t leewayNs);
void ZelTimer_setEventHandler(ZelTimer timer, void *context, ZelDispatchFunction handler);
/* Runs once, on the timer's queue, after cancellation and after any running event handler
 * has returned (also when cancelled from inside that handler). */
void ZelTimer_setCancelHandler(ZelTimer timer, void *context, ZelDispatchFunction handler);
void ZelTimer_resume(ZelTimer timer);
void ZelTimer_cancel(ZelTimer timer);
bool ZelTimer_isCancelled(ZelTimer timer);
void ZelTimer_release(ZelTimer timer);

#ifdef __cplusplus
}

/* C++ conveniences: closures instead of a context and function pointer. */
void ZelQueue_async(ZelQueue queue, std::function<void()> work);
void ZelQueue_sync(ZelQueue queue, const std::function<void()> &work);
void ZelQueue_after(ZelDispatchTime when, ZelQueue queue, std::function<void()> work);
void ZelGroup_async(ZelGroup group, ZelQueue queue, std::function<void()> work);
void ZelGroup_notify(ZelGroup group, ZelQueue queue, std::function<void()> work);
void ZelTimer_setEventHandler(ZelTimer timer, std::function<void()> handler);
void ZelTimer_setCancelHandler(ZelTimer timer, std::function<void()> handler);
#endif

#endif
