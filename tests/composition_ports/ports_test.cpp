/* The composition's ports as a runner sees them in a paused photo wall: what the set-up stored in
 * each of them, what a set stores and reports, the makers it re-runs, and the trigger and published
 * requests that the composition answers itself. */
#include "composition/graph.h"
#include "tests/runner/program_fixture.h"

#include <json-c/json.h>

#include <string>
#include <vector>

namespace
{
using namespace zel::composition;

class PausedWall : public ProgramTest
{
protected:
	void SetUp() override { ASSERT_TRUE(startProgram(ZEL_PHOTOWALL_PROGRAM, true)); }
	void TearDown() override
	{
		ask(ZelControlRequestCompositionStop, {int32_t(10), false});
		EXPECT_EQ(runner.wait(longWait), 0);
		EXPECT_NE(runner.log().find("ZelHeap: 0 live objects"), std::string::npos) << runner.log();
		ProgramTest::TearDown();
	}

	std::optional<std::string> reply(int type, std::vector<Argument> arguments)
	{
		std::optional<Message> message = ask(type, std::move(arguments));
		return message ? message->text(0) : std::nullopt;
	}
	std::optional<std::string> json(const std::string &port) { return reply(ZelControlRequestInputPortValueRetrieve, {false, port}); }
	std::optional<std::string> summary(const std::string &port) { return reply(ZelControlRequestInputPortSummaryRetrieve, {port}); }

	// All telemetry, once the first heartbeat shows that messages reach the runner.
	void subscribeToAllTelemetry()
	{
		ask(ZelControlRequestAllTelemetrySubscribe);
		EXPECT_TRUE(runner.waitForTelemetry([](const Message &message) { return message.type == ZelTelemetryStats; }, longWait));
	}

