/* The photo wall end to end: the program as built, started paused under a runner in the test's own
 * X server, its feed URL set to a feed on the kit's HTTPS server, then unpaused, as a runner does.
 * Each photo of the feed is one flat colour, so the centre of a tile tells which photo it shows. */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <json-c/json.h>
#include <sys/wait.h>

#include "tests/photowall/wall_ports.h"
#include "tests/shell/xvfb.h"
#include "tests/window/x11_probe.h"
#include "tools/runner_client.h"
#include "zel_test_kit.h"

// Last: its macros.
#include <X11/Xlib.h>

using namespace zel::runner;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A walk of 15 local photos takes a few seconds; the limits only keep a broken program from
// hanging the test.
const Milliseconds requestLimit = 20s;
const Milliseconds walkLimit = 90s;
// How long the walk must stay as it is to count as ended.
const Milliseconds settleTime = 2s;

const std::string cursorPort = "ChangeMouseCursor__property";
const std::string framePort = "RenderLayersToWindow__requestedFrame";
const std::string shuffledPort = "ShuffleList2__shuffledList";
const std::string renderNode = "RenderLayersToWindow";
const std::string fetchFailure = "cURL request failed";

// The wall's grid: 5 by 3 cells of 0.4 scene units, filled row by row from the top left.
constexpr int columns = 5, rows = 3;
constexpr double cellSide = 0.4;
// A pixel this near a colour (in every channel) shows it, after JPEG and the resizing.
constexpr int colourTolerance = 40;

// Photo i (from 1) is the i-th of the colours whose channels are each one of three levels; the
// darkest, near the black background, is left out.
uint32_t photoColour(int photo)
{
	const uint32_t levels[] = {0x30, 0x90, 0xf0};
	return levels[photo % 3] << 16 | levels[photo / 3 % 3] << 8 | levels[photo / 9 % 3];
}

std::string hex(uint32_t colour)
{
	char text[8];
	snprintf(text, sizeof text, "%06x", unsigned(colour));
	return text;
}

int distance(uint32_t a, uint32_t b)
{
	int largest = 0;
	for (int shift : {0, 8, 16})
		largest = std::max(largest, abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
	return largest;
}

std::string photoLabel(int photo)
{
	return "photo-" + std::to_string(photo);
}

using Json = std::unique_ptr<json_object, decltype(&json_object_put)>;

Json parse(const std::string &text)
{
	return Json(json_tokener_parse(text.c_str()), json_object_put);
}

int arrayLength(const Json &json)
{
	return json_object_is_type(json.get(), json_type_array) ? int(json_object_array_length(json.get())) : 0;
}

// The photo an image URL names (".../photo-7.jpg"), 0 for none.
int photoNamed(const char *url)
{
	const std::string text = url ? url : "";
	const size_t at = text.rfind("/photo-");
	return at == std::string::npos ? 0 : atoi(text.c_str() + at + 7);
}

struct Area
{
	int x, y, width, height;
};

// The wall's drawing area: the largest window shown inside a top-level window (the view's own X
// window, below the menu bar).
std::optional<Area> findView()
{
	std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), XCloseDisplay);
	if (!display)
		return std::nullopt;
	const Window root = DefaultRootWindow(display.get());
	std::optional<Area> largest;
	std::function<void(Window, bool)> visit = [&](Window window, bool isInsideTopLevel) {
		Window ignoredRoot, ignoredParent, *children = nullptr;
		unsigned count = 0;
		if (!XQueryTree(display.get(), window, &ignoredRoot, &ignoredParent, &children, &count))
			return;
		for (unsigned i = 0; i < count; ++i)
		{
			XWindowAttributes attributes;
			if (!XGetWindowAttributes(display.get(), children[i], &attributes) || attributes.map_state != IsViewable)
				continue;
			if (isInsideTopLevel && (!largest || attributes.width * attributes.height > largest->width * largest->height))
			{
				int x = 0, y = 0;
				Window ignoredChild;
				XTranslateCoordinates(display.get(), children[i], root, 0, 0, &x, &y, &ignoredChild);
				largest = Area{x, y, attributes.width, attributes.height};
			}
			visit(children[i], true);
		}
		if (children)
			XFree(children);
	};
	visit(root, false);
	return largest;
}

