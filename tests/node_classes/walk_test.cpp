/* The photo wall's walk, driven class by class in the order the composition's chains call them: a
 * start event (tile size from the screen, grid height, the shuffled feed, the first item) and then
 * one spun-off event per resized image, until Allow Changes holds back a repeated image address.
 * The feed node reads a feed from the test kit's local HTTPS server, which also serves the images
 * (one of them missing). */
#include "node/rss_fetch.h"
#include "node/dictionary_make.h"
#include "node/event_allow_changes.h"
#include "node/event_fire_on_start.h"
#include "node/event_spin_off.h"
#include "node/image_fetch.h"
#include "node/image_resize.h"
#include "node/layer_arrange_grid.h"
#include "node/layer_make.h"
#include "node/list_enqueue.h"
#include "node/list_get.h"
#include "node/list_make.h"
#include "node/list_shuffle.h"
#include "node/math_calculate.h"
#include "node/math_count_within_range.h"
#include "node/math_round.h"
#include "node/rss_get.h"
#include "node/screen_get.h"
#include "node/type_integer_real.h"

#include "tests/image/gl_test.h"

#include "node_test.h"
#include "zel_test_kit.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Plays the part of a composition's scheduler. The node classes report a new event through
// callbacks that carry no context, so the callbacks count in these two globals and Wall::run works
// the counts off. Each event advances the position, reads that item and passes its image address
// to Allow Changes; a new address is fetched, resized, made into a layer, queued and laid out in
// the grid. It also schedules the next event, so the walk lasts until an address repeats. The Walk
// fixture supplies the images, the feed and a screen of known width.
int pendingStarts = 0, pendingSpins = 0;
// Counts and returns, so an event starts after the one that scheduled it has finished, never
// inside it.
void fireStarted() { ++pendingStarts; }
void fireSpunOff() { ++pendingSpins; }

const ZelInteger screenWidth = 320; // tiles of 64 x 64 pixels

// The composition's port values that matter to the walk, at their initial values.
class Wall
{
public:
	explicit Wall(ZelList_ZelRssItem feed) : feed_(ZelList_ZelRssItem_retain, ZelList_ZelRssItem_release, feed) {}

	// Fire on Start's trigger start, then every event that the triggers schedule, in order.
	void run()
	{
		// The counts are globals shared by the tests, so a walk must not begin with what another
		// left behind.
		pendingStarts = pendingSpins = 0;
		zel_event_fireOnStart__nodeInstanceTriggerStart(fireOnStart_.cell(), fireStarted);
		for (; pendingStarts > 0; --pendingStarts)
			event(true);
		// The body may add to the count that the loop takes from. An event with a new image adds
		// one and the loop takes one away, so the count stays at 1; the first event that repeats
		// an address adds none, and the loop ends.
		for (; pendingSpins > 0; --pendingSpins)
			event(false);
	}

