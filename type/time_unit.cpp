/* The time-unit enumeration as a table of its values, keys, display names and nominal lengths,
 * walked by the shared enumeration code. */
#include "type/time_unit.h"

#include "type/enumerations_table.h"
#include "type/list/list.h"

#include <array>

using zel::Enumeration;
using zel::EnumerationValue;

namespace
{
// Ties an enumeration entry to its length. ZelTimeUnit_getSeconds finds a row by its value, not by
// its position in the table.
struct Unit
{
	EnumerationValue value;
	int64_t seconds;
};

// 64-bit arithmetic is needed: a millennium is 1000 * 365 * 86400 = 31,536,000,000 seconds, which
// no 32-bit integer holds.
constexpr int64_t day = 86400, year = 365 * day;
// The size is spelled out, so a new unit must raise it too: an extra row does not compile, and a
// missing one would be filled with zeros.
constexpr std::array<Unit, 14> units = {{
	{{ZelTimeUnit_Millennium, "millennium", "Millennium"}, 1000 * year},
	{{ZelTimeUnit_Century, "century", "Century"}, 100 * year},
	{{ZelTimeUnit_Decade, "decade", "Decade"}, 10 * year},
	{{ZelTimeUnit_Year, "year", "Year"}, year},
	{{ZelTimeUnit_Quarter, "quarter", "Quarter"}, 121 * day},
	{{ZelTimeUnit_Month, "month", "Month"}, 30 * day},
	{{ZelTimeUnit_WeekSunday, "week-sunday", "Week (Sunday–Saturday)"}, 7 * day},
	{{ZelTimeUnit_WeekMonday, "week-monday", "Week (Monday–Sunday)"}, 7 * day},
	{{ZelTimeUnit_Day, "day", "Day"}, day},
	{{ZelTimeUnit_Hour, "hour", "Hour"}, 3600},
	{{ZelTimeUnit_HalfHour, "half-hour", "Half Hour"}, 1800},
	{{ZelTimeUnit_QuarterHour, "quarter-hour", "Quarter Hour"}, 900},
	{{ZelTimeUnit_Minute, "minute", "Minute"}, 60},
	{{ZelTimeUnit_Second, "second", "Second"}, 1},
}};

// The enumeration code walks plain values; the lengths stay beside them in the table above.
constexpr std::array<EnumerationValue, units.size()> values = [] {
	// The braces matter: before C++20 a constant expression may not contain an uninitialised
	// variable.
	std::array<EnumerationValue, units.size()> v{};
	for (size_t i = 0; i < units.size(); ++i)
		v[i] = units[i].value;
	return v;
}();

const Enumeration timeUnit = {values, ZelTimeUnit_Millennium, true};
} // namespace

ZEL_ENUMERATION_DEFINE(ZelTimeUnit, timeUnit)
ZEL_ENUMERATION_DEFINE_ORDER(ZelTimeUnit)
ZEL_MODULE_DETAILS(ZelTimeUnit,
	"{ \"title\" : \"Time Unit\", \"description\" : \"A delineation of time.\", \"keywords\" : [ ], "
	"\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelTimeUnit\" ] }")

extern "C" int64_t ZelTimeUnit_getSeconds(ZelTimeUnit unit)
{
	// The tolerance checks on times multiply by this result: a tolerance of 2 quarter hours
	// becomes 2 * 900 = 1800 seconds.
	for (const Unit &u : units)
		if (u.value.value == unit)
			return u.seconds;
	// With 1 for an unknown unit, a tolerance multiplied by it counts as plain seconds.
	return 1;
}
