/* The feed node over the kit's local HTTPS server: a fixture feed read item by item (channel link
 * rules, namespaced elements known by prefix, image URLs from descriptions, enclosures and media
 * elements), the failures and their messages, image URLs that would read local files left out, and
 * nothing the node makes outliving its outputs. */
#include "node/rss_fetch.h"

#include "platform/heap/ZelHeap.h"
#include "tests/test_support.h"
#include "zel_test_kit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string str(const char *text)
{
	return text ? text : "(null)";
}

bool contains(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

// The node's three outputs, holding what the node stored (retained here, as the caller does) and
// released when done. Title and description may start out with a value of the caller's.
struct Outputs
{
	ZelText title = nullptr;
	ZelText description = nullptr;
	ZelList_ZelRssItem items = nullptr;
	std::string log;

	Outputs() = default;
	Outputs(const char *title, const char *description)
		: title(ZelText_make(title)), description(ZelText_make(description))
	{
		retain();
	}
	~Outputs() { release(); }
	Outputs(const Outputs &) = delete;
	Outputs &operator=(const Outputs &) = delete;

	void retain()
	{
		ZelRetain(title);
		ZelRetain(description);
		ZelRetain(items);
	}
	void release()
	{
		ZelRelease(title);
		ZelRelease(description);
		ZelRelease(items);
	}
	// Runs the node the way the composition does: the old values are kept until the new ones are
	// retained.
	void fetch(const std::string &url, bool fetchImages = false)
	{
		ZelText oldTitle = title, oldDescription = description;
		ZelList_ZelRssItem oldItems = items;
		ZelText urlText = ZelText_make(url.c_str());
		ZelRetain(urlText);
		testing::internal::CaptureStderr();
		zel_rss_fetch__nodeEvent(urlText, fetchImages, &title, &description, &items);
		log = testing::internal::GetCapturedStderr();
		ZelRelease(urlText);
		retain();
		ZelRelease(oldTitle);
		ZelRelease(oldDescription);
		ZelRelease(oldItems);
	}
	void parse(const std::string &feed)
	{
		testing::internal::CaptureStderr();
		ASSERT_TRUE(zel_rss_fetch_parse(feed.data(), uint32_t(feed.size()), false, &title, &description, &items));
		log = testing::internal::GetCapturedStderr();
		retain();
	}
	uint64_t count() const { return ZelListGetCount_ZelRssItem(items); }
	ZelRssItem item(uint64_t index) const { return ZelListGetValue_ZelRssItem(items, index); }
};

std::vector<std::string> categories(const ZelRssItem &item)
{
	std::vector<std::string> texts;
	for (uint64_t i = 1; i <= ZelListGetCount_ZelText(item.categories); ++i)
		texts.push_back(ZelListGetValue_ZelText(item.categories, i));
	return texts;
}

std::string feed(const std::string &channel)
{
	return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		   "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
		   "xmlns:media=\"http://search.yahoo.com/mrss/\" xmlns:x=\"urn:example:x\" "
		   "xmlns:m=\"http://search.yahoo.com/mrss/\">\n"
		   "<channel>\n" + channel + "</channel>\n</rss>\n";
}

// Items, each numbered in its title, that show one rule each.
const char *const fixtureChannel = R"(
<title>First title</title>
<x:title>Namespaced channel title</x:title>
<description>The channel</description>
<item><title>1 link before the channel's</title><link>/photo/0</link></item>
<link>https://reader:secret@server.test:8443/popular</link>
<x:link>https://ignored.test/</x:link>
<title>Photos</title>
<item>
  <title>2 media, then description</title>
  <x:title>namespaced item title</x:title>
  <link>/photo/1</link>
  <dc:creator>Ann</dc:creator>
  <pubDate>Sat, 07 Sep 2002 10:00:01 +0100</pubDate>
  <media:content url="https://img.test/A.jpg"/>
  <description>&lt;img src="https://img.test/B.jpg"&gt;</description>
  <category>one</category>
  <category>two</category>
</item>
<item>
  <title>3 description, then media</title>
  <description>&lt;p&gt;Hi &lt;IMG SRC="https://img.test/B.jpg"&gt;&lt;img src="https://img.test/B2.jpg"&gt;&lt;/p&gt;</description>
  <media:content url="https://img.test/A.jpg"/>
  <author>bob@example.test</author>
  <x:creator>not the author</x:creator>
  <link>https://elsewhere.test/x</link>
  <pubDate>yesterday</pubDate>
</item>
<item><title>4 enclosure of any type</title><enclosure url="https://img.test/C.mp3" type='audio/mpeg'/></item>
<item><title>5 no img</title><description>no image here</description></item>
<item><title>6 img without src</title><description>&lt;img alt="x"&gt;</description></item>
<item><title>7 media group</title><media:group><media:content url="https://img.test/G1.jpg"/><x:content url="https://img.test/G2.jpg"/></media:group></item>
<item><title>8 image element</title><image><title>t</title><url>https://img.test/I.jpg</url></image></item>
<item><title>9 prefix, not namespace URI</title><m:content url="https://img.test/M.jpg"/><media:content/></item>
<item><title>10 later replaces</title><title>10 second</title><link>/a</link><link>/b</link></item>
<item><title>11 link relative to nothing</title><link>photo/11</link></item>
)";

