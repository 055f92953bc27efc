/* An X server of the test process's own: Xvfb picks a free display (-displayfd) and DISPLAY names
 * it for this process only, so tests run in parallel. Started once per process and ended at its
 * exit (the application holds its connection to the end), or when the process dies; optionally
 * with a window manager on it. */
#ifndef ZEL_TESTS_SHELL_XVFB_H
#define ZEL_TESTS_SHELL_XVFB_H

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/shell/xvfb_server.h"

inline void endAtExit(pid_t child)
{
	static std::vector<pid_t> children;  // ended last started first: a client before its server
	if (children.empty())
		atexit([] {
			for (auto c = children.rbegin(); c != children.rend(); ++c)
			{
				kill(*c, SIGTERM);
				waitpid(*c, nullptr, 0);
			}
		});
	children.push_back(child);
}

class XvfbEnvironment : public testing::Environment
{
public:
	/* The screen's size in pixels. */
	static constexpr int width = 1280;
	static constexpr int height = 800;

	explicit XvfbEnvironment(std::vector<std::string> options = {}) : options_(std::move(options)) {}

	void SetUp() override
	{
		std::string display;
		const pid_t server = startXvfb(std::to_string(width) + "x" + std::to_string(height) + "x24", &display, options_);
		ASSERT_GE(server, 0) << "Xvfb did not start";
		setenv("DISPLAY", display.c_str(), 1);
		endAtExit(server);
	}

private:
	std::vector<std::string> options_;  // added to Xvfb's arguments
};

/* The same server with a window manager that honours full-screen requests (Openbox), ready once it
 * names its check window on the root. */
class XvfbWithWindowManagerEnvironment : public XvfbEnvironment
{
public:
	void SetUp() override
	{
		XvfbEnvironment::SetUp();
		if (testing::Test::HasFatalFailure())
			return;
		manager = startQuietly({"openbox", "--sm-disable"});
		ASSERT_GE(manager, 0);
		endAtExit(manager);
		int tries = 0;
		while (system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") != 0 && ++tries < 500)
			usleep(20000);
		ASSERT_LT(tries, 500) << "the window manager did not start";
	}

	static pid_t windowManager() { return manager; }

private:
	static inline pid_t manager = -1;
};

#endif
