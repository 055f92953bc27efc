// The entry points as a host or a foreign caller uses them: a missing identifier names no port,
// the set function's flags are ints, any non-zero value meaning yes, and the node lock.
#include "composition/module.h"
#include "runtime/composition.h"
#include "tests/composition/harness.h"

#include <cstdlib>
#include <string>
#include <thread>

#include "composition/node_lock.h"
#include "runtime/context.h"
#include "runtime/registry.h"
#include "runtime/thread_pool.h"

namespace
{
using namespace harness;

class EntryPoints : public Engine
{
};

TEST_F(EntryPoints, MissingIdentifiersNameNoPort)
{
	setUpInstances();
	EXPECT_EQ(zelGetPortValue(nullptr, ZelPortValueSerialization_String), nullptr);
	zelSetInputPortValue(nullptr, "3");
	fireTriggerPortEvent(nullptr);
	EXPECT_EQ(getPublishedInputPortValue(nullptr, true), nullptr);
	EXPECT_EQ(getPublishedOutputPortValue(nullptr, true), nullptr);
	setPublishedInputPortValue(nullptr, "3");
	firePublishedInputPortEvent(nullptr);
	EXPECT_EQ(portValueText("CountWithinRange2__maximum"), "15");
}

TEST_F(EntryPoints, SetFunctionFlagsAreInts)
{
	setUpInstances();
	// As a caller that only knows the C signature calls it: 256 is yes, though its low byte is 0.
	using SetFunction = void (*)(const char *, const char *, const char *, int, int, int, int, int);
	auto set = reinterpret_cast<SetFunction>(&zelModule_compositionSetPortValue);
	set("Top", "CountWithinRange2__maximum", "42", 256, 0, 0, 256, 256);
	EXPECT_EQ(portValueText("CountWithinRange2__maximum"), "42");
}

TEST_F(EntryPoints, TheNodeLockIsTakenFreeAgainByItsEventAndWaitedForByAnother)
{
	using zel::composition::releaseNode;
	const char *Top = zel::composition::CompositionIdentifier;
	setUpInstances();
	const uint64_t node = nodeIndex("FetchImage");
	NodeContext *context = zelGetNodeContext(Top, node);
	const uint64_t holder = zelGetNextEventId(), other = zelGetNextEventId();
	EXPECT_TRUE(zelModule_compositionWaitForNode(Top, node, holder, false));
	EXPECT_EQ(zelGetNodeContextClaimingEventId(context), holder);
	EXPECT_TRUE(zelModule_compositionWaitForNode(Top, node, holder, true));
	EXPECT_FALSE(zelModule_compositionWaitForNode(Top, node, other, false));
	EXPECT_EQ(zelGetNodeContextClaimingEventId(context), holder);

	// Held past several of the waiter's steps, then released: the waiter gets it then.
	std::atomic<bool> isReleased{false};
	std::thread releaser([&] {
		std::this_thread::sleep_for(5ms);
		isReleased = true;
		releaseNode(Top, node);
	});
	EXPECT_TRUE(zelModule_compositionWaitForNode(Top, node, other, true));
	EXPECT_TRUE(isReleased);
	EXPECT_EQ(zelGetNodeContextClaimingEventId(context), other);
	releaser.join();
	releaseNode(Top, node);
	EXPECT_TRUE(isNoNodeClaimed());
}

} // namespace