class RssFetch : public testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		root_ = new zelkit::TempFolder;
		server_ = new zelkit::HttpsServer(root_->path());
		zelkit::writeFile(root_->file("fixture.rss"), feed(fixtureChannel));
	}
	static void TearDownTestSuite()
	{
		delete server_;
		delete root_;
	}
	void SetUp() override { server_->trust(); }
	static std::string serve(const std::string &name, const std::string &contents)
	{
		zelkit::writeFile(root_->file(name), contents);
		return server_->url("/" + name);
	}

	static zelkit::TempFolder *root_;
	static zelkit::HttpsServer *server_;
};
zelkit::TempFolder *RssFetch::root_;
zelkit::HttpsServer *RssFetch::server_;

TEST_F(RssFetch, FixtureFeedItemByItem)
{
	Outputs out;
	out.fetch(server_->url("/fixture.rss"));
	EXPECT_EQ("Photos", str(out.title));
	EXPECT_EQ("The channel", str(out.description));
	ASSERT_EQ(11u, out.count());

	ZelRssItem first = out.item(1);
	EXPECT_EQ("/photo/0", str(first.url)) << "an item before the channel's link keeps its path";
	EXPECT_EQ("(null)", str(first.author));
	EXPECT_EQ("(null)", str(first.description));
	EXPECT_EQ("(null)", str(first.imageUrl));
	EXPECT_TRUE(std::isnan(first.dateTime));
	EXPECT_TRUE(categories(first).empty());
	EXPECT_NE(nullptr, first.categories) << "every item gets a category list";

	ZelRssItem media = out.item(2);
	EXPECT_EQ("2 media, then description", str(media.title));
	EXPECT_EQ("https://reader:secret@server.test:8443/photo/1", str(media.url));
	EXPECT_EQ("Ann", str(media.author));
	EXPECT_EQ("<img src=\"https://img.test/B.jpg\">", str(media.description));
	EXPECT_EQ("https://img.test/A.jpg", str(media.imageUrl)) << "the description only fills an empty image URL";
	// 2002-09-07 09:00:01 UTC.
	EXPECT_DOUBLE_EQ(53082001.0, media.dateTime);
	EXPECT_EQ((std::vector<std::string>{"one", "two"}), categories(media));
	EXPECT_EQ(nullptr, media.image) << "images are fetched only when asked";

	ZelRssItem description = out.item(3);
	EXPECT_EQ("https://img.test/A.jpg", str(description.imageUrl)) << "a later media element replaces";
	EXPECT_EQ("bob@example.test", str(description.author));
	EXPECT_EQ("https://elsewhere.test/x", str(description.url));
	EXPECT_TRUE(std::isnan(description.dateTime));

	const struct
	{
		uint64_t index;
		const char *title;
		const char *imageUrl;
	} images[] = {
		{4, "4 enclosure of any type", "https://img.test/C.mp3"},
		{5, "5 no img", "(null)"},
		{6, "6 img without src", ""},
		{7, "7 media group", "https://img.test/G2.jpg"},
		{8, "8 image element", "https://img.test/I.jpg"},
		{9, "9 prefix, not namespace URI", "(null)"},
	};
	for (const auto &c : images)
	{
		ZelRssItem item = out.item(c.index);
		EXPECT_EQ(c.title, str(item.title));
		EXPECT_EQ(c.imageUrl, str(item.imageUrl)) << c.title;
	}

	ZelRssItem later = out.item(10);
	EXPECT_EQ("10 second", str(later.title));
	EXPECT_EQ("https://reader:secret@server.test:8443/b", str(later.url));
	EXPECT_EQ("photo/11", str(out.item(11).url)) << "only a path beginning with '/' is resolved";
}

