/* The control protocol's server side: the runner's 28 requests on the reply socket, answered one at
 * a time by a handler on the control queue, and the sockets that connect the runtime to a runner. */
#ifndef ZEL_RUNTIME_CONTROL_H
#define ZEL_RUNTIME_CONTROL_H

#include <stdbool.h>

#include "base/protocol.h"

#ifdef __cplusplus
extern "C" {
#endif

/* For a host: a port's value as JSON text (interprocess form when asked), heap, or null. */
char *getInputPortString(const char *portIdentifier, bool shouldUseInterprocessSerialization);
char *getOutputPortString(const char *portIdentifier, bool shouldUseInterprocessSerialization);

/* The details of a published input port of an enumeration type with its "menuItems" added, as
 * new heap JSON text; null when the type's functions are not in the program or details is not JSON. */
char *ZelRuntime_mergeEnumDetails(const char *typeName, const char *details);

#ifdef __cplusplus
}

/* The runtime's own side. Start-up calls zelRunnerOpen when both endpoints are given; it logs and
 * returns false, with every socket closed, when any socket cannot be made, bound or connected.
 * A null context makes one with one I/O thread. */
bool zelRunnerOpen(void *zmqContext, const char *controlUrl, const char *telemetryUrl);
/* Starts the control timer on the control queue (after the telemetry heartbeat). Its cancel
 * handler sets isStopped and breaks the event loop. */
void zelControlStart(void);
/* Cancels the control timer; false when there is none. */
bool zelControlCancel(void);
/* Wakes the control handler's wait so the control queue can run other work; any thread. */
void zelControlWake(void);
/* The watchdog's last word: answers a pending request with an empty stop reply and closes the
 * control socket. */
void zelControlAnswerStopAndClose(void);
/* Closes every socket and terminates the context; waits for the heartbeat and for the control
 * timer's cancellation first. */
void zelRunnerClose(void);
/* One pass of the control handler: waits for a request or a wake-up and answers the request. */
void zelControlHandleRequest(void);
#endif

#endif
