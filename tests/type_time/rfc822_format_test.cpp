/* RFC 822 dates read in the zone they name, whatever the process's zone, and the ones rejected;
 * the twelve formats in the C locale, in a locale generated for the test, and for identifiers the
 * C library does not know. */
#include "type/time.h"

#include "tests/type_time/zone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// 2002-09-07 09:00:01 UTC.
const ZelTime nineOhOne = 53082001;
const double hour = 3600;

const char *const londonZone = "GMT0BST,M3.5.0/1,M10.5.0";
} // namespace

TEST(TimeRfc822, ReadInTheZoneTheTextNames)
{
	struct Case
	{
		const char *text;
		ZelTime expected;
	};
	// A text without seconds means second 0, hence the - 1 in those rows: 10:00 EDT is 14:00:00
	// UTC, five hours after 09:00:01 less one second.
	const Case cases[] = {
		{"Sat, 07 Sep 2002 10:00:01 +0100", nineOhOne},
		{"Sat, 07 Sep 2002 10:00:01 +0000", nineOhOne + hour},
		{"Sat, 07 Sep 2002 10:00:01 -0530", nineOhOne + 6.5 * hour},
		{"Sat, 7 Sep 2002 10:00:01 +0100", nineOhOne},
		{"Sat, 07 Sep 2002 10:00 GMT", nineOhOne + hour - 1},
		{"Sat, 07 Sep 2002 10:00 UTC", nineOhOne + hour - 1},
		{"Sat, 07 Sep 2002 10:00 gmt", nineOhOne + hour - 1},
		{"Sat, 07 Sep 2002 10:00 EDT", nineOhOne + 5 * hour - 1},
		{"Sat, 07 Sep 2002 10:00 PST", nineOhOne + 9 * hour - 1},
		{"Sat, 07 Sep 2002 10:00  GMT  ", nineOhOne + hour - 1},
	};
	for (const char *zoneName : {utcZone, tokyoZone, newYorkZone, londonZone})
	{
		ZoneScope zone(zoneName);
		for (const Case &c : cases)
		{
			SCOPED_TRACE(testing::Message() << zoneName << ": " << c.text);
			EXPECT_EQ(ZelTime_makeFromRFC822(c.text), c.expected);
		}
	}
}

TEST(TimeRfc822, LocalZoneAbbreviationsReadAsLocalTime)
{
	struct Case
	{
		const char *zone;
		const char *text;
		double expected; // not-a-number: rejected
	};
	// JST is understood while the process runs in Tokyo's zone and rejected under UTC. The
	// abbreviation, not the season, picks the offset: 10:00 EST in September is 15:00 UTC, an hour
	// after 10:00 EDT. In the December row, 53085600 is 10:00 UTC on 7 September and 91 days lead
	// to 7 December.
	const Case cases[] = {
		{tokyoZone, "Sat, 07 Sep 2002 10:00 JST", nineOhOne - 8 * hour - 1},
		{utcZone, "Sat, 07 Sep 2002 10:00 JST", NAN},
		{newYorkZone, "Sat, 07 Sep 2002 10:00 EDT", nineOhOne + 5 * hour - 1},
		{newYorkZone, "Sat, 07 Sep 2002 10:00 EST", nineOhOne + 6 * hour - 1},
		{newYorkZone, "Sat, 07 Dec 2002 10:00 EST", ZelTime(53085600 + 91 * 86400 + 5 * hour)},
		// The local zone calls its standard time GMT as well: it still means UTC.
		{londonZone, "Sat, 07 Sep 2002 10:00 BST", nineOhOne - 1},
		{londonZone, "Sat, 07 Sep 2002 10:00 GMT", nineOhOne + hour - 1},
		{indiaZone, "Sat, 07 Sep 2002 10:00 IST", nineOhOne - 4.5 * hour - 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.zone << ": " << c.text);
		ZoneScope zone(c.zone);
		ZelTime t = ZelTime_makeFromRFC822(c.text);
		// Not-a-number is unequal to itself, so EXPECT_EQ would fail even on a correct rejection.
		if (std::isnan(c.expected))
			EXPECT_TRUE(std::isnan(t)) << t;
		else
			EXPECT_EQ(t, c.expected);
	}
}

