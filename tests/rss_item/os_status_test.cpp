/* Status texts (the named codes, four-character codes, the decimal number otherwise), and the
 * module details of the three modules tested here. */
#include "type/os_status.h"

#include "type/drag_event.h"
#include "type/rss_item.h"

#include "helpers.h"

#include <gtest/gtest.h>

TEST(OsStatus, NamesQuotesOrPrintsTheCode)
{
	const struct
	{
		// The rows that cast are hexadecimal so that the four bytes can be read from the top:
		// 0x61626364 is a, b, c, d. The quoted form needs every byte within 0x20 (space) to 0x7e
		// (~); the rows with 0x1f and 0x7f lie just outside and fall back to the decimal number.
		int32_t status;
		const char *text;
	} cases[] = {
		{0, "(no error)"},
		{-37, "Bad file name"},
		{-43, "File not found"},
		{-50, "-50"},
		{1, "1"},
		{static_cast<int32_t>(0x61626364), "'abcd'"},
		{static_cast<int32_t>(0x20207e20), "'  ~ '"},
		{static_cast<int32_t>(0x6162637f), "1633837951"}, // DEL is not printable
		{static_cast<int32_t>(0x61621f64), "1633820516"},
		{static_cast<int32_t>(0xe1626364), "-513645724"}, // a high byte is not ASCII
		{INT32_MIN, "-2147483648"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(c.text, take(ZelOsStatus_getText(c.status))) << c.status;
}

TEST(ModuleDetails, AreOneLineOfJsonWithTheTitleFirst)
{
	const struct
	{
		const char *details;
		const char *title;
		size_t keys;
	} modules[] = {
		{ZelRssItem__moduleDetails, "RSS Feed Item", 5},
		{ZelDragEvent__moduleDetails, "Drag Event", 5},
		{ZelOsStatus__moduleDetails, "ZelOsStatus", 2},
	};
	for (const auto &m : modules)
	{
		EXPECT_EQ(nullptr, strchr(m.details, '\n')) << m.title;
		json_object *js = json_tokener_parse(m.details);
		// This must stop the test when parsing fails, because the iterator calls below need a real
		// object.
		ASSERT_TRUE(json_object_is_type(js, json_type_object)) << m.details;
		EXPECT_EQ(m.keys, size_t(json_object_object_length(js))) << m.title;
		// json-c iterates an object's keys in the order they were added, so the first one here is
		// the first in the text.
		json_object_iterator it = json_object_iter_begin(js);
		EXPECT_STREQ("title", json_object_iter_peek_name(&it)) << m.title;
		EXPECT_STREQ(m.title, json_object_get_string(json_object_iter_peek_value(&it)));
		// This frees the whole tree, including the key and title strings looked at above.
		json_object_put(js);
	}
}
