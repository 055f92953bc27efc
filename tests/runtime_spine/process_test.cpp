/* The program's life seen from outside: the command line, the texts it prints, the order of
 * start-up and stop for each way a stop comes, and the watchdog that ends a stop that hangs. */
#include "child_process.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace {

// Starts the built programs as child processes and judges them by exit status, standard output and
// standard error. A test starts a ChildProcess, brings about a stop where one is needed, and calls
// finish() before it reads the collected text, because finish() reads both streams to their ends.
// The lifecycle tests compare the printed lines with fullLife or a variation of it, so a step that
// is missing, repeated or out of order fails the test.
const std::string spineProgram = SPINE_PROGRAM;
const std::string fixtureProgram = FIXTURE_PROGRAM;
const std::string photowallProgram = PHOTOWALL_PROGRAM;

// The usage line is expected to name the program by the same path that the test gives to
// ChildProcess.
std::string usage(const std::string &program)
{
	return "Usage: " + program + " [options]\nOptions:\n"
		   "  --help                                   Display this information.\n"
		   "  --zel-licenses                           Display license information.\n";
}

const std::string licenseHeading = "This composition may include software licensed under the following terms:\n\n";
// Expected both when there is no licence folder and when the folder holds only hidden files.
const std::string noLicenses = licenseHeading + "(No license information found.)\n";