TEST_F(RssFetch, KitFeedWithImages)
{
	zelkit::makeFeed(root_->path(), server_->baseUrl(), 3, 40, 30);
	Outputs out;
	out.fetch(server_->url("/popular.rss?"), true);
	EXPECT_EQ("Kit popular photos", str(out.title));
	ASSERT_EQ(3u, out.count());
	for (uint64_t i = 1; i <= 3; ++i)
	{
		ZelRssItem item = out.item(i);
		std::string n = std::to_string(i);
		EXPECT_EQ("Photo " + n, str(item.title));
		EXPECT_EQ(server_->url("/photo/" + n), str(item.url)) << "the channel link's port is kept";
		EXPECT_EQ("Kit Photographer " + n, str(item.author));
		EXPECT_EQ(server_->url("/photo-" + n + ".jpg"), str(item.imageUrl));
		ASSERT_NE(nullptr, item.image) << out.log;
		EXPECT_EQ(40u, item.image->pixelsWide);
		EXPECT_EQ(30u, item.image->pixelsHigh);
	}
}

TEST_F(RssFetch, ChannelLinkResolution)
{
	const struct
	{
		const char *channelLink;
		const char *itemLink;
		const char *expected;
	} cases[] = {
		{"https://server/popular", "/photo/1", "https://server/photo/1"},
		{"https://server:443/popular", "/photo/1", "https://server/photo/1"},
		{"http://server:8080/popular", "/photo/1", "http://server:8080/photo/1"},
		{"https://user@server/popular", "/photo/1", "https://user@server/photo/1"},
		{"http://[::1]:8080/popular", "/photo/1", "http://[::1]:8080/photo/1"},
		{"server/popular", "/photo/1", "/photo/1"},
		{"", "/photo/1", "/photo/1"},
		{"https://server/popular", "photo/1", "photo/1"},
	};
	for (const auto &c : cases)
	{
		Outputs out;
		out.parse(feed(std::string("<link>") + c.channelLink + "</link><item><link>" + c.itemLink + "</link></item>"));
		ASSERT_EQ(1u, out.count());
		EXPECT_EQ(c.expected, str(out.item(1).url)) << c.channelLink << " + " << c.itemLink;
	}
}

// A feed from the network names its images; a URL that is not http or https would be read from
// this machine's disk, so it is left out, and an earlier network URL stays.
TEST_F(RssFetch, ImageUrlsThatWouldReadLocalFilesAreLeftOut)
{
	std::string localImage = root_->file("local.png");
	zelkit::makeImage(localImage, "png-rgb", 8, 8);
	const struct
	{
		const char *elements;
		const char *imageUrl;
	} cases[] = {
		{"<enclosure url=\"file://LOCAL\"/>", "(null)"},
		{"<enclosure url=\"FILE://LOCAL\"/>", "(null)"},
		{"<enclosure url=\"LOCAL\"/>", "(null)"},
		{"<enclosure url=\" https://img.test/a.jpg\"/>", "(null)"},
		{"<enclosure url=\"local.png\"/>", "(null)"},
		{"<media:content url=\"~/local.png\"/>", "(null)"},
		{"<image><url>ftp://img.test/a.jpg</url></image>", "(null)"},
		{"<description>&lt;img src=\"file://LOCAL\"&gt;</description>", "(null)"},
		{"<enclosure url=\"HTTPS://img.test/a.jpg\"/>", "HTTPS://img.test/a.jpg"},
		{"<enclosure url=\"http://img.test/a.jpg\"/><enclosure url=\"file://LOCAL\"/>", "http://img.test/a.jpg"},
		{"<enclosure url=\"file://LOCAL\"/><description>&lt;img src=\"https://img.test/b.jpg\"&gt;</description>",
		 "https://img.test/b.jpg"},
	};
	for (const auto &c : cases)
	{
		std::string elements = c.elements;
		for (size_t at; (at = elements.find("LOCAL")) != std::string::npos;)
			elements.replace(at, 5, localImage);
		Outputs out;
		out.fetch(serve("local.rss", feed("<item>" + elements + "</item>")), true);
		ASSERT_EQ(1u, out.count()) << out.log;
		ZelRssItem item = out.item(1);
		EXPECT_EQ(c.imageUrl, str(item.imageUrl)) << elements;
		EXPECT_EQ(nullptr, item.image) << elements << " was read";
	}
}

// Nor can the feed's own markup: an external entity naming a local file is not read.
TEST_F(RssFetch, ExternalEntitiesAreNotRead)
{
	std::string secret = root_->file("secret.txt");
	zelkit::writeFile(secret, "SECRET");
	Outputs out;
	out.fetch(serve("entity.rss", "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [<!ENTITY s SYSTEM \"file://" + secret +
									  "\">]>\n<rss><channel><title>[&s;]</title><item><title>&s;</title></item>"
									  "</channel></rss>"));
	EXPECT_FALSE(contains(str(out.title), "SECRET")) << str(out.title);
	ASSERT_EQ(1u, out.count()) << out.log;
	EXPECT_FALSE(contains(str(out.item(1).title), "SECRET"));
}

