/* ZelLog's three destinations as far as the process can see them: the exact standard-error line,
 * the 20-line history with its crash text, and the function-name cleaning. */
#include "runtime/log.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

/* What ZelLog writes to standard error while `log` runs. */
template <typename Log> std::string capturedErrors(Log log)
{
	fflush(stderr);
	FILE *capture = tmpfile();
	int saved = dup(STDERR_FILENO);
	dup2(fileno(capture), STDERR_FILENO);
	log();
	dup2(saved, STDERR_FILENO);
	close(saved);
	std::string text;
	rewind(capture);
	for (int c; (c = fgetc(capture)) != EOF;)
		text += char(c);
	fclose(capture);
	return text;
}

TEST(RuntimeLog, TheStandardErrorLineHasTheFixedLayout)
{
	std::string line = capturedErrors(
		[] { ZelLog("/src/library/window.cpp", 42, "__29-[ZelGraphicsWindow updateUI]_block_invoke", "drew %d frames", 7); });

	// The time is the one part the test cannot know; it is 8 columns with 4 decimals.
	std::smatch time;
	ASSERT_TRUE(std::regex_search(line, time, std::regex("t=( *[0-9]+\\.[0-9]{4})s")));
	ASSERT_EQ(time[1].length(), 8);
	int pid = getpid();
	char expected[512];
	snprintf(expected, sizeof expected, "\x1b[38;5;%dm# pid=%d  t=%ss %27s:%-4u  %41s \t%s\x1b[0m\n", pid % 212 + 19,
			 pid, time[1].str().c_str(), "window.cpp", 42u, "-[ZelGraphicsWindow updateUI]", "drew 7 frames");
	EXPECT_EQ(line, expected);
	int colour = pid % 212 + 19;
	EXPECT_TRUE(colour >= 19 && colour <= 230);
}

TEST(RuntimeLog, TheTwentyFirstLineRollsTheHistoryAndTheCrashText)
{
	capturedErrors([] {
		for (int i = 1; i <= 21; ++i)
			ZelLog("dir/history.cpp", unsigned(i), "record", "line %d", i);
	});

	std::string joined;
	for (int slot = 0; slot < ZelLogHistoryLength; ++slot)
	{
		ASSERT_NE(ZelLogHistory[slot], nullptr);
		std::string expectedEnd = "  history.cpp:" + std::to_string(slot + 2) + "  record()  line " + std::to_string(slot + 2);
		std::string line = ZelLogHistory[slot];
		std::smatch time;
		ASSERT_TRUE(std::regex_search(line, time, std::regex("^t= *[0-9]+\\.[0-9]{4}s"))) << line;
		EXPECT_EQ(line.substr(size_t(time.length())), expectedEnd);
		joined += (slot ? "\n" : "") + line;
	}
	ASSERT_NE(ZelCrashReport.message, 0u);
	EXPECT_EQ(std::string(reinterpret_cast<const char *>(uintptr_t(ZelCrashReport.message))), joined);
	EXPECT_EQ(ZelCrashReport.version, 4u);
	EXPECT_EQ(ZelCrashReport.signature_string | ZelCrashReport.backtrace | ZelCrashReport.message2 |
				  ZelCrashReport.thread | ZelCrashReport.dialog_mode,
			  0u);
}

TEST(RuntimeLog, FunctionNamesAreCleanedWithoutReadingPastTheirEnd)
{
	const struct
	{
		const char *given;
		const char *shown;
	} cases[] = {
		{"ZelLogGetTime", "ZelLogGetTime()"},
		{"-[ZelGraphicsWindow updateUI]", "-[ZelGraphicsWindow updateUI]"},
		// A block inside a method keeps the method; inside a function, the function and "_block".
		{"__29-[ZelGraphicsWindow updateUI]_block_invoke", "-[ZelGraphicsWindow updateUI]"},
		{"__zelStopComposition_block_invoke", "zelStopComposition_block()"},
		{"__zelStopComposition_block_invoke_2", "zelStopComposition_block_invoke()"},
		{"__3abcdef_block_invoke", "abc()"},
		// A block inside a C++ function: the last component of the nested mangled name.
		{"___ZN3zel6Window6updateEv_block_invoke", "update()"},
		{"___ZN_block_invoke", "()"},
		{"__nounderscore", "nounderscore()"},
		// Lengths longer than what is left stop at the name's end.
		{"__99short", "short()"},
		{"__18446744073709551617x", "x()"},
		{"___ZN99abc_block_invoke", "abc_block()"},
		{"___ZN3ab_x", "ab()"},
		{"__", "()"},
		{"_", "_()"},
		{"", "()"},
	};
	for (const auto &c : cases)
	{
		// An exact-size heap copy, so that AddressSanitizer sees any read past the end.
		size_t size = strlen(c.given) + 1;
		char *given = static_cast<char *>(malloc(size));
		memcpy(given, c.given, size);
		char *shown = ZelLog_cleanFunctionName(given);
		EXPECT_STREQ(shown, c.shown) << c.given;
		free(shown);
		free(given);
	}
}

TEST(RuntimeLog, TheDebugSwitchComesFromTheEnvironmentOrElseThePreferencesFile)
{
	const struct
	{
		const char *environment;  // null: unset
		const char *preferences;  // null: no file
		bool isEnabled;
	} cases[] = {
		{"1", nullptr, true},
		{"yes", nullptr, true},
		{"TRUE", nullptr, true},
		{"0", "{\"debug\": true}", false},
		{nullptr, "{\"debug\": true}", true},
		{nullptr, "{\"debug\": false}", false},
		{nullptr, "{\"debug\": 1}", false},
		{nullptr, "not json", false},
		{nullptr, nullptr, false},
	};
	char folder[] = "/tmp/spine-debug-XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	std::string preferences = std::string(folder) + "/zel/preferences.json";
	for (const auto &c : cases)
	{
		SCOPED_TRACE(std::string(c.environment ? c.environment : "(unset)") + " " +
					 (c.preferences ? c.preferences : "(no file)"));
		std::filesystem::remove_all(std::string(folder) + "/zel");
		if (c.preferences)
		{
			std::filesystem::create_directories(std::string(folder) + "/zel");
			std::ofstream(preferences) << c.preferences;
		}
		// The switch is read once per process, so each case asks a fresh one.
		pid_t child = fork();
		if (child == 0)
		{
			if (c.environment)
				setenv("ZEL_DEBUG", c.environment, 1);
			else
				unsetenv("ZEL_DEBUG");
			setenv("XDG_CONFIG_HOME", folder, 1);
			_exit(ZelIsDebugEnabled() ? 1 : 0);
		}
		int status = 0;
		waitpid(child, &status, 0);
		ASSERT_TRUE(WIFEXITED(status));
		EXPECT_EQ(WEXITSTATUS(status) == 1, c.isEnabled);
	}
	std::filesystem::remove_all(folder);
}

}  // namespace
