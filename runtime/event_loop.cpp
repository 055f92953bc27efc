/* The main thread's event loop. Without a window toolkit a pass drains the main queue and, in wait
 * mode, sleeps on it until a break; with one, the toolkit's pass runs and the main queue is drained
 * after it. A break is a flag as well as a wake-up, so one that comes between passes is kept. */
#include "runtime/event_loop.h"

#include "platform/dispatch/dispatch.h"

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<bool> isBreakPending{false};
std::atomic<const ZelEventLoopApplication *> application{nullptr};

int *terminationDisabledCount()
{
	return static_cast<int *>(dlsym(RTLD_DEFAULT, "ZelEventLoop_terminationDisabledCount"));
}

}  // namespace

extern "C" {

void *ZelRuntime_lookUpSymbol(const char *name, bool searchGlobally)
{
	static void *ownImage = dlopen(nullptr, RTLD_LAZY);
	void *symbol = ownImage ? dlsym(ownImage, name) : nullptr;
	if (!symbol && searchGlobally)
		symbol = dlsym(RTLD_DEFAULT, name);
	return symbol;
}

void ZelEventLoop_processEvent(ZelEventLoopMode mode)
{
	if (const ZelEventLoopApplication *app = application.load())
	{
		bool shouldWait = mode == ZelEventLoop_WaitIndefinitely && !isBreakPending.exchange(false);
		app->processEvents(shouldWait);
		ZelMainQueue_drain();
		return;
	}

	ZelMainQueue_drain();
	if (mode == ZelEventLoop_RunOnce)
		return;
	// The flag is checked after each drain and before each wait; a break sets it before waking the
	// queue, and a wake that finds nobody waiting is kept for the next wait, so none slips between.
	while (!isBreakPending.exchange(false))
	{
		ZelMainQueue_wait(ZelDispatchTime_Forever);
		ZelMainQueue_drain();
		if (application.load())
			return;
	}
}

void ZelEventLoop_break(void)
{
	isBreakPending = true;
	if (const ZelEventLoopApplication *app = application.load())
		app->wake();
	ZelMainQueue_wake();
}

void ZelEventLoop_setApplication(const ZelEventLoopApplication *app)
{
	application = app;
}

void ZelEventLoop_switchToAppMode(void)
{
	ZelMainQueue_wake();
}

bool ZelEventLoop_mayBeTerminated(void)
{
	if (int *count = terminationDisabledCount(); count && __atomic_load_n(count, __ATOMIC_SEQ_CST) >= 1)
		return false;
	const ZelEventLoopApplication *app = application.load();
	return !app || !app->mayBeTerminated || app->mayBeTerminated();
}

void ZelEventLoop_disableTermination(void)
{
	if (int *count = terminationDisabledCount())
		__atomic_add_fetch(count, 1, __ATOMIC_SEQ_CST);
}

void ZelEventLoop_enableTermination(void)
{
	int *count = terminationDisabledCount();
	if (!count)
		return;
	int value = __atomic_load_n(count, __ATOMIC_SEQ_CST);
	while (!__atomic_compare_exchange_n(count, &value, value > 1 ? value - 1 : 0, false, __ATOMIC_SEQ_CST,
										__ATOMIC_SEQ_CST))
		;
}

unsigned long ZelEventLoop_getDispatchStrictMask(void)
{
	return ZelTimer_Strict;
}

void ZelEventLoop_disableAppNap(void)
{
}

}
