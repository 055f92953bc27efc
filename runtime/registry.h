/* The composition registry: the directory through which generated code finds node contexts by
 * composition identifier and node index, and port buffers, node semaphores, node indices and
 * type indices by composition and port identifier. Filled at set-up, emptied at clean-up. */
#ifndef ZEL_RUNTIME_REGISTRY_H
#define ZEL_RUNTIME_REGISTRY_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "runtime/context.h"

struct json_object;

#ifdef __cplusplus
extern "C" {
#endif

/* "Top" once zelSetup has stored it; NULL before. */
extern const char *zelTopLevelCompositionIdentifier;
/* JSON text of a live-update difference set by a host before a replacement; NULL otherwise. */
extern char *compositionDiff;

typedef NodeContext *(*ZelCreateNodeContextFunction)(const char *compositionIdentifier, uint64_t nodeIndex);
typedef void (*ZelDestroyNodeContextFunction)(const char *compositionIdentifier, const char *nodeIdentifier,
											  NodeContext *nodeContext);
/* The five flags, each non-zero for yes: lock the node, re-run makers, send telemetry, release the old
 * value, store the new one. They are ints, as in the composition's exported set function. */
typedef void (*ZelSetPortValueFunction)(const char *compositionIdentifier, const char *portIdentifier,
										const char *valueAsString, int shouldLockNode, int shouldRerunMakers,
										int shouldSendTelemetry, int shouldReleaseOldValue, int shouldStoreNewValue);
typedef void (*ZelReleasePortDataFunction)(void *portData, uint64_t typeIndex);

/* Metadata, declared by the composition's set-up before the init helper. */
void zelAddNodeMetadata(const char *compositionIdentifier, const char *nodeIdentifier);
void zelAddPortMetadata(const char *compositionIdentifier, const char *portIdentifier, const char *portName,
						uint64_t typeIndex, const char *initialValue);

/* Look-ups, from any thread while no set-up or clean-up runs. Node index -1 (all bits set) is a
 * composition's own context. */
NodeContext *zelGetNodeContext(const char *compositionIdentifier, uint64_t nodeIndex);
NodeContext *zelGetCompositionContext(const char *compositionIdentifier);
void *zelGetDataForPort(const char *compositionIdentifier, const char *portIdentifier);
ZelSemaphore zelGetNodeSemaphoreForPort(const char *compositionIdentifier, const char *portIdentifier);
uint64_t zelGetNodeIndexForPort(const char *compositionIdentifier, const char *portIdentifier);
uint64_t zelGetTypeIndexForPort(const char *compositionIdentifier, const char *portIdentifier);
/* Empty for node index -1 and, after logging, for an unknown one; valid until clean-up. */
const char *zelGetNodeIdentifierForIndex(const char *compositionIdentifier, uint64_t nodeIndex);
/* -1 for the empty identifier; -2 after logging when not found. */
uint64_t zelGetNodeIndexForIdentifier(const char *compositionIdentifier, const char *nodeIdentifier);

NodeContext *zelCompositionContextInitHelper(const char *compositionIdentifier, bool hasInstanceData,
											 uint64_t publishedOutputPortCount,
											 ZelCreateNodeContextFunction createNodeContext,
											 ZelDestroyNodeContextFunction destroyNodeContext,
											 ZelSetPortValueFunction setPortValue);
void zelCompositionContextFiniHelper(const char *compositionIdentifier, ZelDestroyNodeContextFunction destroyNodeContext,
									 ZelReleasePortDataFunction releasePortData);

/* Which node instances to initialise and finalise: every one when no difference is set. When an
 * element of the difference names the node as the old or new half of a replacement, it is stored
 * in *replacement (a json_object with a reference of its own, released by the caller); a null
 * `replacement` asks for the answer alone. */
bool zelIsNodeBeingRemovedOrReplaced(const char *nodeIdentifier, struct json_object **replacement);
bool zelIsNodeBeingAddedOrReplaced(const char *nodeIdentifier, struct json_object **replacement);
/* A live update: the context that the replaced composition left for the node (index -1: the
 * composition's own), registered again under the node index; null after logging. */
NodeContext *zelCarryOverNodeContext(const char *compositionIdentifier, uint64_t nodeIndex);

/* New heap strings, freed by the caller with free(). */
char *zelConcatenateStrings2(const char *a, const char *b);
char *zelConcatenateStrings3(const char *a, const char *b, const char *c);
char *zelConcatenateStrings(const char **strings, size_t count);

#ifdef __cplusplus
}

#include <shared_mutex>

/* Held by a host's read or change of a port value, so that no helper frees what it reaches
 * meanwhile; the helpers wait for it. Events need no lock: they never overlap the helpers. */
std::shared_lock<std::shared_mutex> ZelRegistry_lockForHostAccess();

/* The number of entries left in all of the registry's live tables, and in the carried-over tables
 * of a live update, for tests. */
size_t ZelRegistry_countEntries(void);
size_t ZelRegistry_countCarriedOverEntries(void);
#endif

#endif
