/* zel-runner: starts a composition program under a runner, sends it control requests given on the
 * command line, prints the replies (and, when asked, the telemetry) and stops it cleanly. */
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tools/runner_client.h"

using namespace zel::runner;

namespace {

// Turns the command line into a list of steps, starts the program and carries the steps out in
// order. Parsing ends before the program starts, so a malformed request stops the tool without
// launching anything. Session sends the requests, and its pump handles telemetry, interrupts and
// the program's own wish to stop during sleeps, between value polls and after the last step. The
// tool then waits for the program to end and returns its status.
const char *usage =
	"Usage: %s [options] [REQUEST [ARGUMENT...]]... -- PROGRAM [ARGUMENT...]\n"
	"Starts PROGRAM with private control and telemetry endpoints, sends each REQUEST in turn and\n"
	"prints its reply as a line: the request's name and each reply frame, tab-separated. Then it\n"
	"waits until PROGRAM ends, answering its stop requests; interrupting zel-runner stops PROGRAM.\n"
	"Its exit status is PROGRAM's.\n"
	"Options:\n"
	"  --pause              start PROGRAM paused\n"
	"  --telemetry          print telemetry messages, each as a line starting \"telemetry\"\n"
	"  --heartbeat          print the heartbeat's stats messages too, and leave the heartbeat at 1 ms\n"
	"                       (otherwise it is slowed)\n"
	"  --exit               stop PROGRAM after the last request instead of waiting for it\n"
	"  --stop-timeout N     the time-out of the stop requests zel-runner sends (default 5)\n"
	"Requests take their arguments in order: ints in decimal, bools as true or false, strings as\n"
	"given (--null for a null string). Besides the requests, \"sleep SECONDS\" waits, and\n"
	"\"wait-for-value PORT VALUE SECONDS\" asks for PORT's value (its JSON text) until it is VALUE, for at\n"
	"most SECONDS, then prints \"wait-for-value\", matched, timed-out or no-value (a port without data),\n"
	"and the last value. Requests:\n";

// Set in the signal handler and taken by Session::pump, because sending a request is not allowed
// inside a handler.
std::atomic<bool> isInterrupted{false};

void interrupted(int)
{
	isInterrupted = true;
}

// Negative, so that they cannot clash with request types, which are table positions from 0 up.
enum StepType
{
	SleepStep = -1,
	WaitForValueStep = -2,
};

// A request uses arguments, a sleep uses seconds, and a wait for a value uses seconds, port and
// value.
struct Step
{
	int type; // a request type or a StepType
	std::vector<Argument> arguments;
	double seconds = 0;
	std::string port, value;
};

bool parseArgument(char kind, const std::string &word, std::vector<Argument> &arguments)
{
	if (kind == 'i')
	{
		char *end = nullptr;
		const long value = strtol(word.c_str(), &end, 10);
		// strtol accepts an empty word as 0, hence the separate check; "12x" fails because parsing
		// stops at the x.
		if (word.empty() || *end)
			return false;
		arguments.push_back(int32_t(value));
	}
	else if (kind == 'b')
	{
		if (word != "true" && word != "false")
			return false;
		arguments.push_back(word == "true");
	}
	else if (word == "--null")
		arguments.push_back(nullptr);
	else
		arguments.push_back(word);
	return true;
}

// A request's name followed by the kinds of its arguments ("input-port-value-retrieve BOOL STRING").
std::string synopsis(int type)
{
	std::string text = ZelControlRequests[type].name;
	for (const char *kind = ZelControlRequests[type].frames; *kind; ++kind)
		text += *kind == 'i' ? " INT" : *kind == 'b' ? " BOOL" : " STRING";
	return text;
}

void printUsage(const char *name)
{
	// The usage text is a format string, so a literal percent sign in it would have to be doubled.
	fprintf(stderr, usage, name);
	for (int type = 0; type < ZelControlRequestTypeCount; ++type)
		fprintf(stderr, "  %s\n", synopsis(type).c_str());
}

class Session
{
public:
	Session(Runner &runner, bool printsTelemetry, bool printsHeartbeat, int stopTimeout)
		: runner(runner), printsTelemetry(printsTelemetry), printsHeartbeat(printsHeartbeat), stopTimeout(stopTimeout)
	{
	}

