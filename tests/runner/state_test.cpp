/* The runtime's side of the protocol without a runner: the telemetry subscription state that a
 * host carries over, the senders while unconnected, and the enumeration menus of published ports. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/control.h"
#include "runtime/telemetry.h"
#include "tests/runner/test_choice.h"

namespace {

// Checks the runtime's telemetry state and menu functions by direct calls, with no socket open.
// The two flags and the set of subscribed ports are process-wide, so the fixture resets them
// before and after its tests, which then read the state back as serialized text or through
// zelShouldSendPortDataTelemetry. The menu tests need no fixture. The helper taken frees a
// returned C string after copying it, and turns null into "(null)" so that a missing result fails
// a comparison instead of crashing.
std::string taken(char *text)
{
	std::string copy = text ? text : "(null)";
	free(text);
	return copy;
}

class TelemetryState : public testing::Test
{
protected:
	void SetUp() override { clear(); }
	void TearDown() override { clear(); }
	static void clear()
	{
		isSendingAllTelemetry = false;
		isSendingEventTelemetry = false;
		// These are the ports that the tests below subscribe; one that subscribes another name has
		// to add it here, or it stays subscribed for later tests.
		for (const char *port : {"A__a", "B__b", "C__c"})
			zelTelemetryUnsubscribe(port);
	}
};

TEST_F(TelemetryState, NothingSubscribedIsBothFlagsFalseAndNoPorts)
{
	EXPECT_EQ(taken(zelSerializeTelemetryState()),
			  R"({"isSendingAllTelemetry":false,"isSendingEventTelemetry":false,"portsSendingDataTelemetry":[]})");
}

TEST_F(TelemetryState, UnserializingAddsToTheSubscriptionsAndSetsThePresentFlags)
{
	zelTelemetrySubscribe("C__c");
	// C__c stays from before, the number 3 is skipped, the repeated B__b counts once, and the flag
	// missing from the text keeps its value. The ports come out sorted.
	zelUnserializeTelemetryState(R"({"isSendingEventTelemetry":true,"portsSendingDataTelemetry":["B__b",3,"A__a","B__b"]})");
	EXPECT_EQ(taken(zelSerializeTelemetryState()),
			  R"({"isSendingAllTelemetry":false,"isSendingEventTelemetry":true,"portsSendingDataTelemetry":["A__a","B__b","C__c"]})");

	// A carried-over state survives the trip through its own text.
	char *text = zelSerializeTelemetryState();
	clear();
	zelUnserializeTelemetryState(text);
	// The call to taken frees the new string, not text, which therefore needs its own free.
	EXPECT_EQ(taken(zelSerializeTelemetryState()), text);
	free(text);
}

TEST_F(TelemetryState, TextThatIsNotAStateChangesNothing)
{
	zelTelemetrySubscribe("A__a");
	const std::string before = taken(zelSerializeTelemetryState());
	// A subscribed port is in place beforehand, so input that wrongly cleared the set would show
	// up too.
	for (const char *text : {(const char *)nullptr, "", "{", "[true]", "\"isSendingAllTelemetry\"", "{\"portsSendingDataTelemetry\":7}"})
	{
		zelUnserializeTelemetryState(text);
		EXPECT_EQ(taken(zelSerializeTelemetryState()), before) << (text ? text : "null");
	}
}

TEST_F(TelemetryState, PortDataIsSentForSubscribedPortsOrAllTelemetry)
{
	EXPECT_FALSE(zelShouldSendPortDataTelemetry("A__a"));
	EXPECT_FALSE(zelShouldSendPortDataTelemetry(nullptr));
	zelTelemetrySubscribe("A__a");
	zelTelemetrySubscribe("A__a");
	EXPECT_TRUE(zelShouldSendPortDataTelemetry("A__a"));
	EXPECT_FALSE(zelShouldSendPortDataTelemetry("B__b"));
	// Event telemetry alone does not open the data of an unsubscribed port.
	isSendingEventTelemetry = true;
	EXPECT_FALSE(zelShouldSendPortDataTelemetry("B__b"));
	isSendingAllTelemetry = true;
	EXPECT_TRUE(zelShouldSendPortDataTelemetry("B__b"));
	isSendingAllTelemetry = false;
	zelTelemetryUnsubscribe("A__a");
	zelTelemetryUnsubscribe("A__a");
	EXPECT_FALSE(zelShouldSendPortDataTelemetry("A__a"));
}

TEST_F(TelemetryState, SendersWithoutAConnectionDoNothing)
{
	// With this flag on, no missing subscription can be what holds the messages back. There is
	// nothing to compare: the test passes if the calls return.
	isSendingAllTelemetry = true;
	sendNodeExecutionStarted("A");
	sendNodeExecutionFinished("A");
	sendInputPortsUpdated("A__a", true, true, "summary");
	sendOutputPortsUpdated("A__a", true, nullptr);
	sendPublishedOutputPortsUpdated("out", true, nullptr);
	sendEventDropped("A__a");
	sendError("message");
}

TEST(EnumerationMenus, AnEnumerationPortGetsItsKeyValuesAsMenuItems)
{
	// The menuItems already in the details are replaced, not extended.
	EXPECT_EQ(taken(ZelRuntime_mergeEnumDetails("ZelRunnerTestChoice", R"({"default":"second","menuItems":[1]})")),
			  R"({ "default": "second", "menuItems": [ { "value": "first", "name": "First" }, { "value": "second", "name": "Second" } ] })");
	EXPECT_EQ(zelRunnerTestChoiceLiveLists(), 0);
}

TEST(EnumerationMenus, OtherPortsGetNoMenu)
{
	// The first three cases vary the details under a known type, the last three vary the type
	// under valid details, so each null result has one cause.
	const struct
	{
		const char *type;
		const char *details;
	} cases[] = {
		{"ZelRunnerTestChoice", "not json"},
		{"ZelRunnerTestChoice", "[1, 2]"},
		{"ZelRunnerTestChoice", nullptr},
		{"ZelNoSuchType", "{}"},
		{"", "{}"},
		{nullptr, "{}"},
	};
	for (const auto &test : cases)
		EXPECT_EQ(ZelRuntime_mergeEnumDetails(test.type, test.details), nullptr)
			<< (test.type ? test.type : "null") << " " << (test.details ? test.details : "null");
}

}
