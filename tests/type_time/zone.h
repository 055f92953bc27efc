/* Helpers of the date-time tests: a scope that runs its body in a given time zone (POSIX TZ
 * strings, so no zone database is needed), and taking ownership of malloc'd texts. */
#ifndef ZEL_TESTS_TYPE_TIME_ZONE_H
#define ZEL_TESTS_TYPE_TIME_ZONE_H

#include "platform/heap/ZelHeap.h"
#include "type/text.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

// Zones with and without daylight saving, east and west, and a half-hour offset.
inline const char *const utcZone = "UTC0";
inline const char *const tokyoZone = "JST-9";
inline const char *const newYorkZone = "EST5EDT,M3.2.0,M11.1.0";
inline const char *const indiaZone = "IST-5:30";

class ZoneScope
{
public:
	explicit ZoneScope(const char *zone)
	{
		if (const char *old = getenv("TZ"))
			previous = old;
		setenv("TZ", zone, 1);
		tzset();
	}
	~ZoneScope()
	{
		if (previous)
			setenv("TZ", previous->c_str(), 1);
		else
			unsetenv("TZ");
		tzset();
	}
	ZoneScope(const ZoneScope &) = delete;
	ZoneScope &operator=(const ZoneScope &) = delete;

private:
	std::optional<std::string> previous;
};

// The text of a malloc'd string, which is freed.
inline std::string take(char *text)
{
	std::string s = text ? text : "(null)";
	free(text);
	return s;
}

// The bytes of a new text nobody retained (or "(null)"), which is then disposed of.
inline std::string takeText(ZelText text)
{
	std::string s = text ? text : "(null)";
	ZelRetain(text);
	ZelRelease(text);
	return s;
}

#endif
