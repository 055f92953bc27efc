/* Date-time values: JSON and summaries, calendar components in several zones (ISO weeks across a
 * year boundary, fractions before 1970, values with no calendar form), making times from
 * out-of-range components, tolerances and times of day, and the time-unit enumeration. */
#include "type/list/list.h"
#include "type/time.h"
#include "type/time_unit.h"

#include "tests/type_time/zone.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace
{
// 2018-07-01 12:34:56.25 and 2018-12-31 23:30:00 UTC.
const ZelTime july = 552141296.25;
// Half an hour before midnight UTC, so that zones to the east are already in 2019 while New York
// is still in 2018.
const ZelTime newYearsEve = 567991800;

// Holds what ZelTime_getComponents writes, in the order of its parameters, so that the expected
// values can be brace lists. The week is an ISO week number, which near New Year may belong to the
// neighbouring year.
struct Calendar
{
	int64_t year, dayOfYear, month, day, week;
	ZelWeekday weekday;
	int64_t hour, minute;
	double second;
};

// Zeroed first, so that a failed call leaves definite values for the comparisons that follow. The
// check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
Calendar components(ZelTime time)
{
	Calendar c = {};
	EXPECT_TRUE(ZelTime_getComponents(time, &c.year, &c.dayOfYear, &c.month, &c.day, &c.week, &c.weekday, &c.hour,
									  &c.minute, &c.second));
	return c;
}

// Compared field by field so that a failure names the component. The second is compared within a
// few units in the last place, since splitting a large time can round it.
void expectCalendar(const Calendar &actual, const Calendar &expected)
{
	EXPECT_EQ(actual.year, expected.year);
	EXPECT_EQ(actual.dayOfYear, expected.dayOfYear);
	EXPECT_EQ(actual.month, expected.month);
	EXPECT_EQ(actual.day, expected.day);
	EXPECT_EQ(actual.week, expected.week);
	EXPECT_EQ(actual.weekday, expected.weekday);
	EXPECT_EQ(actual.hour, expected.hour);
	EXPECT_EQ(actual.minute, expected.minute);
	EXPECT_DOUBLE_EQ(actual.second, expected.second);
}

// Hands over a list already retained: the caller has to release it, as withinTolerance does.
ZelList_ZelTime listOf(const std::vector<ZelTime> &times)
{
	ZelList_ZelTime list = ZelListCreate_ZelTime();
	ZelList_ZelTime_retain(list);
	for (ZelTime t : times)
		ZelListAppendValue_ZelTime(list, t);
	return list;
}

// Runs either comparison on a temporary list. The answer is stored before the list is released, so
// nothing reads the list afterwards.
bool withinTolerance(const std::vector<ZelTime> &times, double tolerance, ZelTimeUnit unit, bool timesOfDay)
{
	ZelList_ZelTime list = listOf(times);
	bool result = timesOfDay ? ZelTime_areTimesOfDayEqualWithinTolerance(list, tolerance, unit)
							 : ZelTime_areEqualWithinTolerance(list, tolerance, unit);
	ZelList_ZelTime_release(list);
	return result;
}
} // namespace

// A null pointer, JSON null and text that is not JSON all read as 0, which is also the valid time
// 2001-01-01 UTC, so the result alone does not tell a failure. A number inside a JSON string is
// accepted.
TEST(TimeValue, JsonTextAndSummary)
{
	ZoneScope zone(utcZone);
	EXPECT_EQ(ZelTime_makeFromString("0"), 0);
	EXPECT_EQ(ZelTime_makeFromJson(nullptr), 0);
	EXPECT_EQ(ZelTime_makeFromString("null"), 0);
	EXPECT_EQ(ZelTime_makeFromString("not json"), 0);
	EXPECT_EQ(ZelTime_makeFromString("\"12.5\""), 12.5);
	EXPECT_EQ(take(ZelTime_getString(NAN)), "NaN");
	EXPECT_TRUE(std::isnan(ZelTime_makeFromString("NaN")));
	EXPECT_EQ(take(ZelTime_getString(-INFINITY)), "-Infinity");
	EXPECT_EQ(take(ZelTime_getString(july)), "552141296.25");
	// Seventeen significant digits are enough to read back the same double; 0.1 has no exact
	// binary form, so the digits show.
	EXPECT_EQ(take(ZelTime_getString(0.1)), "0.10000000000000001");

	EXPECT_EQ(take(ZelTime_getSummary(0)), "2001-01-01 00:00:00.00");
	EXPECT_EQ(take(ZelTime_getSummary(541832767.5)), "2018-03-04 05:06:07.50");
	EXPECT_EQ(take(ZelTime_getSummary(NAN)), "(unknown)");
	EXPECT_EQ(take(ZelTime_getSummary(1e300)), "(unknown)");

	EXPECT_TRUE(ZelTime_areEqual(july, july));
	// Comparisons follow floating-point rules: not-a-number is neither equal to itself nor less
	// than anything.
	EXPECT_FALSE(ZelTime_areEqual(NAN, NAN));
	EXPECT_TRUE(ZelTime_isLessThan(0, july));
	EXPECT_FALSE(ZelTime_isLessThan(NAN, july));
}