TEST(TimeRfc822, RejectedTexts)
{
	ZoneScope zone(utcZone);
	const char *const rejected[] = {
		"",
		"07 Sep 2002 10:00:01 +0100",	  // no weekday
		"Sat 07 Sep 2002 10:00:01 +0100", // no comma
		"Sat, 07 Sep 2002 10:00:01 GMT",  // a zone name with seconds
		"Sat, 07 Sep 2002 10:00 XYZ",
		"Sat, 07 Sep 2002 10:00 :01",
		"Sat, 07 Sep 2002 10:00",
		"Sat, 07 Sep 2002 10:00 ",
		"Sat, 07 Sep 2002",
		"Sat, 07 Foo 2002 10:00 GMT",
		"Sat, 32 Sep 2002 10:00 GMT",
		"Sat, 07 Sep 2002 25:00 GMT",
		"2002-09-07T10:00:00Z",
		"hello",
	};
	for (const char *text : rejected)
	{
		SCOPED_TRACE(text);
		EXPECT_TRUE(std::isnan(ZelTime_makeFromRFC822(text)));
	}
	EXPECT_TRUE(std::isnan(ZelTime_makeFromRFC822(nullptr)));
}

namespace
{
// 2018-03-04 05:06:07 local time, a Sunday.
ZelTime sundayMorning()
{
	// The instant depends on the zone in force at the call, so callers set up their ZoneScope
	// first. In Tokyo it is 20:06:07 UTC on the day before.
	return ZelTime_make(2018, 3, 4, 5, 6, 7);
}

// The identifier is held from before the call until the result has become a std::string. A null
// locale is passed on as a null identifier, which is a case under test.
std::string format(ZelTime t, ZelTimeFormat f, const char *locale)
{
	ZelText id = locale ? ZelText_make(locale) : nullptr;
	ZelRetain(id);
	std::string s = takeText(ZelTime_formatWithLocale(t, f, id));
	ZelRelease(id);
	return s;
}

// The index is the format number. Formats 1 to 6 pair three date styles with a 12-hour and a
// 24-hour time, 7 to 9 are the dates alone, 10 and 11 the times alone. Days are padded with a
// space, not a zero.
const char *const cFormats[] = {
	"2018-03-04 05:06:07Z", // shown for UTC only
	"03/04/18 05:06:07 AM",
	"03/04/18 05:06:07",
	"Mar  4, 2018 05:06:07 AM",
	"Mar  4, 2018 05:06:07",
	"Sunday, March  4, 2018 05:06:07 AM",
	"Sunday, March  4, 2018 05:06:07",
	"03/04/18",
	"Mar  4, 2018",
	"Sunday, March  4, 2018",
	"05:06:07 AM",
	"05:06:07",
};
} // namespace

TEST(TimeFormat, CLocaleInLocalTimeAndSortableInUtc)
{
	for (const char *zoneName : {utcZone, tokyoZone})
	{
		SCOPED_TRACE(zoneName);
		ZoneScope zone(zoneName);
		ZelTime t = sundayMorning();
		// Starts at 1 because format 0 is written in UTC and so differs between the two zones. The
		// null is cast because a braced list needs a single element type.
		for (ZelTimeFormat f = 1; f < std::size(cFormats); ++f)
			for (const char *locale : {"C", "POSIX", "xx_YY", "no such locale", (const char *)nullptr})
				EXPECT_EQ(format(t, f, locale), cFormats[f]) << "format " << f << " locale " << (locale ? locale : "NULL");
		EXPECT_EQ(format(0, 0, "C"), "2001-01-01 00:00:00Z");
		// Compares addresses, not characters, which works because zoneName was copied from utcZone
		// itself. Tokyo is nine hours ahead, so 05:06:07 there is 20:06:07 UTC on 3 March.
		EXPECT_EQ(format(t, 0, "C"), zoneName == utcZone ? "2018-03-04 05:06:07Z" : "2018-03-03 20:06:07Z");
		// Before 1970 a fraction stays in its second.
		EXPECT_EQ(format(-978307200 - 0.5, 0, "C"), "1969-12-31 23:59:59Z");
	}
}

