/* A program run as a child process for the runtime's process-level tests: its standard output
 * and error are collected, lines can be awaited, and it can be signalled and waited for. */
#ifndef ZEL_TESTS_RUNTIME_SPINE_CHILD_PROCESS_H
#define ZEL_TESTS_RUNTIME_SPINE_CHILD_PROCESS_H

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

class ChildProcess
{
public:
	struct Options
	{
		std::vector<std::pair<std::string, std::string>> environment;  // added to the test's own
		int inheritedFd = -1;  // kept open in the child under the number `inheritedAs`
		int inheritedAs = -1;
	};

	ChildProcess(const std::string &program, const std::vector<std::string> &arguments, const Options &options);
	ChildProcess(const std::string &program, const std::vector<std::string> &arguments)
		: ChildProcess(program, arguments, Options())
	{
	}
	~ChildProcess();

	/* Reads until the standard output holds `line` as a whole line; false at its end. */
	bool waitForOutputLine(const std::string &line);
	/* Waits until the child has its own handlers for SIGINT and SIGTERM (read from /proc). */
	bool waitForSignalHandlers();
	void signal(int signalNumber);
	/* Reads both streams to their ends and reaps the child; returns its wait status. */
	int finish();

	pid_t pid() const { return pid_; }
	const std::string &output() const { return output_; }
	const std::string &errors() const { return errors_; }

private:
	bool readSome();

	pid_t pid_ = -1;
	int outputFd_ = -1;
	int errorsFd_ = -1;
	std::string output_;
	std::string errors_;
	int status_ = -1;
};

/* The lines of a text, without their line breaks. */
std::vector<std::string> splitLines(const std::string &text);

#endif
