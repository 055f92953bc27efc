/* The runner protocol against a program of the runtime and the fixture composition, driven through
 * the runner client: every request and its reply, port values, pause and unpause, the heartbeat,
 * the stop paths, bad input, and sockets that cannot be bound. */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/runner/program_fixture.h"

namespace {

// Each test gets its own fixture object, and with it a new Runner and a new program process, so a
// port value set in one test can't show up in another. The inherited TearDown searches the log
// even when an ASSERT has left the test body early.
class Program : public ProgramTest
{
protected:
	// The list is taken by value so that the fixture's own variable can be appended without
	// changing the caller's list.
	bool start(bool isPaused, std::vector<std::string> environment = {})
	{
		environment.push_back("ZEL_FIXTURE_LOG=1");
		return startProgram(ZEL_FIXTURE_PROGRAM, isPaused, environment);
	}
};

// The arguments of a well-formed request of each type.
std::vector<Argument> argumentsFor(int type)
{
	std::vector<Argument> arguments;
	// The table describes a request by one letter per argument, ended by a zero. A description
	// "bs", for example, gives false and then the port name.
	for (const char *kind = ZelControlRequests[type].frames; *kind; ++kind)
		if (*kind == 'i')
			arguments.emplace_back(int32_t(5));
		else if (*kind == 'b')
			arguments.emplace_back(false);
		else
			arguments.emplace_back(std::string("Calculate__value"));
	// The last argument of these two requests is the value to set, where the loop has put a port
	// name; a number in JSON form takes its place.
	if (type == ZelControlRequestInputPortValueModify || type == ZelControlRequestPublishedInputPortValueModify)
		arguments.back() = std::string("7");
	return arguments;
}

TEST_F(Program, EveryRequestIsAnsweredWithItsOwnTypeAndFrames)
{
	ASSERT_TRUE(start(true));
	// Type 0, the stop, is left out: the program ends after it, so it has to come last, from
	// stopAndExpectCleanExit.
	for (int type = 1; type < ZelControlRequestTypeCount; ++type)
	{
		std::optional<Message> reply = runner.request(type, argumentsFor(type), longWait);
		// ASSERT ends the loop at the first missing reply; otherwise each further one could cost
		// another 20 seconds of waiting.
		ASSERT_TRUE(reply) << ZelControlRequests[type].name;
		EXPECT_EQ(reply->type, type);
		const char *frames = ZelControlRequests[type].replyFrames;
		EXPECT_TRUE(reply->hasFrames(frames)) << ZelControlRequests[type].name << ": " << describe(*reply, false);
		// Matches only the description "s", a single text, which must come as exactly one frame.
		if (*frames == 's' && frames[1] == 0)
		{
			EXPECT_EQ(reply->frames.size(), 1u);
		}
	}
	stopAndExpectCleanExit();
}

TEST_F(Program, PortValuesAndSummariesAreSetAndReadBack)
{
	// Started paused, the program has no start event running that could change the values between
	// a set and a read.
	ASSERT_TRUE(start(true));
	ask(ZelControlRequestInputPortValueModify, {std::string("Calculate__value"), std::string("41")});
	EXPECT_EQ(value("Calculate__value"), "41");
	EXPECT_EQ(value("Calculate__value", true), "41");
	EXPECT_EQ(textOf(ask(ZelControlRequestOutputPortValueRetrieve, {false, std::string("Calculate__value")})), "41");
	EXPECT_EQ(textOf(ask(ZelControlRequestInputPortSummaryRetrieve, {std::string("Calculate__value")})), "41");

	// Values travel as JSON, so a text carries its own quotes; the summary read below is the same
	// text without them.
	ask(ZelControlRequestInputPortValueModify, {std::string("FetchRSSItems__url"), std::string("\"http://127.0.0.1/feed\"")});
	EXPECT_EQ(value("FetchRSSItems__url"), "\"http://127.0.0.1/feed\"");
	EXPECT_EQ(textOf(ask(ZelControlRequestOutputPortSummaryRetrieve, {std::string("FetchRSSItems__url")})),
			  "http://127.0.0.1/feed");

	// Event-only and unknown ports have no value: an empty text.
	EXPECT_EQ(value("FireOnStart__started"), "");
	EXPECT_EQ(value("NoSuchNode__port"), "");
	// The reply to a subscription already holds the port's present summary, here the 41 set above.
	EXPECT_EQ(textOf(ask(ZelControlRequestInputPortTelemetrySubscribe, {std::string("Calculate__value")})), "41");
	stopAndExpectCleanExit();
}

TEST_F(Program, PublishedPortListsOfACompositionWithoutThemAreTheTypeAlone)
{
	ASSERT_TRUE(start(true));
	// Relies on the enumerators from the input names to the output details being consecutive.
	for (int type = ZelControlRequestPublishedInputPortNamesRetrieve; type <= ZelControlRequestPublishedOutputPortDetailsRetrieve; ++type)
	{
		auto reply = ask(type);
		ASSERT_TRUE(reply);
		EXPECT_TRUE(reply->frames.empty()) << describe(*reply, false);
	}
	stopAndExpectCleanExit();
}

TEST_F(Program, PauseDropsEventsAndTheFirstUnpauseInitialisesOnce)
{
	ASSERT_TRUE(start(true));
	// Paused from the start: a fired trigger's worker drops the event, so no node runs.
	ask(ZelControlRequestTriggerPortFireEvent, {std::string("SpinOffEvent__spunOff")});
	// A dropped event logs its end too. Without this wait, a count of 0 could just mean that the
	// worker hadn't got to the event yet.
	ASSERT_TRUE(waitForLog("event finished"));
	EXPECT_EQ(value("CountWithinRange2__value"), "0");
	EXPECT_EQ(occurrences(runner.log(), "zelInstanceInit"), 0u);

	ask(ZelControlRequestCompositionUnpause);
	// waitForLog counts from the beginning of the log, so the number expected grows through the
	// test: 1 for the dropped event, 2 with the start event, then 3 and 4 for the two events fired
	// below.
	ASSERT_TRUE(waitForLog("event finished", 2)); // the start event
	EXPECT_EQ(value("CountWithinRange2__value"), "1");
	ask(ZelControlRequestCompositionUnpause); // already running: nothing
	ask(ZelControlRequestCompositionPause);
	ask(ZelControlRequestCompositionPause); // already paused: nothing
	ask(ZelControlRequestTriggerPortFireEvent, {std::string("SpinOffEvent__spunOff")});
	ASSERT_TRUE(waitForLog("event finished", 3));
	// The third event was fired while paused, so the counter stays at 1 although the event has
	// finished.
	EXPECT_EQ(value("CountWithinRange2__value"), "1");

	ask(ZelControlRequestCompositionUnpause);
	ask(ZelControlRequestTriggerPortFireEvent, {std::string("SpinOffEvent__spunOff")});
	ASSERT_TRUE(waitForLog("event finished", 4));
	EXPECT_EQ(value("CountWithinRange2__value"), "2");

	// Copied before the stop request, so that nothing the stop logs gets into the counts below.
	const std::string log = runner.log();
	// Of three unpauses and two pauses, two unpauses and one pause took effect: hence two trigger
	// starts and one trigger stop, but a single init.
	EXPECT_EQ(occurrences(log, "zelInstanceInit"), 1u) << log;
	EXPECT_EQ(occurrences(log, "zelInstanceTriggerStart"), 2u) << log;
	EXPECT_EQ(occurrences(log, "zelInstanceTriggerStop"), 1u) << log;
	stopAndExpectCleanExit();
}

// Stats messages received in `duration`, each checked for its two CPU times.
int countHeartbeats(Runner &runner, Milliseconds duration)
{
	int count = 0;
	const auto deadline = std::chrono::steady_clock::now() + duration;
	while (std::chrono::steady_clock::now() < deadline)
	{
		// The short wait keeps the loop from running far past its deadline when no message comes.
		// Messages of other types are taken off the socket and not counted.
		auto message = runner.receiveTelemetry(10ms);
		if (message && message->type == ZelTelemetryStats)
		{
			EXPECT_TRUE(message->hasFrames("uu"));
			++count;
		}
	}
	return count;
}

TEST_F(Program, TheHeartbeatBeatsAtAKilohertzAndAtTwoHertzWhenSlowed)
{
	ASSERT_TRUE(start(true));
	// Waiting for the first beat keeps the program's start-up time out of the measurement.
	ASSERT_TRUE(runner.waitForTelemetry([](const Message &message) { return message.type == ZelTelemetryStats; }, longWait));
	const int fast = countHeartbeats(runner, 500ms);
	// The bound is far below the 500 beats that half a second at a kilohertz gives, so that a busy
	// machine doesn't fail the test.
	EXPECT_GT(fast, 100) << "about 500 expected";

	ask(ZelControlRequestSlowHeartbeat);
	// Beats sent at the fast rate may still be on their way. They get time to arrive and are then
	// thrown away; counted below, they would push the slow figure over its upper bound.
	std::this_thread::sleep_for(100ms);
	runner.drainTelemetry();
	const int slow = countHeartbeats(runner, 2000ms);
	// Two seconds at two hertz give 4 beats; the bounds allow from half to double that.
	EXPECT_GE(slow, 2) << "about 4 expected";
	EXPECT_LE(slow, 8) << "about 4 expected";
	stopAndExpectCleanExit();
}

TEST_F(Program, ARunnerThatAnswersTheStopRequestedMessageIsAnsweredAfterTheFiniCallbacks)
{
	ASSERT_TRUE(start(false, {"ZEL_FIXTURE_FINI_CALLBACKS=2"}));
	// A heartbeat shows that the program is up and its telemetry arrives before the signal is
	// sent.
	ASSERT_TRUE(runner.waitForTelemetry([](const Message &message) { return message.type == ZelTelemetryStats; }, longWait));
	ASSERT_TRUE(runner.signal(SIGINT));
	auto stopRequested =
		runner.waitForTelemetry([](const Message &message) { return message.type == ZelTelemetryStopRequested; }, longWait);
	ASSERT_TRUE(stopRequested);
	EXPECT_TRUE(stopRequested->frames.empty());

	// Sent with ask and not stopAndExpectCleanExit, because the log has to be read between the
	// reply and the wait for the exit.
	auto reply = ask(ZelControlRequestCompositionStop, {int32_t(5), false});
	ASSERT_TRUE(reply);
	// The reply comes once the stop sequence has run: finalised, fini callbacks in order, cleaned up.
	const std::string log = runner.log();
	// A missing entry gives npos, the largest size_t, so the comparisons below fail if one of the
	// first three is absent. A missing zelCleanup would pass as the largest position, which is why
	// it has a check of its own.
	const size_t fini = log.find("zelInstanceFini"), first = log.find("fini callback 0"),
				 second = log.find("fini callback 1"), cleanup = log.find("zelCleanup");
	EXPECT_NE(cleanup, std::string::npos) << log;
	EXPECT_LT(fini, first);
	EXPECT_LT(first, second);
	EXPECT_LT(second, cleanup);
	EXPECT_NE(log.find("ZelHeap"), std::string::npos) << "the heap is reported before the reply";
	EXPECT_EQ(runner.wait(longWait), std::optional<int>(0)) << log;
}

TEST_F(Program, ASilentRunnerSeesTheProcessStopItself)
{
	ASSERT_TRUE(start(false));
	ASSERT_TRUE(runner.waitForTelemetry([](const Message &message) { return message.type == ZelTelemetryStats; }, longWait));
	ASSERT_TRUE(runner.signal(SIGINT));
	ASSERT_TRUE(runner.waitForTelemetry([](const Message &message) { return message.type == ZelTelemetryStopRequested; }, longWait));
	// No stop request is sent here, so the exit with 0 has to come from the program itself.
	EXPECT_EQ(runner.wait(longWait), std::optional<int>(0)) << runner.log();
	EXPECT_NE(runner.log().find("zelCleanup"), std::string::npos);
}

// A runner that subscribes to the stop request alone gets neither heartbeats nor event telemetry.
TEST_F(Program, ARunnerSubscribedToTheStopRequestGetsNothingElse)
{
	// Calls startProgram directly because start has no parameter for the telemetry types.
	ASSERT_TRUE(startProgram(ZEL_FIXTURE_PROGRAM, false, {}, {ZelTelemetryStopRequested}));
	// The request is still answered, as ask checks, but the runner's narrower subscription has to
	// keep the event messages out.
	ask(ZelControlRequestEventTelemetrySubscribe);
	// At the full rate, about 300 heartbeats would fall into this time.
	const auto until = std::chrono::steady_clock::now() + 300ms;
	while (std::chrono::steady_clock::now() < until)
	{
		auto message = runner.receiveTelemetry(10ms);
		// The streamed part is evaluated only when the check fails, that is when there is a
		// message, so the dereference never meets an empty optional.
		EXPECT_FALSE(message) << telemetryName(message->type);
	}
	ASSERT_TRUE(runner.signal(SIGINT));
	// With nothing else subscribed, the very next message must be the stop request.
	auto message = runner.receiveTelemetry(longWait);
	ASSERT_TRUE(message);
	EXPECT_EQ(message->type, ZelTelemetryStopRequested);
	EXPECT_EQ(runner.wait(longWait), std::optional<int>(0)) << runner.log();
}

TEST_F(Program, ClosingTheRunnerPipeStopsWithoutAStopRequestedMessage)
{
	ASSERT_TRUE(start(false));
	ASSERT_TRUE(runner.waitForTelemetry([](const Message &message) { return message.type == ZelTelemetryStats; }, longWait));
	runner.closePipe();
	bool sawStopRequested = false;
	// A wait of 0 ms only polls for the exit, so telemetry is read for as long as the process
	// lives and a stop-requested message would be noticed.
	while (!runner.wait(0ms))
	{
		auto message = runner.receiveTelemetry(10ms);
		sawStopRequested = sawStopRequested || (message && message->type == ZelTelemetryStopRequested);
	}
	EXPECT_FALSE(sawStopRequested);
	// Asks again after the loop has already seen the exit, so the runner has to keep the status.
	EXPECT_EQ(runner.wait(0ms), std::optional<int>(0)) << runner.log();
	EXPECT_NE(runner.log().find("zelCleanup"), std::string::npos);
}

TEST_F(Program, AStopWithANegativeTimeOutStillRepliesAfterTheStopButReportsNoHeap)
{
	ASSERT_TRUE(start(true));
	auto reply = ask(ZelControlRequestCompositionStop, {int32_t(-1), false});
	ASSERT_TRUE(reply);
	// Read straight after the reply and before the wait for the exit, which shows that the reply
	// follows the cleanup.
	EXPECT_NE(runner.log().find("zelCleanup"), std::string::npos);
	EXPECT_EQ(runner.log().find("ZelHeap"), std::string::npos);
	EXPECT_EQ(runner.wait(longWait), std::optional<int>(0));
}

TEST_F(Program, AReplacingStopSkipsTheFiniCallbacks)
{
	ASSERT_TRUE(start(true, {"ZEL_FIXTURE_FINI_CALLBACKS=1"}));
	// The second argument marks the stop as a replacing one; the fixture has a fini callback
	// registered that must leave no trace in the log.
	ASSERT_TRUE(ask(ZelControlRequestCompositionStop, {int32_t(5), true}));
	EXPECT_NE(runner.log().find("zelCleanup"), std::string::npos);
	EXPECT_EQ(runner.log().find("fini callback"), std::string::npos);
	EXPECT_EQ(runner.wait(longWait), std::optional<int>(0));
}

TEST_F(Program, AStopThatHangsIsAnsweredAndForceQuitByTheWatchdog)
{
	// The fixture hangs in zelCleanup, so the stop sequence can't finish and the one-second
	// time-out below has to run out.
	ASSERT_TRUE(start(false, {"ZEL_FIXTURE_HANG=zelCleanup"}));
	auto reply = ask(ZelControlRequestCompositionStop, {int32_t(1), false});
	ASSERT_TRUE(reply);
	EXPECT_TRUE(reply->frames.empty());
	// The runner reports death by a signal as 128 plus its number: SIGKILL is 9, so 137.
	EXPECT_EQ(runner.wait(longWait), std::optional<int>(128 + SIGKILL));
	EXPECT_NE(runner.log().find("Warning: Waited 1 seconds for the composition to cleanly shut down, but it's still "
								"running. Now I'm force-quitting it."),
			  std::string::npos)
		<< runner.log();
}

TEST_F(Program, BadRequestsAreAnsweredAndTheNextRequestStillWorks)
{
	ASSERT_TRUE(start(true));
	// The four bytes of the integer in this machine's own order.
	auto bytes = [](int32_t value) { return std::string(reinterpret_cast<const char *>(&value), sizeof value); };
	// Texts are sent with their terminating zero, so text("") is one zero byte, not an empty
	// frame.
	auto text = [](const std::string &value) { return value + std::string(1, '\0'); };
	const struct
	{
		const char *what;
		std::vector<std::string> frames;
		// A reply repeats the request's type even if that is unknown, such as 28 or -3; a type
		// frame too short to read gives -1.
		int replyType;
		std::vector<std::string> replyFrames;
	} cases[] = {
		{"type above 27", {bytes(28), text("x")}, 28, {}},
		{"negative type", {bytes(-3)}, -3, {}},
		{"short type frame", {"\x04\x00"}, -1, {}},
		{"missing frame", {bytes(4), "\x01"}, 4, {}},
		{"missing frames", {bytes(3)}, 3, {}},
		{"extra frames", {bytes(6), text("Calculate__value"), text("more"), "x"}, 6, {}},
		{"oversized bool", {bytes(5), "\x01\x01\x01", text("Calculate__value")}, 5, {}},
		{"oversized int", {bytes(0), bytes(1) + bytes(1), "\x00"}, 0, {}},
		{"empty int", {bytes(0), "", "\x00"}, 0, {}},
		{"null port identifier", {bytes(6), ""}, 6, {text("")}},
		{"null port to subscribe", {bytes(20), ""}, 20, {text("")}},
		{"null port to set", {bytes(3), "", text("1")}, 3, {}},
		{"null value to set", {bytes(3), text("Calculate__value"), ""}, 3, {}},
		{"unterminated port", {bytes(6), "Calculate__value"}, 6, {text("0")}},
	};
	for (const auto &test : cases)
	{
		auto reply = runner.requestRaw(test.frames, longWait);
		ASSERT_TRUE(reply) << test.what;
		EXPECT_EQ(reply->type, test.replyType) << test.what;
		EXPECT_EQ(reply->frames, test.replyFrames) << test.what;
		// Shows two things after each case: the program still answers, and the malformed set
		// requests left the value alone.
		EXPECT_EQ(value("Calculate__value"), "0") << "after " << test.what;
	}
	EXPECT_NE(runner.log().find("Couldn't handle control request 28: the request type is unknown."), std::string::npos);
	EXPECT_NE(runner.log().find("Couldn't handle control request 4: a frame is missing."), std::string::npos);
	stopAndExpectCleanExit();
}

TEST_F(Program, TheSocketFilesArePrivateToTheirUser)
{
	ASSERT_TRUE(start(true));
	ASSERT_TRUE(ask(ZelControlRequestAllTelemetrySubscribe));
	for (const char *name : {"/control", "/telemetry"})
	{
		struct stat status;
		ASSERT_EQ(stat((runner.folder() + name).c_str(), &status), 0) << name;
		EXPECT_TRUE(S_ISSOCK(status.st_mode));
		// The mask keeps the permission bits of group and others: mode 0700 leaves 0, while 0755
		// would leave 055 and fail.
		EXPECT_EQ(status.st_mode & 077, 0u) << name;
	}
	stopAndExpectCleanExit();
}

// A TCP port on 127.0.0.1 that this process holds, so that nobody else can bind it.
class HeldPort
{
public:
	HeldPort()
	{
		// The member named socket hides the function inside this class, hence the leading colons.
		socket = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in address = {};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t length = sizeof address;
		// The address asks for port 0, so the system picks a free one and getsockname tells which.
		// If any of the three calls fails, port stays 0, which the test checks for.
		if (bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && listen(socket, 1) == 0 &&
			getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
			port = ntohs(address.sin_port);
	}
	~HeldPort() { close(socket); }
	int socket = -1;
	int port = 0;
};

TEST(ProgramSockets, ASocketThatCannotBeBoundIsReportedAndTheProcessEndsCleanly)
{
	// Has to outlive the loop: its destructor closes the socket and would free the port for the
	// program to bind.
	HeldPort held;
	ASSERT_NE(held.port, 0);
	const std::string busy = "tcp://127.0.0.1:" + std::to_string(held.port);
	const struct
	{
		// The cases with a missing folder end their message at the colon and leave the system's
		// reason unchecked; those with the busy port include it.
		std::string control, telemetry, message;
	} cases[] = {
		{"ipc:///nonexistent-folder/control", "",
		 "The composition couldn't start because it couldn't establish communication to be controlled by the runner : "},
		{"", "ipc:///nonexistent-folder/telemetry",
		 "The composition couldn't start because it couldn't establish communication to be listened to by the runner : "},
		{busy, "", "The composition couldn't start because it couldn't establish communication to be controlled by the "
				   "runner : Address already in use"},
		{"", busy, "The composition couldn't start because it couldn't establish communication to be listened to by the "
				   "runner : Address already in use"},
	};
	for (const auto &test : cases)
	{
		// Each case ends its program, so each needs a new runner.
		Runner runner;
		Options options;
		options.program = ZEL_FIXTURE_PROGRAM;
		options.controlEndpoint = test.control;
		options.telemetryEndpoint = test.telemetry;
		ASSERT_TRUE(runner.start(options));
		const std::optional<int> status = runner.wait(longWait);
		ASSERT_TRUE(status) << "the process keeps running after " << test.message;
		EXPECT_NE(*status, 0);
		// Statuses from 128 up stand for death by a signal, so a crash while giving up would fail
		// here.
		EXPECT_LT(*status, 128) << "it ends cleanly, not by a signal";
		EXPECT_NE(runner.log().find(test.message), std::string::npos) << runner.log();
	}
}

}

namespace {

// Runs the runner tool on the fixture program; what it printed and whether it ended with 0.
std::pair<std::string, bool> runTool(const std::string &requests)
{
	// The shell splits the requests into words, so they are written as on a command line. The
	// tool's error output is dropped to leave only what it prints as replies.
	const std::string command = std::string(ZEL_RUNNER_TOOL) + " " + requests + " -- " + ZEL_FIXTURE_PROGRAM + " 2>/dev/null";
	FILE *output = popen(command.c_str(), "r");
	if (!output)
		return {"(no tool)", false};
	std::string printed;
	char buffer[256];
	// Lines longer than 255 characters arrive in pieces and are joined again. Reading to the end
	// before pclose also keeps the tool from blocking on a full pipe.
	while (fgets(buffer, sizeof buffer, output))
		printed += buffer;
	// pclose waits for the command and returns a wait status, not an exit code, so it has to be
	// unpacked; an end by a signal counts as failure.
	const int status = pclose(output);
	return {printed, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// The command-line tool as the run script uses it: requests in, replies out, a clean stop.
TEST(RunnerTool, SendsTheRequestsPrintsTheRepliesAndStopsTheProgram)
{
	// Each reply is one line: the request's name, then a tab and the JSON text if it holds a
	// value. The last line comes from the stop that --exit sends.
	EXPECT_EQ(runTool("--pause input-port-value-modify Calculate__value 12 input-port-value-retrieve false"
					  " Calculate__value input-port-summary-retrieve --null composition-unpause --exit"),
			  std::make_pair(std::string("input-port-value-modify\n"
										 "input-port-value-retrieve\t\"12\"\n"
										 "input-port-summary-retrieve\t\"\"\n"
										 "composition-unpause\n"
										 "composition-stop\n"),
							 true));
}

// Its wait for a value: until the value, at most a while, or not at all for a port without data.
TEST(RunnerTool, WaitsForAPortValue)
{
	// The value is 12 throughout. The first wait matches, the second finds a port without a value,
	// and the third waits for 13 until its 0.3 seconds are over and prints the value it last saw.
	EXPECT_EQ(runTool("--pause input-port-value-modify Calculate__value 12 wait-for-value Calculate__value 12 20"
					  " wait-for-value Calculate__refresh x 20 wait-for-value Calculate__value 13 0.3 --exit"),
			  std::make_pair(std::string("input-port-value-modify\n"
										 "wait-for-value\tmatched\t\"12\"\n"
										 "wait-for-value\tno-value\tnull\n"
										 "wait-for-value\ttimed-out\t\"12\"\n"
										 "composition-stop\n"),
							 true));
}

// The heartbeat reaches the tool only with --heartbeat, and then at its full rate; --telemetry
// alone prints the other messages but never a stats one.
TEST(RunnerTool, PrintsTheHeartbeatOnlyWhenAskedAndThenUnslowed)
{
	const auto [beating, beatingEnded] = runTool("--heartbeat sleep 0.5 --exit");
	EXPECT_TRUE(beatingEnded);
	EXPECT_GT(occurrences(beating, "telemetry\tstats"), 100u) << "about 500 expected";

	const auto [quiet, quietEnded] = runTool("--telemetry sleep 0.5 --exit");
	EXPECT_TRUE(quietEnded);
	EXPECT_EQ(occurrences(quiet, "telemetry\tstats"), 0u) << quiet;
	// The line for the stop proves that the tool ran to its end, so the count of 0 above doesn't
	// come from empty output.
	EXPECT_NE(quiet.find("composition-stop"), std::string::npos) << quiet;
}

}