// What the 15 cells show, read from the screen: "photo-N", "empty" (the background) or the colour
// of a pixel that is neither. The scene spans -1 to 1 across the view; the grid is centred.
std::vector<std::string> readCells(const Area &view, int photos)
{
	const std::vector<uint32_t> pixels = x11_probe::grabScreen(view.x, view.y, view.width, view.height);
	if (pixels.empty())
		return {};
	const double unit = view.width / 2.0; // pixels per scene unit
	auto at = [&](double x, double y) {
		return pixels[size_t(std::clamp(int(y), 0, view.height - 1)) * view.width + std::clamp(int(x), 0, view.width - 1)];
	};
	// Above the grid, which is 1.2 units high.
	const uint32_t background = at(view.width / 2.0, (view.height / 2.0 - rows * cellSide / 2 * unit) / 2);
	std::vector<std::string> cells;
	for (int cell = 0; cell < columns * rows; ++cell)
	{
		const double x = (cell % columns - (columns - 1) / 2.0) * cellSide;
		const double y = ((rows - 1) / 2.0 - cell / columns) * cellSide;
		const uint32_t pixel = at(view.width / 2.0 + x * unit, view.height / 2.0 - y * unit);
		std::string label = "empty";
		int nearest = distance(pixel, background);
		for (int photo = 1; photo <= photos; ++photo)
			if (distance(pixel, photoColour(photo)) < nearest)
			{
				nearest = distance(pixel, photoColour(photo));
				label = photoLabel(photo);
			}
		cells.push_back(nearest <= colourTolerance ? label : "#" + hex(pixel));
	}
	return cells;
}

// Where a walk stands: CountWithinRange2's count, the layers queued, the renders so far.
struct Progress
{
	int count = -1;
	int layers = 0;
	int renders = 0;
	bool operator==(const Progress &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Progress &progress)
{
	return out << "count " << progress.count << ", " << progress.layers << " layers, " << progress.renders
			   << " renders";
}

struct Walk
{
	const char *name;
	int photos;		  // in the feed
	int missingPhoto; // removed from the server once the feed is made, so that it is a 404; or 0
	bool isTrusted;	  // whether the program trusts the server's certificate
	Progress ended;	  // once the walk has ended
};

std::ostream &operator<<(std::ostream &out, const Walk &walk)
{
	return out << walk.name;
}

const Walk walks[] = {
	// 15 of the 20 photos fill the wall.
	{"TwentyPhotos", 20, 0, true, {15, 15, 15}},
	// The seventh step finds no new photo, and the walk ends.
	{"SixPhotos", 6, 0, true, {7, 6, 6}},
	// The photo that cannot be fetched leaves its tile empty; the walk goes on.
	{"OnePhotoMissing", 15, 4, true, {15, 15, 15}},
	// Without the feed the walk has only the default item, whose empty image URL differs once from
	// the null text the walk starts from: one layer without an image, and the wall stays empty.
	{"UntrustedCertificate", 6, 0, false, {2, 1, 1}},
};

class Wall : public testing::TestWithParam<Walk>
{
protected:
	void SetUp() override
	{
		zelkit::keepNetworkLocal();
		unsetenv("ZEL_CA_BUNDLE");
		const Walk &walk = GetParam();
		std::vector<std::string> colours;
		for (int photo = 1; photo <= walk.photos; ++photo)
			colours.push_back(hex(photoColour(photo)));
		zelkit::makeFlatFeed(folder.path(), server.baseUrl(), colours, 640, 480);
		if (walk.missingPhoto)
			std::filesystem::remove(folder.file("photo-" + std::to_string(walk.missingPhoto) + ".jpg"));
	}

	void TearDown() override { EXPECT_EQ(runner.log().find("Sanitizer"), std::string::npos) << runner.log(); }

	bool ask(int type, const std::vector<Argument> &arguments = {}) { return runner.ask(type, arguments, requestLimit); }
	// A port's value as JSON text; empty for a port without data, or none.
	std::string value(int request, const std::string &port) { return runner.replyText(request, {false, port}, requestLimit); }
	std::string value(const std::string &port) { return value(ZelControlRequestOutputPortValueRetrieve, port); }

	// Counts the renders in the telemetry come so far.
	void readTelemetry()
	{
		while (std::optional<Message> message = runner.receiveTelemetry(Milliseconds(0)))
			if (message->type == ZelTelemetryNodeExecutionFinished && message->text(0) == renderNode)
				++renders;
	}

	// Polls until `holds` does, reading the telemetry meanwhile; false at the limit, or when the
	// program has ended.
	bool until(const std::function<bool()> &holds, Milliseconds limit)
	{
		for (const auto deadline = Clock::now() + limit;;)
		{
			readTelemetry();
			if (holds())
				return true;
			if (Clock::now() >= deadline || runner.wait(Milliseconds(0)))
				return false;
			std::this_thread::sleep_for(50ms);
		}
	}

	Progress progress()
	{
		const Json count = parse(value(countPort));
		return {count ? json_object_get_int(count.get()) : -1, arrayLength(parse(value(queuePort))), renders};
	}

