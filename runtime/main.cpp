/* The process entry point: start the composition from the command line, turn the main event loop
 * until the composition has stopped, then close the runner connection. */
#include "runtime/event_loop.h"
#include "runtime/startup.h"

int main(int argc, char **argv)
{
	zelInit(argc, argv);
	ZelEventLoop_installSignalHandlers();
	ZelEventLoop_disableAppNap();
	while (!isStopped)
		ZelEventLoop_processEvent(ZelEventLoop_WaitIndefinitely);
	zelFini();
	return 0;
}
