/* The main thread as the runtime recorded it (found by name, so a host's runtime serves too),
 * running work there, and the name under which the application presents itself. */
#include "library/shell/shell.h"

#include "runtime/event_loop.h"
#include "runtime/log.h"
#include "type/type.h"

#include <pthread.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

ZEL_MODULE_DETAILS(ZelApp, "{ \"title\" : \"ZelApp\", \"dependencies\" : [ ] }")

namespace {

const pthread_t &mainThread()
{
	static const pthread_t *thread = nullptr;
	static std::once_flag once;
	std::call_once(once, [] {
		thread = static_cast<const pthread_t *>(ZelRuntime_lookUpSymbol("ZelApp_mainThread", true));
		if (!thread)
		{
			ZEL_LOG("Error: Couldn't find ZelApp_mainThread.");
			exit(1);
		}
		if (!*thread)
		{
			ZEL_LOG("Error: ZelApp_mainThread isn't set.");
			exit(1);
		}
	});
	return *thread;
}

/* A host that loads the composition from /tmp/<name><13 characters> presents it under <name>. */
bool nameFromLibraryPath(std::string &name)
{
	auto path = static_cast<char *const *>(ZelRuntime_lookUpSymbol("ZelApp_dylibPath", true));
	if (!path || !*path || strncmp(*path, "/tmp/", 5) != 0)
		return false;
	name = *path + 5;
	name.resize(name.size() > 13 ? name.size() - 13 : 0);
	if (name == "ZelComposition")
		name = "Zel Composition";
	return true;
}

/* The last path component of a process's executable, at most 31 bytes (as a process name reads);
 * its short command name when the executable cannot be read; empty when neither can. */
std::string processName(const std::string &process, bool dropExtension)
{
	std::string name;
	char path[PATH_MAX];
	ssize_t length = readlink(("/proc/" + process + "/exe").c_str(), path, sizeof path - 1);
	if (length > 0)
	{
		path[length] = 0;
		const char *slash = strrchr(path, '/');
		name = slash ? slash + 1 : path;
	}
	else
		std::getline(std::ifstream("/proc/" + process + "/comm"), name);
	if (dropExtension)
		if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
			name.erase(dot);
	if (name.size() > 31)
		name.resize(31);
	return name;
}

}  // namespace

extern "C" {

bool ZelApp_isMainThread(void)
{
	return pthread_equal(pthread_self(), mainThread());
}

void ZelApp_executeOnMainThread(void *context, ZelDispatchFunction function)
{
	if (ZelApp_isMainThread())
		function(context);
	else
		ZelQueue_sync(ZelQueue_getMain(), context, function);
}

char *ZelApp_getName(void)
{
	std::string name;
	if (!nameFromLibraryPath(name))
	{
		auto runnerPid = static_cast<const int *>(ZelRuntime_lookUpSymbol("ZelApp_runnerPid", true));
		name = runnerPid && *runnerPid ? processName(std::to_string(*runnerPid), false) : processName("self", true);
	}
	return strdup(name.c_str());
}

}

void ZelApp_executeOnMainThread(const std::function<void()> &work)
{
	if (ZelApp_isMainThread())
		work();
	else
		ZelQueue_sync(ZelQueue_getMain(), work);
}
