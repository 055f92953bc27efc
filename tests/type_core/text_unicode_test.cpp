/* Text comparison (canonical, width-insensitive, ordered by UTF-16 units), case changes in the
 * current locale, and the Mac OS Roman, UTF-32 and data conversions. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "helpers.h"

namespace
{
const char *const invalid = "a\xC3";

/* Sets the locale variables the case functions read, for one test. */
class LocaleEnvironment
{
public:
	explicit LocaleEnvironment(const char *locale)
	{
		for (const char *name : names)
		{
			const char *value = getenv(name);
			saved.push_back(value ? value : "");
			setenv(name, locale, 1);
		}
	}
	~LocaleEnvironment()
	{
		for (size_t i = 0; i < std::size(names); ++i)
			setenv(names[i], saved[i].c_str(), 1);
	}

private:
	static constexpr const char *names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
	std::vector<std::string> saved;
};
}

TEST(TextCompare, EqualityTable)
{
	struct Case
	{
		ZelText a, b;
		bool equal;
	} cases[] = {
		{"\xC3\xA9", "e\xCC\x81", true},                      // precomposed é and e + combining acute
		{"a", "A", false},                                   // case matters
		{"\xEF\xBC\xA1\xEF\xBC\xA2", "AB", true},            // full-width Ａ Ｂ
		{"\xEF\xBD\xB6", "\xE3\x82\xAB", true},              // half-width and full-width katakana KA
		{"\xEF\xBD\xB6\xEF\xBE\x9E", "\xE3\x82\xAC", true},  // half-width KA + voiced mark and GA
		{"\xE3\x80\x80", " ", true},                         // ideographic space
		{"\xEF\xAC\x81", "fi", false},                       // a ligature is not a width form
		{"\xE2\x84\xAB", "\xC3\x85", true},                  // Angstrom sign, canonically Å
		{"", "", true},
		{invalid, invalid, false},
		{nullptr, nullptr, true},
		{nullptr, "", false},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(ZelText_areEqual(c.a, c.b), c.equal) << (c.a ? c.a : "NULL") << " / " << (c.b ? c.b : "NULL");
		EXPECT_EQ(ZelText_areEqual(c.b, c.a), c.equal);
	}
}

