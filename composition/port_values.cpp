/* Setting and reading port values by identifier, and the maker runs without an event: the set-up's
 * start-up runs and the re-runs after a set, which carry a maker's new list or dictionary along its
 * cable. */
#include "composition/engine.h"
#include "composition/module.h"
#include "composition/port_types.h"

#include "runtime/composition.h"
#include "runtime/telemetry.h"
#include "runtime/thread_pool.h"

#include <cstdlib>
#include <cstring>

namespace zel::composition
{
namespace
{
const Port &onlyOutputOf(const Node &row)
{
	for (const Port &port : portsOf(row.index))
		if (port.direction == Output)
			return port;
	abort(); // every maker has its one output (checked by the tests)
}
} // namespace

void runMaker(const char *compositionIdentifier, const MakerRun &run, Delivery delivery)
{
	const Node &maker = *run.maker;
	NodeContext *node = nodeContext(compositionIdentifier, maker.index);
	const bool reports = delivery == Delivery::Rerun;
	if (reports)
		sendNodeExecutionStarted(maker.identifier);
	runNodeClass(node, maker);
	setOutputEvents(node, maker, false);
	if (reports)
		sendNodeExecutionFinished(maker.identifier);
	serveOutput(compositionIdentifier, node, onlyOutputOf(maker), delivery);
}

void rerunMakers(const char *compositionIdentifier, uint64_t node, uint64_t eventId)
{
	const RerunGroup *group = rerunGroupOf(node);
	if (!group)
		return;
	claimNodes(compositionIdentifier, group->claims, eventId);
	for (const MakerRun &run : group->runs)
		runMaker(compositionIdentifier, run, Delivery::Rerun);
	releaseNodes(compositionIdentifier, group->claims);
}

} // namespace zel::composition

using namespace zel::composition;

void zelModule_compositionSetPortValue(const char *compositionIdentifier, const char *portIdentifier,
									   const char *valueAsJsonText, int lockNode, int shouldRerunMakers,
									   int sendTelemetry, int releaseOldValue, int storeNewValue)
{
	void *buffer = zelGetDataForPort(compositionIdentifier, portIdentifier);
	if (!buffer)
		return;
	ZelSemaphore semaphore = zelGetNodeSemaphoreForPort(compositionIdentifier, portIdentifier);
	uint64_t typeIndex = zelGetTypeIndexForPort(compositionIdentifier, portIdentifier);
	uint64_t node = zelGetNodeIndexForPort(compositionIdentifier, portIdentifier);
	const PortTypeOperations *type = portTypeOperations(typeIndex);

	const RerunGroup *group = shouldRerunMakers ? rerunGroupOf(node) : nullptr;
	uint64_t rerunEventId = group ? zelGetNextEventId() : 0;
	/* A group that writes into a node below the set port's own (MakeList12 into MakeDictionary4)
	 * claims that node first, so that this set, like every claimer, takes nodes in ascending order
	 * and MakeDictionary4 cannot run while its keys are replaced. */
	if (lockNode && group)
		for (uint8_t claimed : group->claims)
			if (claimed < node)
				waitForNode(compositionIdentifier, claimed, rerunEventId, true);
	if (lockNode)
		ZelSemaphore_wait(semaphore, ZelDispatchTime_Forever);

	char *summary = nullptr;
	if (type)
	{
		KeptValue old;
		if (releaseOldValue)
			memcpy(old.bytes, buffer, type->size);
		if (storeNewValue)
		{
			type->retainFromString(buffer, valueAsJsonText);
			if (sendTelemetry)
				summary = type->getSummary(buffer);
		}
		if (releaseOldValue)
			type->release(old.bytes);
	}
	if (group)
		rerunMakers(compositionIdentifier, node, rerunEventId);
	if (lockNode)
		ZelSemaphore_signal(semaphore);
	if (sendTelemetry)
	{
		sendInputPortsUpdated(portIdentifier, false, true, summary);
		free(summary);
	}
}

char *zelModule_compositionGetPortValue(const char *compositionIdentifier, const char *portIdentifier,
										int serialization, int lockNode)
{
	void *buffer = zelGetDataForPort(compositionIdentifier, portIdentifier);
	if (!buffer)
		return nullptr;
	ZelSemaphore semaphore = zelGetNodeSemaphoreForPort(compositionIdentifier, portIdentifier);
	const PortTypeOperations *type = portTypeOperations(zelGetTypeIndexForPort(compositionIdentifier, portIdentifier));
	if (lockNode)
		ZelSemaphore_wait(semaphore, ZelDispatchTime_Forever);
	char *text = nullptr;
	if (type)
		text = serialization == ZelPortValueSerialization_Summary ? type->getSummary(buffer)
			   : serialization == ZelPortValueSerialization_String ? type->getString(buffer)
																	: type->getInterprocessString(buffer);
	if (lockNode)
		ZelSemaphore_signal(semaphore);
	return text;
}