TEST_F(RssFetch, FailuresSetEveryOutputToNull)
{
	const struct
	{
		const char *name;
		const char *contents; // null: not on the server
		const char *message;  // null: none of the node's own
	} cases[] = {
		{"atom.xml", "<feed><channel><title>t</title></channel></feed>", "Error: The feed's root element isn't <rss>."},
		{"no-channel.rss", "<rss version=\"2.0\"><item><title>t</title></item></rss>",
		 "Error: The feed doesn't contain a <channel> element inside its <rss> element."},
		{"broken.rss", "<rss><channel><title>t</title></channel>", nullptr},
		{"missing.rss", nullptr, nullptr},
		{"empty.rss", "", nullptr},
	};
	for (const auto &c : cases)
	{
		std::string url = c.contents ? serve(c.name, c.contents) : server_->url(std::string("/") + c.name);
		Outputs out("old title", "old description");
		out.fetch(url);
		EXPECT_EQ(nullptr, out.title) << c.name;
		EXPECT_EQ(nullptr, out.description) << c.name;
		EXPECT_EQ(nullptr, out.items) << c.name;
		if (c.message)
			EXPECT_TRUE(contains(out.log, c.message)) << c.name << ": " << out.log;
		else
			EXPECT_FALSE(contains(out.log, "The feed's root element")) << c.name << ": " << out.log;
	}
	// A channel element with a namespace still counts as the channel.
	Outputs namespaced;
	namespaced.fetch(serve("x-channel.rss", "<rss xmlns:x=\"urn:x\"><x:channel><title>T</title></x:channel></rss>"));
	EXPECT_EQ("T", str(namespaced.title));
	Outputs unreachable;
	unreachable.fetch("https://127.0.0.1:1/popular.rss");
	EXPECT_EQ(nullptr, unreachable.items);
	EXPECT_TRUE(contains(unreachable.log, "Error: ")) << unreachable.log;
}

TEST_F(RssFetch, EmptyChannelGivesEmptyListAndKeepsTitleAndDescription)
{
	Outputs out("old title", "old description");
	out.fetch(serve("empty-channel.rss", "<rss version=\"2.0\"><channel><x:title xmlns:x=\"urn:x\">no</x:title>"
										 "</channel></rss>"));
	ASSERT_NE(nullptr, out.items);
	EXPECT_EQ(0u, out.count());
	EXPECT_EQ("old title", str(out.title));
	EXPECT_EQ("old description", str(out.description));
}

// Live heap objects after a run whose outputs were released: every value the node made and then
// replaced (a second title, link, image URL...) must be gone too.
TEST_F(RssFetch, NothingOutlivesTheOutputs)
{
	std::string url = serve("replacing.rss", feed(std::string(fixtureChannel) + R"(
<title>again</title><description>again</description><link>https://server.test/</link>
<item><author>a</author><dc:creator>b</dc:creator><description>x</description><description>&lt;img src="https://i/1"&gt;</description>
<enclosure url="https://i/2"/><enclosure url="file:///etc/hostname"/><image><url>https://i/3</url><url>/i/4</url></image>
<link>/1</link><link>/2</link><pubDate>Sat, 07 Sep 2002 10:00:01 +0100</pubDate><category>c</category></item>
)"));
	{
		Outputs warmUp;
		warmUp.fetch(url);
	}
	size_t before = heapLiveObjects();
	{
		Outputs out;
		out.fetch(url);
		ASSERT_EQ(12u, out.count());
	}
	EXPECT_EQ(before, heapLiveObjects());
}

TEST(RssParse, ModuleDetailsAndArbitraryBytes)
{
	EXPECT_TRUE(contains(zel_rss_fetch__moduleDetails, "\"title\" : \"Fetch RSS Items\""));
	EXPECT_TRUE(contains(zel_rss_fetch__moduleDetails, "\"version\" : \"1.1.0\""));
	// Bytes that are not NUL-terminated are read only as far as their length.
	std::string bytes = "<rss><channel><title>T</title></channel></rss>GARBAGE";
	ZelText title = nullptr, description = nullptr;
	ZelList_ZelRssItem items = nullptr;
	EXPECT_TRUE(zel_rss_fetch_parse(bytes.data(), uint32_t(bytes.size() - 7), false, &title, &description, &items));
	EXPECT_EQ("T", str(title));
	ZelRetain(title);
	ZelRelease(title);
	ZelRetain(items);
	ZelRelease(items);
	EXPECT_FALSE(zel_rss_fetch_parse(nullptr, 0, false, &title, &description, &items));
	EXPECT_EQ(nullptr, items);
}

} // namespace
