/* The main-thread helpers before any application exists, while the runtime's own loop runs: work
 * from other threads runs on the main thread, work from the main thread runs at once. */
#include "shell_test.h"

#include <gtest/gtest.h>

TEST(ShellMainThread, WorkForTheMainThreadRunsThereWhileTheRuntimeRunsTheLoop)
{
	expectWorkRunsOnTheMainThread();
	EXPECT_FALSE(ZelApp_hasApplication());
}
