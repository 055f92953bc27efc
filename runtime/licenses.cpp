/* Where the licence texts of the program's dependencies are installed. A module of its own, so that
 * the window shell's About panel can find them without linking the rest of the runtime. */
#include "runtime/startup.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

std::string ZelRuntime_licenseFolder()
{
	char executable[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
	if (length <= 0)
		return {};
	executable[length] = 0;
	std::string folder(executable);
	folder.erase(folder.rfind('/') + 1);
	folder += "../share/photowall/licenses";
	char resolved[PATH_MAX];
	return realpath(folder.c_str(), resolved) ? std::string(resolved) : std::string();
}
