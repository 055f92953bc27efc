/* The message framing: exact frame sizes and the more-frames flag on the wire, refused frames of
 * the wrong size, and the failure texts of sends and receives. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/framing.h"

namespace {

// The frames of one message as received: raw bytes and each frame's more-frames flag.
struct Wire
{
	// Entries at the same index in both vectors belong to the same frame, and the last flag is the
	// one that ends the message.
	std::vector<std::string> frames;
	std::vector<bool> more;
};

class Framing : public testing::Test
{
protected:
	void SetUp() override
	{
		context = zmq_ctx_new();
		sender = zmq_socket(context, ZMQ_PAIR);
		receiver = zmq_socket(context, ZMQ_PAIR);
		// Both ends share one context, which the inproc transport requires. A failed assertion
		// here keeps the test body from running.
		ASSERT_EQ(zmq_bind(receiver, "inproc://framing"), 0);
		ASSERT_EQ(zmq_connect(sender, "inproc://framing"), 0);
	}
	void TearDown() override
	{
		// Both sockets must be closed first, since zmq_ctx_term waits until every socket of the
		// context is closed.
		zmq_close(sender);
		zmq_close(receiver);
		zmq_ctx_term(context);
	}

	Wire receiveWire()
	{
		Wire wire;
		// A message has at least one frame, so the first receive needs no check; each flag then
		// decides whether another follows.
		do
		{
			zmq_msg_t frame;
			zmq_msg_init(&frame);
			EXPECT_GE(zmq_msg_recv(&frame, receiver, 0), 0);
			// The bytes are copied with their length, so zero bytes survive, and before the close
			// gives the frame's memory back.
			wire.frames.emplace_back(static_cast<const char *>(zmq_msg_data(&frame)), zmq_msg_size(&frame));
			zmq_msg_close(&frame);
			// The flag belongs to the frame last received on the socket, so it must be asked for
			// before the next receive.
			wire.more.push_back(zelReceiveHasMore(receiver));
		} while (wire.more.back());
		return wire;
	}

	// Goes around the framing functions, so that a test can send frames of a wrong size or without
	// a terminator.
	void sendRaw(const std::string &bytes, int flags = 0)
	{
		ASSERT_EQ(zmq_send(sender, bytes.data(), bytes.size(), flags), int(bytes.size()));
	}

	void *context = nullptr;
	void *sender = nullptr;
	void *receiver = nullptr;
};

std::string bytesOf(int value)
{
	// Integers travel as their bytes in memory, so the expected frame depends on the machine's int
	// size and byte order.
	return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

TEST_F(Framing, FramesHaveExactSizesAndTheMoreFlagOnAllButTheLast)
{
	zmq_msg_t frames[6];
	// A string is sent with its terminator: "abc" takes 4 bytes and "" takes 1. A null string is a
	// frame of 0 bytes, so the receiver can tell it from an empty one.
	zelInitMessageWithString(&frames[0], "abc");
	zelInitMessageWithString(&frames[1], "");
	zelInitMessageWithString(&frames[2], nullptr);
	zelInitMessageWithInt(&frames[3], -2);
	zelInitMessageWithBool(&frames[4], true);
	zelInitMessageWithUnsignedInt64(&frames[5], 0x0102030405060708ull);
	char *error = nullptr;
	zelSend("ZelTest", sender, 17, frames, 6, false, &error);
	ASSERT_EQ(error, nullptr);

	const Wire wire = receiveWire();
	// The type goes out first as a frame of its own, so six frames make seven on the wire. Strings
	// holding a zero byte need an explicit length, or they would end at it. The last one shows the
	// 64-bit value with its low byte first.
	const std::vector<std::string> expected = {
		bytesOf(17), std::string("abc\0", 4), std::string("\0", 1), "", bytesOf(-2), "\x01",
		std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8)};
	EXPECT_EQ(wire.frames, expected);
	EXPECT_EQ(wire.more, (std::vector<bool>{true, true, true, true, true, true, false}));
}

TEST_F(Framing, AMessageWithoutFramesIsTheTypeAlone)
{
	zelSend("ZelTest", sender, 8, nullptr, 0, false, nullptr);
	const Wire wire = receiveWire();
	EXPECT_EQ(wire.frames, std::vector<std::string>{bytesOf(8)});
	EXPECT_EQ(wire.more, std::vector<bool>{false});
}

TEST_F(Framing, FalseIsTheZeroByteAndAnyOtherByteReadsAsTrue)
{
	zmq_msg_t frame;
	zelInitMessageWithBool(&frame, false);
	zelSend("ZelTest", sender, 0, &frame, 1, false, nullptr);
	// Frame 0 is the message type, so the value is at index 1.
	EXPECT_EQ(receiveWire().frames[1], std::string("\0", 1));

	sendRaw("\x7f");
	EXPECT_TRUE(zelReceiveBool(receiver, nullptr));
}

TEST_F(Framing, TypedReceivesReadWhatWasSent)
{
	zmq_msg_t frames[5];
	zelInitMessageWithInt(&frames[0], 123456);
	zelInitMessageWithBool(&frames[1], true);
	zelInitMessageWithString(&frames[2], "text");
	zelInitMessageWithString(&frames[3], "");
	zelInitMessageWithString(&frames[4], nullptr);
	zelSend("ZelTest", sender, 4, frames, 5, false, nullptr);

	char *error = nullptr;
	// The type is read like any other int, and the remaining receives must follow the order of
	// sending, as the frames carry no names.
	EXPECT_EQ(zelReceiveInt(receiver, &error), 4);
	EXPECT_EQ(zelReceiveInt(receiver, &error), 123456);
	EXPECT_TRUE(zelReceiveBool(receiver, &error));
	// The text is a malloc'd copy that the caller frees.
	char *text = zelReceiveAndCopyString(receiver, &error);
	EXPECT_STREQ(text, "text");
	free(text);
	char *empty = zelReceiveAndCopyString(receiver, &error);
	EXPECT_STREQ(empty, "");
	free(empty);
	// Null is the value that was sent and not a failure; only the error, still null at the end,
	// tells the two apart.
	EXPECT_EQ(zelReceiveAndCopyString(receiver, &error), nullptr);
	EXPECT_FALSE(zelReceiveHasMore(receiver));
	EXPECT_EQ(error, nullptr);
}

TEST_F(Framing, WrongSizedFramesAreRefusedAndReadAsZero)
{
	struct Case
	{
		std::string frame;
		size_t expected;
	};
	// Each case pairs a frame with the size its reader expects: 2 bytes for a bool; 1, 0 and 8
	// bytes for an int; 4 bytes for a 64-bit number.
	const Case cases[] = {{"\x01\x01", 1}, {"\x05", 4}, {"", 4}, {std::string(8, '\x01'), 4}, {"abcd", 8}};
	for (const Case &test : cases)
	{
		sendRaw(test.frame);
		char *error = nullptr;
		uint64_t value = 0;
		if (test.expected == 1)
			value = zelReceiveBool(receiver, &error);
		else if (test.expected == 4)
			value = (uint64_t)zelReceiveInt(receiver, &error);
		else
			value = zelReceiveUnsignedInt64(receiver, &error);
		// Most of the frames hold nonzero bytes, so a partly copied value would show up here.
		EXPECT_EQ(value, 0u) << test.frame.size();
		const std::string text = "A wrong-sized message was received in the connection between the composition and runner "
								 "(expected " + std::to_string(test.expected) + " bytes, received " +
								 std::to_string(test.frame.size()) + " bytes)";
		ASSERT_NE(error, nullptr);
		// One side is a std::string, so the contents are compared and not the pointers.
		EXPECT_EQ(error, text);
		free(error);
	}
}

TEST_F(Framing, AStringFrameWithoutTerminatorIsCopiedTerminated)
{
	// Two bytes go out with no zero after them, so the reader has to add the terminator itself.
	sendRaw("ab");
	char *text = zelReceiveAndCopyString(receiver, nullptr);
	EXPECT_STREQ(text, "ab");
	free(text);
}

TEST_F(Framing, DiscardingTheRestDrainsTheMessageOnly)
{
	sendRaw(bytesOf(1), ZMQ_SNDMORE);
	sendRaw("x", ZMQ_SNDMORE);
	sendRaw("y");
	sendRaw(bytesOf(2));
	EXPECT_EQ(zelReceiveInt(receiver, nullptr), 1);
	// Counts the frames thrown away, "x" and "y". The receive after it still finds the 2 of the
	// next message, which draining too far would have swallowed.
	EXPECT_EQ(zelReceiveDiscardRest(receiver), 2u);
	EXPECT_EQ(zelReceiveInt(receiver, nullptr), 2);
	// After the last frame there is nothing to discard, and the call returns at once instead of
	// waiting for a new message.
	EXPECT_EQ(zelReceiveDiscardRest(receiver), 0u);
}

TEST_F(Framing, ATimedOutReceiveSaysSo)
{
	// In milliseconds; without it the receive would wait forever, as nothing is sent.
	const int timeout = 10;
	zmq_setsockopt(receiver, ZMQ_RCVTIMEO, &timeout, sizeof timeout);
	const char *text = "The connection between the composition and runner timed out when trying to receive a message";
	char *error = nullptr;
	// Starts as 7 so that the check below shows that a failed receive clears the buffer.
	int value = 7;
	zelReceiveBlocking(receiver, &value, sizeof value, &error);
	EXPECT_STREQ(error, text);
	EXPECT_EQ(value, 0);
	free(error);
	error = nullptr;
	EXPECT_EQ(zelReceiveAndCopyString(receiver, &error), nullptr);
	EXPECT_STREQ(error, text);
	free(error);
}

TEST_F(Framing, SendFailuresNameTheTypeAndSocket)
{
	// A push socket without a peer cannot take a message without waiting.
	void *lonely = zmq_socket(context, ZMQ_PUSH);
	zmq_msg_t frames[2];
	zelInitMessageWithString(&frames[0], std::string(100, 'x').c_str()); // on the heap: must not leak
	zelInitMessageWithInt(&frames[1], 1);
	char *error = nullptr;
	// The true asks for a send that does not wait. With no peer it fails at once, and that is
	// reported with the timed-out text.
	zelSend("ZelTelemetry", lonely, 7, frames, 2, true, &error);
	EXPECT_STREQ(error, "The connection between the composition and runner timed out when trying to send a message of "
						"type 7 on 'ZelTelemetry'");
	free(error);
	zmq_close(lonely);

	// A request socket takes no second request before its reply.
	void *replier = zmq_socket(context, ZMQ_REP);
	zmq_bind(replier, "inproc://replier");
	void *requester = zmq_socket(context, ZMQ_REQ);
	zmq_connect(requester, "inproc://replier");
	zelSend("ZelControl", requester, 1, nullptr, 0, true, nullptr);
	error = nullptr;
	// The first request is still unanswered, so ZeroMQ refuses this one with EFSM. Failures other
	// than a timeout carry ZeroMQ's own text in parentheses.
	zelSend("ZelControl", requester, 3, nullptr, 0, true, &error);
	EXPECT_EQ(std::string(error), std::string("The connection between the composition and runner failed when trying to "
											  "send a message of type 3 on 'ZelControl' (") +
									  zmq_strerror(EFSM) + ")");
	free(error);
	// With no linger, closing drops whatever is still queued, so the termination in TearDown need
	// not wait for it.
	const int linger = 0;
	zmq_setsockopt(requester, ZMQ_LINGER, &linger, sizeof linger);
	zmq_close(requester);
	zmq_close(replier);
}

TEST(FramingTermination, AReceiveCutOffByTerminationTellsItOnlyForTypedFrames)
{
	struct Case
	{
		bool isString;
		std::string text;
	};
	// The same termination gives two texts: the int receive names it outright, while the string
	// receive gives the general failure with the text for ETERM.
	const Case cases[] = {
		{false, "The connection between the composition and runner failed because the context was terminated when "
				"trying to receive a message"},
		{true, std::string("The connection between the composition and runner failed when trying to receive a message (") +
				   zmq_strerror(ETERM) + ")"},
	};
	for (const Case &test : cases)
	{
		// Each case ends its context, so each needs a new one.
		void *context = zmq_ctx_new();
		void *socket = zmq_socket(context, ZMQ_PAIR);
		zmq_bind(socket, "inproc://terminated");
		char *error = nullptr;
		std::thread receiving([&] {
			if (test.isString)
				EXPECT_EQ(zelReceiveAndCopyString(socket, &error), nullptr);
			else
				EXPECT_EQ(zelReceiveInt(socket, &error), 0);
			// The thread must close the socket after its receive fails, or the termination in the
			// main thread would never return.
			zmq_close(socket);
		});
		zmq_ctx_term(context); // wakes the receive, then waits for the socket to close
		// The thread writes the error, so it may be read only after the join.
		receiving.join();
		EXPECT_STREQ(error, test.text.c_str());
		free(error);
	}
}

TEST_F(Framing, WithoutAnErrorOutParameterTheFailureIsLogged)
{
	sendRaw("\x01\x02");
	// Capturing must begin before the receive, since the failure is written to standard error
	// during that call.
	testing::internal::CaptureStderr();
	EXPECT_FALSE(zelReceiveBool(receiver, nullptr));
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("(expected 1 bytes, received 2 bytes)"), std::string::npos) << log;
}

}
