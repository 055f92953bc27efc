/* The process-wide part of the harness: the pool and the group made once, and a subscriber on the
 * composition's telemetry socket, bound in process, that collects every message on a thread of
 * its own. */
#include "tests/composition/harness.h"

#include <zmq.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "base/protocol.h"
#include "platform/dispatch/dispatch.h"
#include "platform/heap/ZelHeap.h"
#include "runtime/composition.h"
#include "runtime/context.h"
#include "runtime/registry.h"
#include "runtime/startup.h"
#include "runtime/telemetry.h"
#include "runtime/thread_pool.h"

namespace harness {
namespace {

// An in-process address joins only sockets of one context, so Telemetry gives its context to the
// runtime's publisher as well as to its own subscriber.
constexpr const char *telemetryEndpoint = "inproc://zel-composition-test-telemetry";
// Published after the work of a test, so that everything before it has arrived when it does.
constexpr const char *markerPort = "zel-composition-test-marker";

/* A frame reaches this thread through the message library's own lock-free queues, which the thread
 * sanitizer cannot see, so it would take the frame's bytes as shared without synchronisation. */
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_ignore_thread_begin(void);
extern "C" void __tsan_ignore_thread_end(void);
void ignoreUninstrumentedHandOver(bool isIgnoring)
{
	isIgnoring ? __tsan_ignore_thread_begin() : __tsan_ignore_thread_end();
}
#else
void ignoreUninstrumentedHandOver(bool) {}
#endif

// Frame 0 holds the type as a native int; the later frames become text by the letters of that
// kind. A first frame of another size, or a type out of range, gives the one-element message
// "unknown", which neither about() nor the marker check can match.
Message decode(const std::vector<std::string> &frames)
{
	int type = -1;
	if (!frames.empty() && frames[0].size() == sizeof(int))
		memcpy(&type, frames[0].data(), sizeof type);
	if (type < 0 || type >= ZelTelemetryTypeCount)
		return {"unknown"};
	const ZelProtocolMessage &kind = ZelTelemetryMessages[type];
	Message message{kind.name};
	for (size_t at = 1; at < frames.size(); ++at)
	{
		const std::string &frame = frames[at];
		// The letters describe the frames after the type, so frame 1 is read by letter 0.
		switch (kind.frames[at - 1])
		{
		case 'b': message.push_back(!frame.empty() && frame[0] ? "true" : "false"); break;
		// A text frame carries its terminator, which is cut off: four bytes become the three
		// characters of "abc".
		case 's': message.push_back(frame.empty() ? frame : frame.substr(0, frame.size() - 1)); break;
		default: message.push_back(std::to_string(frame.size()) + " bytes"); break;
		}
	}
	return message;
}

// From its start until close() has joined it, the receiver thread alone uses socket_. lock_ guards
// markerSeen_ and messages_, which both threads touch.
class Telemetry
{
public:
	void open()
	{
		context_ = zmq_ctx_new();
		if (!zelTelemetryOpenSocket(context_, telemetryEndpoint))
			abort();
		socket_ = zmq_socket(context_, ZMQ_SUB);
		const int unlimited = 0;
		// Zero lifts the limit on queued messages, so a burst is not dropped on this side. It is
		// set before connecting because it applies to later connections.
		zmq_setsockopt(socket_, ZMQ_RCVHWM, &unlimited, sizeof unlimited);
		zmq_setsockopt(socket_, ZMQ_SUBSCRIBE, "", 0);
		zmq_connect(socket_, telemetryEndpoint);
		zelTelemetrySubscribe(markerPort);
		receiver_ = std::thread([this] { receive(); });
		// A subscription reaches the publisher a moment after connecting: until then nothing arrives.
		while (!waitForMarker(100ms))
			;
	}

	void close()
	{
		// The receiver must have ended before its socket closes, and both sockets must be closed
		// before the context ends, as zmq_ctx_term waits for them.
		isClosing_ = true;
		receiver_.join();
		zmq_close(socket_);
		zelTelemetryClose();
		zmq_ctx_term(context_);
	}

	std::vector<Message> take()
	{
		if (!waitForMarker(30s))
			ADD_FAILURE() << "the telemetry marker did not arrive";
		// A missing marker fails the test, yet what has arrived is still returned. The swap leaves
		// messages_ empty for the next call.
		std::lock_guard<std::mutex> lock(lock_);
		std::vector<Message> taken;
		taken.swap(messages_);
		return taken;
	}

private:
	bool waitForMarker(std::chrono::milliseconds limit)
	{
		std::unique_lock<std::mutex> lock(lock_);
		// Cleared before the marker is sent, or its arrival could be wiped out. The receiver can
		// take the lock during the send, and the wait tests the flag first, so an early marker is
		// not missed.
		markerSeen_ = false;
		lock.unlock();
		sendEventDropped(markerPort);
		lock.lock();
		return arrived_.wait_for(lock, limit, [this] { return markerSeen_; });
	}