	int events = 0, fetches = 0;
	ZelInteger count = 0, tileWidth = 0, tileHeight = 0;
	ZelList_ZelLayer queue() const { return *queue_; }
	ZelList_ZelLayer placed() const { return *placed_; }
	std::vector<std::pair<uint64_t, uint64_t>> tileSizes; // of every image resized

private:
	void event(bool start)
	{
		++events;
		// Goes first because it writes the shuffled list, the tile size and the grid height that
		// the steps below read.
		if (start)
			startPaths();
		// The start event sets the counter to 0, which the range of 1 to 15 raises to 1, and a
		// spun-off event adds 1. Event 15 therefore reads position 15, and event 16 stays there
		// because the counter saturates, which repeats the address and ends the walk.
		zel_math_countWithinRange_ZelInteger__nodeInstanceEvent(counter_.cell(), 1, !start, 0, false, 0, start, 1, 15,
																 ZelWrapMode_Saturate, &count);
		item_.store([&](ZelRssItem *out) { zel_list_get_ZelRssItem__nodeEvent(*shuffled_, count, out); });
		ZelText title, author, description, url, imageUrl;
		ZelList_ZelText categories;
		ZelTime time;
		ZelImage image;
		zel_rss_get__nodeEvent(*item_, &title, &author, &description, &categories, &url, &time, &imageUrl, &image);
		bool changedEvent = false;
		// The node instance remembers the last address it let through. An equal one leaves
		// changedEvent false, so nothing is fetched. imageUrl belongs to item_, which keeps it
		// alive until the next event replaces the item.
		changed_.store([&](ZelText *out) {
			zel_event_allowChanges_ZelText__nodeInstanceEvent(allowChanges_.cell(), imageUrl, true, out, &changedEvent);
		});
		if (changedEvent)
		{
			++fetches;
			fetched_.store([&](ZelImage *out) { zel_image_fetch__nodeEvent(*changed_, out); });
		}
		// Resize Image runs when an event reached one of its inputs: the image, or the tile size.
		if (!changedEvent && !start)
			return;
		resized_.store([&](ZelImage *out) {
			zel_image_resize__nodeInstanceEvent(resize_.cell(), *fetched_, ZelSizingMode_Fill, tileWidth, tileHeight, out);
		});
		// A failed fetch leaves no image to measure, so tileSizes can be shorter than the number
		// of fetches.
		if (*resized_)
			tileSizes.emplace_back((*resized_)->pixelsWide, (*resized_)->pixelsHigh);
		// Runs whether or not there is an image. If it depended on one, the walk would stop at the
		// first address that cannot be fetched.
		zel_event_spinOffEvent__nodeEvent(fireSpunOff);
		layer_.store([&](ZelLayer *out) {
			zel_layer_make__nodeEvent(nullptr, *resized_, center_, ZelPoint2d{0, 0}, 0, 2, 1, out);
		});
		queue_.store([&](ZelList_ZelLayer *out) {
			zel_list_enqueue_ZelLayer__nodeInstanceEvent(enqueue_.cell(), 15, false, *layer_, true, false, out);
		});
		// The grid is 2 wide with 5 columns and gridHeight_ high with 3 rows. At a height of 1.2 a
		// cell is 2 / 5 = 0.4 wide and 1.2 / 3 = 0.4 high, so the cells are square. Centred on 0,
		// the first cell's middle is at x = -1 + 0.2 = -0.8 and y = 0.6 - 0.2 = 0.4.
		gridded_.store([&](ZelLayer *out) {
			zel_layer_arrange_grid__nodeEvent(*queue_, true, center_, ZelPoint2d{0, 0}, 2, 5, gridHeight_, 3, out);
		});
		placed_.set(ZelLayer_getChildLayers(*gridded_));
	}

	// What only the start event reaches: the grid's height, the tile size from the screen's width
	// and the shuffled feed.
	void startPaths()
	{
		// The raw string keeps the backslash, and JSON reads the escaped slash as a plain one. The
		// result is 1.2: the width of one of 5 columns, 2/5, times 3 rows. It names no variable,
		// so an empty dictionary will do.
		Held<ZelMathExpressionList> height(ZelMathExpressionList_retain, ZelMathExpressionList_release,
										   ZelMathExpressionList_makeFromString(R"({"expressions":["(2\/5)*3"]})"));
		Held<ZelDictionary_ZelText_ZelReal> none(ZelDictionary_ZelText_ZelReal_retain,
												 ZelDictionary_ZelText_ZelReal_release,
												 ZelDictionaryCreate_ZelText_ZelReal());
		zel_math_calculate__nodeEvent(*height, *none, &gridHeight_);

		Held<ZelText> name(ZelText_retain, ZelText_release);
		ZelPoint2d topLeft;
		// Get Screen Values leaves its outputs alone when no screen matches, so width needs a
		// value of its own to pass on.
		ZelInteger width = 0, screenHeight, dpiH, dpiV;
		ZelScreen active = ZelScreen_makeFromString(R"({"type":"active"})");
		ZelScreen_retain(active);
		name.store([&](ZelText *out) {
			zel_screen_get__nodeEvent(active, out, &topLeft, &width, &screenHeight, &dpiH, &dpiV);
		});
		ZelScreen_release(active);
		ZelReal pixW;
		zel_type_integer_real__nodeEvent(width, &pixW);
		Held<ZelList_ZelReal> values(ZelList_ZelReal_retain, ZelList_ZelReal_release);
		// The width travels as a list of one value beside a list of one key, and the two become
		// the dictionary for the calculation: 320 becomes PixW = 320, then 320 / 5 = 64. The key
		// must be spelled as in the expression.
		values.store([&](ZelList_ZelReal *out) { zel_list_make_1_ZelReal__nodeEvent(pixW, out); });
		Held<ZelText> key(ZelText_retain, ZelText_release, ZelText_make("PixW"));
		Held<ZelList_ZelText> keys(ZelList_ZelText_retain, ZelList_ZelText_release);
		keys.store([&](ZelList_ZelText *out) { zel_list_make_1_ZelText__nodeEvent(*key, out); });
		Held<ZelDictionary_ZelText_ZelReal> dictionary(ZelDictionary_ZelText_ZelReal_retain,
													   ZelDictionary_ZelText_ZelReal_release);
		dictionary.store([&](ZelDictionary_ZelText_ZelReal *out) {
			zel_dictionary_make_ZelText_ZelReal__nodeEvent(*keys, *values, out);
		});
		Held<ZelMathExpressionList> tile(
			ZelMathExpressionList_retain, ZelMathExpressionList_release,
			ZelMathExpressionList_makeFromString(R"({"expressions":["PixW\/5"],"inputVariables":["PixW"]})"));
		ZelReal tileSize;
		zel_math_calculate__nodeEvent(*tile, *dictionary, &tileSize);
		// Both sides are rounded from the same number, which keeps the tiles square.
		zel_math_round__nodeEvent(tileSize, &tileWidth);
		zel_math_round__nodeEvent(tileSize, &tileHeight);

		// The order differs from run to run, so expectations cannot depend on which photo lands in
		// which tile.
		shuffled_.store([&](ZelList_ZelRssItem *out) { zel_list_shuffle_ZelRssItem__nodeEvent(*feed_, 1.0, out); });
	}

