/* The start of a composition: the runtime's globals, zelInitInProcess (for main and for a host
 * that runs a composition inside itself) and the watch on the runner's pipe. */
#include "runtime/stop.h"

#include "runtime/composition.h"
#include "runtime/control.h"
#include "runtime/event_loop.h"
#include "runtime/log.h"
#include "runtime/telemetry.h"
#include "runtime/thread_pool.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

extern "C" {
pthread_t ZelApp_mainThread;
int ZelApp_runnerPid = 0;
ZelAtomicBool hasZMQConnection{false};
ZelAtomicBool isPaused{false};
ZelAtomicBool isStopped{false};
ZelAtomicBool isStopRequested{false};

__attribute__((constructor)) static void ZelRuntimeMain_init(void)
{
	ZelApp_mainThread = pthread_self();
}
}

std::atomic<bool> hasBeenUnpaused{false};
ZelQueue ZelControlQueue = nullptr;

namespace {

/* Returns once the pipe yields a byte or its end, or can never be read (the runner is gone then too). */
void waitForRunnerPipe(int fd)
{
	for (;;)
	{
		char byte;
		if (read(fd, &byte, 1) >= 0)
			return;
		if (errno == EINTR)
			continue;
		if (errno == EAGAIN)
		{
			pollfd readable = {fd, POLLIN, 0};
			poll(&readable, 1, -1);
			continue;
		}
		ZEL_LOG("Couldn't read the runner's pipe (%s), so the runner is taken to be gone.", strerror(errno));
		return;
	}
}

/* Starts the node instances and triggers off the main thread, which meanwhile keeps turning the
 * event loop so that they can hand work to it synchronously. */
void startComposition()
{
	auto isDone = std::make_shared<std::atomic<bool>>(false);
	ZelQueue_async(ZelQueue_getGlobal(ZelQueuePriority_Default), [isDone] {
		zelInstanceInit();
		zelInstanceTriggerStart();
		*isDone = true;
		ZelEventLoop_break();
	});
	while (!*isDone)
		ZelEventLoop_processEvent(ZelEventLoop_WaitIndefinitely);
}

}  // namespace

extern "C" void zelInitInProcess(void *zmqContext, const char *controlUrl, const char *telemetryUrl,
								 bool startPaused, int runnerPid, int runnerPipe, bool continueIfRunnerDies,
								 ZelCompositionFiniCallbacks *finiCallbackList)
{
	if (controlUrl && telemetryUrl)
	{
		hasZMQConnection = true;
		if (!zelRunnerOpen(zmqContext, controlUrl, telemetryUrl))
			return;
	}

	// A host that replaces its composition starts the next one in the same process: what the
	// first start made for the process is used again.
	if (!ZelControlQueue)
		ZelControlQueue = ZelQueue_createSerial("zel.runtime.control");
	hasBeenUnpaused = false;
	isPaused = startPaused;
	isStopped = false;
	isStopRequested = false;
	if (!zelTriggerWorkersScheduled)
		zelTriggerWorkersScheduled = ZelGroup_create();
	zelPrepareFiniCallbacks(finiCallbackList);
	zelPrepareStop();
	ZelApp_runnerPid = runnerPid;

	zelInitWorkerThreadPool();
	zelSetup();

	if (!startPaused)
	{
		hasBeenUnpaused = true;
		startComposition();
	}

	if (hasZMQConnection)
	{
		zelTelemetryStart();
		zelControlStart();
	}

	if (runnerPipe >= 0 && !continueIfRunnerDies)
		// A thread of its own: it sleeps in read for as long as the runner lives and must not hold
		// up the process's exit.
		std::thread([runnerPipe] {
			waitForRunnerPipe(runnerPipe);
			hasZMQConnection = false;
			zelStopComposition();
		}).detach();
}