	// The telemetry of one request, as lines, once the program has answered it.
	std::vector<std::string> telemetryOf(int type, std::vector<Argument> arguments)
	{
		runner.drainTelemetry();
		ask(type, std::move(arguments));
		std::vector<std::string> lines;
		for (auto quiet = std::chrono::steady_clock::now() + 500ms; std::chrono::steady_clock::now() < quiet;)
			if (std::optional<Message> message = runner.receiveTelemetry(100ms); message && message->type != ZelTelemetryStats)
			{
				lines.push_back(describe(*message, true));
				quiet = std::chrono::steady_clock::now() + 500ms;
			}
		return lines;
	}
};

TEST_F(PausedWall, EveryDataPortHoldsJsonAndASummaryAndEveryEventPortHoldsNothing)
{
	for (const Port &port : ports)
	{
		SCOPED_TRACE(port.identifier);
		std::optional<std::string> value = json(port.identifier);
		std::optional<std::string> text = summary(port.identifier);
		// The runner reads a port without data as an empty text.
		if (!hasBuffer(port))
		{
			EXPECT_EQ(value.value_or(""), "");
			EXPECT_EQ(text.value_or(""), "");
			continue;
		}
		ASSERT_TRUE(value && !value->empty());
		json_tokener *tokener = json_tokener_new();
		json_object *parsed = json_tokener_parse_ex(tokener, value->c_str(), int(value->size()) + 1);
		EXPECT_EQ(json_tokener_get_error(tokener), json_tokener_success) << *value;
		json_object_put(parsed);
		json_tokener_free(tokener);
		EXPECT_TRUE(text && !text->empty());
	}
}

// What the initial literals and the start-up runs of the makers leave in the ports.
TEST_F(PausedWall, PortsHoldTheirInitialValuesAndTheStartUpRunsResults)
{
	struct Expected
	{
		const char *port, *json, *summary;
	};
	const std::string url = std::string("\"https:\\/\\/") + ZEL_FEED_HOST + "\\/popular.rss?\"";
	const Expected table[] = {
		{"CountWithinRange2__maximum", "15", "15"},
		{"CountWithinRange2__setCount", "0", "0"},
		{"CountWithinRange2__wrapMode", "\"saturate\"", "Saturate"},
		{"ChangeMouseCursor__cursor", "\"none\"", nullptr},
		{"FetchRSSItems__url", url.c_str(), nullptr},
		{"GetScreenValues__screen", "{\"type\":\"active\"}", "The screen with the active window."},
		{"ResizeImage__image", "null", "(no image)"},
		{"Enqueue2__list", "[]", "(empty list)"},
		{"ArrangeLayersInGrid__center", "{\"x\":0,\"y\":0}", "0, 0"},
		{"RenderLayersToWindow__showedWindow", "null", "(no window)"},
		{"RenderLayersToWindow__requestedFrame", "0", "0"},
		// Start-up runs: MakeList12's keys reach MakeDictionary4, which has not run again since
		// run 1, so Calculate2 still holds the dictionary of empty lists.
		{"MakeDictionary4__keys", "[\"PixW\"]", "List containing 1 item: <ul><li><code>PixW</code></li></ul>"},
		{"Calculate2__values", "{\"keys\":[],\"values\":[]}", nullptr},
		{"Calculate__values", "{\"keys\":[],\"values\":[]}", "<ul><li>Keys: (empty list)</li><li>Values: (empty list)</li></ul>"},
		{"RenderLayersToWindow__setWindowProperties", "[{},{}]", nullptr},
		{"RenderLayersToWindow__layers", "[{\"type\":\"empty\",\"transform\":\"identity\"}]", nullptr},
	};
	for (const Expected &row : table)
	{
		SCOPED_TRACE(row.port);
		EXPECT_EQ(json(row.port).value_or("(null)"), row.json);
		if (row.summary)
		{
			EXPECT_EQ(summary(row.port).value_or("(null)"), row.summary);
		}
	}
	EXPECT_EQ(json("Nope__port").value_or(""), "");
}

TEST_F(PausedWall, SetsStoreTheValueRerunTheMakersAndReportInOrder)
{
	subscribeToAllTelemetry();
	EXPECT_EQ(telemetryOf(ZelControlRequestInputPortValueModify, {std::string("FetchRSSItems__url"),
																	std::string("\"https://127.0.0.1:9/feed\"")}),
			  (std::vector<std::string>{
				  "input-ports-updated\t\"FetchRSSItems__url\"\tfalse\ttrue\t\"<code>https://127.0.0.1:9/feed</code>\""}));
	EXPECT_EQ(json("FetchRSSItems__url").value_or(""), R"("https:\/\/127.0.0.1:9\/feed")");

	const std::string list = "List containing 1 item: <ul><li><code>Wide</code></li></ul>";
	EXPECT_EQ(telemetryOf(ZelControlRequestInputPortValueModify, {std::string("MakeList12__1"), std::string("\"Wide\"")}),
			  (std::vector<std::string>{
				  "node-execution-started\t\"MakeList12\"",
				  "node-execution-finished\t\"MakeList12\"",
				  "output-ports-updated\t\"MakeList12__list\"\ttrue\t\"" + list + "\"",
				  "input-ports-updated\t\"MakeDictionary4__keys\"\ttrue\ttrue\t\"" + list + "\"",
				  "input-ports-updated\t\"MakeList12__1\"\tfalse\ttrue\t\"<code>Wide</code>\"",
			  }));
	EXPECT_EQ(json("MakeDictionary4__keys").value_or(""), "[\"Wide\"]");

	// A set of a maker's own output is replaced at once by the maker's new run.
	ask(ZelControlRequestInputPortValueModify, {std::string("MakeList5__list"), std::string("[1,2]")});
	EXPECT_EQ(json("MakeList5__list").value_or(""), "[]");

	// Text that is not JSON stores what the type makes of nothing, and no maker runs for it.
	EXPECT_EQ(telemetryOf(ZelControlRequestInputPortValueModify,
						  {std::string("CountWithinRange2__maximum"), std::string("not json")}),
			  (std::vector<std::string>{"input-ports-updated\t\"CountWithinRange2__maximum\"\tfalse\ttrue\t\"0\""}));
}

TEST_F(PausedWall, TheCompositionAnswersTriggerAndPublishedRequestsItself)
{
	// A port that is no trigger fires nothing; the frame trigger fires with its port's value and,
	// paused, its event is discarded without reaching the port.
	subscribeToAllTelemetry();
	EXPECT_TRUE(telemetryOf(ZelControlRequestTriggerPortFireEvent, {std::string("FetchRSSItems__url")}).empty());
	EXPECT_TRUE(telemetryOf(ZelControlRequestTriggerPortFireEvent, {std::string("RenderLayersToWindow__requestedFrame")}).empty());
	EXPECT_EQ(json("RenderLayersToWindow__requestedFrame").value_or(""), "0");

	for (int request : {ZelControlRequestPublishedInputPortNamesRetrieve, ZelControlRequestPublishedOutputPortNamesRetrieve,
						ZelControlRequestPublishedInputPortTypesRetrieve, ZelControlRequestPublishedOutputPortDetailsRetrieve})
	{
		std::optional<Message> message = ask(request);
		ASSERT_TRUE(message);
		EXPECT_TRUE(message->frames.empty());
	}
	EXPECT_EQ(reply(ZelControlRequestPublishedOutputPortValueRetrieve, {false, std::string("anything")}).value_or(""), "");
}
} // namespace
