/* The control protocol's server side: the sockets to the runner, the control timer and its handler,
 * which reads one request at a time, acts on it and answers with a reply of the same type. */
#include "runtime/control.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <json-c/json.h>

#include "base/framing.h"
#include "platform/dispatch/dispatch.h"
#include "platform/heap/ZelHeap.h"
#include "runtime/composition.h"
#include "runtime/event_loop.h"
#include "runtime/log.h"
#include "runtime/registry.h"
#include "runtime/startup.h"
#include "runtime/telemetry.h"

namespace
{

void *ZMQContext = nullptr;
// ZMQControl and isRequestPending are guarded by controlSocketLock, which the handler holds while
// it waits for, reads and answers a request, but not while it acts on one (the stop sequence, whose
// watchdog may need the socket, runs in between).
std::timed_mutex controlSocketLock;
void *ZMQControl = nullptr;
bool isRequestPending = false;
// The wake-up pair: ZMQSelfSend is used from any thread that stops the composition.
std::mutex selfSendLock;
void *ZMQSelfSend = nullptr;
void *ZMQSelfReceive = nullptr;

ZelTimer controlTimer = nullptr;
ZelSemaphore controlCanceledSemaphore = nullptr;

constexpr const char *selfEndpoint = "inproc://zel-runtime-self";

void closeSocket(void *&socket)
{
	if (socket)
		zmq_close(socket);
	socket = nullptr;
}

// Terminating the context waits at most `lingerMs` for what is left unsent on the socket.
void *makeSocket(int type, int lingerMs)
{
	void *socket = zmq_socket(ZMQContext, type);
	if (socket)
		zmq_setsockopt(socket, ZMQ_LINGER, &lingerMs, sizeof lingerMs);
	return socket;
}

// The frames of one request, in the order they came: int and bool frames fill `number` and
// `flag`, string frames `texts` in turn.
struct Request
{
	int type = 0;
	int number = 0;
	bool flag = false;
	char *texts[2] = {};
	~Request()
	{
		free(texts[0]);
		free(texts[1]);
	}
};

// The texts of a reply, made into frames only when it is sent (frames are never moved in memory).
class Reply
{
public:
	void add(const char *text) { texts.emplace_back(text ? text : ""); }
	// Adds a text that the composition returned and frees it; null becomes an empty text.
	void addReturned(char *text)
	{
		add(text);
		free(text);
	}
	// With the socket gone (the watchdog closed it) nothing is sent.
	void send(int type)
	{
		std::vector<zmq_msg_t> frames(texts.size());
		for (size_t i = 0; i < texts.size(); ++i)
			zelInitMessageWithString(&frames[i], texts[i].c_str());
		std::lock_guard<std::timed_mutex> lock(controlSocketLock);
		isRequestPending = false;
		if (ZMQControl)
			zelSend("ZelControl", ZMQControl, type, frames.data(), (unsigned int)frames.size(), false, nullptr);
		else
			for (zmq_msg_t &frame : frames)
				zmq_msg_close(&frame);
	}

private:
	std::vector<std::string> texts;
};

void logRefused(int type, const char *reason)
{
	ZEL_LOG("Couldn't handle control request %d: %s", type, reason);
}

// The port (or published port) that a request names; a null one is refused with a logged error,
// and the request is answered as for an unknown port.
bool hasPort(const Request &request)
{
	if (request.texts[0])
		return true;
	logRefused(request.type, "the port identifier is missing.");
	return false;
}

bool hasPortAndValue(const Request &request)
{
	if (!hasPort(request))
		return false;
	if (request.texts[1])
		return true;
	logRefused(request.type, "the value is missing.");
	return false;
}

void stop(Request &request, Reply &)
{
	const int timeoutInSeconds = request.number;
	const bool isBeingReplaced = request.flag;
	if (!isBeingReplaced)
	{
		free(compositionDiff);
		compositionDiff = nullptr;
	}
	stopComposition(isBeingReplaced, timeoutInSeconds);
	if (timeoutInSeconds >= 0)
	{
		ZelQueue_sync(ZelQueue_getMain(), nullptr, [](void *) { ZelEventLoop_processEvent(ZelEventLoop_RunOnce); });
		ZelHeap_report();
	}
}

void pause(Request &, Reply &)
{
	if (!isPaused.exchange(true))
		zelInstanceTriggerStop();
}

void unpause(Request &, Reply &)
{
	if (!isPaused.exchange(false))
		return;
	if (!hasBeenUnpaused.exchange(true))
		zelInstanceInit();
	zelInstanceTriggerStart();
}

void setPortValue(Request &request, Reply &)
{
	if (hasPortAndValue(request))
		zelSetInputPortValue(request.texts[0], request.texts[1]);
}

void getPortValue(Request &request, Reply &reply)
{
	const int serialization = request.flag ? ZelPortValueSerialization_InterprocessString : ZelPortValueSerialization_String;
	reply.addReturned(hasPort(request) ? zelGetPortValue(request.texts[0], serialization) : nullptr);
}

void getPortSummary(Request &request, Reply &reply)
{
	reply.addReturned(hasPort(request) ? zelGetPortValue(request.texts[0], ZelPortValueSerialization_Summary) : nullptr);
}

void fireTrigger(Request &request, Reply &)
{
	if (hasPort(request))
		fireTriggerPortEvent(request.texts[0]);
}

// A reply of one text per published port; the composition's arrays are only read.
void addEach(Reply &reply, int count, char **texts)
{
	for (int i = 0; texts && i < count; ++i)
		reply.add(texts[i]);
}

void getInputNames(Request &, Reply &reply)
{
	addEach(reply, getPublishedInputPortCount(), getPublishedInputPortNames());
}

void getOutputNames(Request &, Reply &reply)
{
	addEach(reply, getPublishedOutputPortCount(), getPublishedOutputPortNames());
}

void getInputTypes(Request &, Reply &reply)
{
	addEach(reply, getPublishedInputPortCount(), getPublishedInputPortTypes());
}

void getInputDetails(Request &, Reply &reply)
{
	const int count = getPublishedInputPortCount();
	char **types = getPublishedInputPortTypes();
	char **details = getPublishedInputPortDetails();
	for (int i = 0; details && i < count; ++i)
	{
		char *merged = types ? ZelRuntime_mergeEnumDetails(types[i], details[i]) : nullptr;
		if (merged)
			reply.addReturned(merged);
		else
			reply.add(details[i]);
	}
}

void getOutputTypes(Request &, Reply &reply)
{
	addEach(reply, getPublishedOutputPortCount(), getPublishedOutputPortTypes());
}

void getOutputDetails(Request &, Reply &reply)
{
	addEach(reply, getPublishedOutputPortCount(), getPublishedOutputPortDetails());
}

void firePublished(Request &request, Reply &)
{
	if (hasPort(request))
		firePublishedInputPortEvent(request.texts[0]);
}

void setPublished(Request &request, Reply &)
{
	if (hasPortAndValue(request))
		setPublishedInputPortValue(request.texts[0], request.texts[1]);
}

void getPublishedInput(Request &request, Reply &reply)
{
	reply.addReturned(hasPort(request) ? getPublishedInputPortValue(request.texts[0], request.flag) : nullptr);
}

void getPublishedOutput(Request &request, Reply &reply)
{
	reply.addReturned(hasPort(request) ? getPublishedOutputPortValue(request.texts[0], request.flag) : nullptr);
}

void slowHeartbeat(Request &, Reply &)
{
	zelTelemetrySlowHeartbeat();
}

void subscribe(Request &request, Reply &reply)
{
	if (!hasPort(request))
	{
		reply.add("");
		return;
	}
	zelTelemetrySubscribe(request.texts[0]);
	reply.addReturned(zelGetPortValue(request.texts[0], ZelPortValueSerialization_Summary));
}

void unsubscribe(Request &request, Reply &)
{
	if (hasPort(request))
		zelTelemetryUnsubscribe(request.texts[0]);
}

void subscribeEvents(Request &, Reply &)
{
	isSendingEventTelemetry = true;
}

void unsubscribeEvents(Request &, Reply &)
{
	isSendingEventTelemetry = false;
}

void subscribeAll(Request &, Reply &)
{
	isSendingAllTelemetry = true;
}

void unsubscribeAll(Request &, Reply &)
{
	isSendingAllTelemetry = false;
}

// Each request type's action, by type; its frames are those of the protocol table.
void (*const requestActions[ZelControlRequestTypeCount])(Request &, Reply &) = {
	/* ZelControlRequestCompositionStop */ stop,
	/* ZelControlRequestCompositionPause */ pause,
	/* ZelControlRequestCompositionUnpause */ unpause,
	/* ZelControlRequestInputPortValueModify */ setPortValue,
	/* ZelControlRequestInputPortValueRetrieve */ getPortValue,
	/* ZelControlRequestOutputPortValueRetrieve */ getPortValue,
	/* ZelControlRequestInputPortSummaryRetrieve */ getPortSummary,
	/* ZelControlRequestOutputPortSummaryRetrieve */ getPortSummary,
	/* ZelControlRequestTriggerPortFireEvent */ fireTrigger,
	/* ZelControlRequestPublishedInputPortNamesRetrieve */ getInputNames,
	/* ZelControlRequestPublishedOutputPortNamesRetrieve */ getOutputNames,
	/* ZelControlRequestPublishedInputPortTypesRetrieve */ getInputTypes,
	/* ZelControlRequestPublishedInputPortDetailsRetrieve */ getInputDetails,
	/* ZelControlRequestPublishedOutputPortTypesRetrieve */ getOutputTypes,
	/* ZelControlRequestPublishedOutputPortDetailsRetrieve */ getOutputDetails,
	/* ZelControlRequestPublishedInputPortFireEvent */ firePublished,
	/* ZelControlRequestPublishedInputPortValueModify */ setPublished,
	/* ZelControlRequestPublishedInputPortValueRetrieve */ getPublishedInput,
	/* ZelControlRequestPublishedOutputPortValueRetrieve */ getPublishedOutput,
	/* ZelControlRequestSlowHeartbeat */ slowHeartbeat,
	/* ZelControlRequestInputPortTelemetrySubscribe */ subscribe,
	/* ZelControlRequestOutputPortTelemetrySubscribe */ subscribe,
	/* ZelControlRequestInputPortTelemetryUnsubscribe */ unsubscribe,
	/* ZelControlRequestOutputPortTelemetryUnsubscribe */ unsubscribe,
	/* ZelControlRequestEventTelemetrySubscribe */ subscribeEvents,
	/* ZelControlRequestEventTelemetryUnsubscribe */ unsubscribeEvents,
	/* ZelControlRequestAllTelemetrySubscribe */ subscribeAll,
	/* ZelControlRequestAllTelemetryUnsubscribe */ unsubscribeAll,
};

// Reads the frames that `frames` names ('i', 'b' or 's'). A missing frame is noticed from the
// more-frames flag, so it cannot eat the next request; extra frames are drained. Returns a failure
// text, or "" when the request is whole.
std::string receiveFrames(const char *frames, Request &request)
{
	std::string failure;
	int textCount = 0;
	for (const char *kind = frames; *kind && failure.empty(); ++kind)
	{
		if (!zelReceiveHasMore(ZMQControl))
			return "a frame is missing.";
		char *error = nullptr;
		if (*kind == 'i')
			request.number = zelReceiveInt(ZMQControl, &error);
		else if (*kind == 'b')
			request.flag = zelReceiveBool(ZMQControl, &error);
		else
			request.texts[textCount++] = zelReceiveAndCopyString(ZMQControl, &error);
		if (error)
			failure = error;
		free(error);
	}
	if (zelReceiveDiscardRest(ZMQControl) && failure.empty())
		failure = "it has more frames than expected.";
	return failure;
}

// The type and list functions are looked up in the program's own image only.
void *lookUpInOwnImage(const std::string &name)
{
	return ZelRuntime_lookUpSymbol(name.c_str(), false);
}

void controlCanceled(void *)
{
	isStopped = true;
	ZelEventLoop_break();
	ZelSemaphore_signal(controlCanceledSemaphore);
}

void handleRequest(void *)
{
	zelControlHandleRequest();
}

}

