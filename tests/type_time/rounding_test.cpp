/* Rounding times to calendar units: every unit with every method on two instants that take
 * opposite branches, the strict thresholds, week starts, months and days that carry over, rounding
 * in local time, and methods or units that are none of the table's. */
#include "type/time.h"

#include "tests/type_time/zone.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Calendar components in the order ZelTime_make takes them, so that a table row can be written as
// a plain brace list. Just the second may carry a fraction.
struct When
{
	int64_t year, month, day, hour, minute;
	double second;
};

// Reads the components in the process's current zone. A test must therefore have its ZoneScope in
// place before it calls this, directly or through expectRounding.
ZelTime at(const When &w)
{
	return ZelTime_make(w.year, w.month, w.day, w.hour, w.minute, w.second);
}

// The summary shows local time to a hundredth of a second. Comparing summaries makes a failure
// readable as a date, but differences finer than its two decimals would not show.
std::string text(ZelTime t)
{
	return take(ZelTime_getSummary(t));
}

// One row of a rounding table: the time to round, how to round it, and the components of the time
// it must become.
struct Case
{
	When given;
	ZelTimeUnit unit;
	ZelRoundingMethod method;
	When expected;
};

constexpr ZelRoundingMethod nearest = ZelRoundingMethod_Nearest, down = ZelRoundingMethod_Down,
							up = ZelRoundingMethod_Up;

// Builds both times in the current zone and compares their summaries. The trace adds the starting
// time, unit and method, without which a failure inside a loop would not tell which row it came
// from.
void expectRounding(const Case &c)
{
	SCOPED_TRACE(testing::Message() << text(at(c.given)) << " unit " << c.unit << " method " << c.method);
	EXPECT_EQ(text(ZelTime_round(at(c.given), c.unit, c.method)), text(at(c.expected)));
}
} // namespace

