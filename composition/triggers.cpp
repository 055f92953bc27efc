/* Events: the trigger schedulers (the trigger ports' trigger functions), the trigger workers that
 * claim an event's nodes and deliver it, and the chain workers that run its nodes. */
#include "composition/engine.h"
#include "composition/module.h"
#include "composition/port_types.h"

#include "platform/heap/ZelHeap.h"
#include "runtime/startup.h"
#include "runtime/telemetry.h"
#include "runtime/thread_pool.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace zel::composition
{
namespace
{
// Made by a scheduler, freed by its worker.
struct TriggerWorkerContext
{
	const char *compositionIdentifier;
	void *dataCopy; // the trigger's value in an 8-byte cell, or null
	uint64_t *eventIdCell;
};

// Shared by the chains of one event; reference-counted, one reference per scheduled chain.
struct ChainWorkerContext
{
	const char *compositionIdentifier;
	uint64_t *eventIdCell;
	ZelGroup *chainGroups; // one per chain, left by its chain when it ends
};

// The frame trigger takes one event at a time: later frames are dropped while one is in flight.
bool isDroppedWhileInFlight(TriggerIndex trigger)
{
	return trigger == RequestedFrameTrigger;
}

PortContext *triggerPort(TriggerIndex trigger)
{
	return portContext(CompositionIdentifier, triggers[trigger].port);
}

bool isInAChain(const Trigger &trigger, uint64_t node)
{
	for (const Chain &chain : trigger.chains)
		for (const ChainStep &step : chain.steps)
			if (step.node.index == node)
				return true;
	return false;
}

void freeWorkerContext(TriggerWorkerContext *context)
{
	free(context->dataCopy);
	free(context->eventIdCell);
	free(context);
}

ZelDispatchFunction triggerWorkerOf(TriggerIndex trigger);
ZelDispatchFunction chainWorkerOf(TriggerIndex trigger, size_t chain);
void runTriggerWorker(TriggerIndex triggerIndex, void *pointer, ZelQueue runningHereOn = nullptr);

// A trigger worker that its scheduler runs on the worker's queue itself.
struct RunHere
{
	TriggerIndex trigger;
	TriggerWorkerContext *context;
	ZelQueue queue;
};

// `value` is the trigger's data (`size` bytes), or null for the event-only triggers.
void schedule(TriggerIndex triggerIndex, const void *value, size_t size)
{
	const Trigger &trigger = triggers[triggerIndex];
	PortContext *port = triggerPort(triggerIndex);
	if (isDroppedWhileInFlight(triggerIndex) &&
		ZelSemaphore_wait(zelGetPortContextTriggerSemaphore(port), ZelDispatch_time(ZelDispatchTime_Now, 0)) != 0)
	{
		sendEventDropped(trigger.port->identifier);
		return;
	}
	ZelGroup_enter(zelTriggerWorkersScheduled);
	uint64_t eventId = zelGetNextEventId();
	void *dataCopy = nullptr;
	if (value)
	{
		dataCopy = malloc(sizeof(uint64_t));
		memcpy(dataCopy, value, size);
	}
	uint64_t *eventIdCell = static_cast<uint64_t *>(malloc(sizeof(uint64_t)));
	*eventIdCell = eventId;
	TriggerWorkerContext *context = static_cast<TriggerWorkerContext *>(malloc(sizeof(TriggerWorkerContext)));
	*context = TriggerWorkerContext{CompositionIdentifier, dataCopy, eventIdCell};
	ZelQueue queue = zelGetPortContextTriggerQueue(port);
	int32_t chainCount = static_cast<int32_t>(trigger.chains.size());
	// A frame is delivered here when its threads are granted at once, instead of on a thread woken
	// for it: 60 a second while the wall stands. One frame is in flight at a time, so its queue is
	// free but for the last one's return, and it reaches no chain, so nothing here waits long.
	if (!isDroppedWhileInFlight(triggerIndex) || !trigger.chains.empty())
		zelScheduleTriggerWorker(queue, context, triggerWorkerOf(triggerIndex), trigger.minThreads,
								 trigger.maxThreads, eventId, CompositionIdentifier, chainCount);
	else if (zelScheduleTriggerWorkerToRunHere(queue, context, triggerWorkerOf(triggerIndex), trigger.minThreads,
											   trigger.maxThreads, eventId, CompositionIdentifier, chainCount))
	{
		RunHere here{triggerIndex, context, queue};
		ZelQueue_sync(queue, &here, [](void *pointer) {
			RunHere *here = static_cast<RunHere *>(pointer);
			runTriggerWorker(here->trigger, here->context, here->queue);
		});
	}
}

void scheduleChain(ChainWorkerContext *context, TriggerIndex trigger, uint64_t eventId, size_t chain)
{
	const FixedList<uint8_t, 3> &upstream = triggers[trigger].chains[chain].upstream;
	// malloc'd even when empty: the pool takes the array over.
	uint64_t *upstreamArray = static_cast<uint64_t *>(malloc(sizeof(uint64_t) * (upstream.size() + 1)));
	std::copy(upstream.begin(), upstream.end(), upstreamArray);
	zelScheduleChainWorker(ZelQueue_getGlobal(ZelQueuePriority_Default), context, chainWorkerOf(trigger, chain), 1, 1,
						   eventId, context->compositionIdentifier, chain, upstreamArray,
						   static_cast<int32_t>(upstream.size()));
}

// A trigger whose event reaches no other node stores its value in its port, which keeps it.
void storeTriggerValue(const char *compositionIdentifier, const Trigger &trigger, const void *dataCopy)
{
	const Port &port = *trigger.port;
	const PortTypeOperations *type = portTypeOperations(port.typeIndex);
	void *buffer = zelGetPortContextData(portContext(compositionIdentifier, trigger.port));
	KeptValue old;
	memcpy(old.bytes, buffer, type->size);
	memcpy(buffer, dataCopy, type->size); // the scheduler's reference passes to the port
	type->release(old.bytes);
}

void reportTriggerValue(const char *compositionIdentifier, const Trigger &trigger)
{
	const Port &port = *trigger.port;
	bool sentData = zelShouldSendPortDataTelemetry(port.identifier);
	char *summary = sentData ? portTypeOperations(port.typeIndex)->getSummary(
								   zelGetPortContextData(portContext(compositionIdentifier, trigger.port)))
							 : nullptr;
	sendOutputPortsUpdated(port.identifier, sentData, summary);
	free(summary);
}

// Delivers the event into the ports cabled from the trigger; their values do not change.
void deliverEvent(const char *compositionIdentifier, const Trigger &trigger)
{
	std::span<const Cable> cables = cablesFrom(trigger.port);
	bool isWatched[CableCount] = {};
	for (size_t at = 0; at < cables.size(); ++at)
		if (hasBuffer(*cables[at].to))
			isWatched[at] = zelShouldSendPortDataTelemetry(cables[at].to->identifier);
	sendOutputPortsUpdated(trigger.port->identifier, false, nullptr);
	for (size_t at = 0; at < cables.size(); ++at)
	{
		const Port &destination = *cables[at].to;
		PortContext *context = portContext(compositionIdentifier, cables[at].to);
		zelSetPortContextEvent(context, true);
		char *summary = isWatched[at] ? portTypeOperations(destination.typeIndex)->getSummary(zelGetPortContextData(context))
									  : nullptr;
		sendInputPortsUpdated(destination.identifier, true, false, summary);
		free(summary);
	}
}

void startChains(const char *compositionIdentifier, TriggerIndex triggerIndex, uint64_t eventId)
{
	const Trigger &trigger = triggers[triggerIndex];
	size_t chainCount = trigger.chains.size();
	ZelGroup *groups = static_cast<ZelGroup *>(malloc(sizeof(ZelGroup) * chainCount));
	for (size_t chain = 0; chain < chainCount; ++chain)
	{
		groups[chain] = ZelGroup_create();
		ZelGroup_enter(groups[chain]);
		for (const Chain &waiting : trigger.chains)
			for (uint8_t upstream : waiting.upstream)
				if (upstream == chain)
					ZelGroup_retain(groups[chain]);
	}
	uint64_t *eventIdCell = static_cast<uint64_t *>(malloc(sizeof(uint64_t)));
	*eventIdCell = eventId;
	ChainWorkerContext *context = static_cast<ChainWorkerContext *>(malloc(sizeof(ChainWorkerContext)));
	*context = ChainWorkerContext{compositionIdentifier, eventIdCell, groups};
	ZelRegisterF(context, zelFreeChainWorkerContext, nullptr, 0, nullptr, nullptr);

	for (const Chain &chain : trigger.chains)
		if (chain.upstream.empty())
			ZelRetain(context);
	for (size_t chain = 0; chain < chainCount; ++chain)
		if (trigger.chains[chain].upstream.empty())
			scheduleChain(context, triggerIndex, eventId, chain);
}

// `runningHereOn`: the worker runs on its scheduler's thread (`pointer`'s queue), which must not
// wait for nodes: an event holding one, or the stop holding them all while it ends the thread
// that fires, would hold the scheduler up or deadlock it. Then, unless every node is free, the
// worker goes to its queue as usual, to wait on a pool thread.
void runTriggerWorker(TriggerIndex triggerIndex, void *pointer, ZelQueue runningHereOn)
{
	TriggerWorkerContext *workerContext = static_cast<TriggerWorkerContext *>(pointer);
	const char *compositionIdentifier = workerContext->compositionIdentifier;
	uint64_t eventId = *workerContext->eventIdCell;
	const Trigger &trigger = triggers[triggerIndex];
	ZelGroup group = zelTriggerWorkersScheduled;

	if (isPaused)
	{
		// A discarded event gives back what its scheduler took: the window's reference, the frame slot.
		if (workerContext->dataCopy && portTypes[trigger.port->typeIndex].isHeld)
			portTypeOperations(trigger.port->typeIndex)->release(workerContext->dataCopy);
		freeWorkerContext(workerContext);
		zelReturnThreadsForTriggerWorker(eventId);
		if (isDroppedWhileInFlight(triggerIndex))
			ZelSemaphore_signal(zelGetPortContextTriggerSemaphore(triggerPort(triggerIndex)));
		ZelGroup_leave(group);
		return;
	}

	if (!runningHereOn)
		claimNodes(compositionIdentifier, trigger.claims, eventId);
	else if (!claimNodesFree(compositionIdentifier, trigger.claims, eventId))
	{
		ZelQueue_async(runningHereOn, pointer, triggerWorkerOf(triggerIndex));
		return;
	}
	if (trigger.chains.empty())
	{
		storeTriggerValue(compositionIdentifier, trigger, workerContext->dataCopy);
		freeWorkerContext(workerContext);
		reportTriggerValue(compositionIdentifier, trigger);
		releaseNodes(compositionIdentifier, trigger.claims);
		if (isDroppedWhileInFlight(triggerIndex))
			ZelSemaphore_signal(zelGetPortContextTriggerSemaphore(triggerPort(triggerIndex)));
		ZelGroup_leave(group);
		zelReturnThreadsForTriggerWorker(eventId);
		return;
	}

	freeWorkerContext(workerContext);
	deliverEvent(compositionIdentifier, trigger);
	// The trigger's node stays held only where a chain of the event runs it.
	if (!isInAChain(trigger, trigger.port->node))
		releaseNode(compositionIdentifier, trigger.port->node);
	ZelGroup_leave(group);
	startChains(compositionIdentifier, triggerIndex, eventId);
}

void runChain(TriggerIndex triggerIndex, size_t chainIndex, void *pointer)
{
	ChainWorkerContext *context = static_cast<ChainWorkerContext *>(pointer);
	const char *compositionIdentifier = context->compositionIdentifier;
	uint64_t eventId = *context->eventIdCell;
	const Chain &chain = triggers[triggerIndex].chains[chainIndex];

	for (uint8_t upstream : chain.upstream)
	{
		ZelGroup_wait(context->chainGroups[upstream], ZelDispatchTime_Forever);
		ZelGroup_release(context->chainGroups[upstream]);
	}
	for (const ChainStep &step : chain.steps)
	{
		bool didExecute = executeNode(compositionIdentifier, step.node.index);
		claimNodes(compositionIdentifier, step.claims, eventId);
		transmitNode(compositionIdentifier, step.node.index, didExecute);
		releaseNode(compositionIdentifier, step.node.index);
	}
	for (size_t at = 0; at < chain.schedules.size(); ++at)
		ZelRetain(context);
	for (uint8_t downstream : chain.schedules)
		scheduleChain(context, triggerIndex, eventId, downstream);
	zelReturnThreadsForChainWorker(eventId, compositionIdentifier, chainIndex);
	ZelGroup_leave(context->chainGroups[chainIndex]);
	ZelGroup_release(context->chainGroups[chainIndex]);
	ZelRelease(context);
}
} // namespace
} // namespace zel::composition

