/* Helpers of the URL tests: registered texts compared and disposed of in one step, a working folder
 * changed for one scope, and log lines captured around a call. */
#ifndef ZEL_TESTS_URL_URL_HELPERS_H
#define ZEL_TESTS_URL_URL_HELPERS_H

#include "platform/heap/ZelHeap.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

// The text ("(null)" for none), disposed of: it was registered and nobody retained it.
inline std::string take(const char *text)
{
	if (!text)
		return "(null)";
	std::string s = text;
	EXPECT_EQ(1, ZelRetain(text)) << "not retained for the caller: " << s;
	ZelRelease(text);
	return s;
}

inline std::string orNull(const char *expected)
{
	return expected ? expected : "(null)";
}

// Runs in another working folder until the end of the scope.
class WorkingFolder
{
public:
	explicit WorkingFolder(const std::string &folder)
	{
		std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), free);
		previous_ = cwd ? cwd.get() : "/";
		EXPECT_EQ(0, chdir(folder.c_str())) << folder;
	}
	~WorkingFolder() { EXPECT_EQ(0, chdir(previous_.c_str())); }

private:
	std::string previous_;
};

// The real path of a folder (TMPDIR may lie behind a symbolic link).
inline std::string realFolder(const std::string &folder)
{
	std::unique_ptr<char, decltype(&free)> real(realpath(folder.c_str(), nullptr), free);
	return real ? real.get() : folder;
}

// What ZelLog wrote to standard error while f ran.
template <typename F>
std::string logOf(F f)
{
	testing::internal::CaptureStderr();
	f();
	return testing::internal::GetCapturedStderr();
}

#endif
