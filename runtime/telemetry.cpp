/* Telemetry to a runner: the heartbeat timer, the senders that the generated composition calls,
 * and the subscription set that the control requests change and a host can carry over. */
#include "runtime/telemetry.h"

#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include <json-c/json.h>

#include "base/framing.h"
#include "platform/dispatch/dispatch.h"
#include "runtime/event_loop.h"
#include "runtime/log.h"

extern "C" {
// With both flags off, node executions go unsent, and input, output and dropped-event messages go
// only for subscribed ports. The heartbeat, published outputs and errors don't look at the flags.
ZelAtomicBool isSendingEventTelemetry{false};
ZelAtomicBool isSendingAllTelemetry{false};
}

namespace
{

// Written on the telemetry queue (open, close), read by the senders on any thread. Every use of
// the socket itself happens on the telemetry queue, one message at a time.
std::atomic<void *> ZMQTelemetry{nullptr};
// A sender takes its own reference to the queue under the lock, so the close can let the queue go
// while a late send (a stop request during the stop) is still on its way to it.
std::mutex telemetryQueueLock;
// Null before the open and again once the close has taken it; a sender that finds null drops its
// message.
ZelQueue ZelTelemetryQueue = nullptr;
// Non-null while the heartbeat exists, which is how a second start, a re-timing or a close knows
// whether there is anything to act on.
ZelTimer telemetryTimer = nullptr;
ZelSemaphore telemetryCanceledSemaphore = nullptr;

// Guards the set for every look-up, insertion, removal and copy.
std::mutex portsSendingDataTelemetryLock;
// Holds its own copies of the identifiers. Closing the telemetry leaves the set as it is.
std::set<std::string> portsSendingDataTelemetry;

bool isSubscribed(const char *portIdentifier)
{
	// A std::string cannot be made from null, so the look-up must not be reached with it.
	if (!portIdentifier)
		return false;
	std::lock_guard<std::mutex> lock(portsSendingDataTelemetryLock);
	return portsSendingDataTelemetry.count(portIdentifier) > 0;
}

bool isSendingEvents()
{
	return isSendingEventTelemetry || isSendingAllTelemetry;
}

bool isConnected()
{
	return ZMQTelemetry.load(std::memory_order_acquire) != nullptr;
}

// Lives on the sender's stack, together with the frames it points to; that works only because the
// sender waits for sendOnQueue to return.
struct Send
{
	int type;
	zmq_msg_t *frames;
	unsigned int count;
};

void sendOnQueue(void *context)
{
	Send *send = static_cast<Send *>(context);
	zelMemoryBarrier();
	// The socket is looked up again here, since a close may have run on this queue after the
	// sender's own check. The frames must then be closed here, because nothing else will release
	// them.
	if (void *socket = ZMQTelemetry.load())
		zelSend("ZelTelemetry", socket, send->type, send->frames, send->count, true, nullptr);
	else
		for (unsigned int i = 0; i < send->count; ++i)
			zmq_msg_close(&send->frames[i]);
}

// Publishes one message (consuming its frames); the caller waits until the socket has it.
void zelTelemetrySend(int type, zmq_msg_t *frames, unsigned int count)
{
	Send send{type, frames, count};
	ZelQueue queue = nullptr;
	if (isConnected())
	{
		std::lock_guard<std::mutex> lock(telemetryQueueLock);
		// The close swaps the queue out under the same lock, so a sender either gets a queue it
		// can still retain or gets null.
		queue = ZelTelemetryQueue;
		if (queue)
			ZelQueue_retain(queue);
	}
	if (!queue)
	{
		// The caller has given its frames away whatever happens, so a dropped message still has to
		// release them. With a count of 0 the frames pointer is never touched, so it may be null.
		for (unsigned int i = 0; i < count; ++i)
			zmq_msg_close(&frames[i]);
		return;
	}
	ZelQueue_sync(queue, &send, sendOnQueue);
	ZelQueue_release(queue);
}

void sendStrings(int type, const char *text)
{
	zmq_msg_t frame;
	zelInitMessageWithString(&frame, text);
	zelTelemetrySend(type, &frame, 1);
}

uint64_t microseconds(const timeval &time)
{
	// The cast comes before the multiplication to keep the product in 64 bits. For example, 2 s
	// and 345678 us give 2345678.
	return (uint64_t)time.tv_sec * 1000000 + (uint64_t)time.tv_usec;
}

void heartbeat(void *)
{
	rusage usage;
	if (getrusage(RUSAGE_SELF, &usage) != 0)
	{
		ZEL_LOG("The composition couldn't get the information to send for ZelTelemetryStats : %s", strerror(errno));
		// Only this beat is skipped; the timer goes on and the next beat tries again.
		return;
	}
	zmq_msg_t frames[2];
	// User time goes first, then system time. Both are totals for the whole process since it
	// began, so a load figure needs the difference between two beats.
	zelInitMessageWithUnsignedInt64(&frames[0], microseconds(usage.ru_utime));
	zelInitMessageWithUnsignedInt64(&frames[1], microseconds(usage.ru_stime));
	zelTelemetrySend(ZelTelemetryStats, frames, 2);
}

void heartbeatCanceled(void *)
{
	ZelSemaphore_signal(telemetryCanceledSemaphore);
}

void closeSocket(void *)
{
	zelMemoryBarrier();
	// Taking the pointer and clearing it are one step, so a repeated close finds null and the
	// socket is closed once.
	if (void *socket = ZMQTelemetry.exchange(nullptr))
		zmq_close(socket);
}

}

