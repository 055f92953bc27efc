/* Timer sources. A due deadline queues one firing on the timer's queue; deadlines that come while
 * a firing is queued or running collapse into one firing after it, so handlers never overlap and
 * a slow handler builds no backlog. The cancel handler runs once, after any running firing.
 *
 * A timer on a global queue whose handler has kept returning quickly fires on the scheduler thread
 * itself, as a global-queue item (its label answers), which saves waking a pool thread for each
 * firing; one slow firing sends it back to the pool until it is quick again there. */
#include "platform/dispatch/internal.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace zel_dispatch {
namespace {

/* A handler this quick cannot hold up the deadlines of other timers by more than the machine's
 * own wake-up jitter. */
constexpr ZelDispatchTime QuickHandler = 100 * ZelDispatch_NsecPerUsec;
/* Quick firings in a row before a timer fires on the scheduler thread. */
constexpr int QuickStreak = 8;

/* Invariant: every mutable field is guarded by `mutex`. `busy` is set while a firing is queued or
 * running; `pending` means a deadline came meanwhile, and then no deadline is scheduled. Items are
 * queued only after `mutex` is let go (queueing may call the main queue's wake hook). */
struct Timer final : Scheduled, std::enable_shared_from_this<Timer>
{
	using Handler = std::shared_ptr<const std::function<void()>>;

	Timer(ZelQueue queue, unsigned long flags) : queue(queue), flags(flags) { ZelQueue_retain(queue); }
	~Timer() { ZelQueue_release(queue); }

	const ZelQueue queue;
	const unsigned long flags; /* Strict needs nothing extra: firings are never deferred */
	std::mutex mutex;
	Handler eventHandler, cancelHandler;
	ZelDispatchTime start = ZelDispatchTime_Forever;
	uint64_t interval = 0; /* 0: fires once */
	bool resumed = false, cancelled = false, busy = false, pending = false;
	int quickFirings = 0; /* quick event handlers in a row */
	ZelDispatchTime lastDue = 0;
	/* The deadline scheduled; one the scheduler had already taken when set or cancel replaced it
	 * finds another key here, and is ignored. */
	std::optional<ScheduleKey> entry;

	void arm(ZelDispatchTime when)
	{
		if (when == ZelDispatchTime_Forever)
			return;
		entry = schedule(when, shared_from_this());
	}

	void disarm()
	{
		if (entry)
			unschedule(*entry);
		entry.reset();
	}

	/* The next deadline after lastDue that is still ahead of `now`, skipping the missed ones. */
	void armNext(ZelDispatchTime now)
	{
		if (interval == 0)
			return;
		uint64_t steps = now >= lastDue ? (now - lastDue) / interval + 1 : 1;
		if (steps > (ZelDispatchTime_Forever - lastDue) / interval)
			return;
		arm(lastDue + steps * interval);
	}

	/* Under `mutex`: claims the next firing; the caller queues it once unlocked. */
	void claimFiring(ZelDispatchTime now)
	{
		busy = true;
		armNext(now);
	}

	void queueFiring()
	{
		ZelQueue_async(queue, [self = shared_from_this()] { self->fire(false, ZelDispatch_now()); });
	}

	/* On the scheduler thread. */
	void due(ScheduleKey key, ZelDispatchTime now) override
	{
		bool firesHere = false;
		{
			std::lock_guard<std::mutex> lock(mutex);
			if (entry != key || cancelled)
				return;
			entry.reset();
			lastDue = key.first;
			if (busy)
			{
				pending = true;
				return;
			}
			claimFiring(now);
			firesHere = queue->kind == QueueKind::Global && quickFirings >= QuickStreak;
		}
		if (!firesHere)
		{
			queueFiring();
			return;
		}
		LabelScope label(queue->label.c_str());
		fire(true, now);
	}