	const ZelAnchor center_ =
		ZelAnchor_makeFromString(R"({"horizontalAlignment":"center","verticalAlignment":"center"})");
	// This initial height is replaced by startPaths before the grid is first arranged.
	ZelReal gridHeight_ = 2.0;
	Held<ZelList_ZelRssItem> feed_;
	// The classes below keep state between events, such as the count and the last address. Their
	// instances therefore belong to the Wall and not to a single event, and a new Wall starts
	// afresh.
	NodeInstance fireOnStart_{zel_event_fireOnStart__nodeInstanceInit(), zel_event_fireOnStart__nodeInstanceFini};
	NodeInstance counter_{zel_math_countWithinRange_ZelInteger__nodeInstanceInit(0),
						  zel_math_countWithinRange_ZelInteger__nodeInstanceFini};
	// Starting from null makes the first item's address count as a change.
	NodeInstance allowChanges_{zel_event_allowChanges_ZelText__nodeInstanceInit(nullptr),
							   zel_event_allowChanges_ZelText__nodeInstanceFini};
	NodeInstance resize_{zel_image_resize__nodeInstanceInit(), zel_image_resize__nodeInstanceFini};
	NodeInstance enqueue_{zel_list_enqueue_ZelLayer__nodeInstanceInit(15), zel_list_enqueue_ZelLayer__nodeInstanceFini};
	Held<ZelList_ZelRssItem> shuffled_{ZelList_ZelRssItem_retain, ZelList_ZelRssItem_release};
	Held<ZelRssItem> item_{ZelRssItem_retain, ZelRssItem_release, ZelRssItem_makeFromJson(nullptr)};
	Held<ZelText> changed_{ZelText_retain, ZelText_release};
	Held<ZelImage> fetched_{ZelImage_retain, ZelImage_release};
	Held<ZelImage> resized_{ZelImage_retain, ZelImage_release};
	Held<ZelLayer> layer_{ZelLayer_retain, ZelLayer_release};
	Held<ZelList_ZelLayer> queue_{ZelList_ZelLayer_retain, ZelList_ZelLayer_release};
	Held<ZelLayer> gridded_{ZelLayer_retain, ZelLayer_release};
	Held<ZelList_ZelLayer> placed_{ZelList_ZelLayer_retain, ZelList_ZelLayer_release};
};

class Walk : public testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		// The folder is made first because the server serves from it, and it is deleted after the
		// server for the same reason. The images are 32 by 24, not square, so tiles of 64 by 64
		// show that Fill covers both sides.
		root_ = new zelkit::TempFolder;
		for (int i = 1; i <= 15; ++i)
			zelkit::makeImage(root_->file("photo-" + std::to_string(i) + ".png"), "png-rgb", 32, 24, i);
		server_ = new zelkit::HttpsServer(root_->path());
	}
	static void TearDownTestSuite()
	{
		delete server_;
		delete root_;
	}
	void SetUp() override
	{
		server_->trust();
		ZelScreen screen{};
		screen.name = ZelText_make("Wall");
		screen.isRealized = true;
		screen.width = screenWidth;
		screen.height = 200;
		ZelScreen_setAttached(&screen, 1, 0);
		ZelRetain(screen.name);
		ZelRelease(screen.name);
	}

	// The feed node's items, read from a feed the server holds, whose images are photo-1.png ...
	// photo-<count>.png, the one at `missing` (1-based) an address the server does not have.
	static ZelList_ZelRssItem feed(int count, int missing)
	{
		std::string rss = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Wall</title>"
						  "<link>" + server_->url("/") + "</link>";
		// Items count from 1, so a missing of 0 leaves no item without an image.
		for (int i = 1; i <= count; ++i)
		{
			std::string path = i == missing ? "/missing.png" : "/photo-" + std::to_string(i) + ".png";
			rss += "<item><title>Photo " + std::to_string(i) + "</title><link>" + server_->url(path) +
				   "</link><enclosure url=\"" + server_->url(path) + "\" type=\"image/png\"/></item>";
		}
		rss += "</channel></rss>\n";
		// Both numbers go into the name, so two different feeds never share a file or an address.
		std::string name = "feed-" + std::to_string(count) + "-" + std::to_string(missing) + ".rss";
		zelkit::writeFile(root_->file(name), rss);
		ZelText title = nullptr, description = nullptr;
		ZelList_ZelRssItem items = nullptr;
		zel_rss_fetch__nodeEvent(ZelText_make(server_->url("/" + name).c_str()), false, &title, &description, &items);
		ZelRetain(title);
		ZelRelease(title);
		ZelRetain(description);
		ZelRelease(description);
		return items;
	}

	static zelkit::TempFolder *root_;
	static zelkit::HttpsServer *server_;
};
zelkit::TempFolder *Walk::root_ = nullptr;
zelkit::HttpsServer *Walk::server_ = nullptr;

