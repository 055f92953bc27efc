/* Text: UTF-16 measuring and positions, cutting, joining, splitting, searching, truncation and
 * summaries, and the type interface. */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "helpers.h"
#include "type/list/list.h"

namespace
{
const char *const smile = "\xF0\x9F\x98\x80"; // U+1F600, two UTF-16 units
// The valid a in front shows whether a function refuses the whole text or keeps the good part.
const char *const invalid = "a\xC3";         // a truncated two-byte sequence

std::string withSmile(const char *before, const char *after)
{
	return std::string(before) + smile + after;
}
}

TEST(TextLength, CountsUtf16Units)
{
	struct Case
	{
		std::string text;
		// Units, not bytes or characters: the two-byte é and the three-byte euro sign count 1
		// each, and a followed by the smile counts 1 + 2 = 3. Malformed text counts 0, the same as
		// empty or null text.
		size_t length;
	} cases[] = {
		{"", 0},
		{"abc", 3},
		{"\xC3\xA9", 1},
		{"\xE2\x82\xAC", 1},
		{withSmile("a", ""), 3},
		{invalid, 0},
		{"\xC0\x80", 0},         // overlong NUL
		{"\xED\xA0\x80", 0},     // an encoded surrogate
		{"\xF4\x90\x80\x80", 0}, // past U+10FFFF
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelText_length(c.text.c_str()), c.length) << c.text;
	EXPECT_EQ(ZelText_length(nullptr), 0u);
}

TEST(TextMake, CopiesAndRegisters)
{
	Held empty(ZelText_make(nullptr));
	EXPECT_EQ(empty.str(), "");
	const char source[] = "abcdef";
	Held part(ZelText_makeWithMaxLength(source, 3));
	EXPECT_EQ(part.str(), "abc");
	Held stopped(ZelText_makeWithMaxLength("ab\0cd", 5));
	EXPECT_EQ(stopped.str(), "ab");
	EXPECT_NE(part.get(), source);
	EXPECT_EQ(ZelRetain(part.get()), 2);
	ZelRelease(part.get());
}

TEST(TextSubstring, ClampsLikePositionsDo)
{
	struct Case
	{
		// Positions start at 1, and the window start..start + length - 1 is clipped to the text:
		// -5 with length 7 covers -5..1 and leaves a. INT_MIN with INT_MAX ends at -2 and is
		// empty. INT_MAX with INT_MAX has an end beyond int, so a plain int sum would overflow.
		int start, length;
		const char *result;
	} cases[] = {
		{0, 2, "a"}, {2, 5, "bc"}, {4, 1, ""}, {1, -1, ""}, {1, 3, "abc"}, {3, 1, "c"}, {-5, 7, "a"},
		{INT_MIN, INT_MAX, ""}, {1, INT_MAX, "abc"}, {INT_MAX, INT_MAX, ""},
	};
	for (const Case &c : cases)
	{
		Held s(ZelText_substring("abc", c.start, c.length));
		EXPECT_EQ(s.str(), c.result) << c.start << ", " << c.length;
	}
	Held fromNull(ZelText_substring(nullptr, 1, 1));
	EXPECT_EQ(fromNull.str(), "");
}

TEST(TextSubstring, PositionsCountSurrogatePairsAsTwo)
{
	std::string text = withSmile("a", "b");
	Held afterPair(ZelText_substring(text.c_str(), 4, 1));
	EXPECT_EQ(afterPair.str(), "b");
	Held pair(ZelText_substring(text.c_str(), 2, 2));
	EXPECT_EQ(pair.str(), smile);
	// Half a pair cannot be held in UTF-8: it becomes the replacement character.
	Held half(ZelText_substring(text.c_str(), 1, 2));
	EXPECT_EQ(half.str(), "a\xEF\xBF\xBD");
	// U+FFFD takes one unit, so the cut text still has the requested length of 2.
	EXPECT_EQ(ZelText_length(half.get()), 2u);
}

