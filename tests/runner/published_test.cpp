/* The runner protocol against a program whose composition publishes ports: the published-port
 * requests, the enumeration menu, and telemetry that a composition sends while the runner
 * subscribes and unsubscribes. */
#include "tests/runner/program_fixture.h"

namespace {

class Publishing : public ProgramTest
{
protected:
	// Returns once the telemetry subscription is live, so that no message is missed after it.
	bool start()
	{
		return startProgram(ZEL_PUBLISHING_PROGRAM, false) &&
			   runner.waitForTelemetry([](const Message &message) { return message.type == ZelTelemetryStats; }, longWait);
	}

	std::vector<std::string> texts(int type)
	{
		std::vector<std::string> result;
		if (auto reply = ask(type))
			for (size_t i = 0; i < reply->frames.size(); ++i)
				result.push_back(textOf(reply, i));
		return result;
	}

	// Telemetry other than the heartbeat, up to the next published-output message (which a
	// published input event makes the composition send), that one left out.
	std::vector<std::string> telemetryUntilFired()
	{
		ask(ZelControlRequestPublishedInputPortFireEvent, {std::string("mode")});
		std::vector<std::string> lines;
		for (auto deadline = std::chrono::steady_clock::now() + longWait; std::chrono::steady_clock::now() < deadline;)
		{
			auto message = runner.receiveTelemetry(100ms);
			if (!message)
				continue;
			if (message->type == ZelTelemetryPublishedOutputPortsUpdated)
				return lines;
			if (message->type != ZelTelemetryStats)
				lines.push_back(describe(*message, true));
		}
		ADD_FAILURE() << "no published output telemetry";
		return lines;
	}
};

TEST_F(Publishing, PublishedPortsAreListedWithTheirTypesAndDetails)
{
	ASSERT_TRUE(start());
	EXPECT_EQ(texts(ZelControlRequestPublishedInputPortNamesRetrieve), (std::vector<std::string>{"mode", "count", "broken"}));
	EXPECT_EQ(texts(ZelControlRequestPublishedInputPortTypesRetrieve),
			  (std::vector<std::string>{"ZelRunnerTestChoice", "ZelInteger", "ZelRunnerTestChoice"}));
	EXPECT_EQ(texts(ZelControlRequestPublishedOutputPortNamesRetrieve), std::vector<std::string>{"fired"});
	EXPECT_EQ(texts(ZelControlRequestPublishedOutputPortTypesRetrieve), std::vector<std::string>{"ZelInteger"});
	EXPECT_EQ(texts(ZelControlRequestPublishedOutputPortDetailsRetrieve), std::vector<std::string>{"{}"});
	// The enumeration port gets its menu; a port of another type, or with details that are not
	// JSON, gets its details as given.
	EXPECT_EQ(texts(ZelControlRequestPublishedInputPortDetailsRetrieve),
			  (std::vector<std::string>{
				  R"({ "default": "first", "menuItems": [ { "value": "first", "name": "First" }, { "value": "second", "name": "Second" } ] })",
				  R"({"default":0})", "not json"}));
	stopAndExpectCleanExit();
}

TEST_F(Publishing, PublishedValuesAreSetReadAndFired)
{
	ASSERT_TRUE(start());
	ask(ZelControlRequestPublishedInputPortValueModify, {std::string("mode"), std::string("\"second\"")});
	EXPECT_EQ(textOf(ask(ZelControlRequestPublishedInputPortValueRetrieve, {false, std::string("mode")})), "\"second\"");
	EXPECT_EQ(textOf(ask(ZelControlRequestPublishedInputPortValueRetrieve, {true, std::string("mode")})),
			  "{\"interprocess\":\"second\"}");
	EXPECT_EQ(textOf(ask(ZelControlRequestPublishedInputPortValueRetrieve, {false, std::string("nothing")})), "");

	ask(ZelControlRequestPublishedInputPortFireEvent, {std::string("count")});
	ask(ZelControlRequestPublishedInputPortFireEvent, {std::string("mode")});
	EXPECT_EQ(textOf(ask(ZelControlRequestPublishedOutputPortValueRetrieve, {false, std::string("fired")})), "2");
	stopAndExpectCleanExit();
}

TEST_F(Publishing, TelemetryFollowsTheRunnersSubscriptions)
{
	ASSERT_TRUE(start());
	auto setValue = [this](const char *value) {
		ask(ZelControlRequestInputPortValueModify, {std::string("Node__value"), std::string(value)});
	};
	auto fire = [this] { ask(ZelControlRequestTriggerPortFireEvent, {std::string("Node__fire")}); };
	// Published outputs always go out; the rest waits to be asked for.
	setValue("1");
	fire();
	EXPECT_EQ(telemetryUntilFired(), std::vector<std::string>{});

	ask(ZelControlRequestEventTelemetrySubscribe);
	setValue("5");
	fire();
	EXPECT_EQ(telemetryUntilFired(), (std::vector<std::string>{
										 "input-ports-updated\t\"Node__value\"\tfalse\ttrue\t\"\"",
										 "node-execution-started\t\"Node\"",
										 "node-execution-finished\t\"Node\"",
										 "output-ports-updated\t\"Node__value\"\ttrue\t\"\"",
									 }));

	ask(ZelControlRequestEventTelemetryUnsubscribe);
	EXPECT_EQ(textOf(ask(ZelControlRequestInputPortTelemetrySubscribe, {std::string("Node__value")})), "6");
	setValue("7");
	fire();
	EXPECT_EQ(telemetryUntilFired(), (std::vector<std::string>{
										 "input-ports-updated\t\"Node__value\"\tfalse\ttrue\t\"7\"",
										 "output-ports-updated\t\"Node__value\"\ttrue\t\"8\"",
									 }));

	ask(ZelControlRequestOutputPortTelemetryUnsubscribe, {std::string("Node__value")});
	ask(ZelControlRequestAllTelemetrySubscribe);
	fire();
	EXPECT_EQ(telemetryUntilFired(), (std::vector<std::string>{
										 "node-execution-started\t\"Node\"",
										 "node-execution-finished\t\"Node\"",
										 "output-ports-updated\t\"Node__value\"\ttrue\t\"9\"",
									 }));

	ask(ZelControlRequestAllTelemetryUnsubscribe);
	fire();
	EXPECT_EQ(telemetryUntilFired(), std::vector<std::string>{});
	stopAndExpectCleanExit();
}

}