TEST_F(Walk, FifteenItemsFillTheGridAndTheWalkEndsOnceTheCounterSaturates)
{
	Wall wall(feed(15, 7));
	wall.run();
	EXPECT_EQ(64, wall.tileWidth);
	EXPECT_EQ(64, wall.tileHeight);
	EXPECT_EQ(15, wall.fetches) << "every item's image once, the missing one included";
	EXPECT_EQ(16, wall.events) << "the start event, 14 spun off with a new image, 1 that repeats the last";
	EXPECT_EQ(15, wall.count);
	EXPECT_EQ(0, pendingSpins) << "the walk has ended";
	using Sizes = std::vector<std::pair<uint64_t, uint64_t>>;
	EXPECT_EQ(Sizes(14, {64, 64}), wall.tileSizes);

	ASSERT_EQ(15u, ZelListGetCount_ZelLayer(wall.queue()));
	ASSERT_EQ(15u, ZelListGetCount_ZelLayer(wall.placed()));
	int emptyTiles = 0;
	for (uint64_t i = 1; i <= 15; ++i)
	{
		ZelSceneObject tile = ZelListGetValue_ZelLayer(wall.placed(), i).sceneObject;
		// Tiles run along a row before the next row down: tile 7 is in column 1 and row 1, both
		// counted from 0, so its middle is at x = -0.4 and y = 0.
		int column = int((i - 1) % 5), row = int((i - 1) / 5);
		EXPECT_NEAR(-0.8 + 0.4 * column, tile.transform.translation.x, 1e-6) << "tile " << i;
		EXPECT_NEAR(0.4 - 0.4 * row, tile.transform.translation.y, 1e-6) << "tile " << i;
		// The shuffle decides where the item without an image lands, so the empty tiles are
		// counted and not looked for at a fixed position.
		if (!ZelSceneObject_isPopulated(tile))
		{
			++emptyTiles;
			EXPECT_EQ(1.f, tile.transform.scale.x) << "an empty tile keeps its scale";
			continue;
		}
		ZelBox bounds = ZelSceneObject_bounds(tile);
		EXPECT_NEAR(0.4, bounds.size.x, 1e-5) << "tile " << i;
		EXPECT_NEAR(0.4, bounds.size.y, 1e-5) << "tile " << i;
	}
	EXPECT_EQ(1, emptyTiles) << "the failed fetch gave an empty tile and the walk went on";
	EXPECT_NEAR(-0.8, ZelListGetValue_ZelLayer(wall.placed(), 1).sceneObject.transform.translation.x, 1e-6);
	EXPECT_NEAR(-0.4, ZelListGetValue_ZelLayer(wall.placed(), 15).sceneObject.transform.translation.y, 1e-6);
}

// The events read positions 1, 2 and 3, then 4, which is past the end and gives item 3 again. Its
// address is unchanged, so the walk stops there with the counter far below its limit of 15.
TEST_F(Walk, AShorterFeedEndsWhenThePositionPassesItsEnd)
{
	Wall wall(feed(3, 0));
	wall.run();
	EXPECT_EQ(3, wall.fetches);
	EXPECT_EQ(4, wall.events);
	EXPECT_EQ(4, wall.count) << "position 4 reads the last item again";
	ASSERT_EQ(3u, ZelListGetCount_ZelLayer(wall.placed()));
	for (uint64_t i = 1; i <= 3; ++i)
	{
		ZelSceneObject tile = ZelListGetValue_ZelLayer(wall.placed(), i).sceneObject;
		EXPECT_TRUE(ZelSceneObject_isPopulated(tile));
		EXPECT_NEAR(-0.8 + 0.4 * (i - 1), tile.transform.translation.x, 1e-6);
		EXPECT_NEAR(0.4, tile.transform.translation.y, 1e-6);
	}
}
} // namespace
