/* ZelTime: the date-time port type, seconds since 2001-01-01 00:00:00 UTC (not-a-number: no time).
 * Calendar components, making a time from components, rounding and the locale formats work in the
 * process's local time zone; RFC 822 dates are read in the zone they name. */
#ifndef ZEL_TYPE_TIME_H
#define ZEL_TYPE_TIME_H

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#include "type/list/instances.h"
#include "type/text.h"
#include "type/time_unit.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef double ZelTime;

/* 0 Sunday to 6 Saturday. */
typedef uint32_t ZelWeekday;
enum
{
	ZelWeekday_Sunday = 0,
	ZelWeekday_Monday = 1,
	ZelWeekday_Tuesday = 2,
	ZelWeekday_Wednesday = 3,
	ZelWeekday_Thursday = 4,
	ZelWeekday_Friday = 5,
	ZelWeekday_Saturday = 6,
};

typedef uint32_t ZelRoundingMethod;
enum
{
	ZelRoundingMethod_Nearest = 0,
	ZelRoundingMethod_Down = 1,
	ZelRoundingMethod_Up = 2,
};

/* 0 is "%Y-%m-%d %H:%M:%SZ" in UTC; the others combine the locale's date and time patterns. */
typedef uint32_t ZelTimeFormat;
enum
{
	ZelTimeFormat_DateTimeSortable = 0,
	ZelTimeFormat_DateTimeShort12 = 1,
	ZelTimeFormat_DateTimeShort24 = 2,
	ZelTimeFormat_DateTimeMedium12 = 3,
	ZelTimeFormat_DateTimeMedium24 = 4,
	ZelTimeFormat_DateTimeLong12 = 5,
	ZelTimeFormat_DateTimeLong24 = 6,
	ZelTimeFormat_DateShort = 7,
	ZelTimeFormat_DateMedium = 8,
	ZelTimeFormat_DateLong = 9,
	ZelTimeFormat_Time12 = 10,
	ZelTimeFormat_Time24 = 11,
};

/* Type interface. JSON is a number; anything else reads as 0 (not not-a-number). */
ZelTime ZelTime_makeFromJson(json_object *js);
json_object *ZelTime_getJson(ZelTime time);
/* "2018-03-04 05:06:07.50" in local time, or "(unknown)". */
char *ZelTime_getSummary(ZelTime time);
ZelTime ZelTime_makeFromString(const char *jsonText);
char *ZelTime_getString(ZelTime time);
void ZelTime_retain(ZelTime time);
void ZelTime_release(ZelTime time);
bool ZelTime_areEqual(ZelTime a, ZelTime b);
bool ZelTime_isLessThan(ZelTime a, ZelTime b);

/* Local calendar components; any pointer may be NULL. week is the ISO 8601 week number; second
 * keeps the fraction. False, writing nothing, when the time has no calendar form. */
bool ZelTime_getComponents(ZelTime time, int64_t *year, int64_t *dayOfYear, int64_t *month, int64_t *dayOfMonth,
						   int64_t *week, ZelWeekday *dayOfWeek, int64_t *hour, int64_t *minute, double *second);
/* Out-of-range components carry over (month 13 is January of the next year, day 0 the last day of
 * the month before). */
ZelTime ZelTime_make(int64_t year, int64_t month, int64_t dayOfMonth, int64_t hour, int64_t minute, double second);
bool ZelTime_isLeapYear(int64_t year);
ZelTime ZelTime_getCurrent(void);
/* "Sat, 07 Sep 2002 10:00:01 +0100" or "Sat, 07 Sep 2002 10:00 GMT"; not-a-number otherwise. */
ZelTime ZelTime_makeFromRFC822(const char *text);
ZelTime ZelTime_round(ZelTime time, ZelTimeUnit unit, ZelRoundingMethod method);
/* Whether every time lies within tolerance units of the earliest. */
bool ZelTime_areEqualWithinTolerance(ZelList_ZelTime times, double tolerance, ZelTimeUnit unit);
/* Seconds since midnight UTC, negative for times before 2001. */
ZelTime ZelTime_removeDate(ZelTime time);
/* As ZelTime_areEqualWithinTolerance on the times of day, across midnight. */
bool ZelTime_areTimesOfDayEqualWithinTolerance(ZelList_ZelTime times, double tolerance, ZelTimeUnit unit);
/* Times of day ordered in a day that begins at startOfDay's time of day. */
bool ZelTime_isTimeOfDayLessThan(ZelTime a, ZelTime b, ZelTime startOfDay);
/* In the user's current locale (from the environment); NULL for a format that is none of the above. */
ZelText ZelTime_format(ZelTime time, ZelTimeFormat format);
/* A locale the C library does not know formats as the C locale. */
ZelText ZelTime_formatWithLocale(ZelTime time, ZelTimeFormat format, ZelText localeIdentifier);

extern char *ZelTime__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
