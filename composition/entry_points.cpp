/* The composition's entry points, which the runtime calls by these names: each adds the composition
 * identifier and fixed flags and forwards to the module. The composition publishes no ports. */
#include "composition/engine.h"
#include "composition/module.h"

#include "runtime/composition.h"
#include "runtime/thread_pool.h"

#include <cstring>

using namespace zel::composition;

/* The module's details, read by name. The module's name is set beside the variable's in assembly,
 * since a sanitizer cannot make its marker symbols for a global from a quoted name. */
extern "C" char *zelModule_moduleDetails;
char *zelModule_moduleDetails = const_cast<char *>(ModuleDetails);
asm(".globl \"" ZEL_COMPOSITION_SYMBOL("moduleDetails") "\"\n\t.set \"" ZEL_COMPOSITION_SYMBOL(
	"moduleDetails") "\", zelModule_moduleDetails");

namespace
{
// The published-port arrays: as many entries as the counts give, that is none; never written.
char *emptyPublishedArrays[6][1];

// The window triggers carry their port's current value, read under the node's lock.
template <typename T> void fireWithPortValue(TriggerIndex trigger, void (*scheduler)(T))
{
	const char *composition = zelTopLevelCompositionIdentifier;
	const Port &port = *triggers[trigger].port;
	waitForNode(composition, port.node, zelGetNextEventId(), true);
	T value = *static_cast<const T *>(zelGetPortContextData(portContext(composition, triggers[trigger].port)));
	scheduler(value);
	releaseNode(composition, port.node);
}
} // namespace

extern "C" {

void zelSetup(void)
{
	zelTopLevelCompositionIdentifier = CompositionIdentifier;
	zelModule_compositionContextInit(CompositionIdentifier);
	storeTriggerFunctions(CompositionIdentifier);
}

void zelCleanup(void)
{
	zelModule_compositionContextFini(zelTopLevelCompositionIdentifier);
}

void zelInstanceInit(void)
{
	zelModule_nodeInstanceInit(zelTopLevelCompositionIdentifier);
}

void zelInstanceFini(void)
{
	zelModule_nodeInstanceFini(zelTopLevelCompositionIdentifier, nullptr);
}

void zelInstanceTriggerStart(void)
{
	zelModule_nodeInstanceTriggerStart(zelTopLevelCompositionIdentifier, nullptr);
}

void zelInstanceTriggerStop(void)
{
	zelModule_nodeInstanceTriggerStop(zelTopLevelCompositionIdentifier, nullptr);
}

/* A host may call these from any thread, also while the composition is cleaned up; a missing
 * identifier names no port. */
char *zelGetPortValue(const char *portIdentifier, int serialization)
{
	if (!portIdentifier)
		return nullptr;
	auto access = ZelRegistry_lockForHostAccess();
	return zelModule_compositionGetPortValue(zelTopLevelCompositionIdentifier, portIdentifier, serialization, 1);
}

void zelSetInputPortValue(const char *portIdentifier, const char *valueAsJsonText)
{
	if (!portIdentifier)
		return;
	auto access = ZelRegistry_lockForHostAccess();
	zelModule_compositionSetPortValue(zelTopLevelCompositionIdentifier, portIdentifier, valueAsJsonText, 1, 1, 1, 1, 1);
}

void fireTriggerPortEvent(const char *portIdentifier)
{
	if (!portIdentifier)
		return;
	auto access = ZelRegistry_lockForHostAccess();
	if (!strcmp(portIdentifier, triggers[StartedTrigger].port->identifier))
		zelModule_startedScheduler();
	else if (!strcmp(portIdentifier, triggers[RequestedFrameTrigger].port->identifier))
		fireWithPortValue(RequestedFrameTrigger, zelModule_requestedFrameScheduler);
	else if (!strcmp(portIdentifier, triggers[ShowedWindowTrigger].port->identifier))
		fireWithPortValue(ShowedWindowTrigger, zelModule_showedWindowScheduler);
	else if (!strcmp(portIdentifier, triggers[SpunOffTrigger].port->identifier))
		zelModule_spunOffScheduler();
}

int getPublishedInputPortCount(void) { return PublishedInputPortCount; }
int getPublishedOutputPortCount(void) { return PublishedOutputPortCount; }
char **getPublishedInputPortNames(void) { return emptyPublishedArrays[0]; }
char **getPublishedOutputPortNames(void) { return emptyPublishedArrays[1]; }
char **getPublishedInputPortTypes(void) { return emptyPublishedArrays[2]; }
char **getPublishedOutputPortTypes(void) { return emptyPublishedArrays[3]; }
char **getPublishedInputPortDetails(void) { return emptyPublishedArrays[4]; }
char **getPublishedOutputPortDetails(void) { return emptyPublishedArrays[5]; }
char *getPublishedInputPortValue(const char *portName, bool isInterprocess) { return nullptr; }
char *getPublishedOutputPortValue(const char *portName, bool isInterprocess) { return nullptr; }
void setPublishedInputPortValue(const char *portName, const char *valueAsJsonText) {}
void firePublishedInputPortEvent(const char *portName) {}
}
