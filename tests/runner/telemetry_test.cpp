/* What the telemetry senders publish under each subscription, end to end within one process: the
 * runner's requests go through the control handler and the messages come off the publish socket. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/framing.h"
#include "runtime/composition.h"
#include "runtime/control.h"
#include "runtime/startup.h"
#include "runtime/telemetry.h"
#include "runtime/thread_pool.h"

namespace {

// Drives the telemetry senders and the control handler over in-process ZeroMQ sockets and compares
// whole messages, type and raw frames. The suite opens one connection for its tests; request
// changes the subscriptions as a runner would, sendEverything emits a fixed sequence, and
// receiveUntilMarker collects what got through. Because the subscriptions outlive a test, TearDown
// withdraws them by the same requests. Messages are read in the order sent, so the expected lists
// check order as well as content.
struct Received
{
	int type;
	std::vector<std::string> frames;
	bool operator==(const Received &) const = default;
};

// GoogleTest prints messages through this when a comparison fails. The type indexes the name table
// directly, so it must be a valid telemetry type.
std::ostream &operator<<(std::ostream &out, const Received &message)
{
	out << ZelTelemetryMessages[message.type].name;
	for (const std::string &frame : message.frames)
		out << " [" << frame << "]";
	return out;
}

// String frames include the terminating zero: text("Node") is 5 bytes and text("") is 1. The value
// must not be null.
std::string text(const char *value)
{
	return std::string(value, strlen(value) + 1);
}

// Built by count and character, because a zero byte in a C string literal would end the string and
// leave the frame empty.
std::string flag(bool value)
{
	return std::string(1, value ? '\1' : '\0');
}

class Telemetry : public testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		// Subscribing answers with the port's summary, which the composition gives once set up.
		zelInitWorkerThreadPool();
		zelSetup();
		context = zmq_ctx_new();
		ASSERT_TRUE(zelRunnerOpen(context, "inproc://telemetry-test-control", "inproc://telemetry-test-telemetry"));
		// Set after the runner connection has opened, and cleared in the teardown before it is
		// closed.
		hasZMQConnection = true;
		requester = zmq_socket(context, ZMQ_REQ);
		subscriber = zmq_socket(context, ZMQ_SUB);
		zmq_connect(requester, "inproc://telemetry-test-control");
		zmq_connect(subscriber, "inproc://telemetry-test-telemetry");
		// A new ZMQ_SUB socket filters out everything; the empty prefix of length 0 matches every
		// message.
		zmq_setsockopt(subscriber, ZMQ_SUBSCRIBE, "", 0);
		// A subscription takes effect a moment after connecting; until then messages are dropped.
		for (;;)
		{
			sendError("hello");
			zmq_pollitem_t item = {subscriber, 0, ZMQ_POLLIN, 0};
			if (zmq_poll(&item, 1, 10) > 0)
				break;
		}
		// Several hellos may have been published before the first one arrived. They are drained
		// here so that the first test does not find them among its own messages.
		receiveUntilMarker();
	}

	static void TearDownTestSuite()
	{
		// The exact reverse of the set-up: the test's sockets, the flag, the runner's connection,
		// the composition, and the worker pool last.
		zmq_close(requester);
		zmq_close(subscriber);
		hasZMQConnection = false;
		zelRunnerClose();
		zelCleanup();
		zelFiniWorkerThreadPool();
	}

	void TearDown() override
	{
		// This also runs after a failed test, and withdraws subscriptions that the test may not
		// have made, so repeated unsubscribing has to be harmless.
		for (int type : {ZelControlRequestEventTelemetryUnsubscribe, ZelControlRequestAllTelemetryUnsubscribe})
			request(type);
		for (const char *port : {"A__a", "B__b", "T__t"})
			request(ZelControlRequestInputPortTelemetryUnsubscribe, port);
	}

	// One request, answered by one pass of the control handler.
	static void request(int type, const char *port = nullptr)
	{
		// The handler needs its own thread because this one blocks on the reply. Joining it at the
		// end means that the handler's pass is over before the caller sends any telemetry.
		std::thread handler(zelControlHandleRequest);
		zmq_msg_t frame;
		zelInitMessageWithString(&frame, port);
		zelSend("ZelControl", requester, type, &frame, port ? 1 : 0, false, nullptr);
		// Without a port the frame is counted as 0 frames and not sent, so it is still this
		// function's to close.
		if (!port)
			zmq_msg_close(&frame);
		// The reply repeats the request's type. Its remaining frames, such as a port's summary,
		// must be read off too, since a ZMQ_REQ socket takes the next request only after a
		// complete reply.
		EXPECT_EQ(zelReceiveInt(requester, nullptr), type);
		zelReceiveDiscardRest(requester);
		handler.join();
	}

	// The messages published before the marker, which the caller sends last.
	static std::vector<Received> receiveUntilMarker()
	{
		// Sent from the calling thread after its other messages, so it arrives behind them. Other
		// sending threads must have been joined first.
		sendError("marker");
		std::vector<Received> messages;
		for (;;)
		{
			// The first frame holds the type; the rest are kept as raw bytes.
			Received message{zelReceiveInt(subscriber, nullptr), {}};
			while (zelReceiveHasMore(subscriber))
			{
				zmq_msg_t frame;
				zmq_msg_init(&frame);
				zmq_msg_recv(&frame, subscriber, 0);
				// Passing the size keeps the zero bytes, which flags and string endings depend on.
				message.frames.emplace_back(static_cast<const char *>(zmq_msg_data(&frame)), zmq_msg_size(&frame));
				zmq_msg_close(&frame);
			}
			// Type and text must both match, so other errors such as "boom" are returned as
			// ordinary messages. No test may send "marker" itself.
			if (message == Received{ZelTelemetryError, {text("marker")}})
				return messages;
			messages.push_back(message);
		}
	}

	// What generated code sends around one node's execution, for ports A__a, B__b and trigger T__t.
	static std::vector<Received> sendEverything()
	{
		// Summaries are passed in regardless of the subscriptions; what the tests check is which
		// messages go out and whether their summaries are blanked.
		sendNodeExecutionStarted("Node");
		sendInputPortsUpdated("A__a", true, false, "a summary");
		sendInputPortsUpdated("B__b", false, true, "b summary");
		sendOutputPortsUpdated("A__a", true, "a summary");
		sendOutputPortsUpdated("B__b", false, nullptr);
		sendNodeExecutionFinished("Node");
		sendEventDropped("T__t");
		sendPublishedOutputPortsUpdated("out", true, nullptr);
		return receiveUntilMarker();
	}

	static inline void *context = nullptr;
	static inline void *requester = nullptr;
	static inline void *subscriber = nullptr;
};

// The null summary given by sendEverything arrives as an empty string, not as a missing frame.
// This message is expected under every subscription.
const Received published{ZelTelemetryPublishedOutputPortsUpdated, {text("out"), flag(true), text("")}};

TEST_F(Telemetry, WithoutSubscriptionsOnlyPublishedOutputsAndErrorsGoOut)
{
	EXPECT_EQ(sendEverything(), std::vector<Received>{published});
	sendError("boom");
	EXPECT_EQ(receiveUntilMarker(), std::vector<Received>{(Received{ZelTelemetryError, {text("boom")}})});
}

TEST_F(Telemetry, EventTelemetryCarriesNoSummaries)
{
	request(ZelControlRequestEventTelemetrySubscribe);
	// All eight messages go out, but "a summary" and "b summary" have become empty strings.
	const std::vector<Received> expected = {
		{ZelTelemetryNodeExecutionStarted, {text("Node")}},
		{ZelTelemetryInputPortsUpdated, {text("A__a"), flag(true), flag(false), text("")}},
		{ZelTelemetryInputPortsUpdated, {text("B__b"), flag(false), flag(true), text("")}},
		{ZelTelemetryOutputPortsUpdated, {text("A__a"), flag(true), text("")}},
		{ZelTelemetryOutputPortsUpdated, {text("B__b"), flag(false), text("")}},
		{ZelTelemetryNodeExecutionFinished, {text("Node")}},
		{ZelTelemetryEventDropped, {text("T__t")}},
		published,
	};
	EXPECT_EQ(sendEverything(), expected);
	request(ZelControlRequestEventTelemetryUnsubscribe);
	EXPECT_EQ(sendEverything(), std::vector<Received>{published});
}

TEST_F(Telemetry, ASubscribedPortGetsItsUpdatesWithSummariesAndItsDroppedEvents)
{
	// A__a is subscribed as an input and again as an output, T__t as an output only. Node
	// execution and B__b stay silent, as neither belongs to a subscribed port.
	request(ZelControlRequestInputPortTelemetrySubscribe, "A__a");
	request(ZelControlRequestOutputPortTelemetrySubscribe, "T__t");
	request(ZelControlRequestOutputPortTelemetrySubscribe, "A__a");
	const std::vector<Received> expected = {
		{ZelTelemetryInputPortsUpdated, {text("A__a"), flag(true), flag(false), text("a summary")}},
		{ZelTelemetryOutputPortsUpdated, {text("A__a"), flag(true), text("a summary")}},
		{ZelTelemetryEventDropped, {text("T__t")}},
		published,
	};
	EXPECT_EQ(sendEverything(), expected);

	request(ZelControlRequestOutputPortTelemetryUnsubscribe, "A__a"); // the one set for inputs and outputs
	// T__t was subscribed through the output request and is removed through the input one.
	// Likewise a single request was enough for A__a, although it had been subscribed twice.
	request(ZelControlRequestInputPortTelemetryUnsubscribe, "T__t");
	EXPECT_EQ(sendEverything(), std::vector<Received>{published});
}

TEST_F(Telemetry, AllTelemetryCarriesEverySummary)
{
	request(ZelControlRequestAllTelemetrySubscribe);
	// Differs from event telemetry only in the summaries. The one for the output B__b is still
	// empty because null was passed for it.
	const std::vector<Received> expected = {
		{ZelTelemetryNodeExecutionStarted, {text("Node")}},
		{ZelTelemetryInputPortsUpdated, {text("A__a"), flag(true), flag(false), text("a summary")}},
		{ZelTelemetryInputPortsUpdated, {text("B__b"), flag(false), flag(true), text("b summary")}},
		{ZelTelemetryOutputPortsUpdated, {text("A__a"), flag(true), text("a summary")}},
		{ZelTelemetryOutputPortsUpdated, {text("B__b"), flag(false), text("")}},
		{ZelTelemetryNodeExecutionFinished, {text("Node")}},
		{ZelTelemetryEventDropped, {text("T__t")}},
		published,
	};
	EXPECT_EQ(sendEverything(), expected);
}

TEST_F(Telemetry, MessagesFromManyThreadsArriveWhole)
{
	request(ZelControlRequestEventTelemetrySubscribe);
	// The 4 * 200 = 800 messages queue up unread until the threads are joined. ZeroMQ's default
	// limit is 1000 queued messages per socket, beyond which a publisher drops them, so raise
	// these numbers with care.
	constexpr int threadCount = 4, perThread = 200;
	std::vector<std::thread> senders;
	for (int t = 0; t < threadCount; ++t)
		senders.emplace_back([t] {
			const std::string port = "P" + std::to_string(t) + "__p";
			for (int i = 0; i < perThread; ++i)
				sendOutputPortsUpdated(port.c_str(), true, nullptr);
		});
	for (std::thread &sender : senders)
		sender.join();
	// Called after the joins, so the marker is the last message and nothing arrives behind it.
	const std::vector<Received> messages = receiveUntilMarker();
	ASSERT_EQ(messages.size(), size_t(threadCount * perThread));
	for (const Received &message : messages)
	{
		EXPECT_EQ(message.type, ZelTelemetryOutputPortsUpdated);
		// Port, flag and summary. If two threads' frames were mixed, the counts or sizes would be
		// off.
		ASSERT_EQ(message.frames.size(), 3u);
		// A name such as "P0__p" has 5 characters plus the terminating zero; a two-digit thread
		// number would break this.
		EXPECT_EQ(message.frames[0].size(), 6u);
	}
}

}
