/* The RSS item record: its default and exact JSON text, reading each key through its field's type,
 * round trips (also of an image, by address, on a headless GL), the title summary, and the order
 * in which its heap parts are retained and released. */
#include "type/rss_item.h"

#include "helpers.h"
#include "type/list/list.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Images need GL, here without any X server.
class HeadlessGl : public testing::Environment
{
public:
	// Test environments are set up before the first test runs, so the variable is gone before any
	// image is made.
	void SetUp() override { unsetenv("DISPLAY"); }
};
// Registration happens while globals are initialized, before the tests are run. GoogleTest takes
// ownership of the object, so it is not deleted here.
testing::Environment *const headlessGl = testing::AddGlobalTestEnvironment(new HeadlessGl);

const std::string defaultString = R"({"title":null,"author":null,"description":null,"url":"","dateTime":NaN,)"
								  R"("imageUrl":"","image":null,"categories":[]})";

// Items made from JSON hold registered, unretained parts.
void disposeItem(ZelRssItem item)
{
	// The retain comes first so that the release brings each count from 1 back to 0 and frees the
	// part. On a part that something else holds, the pair changes nothing.
	ZelRssItem_retain(item);
	ZelRssItem_release(item);
}

std::vector<std::string> categories(ZelList_ZelText list)
{
	std::vector<std::string> out;
	// List indexes run from 1 up to and including the count. Each value is turned into a
	// std::string, so the list must hold no null text.
	for (uint64_t i = 1; i <= ZelListGetCount_ZelText(list); ++i)
		out.push_back(ZelListGetValue_ZelText(list, i));
	return out;
}
} // namespace

TEST(RssItem, DefaultHasNoPartsAndNoTime)
{
	// These cover JSON null, text that does not parse, an object without keys and valid JSON that
	// is no object; all of them must give the same default.
	for (const char *json : {"null", "not json", "{}", "[1, 2]", "\"title\"", "5"})
	{
		ZelRssItem item = ZelRssItem_makeFromString(json);
		EXPECT_FALSE(item.title || item.author || item.description || item.url || item.imageUrl || item.image ||
					 item.categories)
			<< json;
		// NaN is unequal even to itself, so the time needs isnan instead of a comparison.
		EXPECT_TRUE(std::isnan(item.dateTime)) << json;
		EXPECT_EQ(defaultString, take(ZelRssItem_getString(item))) << json;
	}
	EXPECT_EQ(defaultString, take(ZelRssItem_getString(ZelRssItem_makeFromJson(nullptr))));
}

