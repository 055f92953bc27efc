/* The runtime's side as the shell finds it by name: the main thread stored before main, the
 * runner's pid, a host's library path, the stop request and the fini callbacks (recorded). */
#include "shell_test.h"

#include <pthread.h>

extern "C" {

pthread_t ZelApp_mainThread;
int ZelApp_runnerPid = 0;
char *ZelApp_dylibPath = nullptr;

__attribute__((constructor)) static void storeMainThread(void)
{
	ZelApp_mainThread = pthread_self();
}

void zelStopComposition(void)
{
	++stopRequests;
}

void zelAddCompositionFiniCallback(ZelCompositionFiniCallback callback)
{
	finiCallbacks.push_back(callback);
}
}

std::atomic<int> stopRequests{0};
std::vector<ZelCompositionFiniCallback> finiCallbacks;
