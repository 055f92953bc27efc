/* Window properties: the kind each JSON object reads as, what it writes back and its summary, for
 * every kind; the references they hold; lists of them. */
#include "type/list/list.h"
#include "type/window_property.h"

#include "platform/heap/ZelHeap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Parses window properties from JSON and compares the result with exact expected values: first
// over a table of inputs, then field by field, then for the texts a property holds and for lists.
// A property or list comes back from its maker with no reference, so a test that wants its memory
// freed retains it once before releasing it. Strings from the getString and getSummary functions
// belong to the caller, and take copies them and frees the original, so they can be compared
// inline without a leak.
std::string take(char *text)
{
	std::string copy = text;
	free(text);
	return copy;
}

// The retain brings the count of the held texts from zero to one, so that the release after it is
// the one that frees them.
void dispose(ZelWindowProperty property)
{
	ZelWindowProperty_retain(property);
	ZelWindowProperty_release(property);
}

TEST(WindowProperty, EveryKindReadsWritesAndSummarises)
{
	struct
	{
		const char *json;
		ZelWindowPropertyType type;
		// Compared as exact text, so key order and filled-in defaults matter: {"top":20,"left":10}
		// must come back with left first and the unit points added, and
		// {"left":-5,"unit":"pixels"} gains a top of 0.
		const char *written;
		// Can be coarser than the written JSON: 1.7777777 is written as 1.7777776999999999 but
		// summarised as 1.77778.
		const char *summary;
	} const cases[] = {
		{R"({"title":"Photos"})", ZelWindowProperty_Title, R"({"title":"Photos"})", "Change Window Title: \"Photos\""},
		{R"({"title":"Photos","cursor":"circle"})", ZelWindowProperty_Title, R"({"title":"Photos"})",
		 "Change Window Title: \"Photos\""},
		{R"({"title":null})", ZelWindowProperty_Title, R"({"title":null})", "Change Window Title: \"\""},
		{R"({"fullScreen":true})", ZelWindowProperty_FullScreen, R"({"fullScreen":true,"screen":{"type":"active"}})",
		 "Change to Fullscreen<br>The screen with the active window."},
		{R"({"fullScreen":true,"screen":{"type":"match-name","name":"DELL"}})", ZelWindowProperty_FullScreen,
		 R"({"fullScreen":true,"screen":{"type":"match-name","name":"DELL"}})",
		 "Change to Fullscreen<br>The first screen whose name contains \"DELL\""},
		{R"({"fullScreen":false,"screen":{"type":"secondary"}})", ZelWindowProperty_FullScreen,
		 R"({"fullScreen":false,"screen":{"type":"secondary"}})", "Change to Windowed"},
		{R"({"top":20,"left":10})", ZelWindowProperty_Position, R"({"left":10,"top":20,"unit":"points"})",
		 "Change Window Position: (10, 20) Points"},
		{R"({"left":-5,"unit":"pixels"})", ZelWindowProperty_Position, R"({"left":-5,"top":0,"unit":"pixels"})",
		 "Change Window Position: (-5, 0) Pixels"},
		{R"({"unit":"pixels","width":640,"height":480})", ZelWindowProperty_Size,
		 R"({"width":640,"height":480,"unit":"pixels"})", "Change Window Size: 640x480 Pixels"},
		{R"({"height":480,"width":640})", ZelWindowProperty_Size, R"({"width":640,"height":480,"unit":"points"})",
		 "Change Window Size: 640x480 Points"},
		{R"({"aspectRatio":2.5})", ZelWindowProperty_AspectRatio, R"({"aspectRatio":2.5})",
		 "Change Window Aspect Ratio: 2.5"},
		{R"({"aspectRatio":1.7777777})", ZelWindowProperty_AspectRatio, R"({"aspectRatio":1.7777776999999999})",
		 "Change Window Aspect Ratio: 1.77778"},
		{R"({"aspectRatioReset":false})", ZelWindowProperty_AspectRatioReset, R"({"aspectRatioReset":true})",
		 "Reset Window Aspect Ratio"},
		{R"({"resizable":true})", ZelWindowProperty_Resizable, R"({"resizable":true})", "Enable Window Resizing"},
		{R"({"resizable":false})", ZelWindowProperty_Resizable, R"({"resizable":false})", "Disable Window Resizing"},
		{R"({"cursor":"hand-open"})", ZelWindowProperty_Cursor, R"({"cursor":"hand-open"})",
		 "Change mouse cursor to Hand (open)"},
		{R"({"cursor":"none"})", ZelWindowProperty_Cursor, R"({"cursor":"none"})", "Change mouse cursor to (no cursor)"},
		{R"({"unit":"pixels"})", ZelWindowProperty_None, "{}", "(unknown window property)"},
		{"{}", ZelWindowProperty_None, "{}", "(unknown window property)"},
		{"null", ZelWindowProperty_None, "{}", "(unknown window property)"},
		{R"(["title"])", ZelWindowProperty_None, "{}", "(unknown window property)"},
	};
	for (const auto &c : cases)
	{
		ZelWindowProperty property = ZelWindowProperty_makeFromString(c.json);
		// The input is added to each message because all rows share these lines, and a failure
		// would otherwise not tell which row it came from.
		EXPECT_EQ(property.type, c.type) << c.json;
		EXPECT_EQ(take(ZelWindowProperty_getString(property)), c.written) << c.json;
		EXPECT_EQ(take(ZelWindowProperty_getSummary(property)), c.summary) << c.json;
		// Comes last because both strings are built from texts that this frees, such as the title.
		dispose(property);
	}
}