bool zelTelemetryOpenSocket(void *zmqContext, const char *url)
{
	void *socket = zmq_socket(zmqContext, ZMQ_PUB);
	if (socket)
	{
		// Messages still queued when the process stops are dropped, so terminating the context
		// cannot wait on a slow subscriber.
		const int linger = 0;
		zmq_setsockopt(socket, ZMQ_LINGER, &linger, sizeof linger);
	}
	if (!socket || zmq_bind(socket, url) != 0)
	{
		// Logged before the socket is closed, since zmq_close could replace the error that
		// zmq_errno reports.
		ZEL_LOG("The composition couldn't start because it couldn't establish communication to be listened to by the "
				"runner : %s",
				zmq_strerror(zmq_errno()));
		if (socket)
			zmq_close(socket);
		return false;
	}
	// The socket is published before the queue exists. A send in between passes the connection
	// check, finds no queue and drops its message.
	ZMQTelemetry.store(socket);
	std::lock_guard<std::mutex> lock(telemetryQueueLock);
	ZelTelemetryQueue = ZelQueue_createSerial("zel.runtime.telemetry");
	return true;
}

void zelTelemetryStart(void)
{
	if (!isConnected() || telemetryTimer)
		return;
	// Starts at 0, so the close blocks on it until the cancel handler has signalled.
	telemetryCanceledSemaphore = ZelSemaphore_create(0);
	telemetryTimer = ZelTimer_create(ZelQueue_getGlobal(ZelQueuePriority_High), ZelEventLoop_getDispatchStrictMask());
	ZelTimer_set(telemetryTimer, ZelDispatch_time(ZelDispatchTime_Now, 0), ZelDispatch_NsecPerMsec,
				 ZelDispatch_NsecPerMsec);
	// Both handlers are set before the resume, because the first beat is due at once.
	ZelTimer_setEventHandler(telemetryTimer, nullptr, heartbeat);
	ZelTimer_setCancelHandler(telemetryTimer, nullptr, heartbeatCanceled);
	ZelTimer_resume(telemetryTimer);
}

