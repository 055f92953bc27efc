/* Feeds random multipart messages to the control handler of a running runtime, over an in-process
 * request socket: every message must get a reply, and the handler must take the next one. A small
 * composition of its own stands behind the requests. Input: frames, each a length byte and bytes. */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zmq.h>

#include "runtime/composition.h"
#include "runtime/startup.h"

namespace {

// The three lists are parallel: index 0 in each describes the one published port, matching the
// count of 1 returned below. The strings are mutable arrays because the getters return char **.
char publishedName[] = "mode";
char publishedType[] = "ZelWrapMode";
char publishedDetails[] = "{\"default\":\"wrap\"}";
char *publishedNames[] = {publishedName};
char *publishedTypes[] = {publishedType};
char *publishedDetailsList[] = {publishedDetails};

// Shared by all inputs. A REQ socket must alternate send and receive, so each input has to read
// its whole reply before the next can send.
void *requester = nullptr;

void startRuntime()
{
	// Both ends must use this one context, since inproc endpoints are visible only within the
	// context that bound them.
	void *context = zmq_ctx_new();
	zelInitInProcess(context, "inproc://zel-fuzz-control", "inproc://zel-fuzz-telemetry", true, 0, -1, true, nullptr);
	requester = zmq_socket(context, ZMQ_REQ);
	zmq_connect(requester, "inproc://zel-fuzz-control");
}

}

extern "C" {

void zelSetup(void) {}
void zelCleanup(void) {}
void zelInstanceInit(void) {}
void zelInstanceFini(void) {}
void zelInstanceTriggerStart(void) {}
void zelInstanceTriggerStop(void) {}

// Each match returns a fresh heap copy, so the static text is never handed out for freeing; other
// identifiers give null.
char *zelGetPortValue(const char *portIdentifier, int serialization)
{
	return strcmp(portIdentifier, "Node__port") == 0 ? strdup(serialization == 0 ? "<b>1</b>" : "1") : nullptr;
}

void zelSetInputPortValue(const char *portIdentifier, const char *valueAsJsonText) {}
void fireTriggerPortEvent(const char *portIdentifier) {}
int getPublishedInputPortCount(void) { return 1; }
int getPublishedOutputPortCount(void) { return 0; }
char **getPublishedInputPortNames(void) { return publishedNames; }
char **getPublishedOutputPortNames(void) { return nullptr; }
char **getPublishedInputPortTypes(void) { return publishedTypes; }
char **getPublishedOutputPortTypes(void) { return nullptr; }
char **getPublishedInputPortDetails(void) { return publishedDetailsList; }
char **getPublishedOutputPortDetails(void) { return nullptr; }

char *getPublishedInputPortValue(const char *portName, bool isInterprocess)
{
	return strcmp(portName, publishedName) == 0 ? strdup("\"wrap\"") : nullptr;
}

char *getPublishedOutputPortValue(const char *portName, bool isInterprocess) { return nullptr; }
void setPublishedInputPortValue(const char *portName, const char *valueAsJsonText) {}
void firePublishedInputPortEvent(const char *portName) {}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// The static initializer runs on the first input only, so runtime state carries over from one
	// input to the next.
	static bool isStarted = (startRuntime(), true);
	(void)isStarted;

	std::vector<std::string> frames;
	// Bytes 2,'A','B',5,'C' give frames "AB" and "C": the last length is cut to the one byte left.
	// A zero length makes an empty frame, and reading the length byte guarantees progress. Data
	// after the eighth frame is ignored.
	for (size_t at = 0; at < size && frames.size() < 8;)
	{
		const size_t length = data[at++];
		const size_t taken = length < size - at ? length : size - at;
		frames.emplace_back(reinterpret_cast<const char *>(data + at), taken);
		at += taken;
	}
	if (frames.empty())
		return 0;
	// A stop request would end the runtime that every later input needs.
	int type = -1;
	// A first frame of any other size leaves type at -1 and is still sent, so malformed headers
	// reach the handler.
	if (frames[0].size() == sizeof type)
		memcpy(&type, frames[0].data(), sizeof type);
	if (type == 0)
		return 0;

	for (size_t i = 0; i < frames.size(); ++i)
		if (zmq_send(requester, frames[i].data(), frames[i].size(), i + 1 < frames.size() ? ZMQ_SNDMORE : 0) < 0)
			abort();
	zmq_pollitem_t item = {requester, 0, ZMQ_POLLIN, 0};
	// A timeout after ten seconds or a poll error aborts, which the fuzzer records as a crash with
	// this input.
	if (zmq_poll(&item, 1, 10000) != 1)
	{
		fprintf(stderr, "no reply to a request of %zu frames\n", frames.size());
		abort();
	}
	int more = 0;
	do
	{
		zmq_msg_t reply;
		zmq_msg_init(&reply);
		if (zmq_msg_recv(&reply, requester, 0) < 0)
			abort();
		zmq_msg_close(&reply);
		// zmq_getsockopt also writes the length, so it is set again for each part.
		size_t length = sizeof more;
		zmq_getsockopt(requester, ZMQ_RCVMORE, &more, &length);
	} while (more);
	return 0;
}
}
