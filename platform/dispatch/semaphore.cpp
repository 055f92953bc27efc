/* Counting semaphores with absolute deadlines. A pool thread that waits is marked blocked so the
 * pool can grow past it. */
#include "platform/dispatch/internal.h"

struct ZelSemaphore_s
{
	explicit ZelSemaphore_s(long value) : value(value) {}
	std::mutex mutex;
	std::condition_variable cv;
	std::atomic<long> value; /* changed under mutex; waits succeed while it is above 0 */
};

using namespace zel_dispatch;

extern "C" {

ZelSemaphore ZelSemaphore_create(long value)
{
	return new ZelSemaphore_s(value);
}

void ZelSemaphore_release(ZelSemaphore semaphore)
{
	delete semaphore;
}

long ZelSemaphore_wait(ZelSemaphore semaphore, ZelDispatchTime deadline)
{
	std::unique_lock<std::mutex> lock(semaphore->mutex);
	auto available = [semaphore] { return semaphore->value.load(std::memory_order_relaxed) > 0; };
	if (!available())
	{
		if (deadline == ZelDispatchTime_Now || !waitWatching(semaphore->cv, lock, deadline, available))
			return 1;
	}
	--semaphore->value;
	return 0;
}

void ZelSemaphore_signal(ZelSemaphore semaphore)
{
	/* Notified under the lock: a woken waiter may destroy the semaphore as soon as it returns. */
	std::lock_guard<std::mutex> lock(semaphore->mutex);
	++semaphore->value;
	semaphore->cv.notify_one();
}

} // extern "C"
