/* The main event loop on its own: breaks are never lost, work handed to the main queue from
 * another thread runs on the waiting main thread, a window toolkit takes over the passes, and a
 * host's termination counter is honoured. */
#include "platform/dispatch/dispatch.h"
#include "runtime/event_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

extern "C" {
// A host's counter, found by name (the test is linked with its symbols exported).
int ZelEventLoop_terminationDisabledCount = 0;
}

namespace {

TEST(RuntimeEventLoop, ABreakIssuedBeforeAWaitingPassEndsThatPass)
{
	ZelEventLoop_break();
	ZelEventLoop_processEvent(ZelEventLoop_WaitIndefinitely);  // would never return if it were lost
}

TEST(RuntimeEventLoop, ARunOncePassRunsWhatIsQueuedAndReturns)
{
	int ran = 0;
	ZelQueue_async(ZelQueue_getMain(), [&ran] { ++ran; });
	ZelQueue_async(ZelQueue_getMain(), [&ran] { ++ran; });
	ZelEventLoop_processEvent(ZelEventLoop_RunOnce);
	EXPECT_EQ(ran, 2);
	ZelEventLoop_processEvent(ZelEventLoop_RunOnce);  // nothing ready: returns at once
}

TEST(RuntimeEventLoop, ABackgroundThreadsSyncRunsOnTheMainThreadWhileItWaits)
{
	const std::thread::id mainThread = std::this_thread::get_id();
	for (int round = 0; round < 50; ++round)
	{
		std::atomic<bool> isDone{false};
		std::thread::id ranOn;
		std::thread background([&] {
			for (int i = 0; i < 3; ++i)
				ZelQueue_sync(ZelQueue_getMain(), [&ranOn] { ranOn = std::this_thread::get_id(); });
			isDone = true;
			ZelEventLoop_break();
		});
		while (!isDone)
			ZelEventLoop_processEvent(ZelEventLoop_WaitIndefinitely);
		background.join();
		EXPECT_EQ(ranOn, mainThread);
	}
	ZelEventLoop_processEvent(ZelEventLoop_RunOnce);
}

struct FakeApplication
{
	static inline std::atomic<int> waitingPasses{0};
	static inline std::atomic<int> readyPasses{0};
	static inline std::atomic<bool> isModal{false};
	static constexpr ZelEventLoopApplication functions = {
		[](bool waitForEvent) { ++(waitForEvent ? waitingPasses : readyPasses); },
		[] {},
		[] { return !isModal.load(); },
	};
};

TEST(RuntimeEventLoop, TheApplicationTakesOverThePassesOnceSwitchedTo)
{
	ZelEventLoop_break();  // takes up any break an earlier test left pending
	ZelEventLoop_processEvent(ZelEventLoop_WaitIndefinitely);
	FakeApplication::isModal = false;
	std::atomic<bool> isSwitched{false};
	std::thread shell([&isSwitched] {
		ZelEventLoop_setApplication(&FakeApplication::functions);
		isSwitched = true;
		ZelEventLoop_switchToAppMode();
	});
	while (!isSwitched)
		ZelEventLoop_processEvent(ZelEventLoop_WaitIndefinitely);
	shell.join();
	FakeApplication::waitingPasses = 0;  // the switch may have come before the first pass
	FakeApplication::readyPasses = 0;

	ZelEventLoop_processEvent(ZelEventLoop_WaitIndefinitely);
	EXPECT_EQ(FakeApplication::waitingPasses, 1);
	// A pending break makes the next pass handle only what is ready.
	ZelEventLoop_break();
	ZelEventLoop_processEvent(ZelEventLoop_WaitIndefinitely);
	EXPECT_EQ(FakeApplication::waitingPasses, 1);
	EXPECT_EQ(FakeApplication::readyPasses, 1);

	EXPECT_TRUE(ZelEventLoop_mayBeTerminated());
	FakeApplication::isModal = true;
	EXPECT_FALSE(ZelEventLoop_mayBeTerminated());
	ZelEventLoop_setApplication(nullptr);
	EXPECT_TRUE(ZelEventLoop_mayBeTerminated());
}

TEST(RuntimeEventLoop, AHostsTerminationCounterNeverGoesBelowZero)
{
	ZelEventLoop_disableTermination();
	EXPECT_EQ(ZelEventLoop_terminationDisabledCount, 1);
	EXPECT_FALSE(ZelEventLoop_mayBeTerminated());
	ZelEventLoop_enableTermination();
	ZelEventLoop_enableTermination();
	EXPECT_EQ(ZelEventLoop_terminationDisabledCount, 0);
	EXPECT_TRUE(ZelEventLoop_mayBeTerminated());
}

}  // namespace
