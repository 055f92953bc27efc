/* The runner client: a program started with private endpoints, and the request and telemetry
 * traffic with it over the shared framing. */
#include "tools/runner_client.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <json-c/json.h>

#include "base/framing.h"

namespace zel::runner {

namespace {

// Starts a program as a child process and talks to it over two ZeroMQ sockets. Runner::start
// passes the endpoints and the pipe's read end on the command line, then connects a request socket
// and a telemetry subscriber. Replies and telemetry both come in through receiveMessage, which
// splits them into a Message whose typed reads check each frame's size. The exit status is kept
// once wait has collected it, and signal and the destructor rely on that. Requests and telemetry
// need a successful start first.
void setInt(void *socket, int option, int value)
{
	zmq_setsockopt(socket, option, &value, sizeof value);
}

bool pollIn(void *socket, Milliseconds timeout)
{
	// The timeout is in milliseconds, and a negative one would make zmq_poll wait without limit.
	zmq_pollitem_t item = {socket, 0, ZMQ_POLLIN, 0};
	return zmq_poll(&item, 1, long(timeout.count())) > 0 && (item.revents & ZMQ_POLLIN);
}

// Receives every frame of one message, the first decoded as the type (-1 when not 4 bytes).
std::optional<Message> receiveMessage(void *socket, Milliseconds timeout)
{
	// Waiting once is enough: ZeroMQ delivers a multipart message whole, so the later frames are
	// there when the first is.
	if (!pollIn(socket, timeout))
		return std::nullopt;
	Message message;
	bool isFirst = true;
	do
	{
		zmq_msg_t frame;
		zmq_msg_init(&frame);
		if (zmq_msg_recv(&frame, socket, 0) < 0)
		{
			zmq_msg_close(&frame);
			return std::nullopt;
		}
		// Copied out before the frame is closed, which releases its data.
		std::string bytes(static_cast<const char *>(zmq_msg_data(&frame)), zmq_msg_size(&frame));
		zmq_msg_close(&frame);
		if (isFirst)
		{
			if (bytes.size() == sizeof(int32_t))
				memcpy(&message.type, bytes.data(), sizeof(int32_t));
			isFirst = false;
		}
		else
			message.frames.push_back(std::move(bytes));
	} while (zelReceiveHasMore(socket));
	return message;
}

// The size must match exactly, so an 8-byte frame is not read as an int32_t. The bytes are copied
// because a string's buffer need not be aligned for T.
template <typename T> std::optional<T> fixedSize(const std::vector<std::string> &frames, size_t i)
{
	if (i >= frames.size() || frames[i].size() != sizeof(T))
		return std::nullopt;
	T value;
	memcpy(&value, frames[i].data(), sizeof(T));
	return value;
}

std::string quoted(const std::string &text)
{
	// The length is passed so that bytes after a NUL are kept. The JSON text belongs to the
	// object, so it is copied into result before the object is released.
	json_object *string = json_object_new_string_len(text.data(), int(text.size()));
	std::string result = json_object_to_json_string_ext(string, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE);
	json_object_put(string);
	return result;
}

}

std::optional<int32_t> Message::integer(size_t i) const
{
	return fixedSize<int32_t>(frames, i);
}

std::optional<bool> Message::boolean(size_t i) const
{
	// Read as a byte, since a bool may not hold values other than 0 and 1; any nonzero byte counts
	// as true.
	auto byte = fixedSize<unsigned char>(frames, i);
	return byte ? std::optional<bool>(*byte != 0) : std::nullopt;
}

std::optional<uint64_t> Message::unsignedInt64(size_t i) const
{
	return fixedSize<uint64_t>(frames, i);
}

std::optional<std::string> Message::text(size_t i) const
{
	if (i >= frames.size() || frames[i].empty() || frames[i].back() != '\0')
		return std::nullopt;
	// Drops the terminator: the three bytes "ab\0" give "ab", and a lone "\0" gives an empty text,
	// unlike an empty frame, which is null.
	return frames[i].substr(0, frames[i].size() - 1);
}

// Outside "s*", there must be one frame per letter: "ib" needs a 4-byte frame, then a 1-byte one,
// and a third frame fails. A null string does not match 's', and "s*" accepts no frames at all.
bool Message::hasFrames(const char *kinds) const
{
	if (strcmp(kinds, "s*") == 0)
	{
		for (size_t i = 0; i < frames.size(); ++i)
			if (!text(i))
				return false;
		return true;
	}
	if (strlen(kinds) != frames.size())
		return false;
	for (size_t i = 0; i < frames.size(); ++i)
	{
		const bool matches = kinds[i] == 'i'   ? bool(integer(i))
							 : kinds[i] == 'b' ? bool(boolean(i))
							 : kinds[i] == 'u' ? bool(unsignedInt64(i))
											   : bool(text(i));
		if (!matches)
			return false;
	}
	return true;
}

Runner::Runner() = default;

Runner::~Runner()
{
	// The order matters: the sockets go first, then the child is killed and reaped, and the folder
	// with the socket files and log is removed last. A child already reaped is not killed, as its
	// process ID may belong to another process by then.
	closeSockets();
	if (childPid > 0 && !exitStatus)
	{
		kill(childPid, SIGKILL);
		wait(Milliseconds(5000));
	}
	if (pipeWriteEnd >= 0)
		close(pipeWriteEnd);
	if (!privateFolder.empty())
	{
		// The error_code form keeps a failed removal from throwing out of the destructor.
		std::error_code ignored;
		std::filesystem::remove_all(privateFolder, ignored);
	}
}

void Runner::closeSockets()
{
	if (control)
		zmq_close(control);
	if (telemetry)
		zmq_close(telemetry);
	// zmq_ctx_term blocks until the context's sockets are closed, so it comes after both.
	if (context)
		zmq_ctx_term(context);
	// Null pointers make a second call harmless and make later requests and telemetry reads return
	// nullopt.
	control = telemetry = context = nullptr;
}

bool Runner::start(const Options &options, std::string *error)
{
	auto fail = [error](const std::string &reason) {
		if (error)
			*error = reason;
		return false;
	};
	// childPid is not reset when the program ends, so a Runner starts one program in its lifetime.
	if (childPid > 0)
		return fail("already started");

	// A folder only this user can enter holds the socket files.
	const char *temporary = getenv("TMPDIR");
	std::string folderTemplate = std::string(temporary && *temporary ? temporary : "/tmp") + "/zel-runner-XXXXXX";
	if (!mkdtemp(folderTemplate.data()))
		return fail(std::string("couldn't make a private folder: ") + strerror(errno));
	privateFolder = folderTemplate;
	const std::string controlEndpoint =
		options.controlEndpoint.empty() ? "ipc://" + privateFolder + "/control" : options.controlEndpoint;
	const std::string telemetryEndpoint =
		options.telemetryEndpoint.empty() ? "ipc://" + privateFolder + "/telemetry" : options.telemetryEndpoint;

	int pipeEnds[2];
	if (pipe(pipeEnds) != 0)
		return fail(std::string("couldn't make the runner pipe: ") + strerror(errno));
	// Without this the program would inherit the write end too, and its read end would never
	// report end of file when the runner goes away. The read end stays inheritable, as its number
	// is passed to the program.
	fcntl(pipeEnds[1], F_SETFD, FD_CLOEXEC);
	pipeWriteEnd = pipeEnds[1];

	std::vector<std::string> arguments = {options.program,	  "--zel-control",	   controlEndpoint,
										  "--zel-telemetry",  telemetryEndpoint,   "--zel-runner-pipe",
										  std::to_string(pipeEnds[0])};
	if (options.isPaused)
		arguments.push_back("--zel-pause");
	if (options.continueIfRunnerDies)
		arguments.push_back("--zel-continue-if-runner-dies");
	arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
	// argv and envp point into the strings of arguments and environment, so neither vector may
	// change from here to the exec.
	std::vector<char *> argv;
	for (std::string &argument : arguments)
		argv.push_back(argument.data());
	argv.push_back(nullptr);
	// Made before forking: between fork and exec only async-signal-safe calls may run.
	std::vector<std::string> environment = options.environment;
	// The added entries go ahead of the inherited ones, so a lookup that takes the first match
	// finds the added value.
	std::vector<char *> envp;
	for (std::string &entry : environment)
		envp.push_back(entry.data());
	for (char **entry = environ; *entry; ++entry)
		envp.push_back(*entry);
	envp.push_back(nullptr);
	const std::string logPath = privateFolder + "/stderr.log";

	childPid = fork();
	if (childPid < 0)
		return fail(std::string("couldn't start the program: ") + strerror(errno));
	if (childPid == 0)
	{
		if (options.capturesLog)
		{
			const int logFile = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
			if (logFile >= 0)
				dup2(logFile, STDERR_FILENO);
		}
		// execve does not search PATH, so options.program must be a path.
		execve(argv[0], argv.data(), envp.data());
		// Reached only when the exec fails. _exit skips the exit handlers and buffers copied from
		// the parent. The parent's start does not see this failure; wait later reports 127.
		_exit(127);
	}
	close(pipeEnds[0]);

	// The program binds; connecting first is fine, the sockets keep retrying until it has.
	context = zmq_ctx_new();
	control = zmq_socket(context, ZMQ_REQ);
	telemetry = zmq_socket(context, ZMQ_SUB);
	// Unsent requests are dropped on close; otherwise ending the context could wait for a program
	// that is gone.
	setInt(control, ZMQ_LINGER, 0);
	setInt(telemetry, ZMQ_LINGER, 0);
	// After a reply that never came, the next request may still be sent, and stale replies are
	// told apart from the awaited one.
	setInt(control, ZMQ_REQ_RELAXED, 1);
	setInt(control, ZMQ_REQ_CORRELATE, 1);
	// Telemetry beyond this queue length is dropped, so a caller slow to read still gets long runs
	// of messages. It is set before connecting, as the limit applies to connections made
	// afterwards.
	setInt(telemetry, ZMQ_RCVHWM, 100000);
	// A subscription is a prefix of the message's first frame, the type.
	if (options.telemetryTypes.empty())
		zmq_setsockopt(telemetry, ZMQ_SUBSCRIBE, "", 0);
	for (int type : options.telemetryTypes)
		zmq_setsockopt(telemetry, ZMQ_SUBSCRIBE, &type, sizeof type);
	// On failure here the program is already running; the destructor ends it.
	if (zmq_connect(control, controlEndpoint.c_str()) != 0 || zmq_connect(telemetry, telemetryEndpoint.c_str()) != 0)
		return fail(std::string("couldn't connect: ") + zmq_strerror(zmq_errno()));
	return true;
}

bool Runner::ask(int type, const std::vector<Argument> &arguments, Milliseconds timeout)
{
	std::optional<Message> reply = request(type, arguments, timeout);
	return reply && reply->type == type;
}

std::string Runner::replyText(int type, const std::vector<Argument> &arguments, Milliseconds timeout)
{
	// A missing reply, a null string and an empty text all come out as ""; use request to tell
	// them apart.
	std::optional<Message> reply = request(type, arguments, timeout);
	std::optional<std::string> text = reply ? reply->text(0) : std::nullopt;
	return text.value_or("");
}

std::optional<Message> Runner::request(int type, const std::vector<Argument> &arguments, Milliseconds timeout)
{
	if (!control)
		return std::nullopt;
	// One frame per argument, in order; the type is passed to zelSend separately. Texts go over as
	// C strings, so one with a NUL inside ends there.
	std::vector<zmq_msg_t> frames(arguments.size());
	for (size_t i = 0; i < arguments.size(); ++i)
	{
		const Argument &argument = arguments[i];
		if (auto number = std::get_if<int32_t>(&argument))
			zelInitMessageWithInt(&frames[i], *number);
		else if (auto flag = std::get_if<bool>(&argument))
			zelInitMessageWithBool(&frames[i], *flag);
		else if (auto text = std::get_if<std::string>(&argument))
			zelInitMessageWithString(&frames[i], text->c_str());
		else
			zelInitMessageWithString(&frames[i], nullptr);
	}
	char *error = nullptr;
	zelSend("ZelControl", control, type, frames.data(), (unsigned int)frames.size(), false, &error);
	if (error)
	{
		// The error text is the caller's to free.
		free(error);
		return std::nullopt;
	}
	return receiveReply(timeout);
}

std::optional<Message> Runner::requestRaw(const std::vector<std::string> &frames, Milliseconds timeout)
{
	if (!control || frames.empty())
		return std::nullopt;
	// Every frame but the last carries ZMQ_SNDMORE, which joins them into one message.
	for (size_t i = 0; i < frames.size(); ++i)
		if (zmq_send(control, frames[i].data(), frames[i].size(), i + 1 < frames.size() ? ZMQ_SNDMORE : 0) < 0)
			return std::nullopt;
	return receiveReply(timeout);
}

std::optional<Message> Runner::receiveReply(Milliseconds timeout)
{
	return receiveMessage(control, timeout);
}

std::optional<Message> Runner::receiveTelemetry(Milliseconds timeout)
{
	return telemetry ? receiveMessage(telemetry, timeout) : std::nullopt;
}

std::optional<Message> Runner::waitForTelemetry(const std::function<bool(const Message &)> &matches, Milliseconds timeout)
{
	// A fixed deadline, so messages that do not match cannot stretch the wait.
	const auto deadline = std::chrono::steady_clock::now() + timeout;
	for (;;)
	{
		const auto left = std::chrono::duration_cast<Milliseconds>(deadline - std::chrono::steady_clock::now());
		// The cast drops fractions: 0.4 ms past the deadline still counts as 0 and allows one more
		// read without waiting. A negative value must not reach zmq_poll, where -1 means forever.
		if (left.count() < 0)
			return std::nullopt;
		std::optional<Message> message = receiveTelemetry(left);
		if (!message)
			return std::nullopt;
		if (matches(*message))
			return message;
	}
}

void Runner::drainTelemetry()
{
	while (receiveTelemetry(Milliseconds(0)))
		;
}

void Runner::closePipe()
{
	if (pipeWriteEnd >= 0)
		close(pipeWriteEnd);
	// Forgotten so that the destructor does not close a descriptor that has since reused the
	// number.
	pipeWriteEnd = -1;
}

bool Runner::signal(int number)
{
	// Refused once wait has collected the status. A program that has ended but is not yet reaped
	// still accepts the signal.
	return childPid > 0 && !exitStatus && kill(childPid, number) == 0;
}

std::optional<int> Runner::wait(Milliseconds timeout)
{
	// A child can be reaped only once, so the stored status answers every later call.
	if (exitStatus || childPid <= 0)
		return exitStatus;
	const auto deadline = std::chrono::steady_clock::now() + timeout;
	for (;;)
	{
		int status = 0;
		// Checked at least once, so a timeout of 0 asks whether the program has ended without
		// blocking.
		const pid_t reaped = waitpid(childPid, &status, WNOHANG);
		if (reaped == childPid)
		{
			// An exit code of 3 gives 3; death by SIGKILL, number 9, gives 137.
			exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
			return exitStatus;
		}
		if (reaped < 0 || std::chrono::steady_clock::now() >= deadline)
			return std::nullopt;
		std::this_thread::sleep_for(Milliseconds(10));
	}
}

std::string Runner::log() const
{
	// Read afresh on each call, so it also works while the program runs; a file that cannot be
	// opened gives an empty text.
	std::ifstream file(privateFolder + "/stderr.log", std::ios::binary);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

int requestTypeNamed(const std::string &name)
{
	// The position in the table is the type number sent on the wire.
	for (int type = 0; type < ZelControlRequestTypeCount; ++type)
		if (name == ZelControlRequests[type].name)
			return type;
	return -1;
}

const char *telemetryName(int type)
{
	return type >= 0 && type < ZelTelemetryTypeCount ? ZelTelemetryMessages[type].name : "unknown";
}

std::string describe(const Message &message, bool isTelemetry)
{
	// Stays empty for a type outside the tables, so its frames are printed as quoted raw bytes.
	const char *kinds = "";
	std::string line;
	if (isTelemetry)
	{
		line = telemetryName(message.type);
		if (message.type >= 0 && message.type < ZelTelemetryTypeCount)
			kinds = ZelTelemetryMessages[message.type].frames;
	}
	else
	{
		line = message.type >= 0 && message.type < ZelControlRequestTypeCount ? ZelControlRequests[message.type].name
																			  : std::to_string(message.type);
		if (message.type >= 0 && message.type < ZelControlRequestTypeCount)
			kinds = ZelControlRequests[message.type].replyFrames;
	}
	const bool isStrings = strcmp(kinds, "s*") == 0;
	for (size_t i = 0; i < message.frames.size(); ++i)
	{
		// With kinds "ib", frames holding 5 and 1 print as "5" and "true" after the name. A frame
		// whose size does not fit its kind falls through to the quoted bytes at the end.
		const char kind = isStrings ? 's' : (i < strlen(kinds) ? kinds[i] : '?');
		line += '\t';
		if (kind == 'i' && message.integer(i))
			line += std::to_string(*message.integer(i));
		else if (kind == 'b' && message.boolean(i))
			line += *message.boolean(i) ? "true" : "false";
		else if (kind == 'u' && message.unsignedInt64(i))
			line += std::to_string(*message.unsignedInt64(i));
		else if (kind == 's' && message.text(i))
			line += quoted(*message.text(i));
		else if (kind == 's' && message.frames[i].empty())
			line += "null";
		else
			line += quoted(message.frames[i]);
	}
	return line;
}

}
