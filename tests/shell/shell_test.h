/* What the shell tests share: the runtime's globals and functions that the shell finds by name
 * (defined by the test program, which exports its symbols), and running the runtime's event loop
 * on the main thread until a condition holds. */
#ifndef ZEL_TESTS_SHELL_SHELL_TEST_H
#define ZEL_TESTS_SHELL_SHELL_TEST_H

#include "library/shell/shell.h"
#include "runtime/event_loop.h"
#include "runtime/startup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

extern "C" char *ZelApp_dylibPath;
/* How often zelStopComposition was called, and the fini callbacks registered, in order. */
extern std::atomic<int> stopRequests;
extern std::vector<ZelCompositionFiniCallback> finiCallbacks;

/* Passes of the runtime's loop until `isDone` (false when 30 seconds pass first). A timer keeps
 * waking the toolkit's waiting passes, so the condition is looked at often. */
inline bool pumpUntil(const std::function<bool()> &isDone)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	std::unique_ptr<QTimer> tick;
	while (!isDone())
	{
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		if (!tick && QCoreApplication::instance())
		{
			tick = std::make_unique<QTimer>();
			tick->start(5);
		}
		if (tick)
			ZelEventLoop_processEvent(ZelEventLoop_WaitIndefinitely);
		else
		{
			ZelEventLoop_processEvent(ZelEventLoop_RunOnce);
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}
	return true;
}

/* Runs `work` on a thread of its own while the main thread runs the loop, until the work is done. */
inline void runInBackground(const std::function<void()> &work)
{
	std::atomic<bool> isDone{false};
	std::thread background([&] {
		work();
		isDone = true;
		ZelEventLoop_break();
	});
	bool hasFinished = pumpUntil([&] { return isDone.load(); });
	background.join();
	ASSERT_TRUE(hasFinished);
}

/* The application, made the way a window makes it first: from a node's thread while the main
 * thread runs the bare loop. */
inline void startApplication()
{
	runInBackground([] { ZelApp_init(); });
	ASSERT_TRUE(ZelApp_hasApplication());
}

/* Work handed to the main thread from another runs there, and the caller waits for it. */
inline void expectWorkRunsOnTheMainThread()
{
	EXPECT_TRUE(ZelApp_isMainThread());
	bool hasRunInline = false;
	ZelApp_executeOnMainThread([&hasRunInline] { hasRunInline = true; });
	EXPECT_TRUE(hasRunInline);

	std::atomic<int> ranOnMain{0};
	runInBackground([&ranOnMain] {
		EXPECT_FALSE(ZelApp_isMainThread());
		for (int i = 0; i < 20; ++i)
		{
			bool hasRun = false;
			ZelApp_executeOnMainThread([&] {
				hasRun = true;
				ranOnMain += ZelApp_isMainThread();
			});
			EXPECT_TRUE(hasRun);  // the caller waited for it
		}
		ZelApp_executeOnMainThread(&ranOnMain, [](void *count) {
			*static_cast<std::atomic<int> *>(count) += ZelApp_isMainThread();
		});
	});
	EXPECT_EQ(ranOnMain, 21);
}

#endif