TEST(TextInsertRemove, Tables)
{
	struct Insert
	{
		int position;
		const char *result;
	} inserts[] = {{2, "aXbc"}, {4, "abcX"}, {3, "abXc"}, {0, "Xabc"}, {1, "Xabc"}, {-9, "Xabc"}, {99, "abcX"}};
	for (const Insert &c : inserts)
	{
		Held s(ZelText_insert("abc", c.position, "X"));
		EXPECT_EQ(s.str(), c.result) << c.position;
	}
	Held text(ZelText_make("abc"));
	// With null for either text the other pointer itself comes back, not a copy, so the result may
	// be the caller's own text.
	EXPECT_EQ(ZelText_insert(text.get(), 2, nullptr), text.get());
	EXPECT_EQ(ZelText_insert(nullptr, 2, text.get()), text.get());
	std::string pairText = withSmile("a", "b");
	Held afterPair(ZelText_insert(pairText.c_str(), 4, "X"));
	EXPECT_EQ(afterPair.str(), withSmile("a", "Xb"));

	struct Remove
	{
		const char *text;
		// The window is clipped as in ZelText_substring: start 0 with length 2 covers 0 and 1 and
		// so removes just a. A call that removes nothing still returns a new text.
		int start, length;
		const char *result;
	} removes[] = {
		{"abcdef", 2, 3, "aef"}, {"abc", 0, 2, "bc"}, {"abc", 4, 1, "abc"}, {"abc", 1, 0, "abc"},
		{"abc", 2, 99, "a"},     {"abc", -1, 3, "bc"}, {"abc", 2, INT_MAX, "a"}, {"abc", INT_MIN, INT_MAX, "abc"},
	};
	for (const Remove &c : removes)
	{
		Held s(ZelText_removeAt(c.text, c.start, c.length));
		EXPECT_EQ(s.str(), c.result) << c.text << " " << c.start << ", " << c.length;
		EXPECT_NE(s.get(), c.text);
	}
	Held removedPair(ZelText_removeAt(pairText.c_str(), 2, 2));
	EXPECT_EQ(removedPair.str(), "ab");
	Held fromNull(ZelText_removeAt(nullptr, 1, 1));
	EXPECT_EQ(fromNull.str(), "");
}

TEST(TextAppend, SkipsNullAndInvalidEntries)
{
	// The count, not a null entry, ends the list; an invalid entry is dropped whole, its valid
	// prefix included.
	ZelText parts[] = {"a", nullptr, invalid, "b", ""};
	Held joined(ZelText_append(parts, 5));
	EXPECT_EQ(joined.str(), "ab");
	Held none(ZelText_append(nullptr, 0));
	EXPECT_EQ(none.str(), "");
}

TEST(TextSplit, Table)
{
	struct Case
	{
		const char *text, *separator;
		// An empty text has no parts even when empty ones are wanted, while a lone separator has
		// two. An empty separator splits between characters.
		bool includeEmpty;
		std::vector<std::string> parts;
	} cases[] = {
		{"a,b,,c", ",", false, {"a", "b", "c"}},
		{"a,b,,c", ",", true, {"a", "b", "", "c"}},
		{"a,", ",", true, {"a", ""}},
		{"a,", ",", false, {"a"}},
		{",a", ",", true, {"", "a"}},
		{",", ",", true, {"", ""}},
		{"", ",", true, {}},
		{"ab", "", false, {"a", "b"}},
		{"a--b--", "--", true, {"a", "b", ""}},
		{"abc", "x", false, {"abc"}},
	};
	for (const Case &c : cases)
	{
		// 99 would survive if the function failed to set the count.
		size_t count = 99;
		ZelText *parts = ZelText_split(c.text, c.separator, c.includeEmpty, &count);
		// Zero parts still give an array; null is the answer to null or malformed input.
		ASSERT_TRUE(parts);
		std::vector<std::string> got;
		for (size_t i = 0; i < count; ++i)
		{
			Held part(parts[i]);
			got.push_back(part.str());
		}
		// The array is separate from the texts in it, which were taken over one by one in the
		// loop, so it needs its own free.
		free(parts);
		EXPECT_EQ(got, c.parts) << c.text << " at " << c.separator << (c.includeEmpty ? " with empty parts" : "");
	}
}

TEST(TextSplit, UnitsKeepSurrogatePairsAndBadInputSetsTheCount)
{
	std::string text = withSmile("a", "");
	size_t count = 0;
	ZelText *parts = ZelText_split(text.c_str(), "", false, &count);
	ASSERT_EQ(count, 2u);
	Held first(parts[0]), second(parts[1]);
	EXPECT_EQ(second.str(), smile);
	free(parts);
	for (auto [t, s] : {std::pair<ZelText, ZelText>{nullptr, ","}, {"a", nullptr}, {invalid, ","}, {"a", invalid}})
	{
		count = 99;
		EXPECT_EQ(ZelText_split(t, s, true, &count), nullptr);
		EXPECT_EQ(count, 0u);
	}
}

