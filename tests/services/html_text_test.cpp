/* HTML to text: markup dropped, references decoded, style and script contents left out, plain text
 * copied without parsing. */
#include "library/html_text.h"

#include "tests/services/helpers.h"

#include <gtest/gtest.h>

namespace
{

struct HtmlCase
{
	const char *html;
	const char *text;
};

class HtmlToText : public testing::TestWithParam<HtmlCase>
{
};

TEST_P(HtmlToText, GivesTheTextContent)
{
	ZelText text = ZelText_removeHtml(GetParam().html);
	Held held(text);
	ASSERT_NE(text, nullptr);
	EXPECT_STREQ(text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
	Cases, HtmlToText,
	testing::Values(HtmlCase{"plain text", "plain text"}, HtmlCase{"", ""}, HtmlCase{"a &amp; b", "a & b"},
					HtmlCase{"<p>Hello <b>world</b></p><script>x()</script>", "Hello world"},
					HtmlCase{"<style>p{}</style>Hi", "Hi"},
					// Numeric references decode to UTF-8; no line breaks for blocks or br, spaces kept.
					HtmlCase{"caf&#233; &lt;&#x263A;&gt;", "caf\xc3\xa9 <\xe2\x98\xba>"},
					HtmlCase{"<p>one</p><p>two<br>three</p>", "onetwothree"},
					HtmlCase{"<div>  a \n b  </div>", "  a \n b  "},
					// Several style and script elements, in head and body, one inside another element.
					HtmlCase{"<html><head><style>x</style><script>y</script></head><body>A<div>B<script>z</script>C"
							 "</div><style>w</style>D</body></html>",
							 "ABCD"},
					// Broken markup is recovered from.
					HtmlCase{"<p>open <b>never closed", "open never closed"},
					HtmlCase{"a < b", "a < b"}, HtmlCase{"<!-- only a comment -->", ""}));

TEST(HtmlToTextNull, NullGivesNull)
{
	EXPECT_EQ(ZelText_removeHtml(nullptr), nullptr);
}

// Text without markup is copied, never handed back as the caller's own pointer.
TEST(HtmlToTextCopy, PlainTextIsANewText)
{
	ZelText original = ZelText_make("no markup here");
	Held keepOriginal(original);
	ZelText copy = ZelText_removeHtml(original);
	Held keepCopy(copy);
	EXPECT_NE(copy, original);
	EXPECT_STREQ(copy, original);
}

} // namespace
