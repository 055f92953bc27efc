/* The date-time port type on the C library's calendar functions: local components, making a time
 * from components (with an exact count where struct tm cannot hold them), RFC 822 dates, rounding
 * to calendar units, tolerances, and formats in a locale made for the call. */
#include "type/time.h"

#include "runtime/log.h"
#include "type/list/list.h"
#include "type/type.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

ZEL_MODULE_DETAILS(ZelTime,
	"{ \"title\" : \"Date-Time\", \"description\" : \"A date and time.\", \"keywords\" : [ ], "
	"\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelText\", \"ZelTimeUnit\", \"ZelList_ZelTime\" ] }")

namespace
{
// Unix time of 2001-01-01 00:00:00 UTC, a whole number of minutes.
constexpr double unixOffset = 978307200;
constexpr double secondsPerDay = 86400;

// The whole second a time falls in, as Unix time: floor, so that a fraction before 1970 stays in
// the second it belongs to. False for not-a-number and times no time_t holds.
bool unixSeconds(ZelTime time, time_t *out)
{
	double t = std::floor(time) + unixOffset;
	if (!(t >= -0x1p63 && t < 0x1p63))
		return false;
	*out = time_t(t);
	return true;
}

// The second within its minute, with the fraction, always below 60: a time a hair before a minute
// boundary would otherwise round up to 60 (or, through fmod, to 0 of the minute it is not in).
double secondOfMinute(ZelTime time)
{
	double s = std::fmod(time, 60);
	if (s == 0)
		return 0;
	if (s < 0)
	{
		s += 60;
		if (s >= 60)
			s = std::nextafter(60., 0.);
	}
	return s;
}

// A positive remainder of a day, for comparing times of day before and after 2001 alike.
double dayRemainder(double seconds)
{
	double r = std::fmod(seconds, secondsPerDay);
	if (r < 0)
	{
		r += secondsPerDay;
		if (r == secondsPerDay) // a hair before midnight
			r = 0;
	}
	return r;
}

// The process's "C" locale as an object, so parsing month and weekday names never depends on
// what the process's global locale is.
locale_t cLocale()
{
	static locale_t locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
	return locale;
}

// mktime of a local calendar record; mktime leaves the record alone when it fails.
bool localSeconds(struct tm *tm, time_t *out)
{
	tm->tm_wday = -1;
	time_t t = mktime(tm);
	if (tm->tm_wday == -1)
		return false;
	*out = t;
	return true;
}

// Proleptic Gregorian arithmetic wide enough for any signed 64-bit components.
using Wide = __int128;

Wide floorDivide(Wide a, Wide b)
{
	Wide q = a / b;
	return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days from 1970-01-01 to the given date (month 1 to 12).
Wide daysFromCivil(Wide year, int month, Wide day)
{
	year -= month <= 2;
	Wide era = floorDivide(year, 400);
	Wide yearOfEra = year - era * 400;
	Wide dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
	Wide dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
	return era * 146097 + dayOfEra - 719468;
}

// The present offset of the local zone from UTC, in seconds east.
long localOffsetNow()
{
	time_t now = ::time(nullptr);
	struct tm tm;
	return localtime_r(&now, &tm) ? tm.tm_gmtoff : 0;
}

// Components struct tm cannot hold, counted by hand in the zone's present offset.
ZelTime exactLocalTime(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute)
{
	Wide months = Wide(month) - 1;
	Wide yearCarry = floorDivide(months, 12);
	int monthOfYear = int(months - yearCarry * 12) + 1;
	Wide days = daysFromCivil(Wide(year) + yearCarry, monthOfYear, 1) + Wide(day) - 1;
	Wide seconds = days * 86400 + Wide(hour) * 3600 + Wide(minute) * 60 - localOffsetNow();
	return double(seconds) - unixOffset;
}

bool fitsInt(int64_t value, int64_t bias)
{
	return value >= INT_MIN + bias && value <= INT_MAX + bias;
}

struct Components
{
	int64_t year, month, day, hour, minute;
	ZelWeekday weekday;
	double second;
};

bool getComponents(ZelTime time, Components *c)
{
	return ZelTime_getComponents(time, &c->year, nullptr, &c->month, &c->day, nullptr, &c->weekday, &c->hour,
								 &c->minute, &c->second);
}

// One row of the rounding table: the value rounded down, the step added when rounding moves on,
// whether rounding to the nearest moves on, and what must exceed 0 for rounding up to move on.
struct Rounding
{
	int64_t down;
	int64_t step;
	bool nearestMovesOn;
	double upRemainder;
};

int64_t rounded(const Rounding &r, ZelRoundingMethod method)
{
	bool movesOn = method == ZelRoundingMethod_Nearest ? r.nearestMovesOn
												   : method == ZelRoundingMethod_Up && r.upRemainder > 0;
	return r.down + (movesOn ? r.step : 0);
}
} // namespace

extern "C" ZelTime ZelTime_makeFromJson(json_object *js)
{
	return json_object_get_double(js);
}

extern "C" json_object *ZelTime_getJson(ZelTime time)
{
	return ZelJson_newDouble(time);
}

extern "C" char *ZelTime_getSummary(ZelTime time)
{
	int64_t year, month, day, hour, minute;
	double second;
	if (!ZelTime_getComponents(time, &year, nullptr, &month, &day, nullptr, nullptr, &hour, &minute, &second))
		return ZelText_format("(unknown)");
	return ZelText_format("%04lld-%02lld-%02lld %02lld:%02lld:%05.02f", (long long)year, (long long)month,
						  (long long)day, (long long)hour, (long long)minute, second);
}

ZEL_TYPE_STRING_MEMBERS(ZelTime)
ZEL_TYPE_PLAIN_REFCOUNT(ZelTime)

extern "C" bool ZelTime_areEqual(ZelTime a, ZelTime b)
{
	return a == b;
}

extern "C" bool ZelTime_isLessThan(ZelTime a, ZelTime b)
{
	return a < b;
}

extern "C" bool ZelTime_getComponents(ZelTime time, int64_t *year, int64_t *dayOfYear, int64_t *month,
									  int64_t *dayOfMonth, int64_t *week, ZelWeekday *dayOfWeek, int64_t *hour,
									  int64_t *minute, double *second)
{
	time_t t;
	struct tm tm;
	if (!unixSeconds(time, &t) || !localtime_r(&t, &tm))
		return false;
	char weekText[8];
	if (strftime_l(weekText, sizeof weekText, "%V", &tm, cLocale()) == 0)
		return false;
	if (year)
		*year = int64_t(tm.tm_year) + 1900;
	if (dayOfYear)
		*dayOfYear = tm.tm_yday + 1;
	if (month)
		*month = tm.tm_mon + 1;
	if (dayOfMonth)
		*dayOfMonth = tm.tm_mday;
	if (week)
		*week = strtol(weekText, nullptr, 10);
	if (dayOfWeek)
		*dayOfWeek = ZelWeekday(tm.tm_wday);
	if (hour)
		*hour = tm.tm_hour;
	if (minute)
		*minute = tm.tm_min;
	if (second)
		*second = secondOfMinute(time);
	return true;
}

extern "C" ZelTime ZelTime_make(int64_t year, int64_t month, int64_t dayOfMonth, int64_t hour, int64_t minute,
								double second)
{
	if (fitsInt(year, 1900) && fitsInt(month, 1) && fitsInt(dayOfMonth, 0) && fitsInt(hour, 0) && fitsInt(minute, 0))
	{
		struct tm tm = {};
		tm.tm_year = int(year - 1900);
		tm.tm_mon = int(month - 1);
		tm.tm_mday = int(dayOfMonth);
		tm.tm_hour = int(hour);
		tm.tm_min = int(minute);
		tm.tm_isdst = -1;
		time_t t;
		if (localSeconds(&tm, &t))
			return double(t) - unixOffset + second;
	}
	return exactLocalTime(year, month, dayOfMonth, hour, minute) + second;
}

extern "C" bool ZelTime_isLeapYear(int64_t year)
{
	return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

extern "C" ZelTime ZelTime_getCurrent(void)
{
	struct timeval now;
	gettimeofday(&now, nullptr);
	return double(now.tv_sec - 978307200) + now.tv_usec / 1000000.;
}

namespace
{
// The zone word after the hour and minute of an RFC 822 date, as an offset east of UTC; local
// tells the local zone's own abbreviations apart, which are read in local time.
struct ZoneName
{
	const char *name;
	int hoursEast;
};
const ZoneName fixedZones[] = {
	{"GMT", 0},	 {"UTC", 0},  {"UT", 0},	{"Z", 0},	 {"EST", -5}, {"EDT", -4},
	{"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7},
};

// Seconds since 2001 of a calendar record read in the zone named by word (the word is what
// follows the minutes, up to a blank); not-a-number for a word that names no zone.
ZelTime timeInZone(struct tm *tm, const std::string &word)
{
	// The universal names come first: a local zone may call its standard time "GMT" as well.
	for (int i = 0; i < 4; ++i)
		if (strcasecmp(word.c_str(), fixedZones[i].name) == 0)
			return double(timegm(tm)) - unixOffset;
	tzset();
	bool standard = tzname[0] && strcasecmp(word.c_str(), tzname[0]) == 0;
	bool daylight = tzname[1] && strcasecmp(word.c_str(), tzname[1]) == 0;
	if (standard || daylight)
	{
		tm->tm_isdst = standard && daylight ? -1 : daylight;
		time_t t;
		return localSeconds(tm, &t) ? double(t) - unixOffset : NAN;
	}
	for (const ZoneName &zone : fixedZones)
		if (strcasecmp(word.c_str(), zone.name) == 0)
			return double(timegm(tm)) - zone.hoursEast * 3600. - unixOffset;
	return NAN;
}
} // namespace

extern "C" ZelTime ZelTime_makeFromRFC822(const char *text)
{
	if (!text || !*text)
		return NAN;
	struct tm tm = {};
	if (strptime_l(text, "%a, %d %b %Y %T %z", &tm, cLocale()))
	{
		// timegm resets the offset that %z read.
		long offset = tm.tm_gmtoff;
		return double(timegm(&tm)) - double(offset) - unixOffset;
	}
	// %Z of the C library takes any word, so the zone is read here.
	tm = {};
	const char *rest = strptime_l(text, "%a, %d %b %Y %R", &tm, cLocale());
	if (!rest)
		return NAN;
	while (*rest == ' ' || *rest == '\t')
		++rest;
	std::string word(rest, strcspn(rest, " \t\r\n"));
	return timeInZone(&tm, word);
}

extern "C" ZelTime ZelTime_round(ZelTime time, ZelTimeUnit unit, ZelRoundingMethod method)
{
	if (unit == ZelTimeUnit_Second)
		switch (method)
		{
		case ZelRoundingMethod_Nearest:
			return std::round(time); // halves away from zero, like lround without its integer range
		case ZelRoundingMethod_Down:
			return std::floor(time);
		case ZelRoundingMethod_Up:
			return std::ceil(time);
		default:
			return time;
		}

	Components c;
	if (!getComponents(time, &c))
		return NAN;
	if (method > ZelRoundingMethod_Up)
		return time;
	// A rounding-up test sums the integer components first, then adds the second.
	auto upSum = [&](int64_t integers) { return double(integers) + c.second; };
	int64_t hm = c.hour + c.minute;
	// Monday weeks count Sunday as day 7.
	int64_t v = c.weekday == ZelWeekday_Sunday ? 7 : c.weekday;
	switch (unit)
	{
	case ZelTimeUnit_Millennium:
	case ZelTimeUnit_Century:
	case ZelTimeUnit_Decade:
	{
		int64_t size = unit == ZelTimeUnit_Millennium ? 1000 : unit == ZelTimeUnit_Century ? 100 : 10;
		int64_t rest = c.year % size;
		Rounding r = {c.year / size * size, size, rest > size / 2, upSum(rest + (c.month - 1) + (c.day - 1) + hm)};
		return ZelTime_make(rounded(r, method), 1, 1, 0, 0, 0);
	}
	case ZelTimeUnit_Year:
		return ZelTime_make(rounded({c.year, 1, c.month > 6, upSum((c.month - 1) + (c.day - 1) + hm)}, method), 1,
							1, 0, 0, 0);
	case ZelTimeUnit_Quarter:
	{
		int64_t rest = (c.month - 1) % 3;
		Rounding r = {(c.month - 1) / 3 * 3 + 1, 3, rest == 2, upSum(rest + (c.day - 1) + hm)};
		return ZelTime_make(c.year, rounded(r, method), 1, 0, 0, 0);
	}
	case ZelTimeUnit_Month:
		return ZelTime_make(c.year, rounded({c.month, 1, c.day > 15, upSum((c.day - 1) + hm)}, method), 1, 0, 0, 0);
	// For the weeks only the day of the week decides the nearest. Rounding up moves on unless the
	// time is the week's first instant, where rounding down gives the day itself.
	case ZelTimeUnit_WeekSunday:
		return ZelTime_make(c.year, c.month,
							rounded({c.day - c.weekday, 7, c.weekday >= 4, upSum(c.weekday + hm)}, method), 0, 0, 0);
	case ZelTimeUnit_WeekMonday:
		return ZelTime_make(c.year, c.month, rounded({c.day + 1 - v, 7, v >= 5, upSum((v - 1) + hm)}, method), 0, 0,
							0);
	case ZelTimeUnit_Day:
		return ZelTime_make(c.year, c.month, rounded({c.day, 1, c.hour > 12, upSum(hm)}, method), 0, 0, 0);
	case ZelTimeUnit_Hour:
		return ZelTime_make(c.year, c.month, c.day, rounded({c.hour, 1, c.minute > 30, upSum(c.minute)}, method), 0,
							0);
	case ZelTimeUnit_HalfHour:
	case ZelTimeUnit_QuarterHour:
	{
		int64_t size = unit == ZelTimeUnit_HalfHour ? 30 : 15;
		int64_t rest = c.minute % size;
		Rounding r = {c.minute / size * size, size, rest > size / 2, upSum(rest)};
		return ZelTime_make(c.year, c.month, c.day, c.hour, rounded(r, method), 0);
	}
	case ZelTimeUnit_Minute:
		return ZelTime_make(c.year, c.month, c.day, c.hour, rounded({c.minute, 1, c.second > 30, upSum(0)}, method),
							0);
	default:
		return time;
	}
}

namespace
{
// Whether every value lies within limit of the smallest; apart is how far a value is from it.
template <typename Value, typename Apart>
bool withinTolerance(ZelList_ZelTime times, double tolerance, ZelTimeUnit unit, Value value, Apart apart)
{
	uint64_t count = ZelListGetCount_ZelTime(times);
	double minimum = INFINITY;
	for (uint64_t i = 1; i <= count; ++i)
	{
		double v = value(ZelListGetValue_ZelTime(times, i));
		if (std::isnan(v))
			return false;
		minimum = std::min(minimum, v);
	}
	double limit = tolerance * double(ZelTimeUnit_getSeconds(unit));
	for (uint64_t i = 1; i <= count; ++i)
		if (apart(value(ZelListGetValue_ZelTime(times, i)), minimum, limit))
			return false;
	return true;
}
} // namespace

extern "C" bool ZelTime_areEqualWithinTolerance(ZelList_ZelTime times, double tolerance, ZelTimeUnit unit)
{
	return withinTolerance(
		times, tolerance, unit, [](ZelTime t) { return t; },
		[](double v, double minimum, double limit) { return limit < std::fabs(v - minimum); });
}

extern "C" ZelTime ZelTime_removeDate(ZelTime time)
{
	return std::fmod(time, secondsPerDay);
}

extern "C" bool ZelTime_areTimesOfDayEqualWithinTolerance(ZelList_ZelTime times, double tolerance, ZelTimeUnit unit)
{
	// Times of day counted from midnight forward, also before 2001, so that the comparison across
	// midnight holds for every day.
	return withinTolerance(
		times, tolerance, unit, [](ZelTime t) { return dayRemainder(ZelTime_removeDate(t)); },
		[](double v, double minimum, double limit) {
			return limit < std::fabs(v - minimum) && limit < std::fabs(v - secondsPerDay - minimum);
		});
}

extern "C" bool ZelTime_isTimeOfDayLessThan(ZelTime a, ZelTime b, ZelTime startOfDay)
{
	double start = ZelTime_removeDate(startOfDay);
	return dayRemainder(secondsPerDay + ZelTime_removeDate(a) - start) <
		   dayRemainder(secondsPerDay + ZelTime_removeDate(b) - start);
}

namespace
{
// The date and time halves of the formats: none, the locale's own pattern, or a fixed one.
enum class DatePart
{
	None,
	Locale,
	Medium,
	Long
};
enum class TimePart
{
	None,
	AmPm,
	Plain
};
struct TimeFormatParts
{
	DatePart date;
	TimePart time;
};
const TimeFormatParts formats[] = {
	{DatePart::None, TimePart::None}, // 0: fixed, in UTC
	{DatePart::Locale, TimePart::AmPm}, {DatePart::Locale, TimePart::Plain}, {DatePart::Medium, TimePart::AmPm},
	{DatePart::Medium, TimePart::Plain}, {DatePart::Long, TimePart::AmPm},	 {DatePart::Long, TimePart::Plain},
	{DatePart::Locale, TimePart::None},	 {DatePart::Medium, TimePart::None}, {DatePart::Long, TimePart::None},
	{DatePart::None, TimePart::AmPm},	 {DatePart::None, TimePart::Plain},
};

std::string pattern(ZelTimeFormat format, locale_t locale)
{
	if (format == 0)
		return "%Y-%m-%d %H:%M:%SZ";
	std::string date, time;
	switch (formats[format].date)
	{
	case DatePart::Locale:
		date = nl_langinfo_l(D_FMT, locale);
		break;
	case DatePart::Medium:
		date = "%b %e, %Y";
		break;
	case DatePart::Long:
		date = "%A, %B %e, %Y";
		break;
	case DatePart::None:
		break;
	}
	if (formats[format].time != TimePart::None)
		time = nl_langinfo_l(formats[format].time == TimePart::AmPm ? T_FMT_AMPM : T_FMT, locale);
	if (formats[format].date == DatePart::None)
		return time;
	if (formats[format].time == TimePart::None)
		return date;
	return date + " " + time;
}

// A locale object for the identifier; identifiers without a codeset ("de_DE") are tried in UTF-8
// first, since texts are UTF-8, and an unknown one gives the C locale.
locale_t makeLocale(const char *identifier)
{
	std::string id = identifier ? identifier : "C";
	if (id.find('.') == std::string::npos && id != "C" && id != "POSIX")
	{
		std::string utf8 = id;
		utf8.insert(std::min(utf8.find('@'), utf8.size()), ".UTF-8");
		if (locale_t l = newlocale(LC_ALL_MASK, utf8.c_str(), (locale_t)0))
			return l;
	}
	if (locale_t l = newlocale(LC_ALL_MASK, id.c_str(), (locale_t)0))
		return l;
	return newlocale(LC_ALL_MASK, "C", (locale_t)0);
}

struct LocaleDeleter
{
	void operator()(locale_t l) const { freelocale(l); }
};
using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter>;

// The user's locale for dates as the environment gives it.
const char *environmentLocale()
{
	for (const char *name : {"LC_ALL", "LC_TIME", "LANG"})
		if (const char *value = getenv(name); value && *value)
			return value;
	return "C";
}
} // namespace

extern "C" ZelText ZelTime_format(ZelTime time, ZelTimeFormat format)
{
	ZelText identifier = ZelText_make(environmentLocale());
	ZelText_retain(identifier);
	ZelText text = ZelTime_formatWithLocale(time, format, identifier);
	ZelText_release(identifier);
	return text;
}

extern "C" ZelText ZelTime_formatWithLocale(ZelTime time, ZelTimeFormat format, ZelText localeIdentifier)
{
	LocaleHandle locale(makeLocale(localeIdentifier));
	if (!locale)
		return nullptr;
	static std::once_flag logged;
	std::call_once(logged, [&] {
		ZEL_LOG("macOS Locale: %s", localeIdentifier ? localeIdentifier : "(null)");
		ZEL_LOG("    C Locale: %s", nl_langinfo_l(_NL_LOCALE_NAME(LC_TIME), locale.get()));
	});
	if (format >= sizeof formats / sizeof formats[0])
		return nullptr;
	std::string p = pattern(format, locale.get());

	time_t t;
	struct tm tm;
	if (!unixSeconds(time, &t) || !(format == 0 ? gmtime_r(&t, &tm) : localtime_r(&t, &tm)))
		return nullptr;
	char buffer[1024];
	size_t length = strftime_l(buffer, sizeof buffer, p.c_str(), &tm, locale.get());
	// 0 is also what a result too long for the buffer gives, whose contents are then undefined.
	if (length == 0 && !p.empty())
		return nullptr;
	buffer[length] = 0;
	return ZelText_make(buffer);
}
