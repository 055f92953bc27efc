/* The runner protocol's table of messages: what follows each type frame, in order. */
#include "base/protocol.h"

extern "C" {

// A row's position is its message type, so row N must describe the ZelControlRequestType of value
// N. The compiler does not check the names in the row comments: a row put in the wrong place would
// give the types after it the wrong frames, and a row left out would leave the last entry with
// null strings. For example, index 4 is input-port-value-retrieve: a type frame holding 4, then a
// 1-byte bool ("b") and a string ("s"), with one string listed for the reply. Changing the letters
// changes what both ends have to send and receive.
const ZelProtocolMessage ZelControlRequests[ZelControlRequestTypeCount] = {
	/* ZelControlRequestCompositionStop */ {"composition-stop", "ib", ""},
	/* ZelControlRequestCompositionPause */ {"composition-pause", "", ""},
	/* ZelControlRequestCompositionUnpause */ {"composition-unpause", "", ""},
	/* ZelControlRequestInputPortValueModify */ {"input-port-value-modify", "ss", ""},
	/* ZelControlRequestInputPortValueRetrieve */ {"input-port-value-retrieve", "bs", "s"},
	/* ZelControlRequestOutputPortValueRetrieve */ {"output-port-value-retrieve", "bs", "s"},
	/* ZelControlRequestInputPortSummaryRetrieve */ {"input-port-summary-retrieve", "s", "s"},
	/* ZelControlRequestOutputPortSummaryRetrieve */ {"output-port-summary-retrieve", "s", "s"},
	/* ZelControlRequestTriggerPortFireEvent */ {"trigger-port-fire-event", "s", ""},
	/* ZelControlRequestPublishedInputPortNamesRetrieve */ {"published-input-port-names-retrieve", "", "s*"},
	/* ZelControlRequestPublishedOutputPortNamesRetrieve */ {"published-output-port-names-retrieve", "", "s*"},
	/* ZelControlRequestPublishedInputPortTypesRetrieve */ {"published-input-port-types-retrieve", "", "s*"},
	/* ZelControlRequestPublishedInputPortDetailsRetrieve */ {"published-input-port-details-retrieve", "", "s*"},
	/* ZelControlRequestPublishedOutputPortTypesRetrieve */ {"published-output-port-types-retrieve", "", "s*"},
	/* ZelControlRequestPublishedOutputPortDetailsRetrieve */ {"published-output-port-details-retrieve", "", "s*"},
	/* ZelControlRequestPublishedInputPortFireEvent */ {"published-input-port-fire-event", "s", ""},
	/* ZelControlRequestPublishedInputPortValueModify */ {"published-input-port-value-modify", "ss", ""},
	/* ZelControlRequestPublishedInputPortValueRetrieve */ {"published-input-port-value-retrieve", "bs", "s"},
	/* ZelControlRequestPublishedOutputPortValueRetrieve */ {"published-output-port-value-retrieve", "bs", "s"},
	/* ZelControlRequestSlowHeartbeat */ {"slow-heartbeat", "", ""},
	/* ZelControlRequestInputPortTelemetrySubscribe */ {"input-port-telemetry-subscribe", "s", "s"},
	/* ZelControlRequestOutputPortTelemetrySubscribe */ {"output-port-telemetry-subscribe", "s", "s"},
	/* ZelControlRequestInputPortTelemetryUnsubscribe */ {"input-port-telemetry-unsubscribe", "s", ""},
	/* ZelControlRequestOutputPortTelemetryUnsubscribe */ {"output-port-telemetry-unsubscribe", "s", ""},
	/* ZelControlRequestEventTelemetrySubscribe */ {"event-telemetry-subscribe", "", ""},
	/* ZelControlRequestEventTelemetryUnsubscribe */ {"event-telemetry-unsubscribe", "", ""},
	/* ZelControlRequestAllTelemetrySubscribe */ {"all-telemetry-subscribe", "", ""},
	/* ZelControlRequestAllTelemetryUnsubscribe */ {"all-telemetry-unsubscribe", "", ""},
};

// Indexed like the requests, but by ZelTelemetryType, so the same number means different things in
// the two tables: 3 is input-ports-updated here and input-port-value-modify above. Layouts of
// similar messages differ too. Index 3 has four frames after the type ("sbbs": string, bool, bool,
// string), while index 4 has three ("sbs"). A new message needs its enum value, a higher
// ZelTelemetryTypeCount and a row at the matching index, all changed together.
const ZelProtocolMessage ZelTelemetryMessages[ZelTelemetryTypeCount] = {
	/* ZelTelemetryStats */ {"stats", "uu", ""},
	/* ZelTelemetryNodeExecutionStarted */ {"node-execution-started", "s", ""},
	/* ZelTelemetryNodeExecutionFinished */ {"node-execution-finished", "s", ""},
	/* ZelTelemetryInputPortsUpdated */ {"input-ports-updated", "sbbs", ""},
	/* ZelTelemetryOutputPortsUpdated */ {"output-ports-updated", "sbs", ""},
	/* ZelTelemetryPublishedOutputPortsUpdated */ {"published-output-ports-updated", "sbs", ""},
	/* ZelTelemetryEventDropped */ {"event-dropped", "s", ""},
	/* ZelTelemetryError */ {"error", "s", ""},
	/* ZelTelemetryStopRequested */ {"stop-requested", "", ""},
};
}