using namespace zel::composition;

void zelFreeChainWorkerContext(void *pointer)
{
	ChainWorkerContext *context = static_cast<ChainWorkerContext *>(pointer);
	free(context->eventIdCell);
	free(context->chainGroups);
	free(context);
}

void zelModule_startedScheduler(void)
{
	schedule(StartedTrigger, nullptr, 0);
}

void zelModule_spunOffScheduler(void)
{
	schedule(SpunOffTrigger, nullptr, 0);
}

void zelModule_showedWindowScheduler(ZelWindowReference window)
{
	// The event's own reference: it passes to the port, or goes back when the event is discarded.
	ZelWindowReference_retain(window);
	schedule(ShowedWindowTrigger, &window, sizeof window);
}

void zelModule_requestedFrameScheduler(ZelReal seconds)
{
	schedule(RequestedFrameTrigger, &seconds, sizeof seconds);
}

/* The trigger workers under the module's names ("0Kp4wJd__<trigger port>"). */
#define ZEL_TRIGGER_WORKER(trigger, port)                                                   \
	extern "C" void zelModule_##trigger##Worker(void *context) ZEL_MODULE_ASM_NAME(ZEL_COMPOSITION_SYMBOL(port)); \
	void zelModule_##trigger##Worker(void *context) { runTriggerWorker(trigger, context); }
