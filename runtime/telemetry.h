/* Telemetry published to a runner on the publish socket: the CPU-time heartbeat, node executions,
 * port updates, dropped events, errors and the stop request, filtered by the runner's subscriptions. */
#ifndef ZEL_RUNTIME_TELEMETRY_H
#define ZEL_RUNTIME_TELEMETRY_H

#include <stdbool.h>

#include "base/protocol.h"
#include "runtime/startup.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Single bytes written by the control handler and read by the senders without a lock. */
extern ZelAtomicBool isSendingEventTelemetry;
extern ZelAtomicBool isSendingAllTelemetry;

/* Senders called by the generated composition while events run, from any thread. Each decides from
 * the subscriptions whether to send before it builds anything; without a connection they do nothing. */
void sendNodeExecutionStarted(const char *nodeIdentifier);
void sendNodeExecutionFinished(const char *nodeIdentifier);
void sendInputPortsUpdated(const char *portIdentifier, bool receivedEvent, bool receivedData, const char *dataSummary);
void sendOutputPortsUpdated(const char *portIdentifier, bool sentData, const char *dataSummary);
void sendPublishedOutputPortsUpdated(const char *portIdentifier, bool sentData, const char *dataSummary);
void sendEventDropped(const char *portIdentifier);
void sendError(const char *message);
/* True when the port's summary would be sent, so callers make summaries only then. */
bool zelShouldSendPortDataTelemetry(const char *portIdentifier);

/* The runner's subscriptions as JSON text (heap, the caller frees it), and adding them back. */
char *zelSerializeTelemetryState(void);
void zelUnserializeTelemetryState(const char *json);

#ifdef __cplusplus
}

/* The runtime's own side, used by the control protocol and the start-up and stop code. */
/* Makes the publish socket, binds it and makes the telemetry queue; logs and returns false when
 * the socket cannot be made or bound. */
bool zelTelemetryOpenSocket(void *zmqContext, const char *url);
/* Starts the 1 ms heartbeat on the high-priority global queue. */
void zelTelemetryStart(void);
/* Re-times the heartbeat to every 0.5 s. */
void zelTelemetrySlowHeartbeat(void);
/* Cancels the heartbeat and waits for it, then closes the socket (on the telemetry queue when
 * there is one); senders do nothing from then on. */
void zelTelemetryClose(void);
/* Publishes the stop-requested message; on the control queue, for zelStopComposition. */
void zelTelemetrySendStopRequested(void);
void zelTelemetrySubscribe(const char *portIdentifier);
void zelTelemetryUnsubscribe(const char *portIdentifier);
#endif

#endif
