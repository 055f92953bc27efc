/* Message framing: one send operation per whole multipart message, and typed receives that refuse
 * frames of the wrong size, reporting through an optional failure text or else the log. */
#include "base/framing.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/log.h"

namespace
{

// The result is a heap string that the receiver has to free. vasprintf leaves the pointer
// undefined when it fails, so it is reset to null.
__attribute__((format(printf, 1, 2))) char *formatText(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	char *text = nullptr;
	if (vasprintf(&text, format, args) < 0)
		text = nullptr;
	va_end(args);
	return text;
}

// Hands a failure text to the caller when it asked for one, else logs it.
void report(char *text, char **error, const char *function)
{
	// The text changes owner here, so it must not be freed on this path. The slot is written only
	// when a failure is reported, so a caller that tests it has to set it to null beforehand.
	if (error)
	{
		*error = text;
		return;
	}
	if (text)
		ZelLog(__FILE__, __LINE__, function, "%s", text);
	free(text);
}

void initMessageWithBytes(zmq_msg_t *message, const void *bytes, size_t size)
{
	zmq_msg_init_size(message, size);
	// A null text arrives here with size 0, and memcpy may not be given a null pointer even for 0
	// bytes.
	if (size)
		memcpy(zmq_msg_data(message), bytes, size);
}

char *receiveFailureText(int number, bool distinguishTermination)
{
	if (number == ETERM && distinguishTermination)
		return formatText("The connection between the composition and runner failed because the context was terminated "
						  "when trying to receive a message");
	if (number == EAGAIN)
		return formatText("The connection between the composition and runner timed out when trying to receive a message");
	return formatText("The connection between the composition and runner failed when trying to receive a message (%s)",
					  zmq_strerror(number));
}

}

extern "C" {

void zelInitMessageWithString(zmq_msg_t *message, const char *text)
{
	// "ab" becomes 3 bytes and an empty text 1 byte, its terminator, so zelCopyStringFromMessage
	// can tell an empty text from null, which becomes 0 bytes.
	initMessageWithBytes(message, text, text ? strlen(text) + 1 : 0);
}

void zelInitMessageWithInt(zmq_msg_t *message, int value)
{
	initMessageWithBytes(message, &value, sizeof value);
}

void zelInitMessageWithBool(zmq_msg_t *message, bool value)
{
	const char byte = value ? 1 : 0;
	initMessageWithBytes(message, &byte, 1);
}

void zelInitMessageWithUnsignedInt64(zmq_msg_t *message, uint64_t value)
{
	initMessageWithBytes(message, &value, sizeof value);
}

void zelSend(const char *socketName, void *socket, int type, zmq_msg_t *messages, unsigned int messageCount,
			 bool isNonBlocking, char **error)
{
	const int dontWait = isNonBlocking ? ZMQ_DONTWAIT : 0;
	zmq_msg_t typeMessage;
	zelInitMessageWithInt(&typeMessage, type);
	int failure = 0;
	// ZMQ_SNDMORE on every frame but the last joins them into one message. With two frames, the
	// type and messages[0] carry it and messages[1] does not (2 < 2 fails); with none, the type
	// frame is itself the last.
	if (zmq_msg_send(&typeMessage, socket, dontWait | (messageCount > 0 ? ZMQ_SNDMORE : 0)) < 0)
		failure = zmq_errno();
	for (unsigned int i = 0; i < messageCount && !failure; ++i)
		if (zmq_msg_send(&messages[i], socket, dontWait | (i + 1 < messageCount ? ZMQ_SNDMORE : 0)) < 0)
			failure = zmq_errno();

	// A frame that was sent is already empty, so closing it changes nothing; the loop releases
	// those that were never sent. The error number was saved before these calls could change it.
	zmq_msg_close(&typeMessage);
	for (unsigned int i = 0; i < messageCount; ++i)
		zmq_msg_close(&messages[i]);

	if (!failure)
		return;
	char *text = failure == EAGAIN
		? formatText("The connection between the composition and runner timed out when trying to send a message of type "
					 "%i on '%s'",
					 type, socketName)
		: formatText("The connection between the composition and runner failed when trying to send a message of type %i "
					 "on '%s' (%s)",
					 type, socketName, zmq_strerror(failure));
	report(text, error, __func__);
}

void zelReceiveBlocking(void *socket, void *out, size_t size, char **error)
{
	zmq_msg_t message;
	zmq_msg_init(&message);
	char *text = nullptr;
	if (zmq_msg_recv(&message, socket, 0) < 0)
		text = receiveFailureText(zmq_errno(), true);
	else if (zmq_msg_size(&message) != size)
		text = formatText("A wrong-sized message was received in the connection between the composition and runner "
						  "(expected %lu bytes, received %lu bytes)",
						  (unsigned long)size, (unsigned long)zmq_msg_size(&message));
	else
		memcpy(out, zmq_msg_data(&message), size);
	zmq_msg_close(&message);

	if (text)
	{
		// After a reported failure the typed receives therefore return 0 or false, which a peer
		// may also have sent, so only the failure text tells the two apart.
		memset(out, 0, size);
		report(text, error, __func__);
	}
}

int zelReceiveInt(void *socket, char **error)
{
	int value;
	zelReceiveBlocking(socket, &value, sizeof value, error);
	return value;
}

bool zelReceiveBool(void *socket, char **error)
{
	// Received as a plain byte because a bool holding anything but 0 or 1 is undefined; any
	// nonzero byte counts as true.
	unsigned char byte;
	zelReceiveBlocking(socket, &byte, 1, error);
	return byte != 0;
}

uint64_t zelReceiveUnsignedInt64(void *socket, char **error)
{
	uint64_t value;
	zelReceiveBlocking(socket, &value, sizeof value, error);
	return value;
}

char *zelReceiveAndCopyString(void *socket, char **error)
{
	zmq_msg_t message;
	zmq_msg_init(&message);
	char *copy = nullptr;
	if (zmq_msg_recv(&message, socket, 0) < 0)
		report(receiveFailureText(zmq_errno(), false), error, __func__);
	else
		copy = zelCopyStringFromMessage(&message);
	zmq_msg_close(&message);
	return copy;
}

char *zelCopyStringFromMessage(zmq_msg_t *message)
{
	const size_t size = zmq_msg_size(message);
	if (size == 0)
		return nullptr;
	// The terminator is added whatever the frame holds, so a peer that left it out cannot make
	// the copy run past its end.
	char *copy = static_cast<char *>(malloc(size + 1));
	memcpy(copy, zmq_msg_data(message), size);
	copy[size] = 0;
	return copy;
}

bool zelReceiveHasMore(void *socket)
{
	int more = 0;
	size_t length = sizeof more;
	return zmq_getsockopt(socket, ZMQ_RCVMORE, &more, &length) == 0 && more;
}

unsigned int zelReceiveDiscardRest(void *socket)
{
	unsigned int count = 0;
	// Asking before each receive keeps the loop inside the current message: a receive after its
	// last frame would wait for the next message and swallow its first frame.
	while (zelReceiveHasMore(socket))
	{
		zmq_msg_t message;
		zmq_msg_init(&message);
		const int received = zmq_msg_recv(&message, socket, 0);
		zmq_msg_close(&message);
		// Without this exit a receive that keeps failing while the option still reports more
		// frames would loop forever.
		if (received < 0)
			break;
		++count;
	}
	return count;
}

void zelMemoryBarrier(void)
{
	// ZeroMQ sockets may move between threads only across a full fence. It orders memory but
	// excludes nobody, so two threads still must not use one socket at once.
	std::atomic_thread_fence(std::memory_order_seq_cst);
}
}
