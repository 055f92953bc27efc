/* Starting helper programs and an X server of one's own, for tests and benchmarks alike. */
#ifndef ZEL_TESTS_SHELL_XVFB_SERVER_H
#define ZEL_TESTS_SHELL_XVFB_SERVER_H

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <string>
#include <vector>

/* Runs a program with its output dropped; it ends when the starting process dies. */
inline pid_t startQuietly(std::vector<std::string> arguments)
{
	const pid_t child = fork();
	if (child == 0)
	{
		prctl(PR_SET_PDEATHSIG, SIGTERM);
		int quiet = open("/dev/null", O_WRONLY);
		dup2(quiet, STDOUT_FILENO);
		dup2(quiet, STDERR_FILENO);
		std::vector<char *> argv;
		for (std::string &argument : arguments)
			argv.push_back(argument.data());
		argv.push_back(nullptr);
		execvp(argv[0], argv.data());
		_exit(127);
	}
	return child;
}

/* Starts Xvfb with one screen of `screen` ("WIDTHxHEIGHTxDEPTH") on a free display that it picks
 * (-displayfd), named in `display` (":N"), with `options` added; -1 when it did not start. DISPLAY
 * is left as it is, for the caller to set, or to keep from its own GL. */
inline pid_t startXvfb(const std::string &screen, std::string *display, const std::vector<std::string> &options = {})
{
	int displayPipe[2];
	if (pipe(displayPipe) != 0)
		return -1;
	std::vector<std::string> arguments{"Xvfb", "-displayfd", std::to_string(displayPipe[1]), "-screen", "0", screen,
									   "-nolisten", "tcp"};
	arguments.insert(arguments.end(), options.begin(), options.end());
	const pid_t server = startQuietly(arguments);
	close(displayPipe[1]);
	std::string number;
	char c;
	while (read(displayPipe[0], &c, 1) == 1 && c != '\n')
		number += c;
	close(displayPipe[0]);
	*display = ":" + number;
	return server < 0 || number.empty() ? -1 : server;
}

#endif