void zelControlHandleRequest(void)
{
	zelMemoryBarrier();
	Request request;
	void (*act)(Request &, Reply &) = nullptr;
	{
		std::lock_guard<std::timed_mutex> lock(controlSocketLock);
		if (!ZMQControl)
			return;
		zmq_pollitem_t items[2] = {{ZMQControl, 0, ZMQ_POLLIN, 0}, {ZMQSelfReceive, 0, ZMQ_POLLIN, 0}};
		if (zmq_poll(items, 2, -1) < 0 || !(items[0].revents & ZMQ_POLLIN))
			return;

		// Every request is answered, malformed ones with the type frame alone, so that the reply
		// socket always takes the next one.
		char *error = nullptr;
		request.type = zelReceiveInt(ZMQControl, &error);
		std::string failure;
		if (error)
		{
			failure = error;
			free(error);
			request.type = -1;
		}
		else if (request.type < 0 || request.type >= ZelControlRequestTypeCount)
			failure = "the request type is unknown.";
		else
		{
			act = requestActions[request.type];
			failure = receiveFrames(ZelControlRequests[request.type].frames, request);
		}
		zelReceiveDiscardRest(ZMQControl);
		isRequestPending = true;
		if (!failure.empty())
		{
			logRefused(request.type, failure.c_str());
			act = nullptr;
		}
	}

	Reply reply;
	if (act)
		act(request, reply);
	reply.send(request.type);
}

