/* The generated module's exported functions under their own names ("0Kp4wJd__..." and the trigger
 * schedulers "Top__0Kp4wJd__..."), which start with a digit or must match a port identifier, so C
 * declares them under names of its own with the module's names as their symbols. */
#ifndef ZEL_COMPOSITION_MODULE_H
#define ZEL_COMPOSITION_MODULE_H

#include "composition/graph.h"
#include "runtime/context.h"
#include "runtime/registry.h"
#include "type/real.h"
#include "type/window_reference.h"

#include <cstdint>

// Quoted, since the assembler takes a name that starts with a digit only in quotes.
#define ZEL_MODULE_ASM_NAME(symbol) asm("\"" symbol "\"")
#define ZEL_MODULE_FUNCTION(name) ZEL_MODULE_ASM_NAME(ZEL_COMPOSITION_SYMBOL(name))

extern "C" {
NodeContext *zelModule_compositionContextInit(const char *compositionIdentifier)
	ZEL_MODULE_FUNCTION("compositionContextInit");
void zelModule_compositionContextFini(const char *compositionIdentifier) ZEL_MODULE_FUNCTION("compositionContextFini");
NodeContext *zelModule_compositionCreateNodeContexts(const char *compositionIdentifier, uint64_t nodeIndex)
	ZEL_MODULE_FUNCTION("compositionCreateNodeContexts");
void zelModule_compositionDestroyNodeContext(const char *compositionIdentifier, const char *nodeIdentifier,
											 NodeContext *nodeContext) ZEL_MODULE_FUNCTION("compositionDestroyNodeContext");
void zelModule_compositionReleasePortData(void *portData, uint64_t typeIndex)
	ZEL_MODULE_FUNCTION("compositionReleasePortData");
void zelModule_compositionSetPortValue(const char *compositionIdentifier, const char *portIdentifier,
									   const char *valueAsJsonText, int lockNode, int rerunMakers,
									   int sendTelemetry, int releaseOldValue, int storeNewValue)
	ZEL_MODULE_FUNCTION("compositionSetPortValue");
char *zelModule_compositionGetPortValue(const char *compositionIdentifier, const char *portIdentifier,
										int serialization, int lockNode) ZEL_MODULE_FUNCTION("compositionGetPortValue");
bool zelModule_compositionWaitForNode(const char *compositionIdentifier, uint64_t nodeIndex, uint64_t eventId,
									  bool isBlocking) ZEL_MODULE_FUNCTION("compositionWaitForNode");
void *zelModule_nodeInstanceInit(const char *compositionIdentifier) ZEL_MODULE_FUNCTION("nodeInstanceInit");
void zelModule_nodeInstanceTriggerStart(const char *compositionIdentifier, void *)
	ZEL_MODULE_FUNCTION("nodeInstanceTriggerStart");
void zelModule_nodeInstanceTriggerStop(const char *compositionIdentifier, void *)
	ZEL_MODULE_FUNCTION("nodeInstanceTriggerStop");
void zelModule_nodeInstanceFini(const char *compositionIdentifier, void *) ZEL_MODULE_FUNCTION("nodeInstanceFini");

// The trigger schedulers, the trigger ports' trigger functions.
void zelModule_startedScheduler(void) ZEL_MODULE_ASM_NAME(ZEL_COMPOSITION_SCHEDULER_SYMBOL("FireOnStart__started"));
void zelModule_spunOffScheduler(void) ZEL_MODULE_ASM_NAME(ZEL_COMPOSITION_SCHEDULER_SYMBOL("SpinOffEvent__spunOff"));
void zelModule_showedWindowScheduler(ZelWindowReference window)
	ZEL_MODULE_ASM_NAME(ZEL_COMPOSITION_SCHEDULER_SYMBOL("RenderLayersToWindow__showedWindow"));
void zelModule_requestedFrameScheduler(ZelReal seconds)
	ZEL_MODULE_ASM_NAME(ZEL_COMPOSITION_SCHEDULER_SYMBOL("RenderLayersToWindow__requestedFrame"));

// The destructor of the record that an event's chains share.
void zelFreeChainWorkerContext(void *context);
}

#endif