	// With a stop time-out of 5 the reply to a stop may take 1000 * (5 + 30) = 35000 ms; a
	// negative time-out counts as 0, and other requests get 30000 ms. hasStopped is set only when
	// a reply came, so an unanswered stop can be sent again.
	bool send(int type, const std::vector<Argument> &arguments)
	{
		// A stop's reply comes after the program's stop sequence, which its time-out bounds.
		const Milliseconds timeout(type == ZelControlRequestCompositionStop ? 1000 * (std::max(stopTimeout, 0) + 30) : 30000);
		std::optional<Message> reply = runner.request(type, arguments, timeout);
		if (!reply)
		{
			fprintf(stderr, "zel-runner: no reply to %s\n", ZelControlRequests[type].name);
			return false;
		}
		printf("%s\n", describe(*reply, false).c_str());
		fflush(stdout);
		if (type == ZelControlRequestCompositionStop)
			hasStopped = true;
		return true;
	}

	// Interrupts, the program's own request and --exit can each lead here; after an answered stop,
	// including one given as a request, further calls do nothing.
	void stop()
	{
		if (hasStopped)
			return;
		std::vector<Argument> arguments;
		arguments.emplace_back(int32_t(stopTimeout));
		arguments.emplace_back(false);
		send(ZelControlRequestCompositionStop, arguments);
	}

	// Handles telemetry for up to `duration`, or until the program ends.
	void pump(Milliseconds duration)
	{
		const auto deadline = std::chrono::steady_clock::now() + duration;
		while (std::chrono::steady_clock::now() < deadline)
		{
			// Reading the flag also clears it, so one interrupt leads to one call of stop.
			if (isInterrupted.exchange(false))
				stop();
			if (runner.wait(Milliseconds(0)))
				return;
			// The short wait bounds how long an interrupt or the program's end goes unnoticed
			// while no telemetry arrives.
			std::optional<Message> message = runner.receiveTelemetry(Milliseconds(50));
			if (!message)
				continue;
			if (printsTelemetry && (message->type != ZelTelemetryStats || printsHeartbeat))
			{
				printf("telemetry\t%s\n", describe(*message, true).c_str());
				fflush(stdout);
			}
			// The program asks to be stopped (a signal, or its application's quit command).
			if (message->type == ZelTelemetryStopRequested)
				stop();
		}
	}

	// Polls the port's value until it is `expected`, handling telemetry between the polls.
	void waitForValue(const std::string &port, const std::string &expected, Milliseconds duration)
	{
		const auto deadline = std::chrono::steady_clock::now() + duration;
		// This outcome also stands when the program ends or a request gets no reply.
		std::string outcome = "timed-out", last = "null";
		while (!runner.wait(Milliseconds(0)))
		{
			std::optional<Message> reply = runner.request(ZelControlRequestOutputPortValueRetrieve, {false, port});
			if (!reply)
				break;
			// No JSON value is empty: an empty or null reply is a port without data, or none at all.
			const std::optional<std::string> value = reply->text(0);
			if (!value || value->empty())
			{
				outcome = "no-value";
				break;
			}
			last = describe(*reply, false);
			// Cuts the reply's name and the first tab, leaving the value as a quoted JSON string.
			last.erase(0, last.find('\t') + 1);
			// Compared as text, so 1 and 1.0 are different values. The comparison comes before the
			// deadline check, so even 0 seconds allows one poll to match.
			if (*value == expected)
			{
				outcome = "matched";
				break;
			}
			if (std::chrono::steady_clock::now() >= deadline)
				break;
			// Spaces the polls and keeps stop requests and interrupts answered meanwhile.
			pump(Milliseconds(100));
		}
		printf("wait-for-value\t%s\t%s\n", outcome.c_str(), last.c_str());
		fflush(stdout);
	}

	bool hasStopped = false;

private:
	Runner &runner;
	bool printsTelemetry;
	bool printsHeartbeat;
	int stopTimeout;
};

}