bool zelRunnerOpen(void *zmqContext, const char *controlUrl, const char *telemetryUrl)
{
	ZMQContext = zmqContext ? zmqContext : zmq_ctx_new();
	// Whoever can open an ipc:// socket file can drive the composition, so the files are made
	// private to the user.
	const mode_t previousMask = umask(077);
	bool succeeded = true;

	// The last reply (to the stop request) is still on its way when the socket is closed.
	ZMQControl = makeSocket(ZMQ_REP, 1000);
	if (!ZMQControl || zmq_bind(ZMQControl, controlUrl) != 0)
	{
		ZEL_LOG("The composition couldn't start because it couldn't establish communication to be controlled by the "
				"runner : %s",
				zmq_strerror(zmq_errno()));
		succeeded = false;
	}
	ZMQSelfReceive = makeSocket(ZMQ_PAIR, 0);
	if (!ZMQSelfReceive || zmq_bind(ZMQSelfReceive, selfEndpoint) != 0)
	{
		ZEL_LOG("Couldn't bind self-receive socket: %s (%d)", zmq_strerror(zmq_errno()), zmq_errno());
		succeeded = false;
	}
	ZMQSelfSend = makeSocket(ZMQ_PAIR, 0);
	if (!ZMQSelfSend || zmq_connect(ZMQSelfSend, selfEndpoint) != 0)
	{
		ZEL_LOG("Couldn't connect self-send socket: %s (%d)", zmq_strerror(zmq_errno()), zmq_errno());
		succeeded = false;
	}
	if (!zelTelemetryOpenSocket(ZMQContext, telemetryUrl))
		succeeded = false;
	umask(previousMask);

	if (!succeeded)
	{
		zelTelemetryClose();
		closeSocket(ZMQControl);
		closeSocket(ZMQSelfReceive);
		closeSocket(ZMQSelfSend);
		// A context made here would keep its I/O thread for as long as a host process runs.
		if (!zmqContext)
			zmq_ctx_term(ZMQContext);
		ZMQContext = nullptr;
	}
	return succeeded;
}

