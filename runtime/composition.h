/* The compiled composition's entry points, which the runtime calls. The program links in exactly
 * one composition (the generated one, or a test's fixture) that defines every one of them. */
#ifndef ZEL_RUNTIME_COMPOSITION_H
#define ZEL_RUNTIME_COMPOSITION_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum
{
	ZelPortValueSerialization_Summary = 0,
	ZelPortValueSerialization_String = 1,
	ZelPortValueSerialization_InterprocessString = 2,
} ZelPortValueSerialization;

/* Lifecycle, in the order the runtime calls them: zelSetup once (after the worker thread pool
 * exists), zelInstanceInit once, zelInstanceTriggerStart/Stop alternately, zelInstanceFini if ever
 * started, zelCleanup once (before the worker thread pool is shut down). */
void zelSetup(void);
void zelCleanup(void);
void zelInstanceInit(void);
void zelInstanceFini(void);
void zelInstanceTriggerStart(void);
void zelInstanceTriggerStop(void);

/* Port values. zelGetPortValue takes a ZelPortValueSerialization and returns a heap text the
 * caller frees, or null for an event-only or unknown port. The caller keeps its own strings. */
char *zelGetPortValue(const char *portIdentifier, int serialization);
void zelSetInputPortValue(const char *portIdentifier, const char *valueAsJsonText);
void fireTriggerPortEvent(const char *portIdentifier);

/* Published ports. The arrays are as long as the matching count, owned by the composition and
 * only read; the value texts are heap texts the caller frees, or null. */
int getPublishedInputPortCount(void);
int getPublishedOutputPortCount(void);
char **getPublishedInputPortNames(void);
char **getPublishedOutputPortNames(void);
char **getPublishedInputPortTypes(void);
char **getPublishedOutputPortTypes(void);
char **getPublishedInputPortDetails(void);
char **getPublishedOutputPortDetails(void);
char *getPublishedInputPortValue(const char *portName, bool isInterprocess);
char *getPublishedOutputPortValue(const char *portName, bool isInterprocess);
void setPublishedInputPortValue(const char *portName, const char *valueAsJsonText);
void firePublishedInputPortEvent(const char *portName);

#ifdef __cplusplus
}
#endif

#endif