TEST(RssItem, ReadsEachKeyThroughItsFieldsType)
{
	// The two URLs show that an escaped and a plain slash read alike, and the unknown key "extra"
	// is ignored.
	ZelRssItem full = ZelRssItem_makeFromString(
		R"({"title":"T","author":"A","description":"D","url":"http:\/\/u","dateTime":12.5,)"
		R"("imageUrl":"http://i","image":null,"categories":["x","y"],"extra":1})");
	EXPECT_STREQ("T", full.title);
	EXPECT_STREQ("A", full.author);
	EXPECT_STREQ("D", full.description);
	EXPECT_STREQ("http://u", full.url);
	EXPECT_EQ(12.5, full.dateTime);
	EXPECT_STREQ("http://i", full.imageUrl);
	EXPECT_EQ(nullptr, full.image);
	EXPECT_EQ((std::vector<std::string>{"x", "y"}), categories(full.categories));
	EXPECT_EQ(1, ZelRetain(full.title)) << "registered, not retained";
	ZelRelease(full.title);
	disposeItem(full);

	// Only the keys present change the default.
	ZelRssItem titled = ZelRssItem_makeFromString(R"({"title":"Only"})");
	EXPECT_STREQ("Only", titled.title);
	EXPECT_FALSE(titled.author || titled.description || titled.url || titled.imageUrl || titled.image ||
				 titled.categories);
	EXPECT_TRUE(std::isnan(titled.dateTime));
	disposeItem(titled);

	// A present URL key that holds no string is the empty URL; a category key that holds no array
	// an empty list; a title that is no string no title.
	ZelRssItem odd = ZelRssItem_makeFromString(R"({"title":5,"url":5,"imageUrl":null,"categories":"x"})");
	// A null title and an empty URL are kept apart here: a wrong type makes the title null, but
	// the URL a real empty string.
	EXPECT_EQ(nullptr, odd.title);
	ASSERT_NE(nullptr, odd.url);
	EXPECT_STREQ("", odd.url);
	ASSERT_NE(nullptr, odd.imageUrl);
	EXPECT_STREQ("", odd.imageUrl);
	ASSERT_NE(nullptr, odd.categories);
	EXPECT_EQ(0u, ZelListGetCount_ZelText(odd.categories));
	disposeItem(odd);
}

TEST(RssItem, JsonTextRoundTrips)
{
	// Besides the default, the texts cover escapes and raw UTF-8, empty texts, a negative time, a
	// time that needs all 17 digits, minus infinity and a null entry among the categories.
	const std::string texts[] = {
		defaultString,
		R"({"title":"Sunset \/ <b>été<\/b>\n","author":"","description":"two\nlines","url":"",)"
		R"("dateTime":-0.5,"imageUrl":"https:\/\/x\/y.jpg","image":null,"categories":["a","","b"]})",
		R"({"title":null,"author":"A","description":null,"url":"http:\/\/u","dateTime":1.2345678901234567e+18,)"
		R"("imageUrl":"","image":null,"categories":[]})",
		R"({"title":"t","author":null,"description":null,"url":"","dateTime":-Infinity,)"
		R"("imageUrl":"","image":null,"categories":[null]})",
	};
	for (const std::string &text : texts)
	{
		ZelRssItem item = ZelRssItem_makeFromString(text.c_str());
		std::string written = take(ZelRssItem_getString(item));
		ZelRssItem again = ZelRssItem_makeFromString(written.c_str());
		// The first writing is compared with the second and not with the input, so an input may
		// change form once, but its written form must then stay fixed.
		EXPECT_EQ(written, take(ZelRssItem_getString(again))) << text;
		disposeItem(item);
		disposeItem(again);
	}
	// The forms json-c writes for texts survive unchanged.
	ZelRssItem item = ZelRssItem_makeFromString(texts[1].c_str());
	// Shows that the escapes were really decoded, \/ to a slash and \n to a line break; the text
	// comparison after it could also pass if they were merely carried along.
	EXPECT_STREQ("Sunset / <b>été</b>\n", item.title);
	EXPECT_EQ(texts[1], take(ZelRssItem_getString(item)));
	disposeItem(item);
}

TEST(RssItem, SummaryIsTheTitles)
{
	const struct
	{
		const char *title;
		// The last title has 52 characters: the first 50 are kept and an ellipsis stands for the
		// rest. A line break becomes a visible sign, and a null and an empty title give the same
		// placeholder.
		std::string summary;
	} cases[] = {
		{nullptr, "<code>&#0;</code>"},
		{"", "<code>&#0;</code>"},
		{"Sunset <3", "<code>Sunset &lt;3</code>"},
		{"a\nb", "<code>a⏎b</code>"},
		{"0123456789012345678901234567890123456789012345678901",
		 "<code>01234567890123456789012345678901234567890123456789…</code>"},
	};
	for (const auto &c : cases)
	{
		ZelRssItem item = ZelRssItem_makeFromJson(nullptr);
		// These texts are not registered with the heap, so this item is only summarized and must
		// not be retained, released or disposed of.
		item.title = c.title;
		item.author = "not the title";
		EXPECT_EQ(c.summary, take(ZelRssItem_getSummary(item))) << (c.title ? c.title : "(null)");
	}
}

TEST(RssItem, RetainsAndReleasesEachPartOnceInFieldOrder)
{
	CountedParts parts;
	// The parts are made in field order, because braced initializers run from left to right, so
	// parts.made doubles as the expected order. The time 7 is a plain number and has no part.
	ZelRssItem item = {parts.make("title"),
					   parts.make("author"),
					   parts.make("description"),
					   parts.make("url"),
					   7,
					   parts.make("imageUrl"),
					   reinterpret_cast<ZelImage>(parts.make("image")),
					   reinterpret_cast<ZelList_ZelText>(parts.make("categories"))};
	std::vector<std::pair<char, const void *>> retains, releases;
	for (const void *part : parts.made)
	{
		retains.push_back({'+', part});
		releases.push_back({'-', part});
	}

	{
		// The recorder lives only in this block, which keeps the counting loop below out of the
		// recorded calls.
		Recording recording;
		ZelRssItem_retain(item);
		EXPECT_EQ(retains, recording.calls);
	}
	for (const void *part : parts.made)
	{
		// One reference is the item's and the other is the one just taken to read the count.
		EXPECT_EQ(2, ZelRetain(part)) << static_cast<const char *>(part);
		ZelRelease(part);
	}
	// A second reference lets the recorded release go from 2 to 1, so the order of the calls is
	// checked before anything is destroyed. The later release goes from 1 to 0 and shows the order
	// of destruction.
	ZelRssItem_retain(item);
	{
		Recording recording;
		ZelRssItem_release(item);
		EXPECT_EQ(releases, recording.calls);
	}
	EXPECT_TRUE(CountedParts::destroyed.empty());
	ZelRssItem_release(item);
	EXPECT_EQ(std::vector<const void *>(parts.made.begin(), parts.made.end()), CountedParts::destroyed);
	// Emptied because the record is static and would otherwise carry over into other tests.
	CountedParts::destroyed.clear();

	// A record of NULL handles passes them on, which the heap ignores.
	Recording recording;
	ZelRssItem none = ZelRssItem_makeFromJson(nullptr);
	ZelRssItem_retain(none);
	ZelRssItem_release(none);
	// Seven handles are retained and seven released, also when null. The recorder was already
	// running when the default item was made, so the 14 also shows that making it does no
	// counting.
	EXPECT_EQ(14u, recording.calls.size());
	for (const auto &call : recording.calls)
		EXPECT_EQ(nullptr, call.second);
}

TEST(RssItemImage, WritesTheImageByAddressAndReadsItBackWhileItLives)
{
	ZelImage image = ZelImage_makeColorImage(ZelColor_makeWithRGBA(1, 0, 0, 1), 4, 2);
	ASSERT_NE(nullptr, image);
	// The test's own reference keeps the image alive after the items let go of it, which the
	// address in the JSON depends on.
	ZelImage_retain(image);

	ZelRssItem item = ZelRssItem_makeFromString(R"({"title":"with image"})");
	// Setting the field takes no reference; the retain of the whole item below does, and it raises
	// the title from 0 to 1 and the image from 1 to 2.
	item.image = image;
	ZelRssItem_retain(item);
	EXPECT_EQ(3, ZelRetain(image)) << "the test's, the item's and this one";
	ZelRelease(image);

	std::string written = take(ZelRssItem_getString(item));
	// The image is written as its address in decimal, so the text has meaning only within this
	// process.
	const std::string pointer = "\"image\":{\"pointer\":" + std::to_string(reinterpret_cast<intptr_t>(image)) + "}";
	EXPECT_NE(std::string::npos, written.find(pointer)) << written;
	ZelRssItem again = ZelRssItem_makeFromString(written.c_str());
	// The address leads back to the very same image and not to a copy of its pixels.
	EXPECT_EQ(image, again.image);
	EXPECT_EQ(written, take(ZelRssItem_getString(again)));
	EXPECT_EQ("<code>with image</code>", take(ZelRssItem_getSummary(again)));
	// The second item never held the image, so this pair takes its count from 2 to 3 and back, and
	// frees only the item's own parts.
	disposeItem(again);

	ZelRssItem_release(item);
	EXPECT_EQ(2, ZelRetain(image)) << "the item gave its reference back, and only that";
	ZelRelease(image);
	// This gives back the test's reference, the last one on the image.
	ZelImage_release(image);
}