TEST(TextTrim, AsciiBlanksOnly)
{
	struct Case
	{
		const char *text, *result;
	} cases[] = {{"  \ta b\n", "a b"}, {"   ", ""}, {"", ""}, {"x", "x"}, {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
				 {"\v\f\rx \r", "x"}};
	for (const Case &c : cases)
	{
		Held s(ZelText_trim(c.text));
		EXPECT_EQ(s.str(), c.result);
	}
	EXPECT_EQ(ZelText_trim(nullptr), nullptr);
}

TEST(TextSearch, FirstLastAndAll)
{
	struct First
	{
		const char *text, *sub;
		// 0 means not found and positions start at 1; a start of 0 acts as 1, and an empty sub is
		// found at 1 even from a start past the end. A decomposed é does not find a precomposed
		// one here, though ZelText_replace matches them.
		size_t start, result;
	} firsts[] = {
		{"abcabc", "bc", 3, 5}, {"abcabc", "bc", 0, 2}, {"abcabc", "bc", 1, 2}, {"abcabc", "bc", 6, 0},
		{"abc", "", 9, 1},      {"abc", "abcd", 1, 0},  {"ab\xC3\xA9", "e\xCC\x81", 1, 0},
		{"x\xC3\xA9y", "\xC3\xA9", 1, 2},
	};
	for (const First &c : firsts)
		EXPECT_EQ(ZelText_findFirstOccurrence(c.text, c.sub, c.start), c.result) << c.text << " / " << c.sub;
	EXPECT_EQ(ZelText_findFirstOccurrence(nullptr, "a", 1), 0u);
	EXPECT_EQ(ZelText_findFirstOccurrence(nullptr, nullptr, 1), 1u);

	// Matches may overlap: aa fits at 1 and at 2 in aaa. An empty sub is last found just past the
	// end, at length + 1.
	EXPECT_EQ(ZelText_findLastOccurrence("aaa", "aa"), 2u);
	EXPECT_EQ(ZelText_findLastOccurrence("abc", ""), 4u);
	EXPECT_EQ(ZelText_findLastOccurrence(nullptr, ""), 1u);
	EXPECT_EQ(ZelText_findLastOccurrence(nullptr, "a"), 0u);
	std::string pairs = withSmile("", "x") + smile + "x";
	EXPECT_EQ(ZelText_findLastOccurrence(pairs.c_str(), "x"), 6u);
	// Width-insensitive like the comparison: a full-width A matches A.
	EXPECT_EQ(ZelText_findFirstOccurrence("xx\xEF\xBC\xA1", "A", 1), 3u);

	ZelList_ZelInteger all = ZelText_findOccurrences("aaa", "aa");
	ZelRetain(all);
	ASSERT_EQ(ZelListGetCount_ZelInteger(all), 2u);
	EXPECT_EQ(ZelListGetValue_ZelInteger(all, 1), 1);
	EXPECT_EQ(ZelListGetValue_ZelInteger(all, 2), 2);
	ZelRelease(all);
	ZelList_ZelInteger none = ZelText_findOccurrences("abc", "x");
	ZelRetain(none);
	EXPECT_EQ(ZelListGetCount_ZelInteger(none), 0u);
	EXPECT_NE(none, nullptr);
	ZelRelease(none);
	// Null, not an empty list, comes back when the text is shorter than sub, so callers meet two
	// forms of no match.
	EXPECT_EQ(ZelText_findOccurrences("", "a"), nullptr);
	EXPECT_EQ(ZelText_findOccurrences("a", "aa"), nullptr);
}

TEST(TextReplace, NonLiteralAndPointerRules)
{
	struct Case
	{
		// Replacement goes left to right without overlap: aaa becomes b followed by the remaining
		// a. A null replacement deletes the matches, and an empty find changes nothing.
		const char *text, *find, *replacement, *result;
	} cases[] = {
		{"a-b-c", "-", "+", "a+b+c"},
		{"aaa", "aa", "b", "ba"},
		{"abc", "x", "y", "abc"},
		{"caf\xC3\xA9!", "e\xCC\x81", "E", "cafE!"}, // decomposed find, precomposed text
		{"cafe\xCC\x81!", "\xC3\xA9", "E", "cafE!"}, // and the other way round
		{"cafe\xCC\x81", "e", "x", "cafe\xCC\x81"},  // an e that carries a mark is not an e
		{"Abc", "a", "x", "Abc"},                    // case matters
		{"a-b", "-", nullptr, "ab"},
		{"a-b", "", "x", "a-b"},
	};
	for (const Case &c : cases)
	{
		Held s(ZelText_replace(c.text, c.find, c.replacement));
		EXPECT_EQ(s.str(), c.result) << c.text << " / " << c.find;
		EXPECT_NE(s.get(), c.text);
	}
	Held text(ZelText_make("abc"));
	// A null or malformed argument makes the call return the given pointer itself, unlike a search
	// without a match, which returns a new text.
	EXPECT_EQ(ZelText_replace(text.get(), nullptr, "x"), text.get());
	EXPECT_EQ(ZelText_replace(text.get(), invalid, "x"), text.get());
	EXPECT_EQ(ZelText_replace(text.get(), "a", invalid), text.get());
	EXPECT_EQ(ZelText_replace(nullptr, "a", "b"), nullptr);
}

TEST(TextTruncate, EllipsisAndLineBreaks)
{
	struct Case
	{
		std::string text;
		// The limit counts kept units and the ellipsis comes on top, so a limit of 3 can give 4;
		// -1 leaves the text uncut. Line breaks are replaced even when nothing is cut. For a,
		// smile, b, c a limit of 2 would end inside the pair, so the cut moves back to 1.
		int maxLength;
		ZelTextTruncation where;
		std::string result;
	} cases[] = {
		{"abcdef", 3, ZelTextTruncation_End, "abc…"},
		{"abcdef", 3, ZelTextTruncation_Beginning, "…def"},
		{"a\nb", 10, ZelTextTruncation_End, "a⏎b"},
		{"abc", 3, ZelTextTruncation_End, "abc"},
		{"abc", -1, ZelTextTruncation_End, "abc"},
		{"abc", 0, ZelTextTruncation_End, "…"},
		{"ab\ncd", 3, ZelTextTruncation_End, "ab⏎…"},
		// A cut never falls inside a surrogate pair.
		{withSmile("a", "bc"), 2, ZelTextTruncation_End, "a…"},
		{withSmile("a", "bc"), 3, ZelTextTruncation_End, withSmile("a", "…")},
		{withSmile("ab", "c"), 2, ZelTextTruncation_Beginning, "…c"},
		{withSmile("ab", "c"), 3, ZelTextTruncation_Beginning, withSmile("…", "c")},
	};
	for (const Case &c : cases)
	{
		Held s(ZelText_truncateWithEllipsis(c.text.c_str(), c.maxLength, c.where));
		EXPECT_EQ(s.str(), c.result) << c.text << " to " << c.maxLength;
	}
	Held fromNull(ZelText_truncateWithEllipsis(nullptr, 3, ZelTextTruncation_End));
	EXPECT_EQ(fromNull.str(), "");
}

TEST(TextSummary, CodeElementCutAndEscaped)
{
	struct Case
	{
		// Null and empty texts share one visible placeholder. Of the angle brackets just < is
		// escaped.
		ZelText text;
		std::string summary;
	} cases[] = {
		{nullptr, "<code>&#0;</code>"},
		{"", "<code>&#0;</code>"},
		{"a<b>", "<code>a&lt;b></code>"},
		{"x\ny", "<code>x⏎y</code>"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(take(ZelText_getSummary(c.text)), c.summary);
	std::string sixty(60, 'q');
	EXPECT_EQ(take(ZelText_getSummary(sixty.c_str())), "<code>" + std::string(50, 'q') + "…</code>");
}

TEST(TextFormat, ExactlySized)
{
	EXPECT_EQ(take(ZelText_format("%s-%d-%g", "a", 7, 0.5)), "a-7-0.5");
	std::string big(10000, 'z');
	EXPECT_EQ(take(ZelText_format("%s!", big.c_str())), big + "!");
	EXPECT_EQ(take(ZelText_format("%s", "")), "");
}

TEST(TextJson, StringsOnly)
{
	json_object *number = json_object_new_int(3);
	// A number is not turned into text, and it stays the test's own to put back afterwards.
	EXPECT_EQ(ZelText_makeFromJson(number), nullptr);
	json_object_put(number);
	EXPECT_EQ(ZelText_makeFromJson(nullptr), nullptr);
	EXPECT_EQ(ZelText_getJson(nullptr), nullptr);
	// The last two escapes are the halves of one surrogate pair and must join into a single
	// four-byte character; written out again, the text is plain UTF-8 instead of escapes.
	Held parsed(ZelText_makeFromString("\"caf\\u00e9 \\ud83d\\ude00\""));
	EXPECT_EQ(parsed.str(), withSmile("caf\xC3\xA9 ", ""));
	EXPECT_EQ(take(ZelText_getString(parsed.get())), "\"" + withSmile("caf\xC3\xA9 ", "") + "\"");
}
