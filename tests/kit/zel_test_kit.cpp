/* The test kit's C++ side: runs the kit's Python helpers with Debian's /usr/bin/python3 (another
 * python3 may come first on PATH) and owns the server process it starts. */
#include "zel_test_kit.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Gives tests their temporary folders, generated images and feeds, file access and a local HTTPS
// server. Images and feeds come from a Python script that run() waits for, whereas HttpsServer
// keeps its child running and holds two ties to it: a pipe to its standard input and its process
// id. The constructor returns only once the server has reported its URL, and stop() ends the
// child. Children inherit this process's environment through environ, and most failures surface as
// std::runtime_error.
extern char **environ;

namespace zelkit {

namespace {

const char python[] = "/usr/bin/python3";
// Making a certificate and starting Python take well under this; it only keeps a broken helper
// from hanging the test.
const int startLimitMilliseconds = 60000;

std::string kitScript(const char *name)
{
	return std::string(ZEL_TEST_KIT_DIR) + "/" + name;
}

// The pointers lead into the caller's strings, so the vector must outlive the result and stay
// unchanged while it is used. The closing null marks the end of the list for posix_spawn.
std::vector<char *> argv(std::vector<std::string> &arguments)
{
	std::vector<char *> pointers;
	for (std::string &a : arguments)
		pointers.push_back(a.data());
	pointers.push_back(nullptr);
	return pointers;
}

// Runs the command to its end; throws unless it exits with 0.
void run(std::vector<std::string> arguments)
{
	std::vector<char *> pointers = argv(arguments);
	pid_t pid;
	// posix_spawn returns the error number itself, hence strerror(error) and not errno.
	if (int error = posix_spawn(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ))
		throw std::runtime_error("cannot start " + arguments[0] + ": " + strerror(error));
	int status = 0;
	// A signal can interrupt the wait. Without the retry status would still be 0, which reads as a
	// successful exit.
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
		;
	// The message names the script and its subcommand, so callers must pass at least three
	// arguments.
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		throw std::runtime_error("failed: " + arguments[1] + " " + arguments[2]);
}

} // namespace

TempFolder::TempFolder()
{
	const char *tmp = getenv("TMPDIR");
	// An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so pattern holds the
	// real path afterwards.
	std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/zel-kit-XXXXXX";
	if (!mkdtemp(pattern.data()))
		throw std::runtime_error("mkdtemp failed: " + std::string(strerror(errno)));
	path_ = pattern;
}

TempFolder::~TempFolder()
{
	// With an error code remove_all reports failures there and does not throw them out of the
	// destructor.
	std::error_code ignored;
	std::filesystem::remove_all(path_, ignored);
}

// caBundle_ is built from certificateFolder_, which must therefore be declared before it in the
// class.
HttpsServer::HttpsServer(const std::string &root, const std::vector<Redirect> &redirects,
						 const BadAnswers &badAnswers)
	: caBundle_(certificateFolder_.file("cert.pem"))
{
	std::vector<std::string> arguments = {python, kitScript("kit_server.py"), "--root", root,
										  "--cert-dir", certificateFolder_.path(), "--watch-stdin"};
	for (const Redirect &r : redirects)
		arguments.insert(arguments.end(), {"--redirect", r.from + "=" + r.to});
	for (const std::string &path : badAnswers.endless)
		arguments.insert(arguments.end(), {"--endless", path});
	for (const std::string &path : badAnswers.stalled)
		arguments.insert(arguments.end(), {"--stalled", path});
	// Taken only after the last insert, since growing the vector moves the strings and would leave
	// the pointers dangling.
	std::vector<char *> pointers = argv(arguments);

	int in[2], out[2];
	// Close-on-exec keeps the child from inheriting our end of its input pipe, which would hold
	// its standard input open after we close ours. The copies made by adddup2 do not carry the
	// flag and survive.
	if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
		throw std::runtime_error("pipe failed");
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
	posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
	int error = posix_spawn(&pid_, python, &actions, nullptr, pointers.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	close(in[0]);
	// Once our copy of the write end is gone, read() returns 0 if the server exits before printing
	// its line, and the loop below ends.
	close(out[1]);
	stdinPipe_ = in[1];
	if (error)
	{
		close(out[0]);
		close(stdinPipe_);
		pid_ = -1;
		throw std::runtime_error("cannot start " + std::string(python) + ": " + strerror(error));
	}

	// The server's first line is its base URL.
	std::string line;
	pollfd readable = {out[0], POLLIN, 0};
	char c;
	while (line.empty() || line.back() != '\n')
	{
		// One byte at a time, so nothing after the newline is consumed. A timeout, an error or end
		// of file leaves the line without its newline, which is how failure is recognised below.
		if (poll(&readable, 1, startLimitMilliseconds) <= 0 || read(out[0], &c, 1) != 1)
			break;
		line += c;
	}
	close(out[0]);
	if (line.empty() || line.back() != '\n')
	{
		// The destructor does not run when a constructor throws, so the child has to be stopped
		// and reaped here.
		stop();
		throw std::runtime_error("the kit's HTTPS server did not start");
	}
	line.pop_back();
	baseUrl_ = line;
}

HttpsServer::~HttpsServer()
{
	stop();
}

// Resetting pid_ makes a second call do nothing, so the pipe is not closed twice and no reaped
// process id is signalled. The wait keeps the child from staying behind as a zombie.
void HttpsServer::stop()
{
	if (pid_ > 0)
	{
		// Closing its standard input stops it; the signal is for a server stuck elsewhere.
		close(stdinPipe_);
		kill(pid_, SIGTERM);
		while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR)
			;
		pid_ = -1;
	}
}

// Changes the environment of the whole process, replacing earlier values, and nothing here
// restores them. Call it before the code under test reads these variables.
void HttpsServer::trust() const
{
	setenv("ZEL_CA_BUNDLE", caBundle_.c_str(), 1);
	keepNetworkLocal();
}

void keepNetworkLocal()
{
	// Both spellings are set because programs differ in which one they read.
	setenv("NO_PROXY", "127.0.0.1,localhost", 1);
	setenv("no_proxy", "127.0.0.1,localhost", 1);
}

void makeImage(const std::string &path, const std::string &kind, int width, int height, int seed, int orientation)
{
	run({python, kitScript("kit_images.py"), "image", "--kind", kind, "--width", std::to_string(width), "--height",
		 std::to_string(height), "--seed", std::to_string(seed), "--orientation", std::to_string(orientation), path});
}

void makeFeed(const std::string &folder, const std::string &baseUrl, int count, int width, int height)
{
	run({python, kitScript("kit_images.py"), "feed", "--base", baseUrl, "--folder", folder, "--count",
		 std::to_string(count), "--width", std::to_string(width), "--height", std::to_string(height)});
}

void makeFlatFeed(const std::string &folder, const std::string &baseUrl, const std::vector<std::string> &colours,
				  int width, int height)
{
	// Joins the colours with commas into one argument: "red" and "blue" become "red,blue". No
	// count is passed here, unlike in makeFeed().
	std::string list;
	for (const std::string &colour : colours)
		list += (list.empty() ? "" : ",") + colour;
	run({python, kitScript("kit_images.py"), "feed", "--base", baseUrl, "--folder", folder, "--width",
		 std::to_string(width), "--height", std::to_string(height), "--colours", list});
}

std::string readFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		throw std::runtime_error("cannot read " + path);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const std::string &contents)
{
	std::ofstream out(path, std::ios::binary);
	out << contents;
	// A failed open leaves the stream in a failed state, so this one check covers it too.
	if (!out)
		throw std::runtime_error("cannot write " + path);
}

} // namespace zelkit
