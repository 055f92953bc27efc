/* A runner for compositions: starts a program with private ipc:// endpoints and a runner pipe,
 * sends control requests and reads their replies and the program's telemetry. Used by the tests
 * and by the zel-runner tool. */
#ifndef ZEL_TOOLS_RUNNER_CLIENT_H
#define ZEL_TOOLS_RUNNER_CLIENT_H

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/protocol.h"

namespace zel::runner {

using Milliseconds = std::chrono::milliseconds;

/* One received message: its type and the raw bytes of each frame after the type frame. */
struct Message
{
	int type = -1;
	std::vector<std::string> frames;

	/* Typed reads of frame `i`; nullopt when the frame is missing or its size is not the type's. */
	std::optional<int32_t> integer(size_t i) const;
	std::optional<bool> boolean(size_t i) const;
	std::optional<uint64_t> unsignedInt64(size_t i) const;
	/* The text of a string frame (strlen + 1 bytes); nullopt for a null (empty) or unterminated one. */
	std::optional<std::string> text(size_t i) const;
	/* Whether the frames match a protocol frame list such as "sbbs" ("s*": any number of strings). */
	bool hasFrames(const char *kinds) const;
};

/* A request argument: int and bool frames, a string frame, or a null string (an empty frame). */
using Argument = std::variant<int32_t, bool, std::string, std::nullptr_t>;

struct Options
{
	std::string program;
	std::vector<std::string> arguments;
	bool isPaused = false;
	/* Adds --zel-continue-if-runner-dies. */
	bool continueIfRunnerDies = false;
	/* The program's standard error goes to a file that log() reads; otherwise it is inherited. */
	bool capturesLog = true;
	/* "NAME=value" entries added to the program's environment. */
	std::vector<std::string> environment;
	/* Endpoints in place of the private ones (for instance one that cannot be bound). */
	std::string controlEndpoint;
	std::string telemetryEndpoint;
	/* The telemetry messages subscribed to (the publisher drops the others); empty: every one. */
	std::vector<int> telemetryTypes;
};

class Runner
{
public:
	Runner();
	~Runner();
	Runner(const Runner &) = delete;
	Runner &operator=(const Runner &) = delete;

	/* Starts the program and connects to its endpoints; false (with a reason) when it cannot. */
	bool start(const Options &options, std::string *error = nullptr);

	/* Sends one request and waits for its reply; nullopt on time-out. */
	std::optional<Message> request(int type, const std::vector<Argument> &arguments = {},
								   Milliseconds timeout = Milliseconds(10000));
	/* A request whose reply is of its own type; false on time-out or another reply. */
	bool ask(int type, const std::vector<Argument> &arguments = {}, Milliseconds timeout = Milliseconds(10000));
	/* The first text of a request's reply; empty for none (a port without data) or no reply. */
	std::string replyText(int type, const std::vector<Argument> &arguments = {},
						  Milliseconds timeout = Milliseconds(10000));
	/* Sends raw frames (the first one is the type frame, or whatever the caller makes of it). */
	std::optional<Message> requestRaw(const std::vector<std::string> &frames, Milliseconds timeout = Milliseconds(10000));

	/* The next telemetry message; nullopt on time-out. */
	std::optional<Message> receiveTelemetry(Milliseconds timeout);
	/* Reads telemetry until `matches` holds for a message, which it returns; nullopt on time-out. */
	std::optional<Message> waitForTelemetry(const std::function<bool(const Message &)> &matches, Milliseconds timeout);
	/* Drops the telemetry received so far. */
	void drainTelemetry();

	pid_t pid() const { return childPid; }
	/* Closes the runner's end of the pipe, which tells the program its runner is gone. */
	void closePipe();
	bool signal(int number);
	/* The exit status (128 + signal number when killed); nullopt when still running at the time-out. */
	std::optional<int> wait(Milliseconds timeout);
	/* What the program wrote to standard error so far, when captured. */
	std::string log() const;
	const std::string &folder() const { return privateFolder; }

private:
	std::optional<Message> receiveReply(Milliseconds timeout);
	void closeSockets();

	std::string privateFolder;
	void *context = nullptr;
	void *control = nullptr;
	void *telemetry = nullptr;
	int pipeWriteEnd = -1;
	pid_t childPid = -1;
	std::optional<int> exitStatus;
};

/* The protocol's message table by name ("composition-stop"); -1 when unknown. */
int requestTypeNamed(const std::string &name);
const char *telemetryName(int type);

/* A message as one line of text: its name, then each frame (texts quoted as JSON strings). */
std::string describe(const Message &message, bool isTelemetry);

}

#endif