TEST(WindowProperty, FieldsOfTheKindAreRead)
{
	// Pixels is asked for because a size without a unit reads as points, so a parser that ignored
	// the key would be caught.
	ZelWindowProperty size = ZelWindowProperty_makeFromString(R"({"unit":"pixels","width":640,"height":480})");
	EXPECT_EQ(size.unit, ZelCoordinateUnit_Pixels);
	EXPECT_EQ(size.width, 640);
	EXPECT_EQ(size.height, 480);

	ZelWindowProperty fullScreen = ZelWindowProperty_makeFromString(R"({"fullScreen":true})");
	EXPECT_TRUE(fullScreen.fullScreen);
	// The input names no screen, so these are the defaults: the active screen, id 0 and a null
	// name rather than an empty one.
	EXPECT_EQ(fullScreen.screen.type, ZelScreenType_Active);
	EXPECT_EQ(fullScreen.screen.id, 0);
	EXPECT_EQ(fullScreen.screen.name, nullptr);

	ZelWindowProperty cursor = ZelWindowProperty_makeFromString(R"({"cursor":"circle"})");
	EXPECT_EQ(cursor.cursor, ZelCursor_Circle);

	ZelWindowProperty unknown = {};
	// Set by hand, not by the parser: both functions must treat 8 like no property.
	unknown.type = 8;
	EXPECT_EQ(take(ZelWindowProperty_getString(unknown)), "{}");
	EXPECT_EQ(take(ZelWindowProperty_getSummary(unknown)), "(unknown window property)");
}

TEST(WindowProperty, TheTitleAndTheScreenNameAreCounted)
{
	ZelWindowProperty property =
		ZelWindowProperty_makeFromString(R"({"fullScreen":true,"screen":{"type":"match-name","name":"DELL"}})");
	// A full-screen property doesn't use its title, yet retain and release must count it as well,
	// whatever the type says.
	property.title = ZelText_make("kept whatever the kind");
	// The count of both texts goes from 0 to 2, then to 1 after the first release, which is why
	// they can still be read below.
	ZelWindowProperty_retain(property);
	ZelWindowProperty_retain(property);
	ZelWindowProperty_release(property);
	EXPECT_STREQ(property.screen.name, "DELL");  // still held once
	EXPECT_STREQ(property.title, "kept whatever the kind");
	ZelWindowProperty_release(property);  // both freed: LeakSanitizer would see anything left
}

TEST(WindowProperty, ListsHoldPropertiesAndReadAsNoPropertyWhenEmpty)
{
	ZelList_ZelWindowProperty list =
		ZelList_ZelWindowProperty_makeFromString(R"([{"title":"Wall"},{"cursor":"none"},{"fullScreen":true}])");
	ZelRetain(list);
	ASSERT_EQ(ZelListGetCount_ZelWindowProperty(list), 3u);
	// List positions start at 1, so this is the first item.
	EXPECT_STREQ(ZelListGetValue_ZelWindowProperty(list, 1).title, "Wall");
	EXPECT_EQ(ZelListGetValue_ZelWindowProperty(list, 2).type, ZelWindowProperty_Cursor);
	// Items are written as they would be alone, so the third gains its default screen here too.
	EXPECT_EQ(take(ZelList_ZelWindowProperty_getString(list)),
			  R"([{"title":"Wall"},{"cursor":"none"},{"fullScreen":true,"screen":{"type":"active"}}])");
	ZelRelease(list);

	ZelList_ZelWindowProperty empty = ZelListCreate_ZelWindowProperty();
	ZelRetain(empty);
	// Position 1 doesn't exist in an empty list; the read must yield a property of type None
	// instead of failing.
	EXPECT_EQ(ZelListGetValue_ZelWindowProperty(empty, 1).type, ZelWindowProperty_None);
	ZelRelease(empty);
}

}  // namespace
