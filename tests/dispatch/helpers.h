/* Helpers of the dispatch tests: deadlines far enough that only a hang reaches them, and a
 * one-shot flag a test can wait for. */
#ifndef ZEL_TESTS_DISPATCH_HELPERS_H
#define ZEL_TESTS_DISPATCH_HELPERS_H

#include "platform/dispatch/dispatch.h"

#include <atomic>

/* A deadline that only a deadlocked test reaches. */
inline ZelDispatchTime hangDeadline()
{
	return ZelDispatch_time(ZelDispatchTime_Now, 60 * (int64_t)ZelDispatch_NsecPerSec);
}

inline ZelDispatchTime msFromNow(int64_t ms)
{
	return ZelDispatch_time(ZelDispatchTime_Now, ms * (int64_t)ZelDispatch_NsecPerMsec);
}

/* Owns a semaphore for the length of a test. */
struct Semaphore
{
	explicit Semaphore(long value = 0) : s(ZelSemaphore_create(value)) {}
	~Semaphore() { ZelSemaphore_release(s); }
	Semaphore(const Semaphore &) = delete;
	Semaphore &operator=(const Semaphore &) = delete;
	void signal() { ZelSemaphore_signal(s); }
	bool wait(ZelDispatchTime deadline = hangDeadline()) { return ZelSemaphore_wait(s, deadline) == 0; }
	ZelSemaphore s;
};

/* Counts items down as they run; the last one signals `done`. */
struct Countdown
{
	std::atomic<int> left{0};
	Semaphore done;
	void arrive()
	{
		if (left.fetch_sub(1) == 1)
			done.signal();
	}
	static void arriveAt(void *countdown) { static_cast<Countdown *>(countdown)->arrive(); }
};

#endif
