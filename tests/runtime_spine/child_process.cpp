/* Fork and exec with pipes for the child's standard output and error; a child that outlives its
 * test is killed so that a fault shows as a failure rather than a hang. */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Generous, so that a slow sanitizer build never trips it; reaching it means the child hung.
constexpr int giveUpAfterMs = 120000;

// Returns whether the descriptor may still deliver data. An interrupted read counts as open, while
// end of file or any other error closes it and sets it to -1, which the other methods take as
// ended.
bool readInto(int &fd, std::string &text)
{
	char buffer[4096];
	ssize_t got = read(fd, buffer, sizeof buffer);
	if (got > 0)
	{
		text.append(buffer, size_t(got));
		return true;
	}
	if (got < 0 && errno == EINTR)
		return true;
	close(fd);
	fd = -1;
	return false;
}

}  // namespace

ChildProcess::ChildProcess(const std::string &program, const std::vector<std::string> &arguments,
						   const Options &options)
{
	int output[2], errors[2];
	// Close-on-exec keeps the spare pipe ends out of the executed program; a write end left open
	// there would delay end of file.
	if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0)
		abort();
	pid_ = fork();
	if (pid_ == 0)
	{
		dup2(output[1], STDOUT_FILENO);
		dup2(errors[1], STDERR_FILENO);
		if (options.inheritedFd >= 0)
			dup2(options.inheritedFd, options.inheritedAs);  // dup2 clears close-on-exec
		for (const auto &[name, value] : options.environment)
			setenv(name.c_str(), value.c_str(), 1);
		std::vector<char *> argv{const_cast<char *>(program.c_str())};
		for (const std::string &argument : arguments)
			argv.push_back(const_cast<char *>(argument.c_str()));
		argv.push_back(nullptr);
		execv(program.c_str(), argv.data());
		// Reached only if execv failed. _exit skips the exit handlers and stdio buffers copied
		// from the parent.
		_exit(127);
	}
	// The parent must drop its write ends, or its reads would never see end of file.
	close(output[1]);
	close(errors[1]);
	outputFd_ = output[0];
	errorsFd_ = errors[0];
}

ChildProcess::~ChildProcess()
{
	// A status of -1 means not yet reaped; once reaped, the pid may belong to another process and
	// must not be killed.
	if (status_ == -1 && pid_ > 0)
	{
		kill(pid_, SIGKILL);
		waitpid(pid_, &status_, 0);
	}
	if (outputFd_ >= 0)
		close(outputFd_);
	if (errorsFd_ >= 0)
		close(errorsFd_);
}

bool ChildProcess::readSome()
{
	if (outputFd_ < 0 && errorsFd_ < 0)
		return false;
	// poll ignores negative descriptors, so a stream that has ended needs no special case.
	pollfd fds[2] = {{outputFd_, POLLIN, 0}, {errorsFd_, POLLIN, 0}};
	int ready = poll(fds, 2, giveUpAfterMs);
	if (ready == 0)
	{
		kill(pid_, SIGKILL);  // hung: the reads below then reach the ends
		return true;
	}
	if (ready < 0)
		return errno == EINTR;
	if (fds[0].revents && outputFd_ >= 0)
		readInto(outputFd_, output_);
	if (fds[1].revents && errorsFd_ >= 0)
		readInto(errorsFd_, errors_);
	return outputFd_ >= 0 || errorsFd_ >= 0;
}

bool ChildProcess::waitForOutputLine(const std::string &line)
{
	for (;;)
	{
		// The added newline lets the first line match whole: "ready" matches "ready\n" but not
		// "already\n" or an unterminated "ready".
		std::string whole = "\n" + output_;
		if (whole.find("\n" + line + "\n") != std::string::npos)
			return true;
		if (outputFd_ < 0 || !readSome())
			return false;
	}
}

bool ChildProcess::waitForSignalHandlers()
{
	// Signal n is bit n-1 of the mask: SIGINT (2) gives 0x2 and SIGTERM (15) 0x4000, so both must
	// be set in 0x4002.
	const unsigned long wanted = (1ul << (SIGINT - 1)) | (1ul << (SIGTERM - 1));
	for (int attempt = 0; attempt < giveUpAfterMs; ++attempt)
	{
		std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
		std::string line;
		while (std::getline(status, line))
			if (line.rfind("SigCgt:", 0) == 0 && (std::stoul(line.substr(7), nullptr, 16) & wanted) == wanted)
				return true;
		if (!status.is_open())
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return false;
}

void ChildProcess::signal(int signalNumber)
{
	kill(pid_, signalNumber);
}

int ChildProcess::finish()
{
	// Drain both pipes before waiting, since a child blocked on a full pipe would never exit.
	while (readSome())
		;
	if (status_ == -1)
		waitpid(pid_, &status_, 0);
	// This is the raw wait status, to be decoded with WIFEXITED and its kin; later calls return
	// the stored value.
	return status_;
}

std::vector<std::string> splitLines(const std::string &text)
{
	std::vector<std::string> lines;
	std::istringstream stream(text);
	// A final newline adds no empty line, but inner ones stay: "a\n\nb\n" gives "a", "", "b".
	for (std::string line; std::getline(stream, line);)
		lines.push_back(line);
	return lines;
}