// An unknown locale falls back to the C patterns, but an unknown format number or a time with no
// calendar form gives no text. 12 is the first number past the table.
TEST(TimeFormat, FailuresGiveNull)
{
	ZoneScope zone(utcZone);
	EXPECT_EQ(format(0, 12, "C"), "(null)");
	EXPECT_EQ(format(0, 0xffffffffu, "C"), "(null)");
	EXPECT_EQ(format(NAN, 0, "C"), "(null)");
	EXPECT_EQ(format(1e300, 3, "C"), "(null)");
	EXPECT_EQ(format(-INFINITY, 11, "C"), "(null)");
}

// A locale of another language, made for the test with localedef into a private LOCPATH.
class TimeFormatGeneratedLocale : public testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		// An array rather than a pointer to a literal, since mkdtemp writes the final name over
		// the X characters.
		char pattern[] = "/tmp/zel-locale-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		directory = pattern;
		std::string command = "localedef -i de_DE -f UTF-8 " + directory + "/de_DE.UTF-8 >/dev/null 2>&1";
		ASSERT_EQ(std::system(command.c_str()), 0) << "localedef (Debian package locales) is needed";
		// The C library looks up compiled locales under LOCPATH, so this must precede the first
		// request for de_DE.
		setenv("LOCPATH", directory.c_str(), 1);
	}
	static void TearDownTestSuite()
	{
		unsetenv("LOCPATH");
		std::filesystem::remove_all(directory);
	}
	static inline std::string directory;
};

TEST_F(TimeFormatGeneratedLocale, GermanPatternsAndNames)
{
	ZoneScope zone(utcZone);
	ZelTime t = sundayMorning();
	// This locale has no 12-hour pattern: its part is empty.
	const char *const expected[] = {
		"2018-03-04 05:06:07Z",
		"04.03.2018 ",
		"04.03.2018 05:06:07",
		"Mär  4, 2018 ",
		"Mär  4, 2018 05:06:07",
		"Sonntag, März  4, 2018 ",
		"Sonntag, März  4, 2018 05:06:07",
		"04.03.2018",
		"Mär  4, 2018",
		"Sonntag, März  4, 2018",
		"",
		"05:06:07",
	};
	// Format 0 can join the loop here because the zone is UTC. Formats 1, 3 and 5 keep the space
	// between date and empty time.
	for (ZelTimeFormat f = 0; f < std::size(expected); ++f)
	{
		EXPECT_EQ(format(t, f, "de_DE.UTF-8"), expected[f]) << "format " << f;
		// An identifier without a codeset finds the UTF-8 locale.
		EXPECT_EQ(format(t, f, "de_DE"), expected[f]) << "format " << f;
	}
}

TEST_F(TimeFormatGeneratedLocale, CurrentLocaleFromTheEnvironment)
{
	ZoneScope zone(utcZone);
	ZelTime t = sundayMorning();
	const char *previous = getenv("LC_ALL");
	// Copied because the setenv calls below may invalidate the string getenv returned; afterwards
	// the old pointer just tells whether the variable was set.
	std::string saved = previous ? previous : "";
	setenv("LC_ALL", "de_DE.UTF-8", 1);
	EXPECT_EQ(takeText(ZelTime_format(t, 9)), "Sonntag, März  4, 2018");
	setenv("LC_ALL", "C", 1);
	EXPECT_EQ(takeText(ZelTime_format(t, 9)), "Sunday, March  4, 2018");
	// LC_ALL overrides LC_TIME, so it has to go before LC_TIME can have an effect.
	unsetenv("LC_ALL");
	setenv("LC_TIME", "de_DE.UTF-8", 1);
	EXPECT_EQ(takeText(ZelTime_format(t, 8)), "Mär  4, 2018");
	unsetenv("LC_TIME");
	if (previous)
		setenv("LC_ALL", saved.c_str(), 1);
}