TEST(TimeComponents, FollowTheProcessZone)
{
	struct Case
	{
		const char *zone;
		ZelTime time;
		Calendar expected;
	};
	// The same two instants in four zones. New York is four hours behind UTC in July and five in
	// December, giving 08:34 and 18:30. India's extra half hour moves the minute as well: 12:34
	// becomes 18:04.
	const Case cases[] = {
		{utcZone, july, {2018, 182, 7, 1, 26, ZelWeekday_Sunday, 12, 34, 56.25}},
		{tokyoZone, july, {2018, 182, 7, 1, 26, ZelWeekday_Sunday, 21, 34, 56.25}},
		{newYorkZone, july, {2018, 182, 7, 1, 26, ZelWeekday_Sunday, 8, 34, 56.25}}, // daylight saving
		{indiaZone, july, {2018, 182, 7, 1, 26, ZelWeekday_Sunday, 18, 4, 56.25}},
		// 2018-12-31 is a Monday in ISO week 1 of 2019.
		{utcZone, newYearsEve, {2018, 365, 12, 31, 1, ZelWeekday_Monday, 23, 30, 0}},
		{tokyoZone, newYearsEve, {2019, 1, 1, 1, 1, ZelWeekday_Tuesday, 8, 30, 0}},
		{newYorkZone, newYearsEve, {2018, 365, 12, 31, 1, ZelWeekday_Monday, 18, 30, 0}}, // standard time
		{indiaZone, newYearsEve, {2019, 1, 1, 1, 1, ZelWeekday_Tuesday, 5, 0, 0}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.zone);
		ZoneScope zone(c.zone);
		expectCalendar(components(c.time), c.expected);
		// Making the time back from its local components finds the same instant.
		const Calendar &e = c.expected;
		// Neither date is near a change of clocks, so each local time names a single instant and
		// the way back is exact.
		EXPECT_EQ(ZelTime_make(e.year, e.month, e.day, e.hour, e.minute, e.second), c.time);
	}
}

// An ISO week starts on Monday and belongs to the year that holds its Thursday. 2021-01-01 is a
// Friday, so it is still in week 53 of 2020, and week 1 starts on Monday the 4th; 2026-01-01 is a
// Thursday, so it is in week 1 at once.
TEST(TimeComponents, IsoWeek53AcrossTheYearBoundary)
{
	ZoneScope zone(utcZone);
	struct Case
	{
		int64_t year, month, day, week, dayOfYear;
	};
	const Case cases[] = {
		{2020, 12, 31, 53, 366}, {2021, 1, 1, 53, 1}, {2021, 1, 3, 53, 3}, {2021, 1, 4, 1, 4},
		{2026, 1, 1, 1, 1},		 {2027, 1, 1, 53, 1}, {2016, 1, 3, 53, 3}, {2019, 12, 30, 1, 364},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
		Calendar got = components(ZelTime_make(c.year, c.month, c.day, 12, 0, 0));
		EXPECT_EQ(got.week, c.week);
		EXPECT_EQ(got.dayOfYear, c.dayOfYear);
	}
}

