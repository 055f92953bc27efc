/* An X server of the test process's own: Xvfb picks a free display (-displayfd) and DISPLAY names
 * it for this process only, so tests run in parallel. Started once per process and ended at its
 * exit (the application holds its connection to the end), or when the process dies. */
#ifndef ZEL_TESTS_SHELL_XVFB_H
#define ZEL_TESTS_SHELL_XVFB_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

class XvfbEnvironment : public testing::Environment
{
public:
	/* The screen's size in pixels. */
	static constexpr int width = 1280;
	static constexpr int height = 800;

	void SetUp() override
	{
		int displayPipe[2];
		ASSERT_EQ(pipe(displayPipe), 0);
		server = fork();
		ASSERT_GE(server, 0);
		if (server == 0)
		{
			close(displayPipe[0]);
			prctl(PR_SET_PDEATHSIG, SIGTERM);
			int quiet = open("/dev/null", O_WRONLY);
			dup2(quiet, STDOUT_FILENO);
			dup2(quiet, STDERR_FILENO);
			const std::string fd = std::to_string(displayPipe[1]);
			const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
			execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
				   (char *)nullptr);
			_exit(127);
		}
		close(displayPipe[1]);
		std::string number;
		char c;
		while (read(displayPipe[0], &c, 1) == 1 && c != '\n')
			number += c;
		close(displayPipe[0]);
		ASSERT_FALSE(number.empty()) << "Xvfb did not start";
		setenv("DISPLAY", (":" + number).c_str(), 1);
		atexit([] {
			kill(server, SIGTERM);
			waitpid(server, nullptr, 0);
		});
	}

private:
	static inline pid_t server = -1;
};

#endif
