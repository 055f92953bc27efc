// A host replaces the composition that it runs inside itself with a new version of it: version A
// runs an event, the host sets the difference and stops A through the runner's stop request with
// the replacing flag, starts version B in the same process and clears the difference; B goes on
// from A's state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/framing.h"
#include "base/protocol.h"
#include "runtime/composition.h"
#include "runtime/registry.h"
#include "runtime/startup.h"
#include "tests/fixture/fixture.h"
#include "tests/test_support.h"

namespace {

using namespace zel_fixture;

const char *const ControlUrl = "inproc://host-path-control";
const char *const TelemetryUrl = "inproc://host-path-telemetry";

// One trigger whose event runs one chain of one node, which counts its executions in `port`.
Graph counting(const char *node, const char *port)
{
	Graph graph;
	graph.nodes.push_back(Node{"Trigger", false, {{"refresh", EventType, ""}, {"fired", EventType, "", true}}});
	graph.nodes.push_back(Node{node, false, {{"refresh", EventType, ""}, {port, IntegerType, "0"}}});
	graph.triggers.push_back(Trigger{0, 1, 1, 1, {0, 1}, {Chain{{1}, {}, -1}}});
	return graph;
}

// Starts the graph as a host does, with a runner connection on a context of the host's; an
// unpaused start fires one event.
void *startInProcess(const Graph &graph, ZelCompositionFiniCallbacks *finiCallbacks)
{
	setGraph(graph);
	setWalkEvents(1);
	resetCounters();
	void *context = zmq_ctx_new();
	zelInitInProcess(context, ControlUrl, TelemetryUrl, false, 0, -1, true, finiCallbacks);
	return context;
}

// The runner's stop request, answered once the stop has run; then the host closes the connection.
void stopInProcess(void *context, bool isBeingReplaced)
{
	void *requester = zmq_socket(context, ZMQ_REQ);
	zmq_connect(requester, ControlUrl);
	zmq_msg_t frames[2];
	zelInitMessageWithInt(&frames[0], -1);
	zelInitMessageWithBool(&frames[1], isBeingReplaced);
	zelSend("ZelControl", requester, ZelControlRequestCompositionStop, frames, 2, false, nullptr);
	EXPECT_EQ(zelReceiveInt(requester, nullptr), ZelControlRequestCompositionStop);
	zelReceiveDiscardRest(requester);
	zmq_close(requester);
	EXPECT_TRUE(eventually([] { return isStopped.load(); }));
	zelFini();
}

// The stop's own steps, as the fixture logs them (with one fini callback registered at each set-up).
std::string stopLoggedBy(void *context, bool isBeingReplaced)
{
	testing::internal::CaptureStderr();
	stopInProcess(context, isBeingReplaced);
	return testing::internal::GetCapturedStderr();
}

TEST(HostReplacement, TheNewVersionGoesOnFromTheOldOnesState)
{
	setenv("ZEL_FIXTURE_FINI_CALLBACKS", "1", 1);
	setenv("ZEL_FIXTURE_LOG", "1", 1);
	size_t liveObjects = heapLiveObjects();
	void *context = startInProcess(counting("Work", "value"), nullptr);
	ASSERT_TRUE(waitForFinishedEvents(1, std::chrono::seconds(30)));
	EXPECT_EQ(integerAt(1, 1), 1);

	compositionDiff = strdup(R"([{"map":"Work","to":"Counter","ports":[{"map":"value","to":"count"}]},)"
							 R"({"remove":"Work"},{"add":"Counter"}])");
	std::string log = stopLoggedBy(context, true);
	ASSERT_NE(compositionDiff, nullptr) << "the replacing stop keeps the difference";
	EXPECT_NE(log.find("zel-fixture: zelCleanup"), std::string::npos) << log;
	EXPECT_EQ(log.find("fini callback"), std::string::npos) << "the services outlive a replacement\n" << log;

	context = startInProcess(counting("Counter", "count"), ZelCompositionFiniCallbackList);
	free(compositionDiff);
	compositionDiff = nullptr;
	EXPECT_EQ(ZelRegistry_countCarriedOverEntries(), 0u);
	ASSERT_TRUE(waitForFinishedEvents(1, std::chrono::seconds(30)));
	EXPECT_EQ(integerAt(1, 1), 2) << "A's count, and B's own event";
	char *count = zelGetPortValue("Counter__count", 1);
	EXPECT_STREQ(count, "2");
	free(count);

	log = stopLoggedBy(context, false);
	EXPECT_NE(log.find("zel-fixture: fini callback 0"), std::string::npos) << log;
	EXPECT_EQ(ZelRegistry_countEntries(), 0u);
	EXPECT_EQ(ZelRegistry_countCarriedOverEntries(), 0u);
	EXPECT_EQ(heapLiveObjects(), liveObjects);
}

}
