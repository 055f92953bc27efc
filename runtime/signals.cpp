/* SIGINT and SIGTERM: the handler only writes a byte to a pipe (all that is safe in signal
 * context); a thread of the runtime reads the pipe and calls zelStopComposition once per byte. */
#include "runtime/event_loop.h"
#include "runtime/log.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace {

int signalPipe[2] = {-1, -1};

void callStopComposition()
{
	// Looked up by name so that a host that runs the composition inside itself gets its own.
	auto stop = reinterpret_cast<void (*)(void)>(ZelRuntime_lookUpSymbol("zelStopComposition", true));
	if (stop)
		stop();
}

void readSignals()
{
	for (;;)
	{
		char byte;
		ssize_t got = read(signalPipe[0], &byte, 1);
		if (got == 1)
			callStopComposition();
		else if (got == 0 || errno != EINTR)
			return;
	}
}

}  // namespace

extern "C" {

void ZelEventLoop_signalHandler(int signalNumber)
{
	int savedErrno = errno;
	char byte = char(signalNumber);
	// A full pipe already holds more stops than the sequence needs; the byte may be dropped.
	ssize_t ignored = write(signalPipe[1], &byte, 1);
	(void)ignored;
	errno = savedErrno;
}

void ZelEventLoop_installSignalHandlers(void)
{
	if (signalPipe[0] < 0)
	{
		if (pipe2(signalPipe, O_CLOEXEC) != 0)
		{
			ZEL_LOG("Warning: Couldn't make the signal pipe: %s", strerror(errno));
			return;
		}
		fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
		// Detached: it sleeps in read for the life of the process and must not hold up its exit.
		std::thread(readSignals).detach();
	}

	struct sigaction action = {};
	action.sa_handler = ZelEventLoop_signalHandler;
	sigemptyset(&action.sa_mask);
	action.sa_flags = 0;
	if (sigaction(SIGINT, &action, nullptr) != 0)
		ZEL_LOG("Warning: Couldn't install SIGINT handler: %s", strerror(errno));
	if (sigaction(SIGTERM, &action, nullptr) != 0)
		ZEL_LOG("Warning: Couldn't install SIGTERM handler: %s", strerror(errno));
}

}