ZEL_TRIGGER_WORKER(StartedTrigger, "FireOnStart__started")
ZEL_TRIGGER_WORKER(SpunOffTrigger, "SpinOffEvent__spunOff")
ZEL_TRIGGER_WORKER(ShowedWindowTrigger, "RenderLayersToWindow__showedWindow")
ZEL_TRIGGER_WORKER(RequestedFrameTrigger, "RenderLayersToWindow__requestedFrame")
#undef ZEL_TRIGGER_WORKER

/* The chain workers, "<trigger node>__<trigger port>__<first node>__worker", by trigger and chain. */
#define ZEL_CHAIN_WORKERS(X)                                                   \
	X(StartedTrigger, 0, FireOnStart__started__GetScreenValues__worker)        \
	X(StartedTrigger, 1, FireOnStart__started__FetchRSSItems__worker)          \
	X(StartedTrigger, 2, FireOnStart__started__CountWithinRange2__worker)      \
	X(StartedTrigger, 3, FireOnStart__started__GetItemFromList2__worker)       \
	X(StartedTrigger, 4, FireOnStart__started__Round3__worker)                 \
	X(StartedTrigger, 5, FireOnStart__started__Round2__worker)                 \
	X(StartedTrigger, 6, FireOnStart__started__ResizeImage__worker)            \
	X(StartedTrigger, 7, FireOnStart__started__MakeScaledLayer__worker)        \
	X(StartedTrigger, 8, FireOnStart__started__Calculate__worker)              \
	X(StartedTrigger, 9, FireOnStart__started__ChangeMouseCursor__worker)      \
	X(StartedTrigger, 10, FireOnStart__started__ArrangeLayersInGrid__worker)   \
	X(StartedTrigger, 11, FireOnStart__started__RenderLayersToWindow__worker)  \
	X(StartedTrigger, 12, FireOnStart__started__SpinOffEvent__worker)          \
	X(SpunOffTrigger, 0, SpinOffEvent__spunOff__CountWithinRange2__worker)     \
	X(SpunOffTrigger, 1, SpinOffEvent__spunOff__MakeScaledLayer__worker)       \
	X(SpunOffTrigger, 2, SpinOffEvent__spunOff__SpinOffEvent__worker)

