/* Serial and global queues: async and sync submission, labels and reference counting. A serial
 * queue is drained by one pool job at a time; a sync caller takes the queue over for its item. */
#include "platform/dispatch/internal.h"

namespace zel_dispatch {
namespace {

/* Items a drain job runs before it yields its pool thread to other queued work. */
constexpr int DrainBudget = 64;
constexpr int DrainBatch = 16;

thread_local const char *currentLabel = "";

ZelQueue_s *makeGlobal(PoolPriority priority)
{
	static const char *const labels[PoolPriorityCount] = {
		"zel.global.high", "zel.global.default", "zel.global.low", "zel.global.background"};
	return new ZelQueue_s(QueueKind::Global, labels[priority], priority);
}

void drainSerial(void *context);

/* Called by the owner of a serial queue when it is done: hands the queue to the sync caller whose
 * item is next, or to a drain job when other items are pending, else gives ownership (and the
 * owner's reference) up. */
void finishOwnership(ZelQueue queue)
{
	std::unique_lock<std::mutex> lock(queue->mutex);
	if (!queue->items.empty() && queue->items.front().sync)
	{
		/* Straight to the waiting caller: a drain job would only wake it. */
		SyncWaiter *next = queue->items.front().sync;
		queue->items.pop_front();
		lock.unlock();
		next->signal();
		return;
	}
	if (!queue->items.empty())
	{
		lock.unlock();
		poolSubmit(queue->priority, {queue, drainSerial}, queue->label.c_str());
		return;
	}
	queue->owned = false;
	lock.unlock();
	ZelQueue_release(queue);
}

void drainSerial(void *context)
{
	ZelQueue queue = static_cast<ZelQueue>(context);
	/* Items are taken a batch at a time, up to a sync item, so the lock is taken once per batch. */
	Work batch[DrainBatch];
	for (int ran = 0; ran < DrainBudget;)
	{
		std::unique_lock<std::mutex> lock(queue->mutex);
		if (queue->items.empty())
			break;
		if (SyncWaiter *sync = queue->items.front().sync)
		{
			queue->items.pop_front();
			lock.unlock();
			/* The sync caller now owns the queue; the queue may be gone once it has run. */
			sync->signal();
			return;
		}
		int taken = 0;
		while (taken < DrainBatch && !queue->items.empty() && !queue->items.front().sync)
		{
			batch[taken++] = queue->items.front().work;
			queue->items.pop_front();
		}
		lock.unlock();
		for (int at = 0; at < taken; ++at)
		{
			batch[at]();
			/* The item handed work over to this thread: it runs next, the queue goes on elsewhere. */
			if (poolHasKeptWork() && at + 1 < taken)
			{
				std::lock_guard<std::mutex> relock(queue->mutex);
				for (int back = taken - 1; back > at; --back)
					queue->items.push_front({batch[back], nullptr, 0});
				break;
			}
		}
		ran += taken;
		if (poolHasKeptWork())
			break;
	}
	finishOwnership(queue);
}

void invokeClosure(void *context)
{
	auto *closure = static_cast<std::function<void()> *>(context);
	(*closure)();
	delete closure;
}

} // namespace

Work boxClosure(std::function<void()> closure)
{
	return {new std::function<void()>(std::move(closure)), invokeClosure};
}

void SyncWaiter::signal()
{
	std::lock_guard<std::mutex> lock(mutex);
	signalled = true;
	cv.notify_one();
}

void SyncWaiter::wait()
{
	/* The signaller lets `mutex` go last: once we hold it, the waiter may leave the stack. */
	std::unique_lock<std::mutex> lock(mutex);
	waitWatching(cv, lock, ZelDispatchTime_Forever, [this] { return signalled.load(std::memory_order_acquire); });
}

LabelScope::LabelScope(const char *label) : previous_(currentLabel)
{
	if (label)
		currentLabel = label;
}

LabelScope::~LabelScope()
{
	currentLabel = previous_;
}

} // namespace zel_dispatch

using namespace zel_dispatch;

extern "C" {

ZelQueue ZelQueue_createSerial(const char *label)
{
	return new ZelQueue_s(QueueKind::Serial, label, PoolDefault);
}

ZelQueue ZelQueue_getGlobal(ZelQueuePriority priority)
{
	static ZelQueue_s *const queues[PoolPriorityCount] = {
		makeGlobal(PoolHigh), makeGlobal(PoolDefault), makeGlobal(PoolLow), makeGlobal(PoolBackground)};
	if (priority >= ZelQueuePriority_High)
		return queues[PoolHigh];
	if (priority >= ZelQueuePriority_Default)
		return queues[PoolDefault];
	if (priority >= ZelQueuePriority_Low)
		return queues[PoolLow];
	return queues[PoolBackground];
}

void ZelQueue_retain(ZelQueue queue)
{
	if (queue && queue->kind == QueueKind::Serial)
		queue->references.fetch_add(1, std::memory_order_relaxed);
}

void ZelQueue_release(ZelQueue queue)
{
	if (queue && queue->kind == QueueKind::Serial && queue->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
		delete queue;
}

const char *ZelQueue_getLabel(ZelQueue queue)
{
	return queue ? queue->label.c_str() : "";
}

const char *ZelQueue_getCurrentLabel(void)
{
	return currentLabel;
}

void ZelQueue_async(ZelQueue queue, void *context, ZelDispatchFunction function)
{
	Work work{context, function};
	switch (queue->kind)
	{
	case QueueKind::Global:
		poolSubmit(queue->priority, work, queue->label.c_str());
		return;
	case QueueKind::Main:
		mainEnqueue(queue, work, nullptr);
		return;
	case QueueKind::Serial:
		break;
	}
	std::unique_lock<std::mutex> lock(queue->mutex);
	queue->items.push_back({work, nullptr, 0});
	if (queue->owned)
		return;
	queue->owned = true;
	ZelQueue_retain(queue);
	lock.unlock();
	poolSubmit(queue->priority, {queue, drainSerial}, queue->label.c_str());
}

void ZelQueue_asyncOnReturn(ZelQueue queue, void *context, ZelDispatchFunction function)
{
	if (queue->kind != QueueKind::Global || !poolKeepForReturn(queue->priority, {context, function}, queue->label.c_str()))
		ZelQueue_async(queue, context, function);
}

void ZelQueue_sync(ZelQueue queue, void *context, ZelDispatchFunction function)
{
	Work work{context, function};
	if (queue->kind == QueueKind::Main)
	{
		SyncWaiter waiter;
		mainEnqueue(queue, work, &waiter);
		waiter.wait();
		return;
	}
	if (queue->kind == QueueKind::Serial)
	{
		std::unique_lock<std::mutex> lock(queue->mutex);
		if (queue->owned)
		{
			/* Wait for the queue to reach our item; its drain job then hands the queue to us. */
			SyncWaiter waiter;
			queue->items.push_back({work, &waiter, 0});
			lock.unlock();
			waiter.wait();
		}
		else
		{
			queue->owned = true;
			ZelQueue_retain(queue);
		}
	}
	{
		LabelScope label(queue->label.c_str());
		work();
	}
	if (queue->kind == QueueKind::Serial)
		finishOwnership(queue);
}

} // extern "C"