// A Wednesday in May of a year early in its decade, mid-afternoon, minute 37, 42.5 seconds: every
// nearest rounding goes back except the decade, month, day, hour, minute and second.
TEST(TimeRound, EveryUnitAndMethodGoingOneWay)
{
	// With UTC as the local zone there are no clock changes, so each expected row is plain
	// calendar arithmetic.
	ZoneScope zone(utcZone);
	const When t = {2018, 5, 16, 14, 37, 42.5};
	// Nearest looks at the next smaller component. Month 5 is in the first half, so the year goes
	// back to 2018; day 16 is above 15, so the month goes on to June; hour 14 is above 12, so the
	// day goes on to the 17th. Minute 37 is 7 past 14:30, too little to leave either the half hour
	// or the quarter hour, while 42.5 seconds carry the minute to 38.
	const Case cases[] = {
		{t, ZelTimeUnit_Millennium, nearest, {2000, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Millennium, down, {2000, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Millennium, up, {3000, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Century, nearest, {2000, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Century, down, {2000, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Century, up, {2100, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Decade, nearest, {2020, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Decade, down, {2010, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Decade, up, {2020, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Year, nearest, {2018, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Year, down, {2018, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Year, up, {2019, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Quarter, nearest, {2018, 4, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Quarter, down, {2018, 4, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Quarter, up, {2018, 7, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Month, nearest, {2018, 6, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Month, down, {2018, 5, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Month, up, {2018, 6, 1, 0, 0, 0}},
		{t, ZelTimeUnit_WeekSunday, nearest, {2018, 5, 13, 0, 0, 0}},
		{t, ZelTimeUnit_WeekSunday, down, {2018, 5, 13, 0, 0, 0}},
		{t, ZelTimeUnit_WeekSunday, up, {2018, 5, 20, 0, 0, 0}},
		{t, ZelTimeUnit_WeekMonday, nearest, {2018, 5, 14, 0, 0, 0}},
		{t, ZelTimeUnit_WeekMonday, down, {2018, 5, 14, 0, 0, 0}},
		{t, ZelTimeUnit_WeekMonday, up, {2018, 5, 21, 0, 0, 0}},
		{t, ZelTimeUnit_Day, nearest, {2018, 5, 17, 0, 0, 0}},
		{t, ZelTimeUnit_Day, down, {2018, 5, 16, 0, 0, 0}},
		{t, ZelTimeUnit_Day, up, {2018, 5, 17, 0, 0, 0}},
		{t, ZelTimeUnit_Hour, nearest, {2018, 5, 16, 15, 0, 0}},
		{t, ZelTimeUnit_Hour, down, {2018, 5, 16, 14, 0, 0}},
		{t, ZelTimeUnit_Hour, up, {2018, 5, 16, 15, 0, 0}},
		{t, ZelTimeUnit_HalfHour, nearest, {2018, 5, 16, 14, 30, 0}},
		{t, ZelTimeUnit_HalfHour, down, {2018, 5, 16, 14, 30, 0}},
		{t, ZelTimeUnit_HalfHour, up, {2018, 5, 16, 15, 0, 0}},
		{t, ZelTimeUnit_QuarterHour, nearest, {2018, 5, 16, 14, 30, 0}},
		{t, ZelTimeUnit_QuarterHour, down, {2018, 5, 16, 14, 30, 0}},
		{t, ZelTimeUnit_QuarterHour, up, {2018, 5, 16, 14, 45, 0}},
		{t, ZelTimeUnit_Minute, nearest, {2018, 5, 16, 14, 38, 0}},
		{t, ZelTimeUnit_Minute, down, {2018, 5, 16, 14, 37, 0}},
		{t, ZelTimeUnit_Minute, up, {2018, 5, 16, 14, 38, 0}},
		{t, ZelTimeUnit_Second, nearest, {2018, 5, 16, 14, 37, 43}},
		{t, ZelTimeUnit_Second, down, {2018, 5, 16, 14, 37, 42}},
		{t, ZelTimeUnit_Second, up, {2018, 5, 16, 14, 37, 43}},
	};
	for (const Case &c : cases)
		expectRounding(c);
}

// A Friday in the third month of a quarter, late in its millennium, century and decade, before
// noon, minute 52: the other branch of each nearest rounding, and carries into the next hour.
TEST(TimeRound, EveryUnitAndMethodGoingTheOtherWay)
{
	ZoneScope zone(utcZone);
	const When t = {1996, 9, 6, 11, 52, 10.25};
	// Year 96 of the century and 6 of the decade both lead to 2000, and September, third month of
	// its quarter, leads to October. Day 6 and hour 11 go back. Minute 52 is 22 past 11:30, so the
	// half hour goes on to 12:00, but 7 past 11:45, so the quarter hour goes back. Rounding the
	// quarter hour up turns minute 60 into the next hour.
	const Case cases[] = {
		{t, ZelTimeUnit_Millennium, nearest, {2000, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Millennium, down, {1000, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Millennium, up, {2000, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Century, nearest, {2000, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Century, down, {1900, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Century, up, {2000, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Decade, nearest, {2000, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Decade, down, {1990, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Decade, up, {2000, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Year, nearest, {1997, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Year, down, {1996, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Year, up, {1997, 1, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Quarter, nearest, {1996, 10, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Quarter, down, {1996, 7, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Quarter, up, {1996, 10, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Month, nearest, {1996, 9, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Month, down, {1996, 9, 1, 0, 0, 0}},
		{t, ZelTimeUnit_Month, up, {1996, 10, 1, 0, 0, 0}},
		{t, ZelTimeUnit_WeekSunday, nearest, {1996, 9, 8, 0, 0, 0}},
		{t, ZelTimeUnit_WeekSunday, down, {1996, 9, 1, 0, 0, 0}},
		{t, ZelTimeUnit_WeekSunday, up, {1996, 9, 8, 0, 0, 0}},
		{t, ZelTimeUnit_WeekMonday, nearest, {1996, 9, 9, 0, 0, 0}},
		{t, ZelTimeUnit_WeekMonday, down, {1996, 9, 2, 0, 0, 0}},
		{t, ZelTimeUnit_WeekMonday, up, {1996, 9, 9, 0, 0, 0}},
		{t, ZelTimeUnit_Day, nearest, {1996, 9, 6, 0, 0, 0}},
		{t, ZelTimeUnit_Day, down, {1996, 9, 6, 0, 0, 0}},
		{t, ZelTimeUnit_Day, up, {1996, 9, 7, 0, 0, 0}},
		{t, ZelTimeUnit_Hour, nearest, {1996, 9, 6, 12, 0, 0}},
		{t, ZelTimeUnit_Hour, down, {1996, 9, 6, 11, 0, 0}},
		{t, ZelTimeUnit_Hour, up, {1996, 9, 6, 12, 0, 0}},
		{t, ZelTimeUnit_HalfHour, nearest, {1996, 9, 6, 12, 0, 0}},
		{t, ZelTimeUnit_HalfHour, down, {1996, 9, 6, 11, 30, 0}},
		{t, ZelTimeUnit_HalfHour, up, {1996, 9, 6, 12, 0, 0}},
		{t, ZelTimeUnit_QuarterHour, nearest, {1996, 9, 6, 11, 45, 0}},
		{t, ZelTimeUnit_QuarterHour, down, {1996, 9, 6, 11, 45, 0}},
		{t, ZelTimeUnit_QuarterHour, up, {1996, 9, 6, 12, 0, 0}},
		{t, ZelTimeUnit_Minute, nearest, {1996, 9, 6, 11, 52, 0}},
		{t, ZelTimeUnit_Minute, down, {1996, 9, 6, 11, 52, 0}},
		{t, ZelTimeUnit_Minute, up, {1996, 9, 6, 11, 53, 0}},
		{t, ZelTimeUnit_Second, nearest, {1996, 9, 6, 11, 52, 10}},
		{t, ZelTimeUnit_Second, down, {1996, 9, 6, 11, 52, 10}},
		{t, ZelTimeUnit_Second, up, {1996, 9, 6, 11, 52, 11}},
	};
	for (const Case &c : cases)
		expectRounding(c);
}

// Pins each tie and its neighbour. A value exactly on the threshold goes back under nearest, and
// the components below the deciding one are ignored: 12:59 still rounds to the same day although
// it is past noon, and 13:00 is the first hour that goes on.
TEST(TimeRound, StrictThresholdsAndFirstInstants)
{
	ZoneScope zone(utcZone);
	// The last values that go back are June for a year, the second month for a quarter, day 15 for
	// a month, minute 30 for an hour and second 30 for a minute. February shows that the month's
	// own length plays no part: the 15th goes back although it lies past the middle of 28 days.
	// For longer units the remainder must exceed half: 1500, 1950 and 1995 go back, 1501 goes on.
	const Case cases[] = {
		{{2018, 7, 1, 0, 0, 0}, ZelTimeUnit_Year, nearest, {2019, 1, 1, 0, 0, 0}},
		{{2018, 7, 1, 0, 0, 0}, ZelTimeUnit_Year, down, {2018, 1, 1, 0, 0, 0}},
		{{2018, 7, 1, 0, 0, 0}, ZelTimeUnit_Year, up, {2019, 1, 1, 0, 0, 0}},
		{{2018, 6, 30, 23, 59, 59}, ZelTimeUnit_Year, nearest, {2018, 1, 1, 0, 0, 0}},
		// The first instant of a unit rounds up to itself; one second later it moves on.
		{{2000, 1, 1, 0, 0, 0}, ZelTimeUnit_Year, up, {2000, 1, 1, 0, 0, 0}},
		{{2000, 1, 1, 0, 0, 0}, ZelTimeUnit_Month, up, {2000, 1, 1, 0, 0, 0}},
		{{2000, 1, 1, 0, 0, 0}, ZelTimeUnit_Quarter, up, {2000, 1, 1, 0, 0, 0}},
		{{2000, 1, 1, 0, 0, 0}, ZelTimeUnit_Decade, up, {2000, 1, 1, 0, 0, 0}},
		{{2000, 1, 1, 0, 0, 0}, ZelTimeUnit_Century, up, {2000, 1, 1, 0, 0, 0}},
		{{2000, 1, 1, 0, 0, 0}, ZelTimeUnit_Millennium, up, {2000, 1, 1, 0, 0, 0}},
		{{2018, 1, 1, 0, 0, 1}, ZelTimeUnit_Year, up, {2019, 1, 1, 0, 0, 0}},
		{{2018, 1, 1, 0, 0, 0}, ZelTimeUnit_Decade, up, {2020, 1, 1, 0, 0, 0}},
		{{2018, 1, 1, 0, 0, 0.25}, ZelTimeUnit_Day, up, {2018, 1, 2, 0, 0, 0}},
		// Minute 30 is not above 30.
		{{2018, 1, 1, 12, 30, 30}, ZelTimeUnit_Hour, nearest, {2018, 1, 1, 12, 0, 0}},
		{{2018, 1, 1, 12, 30, 30}, ZelTimeUnit_Hour, up, {2018, 1, 1, 13, 0, 0}},
		{{2018, 1, 1, 12, 31, 0}, ZelTimeUnit_Hour, nearest, {2018, 1, 1, 13, 0, 0}},
		{{2018, 1, 1, 12, 59, 0}, ZelTimeUnit_Day, nearest, {2018, 1, 1, 0, 0, 0}},
		{{2018, 1, 1, 13, 0, 0}, ZelTimeUnit_Day, nearest, {2018, 1, 2, 0, 0, 0}},
		{{2018, 1, 1, 12, 10, 30}, ZelTimeUnit_Minute, nearest, {2018, 1, 1, 12, 10, 0}},
		{{2018, 1, 1, 12, 10, 30.5}, ZelTimeUnit_Minute, nearest, {2018, 1, 1, 12, 11, 0}},
		{{2018, 1, 1, 12, 15, 0}, ZelTimeUnit_HalfHour, nearest, {2018, 1, 1, 12, 0, 0}},
		{{2018, 1, 1, 12, 16, 0}, ZelTimeUnit_HalfHour, nearest, {2018, 1, 1, 12, 30, 0}},
		{{2018, 1, 1, 12, 7, 59}, ZelTimeUnit_QuarterHour, nearest, {2018, 1, 1, 12, 0, 0}},
		{{2018, 1, 1, 12, 8, 0}, ZelTimeUnit_QuarterHour, nearest, {2018, 1, 1, 12, 15, 0}},
		{{2018, 2, 15, 23, 0, 0}, ZelTimeUnit_Month, nearest, {2018, 2, 1, 0, 0, 0}},
		{{2018, 2, 16, 0, 0, 0}, ZelTimeUnit_Month, nearest, {2018, 3, 1, 0, 0, 0}},
		{{2018, 12, 16, 0, 0, 0}, ZelTimeUnit_Month, nearest, {2019, 1, 1, 0, 0, 0}},
		{{2018, 11, 1, 0, 0, 0}, ZelTimeUnit_Quarter, nearest, {2018, 10, 1, 0, 0, 0}},
		{{2018, 12, 1, 0, 0, 0}, ZelTimeUnit_Quarter, nearest, {2019, 1, 1, 0, 0, 0}},
		{{1500, 6, 1, 0, 0, 0}, ZelTimeUnit_Millennium, nearest, {1000, 1, 1, 0, 0, 0}},
		{{1501, 6, 1, 0, 0, 0}, ZelTimeUnit_Millennium, nearest, {2000, 1, 1, 0, 0, 0}},
		{{1950, 6, 1, 0, 0, 0}, ZelTimeUnit_Century, nearest, {1900, 1, 1, 0, 0, 0}},
		{{1995, 6, 1, 0, 0, 0}, ZelTimeUnit_Decade, nearest, {1990, 1, 1, 0, 0, 0}},
	};
	for (const Case &c : cases)
		expectRounding(c);
}

// Nearest goes by the weekday and not by the hour: Wednesday 23:00 still goes back to Sunday,
// Thursday 01:00 goes on. For weeks starting on Monday the change falls a day later, between
// Thursday and Friday.
TEST(TimeRound, WeeksDependOnTheDayOfTheWeekOnly)
{
	// The last rows cross calendar boundaries. Thursday 2018-03-01 goes back four days to 25
	// February, and Tuesday 2019-01-01 goes back one day to 31 December 2018, so a day number
	// below 1 must carry into the month and year before.
	ZoneScope zone(utcZone);
	// 2018-05-13 is a Sunday, 2018-03-01 a Thursday.
	const Case cases[] = {
		{{2018, 5, 16, 23, 0, 0}, ZelTimeUnit_WeekSunday, nearest, {2018, 5, 13, 0, 0, 0}}, // Wednesday
		{{2018, 5, 17, 1, 0, 0}, ZelTimeUnit_WeekSunday, nearest, {2018, 5, 20, 0, 0, 0}},	// Thursday
		{{2018, 5, 13, 0, 0, 0}, ZelTimeUnit_WeekSunday, down, {2018, 5, 13, 0, 0, 0}},
		{{2018, 5, 13, 0, 0, 0}, ZelTimeUnit_WeekSunday, up, {2018, 5, 13, 0, 0, 0}},
		{{2018, 5, 13, 0, 0, 1}, ZelTimeUnit_WeekSunday, up, {2018, 5, 20, 0, 0, 0}},
		{{2018, 5, 19, 23, 59, 59}, ZelTimeUnit_WeekSunday, down, {2018, 5, 13, 0, 0, 0}},
		{{2018, 5, 17, 23, 0, 0}, ZelTimeUnit_WeekMonday, nearest, {2018, 5, 14, 0, 0, 0}}, // Thursday
		{{2018, 5, 18, 1, 0, 0}, ZelTimeUnit_WeekMonday, nearest, {2018, 5, 21, 0, 0, 0}},	// Friday
		{{2018, 5, 13, 12, 0, 0}, ZelTimeUnit_WeekMonday, down, {2018, 5, 7, 0, 0, 0}},		// Sunday is day 7
		{{2018, 5, 14, 0, 0, 0}, ZelTimeUnit_WeekMonday, up, {2018, 5, 14, 0, 0, 0}},
		{{2018, 5, 14, 0, 1, 0}, ZelTimeUnit_WeekMonday, up, {2018, 5, 21, 0, 0, 0}},
		// Across the start of a month and of a year.
		{{2018, 3, 1, 12, 0, 0}, ZelTimeUnit_WeekSunday, down, {2018, 2, 25, 0, 0, 0}},
		{{2018, 3, 1, 12, 0, 0}, ZelTimeUnit_WeekSunday, nearest, {2018, 3, 4, 0, 0, 0}},
		{{2019, 1, 1, 12, 0, 0}, ZelTimeUnit_WeekMonday, down, {2018, 12, 31, 0, 0, 0}},
		{{2018, 12, 28, 12, 0, 0}, ZelTimeUnit_WeekMonday, nearest, {2018, 12, 31, 0, 0, 0}},
	};
	for (const Case &c : cases)
		expectRounding(c);
}

// Seconds are rounded on the number itself, without a calendar, so no ZoneScope is needed and
// times too large for a calendar form still round.
TEST(TimeRound, SecondsHalvesAwayFromZero)
{
	EXPECT_EQ(ZelTime_round(10.5, ZelTimeUnit_Second, nearest), 11);
	EXPECT_EQ(ZelTime_round(-10.5, ZelTimeUnit_Second, nearest), -11);
	// Down means towards earlier times, not towards zero: -10.5 becomes -11, and up gives -10.
	EXPECT_EQ(ZelTime_round(-10.5, ZelTimeUnit_Second, down), -11);
	EXPECT_EQ(ZelTime_round(-10.5, ZelTimeUnit_Second, up), -10);
	EXPECT_EQ(ZelTime_round(10.49, ZelTimeUnit_Second, nearest), 10);
	// No integer conversion limits the range.
	EXPECT_EQ(ZelTime_round(1e300, ZelTimeUnit_Second, nearest), 1e300);
	// Not-a-number comes back as itself and has to be tested with isnan, as it equals nothing.
	EXPECT_TRUE(std::isnan(ZelTime_round(NAN, ZelTimeUnit_Second, nearest)));
}

TEST(TimeRound, InLocalTime)
{
	ZoneScope zone(tokyoZone);
	const double hour = 3600;
	// 2018-05-16 14:37 in Tokyo; its midnight is 15:00 UTC the day before.
	ZelTime t = ZelTime_make(2018, 5, 16, 14, 37, 0);
	// 14:37 in Tokyo is 05:37 UTC, so rounding by the UTC day would take off 5 hours 37 minutes
	// instead of 14 hours 37.
	EXPECT_EQ(ZelTime_round(t, ZelTimeUnit_Day, down), t - 14 * hour - 37 * 60);
	// The summary is in local time too, so Tokyo's midnight shows as 00:00 although it is 15:00
	// UTC on 30 April.
	EXPECT_EQ(text(ZelTime_round(t, ZelTimeUnit_Month, down)), "2018-05-01 00:00:00.00");
}

// An unknown unit or method is no error: the time comes back unchanged, not as not-a-number.
TEST(TimeRound, OtherUnitsAndMethodsLeaveTheTime)
{
	ZoneScope zone(utcZone);
	// 2018-07-01 12:34:56.25, on no boundary of any unit, so a rounding of any kind would show.
	// The quarter second is exact in binary, which allows the exact comparisons.
	const ZelTime t = 552141296.25;
	EXPECT_EQ(ZelTime_round(t, 14, nearest), t);
	EXPECT_EQ(ZelTime_round(t, 0xffffffffu, up), t);
	// A valid unit with an unknown method, once on the calendar path with Day and once with
	// Second, which is rounded without the calendar.
	EXPECT_EQ(ZelTime_round(t, ZelTimeUnit_Day, 3), t);
	EXPECT_EQ(ZelTime_round(t, ZelTimeUnit_Second, 7), t);
}