#define ZEL_CHAIN_WORKER(trigger, chain, name) \
	extern "C" void name(void *context) { runChain(trigger, chain, context); }
ZEL_CHAIN_WORKERS(ZEL_CHAIN_WORKER)
#undef ZEL_CHAIN_WORKER

namespace zel::composition
{
namespace
{
struct ChainWorker
{
	TriggerIndex trigger;
	size_t chain;
	ZelDispatchFunction function;
	const char *name; // as the chain tables name it
};

#define ZEL_CHAIN_WORKER_ROW(trigger, chain, name) {trigger, chain, name, #name},
const ChainWorker chainWorkers[] = {ZEL_CHAIN_WORKERS(ZEL_CHAIN_WORKER_ROW)};
#undef ZEL_CHAIN_WORKER_ROW

ZelDispatchFunction triggerWorkerOf(TriggerIndex trigger)
{
	static const ZelDispatchFunction workers[TriggerCount] = {
		zelModule_StartedTriggerWorker, zelModule_SpunOffTriggerWorker, zelModule_ShowedWindowTriggerWorker,
		zelModule_RequestedFrameTriggerWorker};
	return workers[trigger];
}

// Found once per chain, and checked against the name that the chain tables give it.
ZelDispatchFunction chainWorkerOf(TriggerIndex trigger, size_t chain)
{
	static const auto byChain = [] {
		std::array<std::array<ZelDispatchFunction, std::size(chainWorkers)>, TriggerCount> found{};
		for (const ChainWorker &worker : chainWorkers)
			if (!strcmp(worker.name, triggers[worker.trigger].chains[worker.chain].workerName))
				found[worker.trigger][worker.chain] = worker.function;
		return found;
	}();
	if (!byChain[trigger][chain])
		abort(); // a chain without its worker (checked by the tests)
	return byChain[trigger][chain];
}
} // namespace
} // namespace zel::composition