// Splitting must round down, not towards zero: half a second before 1970 is second 59.5 of the
// minute before, where truncation would give 00:00:00.
TEST(TimeComponents, FractionsBefore1970StayInTheirSecond)
{
	ZoneScope zone(utcZone);
	const ZelTime unixEpoch = -978307200;
	EXPECT_EQ(take(ZelTime_getSummary(unixEpoch - 0.5)), "1969-12-31 23:59:59.50");
	EXPECT_EQ(take(ZelTime_getSummary(unixEpoch - 60.25)), "1969-12-31 23:58:59.75");
	EXPECT_EQ(take(ZelTime_getSummary(-0.5)), "2000-12-31 23:59:59.50");
	expectCalendar(components(unixEpoch - 0.5), {1969, 365, 12, 31, 1, ZelWeekday_Wednesday, 23, 59, 59.5});

	// A hair before a minute boundary stays in the minute before it, below 60 seconds.
	Calendar c = components(-1e-20);
	// Adding 60 to so small a negative number gives exactly 60 in a double, so the second has to
	// be kept below 60 explicitly.
	EXPECT_EQ(c.minute, 59);
	EXPECT_LT(c.second, 60);
	EXPECT_GT(c.second, 59.99);
}

TEST(TimeComponents, TimesWithoutCalendarFormWriteNothing)
{
	ZoneScope zone(utcZone);
	// 0x1p63 is the first double beyond int64_t. 1e17 fits that type but lies about three billion
	// years ahead, more than the int year of a C calendar record can hold. The casts give the list
	// one element type, as NAN and INFINITY are floats.
	for (ZelTime time : {double(NAN), double(INFINITY), -double(INFINITY), 1e300, -1e300, 0x1p63, 1e17})
	{
		SCOPED_TRACE(time);
		// Values the function would not write for a real time, so that any write before the
		// failure is noticed shows up below.
		int64_t year = -7, minute = -7;
		ZelWeekday weekday = 99;
		double second = -7;
		EXPECT_FALSE(ZelTime_getComponents(time, &year, nullptr, nullptr, nullptr, nullptr, &weekday, nullptr,
										   &minute, &second));
		EXPECT_EQ(year, -7);
		EXPECT_EQ(minute, -7);
		EXPECT_EQ(weekday, 99u);
		EXPECT_EQ(second, -7);
		// Rounding to a day needs the calendar form, so it gives not-a-number here, while rounding
		// 1e300 to seconds works.
		EXPECT_TRUE(std::isnan(ZelTime_round(time, ZelTimeUnit_Day, ZelRoundingMethod_Down)));
	}
	// Every component pointer may be NULL.
	EXPECT_TRUE(ZelTime_getComponents(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
									  nullptr));
}

// Time 0 is 2001-01-01 00:00:00 UTC. The same instant is reached from 09:00 in Tokyo and, a
// quarter second later, from 05:30 in India.
TEST(TimeMake, AnchorsInSeveralZones)
{
	{
		ZoneScope zone(utcZone);
		EXPECT_EQ(ZelTime_make(2001, 1, 1, 0, 0, 0), 0);
		EXPECT_EQ(ZelTime_make(2002, 9, 7, 9, 0, 1), 53082001);
		EXPECT_EQ(ZelTime_make(1969, 12, 31, 23, 59, 59.5), -978307200 - 0.5);
	}
	{
		ZoneScope zone(tokyoZone);
		EXPECT_EQ(ZelTime_make(2001, 1, 1, 9, 0, 0), 0);
	}
	{
		ZoneScope zone(indiaZone);
		EXPECT_EQ(ZelTime_make(2001, 1, 1, 5, 30, 0.25), 0.25);
	}
}

