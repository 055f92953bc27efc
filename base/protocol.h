/* The runner protocol's messages, shared by the runtime and the runner client: the control requests
 * and telemetry messages with the frames that follow each type frame. */
#ifndef ZEL_BASE_PROTOCOL_H
#define ZEL_BASE_PROTOCOL_H

#ifdef __cplusplus
extern "C" {
#endif

typedef enum
{
	ZelControlRequestCompositionStop = 0,
	ZelControlRequestCompositionPause = 1,
	ZelControlRequestCompositionUnpause = 2,
	ZelControlRequestInputPortValueModify = 3,
	ZelControlRequestInputPortValueRetrieve = 4,
	ZelControlRequestOutputPortValueRetrieve = 5,
	ZelControlRequestInputPortSummaryRetrieve = 6,
	ZelControlRequestOutputPortSummaryRetrieve = 7,
	ZelControlRequestTriggerPortFireEvent = 8,
	ZelControlRequestPublishedInputPortNamesRetrieve = 9,
	ZelControlRequestPublishedOutputPortNamesRetrieve = 10,
	ZelControlRequestPublishedInputPortTypesRetrieve = 11,
	ZelControlRequestPublishedInputPortDetailsRetrieve = 12,
	ZelControlRequestPublishedOutputPortTypesRetrieve = 13,
	ZelControlRequestPublishedOutputPortDetailsRetrieve = 14,
	ZelControlRequestPublishedInputPortFireEvent = 15,
	ZelControlRequestPublishedInputPortValueModify = 16,
	ZelControlRequestPublishedInputPortValueRetrieve = 17,
	ZelControlRequestPublishedOutputPortValueRetrieve = 18,
	ZelControlRequestSlowHeartbeat = 19,
	ZelControlRequestInputPortTelemetrySubscribe = 20,
	ZelControlRequestOutputPortTelemetrySubscribe = 21,
	ZelControlRequestInputPortTelemetryUnsubscribe = 22,
	ZelControlRequestOutputPortTelemetryUnsubscribe = 23,
	ZelControlRequestEventTelemetrySubscribe = 24,
	ZelControlRequestEventTelemetryUnsubscribe = 25,
	ZelControlRequestAllTelemetrySubscribe = 26,
	ZelControlRequestAllTelemetryUnsubscribe = 27,
} ZelControlRequestType;
#define ZelControlRequestTypeCount 28

typedef enum
{
	ZelTelemetryStats = 0,
	ZelTelemetryNodeExecutionStarted = 1,
	ZelTelemetryNodeExecutionFinished = 2,
	ZelTelemetryInputPortsUpdated = 3,
	ZelTelemetryOutputPortsUpdated = 4,
	ZelTelemetryPublishedOutputPortsUpdated = 5,
	ZelTelemetryEventDropped = 6,
	ZelTelemetryError = 7,
	ZelTelemetryStopRequested = 8,
} ZelTelemetryType;
#define ZelTelemetryTypeCount 9

/* One message kind: a name for people ("composition-stop") and the frames after the type frame,
 * one letter each: 'i' int, 'b' bool, 's' string, 'u' unsigned 64-bit. A reply of "s*" holds
 * any number of strings. */
typedef struct
{
	const char *name;
	const char *frames;
	const char *replyFrames;
} ZelProtocolMessage;

/* Indexed by type. Telemetry messages have no reply. */
extern const ZelProtocolMessage ZelControlRequests[ZelControlRequestTypeCount];
extern const ZelProtocolMessage ZelTelemetryMessages[ZelTelemetryTypeCount];

#ifdef __cplusplus
}
#endif

#endif