// WIFEXITED has to come first, because WEXITSTATUS means something only for a normal exit. A child
// killed by a signal therefore counts as a failure here.
bool exitedWithZero(int status)
{
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/* A ZelLog line on standard error, with the fields the format fixes. */
std::regex logLine(int pid, const std::string &file, const std::string &function, const std::string &message)
{
	// Right-aligns like printf's "%27s": "stop.cpp" has 8 characters, so it gets 19 spaces in
	// front. Longer text is kept whole, and the comparison keeps the unsigned subtraction from
	// wrapping around.
	auto pad = [](const std::string &text, size_t width) {
		return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
	};
	// Puts a backslash before each regex metacharacter, so "stop.cpp" becomes "stop\.cpp" and its
	// dot matches only a dot.
	auto quote = [](const std::string &text) { return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"); };
	// The colour follows from the process ID: pid 1000 gives 1000 % 212 + 19 = 171. The time and
	// the line number are matched by shape only, so edits to the logging source file don't break
	// the test.
	return std::regex("\x1b\\[38;5;" + std::to_string(pid % 212 + 19) + "m# pid=" + std::to_string(pid) +
					  "  t= *[0-9]+\\.[0-9]{4}s " + quote(pad(file, 27)) + ":[0-9]+ *  " + quote(pad(function, 41)) +
					  " \t" + quote(message) + "\x1b\\[0m\n");
}

TEST(RuntimeCommandLine, HelpAndLicensesPrintTheirTextsAndExitBeforeAnythingStarts)
{
	struct Case
	{
		std::vector<std::string> arguments;
		std::string output;
		std::string errorsInclude;  // empty: no errors at all
	} cases[] = {
		{{"--help"}, usage(spineProgram), ""},
		{{"--zel-licenses", "--help"}, usage(spineProgram), ""},
		{{"-psn_0_4711", "--help"}, usage(spineProgram), ""},
		{{"--bogus", "--help"}, usage(spineProgram), "unrecognized option '--bogus'"},
		{{"--help", "--zel-runner-pid"}, usage(spineProgram), "requires an argument"},
		// No licence folder beside this program.
		{{"--zel-licenses", "--zel-pause"}, noLicenses, ""},
	};
	// A faulty option doesn't end the parsing: where "--help" is also given, the usage text still
	// appears and the exit status stays zero, with the complaint on standard error.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::PrintToString(c.arguments));
		ChildProcess child(spineProgram, c.arguments);
		EXPECT_TRUE(exitedWithZero(child.finish()));
		EXPECT_EQ(child.output(), c.output);  // the composition was never set up: it would say so
		if (c.errorsInclude.empty())
			EXPECT_EQ(child.errors(), "");
		else
			EXPECT_NE(child.errors().find(c.errorsInclude), std::string::npos) << child.errors();
	}
}

TEST(RuntimeCommandLine, LicencesAreTheFilesOfTheFolderBesideTheProgram)
{
	const std::string folder = std::filesystem::path(photowallProgram).parent_path() / "../share/photowall/licenses";
	std::string expected = licenseHeading;
	int count = 0;
	DIR *directory = opendir(folder.c_str());
	ASSERT_NE(directory, nullptr) << folder;
	// Entries are taken in the order readdir returns them, without sorting, so the comparison
	// holds only while the program lists the folder in that same order.
	while (dirent *entry = readdir(directory))
		if (entry->d_name[0] != '.')
		{
			std::ifstream file(folder + "/" + entry->d_name, std::ios::binary);
			std::stringstream contents;
			contents << file.rdbuf();
			expected += "=== " + std::string(entry->d_name) + " =====================================================\n\n" +
						contents.str() + "\n\n\n";
			++count;
		}
	closedir(directory);
	EXPECT_TRUE(std::filesystem::exists(folder + "/libjson-c5")) << "the program links json-c";

	ChildProcess child(photowallProgram, {"--zel-licenses"});
	EXPECT_TRUE(exitedWithZero(child.finish()));
	EXPECT_EQ(child.output(), expected);
	// Makes sure that at least one licence file really took part in the comparison.
	EXPECT_GT(count, 0);
}

TEST(RuntimeCommandLine, AFolderWithOnlyHiddenFilesHasNoLicences)
{
	// The process ID in the name keeps test runs that go on at the same time out of each other's
	// folders.
	auto root = std::filesystem::temp_directory_path() / ("spine-licenses-" + std::to_string(getpid()));
	std::filesystem::create_directories(root / "bin");
	std::filesystem::create_directories(root / "share/photowall/licenses");
	std::ofstream(root / "share/photowall/licenses/.hidden") << "not shown";
	// The program is copied so that it has a bin folder with a share folder next to it, the same
	// layout as the photowall program tested above.
	std::filesystem::copy_file(spineProgram, root / "bin/program");

	ChildProcess child(root / "bin/program", {"--zel-licenses"});
	EXPECT_TRUE(exitedWithZero(child.finish()));
	EXPECT_EQ(child.output(), noLicenses);
	// The checks above are EXPECTs, so a failed one still reaches this removal.
	std::filesystem::remove_all(root);
}

// What the spine composition prints in a normal life. "fini 3" follows the other two because
// zelInstanceInit registers it after zelSetup has registered those. Other tests use positions in
// this list ("fini 1" is at index 6), so a line added before that index means adjusting their
// offsets.
const std::vector<std::string> fullLife = {
	"zelSetup",
	"zelInstanceInit",
	"main queue ran on the main thread",
	"zelInstanceTriggerStart",
	"zelInstanceTriggerStop",
	"zelInstanceFini",
	"fini 1",
	"fini 2",
	"fini 3",
	"zelCleanup",
};

// One row of the lifecycle table: how the child is started, how it is brought to stop, and what it
// must have printed by then.
struct StopCase
{
	const char *name;
	std::vector<std::string> arguments;
	ChildProcess::Options options;
	// Called once the child has been started and before finish(). It does nothing for children
	// that stop by themselves.
	std::function<void(ChildProcess &)> stop;
	std::vector<std::string> output;
	// Null means that no particular message is expected.
	const char *errorsInclude;
};

// Waits for the child's own handlers first, since an earlier SIGINT or SIGTERM would take its
// default action and kill the child without a stop sequence. The ASSERT leaves only this function,
// so the caller still goes on to finish().
void stopBySignals(ChildProcess &child, std::vector<int> signals)
{
	ASSERT_TRUE(child.waitForSignalHandlers());
	for (int signalNumber : signals)
		child.signal(signalNumber);
}

TEST(RuntimeLifecycle, EachWayToStopRunsTheStopSequenceOnceAndExitsWithZero)
{
	auto bySignals = [](std::vector<int> signals) {
		// The signal list is captured by value because the callback runs later, after the argument
		// is gone.
		return [signals](ChildProcess &child) { stopBySignals(child, signals); };
	};
	auto withoutSignals = [](ChildProcess &) {};
	std::vector<std::string> appLife = fullLife;
	appLife.insert(appLife.begin(), "ZelApp_init");
	// With "ZelApp_init" put in front, "fini 1" has moved from index 6 to 7, so inserting there
	// places "app fini" just before it.
	appLife.insert(appLife.begin() + 7, "app fini");  // registered first, so called first
	// The paused row lacks "fini 3" as well as the instance steps, because zelInstanceInit, which
	// registers that callback, doesn't run.
	StopCase cases[] = {
		{"SIGINT", {}, {}, bySignals({SIGINT}), fullLife, nullptr},
		{"SIGTERM", {}, {}, bySignals({SIGTERM}), fullLife, nullptr},
		{"SIGINT twice", {}, {}, bySignals({SIGINT, SIGINT}), fullLife, nullptr},
		{"zelStopComposition", {}, {{{"SPINE_STOP_FROM_THREAD", "1"}}}, withoutSignals, fullLife, nullptr},
		{"paused", {"--zel-pause"}, {}, bySignals({SIGTERM}), {"zelSetup", "fini 1", "fini 2", "zelCleanup"}, nullptr},
		{"-psn_ argument", {"-psn_0_4711"}, {}, bySignals({SIGTERM}), appLife, nullptr},
		{"unknown option", {"--bogus", "--zel-loader", "x"}, {}, bySignals({SIGTERM}), fullLife,
		 "unrecognized option '--bogus'"},
		// A descriptor that was never open: the runner counts as gone rather than read again and again.
		{"runner pipe not open", {"--zel-runner-pipe", "97"}, {}, withoutSignals, fullLife,
		 "Couldn't read the runner's pipe (Bad file descriptor), so the runner is taken to be gone."},
	};
	// Connected to a runner that never answers the stop-requested message: it stops by itself.
	char folder[] = "/tmp/spine-runner-XXXXXX";
	// mkdtemp writes the unique name into the array itself, so the endpoints can only be built
	// after this call.
	ASSERT_NE(mkdtemp(folder), nullptr);
	std::string control = std::string("ipc://") + folder + "/control";
	std::string telemetry = std::string("ipc://") + folder + "/telemetry";
	std::vector<StopCase> connected = {
		{"a runner that never answers", {"--zel-control", control, "--zel-telemetry", telemetry}, {},
		 bySignals({SIGTERM}), fullLife, nullptr},
		// One endpoint alone makes no socket (binding this one would fail and end the process).
		{"only one endpoint", {"--zel-control", "ipc:///nonexistent/control"}, {}, bySignals({SIGTERM}), fullLife,
		 nullptr},
	};
	for (StopCase &c : connected)
	{
		SCOPED_TRACE(c.name);
		ChildProcess child(spineProgram, c.arguments, c.options);
		c.stop(child);
		EXPECT_TRUE(exitedWithZero(child.finish())) << child.errors();
		// Comparing the whole list also proves that the sequence ran once: a second stop would add
		// lines.
		EXPECT_EQ(splitLines(child.output()), c.output);
	}
	// The folder holds the endpoints, so it goes only after the connected children have ended.
	std::filesystem::remove_all(folder);

	for (StopCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		ChildProcess child(spineProgram, c.arguments, c.options);
		c.stop(child);
		EXPECT_TRUE(exitedWithZero(child.finish())) << child.errors();
		EXPECT_EQ(splitLines(child.output()), c.output);
		if (c.errorsInclude)
		{
			EXPECT_NE(child.errors().find(c.errorsInclude), std::string::npos) << child.errors();
		}
		else
		{
			// "invalid option" is getopt's complaint about an unknown short option, which is how
			// "-psn_0_4711" would be taken if it were parsed like the others.
			EXPECT_EQ(child.errors().find("invalid option"), std::string::npos) << child.errors();
		}
	}
}

TEST(RuntimeLifecycle, AConnectionThatCannotBeMadeEndsTheProcessBeforeTheCompositionIsSetUp)
{
	ChildProcess child(spineProgram, {"--zel-control", "ipc:///nonexistent/control", "--zel-telemetry",
									  "ipc:///nonexistent/telemetry"});
	int status = child.finish();
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
	// zelSetup writes its name as its first act, so empty output shows that it was not reached.
	EXPECT_EQ(child.output(), "");
	EXPECT_NE(child.errors().find("The composition couldn't start because it couldn't establish communication to be "
								  "controlled by the runner : No such file or directory"),
			  std::string::npos)
		<< child.errors();
}

TEST(RuntimeLifecycle, TheRunnerPipeStopsItWhenClosedOrWrittenTo)
{
	for (bool isClosed : {true, false})
	{
		SCOPED_TRACE(isClosed ? "closed" : "written to");
		int runnerPipe[2];
		// Close-on-exec keeps the write end out of the child. If the child held a copy, closing
		// the end here would not give it an end of file.
		ASSERT_EQ(pipe2(runnerPipe, O_CLOEXEC), 0);
		ChildProcess::Options options;
		options.inheritedFd = runnerPipe[0];
		options.inheritedAs = 10;
		ChildProcess child(spineProgram, {"--zel-runner-pipe", "10"}, options);
		close(runnerPipe[0]);
		// Waiting for the start makes the full list of steps the right expectation; an earlier
		// stop could cut it short.
		ASSERT_TRUE(child.waitForOutputLine("zelInstanceTriggerStart"));
		if (isClosed)
			close(runnerPipe[1]);
		else
		{
			ASSERT_EQ(write(runnerPipe[1], "x", 1), 1);
		}
		int status = child.finish();
		// In the "written to" round the write end stays open until the child has ended, so the
		// byte alone must have caused the stop.
		if (!isClosed)
			close(runnerPipe[1]);
		EXPECT_TRUE(exitedWithZero(status)) << child.errors();
		EXPECT_EQ(splitLines(child.output()), fullLife);
	}
}

TEST(RuntimeLifecycle, AHangingFiniIsEndedByTheWatchdogWithItsWarning)
{
	// The knob makes zelInstanceFini print its line and then pause forever, so the stop can't
	// complete by itself.
	ChildProcess child(spineProgram, {}, {{{"SPINE_HANG", "zelInstanceFini"}}});
	stopBySignals(child, {SIGTERM});
	int status = child.finish();
	ASSERT_TRUE(WIFSIGNALED(status));
	EXPECT_EQ(WTERMSIG(status), SIGKILL);
	// The first six lines end with "zelInstanceFini"; the fini callbacks and zelCleanup are not
	// reached.
	std::vector<std::string> untilTheHang(fullLife.begin(), fullLife.begin() + 6);
	EXPECT_EQ(splitLines(child.output()), untilTheHang);
	EXPECT_TRUE(std::regex_search(child.errors(),
								  logLine(child.pid(), "stop.cpp", "forceQuit()",
										  "Warning: Waited 5 seconds for the composition to cleanly shut down, but "
										  "it's still running. Now I'm force-quitting it.")))
		<< child.errors();
}

TEST(RuntimeLifecycle, TheProgramWithItsCompositionStopsOnSigterm)
{
	ChildProcess child(fixtureProgram, {}, {{{"ZEL_FIXTURE_LOG", "1"}, {"ZEL_FIXTURE_FINI_CALLBACKS", "2"}}});
	stopBySignals(child, {SIGTERM});
	EXPECT_TRUE(exitedWithZero(child.finish())) << child.errors();
	std::vector<std::string> steps;
	// Keeps the lines that begin with the 13-character prefix and cuts it off. "event finished"
	// lines are left out because they are not steps of the start or stop.
	for (const std::string &line : splitLines(child.errors()))
		if (line.rfind("zel-fixture: ", 0) == 0 && line.find("event finished") == std::string::npos)
			steps.push_back(line.substr(13));
	EXPECT_EQ(steps, (std::vector<std::string>{"zelSetup", "zelInstanceInit", "zelInstanceTriggerStart",
											   "zelInstanceTriggerStop", "zelInstanceFini", "fini callback 0",
											   "fini callback 1", "zelCleanup"}))
		<< child.errors();
}

}  // namespace
