/* Without the runtime's record of the main thread (missing, or never stored) the shell cannot
 * tell threads apart: it says so and ends the process. */
#include "library/shell/shell.h"

#include <gtest/gtest.h>

#include <pthread.h>

#ifdef ZEL_TEST_MAIN_THREAD_UNSET
extern "C" {
pthread_t ZelApp_mainThread = 0;
}
constexpr const char *expectedMessage = "Error: ZelApp_mainThread isn't set\\.";
#else
constexpr const char *expectedMessage = "Error: Couldn't find ZelApp_mainThread\\.";
#endif

TEST(ShellMainThread, AnUnknownMainThreadEndsTheProcess)
{
	EXPECT_EXIT(ZelApp_isMainThread(), testing::ExitedWithCode(1), expectedMessage);
}