void zelTelemetrySlowHeartbeat(void)
{
	if (telemetryTimer)
		ZelTimer_set(telemetryTimer, ZelDispatch_time(ZelDispatchTime_Now, 0), ZelDispatch_NsecPerSec / 2,
					 10 * ZelDispatch_NsecPerMsec);
}

void zelTelemetryClose(void)
{
	zelMemoryBarrier();
	// The heartbeat ends before the queue and socket go, as its beats send through both. The wait
	// also keeps the semaphore alive until the cancel handler has used it.
	if (telemetryTimer)
	{
		ZelTimer_cancel(telemetryTimer);
		ZelSemaphore_wait(telemetryCanceledSemaphore, ZelDispatchTime_Forever);
		ZelTimer_release(telemetryTimer);
		ZelSemaphore_release(telemetryCanceledSemaphore);
		telemetryTimer = nullptr;
		telemetryCanceledSemaphore = nullptr;
	}
	ZelQueue queue = nullptr;
	{
		std::lock_guard<std::mutex> lock(telemetryQueueLock);
		// From here new senders find no queue, while those that already retained it can still
		// finish.
		std::swap(queue, ZelTelemetryQueue);
	}
	if (queue)
	{
		// Running the close on the serial queue puts it between messages, never in the middle of
		// one. A late send that follows it finds a null socket and just closes its frames.
		ZelQueue_sync(queue, nullptr, closeSocket);
		ZelQueue_release(queue);
	}
	else
		closeSocket(nullptr);
}

void zelTelemetrySendStopRequested(void)
{
	// The message has no frames; its type says everything.
	zelTelemetrySend(ZelTelemetryStopRequested, nullptr, 0);
}

void zelTelemetrySubscribe(const char *portIdentifier)
{
	if (!portIdentifier)
		return;
	std::lock_guard<std::mutex> lock(portsSendingDataTelemetryLock);
	// A set keeps one entry however often a port is subscribed, so a single unsubscribe undoes
	// them all.
	portsSendingDataTelemetry.insert(portIdentifier);
}

void zelTelemetryUnsubscribe(const char *portIdentifier)
{
	if (!portIdentifier)
		return;
	std::lock_guard<std::mutex> lock(portsSendingDataTelemetryLock);
	portsSendingDataTelemetry.erase(portIdentifier);
}

