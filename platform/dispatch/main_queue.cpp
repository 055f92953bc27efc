/* The main queue: items wait until the event loop drains them on the main thread. The loop sleeps
 * in ZelMainQueue_wait; enqueues and wakes rouse it, and a wake nobody waited for is kept. */
#include "platform/dispatch/internal.h"

namespace zel_dispatch {
namespace {

std::atomic<void (*)(void)> wakeHandler{nullptr};

void callWakeHandler()
{
	if (auto handler = wakeHandler.load(std::memory_order_acquire))
		handler();
}

} // namespace

void mainEnqueue(ZelQueue queue, Work work, SyncWaiter *sync)
{
	{
		std::lock_guard<std::mutex> lock(queue->mutex);
		queue->items.push_back({work, sync, ++queue->enqueued});
		queue->cv.notify_all();
	}
	callWakeHandler();
}

} // namespace zel_dispatch

using namespace zel_dispatch;

extern "C" {

ZelQueue ZelQueue_getMain(void)
{
	static ZelQueue_s *const queue = new ZelQueue_s(QueueKind::Main, "zel.main", PoolDefault);
	return queue;
}

unsigned long ZelMainQueue_drain(void)
{
	ZelQueue queue = ZelQueue_getMain();
	LabelScope label(queue->label.c_str());
	unsigned long ran = 0;
	std::unique_lock<std::mutex> lock(queue->mutex);
	/* Items queued from here on (also by the items themselves) wait for the next drain. Taking
	 * them one at a time keeps FIFO order when an item drains again (a nested event loop). */
	const uint64_t last = queue->enqueued;
	while (!queue->items.empty() && queue->items.front().sequence <= last)
	{
		Item item = queue->items.front();
		queue->items.pop_front();
		lock.unlock();
		item.work();
		if (item.sync)
			item.sync->signal();
		++ran;
		lock.lock();
	}
	return ran;
}

bool ZelMainQueue_wait(ZelDispatchTime deadline)
{
	ZelQueue queue = ZelQueue_getMain();
	std::unique_lock<std::mutex> lock(queue->mutex);
	bool ready = waitUntil(queue->cv, lock, deadline, [queue] { return queue->woken || !queue->items.empty(); });
	if (ready)
		queue->woken = false;
	return ready;
}

void ZelMainQueue_wake(void)
{
	ZelQueue queue = ZelQueue_getMain();
	{
		std::lock_guard<std::mutex> lock(queue->mutex);
		queue->woken = true;
		queue->cv.notify_all();
	}
	callWakeHandler();
}

void ZelMainQueue_setWakeHandler(void (*handler)(void))
{
	wakeHandler.store(handler, std::memory_order_release);
}

} // extern "C"