	void receive()
	{
		while (!isClosing_)
		{
			zmq_pollitem_t item{socket_, 0, ZMQ_POLLIN, 0};
			// The 10 ms limit lets the loop notice isClosing_ when nothing is published.
			if (zmq_poll(&item, 1, 10) <= 0)
				continue;
			std::vector<std::string> frames;
			int more = 1;
			ignoreUninstrumentedHandOver(true);
			while (more)
			{
				zmq_msg_t frame;
				zmq_msg_init(&frame);
				zmq_msg_recv(&frame, socket_, 0);
				// Copied, because closing the frame gives up its bytes. The parts of one message
				// arrive together, so the inner loop does not wait for a later one.
				frames.emplace_back(static_cast<const char *>(zmq_msg_data(&frame)), zmq_msg_size(&frame));
				more = zmq_msg_more(&frame);
				zmq_msg_close(&frame);
			}
			ignoreUninstrumentedHandOver(false);
			Message message = decode(frames);
			std::lock_guard<std::mutex> lock(lock_);
			if (message.size() == 2 && message[1] == markerPort)
			{
				markerSeen_ = true;
				arrived_.notify_all();
			}
			else
				messages_.push_back(message);
		}
	}

	void *context_ = nullptr;
	void *socket_ = nullptr;
	std::thread receiver_;
	std::atomic<bool> isClosing_{false};
	std::mutex lock_;
	std::condition_variable arrived_;
	bool markerSeen_ = false;
	std::vector<Message> messages_;
};

Telemetry telemetry;

class ProcessEnvironment : public ::testing::Environment
{
public:
	void SetUp() override
	{
		zelTriggerWorkersScheduled = ZelGroup_create();
		zelInitWorkerThreadPool();
		telemetry.open();
		// Every message without data, and data for the ports a test subscribes.
		isSendingEventTelemetry = true;
	}
	void TearDown() override
	{
		// Undoes SetUp in reverse order.
		isSendingEventTelemetry = false;
		telemetry.close();
		zelFiniWorkerThreadPool();
		ZelGroup_release(zelTriggerWorkersScheduled);
	}
};

// Registered during static initialisation, before the tests run. GoogleTest owns the environment
// and deletes it.
const ::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new ProcessEnvironment);

NodeContext *nodeContext(uint64_t node)
{
	return zelGetNodeContext(zel::composition::CompositionIdentifier, node);
}

} // namespace

std::vector<Message> takeTelemetry()
{
	return telemetry.take();
}

std::vector<Message> about(const std::vector<Message> &messages, const std::vector<std::string> &identifiers)
{
	std::vector<Message> found;
	for (const Message &message : messages)
		if (message.size() > 1 && std::find(identifiers.begin(), identifiers.end(), message[1]) != identifiers.end())
			found.push_back(message);
	return found;
}

int referenceCount(const void *pointer)
{
	// The retain's own reference is subtracted: with 2 references it returns 3, and the result is
	// 2.
	int count = ZelRetain(pointer) - 1;
	ZelRelease(pointer);
	return count;
}

bool isNoNodeClaimed()
{
	for (uint64_t node = 0; node < zel::composition::NodeCount; ++node)
	{
		if (zelGetNodeContextClaimingEventId(nodeContext(node)) != 0)
			return false;
		ZelSemaphore semaphore = zelGetNodeContextSemaphore(nodeContext(node));
		// A wait that does not block succeeds only on a free semaphore. The signal then gives it
		// back, so the probe leaves the node as it was.
		if (ZelSemaphore_wait(semaphore, ZelDispatchTime_Now) != 0)
			return false;
		ZelSemaphore_signal(semaphore);
	}
	return true;
}

bool isNoWorkPending()
{
	ZelThreadPoolState state = ZelThreadPool_getState();
	return ZelGroup_wait(zelTriggerWorkersScheduled, ZelDispatchTime_Now) == 0 &&
		   state.availableThreads == state.totalThreads && state.eventsHoldingThreads == 0 &&
		   state.eventsWithShares == 0 && state.workersWaiting == 0;
}

void Engine::setUpInstances(const instrumented::Settings &settings)
{
	instrumented::configure(settings);
	// Counted before zelSetup, so that a test can compare it with the count after stop(). Each
	// flag below is set once its step is done, which tells stop() what there is to undo.
	liveObjectsBefore = heapLiveObjects();
	isPaused = false;
	zelSetup();
	isSetUp = true;
	zelInstanceInit();
	hasInstances = true;
}

void Engine::start(const instrumented::Settings &settings)
{
	setUpInstances(settings);
	startTriggers();
}

void Engine::startTriggers()
{
	zelInstanceTriggerStart();
	isRunning = true;
}

void Engine::pause()
{
	isPaused = true;
	zelInstanceTriggerStop();
	isRunning = false;
}

void Engine::unpause()
{
	isPaused = false;
	zelInstanceTriggerStart();
	isRunning = true;
}

void Engine::stop()
{
	// Takes down only the steps that were reached, last one first. A second call does nothing, so
	// TearDown may follow a test's own stop().
	if (isRunning)
		pause();
	if (hasInstances)
		zelInstanceFini();
	if (isSetUp)
		zelCleanup();
	isSetUp = hasInstances = false;
}

void Engine::subscribe(const std::vector<std::string> &ports)
{
	for (const std::string &port : ports)
	{
		zelTelemetrySubscribe(port.c_str());
		subscriptions.push_back(port);
	}
}

void Engine::TearDown()
{
	stop();
	// The last chains may still be returning their threads after the stop has drained the nodes.
	EXPECT_TRUE(eventually(isNoWorkPending));
	for (const std::string &port : subscriptions)
		zelTelemetryUnsubscribe(port.c_str());
	subscriptions.clear();
	// Throws away what this test published, so the next one starts with no messages.
	takeTelemetry();
}

} // namespace harness
