// A host reads port values from any thread, also while the composition is cleaned up: the read
// either ends before the clean-up frees what it reads or finds nothing, never freed memory.
#include <atomic>
#include <thread>

#include "composition/node_lock.h"
#include "runtime/context.h"
#include "tests/runtime_pool/harness.h"

namespace {

using namespace harness;
using namespace zel_fixture;

class HostAccess : public Composition
{
};

TEST_F(HostAccess, ReadInsideTheNodeLockHoldsTheCleanUpBack)
{
	start(Graph{{Node{"Held", false, {Port{"label", TextType, "\"a text that the clean-up frees\""}}}}, {}});
	isPaused = true;
	zelInstanceTriggerStop();
	zelInstanceFini();
	isStarted = false;

	// The test holds the node, so the host's read waits inside it for the node's lock.
	NodeContext *held = zelGetNodeContext("Top", 0);
	zel::composition::waitForNode("Top", 0, zelGetNextEventId(), true);
	std::atomic<bool> isReading{false};
	std::string read;
	std::thread host([&] {
		isReading = true;
		char *text = zelGetPortValue("Held__label", ZelPortValueSerialization_String);
		read = text ? text : "(none)";
		free(text);
	});
	ASSERT_TRUE(eventually([&] { return isReading.load(); }));
	std::this_thread::sleep_for(100ms);
	std::thread cleanUp([] { zelCleanup(); });
	std::this_thread::sleep_for(100ms);
	zelSetNodeContextClaimingEventId(held, 0);
	ZelSemaphore_signal(zelGetNodeContextSemaphore(held));
	host.join();
	cleanUp.join();
	EXPECT_EQ(read, "\"a text that the clean-up frees\"");
	EXPECT_EQ(ZelRegistry_countEntries(), 0u);

	// Once cleaned up, a read finds no port.
	std::string log = loggedBy([] { EXPECT_EQ(zelGetPortValue("Held__label", ZelPortValueSerialization_String), nullptr); });
	EXPECT_NE(log.find("Couldn't find data for port Top:Held__label"), std::string::npos) << log;
}

}
