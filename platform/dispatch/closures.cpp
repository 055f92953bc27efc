/* The C++ conveniences: closures boxed into the context and function pointer pairs of the C calls
 * (a box frees itself after its single run). */
#include "platform/dispatch/internal.h"

using zel_dispatch::boxClosure;
using zel_dispatch::Work;

void ZelQueue_async(ZelQueue queue, std::function<void()> work)
{
	Work box = boxClosure(std::move(work));
	ZelQueue_async(queue, box.context, box.function);
}

void ZelQueue_sync(ZelQueue queue, const std::function<void()> &work)
{
	/* Sync returns only after the item has run, so the caller's closure outlives it. */
	ZelQueue_sync(queue, const_cast<std::function<void()> *>(&work),
		[](void *context) { (*static_cast<const std::function<void()> *>(context))(); });
}

void ZelQueue_after(ZelDispatchTime when, ZelQueue queue, std::function<void()> work)
{
	Work box = boxClosure(std::move(work));
	ZelQueue_after(when, queue, box.context, box.function);
}

void ZelGroup_async(ZelGroup group, ZelQueue queue, std::function<void()> work)
{
	Work box = boxClosure(std::move(work));
	ZelGroup_async(group, queue, box.context, box.function);
}

void ZelGroup_notify(ZelGroup group, ZelQueue queue, std::function<void()> work)
{
	Work box = boxClosure(std::move(work));
	ZelGroup_notify(group, queue, box.context, box.function);
}
