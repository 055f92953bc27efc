/* ZelTimeUnit: the enumeration of calendar units that times are rounded to and compared within,
 * with the nominal length of each unit in seconds. */
#ifndef ZEL_TYPE_TIME_UNIT_H
#define ZEL_TYPE_TIME_UNIT_H

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#include "type/list/instances.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t ZelTimeUnit;
enum
{
	ZelTimeUnit_Millennium = 0,
	ZelTimeUnit_Century = 1,
	ZelTimeUnit_Decade = 2,
	ZelTimeUnit_Year = 3,
	ZelTimeUnit_Quarter = 4,
	ZelTimeUnit_Month = 5,
	ZelTimeUnit_WeekSunday = 6,
	ZelTimeUnit_WeekMonday = 7,
	ZelTimeUnit_Day = 8,
	ZelTimeUnit_Hour = 9,
	ZelTimeUnit_HalfHour = 10,
	ZelTimeUnit_QuarterHour = 11,
	ZelTimeUnit_Minute = 12,
	ZelTimeUnit_Second = 13,
};

/* An unrecognised key reads as millennium; a number that is no unit writes as millennium. */
ZelTimeUnit ZelTimeUnit_makeFromJson(json_object *js);
json_object *ZelTimeUnit_getJson(ZelTimeUnit value);
char *ZelTimeUnit_getSummary(ZelTimeUnit value);
ZelTimeUnit ZelTimeUnit_makeFromString(const char *jsonText);
char *ZelTimeUnit_getString(ZelTimeUnit value);
void ZelTimeUnit_retain(ZelTimeUnit value);
void ZelTimeUnit_release(ZelTimeUnit value);
ZelList_ZelTimeUnit ZelTimeUnit_getAllowedValues(void);
bool ZelTimeUnit_areEqual(ZelTimeUnit a, ZelTimeUnit b);
bool ZelTimeUnit_isLessThan(ZelTimeUnit a, ZelTimeUnit b);

/* Nominal lengths: a year of 365 days, a quarter of 121, a month of 30; 1 for a number that is no unit. */
int64_t ZelTimeUnit_getSeconds(ZelTimeUnit unit);

extern char *ZelTimeUnit__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