TEST(TimeMake, NormalisesOutOfRangeComponents)
{
	ZoneScope zone(utcZone);
	struct Case
	{
		int64_t given[5];
		double givenSecond;
		int64_t same[5];
		double sameSecond;
	};
	// Each excess or shortfall carries into the next larger component. Month 0 is December of the
	// year before and month -11 its January; day 0 is the last day of the month before, so leap
	// years matter; day 35 of January is 4 February.
	const Case cases[] = {
		{{2018, 13, 1, 0, 0}, 0, {2019, 1, 1, 0, 0}, 0},
		{{2018, 3, 0, 0, 0}, 0, {2018, 2, 28, 0, 0}, 0},
		{{2020, 3, 0, 0, 0}, 0, {2020, 2, 29, 0, 0}, 0},
		{{2018, 0, 1, 0, 0}, 0, {2017, 12, 1, 0, 0}, 0},
		{{2018, -11, 1, 0, 0}, 0, {2017, 1, 1, 0, 0}, 0},
		{{2018, 1, 366, 0, 0}, 0, {2019, 1, 1, 0, 0}, 0},
		{{2018, 1, 35, 0, 0}, 0, {2018, 2, 4, 0, 0}, 0},
		{{2018, 1, 1, 25, 0}, 0, {2018, 1, 2, 1, 0}, 0},
		{{2018, 1, 1, 0, -1}, 0, {2017, 12, 31, 23, 59}, 0},
		{{2018, 1, 1, 0, 0}, 75.5, {2018, 1, 1, 0, 1}, 15.5},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.given[0] << " " << c.given[1] << " " << c.given[2] << " " << c.given[3]
										<< " " << c.given[4]);
		// Both sides go through ZelTime_make, so this shows that the two spellings agree; the
		// anchors above tie the function to absolute values.
		EXPECT_EQ(ZelTime_make(c.given[0], c.given[1], c.given[2], c.given[3], c.given[4], c.givenSecond),
				  ZelTime_make(c.same[0], c.same[1], c.same[2], c.same[3], c.same[4], c.sameSecond));
	}
}

TEST(TimeMake, ComponentsBeyondTheCalendarRecordAreCountedExactly)
{
	ZoneScope zone(utcZone);
	// The last year a calendar record holds, and the ones after it, counted by hand.
	const int64_t lastYear = int64_t(INT_MAX) + 1900;
	// The 365-day difference below holds just for a common year, so the test stops here if that
	// assumption fails.
	ASSERT_FALSE(ZelTime_isLeapYear(lastYear));
	const double day = 86400, slack = 16; // doubles this large step by 8 seconds
	ZelTime last = ZelTime_make(lastYear, 1, 1, 0, 0, 0);
	EXPECT_NEAR(ZelTime_make(lastYear + 1, 1, 1, 0, 0, 0) - last, 365 * day, slack);
	EXPECT_NEAR(ZelTime_make(lastYear + 1, 13, 1, 0, 0, 0), ZelTime_make(lastYear + 2, 1, 1, 0, 0, 0), slack);
	// Day INT_MAX + 1 of January lies INT_MAX days after day 1, a count that no longer fits an
	// int.
	EXPECT_NEAR(ZelTime_make(lastYear, 1, int64_t(INT_MAX) + 1, 0, 0, 0) - last, double(INT_MAX) * day, slack);
	// 2147485552 is a leap year: day 0 of March is February 29.
	EXPECT_NEAR(ZelTime_make(2147485552, 3, 0, 0, 0, 0) - ZelTime_make(2147485552, 2, 28, 0, 0, 0), day, slack);
	EXPECT_NEAR(ZelTime_make(2147485552, 3, 1, 0, 0, 0) - ZelTime_make(2147485552, 2, 1, 0, 0, 0), 29 * day, slack);

	// Extremes neither overflow nor give not-a-number.
	for (int64_t extreme : {INT64_MIN, INT64_MAX})
	{
		EXPECT_TRUE(std::isfinite(ZelTime_make(extreme, 1, 1, 0, 0, 0)));
		EXPECT_TRUE(std::isfinite(ZelTime_make(2018, extreme, extreme, extreme, extreme, 0)));
	}
	// The earliest year must still come out before half of it, which would fail if extreme years
	// were clamped to one value.
	EXPECT_LT(ZelTime_make(INT64_MIN, 1, 1, 0, 0, 0), ZelTime_make(INT64_MIN / 2, 1, 1, 0, 0, 0));
}

TEST(TimeMake, LeapYears)
{
	EXPECT_TRUE(ZelTime_isLeapYear(2000));
	EXPECT_TRUE(ZelTime_isLeapYear(2024));
	EXPECT_FALSE(ZelTime_isLeapYear(1900));
	EXPECT_FALSE(ZelTime_isLeapYear(2023));
	// The rule of 4, 100 and 400 also applies to negative years.
	EXPECT_TRUE(ZelTime_isLeapYear(-4));
}

