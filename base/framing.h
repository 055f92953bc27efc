/* Message framing shared by the runtime and its runner: ZeroMQ multipart messages whose first frame
 * is a 4-byte message type, followed by typed frames whose sizes are checked on receipt. */
#ifndef ZEL_BASE_FRAMING_H
#define ZEL_BASE_FRAMING_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <zmq.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Frame makers. A null text makes an empty (0-byte) frame, any other text strlen + 1 bytes. */
void zelInitMessageWithString(zmq_msg_t *message, const char *text);
void zelInitMessageWithInt(zmq_msg_t *message, int value);
void zelInitMessageWithBool(zmq_msg_t *message, bool value);
void zelInitMessageWithUnsignedInt64(zmq_msg_t *message, uint64_t value);

/* Sends a type frame and then the `messageCount` frames of `messages`, which it consumes (closes),
 * sent or not. On failure the text goes to `error` (heap, the caller frees it) or, without it, to
 * the log. */
void zelSend(const char *socketName, void *socket, int type, zmq_msg_t *messages, unsigned int messageCount,
			 bool isNonBlocking, char **error);

/* Typed receives of one frame; each waits for it. A frame of the wrong size is refused: `out` is
 * zeroed and the failure text goes to `error` or the log. */
void zelReceiveBlocking(void *socket, void *out, size_t size, char **error);
int zelReceiveInt(void *socket, char **error);
bool zelReceiveBool(void *socket, char **error);
uint64_t zelReceiveUnsignedInt64(void *socket, char **error);
/* A heap copy of the frame's text, or null for an empty frame or a failed receive. */
char *zelReceiveAndCopyString(void *socket, char **error);
char *zelCopyStringFromMessage(zmq_msg_t *message);

/* Whether the frame received last has more frames after it in its message. */
bool zelReceiveHasMore(void *socket);
/* Receives and drops the rest of the current message; returns how many frames it dropped. */
unsigned int zelReceiveDiscardRest(void *socket);

/* Sockets are made on one thread and used on queues: each queue calls this before it touches one. */
void zelMemoryBarrier(void);

#ifdef __cplusplus
}
#endif

#endif
