/* A composition for the start-up and stop tests: every entry point writes its name as a line to
 * standard output, so the order of the process's life can be read back.
 *
 * Environment knobs:
 *   SPINE_HANG=<entry point>      that entry point writes its line and never returns
 *   SPINE_STOP_FROM_THREAD=1      zelInstanceTriggerStart has another thread call zelStopComposition
 * zelSetup registers fini callbacks 1 and 2, zelInstanceInit (from its background queue) 3;
 * zelInstanceInit also runs work synchronously on the main queue and says on which thread it ran.
 * ZelApp_init, which the runtime calls for a "-psn_" launch, registers "app fini". */
#include "platform/dispatch/dispatch.h"
#include "runtime/composition.h"
#include "runtime/startup.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

void say(const std::string &line)
{
	std::string text = line + "\n";
	ssize_t ignored = write(STDOUT_FILENO, text.data(), text.size());
	(void)ignored;
}

/* Says the entry point's name, then hangs there when SPINE_HANG names it. */
void enter(const char *entryPoint)
{
	say(entryPoint);
	const char *hang = getenv("SPINE_HANG");
	if (hang && !strcmp(hang, entryPoint))
		for (;;)
			pause();
}

}  // namespace

extern "C" {

void ZelApp_init(void)
{
	say("ZelApp_init");
	zelAddCompositionFiniCallback([] { say("app fini"); });
}

void zelSetup(void)
{
	enter("zelSetup");
	zelAddCompositionFiniCallback([] { say("fini 1"); });
	zelAddCompositionFiniCallback([] { say("fini 2"); });
}

void zelCleanup(void)
{
	enter("zelCleanup");
}

void zelInstanceInit(void)
{
	enter("zelInstanceInit");
	ZelQueue_sync(ZelQueue_getMain(), [] {
		say(pthread_equal(pthread_self(), ZelApp_mainThread) ? "main queue ran on the main thread"
															 : "main queue ran on another thread");
	});
	zelAddCompositionFiniCallback([] { say("fini 3"); });
}

void zelInstanceFini(void)
{
	enter("zelInstanceFini");
}

void zelInstanceTriggerStart(void)
{
	enter("zelInstanceTriggerStart");
	if (getenv("SPINE_STOP_FROM_THREAD"))
		std::thread(zelStopComposition).detach();
}

void zelInstanceTriggerStop(void)
{
	enter("zelInstanceTriggerStop");
}

char *zelGetPortValue(const char *, int)
{
	return nullptr;
}

void zelSetInputPortValue(const char *, const char *)
{
}

void fireTriggerPortEvent(const char *)
{
}

int getPublishedInputPortCount(void)
{
	return 0;
}

int getPublishedOutputPortCount(void)
{
	return 0;
}

char **getPublishedInputPortNames(void)
{
	return nullptr;
}

char **getPublishedOutputPortNames(void)
{
	return nullptr;
}

char **getPublishedInputPortTypes(void)
{
	return nullptr;
}

char **getPublishedOutputPortTypes(void)
{
	return nullptr;
}

char **getPublishedInputPortDetails(void)
{
	return nullptr;
}

char **getPublishedOutputPortDetails(void)
{
	return nullptr;
}

char *getPublishedInputPortValue(const char *, bool)
{
	return nullptr;
}

char *getPublishedOutputPortValue(const char *, bool)
{
	return nullptr;
}

void setPublishedInputPortValue(const char *, const char *)
{
}

void firePublishedInputPortEvent(const char *)
{
}

}