// The latest time may lie at most the tolerance after the earliest, whatever the order of the
// list. The limit counts as within: 100 seconds apart passes with a tolerance of 100. An empty or
// null list passes, while one not-a-number fails the list.
TEST(TimeTolerance, AllWithinTheEarliest)
{
	EXPECT_TRUE(withinTolerance({0, 50, 100}, 2, ZelTimeUnit_Minute, false));
	EXPECT_FALSE(withinTolerance({0, 50, 100}, 2, ZelTimeUnit_Second, false));
	EXPECT_TRUE(withinTolerance({100, 0, 50}, 100, ZelTimeUnit_Second, false));
	EXPECT_FALSE(withinTolerance({0, NAN, 1}, 1, ZelTimeUnit_Year, false));
	EXPECT_TRUE(withinTolerance({}, 0, ZelTimeUnit_Second, false));
	EXPECT_TRUE(ZelTime_areEqualWithinTolerance(nullptr, 0, ZelTimeUnit_Second));
	// Nominal lengths: two 30-day months apart, 2 months of tolerance.
	EXPECT_TRUE(withinTolerance({0, 60 * 86400}, 2, ZelTimeUnit_Month, false));
	// Two months are 2 * 2592000 = 5184000 seconds, exactly 60 days; one second more is too much.
	EXPECT_FALSE(withinTolerance({0, 60 * 86400 + 1}, 2, ZelTimeUnit_Month, false));
}

// Dates are ignored and the clock is a circle: 86390 and 5 are 15 seconds apart across midnight,
// not 86385.
TEST(TimeTolerance, TimesOfDayAcrossMidnight)
{
	const double day = 86400;
	// 23:59:50 and 00:00:05 on other days are 15 seconds apart.
	EXPECT_TRUE(withinTolerance({3 * day + 86390, 10 * day + 5}, 15, ZelTimeUnit_Second, true));
	EXPECT_FALSE(withinTolerance({3 * day + 86390, 10 * day + 5}, 14, ZelTimeUnit_Second, true));
	EXPECT_FALSE(withinTolerance({5, NAN}, 1, ZelTimeUnit_Day, true));
	// Before 2001 as well: 23:59:50 on 2000-12-31, 00:00:05 days later; 00:00:10 before 2001 and
	// 23:59:50 after.
	EXPECT_TRUE(withinTolerance({-10, 4 * day + 5}, 15, ZelTimeUnit_Second, true));
	// -day + 10 is 00:00:10 on 2000-12-31, ten seconds after midnight, and 86390 is ten before it,
	// 20 in all. Negative times must first be brought into the range of a day.
	EXPECT_TRUE(withinTolerance({-day + 10, 3 * day + 86390}, 20, ZelTimeUnit_Second, true));
	EXPECT_FALSE(withinTolerance({-day + 10, 3 * day + 86390}, 19, ZelTimeUnit_Second, true));
}

// Removing the date keeps the sign of the time, as a remainder does. Ordering measures both times
// forward from the given start: from 22:00, 23:00 is one hour on and 01:00 is three.
TEST(TimeOfDay, RemoveDateAndOrderFromAStartOfDay)
{
	const double hour = 3600, day = 86400;
	EXPECT_EQ(ZelTime_removeDate(5 * day + 7 * hour), 7 * hour);
	EXPECT_EQ(ZelTime_removeDate(-hour), -hour); // negative before 2001

	// With the day starting at 22:00, 23:00 comes before 01:00.
	EXPECT_TRUE(ZelTime_isTimeOfDayLessThan(23 * hour, day + hour, 22 * hour));
	EXPECT_FALSE(ZelTime_isTimeOfDayLessThan(day + hour, 23 * hour, 22 * hour));
	EXPECT_TRUE(ZelTime_isTimeOfDayLessThan(hour, 23 * hour, 0));
	// The same before 2001: 23:00 on 2000-12-30 and 01:00 on 2000-12-31, the day starting at 22:00
	// of a day after 2001.
	EXPECT_TRUE(ZelTime_isTimeOfDayLessThan(-day - hour, -day + hour, 22 * hour));
	EXPECT_FALSE(ZelTime_isTimeOfDayLessThan(-day + hour, -day - hour, 22 * hour));
	// A start of -2 hours means 22:00 as well, so the start is reduced to a time of day like the
	// other two.
	EXPECT_TRUE(ZelTime_isTimeOfDayLessThan(5 * day + 23 * hour, -day + hour, -2 * hour));
}

