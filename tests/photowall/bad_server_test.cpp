/* The photo wall against image hosts that answer badly, from the kit's HTTPS server: a photo whose
 * body never ends, and photos whose bodies stall. The wall's memory stays bounded, the walk goes on
 * past the endless photo, and a pause or stop gives up what is in flight, so the pause answers and
 * the program ends by itself rather than by its watchdog's kill. */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/photowall/wall_ports.h"
#include "tests/shell/xvfb.h"
#include "tools/runner_client.h"
#include "zel_test_kit.h"

using namespace zel::runner;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const Milliseconds requestLimit = 20s;
// Only keeps a broken program from hanging the test.
const Milliseconds walkLimit = 90s;
// Far above the wall's own peak (a few hundred MiB, more under the sanitizers) plus one bounded
// response; an unbounded one passes it within seconds.
const double memoryLimitMiB = 1536;
const int photos = 6;

std::string photoPath(int photo)
{
	return "/photo-" + std::to_string(photo) + ".jpg";
}

// A "VmHWM" (peak) or "VmRSS" line of the process's status, in MiB; 0 once it has ended.
double memoryMiB(pid_t pid, const std::string &key)
{
	std::ifstream file("/proc/" + std::to_string(pid) + "/status");
	for (std::string line; std::getline(file, line);)
		if (line.rfind(key + ":", 0) == 0)
			return double(atol(line.c_str() + key.size() + 1)) / 1024;
	return 0;
}

class BadImageHost : public testing::Test
{
protected:
	void start(const zelkit::BadAnswers &badAnswers)
	{
		zelkit::keepNetworkLocal();
		server = std::make_unique<zelkit::HttpsServer>(folder.path(), std::vector<zelkit::Redirect>{}, badAnswers);
		std::vector<std::string> colours;
		for (int photo = 1; photo <= photos; ++photo)
			colours.push_back(photo % 2 ? "30f090" : "f09030");
		zelkit::makeFlatFeed(folder.path(), server->baseUrl(), colours, 320, 240);

		Options options;
		options.program = ZEL_PHOTOWALL_PROGRAM;
		options.isPaused = true;
		options.environment.push_back("ZEL_CA_BUNDLE=" + server->caBundle());
		std::string error;
		ASSERT_TRUE(runner.start(options, &error)) << error;
		ASSERT_TRUE(ask(ZelControlRequestInputPortValueModify, {feedUrlPort, "\"" + server->url("/popular.rss") + "\""}));
		ASSERT_TRUE(ask(ZelControlRequestCompositionUnpause));
	}

	void TearDown() override { EXPECT_EQ(runner.log().find("Sanitizer"), std::string::npos) << runner.log(); }

	bool ask(int type, const std::vector<Argument> &arguments = {}) { return runner.ask(type, arguments, requestLimit); }
	std::string value(const std::string &port)
	{
		return runner.replyText(ZelControlRequestOutputPortValueRetrieve, {false, port}, requestLimit);
	}

	// Polls until `holds` does; false at the limit, when the program has ended, or as soon as its
	// memory passes the limit.
	bool until(const std::function<bool()> &holds)
	{
		for (const auto deadline = Clock::now() + walkLimit; Clock::now() < deadline;)
		{
			if (holds())
				return true;
			if (runner.wait(Milliseconds(0)) || memoryMiB(runner.pid(), "VmRSS") > memoryLimitMiB)
				return false;
			std::this_thread::sleep_for(50ms);
		}
		return false;
	}

	// The wall's peak memory, then a stop, which must end the program by itself.
	void expectBoundedAndStopped()
	{
		const double peakMiB = memoryMiB(runner.pid(), "VmHWM");
		EXPECT_LT(peakMiB, memoryLimitMiB);
		const auto stopping = Clock::now();
		ASSERT_TRUE(ask(ZelControlRequestCompositionStop, {int32_t(5), false}));
		EXPECT_EQ(runner.wait(requestLimit), std::optional<int>(0)) << runner.log();
		printf("peak memory %.0f MiB; stopped in %.2f s\n", peakMiB,
			   std::chrono::duration<double>(Clock::now() - stopping).count());
	}

	zelkit::TempFolder folder;
	std::unique_ptr<zelkit::HttpsServer> server;
	Runner runner;
};

TEST_F(BadImageHost, WalksOnPastAPhotoWhoseBodyNeverEnds)
{
	start({{photoPath(3)}, {}});
	// Every item is stepped to and every layer queued, the endless photo's without an image.
	EXPECT_TRUE(until([&] { return value(countPort) == std::to_string(photos + 1); })) << runner.log();
	EXPECT_NE(runner.log().find("\"" + server->url(photoPath(3)) + "\" is larger than 64 MiB, the most a fetch reads."),
			  std::string::npos)
		<< runner.log();
	expectBoundedAndStopped();
}

TEST_F(BadImageHost, PausesAndStopsWhileTheFetchOfAStalledPhotoIsInFlight)
{
	zelkit::BadAnswers stalled;
	for (int photo = 1; photo <= photos; ++photo)
		stalled.stalled.push_back(photoPath(photo));
	start(stalled);
	// The first step's fetch stalls; the count is set just before it.
	EXPECT_TRUE(until([&] { return value(countPort) == "1"; })) << runner.log();
	std::this_thread::sleep_for(200ms);
	// The pause waits for the event in flight, which gives its fetch up; the stop then finds the
	// composition paused.
	EXPECT_TRUE(ask(ZelControlRequestCompositionPause)) << runner.log();
	ASSERT_TRUE(ask(ZelControlRequestCompositionUnpause));
	std::this_thread::sleep_for(200ms);
	expectBoundedAndStopped();
}

} // namespace
