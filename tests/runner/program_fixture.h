/* What the protocol tests against a program share: a program started under a runner client for
 * each test, requests checked for their reply type, and waits on the program's log. */
#ifndef ZEL_TESTS_RUNNER_PROGRAM_FIXTURE_H
#define ZEL_TESTS_RUNNER_PROGRAM_FIXTURE_H

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/runner_client.h"

using namespace zel::runner;
using namespace std::chrono_literals;

inline const Milliseconds longWait = 20s;

inline size_t occurrences(const std::string &text, const std::string &part)
{
	size_t count = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		++count;
	return count;
}

inline std::string textOf(const std::optional<Message> &message, size_t i = 0)
{
	if (!message)
		return "(no reply)";
	auto text = message->text(i);
	return text ? *text : "(not a text)";
}

// A program started under a runner for one test; its log may hold no sanitizer report.
class ProgramTest : public testing::Test
{
protected:
	void TearDown() override { EXPECT_EQ(runner.log().find("Sanitizer"), std::string::npos) << runner.log(); }

	bool startProgram(const char *program, bool isPaused, const std::vector<std::string> &environment = {},
					  const std::vector<int> &telemetryTypes = {})
	{
		Options options;
		options.program = program;
		options.isPaused = isPaused;
		options.environment = environment;
		options.telemetryTypes = telemetryTypes;
		std::string error;
		const bool isStarted = runner.start(options, &error);
		EXPECT_TRUE(isStarted) << error;
		return isStarted;
	}

	std::optional<Message> ask(int type, std::vector<Argument> arguments = {})
	{
		std::optional<Message> reply = runner.request(type, arguments, longWait);
		EXPECT_TRUE(reply) << ZelControlRequests[type].name;
		if (reply)
		{
			EXPECT_EQ(reply->type, type);
		}
		return reply;
	}

	std::string value(const std::string &port, bool isInterprocess = false)
	{
		return textOf(ask(ZelControlRequestInputPortValueRetrieve, {isInterprocess, port}));
	}

	// Polls the log until it holds `part` `count` times.
	bool waitForLog(const std::string &part, size_t count = 1)
	{
		for (auto deadline = std::chrono::steady_clock::now() + longWait; std::chrono::steady_clock::now() < deadline;)
		{
			if (occurrences(runner.log(), part) >= count)
				return true;
			std::this_thread::sleep_for(10ms);
		}
		return false;
	}

	void stopAndExpectCleanExit(int timeout = 5)
	{
		auto reply = ask(ZelControlRequestCompositionStop, {int32_t(timeout), false});
		if (reply)
		{
			EXPECT_TRUE(reply->frames.empty());
		}
		EXPECT_EQ(runner.wait(longWait), std::optional<int>(0)) << runner.log();
	}

	Runner runner;
};

#endif