TEST(TimeUnit, TableJsonAndLengths)
{
	struct Case
	{
		ZelTimeUnit unit;
		const char *json;
		const char *summary;
		int64_t seconds;
	};
	// Rows must stay in the order of the allowed values, since the loop matches them by position.
	// Lengths are nominal: a year is 365 days and a month 30, with no leap days.
	const Case cases[] = {
		{ZelTimeUnit_Millennium, "\"millennium\"", "Millennium", 31536000000},
		{ZelTimeUnit_Century, "\"century\"", "Century", 3153600000},
		{ZelTimeUnit_Decade, "\"decade\"", "Decade", 315360000},
		{ZelTimeUnit_Year, "\"year\"", "Year", 31536000},
		{ZelTimeUnit_Quarter, "\"quarter\"", "Quarter", 10454400},
		{ZelTimeUnit_Month, "\"month\"", "Month", 2592000},
		{ZelTimeUnit_WeekSunday, "\"week-sunday\"", "Week (Sunday–Saturday)", 604800},
		{ZelTimeUnit_WeekMonday, "\"week-monday\"", "Week (Monday–Sunday)", 604800},
		{ZelTimeUnit_Day, "\"day\"", "Day", 86400},
		{ZelTimeUnit_Hour, "\"hour\"", "Hour", 3600},
		{ZelTimeUnit_HalfHour, "\"half-hour\"", "Half Hour", 1800},
		{ZelTimeUnit_QuarterHour, "\"quarter-hour\"", "Quarter Hour", 900},
		{ZelTimeUnit_Minute, "\"minute\"", "Minute", 60},
		{ZelTimeUnit_Second, "\"second\"", "Second", 1},
	};
	ZelList_ZelTimeUnit allowed = ZelTimeUnit_getAllowedValues();
	ZelList_ZelTimeUnit_retain(allowed);
	// Stops the test on a different count, so that the loop does not ask for positions the list
	// lacks.
	ASSERT_EQ(ZelListGetCount_ZelTimeUnit(allowed), std::size(cases));
	for (size_t i = 0; i < std::size(cases); ++i)
	{
		const Case &c = cases[i];
		SCOPED_TRACE(c.json);
		// List positions start at 1, hence i + 1.
		EXPECT_EQ(ZelListGetValue_ZelTimeUnit(allowed, i + 1), c.unit);
		EXPECT_EQ(take(ZelTimeUnit_getString(c.unit)), c.json);
		EXPECT_EQ(take(ZelTimeUnit_getSummary(c.unit)), c.summary);
		EXPECT_EQ(ZelTimeUnit_makeFromString(c.json), c.unit);
		EXPECT_EQ(ZelTimeUnit_getSeconds(c.unit), c.seconds);
	}
	ZelList_ZelTimeUnit_release(allowed);

	// An unknown name, a name in the wrong case and a bare number all read as Millennium, with no
	// sign of failure.
	EXPECT_EQ(ZelTimeUnit_makeFromString("\"fortnight\""), ZelTimeUnit_Millennium);
	EXPECT_EQ(ZelTimeUnit_makeFromString("\"Second\""), ZelTimeUnit_Millennium);
	EXPECT_EQ(ZelTimeUnit_makeFromString("13"), ZelTimeUnit_Millennium);
	EXPECT_EQ(take(ZelTimeUnit_getString(14)), "\"millennium\"");
	EXPECT_EQ(take(ZelTimeUnit_getSummary(99)), "Millennium");
	// The fallback differs here: an unknown unit is written as a millennium but counts one second.
	EXPECT_EQ(ZelTimeUnit_getSeconds(99), 1);
	// The order is that of the enumeration, from long units to short, so Day is less than Second
	// although it lasts longer.
	EXPECT_TRUE(ZelTimeUnit_isLessThan(ZelTimeUnit_Day, ZelTimeUnit_Second));
	EXPECT_FALSE(ZelTimeUnit_isLessThan(ZelTimeUnit_Second, ZelTimeUnit_Second));
	EXPECT_TRUE(ZelTimeUnit_areEqual(ZelTimeUnit_Hour, ZelTimeUnit_Hour));
}