	double frameTime()
	{
		const Json time = parse(value(framePort));
		return time ? json_object_get_double(time.get()) : -1;
	}

	zelkit::TempFolder folder;
	zelkit::HttpsServer server{folder.path()};
	Runner runner;
	int renders = 0;
};

TEST_P(Wall, WalksTheShuffledFeedIntoTheGridAndStopsCleanly)
{
	const Walk &walk = GetParam();
	Options options;
	options.program = ZEL_PHOTOWALL_PROGRAM;
	options.isPaused = true;
	if (walk.isTrusted)
		options.environment.push_back("ZEL_CA_BUNDLE=" + server.caBundle());
	std::string error;
	ASSERT_TRUE(runner.start(options, &error)) << error;

	const std::string feedUrl = server.url("/popular.rss");
	ASSERT_TRUE(ask(ZelControlRequestAllTelemetrySubscribe));
	ASSERT_TRUE(ask(ZelControlRequestInputPortValueModify, {feedUrlPort, "\"" + feedUrl + "\""}));
	const Json setUrl = parse(value(ZelControlRequestInputPortValueRetrieve, feedUrlPort));
	EXPECT_STREQ(json_object_get_string(setUrl.get()), feedUrl.c_str());
	ASSERT_TRUE(ask(ZelControlRequestCompositionUnpause));
	ASSERT_NE(value(countPort), "") << "the program has no port " << countPort;

	// The walk ends where it has no new photo to go to, and stays there.
	Progress now;
	until([&] { return (now = progress()) == walk.ended; }, walkLimit);
	EXPECT_EQ(now, walk.ended);
	until([&] { return (now = progress()) != walk.ended; }, settleTime);
	EXPECT_EQ(now, walk.ended) << "once the walk had ended";

	// Each photo is resized to a square tile a fifth of the screen wide.
	for (const std::string port : {"ResizeImage__width", "ResizeImage__height"})
		EXPECT_EQ(value(ZelControlRequestInputPortValueRetrieve, port), std::to_string(XvfbEnvironment::width / 5)) << port;

	const Json cursor = parse(value(cursorPort));
	EXPECT_STREQ(json_object_get_string(json_object_object_get(cursor.get(), "cursor")), "none") << value(cursorPort);
	std::optional<Area> view;
	ASSERT_TRUE(until([&] { return bool(view = findView()); }, requestLimit)) << "the wall shows no window";
	x11_probe::movePointer(view->x + view->width / 2, view->y + view->height / 2);
	EXPECT_TRUE(until([] { return x11_probe::isCursorInvisible(); }, requestLimit)) << "the cursor shows over the wall";

	// The frame clock runs on while the wall stands still.
	const double firstFrame = frameTime();
	double laterFrame = firstFrame;
	EXPECT_TRUE(until([&] { return (laterFrame = frameTime()) > firstFrame; }, requestLimit))
		<< "the requested frame stays at " << firstFrame;

	// The shuffled list holds every photo once; the cells show its first photos in its order.
	const Json shuffled = parse(value(shuffledPort));
	std::vector<int> order;
	for (int i = 0; i < arrayLength(shuffled); ++i)
		order.push_back(photoNamed(json_object_get_string(
			json_object_object_get(json_object_array_get_idx(shuffled.get(), size_t(i)), "imageUrl"))));
	std::vector<int> photos = order;
	std::sort(photos.begin(), photos.end());
	std::vector<int> feed;
	for (int photo = 1; walk.isTrusted && photo <= walk.photos; ++photo)
		feed.push_back(photo);
	EXPECT_EQ(photos, feed);
	std::vector<std::string> expected(columns * rows, "empty");
	for (int cell = 0; cell < walk.ended.layers && cell < int(order.size()); ++cell)
		if (order[size_t(cell)] != walk.missingPhoto)
			expected[size_t(cell)] = photoLabel(order[size_t(cell)]);
	std::vector<std::string> cells;
	until([&] { return (cells = readCells(*view, walk.photos)) == expected; }, requestLimit);
	EXPECT_EQ(cells, expected) << "view " << view->width << "x" << view->height << "+" << view->x << "+" << view->y;

	// The refused certificate is logged; nothing else fails to be fetched (a 404 is an answer).
	EXPECT_EQ(runner.log().find(fetchFailure) != std::string::npos, !walk.isTrusted) << runner.log();

	ASSERT_TRUE(ask(ZelControlRequestCompositionStop, {int32_t(5), false}));
	EXPECT_EQ(runner.wait(requestLimit), std::optional<int>(0)) << runner.log();
}


INSTANTIATE_TEST_SUITE_P(Feeds, Wall, testing::ValuesIn(walks),
						 [](const testing::TestParamInfo<Walk> &info) { return std::string(info.param.name); });

} // namespace
