/* Groups: a count of outstanding work with waiters and notification items that are queued once
 * the count falls to zero. */
#include "platform/dispatch/internal.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Notification
{
	ZelQueue queue; /* retained until queued */
	zel_dispatch::Work work;
};

} // namespace

/* Invariant: `count` (also read without it by waiters) and `notifications` are guarded by `mutex`.
 * While notifications are pending the group holds a reference on itself, so they fire even if
 * every caller released it. */
struct ZelGroup_s
{
	std::atomic<long> references{1};
	std::mutex mutex;
	std::condition_variable cv;
	std::atomic<long> count{0};
	std::vector<Notification> notifications;
};

using namespace zel_dispatch;

namespace {

struct GroupItem
{
	ZelGroup group;
	Work work;
};

void runGroupItem(void *context)
{
	auto *item = static_cast<GroupItem *>(context);
	item->work();
	ZelGroup_leave(item->group);
	ZelGroup_release(item->group);
	delete item;
}

} // namespace

extern "C" {

ZelGroup ZelGroup_create(void)
{
	return new ZelGroup_s;
}

void ZelGroup_retain(ZelGroup group)
{
	group->references.fetch_add(1, std::memory_order_relaxed);
}

void ZelGroup_release(ZelGroup group)
{
	if (group->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
		delete group;
}

void ZelGroup_enter(ZelGroup group)
{
	std::lock_guard<std::mutex> lock(group->mutex);
	++group->count;
}

void ZelGroup_leave(ZelGroup group)
{
	std::vector<Notification> due;
	{
		std::lock_guard<std::mutex> lock(group->mutex);
		if (group->count <= 0)
		{
			fprintf(stderr, "zel_dispatch: ZelGroup_leave without a matching enter\n");
			abort();
		}
		if (--group->count > 0)
			return;
		due.swap(group->notifications);
		/* Under the lock: a woken waiter may release the group as soon as it returns. */
		group->cv.notify_all();
	}
	if (due.empty())
		return;
	for (Notification &n : due)
	{
		ZelQueue_async(n.queue, n.work.context, n.work.function);
		ZelQueue_release(n.queue);
	}
	ZelGroup_release(group);
}

long ZelGroup_wait(ZelGroup group, ZelDispatchTime deadline)
{
	std::unique_lock<std::mutex> lock(group->mutex);
	auto done = [group] { return group->count.load(std::memory_order_relaxed) == 0; };
	if (done())
		return 0;
	if (deadline == ZelDispatchTime_Now)
		return 1;
	return waitWatching(group->cv, lock, deadline, done) ? 0 : 1;
}

void ZelGroup_notify(ZelGroup group, ZelQueue queue, void *context, ZelDispatchFunction function)
{
	{
		std::lock_guard<std::mutex> lock(group->mutex);
		if (group->count > 0)
		{
			if (group->notifications.empty())
				ZelGroup_retain(group);
			ZelQueue_retain(queue);
			group->notifications.push_back({queue, {context, function}});
			return;
		}
	}
	ZelQueue_async(queue, context, function);
}

void ZelGroup_async(ZelGroup group, ZelQueue queue, void *context, ZelDispatchFunction function)
{
	ZelGroup_enter(group);
	ZelGroup_retain(group);
	ZelQueue_async(queue, new GroupItem{group, {context, function}}, runGroupItem);
}

} // extern "C"