TEST(TextCompare, OrdersByUtf16UnitsWithNullFirst)
{
	struct Case
	{
		ZelText a, b;
		bool less;
	} cases[] = {
		{nullptr, "", true}, {"", nullptr, false}, {nullptr, nullptr, false}, {"", "a", true}, {"B", "a", true},
		{"a", "B", false},   {"a", "ab", true},    {"\xC3\xA9", "e\xCC\x81", false}, {"e\xCC\x81", "\xC3\xA9", false},
		// A full-width tilde compares as '~', which comes before any surrogate pair.
		{"\xEF\xBD\x9E", "\xF0\x9F\x98\x80", true},
		// U+FFFD against U+1F600: UTF-16 order puts the surrogate pair first.
		{"\xF0\x9F\x98\x80", "\xEF\xBF\xBD", true},
		{invalid, "a", false}, {"a", invalid, false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelText_isLessThan(c.a, c.b), c.less) << (c.a ? c.a : "NULL") << " < " << (c.b ? c.b : "NULL");

	// Sorting with the ordering (invalid texts included) stays a strict weak order.
	std::vector<ZelText> texts = {"b", nullptr, "a", invalid, "\xC3\xA9", "", "A", invalid, "e\xCC\x81"};
	std::stable_sort(texts.begin(), texts.end(), ZelText_isLessThan);
	EXPECT_EQ(texts[0], nullptr);
}

TEST(TextCase, SimpleCasesInTheRootLocale)
{
	LocaleEnvironment locale("C");
	struct Case
	{
		const char *text;
		ZelTextCase textCase;
		const char *result;
	} cases[] = {
		{"Hello World", ZelTextCase_Lower, "hello world"},
		{"Hello World", ZelTextCase_Upper, "HELLO WORLD"},
		{"hELLO wORLD", ZelTextCase_Word, "Hello World"},
		{"stra\xC3\x9F" "e", ZelTextCase_Upper, "STRASSE"},
		{"istanbul", ZelTextCase_Upper, "ISTANBUL"},
		{"hello world. bye now", ZelTextCase_Sentence, "Hello world. Bye now"},
		{"HELLO. HOW ARE YOU? FINE!", ZelTextCase_Sentence, "Hello. How are you? Fine!"},
		{"", ZelTextCase_Sentence, ""},
		{"abc", 7, "abc"},
	};
	for (const Case &c : cases)
	{
		Held s(ZelText_changeCase(c.text, c.textCase));
		EXPECT_EQ(s.str(), c.result) << c.text << " case " << c.textCase;
	}
	EXPECT_EQ(ZelText_changeCase(nullptr, ZelTextCase_Upper), nullptr);
}

TEST(TextCase, SentenceCaseWhenUpperCasingChangesTheLength)
{
	LocaleEnvironment locale("C");
	// ß upper-cases to SS, so positions in the upper-cased copy run ahead of the text's.
	Held s(ZelText_changeCase("\xC3\x9F\xC3\x9F\xC3\x9F. ok then. \xC3\xA9t\xC3\xA9 fini", ZelTextCase_Sentence));
	EXPECT_EQ(s.str(), "Ss\xC3\x9F\xC3\x9F. Ok then. \xC3\x89t\xC3\xA9 fini");
	// A sentence starting outside the Basic Multilingual Plane capitalises the whole character.
	Held deseret(ZelText_changeCase("a. \xF0\x90\x90\xA8x", ZelTextCase_Sentence));
	EXPECT_EQ(deseret.str(), "A. \xF0\x90\x90\x80x");
}

TEST(TextCase, FollowsTheCurrentLocale)
{
	{
		LocaleEnvironment locale("tr_TR.UTF-8");
		Held upper(ZelText_changeCase("istanbul", ZelTextCase_Upper));
		EXPECT_EQ(upper.str(), "\xC4\xB0STANBUL");
		Held lower(ZelText_changeCase("I", ZelTextCase_Lower));
		EXPECT_EQ(lower.str(), "\xC4\xB1");
		Held sentence(ZelText_changeCase("ILK. IKI", ZelTextCase_Sentence));
		EXPECT_EQ(sentence.str(), "Ilk. Ik\xC4\xB1");
	}
	LocaleEnvironment locale("en_US.UTF-8");
	Held upper(ZelText_changeCase("istanbul", ZelTextCase_Upper));
	EXPECT_EQ(upper.str(), "ISTANBUL");
}

TEST(TextConvert, MacRoman)
{
	struct Case
	{
		const char *macRoman, *utf8;
	} cases[] = {
		{"abc", "abc"},
		{"\x80\x8E\x9F", "\xC3\x84\xC3\xA9\xC3\xBC"},  // Ä é ü
		{"\xDB", "\xE2\x82\xAC"},                      // the euro sign
		{"\xF0", "\xEF\xA3\xBF"},                      // the maker's logo in the private use area
		{"\xA5\xC9\xFF", "\xE2\x80\xA2\xE2\x80\xA6\xCB\x87"},
		{"", ""},
	};
	for (const Case &c : cases)
	{
		Held s(ZelText_makeFromMacRoman(c.macRoman));
		EXPECT_EQ(s.str(), c.utf8);
	}
	EXPECT_EQ(ZelText_makeFromMacRoman(nullptr), nullptr);
}

TEST(TextConvert, Utf32BothWays)
{
	const uint32_t values[] = {'a', 0x1F600, 0xE9};
	Held made(ZelText_makeFromUtf32(values, 3));
	EXPECT_EQ(made.str(), "a\xF0\x9F\x98\x80\xC3\xA9");
	const uint32_t bad[] = {'a', 0xD800, 0x110000, 'b'};
	Held replaced(ZelText_makeFromUtf32(bad, 4));
	EXPECT_EQ(replaced.str(), "a??b");
	Held empty(ZelText_makeFromUtf32(values, 0));
	EXPECT_EQ(empty.str(), "");

	size_t count = 99;
	uint32_t *out = ZelText_getUtf32Values("a\xF0\x9F\x98\x80", &count);
	ASSERT_EQ(count, 2u);
	EXPECT_EQ(out[0], uint32_t('a'));
	EXPECT_EQ(out[1], 0x1F600u);
	free(out);
	count = 99;
	EXPECT_EQ(ZelText_getUtf32Values("", &count), nullptr);
	EXPECT_EQ(count, 0u);
	count = 99;
	EXPECT_EQ(ZelText_getUtf32Values(invalid, &count), nullptr);
	EXPECT_EQ(count, 0u);
}

TEST(TextConvert, DataAndUtf16)
{
	const unsigned char bom[] = {0xEF, 0xBB, 0xBF, 'h', 'i'};
	Held withoutBom(ZelText_makeFromData(bom, sizeof bom));
	EXPECT_EQ(withoutBom.str(), "hi");
	const unsigned char bad[] = {'a', 0xFF};
	EXPECT_EQ(ZelText_makeFromData(bad, sizeof bad), nullptr);
	EXPECT_EQ(ZelText_makeFromData(bom, 0), nullptr);
	EXPECT_EQ(ZelText_makeFromData(nullptr, 3), nullptr);

	const uint16_t units[] = {'a', 0xD83D, 0xDE00, 0xDC00};
	Held fromUnits(ZelText_makeFromUtf16(units, 4));
	EXPECT_EQ(fromUnits.str(), "a\xF0\x9F\x98\x80\xEF\xBF\xBD");
}