int main(int argc, char **argv)
{
	Options options;
	// The program's standard error stays the terminal's instead of going to a log file.
	options.capturesLog = false;
	bool printsTelemetry = false, printsHeartbeat = false, exitsAfterRequests = false;
	int stopTimeout = 5;
	std::vector<Step> steps;

	// After the loop, i is at the "--", or equals argc when there is none.
	int i = 1;
	for (; i < argc && strcmp(argv[i], "--") != 0; ++i)
	{
		const std::string word = argv[i];
		if (word == "--pause")
			options.isPaused = true;
		else if (word == "--telemetry")
			printsTelemetry = true;
		else if (word == "--heartbeat")
			printsTelemetry = printsHeartbeat = true;
		else if (word == "--exit")
			exitsAfterRequests = true;
		else if (word == "--stop-timeout" && i + 1 < argc)
			stopTimeout = atoi(argv[++i]);
		else if (word == "sleep" && i + 1 < argc)
			steps.push_back({SleepStep, {}, atof(argv[++i])});
		else if (word == "wait-for-value" && i + 3 < argc)
		{
			// The words come as port, value, seconds but the fields as seconds, port, value:
			// "wait-for-value p 3 10" gives seconds 10, port "p" and value "3".
			steps.push_back({WaitForValueStep, {}, atof(argv[i + 3]), argv[i + 1], argv[i + 2]});
			i += 3;
		}
		else if (int type = requestTypeNamed(word); type >= 0)
		{
			Step step{type, {}};
			// Takes one word for each kind in the request's frame list; too few words, or one that
			// does not parse, end the tool with status 2.
			for (const char *kind = ZelControlRequests[type].frames; *kind; ++kind)
				if (++i >= argc || !parseArgument(*kind, argv[i], step.arguments))
				{
					fprintf(stderr, "zel-runner: the request is %s\n", synopsis(type).c_str());
					return 2;
				}
			steps.push_back(step);
		}
		else
		{
			fprintf(stderr, "zel-runner: unknown request or option %s\n", word.c_str());
			printUsage(argv[0]);
			return 2;
		}
	}
	// True when "--" is missing or nothing follows it: with "--" as the only word, i is 1 and argc
	// is 2.
	if (i + 1 >= argc)
	{
		printUsage(argv[0]);
		return 2;
	}
	options.program = argv[i + 1];
	options.arguments.assign(argv + i + 2, argv + argc);
	// Only the messages it prints, and the stop request it answers, leave the program.
	for (int type = 0; type < ZelTelemetryTypeCount; ++type)
		if (type == ZelTelemetryStopRequested || (printsTelemetry && (type != ZelTelemetryStats || printsHeartbeat)))
			options.telemetryTypes.push_back(type);

	// Installed before the start, so an early interrupt is remembered until the first pump. The
	// exec puts handled signals back to their defaults in the program.
	struct sigaction action = {};
	action.sa_handler = interrupted;
	sigemptyset(&action.sa_mask);
	sigaction(SIGINT, &action, nullptr);
	sigaction(SIGTERM, &action, nullptr);

	Runner runner;
	std::string error;
	if (!runner.start(options, &error))
	{
		fprintf(stderr, "zel-runner: %s\n", error.c_str());
		return 1;
	}
	// Nobody reads a fast heartbeat unless it is printed.
	if (!printsHeartbeat && !runner.ask(ZelControlRequestSlowHeartbeat))
		fprintf(stderr, "zel-runner: no reply to %s\n", ZelControlRequests[ZelControlRequestSlowHeartbeat].name);
	Session session(runner, printsTelemetry, printsHeartbeat, stopTimeout);
	for (const Step &step : steps)
	{
		// Once the program has ended, the remaining steps are skipped.
		if (runner.wait(Milliseconds(0)))
			break;
		// Fractions of a second work: 0.25 becomes 250 ms.
		if (step.type == SleepStep)
			session.pump(Milliseconds(long(step.seconds * 1000)));
		else if (step.type == WaitForValueStep)
			session.waitForValue(step.port, step.value, Milliseconds(long(step.seconds * 1000)));
		else
			session.send(step.type, step.arguments);
	}
	if (exitsAfterRequests)
		session.stop();
	// Each pump returns early when the program ends, so the one-second length does not delay the
	// exit.
	while (!runner.wait(Milliseconds(0)))
		session.pump(Milliseconds(1000));
	// The loop ended because a status was there, and Runner keeps it, so this call has a value to
	// return.
	return *runner.wait(Milliseconds(0));
}