void zelControlStart(void)
{
	if (!ZMQControl || controlTimer)
		return;
	controlCanceledSemaphore = ZelSemaphore_create(0);
	controlTimer = ZelTimer_create(ZelControlQueue, ZelEventLoop_getDispatchStrictMask());
	ZelTimer_set(controlTimer, ZelDispatch_time(ZelDispatchTime_Now, 0), ZelDispatch_NsecPerMsec, ZelDispatch_NsecPerMsec);
	ZelTimer_setEventHandler(controlTimer, nullptr, handleRequest);
	ZelTimer_setCancelHandler(controlTimer, nullptr, controlCanceled);
	ZelTimer_resume(controlTimer);
}

bool zelControlCancel(void)
{
	if (!controlTimer)
		return false;
	ZelTimer_cancel(controlTimer);
	return true;
}

void zelControlWake(void)
{
	std::lock_guard<std::mutex> lock(selfSendLock);
	if (!ZMQSelfSend)
		return;
	zelMemoryBarrier();
	const char byte = 0;
	if (zmq_send(ZMQSelfSend, &byte, 1, 0) < 0)
		ZEL_LOG("Couldn't break: %s (%d)", zmq_strerror(zmq_errno()), zmq_errno());
}

void zelControlAnswerStopAndClose(void)
{
	// The handler holds the lock only while it waits for or exchanges a request, never during the
	// stop sequence that the watchdog guards; a lock that stays taken is given up on.
	std::unique_lock<std::timed_mutex> lock(controlSocketLock, std::chrono::seconds(1));
	if (!lock.owns_lock() || !ZMQControl)
		return;
	zelMemoryBarrier();
	const bool isAnswering = isRequestPending;
	if (isAnswering)
		zelSend("ZelControl", ZMQControl, ZelControlRequestCompositionStop, nullptr, 0, false, nullptr);
	isRequestPending = false;
	closeSocket(ZMQControl);
	// The reply leaves from ZeroMQ's own thread after the close: give it a moment before the kill.
	if (isAnswering)
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void zelRunnerClose(void)
{
	zelMemoryBarrier();
	zelTelemetryClose();
	if (controlTimer)
	{
		ZelSemaphore_wait(controlCanceledSemaphore, ZelDispatchTime_Forever);
		ZelSemaphore_release(controlCanceledSemaphore);
		ZelTimer_release(controlTimer);
		controlCanceledSemaphore = nullptr;
		controlTimer = nullptr;
	}
	auto closeControl = [](void *) {
		zelMemoryBarrier();
		std::lock_guard<std::timed_mutex> lock(controlSocketLock);
		closeSocket(ZMQControl);
	};
	if (ZelControlQueue)
		ZelQueue_sync(ZelControlQueue, nullptr, closeControl);
	else
		closeControl(nullptr);
	{
		std::lock_guard<std::mutex> lock(selfSendLock);
		closeSocket(ZMQSelfSend);
	}
	closeSocket(ZMQSelfReceive);
	if (ZMQContext)
		zmq_ctx_term(ZMQContext);
	ZMQContext = nullptr;
}

extern "C" {

char *getInputPortString(const char *portIdentifier, bool shouldUseInterprocessSerialization)
{
	return zelGetPortValue(portIdentifier, shouldUseInterprocessSerialization ? ZelPortValueSerialization_InterprocessString
																			   : ZelPortValueSerialization_String);
}

char *getOutputPortString(const char *portIdentifier, bool shouldUseInterprocessSerialization)
{
	return getInputPortString(portIdentifier, shouldUseInterprocessSerialization);
}

char *ZelRuntime_mergeEnumDetails(const char *typeName, const char *details)
{
	if (!typeName || !details)
		return nullptr;
	// Enumeration values are unsigned 32-bit numbers, read as such; they are passed on widened, so
	// that a type whose values are wider (the boolean's 64 bits) gets them whole as well.
	using GetAllowedValues = void *(*)(void);
	using GetJson = json_object *(*)(uint64_t);
	using GetSummary = char *(*)(uint64_t);
	using GetCount = uint64_t (*)(void *);
	using GetValue = uint32_t (*)(void *, uint64_t);
	const std::string type = typeName;
	auto getAllowedValues = reinterpret_cast<GetAllowedValues>(lookUpInOwnImage(type + "_getAllowedValues"));
	auto getJson = reinterpret_cast<GetJson>(lookUpInOwnImage(type + "_getJson"));
	auto getSummary = reinterpret_cast<GetSummary>(lookUpInOwnImage(type + "_getSummary"));
	auto getCount = reinterpret_cast<GetCount>(lookUpInOwnImage("ZelListGetCount_" + type));
	auto getValue = reinterpret_cast<GetValue>(lookUpInOwnImage("ZelListGetValue_" + type));
	if (!getAllowedValues || !getJson || !getSummary || !getCount || !getValue)
		return nullptr;

	json_object *merged = json_tokener_parse(details);
	if (!json_object_is_type(merged, json_type_object))
	{
		json_object_put(merged);
		return nullptr;
	}
	json_object *menuItems = json_object_new_array();
	void *values = getAllowedValues();
	ZelRetain(values);
	const uint64_t count = getCount(values);
	for (uint64_t i = 1; i <= count; ++i)
	{
		const uint64_t value = getValue(values, i);
		json_object *key = getJson(value);
		if (json_object_is_type(key, json_type_string))
		{
			json_object *item = json_object_new_object();
			json_object_object_add(item, "value", json_object_get(key));
			char *summary = getSummary(value);
			json_object_object_add(item, "name", json_object_new_string(summary ? summary : ""));
			free(summary);
			json_object_array_add(menuItems, item);
		}
		json_object_put(key);
	}
	ZelRelease(values);
	json_object_object_add(merged, "menuItems", menuItems);
	char *text = strdup(json_object_to_json_string(merged));
	json_object_put(merged);
	return text;
}
}