	/* On the timer's queue (or, for a quick one on a global queue, on the scheduler thread);
	 * `start` is a time read just before, which the handler's run is measured from. */
	void fire(bool isOnSchedulerThread, ZelDispatchTime start)
	{
		Handler handler;
		{
			std::lock_guard<std::mutex> lock(mutex);
			if (!cancelled)
				handler = eventHandler;
		}
		bool isQuick = true;
		ZelDispatchTime end = start;
		if (handler)
		{
			(*handler)();
			end = ZelDispatch_now();
			isQuick = end - start < QuickHandler;
		}
		Handler onCancel;
		bool again = false;
		{
			std::lock_guard<std::mutex> lock(mutex);
			if (handler)
				quickFirings = isQuick ? std::min(quickFirings + 1, QuickStreak) : 0;
			busy = false;
			if (cancelled)
				onCancel = std::move(cancelHandler);
			else if (pending)
			{
				/* Deadlines missed meanwhile collapse into this one firing. */
				pending = false;
				claimFiring(end);
				again = true;
			}
		}
		/* Only the event handler runs on the scheduler thread; the cancel handler goes to the queue. */
		if (onCancel && isOnSchedulerThread)
			ZelQueue_async(queue, [onCancel, self = shared_from_this()] { (*onCancel)(); });
		else if (onCancel)
			(*onCancel)();
		if (again)
			queueFiring();
	}

	void set(ZelDispatchTime newStart, uint64_t newInterval)
	{
		std::lock_guard<std::mutex> lock(mutex);
		if (cancelled)
			return;
		disarm();
		pending = false;
		start = newStart == ZelDispatchTime_Now ? ZelDispatch_now() : newStart;
		interval = newInterval == ZelDispatchTime_Forever ? 0 : newInterval;
		if (resumed)
			arm(start);
	}

	void resume()
	{
		std::lock_guard<std::mutex> lock(mutex);
		if (resumed || cancelled)
			return;
		resumed = true;
		arm(start);
	}

	void cancel()
	{
		Handler onCancel;
		{
			std::lock_guard<std::mutex> lock(mutex);
			if (cancelled)
				return;
			cancelled = true;
			disarm();
			pending = false;
			/* A queued or running firing runs the cancel handler when it is done. */
			if (busy || !cancelHandler)
				return;
			onCancel = std::move(cancelHandler);
		}
		ZelQueue_async(queue, [onCancel, self = shared_from_this()] { (*onCancel)(); });
	}

	void setHandler(Handler &slot, std::function<void()> handler)
	{
		Handler made = handler ? std::make_shared<const std::function<void()>>(std::move(handler)) : nullptr;
		std::lock_guard<std::mutex> lock(mutex);
		slot.swap(made);
	}
};

} // namespace
} // namespace zel_dispatch

/* The creator's handle; queued firings and deadlines hold the timer itself. */
struct ZelTimer_s
{
	std::shared_ptr<zel_dispatch::Timer> timer;
};

using namespace zel_dispatch;

extern "C" {

ZelTimer ZelTimer_create(ZelQueue queue, unsigned long flags)
{
	if (!queue)
		queue = ZelQueue_getGlobal(ZelQueuePriority_Default);
	return new ZelTimer_s{std::make_shared<Timer>(queue, flags)};
}

void ZelTimer_set(ZelTimer timer, ZelDispatchTime start, uint64_t intervalNs, uint64_t leewayNs)
{
	timer->timer->set(start, intervalNs);
}

void ZelTimer_setEventHandler(ZelTimer timer, void *context, ZelDispatchFunction handler)
{
	std::function<void()> closure;
	if (handler)
		closure = [context, handler] { handler(context); };
	ZelTimer_setEventHandler(timer, std::move(closure));
}

void ZelTimer_setCancelHandler(ZelTimer timer, void *context, ZelDispatchFunction handler)
{
	std::function<void()> closure;
	if (handler)
		closure = [context, handler] { handler(context); };
	ZelTimer_setCancelHandler(timer, std::move(closure));
}

void ZelTimer_resume(ZelTimer timer)
{
	timer->timer->resume();
}

void ZelTimer_cancel(ZelTimer timer)
{
	timer->timer->cancel();
}

bool ZelTimer_isCancelled(ZelTimer timer)
{
	std::lock_guard<std::mutex> lock(timer->timer->mutex);
	return timer->timer->cancelled;
}

void ZelTimer_release(ZelTimer timer)
{
	if (!timer)
		return;
	timer->timer->cancel();
	delete timer;
}

} // extern "C"

void ZelTimer_setEventHandler(ZelTimer timer, std::function<void()> handler)
{
	timer->timer->setHandler(timer->timer->eventHandler, std::move(handler));
}

void ZelTimer_setCancelHandler(ZelTimer timer, std::function<void()> handler)
{
	timer->timer->setHandler(timer->timer->cancelHandler, std::move(handler));
}
