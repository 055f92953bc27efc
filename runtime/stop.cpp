/* The stop: zelStopComposition (any thread) queues it on the control queue; the stop sequence runs
 * once on its own queue; a watchdog force-quits a stop that hangs; the fini callbacks run in order
 * of registration; zelFini closes the runner connection after the loop. */
#include "runtime/stop.h"

#include "runtime/composition.h"
#include "runtime/control.h"
#include "runtime/event_loop.h"
#include "runtime/log.h"
#include "runtime/telemetry.h"
#include "runtime/thread_pool.h"

#include <signal.h>
#include <unistd.h>

#include <vector>

struct ZelCompositionFiniCallbacks
{
	std::vector<ZelCompositionFiniCallback> callbacks;
};

extern "C" {
ZelCompositionFiniCallbacks *ZelCompositionFiniCallbackList = nullptr;
}

namespace {

ZelQueue ZelCompositionFiniCallbackQueue = nullptr;
ZelQueue ZelCompositionStopQueue = nullptr;
bool wasStopCompositionCalled = false;  // only on ZelCompositionStopQueue

// Made by the first zelStopComposition while connected, and only once, so a repeated stop can
// neither leak a timer nor start a second countdown; changed only on ZelControlQueue.
ZelTimer waitForStopTimer = nullptr;
ZelSemaphore waitForStopCanceledSemaphore = nullptr;

void runStopSequence(bool isBeingReplaced, int timeoutInSeconds)
{
	if (wasStopCompositionCalled)
		return;
	wasStopCompositionCalled = true;

	ZelRuntime_watchdog(timeoutInSeconds);

	// Off the main thread, which keeps turning its loop for nodes that hand work to it.
	ZelQueue_sync(ZelQueue_getGlobal(ZelQueuePriority_Default), [] {
		if (!hasBeenUnpaused)
			return;
		if (!isPaused.exchange(true))
			zelInstanceTriggerStop();
		zelInstanceFini();
	});

	if (!isBeingReplaced)
		ZelQueue_sync(ZelCompositionFiniCallbackQueue, [] {
			for (ZelCompositionFiniCallback callback : ZelCompositionFiniCallbackList->callbacks)
				callback();
		});

	zelCleanup();
	zelFiniWorkerThreadPool();

	if (!zelControlCancel())
	{
		isStopped = true;
		ZelEventLoop_break();
	}
}

/* On ZelControlQueue: tells the runner, which is expected to answer with a stop request; stops
 * by itself 2 seconds later unless the runner has by then. */
void requestStopFromRunner()
{
	zelTelemetrySendStopRequested();
	if (waitForStopTimer)
		return;
	ZelTimer timer = ZelTimer_create(ZelControlQueue, ZelEventLoop_getDispatchStrictMask());
	ZelTimer_set(timer, ZelDispatch_time(ZelDispatchTime_Now, 2 * int64_t(ZelDispatch_NsecPerSec)),
				 2 * ZelDispatch_NsecPerSec, ZelDispatch_NsecPerSec / 10);
	ZelTimer_setEventHandler(timer, [timer] {
		stopComposition(false, 5);
		ZelTimer_cancel(timer);
	});
	ZelTimer_setCancelHandler(timer, [] { ZelSemaphore_signal(waitForStopCanceledSemaphore); });
	waitForStopTimer = timer;
	ZelTimer_resume(timer);
}

/* The watchdog's end of a stop that hangs: the warning is written before the kill. */
void forceQuit(int seconds)
{
	if (!ZelEventLoop_mayBeTerminated())
		return;
	zelControlAnswerStopAndClose();
	ZEL_LOG("Warning: Waited %d seconds for the composition to cleanly shut down, but it's still running. Now I'm "
			"force-quitting it.",
			seconds);
	kill(getpid(), SIGKILL);
}

void releaseWaitForStopTimer()
{
	// Taken over on the control queue, where the timer is made; its cancel handler runs there too,
	// so it is waited for outside it.
	ZelTimer timer = nullptr;
	ZelQueue_sync(ZelControlQueue, [&timer] {
		std::swap(timer, waitForStopTimer);
		if (timer)
			ZelTimer_cancel(timer);
	});
	if (!timer)
		return;
	ZelSemaphore_wait(waitForStopCanceledSemaphore, ZelDispatchTime_Forever);
	ZelTimer_release(timer);
}

}  // namespace

void zelPrepareFiniCallbacks(ZelCompositionFiniCallbacks *list)
{
	if (!ZelCompositionFiniCallbackQueue)
		ZelCompositionFiniCallbackQueue = ZelQueue_createSerial("zel.runtime.finiCallback");
	ZelQueue_sync(ZelCompositionFiniCallbackQueue,
				  [list] { ZelCompositionFiniCallbackList = list ? list : zelCompositionFiniCallbacks_create(); });
}

void zelPrepareStop(void)
{
	if (!ZelCompositionStopQueue)
		ZelCompositionStopQueue = ZelQueue_createSerial("zel.runtime.stop");
	if (!waitForStopCanceledSemaphore)
		waitForStopCanceledSemaphore = ZelSemaphore_create(0);
	ZelQueue_sync(ZelCompositionStopQueue, [] { wasStopCompositionCalled = false; });
}

void stopComposition(bool isBeingReplaced, int timeoutInSeconds)
{
	ZelQueue_sync(ZelCompositionStopQueue,
				  [isBeingReplaced, timeoutInSeconds] { runStopSequence(isBeingReplaced, timeoutInSeconds); });
}

extern "C" {

ZelCompositionFiniCallbacks *zelCompositionFiniCallbacks_create(void)
{
	return new ZelCompositionFiniCallbacks;
}

void zelStopComposition(void)
{
	isStopRequested = true;
	if (!ZelControlQueue)  // start-up did not get far enough to have anything to stop
		return;
	ZelQueue_async(ZelControlQueue, [] {
		if (hasZMQConnection)
			requestStopFromRunner();
		else
			stopComposition(false, 5);
	});
	zelControlWake();
}

void ZelRuntime_watchdog(int seconds)
{
	if (seconds < 0 || ZelApp_runnerPid == getpid())
		return;
	ZelQueue_after(ZelDispatch_time(ZelDispatchTime_Now, int64_t(seconds) * int64_t(ZelDispatch_NsecPerSec)),
				   ZelQueue_getGlobal(ZelQueuePriority_Default), [seconds] { forceQuit(seconds); });
}

void zelAddCompositionFiniCallback(ZelCompositionFiniCallback callback)
{
	if (!ZelCompositionFiniCallbackQueue)
		return;
	ZelQueue_sync(ZelCompositionFiniCallbackQueue,
				  [callback] { ZelCompositionFiniCallbackList->callbacks.push_back(callback); });
}

void zelFini(void)
{
	if (!hasZMQConnection || !ZelControlQueue)  // a failed connection closed its sockets itself
		return;
	__atomic_thread_fence(__ATOMIC_SEQ_CST);
	zelRunnerClose();
	releaseWaitForStopTimer();
}

}