extern "C" {

void sendNodeExecutionStarted(const char *nodeIdentifier)
{
	if (isConnected() && isSendingEvents())
		sendStrings(ZelTelemetryNodeExecutionStarted, nodeIdentifier);
}

void sendNodeExecutionFinished(const char *nodeIdentifier)
{
	if (isConnected() && isSendingEvents())
		sendStrings(ZelTelemetryNodeExecutionFinished, nodeIdentifier);
}

void sendInputPortsUpdated(const char *portIdentifier, bool receivedEvent, bool receivedData, const char *dataSummary)
{
	if (!isConnected())
		return;
	// Decides whether the summary is included, not whether the message goes. With only event
	// telemetry on and the port unsubscribed, the update is sent with an empty last frame.
	const bool isShowingData = isSendingAllTelemetry || isSubscribed(portIdentifier);
	if (!isShowingData && !isSendingEventTelemetry)
		return;
	zmq_msg_t frames[4];
	zelInitMessageWithString(&frames[0], portIdentifier);
	zelInitMessageWithBool(&frames[1], receivedEvent);
	zelInitMessageWithBool(&frames[2], receivedData);
	zelInitMessageWithString(&frames[3], isShowingData && dataSummary ? dataSummary : "");
	zelTelemetrySend(ZelTelemetryInputPortsUpdated, frames, 4);
}

void sendOutputPortsUpdated(const char *portIdentifier, bool sentData, const char *dataSummary)
{
	if (!isConnected())
		return;
	const bool isShowingData = isSendingAllTelemetry || isSubscribed(portIdentifier);
	if (!isShowingData && !isSendingEventTelemetry)
		return;
	zmq_msg_t frames[3];
	zelInitMessageWithString(&frames[0], portIdentifier);
	zelInitMessageWithBool(&frames[1], sentData);
	zelInitMessageWithString(&frames[2], isShowingData && dataSummary ? dataSummary : "");
	zelTelemetrySend(ZelTelemetryOutputPortsUpdated, frames, 3);
}

void sendPublishedOutputPortsUpdated(const char *portIdentifier, bool sentData, const char *dataSummary)
{
	// The connection is the only condition: published outputs are reported whatever the runner has
	// subscribed to.
	if (!isConnected())
		return;
	zmq_msg_t frames[3];
	zelInitMessageWithString(&frames[0], portIdentifier);
	zelInitMessageWithBool(&frames[1], sentData);
	zelInitMessageWithString(&frames[2], dataSummary ? dataSummary : "");
	zelTelemetrySend(ZelTelemetryPublishedOutputPortsUpdated, frames, 3);
}

void sendEventDropped(const char *portIdentifier)
{
	if (isConnected() && (isSendingEvents() || isSubscribed(portIdentifier)))
		sendStrings(ZelTelemetryEventDropped, portIdentifier);
}

void sendError(const char *message)
{
	if (hasZMQConnection && isConnected())
		sendStrings(ZelTelemetryError, message);
}

bool zelShouldSendPortDataTelemetry(const char *portIdentifier)
{
	// The same test as isShowingData in the port senders; the two must agree, or callers would
	// skip summaries that are wanted. It doesn't look at the connection.
	return isSendingAllTelemetry || isSubscribed(portIdentifier);
}

char *zelSerializeTelemetryState(void)
{
	json_object *ports = json_object_new_array();
	{
		std::lock_guard<std::mutex> lock(portsSendingDataTelemetryLock);
		for (const std::string &port : portsSendingDataTelemetry)
			json_object_array_add(ports, json_object_new_string(port.c_str()));
	}
	json_object *state = json_object_new_object();
	json_object_object_add(state, "isSendingAllTelemetry", json_object_new_boolean(isSendingAllTelemetry.load()));
	json_object_object_add(state, "isSendingEventTelemetry", json_object_new_boolean(isSendingEventTelemetry.load()));
	// The state object takes over the array here, so the single put below frees both.
	json_object_object_add(state, "portsSendingDataTelemetry", ports);
	// The text belongs to the state object and goes with it, so it is copied before the put.
	char *text = strdup(json_object_to_json_string_ext(state, JSON_C_TO_STRING_PLAIN));
	json_object_put(state);
	return text;
}

// The flags are overwritten, but ports are added to those already subscribed. A key that is absent
// leaves its part unchanged.
void zelUnserializeTelemetryState(const char *json)
{
	if (!json)
		return;
	json_object *state = json_tokener_parse(json);
	// Text that doesn't parse gives null, which fails this test too, and json_object_put accepts
	// null.
	if (!json_object_is_type(state, json_type_object))
	{
		json_object_put(state);
		return;
	}
	// Borrowed from the state object, so it needs no put of its own and is valid only until the
	// state's.
	json_object *value;
	if (json_object_object_get_ex(state, "isSendingAllTelemetry", &value))
		isSendingAllTelemetry = json_object_get_boolean(value);
	if (json_object_object_get_ex(state, "isSendingEventTelemetry", &value))
		isSendingEventTelemetry = json_object_get_boolean(value);
	if (json_object_object_get_ex(state, "portsSendingDataTelemetry", &value) && json_object_is_type(value, json_type_array))
	{
		std::lock_guard<std::mutex> lock(portsSendingDataTelemetryLock);
		for (size_t i = 0; i < json_object_array_length(value); ++i)
		{
			json_object *port = json_object_array_get_idx(value, i);
			if (json_object_is_type(port, json_type_string))
				portsSendingDataTelemetry.insert(json_object_get_string(port));
		}
	}
	json_object_put(state);
}
}
