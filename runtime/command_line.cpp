/* The command-line front end zelInit: drops the launcher's "-psn_" arguments, reads the long
 * options, prints the usage or licence texts, and starts the composition as the options say. */
#include "runtime/stop.h"

#include "runtime/event_loop.h"

#include <dirent.h>
#include <getopt.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns the program's arguments into a Settings record and acts on it. zelInit copies the
// arguments it keeps into its own vector, readOptions parses that copy, and a request for help or,
// failing that, for licences prints its text and exits with status 0 before any of the composition
// is started. Otherwise the settings go to zelInitInProcess, and the process exits with status 1
// if no control queue exists afterwards.
enum Option
{
	// Starts at 1 and must stay clear of '?', which getopt_long returns for an argument it
	// rejects.
	OptionHelp = 1,
	OptionLicenses,
	OptionControl,
	OptionTelemetry,
	OptionPause,
	OptionLoader,
	OptionRunnerPipe,
	OptionContinueIfRunnerDies,
	OptionRunnerPid,
};

// With a null flag pointer, getopt_long returns the last field of the matching row. The row of
// zeros marks the end and must stay last.
const option options[] = {
	{"help", no_argument, nullptr, OptionHelp},
	{"zel-licenses", no_argument, nullptr, OptionLicenses},
	{"zel-control", required_argument, nullptr, OptionControl},
	{"zel-telemetry", required_argument, nullptr, OptionTelemetry},
	{"zel-pause", no_argument, nullptr, OptionPause},
	{"zel-loader", required_argument, nullptr, OptionLoader},
	{"zel-runner-pipe", required_argument, nullptr, OptionRunnerPipe},
	{"zel-continue-if-runner-dies", no_argument, nullptr, OptionContinueIfRunnerDies},
	{"zel-runner-pid", required_argument, nullptr, OptionRunnerPid},
	{nullptr, 0, nullptr, 0},
};

struct Settings
{
	bool isHelpRequested = false;
	bool areLicensesRequested = false;
	bool isPaused = false;
	bool continueIfRunnerDies = false;
	// Tells an option given with an empty value from one not given: zelInit passes an empty text
	// for the first and null for the second.
	bool hasControl = false;
	bool hasTelemetry = false;
	std::string control;
	std::string telemetry;
	int runnerPipe = -1;
	int runnerPid = 0;
};

// getopt_long may reorder the array it parses, so it works on the caller's vector and leaves the
// real argv as it was.
Settings readOptions(std::vector<char *> &arguments)
{
	Settings settings;
	// Ends the array with null as a real argv does; the count passed below leaves this entry out.
	arguments.push_back(nullptr);
	optind = 0;  // glibc: start over, whatever parsed before
	int found;
	while ((found = getopt_long(int(arguments.size()) - 1, arguments.data(), "", options, nullptr)) != -1)
		switch (found)
		{
		case OptionHelp: settings.isHelpRequested = true; break;
		case OptionLicenses: settings.areLicensesRequested = true; break;
		case OptionControl: settings.control = optarg, settings.hasControl = true; break;
		case OptionTelemetry: settings.telemetry = optarg, settings.hasTelemetry = true; break;
		case OptionPause: settings.isPaused = true; break;
		// Accepted so that the option and its value are consumed without an error; nothing is
		// stored.
		case OptionLoader: break;
		case OptionRunnerPipe: settings.runnerPipe = int(strtol(optarg, nullptr, 10)); break;
		case OptionContinueIfRunnerDies: settings.continueIfRunnerDies = true; break;
		case OptionRunnerPid: settings.runnerPid = int(strtol(optarg, nullptr, 10)); break;
		default: break;  // the parser has reported it
		}
	return settings;
}


// Copies the file in blocks, so its length does not matter: 2500 bytes go out as 1024, 1024 and
// 452. A file that cannot be opened still gets its heading.
void printLicenseFile(const std::string &folder, const char *name)
{
	printf("=== %s =====================================================\n\n", name);
	if (FILE *file = fopen((folder + "/" + name).c_str(), "rb"))
	{
		char buffer[1024];
		size_t got;
		while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
			fwrite(buffer, 1, got, stdout);
		fclose(file);
	}
	printf("\n\n\n");
}

void printLicenses()
{
	printf("This composition may include software licensed under the following terms:\n\n");
	bool hasPrinted = false;
	std::string folder = ZelRuntime_licenseFolder();
	if (DIR *directory = folder.empty() ? nullptr : opendir(folder.c_str()))
	{
		// Skipping names that start with a dot leaves out "." and ".." as well as hidden files.
		// The order is whatever readdir gives.
		while (dirent *entry = readdir(directory))
			if (entry->d_name[0] != '.')
			{
				printLicenseFile(folder, entry->d_name);
				hasPrinted = true;
			}
		closedir(directory);
	}
	if (!hasPrinted)
		printf("(No license information found.)\n");
}

}  // namespace

extern "C" void zelInit(int argc, char **argv)
{
	std::vector<char *> arguments;
	bool hasProcessSerialNumber = false;
	// The program name at index 0 is kept whatever it looks like, because getopt_long starts
	// reading after it.
	for (int i = 0; i < argc; ++i)
		if (i > 0 && !strncmp(argv[i], "-psn_", 5))
			hasProcessSerialNumber = true;
		else
			arguments.push_back(argv[i]);

	Settings settings = readOptions(arguments);
	if (settings.isHelpRequested)
	{
		printf("Usage: %s [options]\nOptions:\n"
			   "  --help                                   Display this information.\n"
			   "  --zel-licenses                           Display license information.\n",
			   argc > 0 ? argv[0] : "");
		exit(0);
	}
	if (settings.areLicensesRequested)
	{
		printLicenses();
		exit(0);
	}

	zelPrepareFiniCallbacks(nullptr);

	// ZelApp_init is looked up at run time, so a program without it simply skips the call.
	if (hasProcessSerialNumber)
		if (auto appInit = reinterpret_cast<void (*)(void)>(ZelRuntime_lookUpSymbol("ZelApp_init", false)))
			appInit();

	// The control and telemetry texts belong to settings, a local of this function, so these
	// pointers are good only until zelInit returns.
	zelInitInProcess(nullptr, settings.hasControl ? settings.control.c_str() : nullptr,
					 settings.hasTelemetry ? settings.telemetry.c_str() : nullptr, settings.isPaused,
					 settings.runnerPid, settings.runnerPipe, settings.continueIfRunnerDies,
					 ZelCompositionFiniCallbackList);
	if (!ZelControlQueue)  // the connection to the runner could not be set up; that is logged
		exit(1);
}
