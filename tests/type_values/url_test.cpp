/* The URL type's own functions: JSON in both directions, the truncated summary, comparison as
 * texts, and reference counting of the text. */
#include "type/url.h"

#include "helpers.h"

#include <gtest/gtest.h>

TEST(Url, ReadsJson)
{
	struct Case
	{
		// Escaped slashes are read as plain ones, and spaces stay as they are: reading does not
		// normalise the URL.
		const char *json;
		const char *url;
	} cases[] = {
		{"\"https://example.org/a b\"", "https://example.org/a b"},
		{"\"http:\\/\\/x\\/y\"", "http://x/y"},
		{"\"\"", ""},
		// Anything but a string is an empty text, never NULL.
		{"42", ""},
		{"null", ""},
		{"{\"url\":\"x\"}", ""},
		{"not json", ""},
	};
	for (const Case &c : cases)
	{
		ZelUrl url = ZelUrl_makeFromString(c.json);
		ASSERT_NE(nullptr, url) << c.json;
		EXPECT_STREQ(c.url, url) << c.json;
		// ZelRetain returns the new count, so 1 shows that the text started at 0. The release
		// after it then frees the text.
		EXPECT_EQ(1, ZelRetain(url)) << "registered and not retained: " << c.json;
		ZelRelease(url);
	}
	for (ZelUrl url : {ZelUrl_makeFromString(nullptr), ZelUrl_makeFromJson(nullptr)})
	{
		EXPECT_STREQ("", url);
		dispose(url);
	}
}

TEST(Url, WritesJsonAndSummary)
{
	// NULL is written as an empty JSON string, not as null. In the next case each slash comes out
	// with a backslash.
	EXPECT_EQ("\"\"", take(ZelUrl_getString(nullptr)));
	EXPECT_EQ("\"file:\\/\\/\\/tmp\\/a%20b\"", take(ZelUrl_getString("file:///tmp/a%20b")));

	std::string fifty = "https://example.org/" + std::string(30, 'x');
	// The prefix has 20 characters and the filler 30, which puts this text right at the limit. One
	// more character and the summary is the first 50 followed by an ellipsis.
	ASSERT_EQ(50u, fifty.size());
	struct Case
	{
		std::string url;
		std::string summary;
	} cases[] = {
		{fifty, fifty},
		{fifty + "y", fifty + "…"},
		{"http://a\nb", "http://a⏎b"},
		{"", ""},
		// Units are UTF-16: the emoji counts 2, so this is exactly 50 units.
		{std::string(48, 'a') + "\xf0\x9f\x98\x80", std::string(48, 'a') + "\xf0\x9f\x98\x80"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.summary, take(ZelUrl_getSummary(c.url.c_str()))) << c.url;
	EXPECT_EQ("", take(ZelUrl_getSummary(nullptr)));
}

TEST(Url, ComparesAsText)
{
	struct Case
	{
		// NULL is its own value here: it sorts before the empty text and is not equal to it. The
		// accented pair differs in bytes but is equal, so neither may be less than the other.
		ZelUrl a, b;
		bool equal, less;
	} cases[] = {
		{"http://a", "http://a", true, false},
		{"http://a", "http://b", false, true},
		{"http://b", "http://a", false, false},
		{"http://\xc3\xa9", "http://e\xcc\x81", true, false}, // canonically equivalent
		{nullptr, nullptr, true, false},
		{nullptr, "", false, true},
		{"", nullptr, false, false},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(c.equal, ZelUrl_areEqual(c.a, c.b)) << (c.a ? c.a : "NULL") << " " << (c.b ? c.b : "NULL");
		EXPECT_EQ(c.less, ZelUrl_isLessThan(c.a, c.b)) << (c.a ? c.a : "NULL") << " " << (c.b ? c.b : "NULL");
	}
}

TEST(Url, CountsReferences)
{
	ZelUrl url = ZelUrl_makeFromString("\"http://x\"");
	// Raises the count from 0 to 1, so the next two lines see 2 and then 1.
	ZelUrl_retain(url);
	EXPECT_EQ(2, ZelRetain(url));
	EXPECT_EQ(1, ZelRelease(url));
	ZelUrl_release(url); // the last release frees it
	ZelUrl_retain(nullptr);
	ZelUrl_release(nullptr);

	json_object *details = json_tokener_parse(ZelUrl__moduleDetails);
	ASSERT_NE(nullptr, details);
	json_object *title;
	ASSERT_TRUE(json_object_object_get_ex(details, "title", &title));
	EXPECT_STREQ("URL", json_object_get_string(title));
	json_object_put(details);
}
