/* Dispatch time: nanoseconds of CLOCK_MONOTONIC, with Now and Forever as sentinels; sums clamp
 * instead of wrapping so a far deadline stays Forever and a past one stays in the past. */
#include "platform/dispatch/dispatch.h"

#include <time.h>

extern "C" {

ZelDispatchTime ZelDispatch_now(void)
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (ZelDispatchTime)ts.tv_sec * ZelDispatch_NsecPerSec + (ZelDispatchTime)ts.tv_nsec;
}

ZelDispatchTime ZelDispatch_time(ZelDispatchTime base, int64_t deltaNs)
{
	if (base == ZelDispatchTime_Forever)
		return ZelDispatchTime_Forever;
	if (base == ZelDispatchTime_Now)
		base = ZelDispatch_now();
	if (deltaNs >= 0)
	{
		ZelDispatchTime sum = base + (ZelDispatchTime)deltaNs;
		return sum < base || sum >= (ZelDispatchTime)INT64_MAX ? ZelDispatchTime_Forever : sum;
	}
	ZelDispatchTime back = (ZelDispatchTime)0 - (ZelDispatchTime)deltaNs;
	/* 1, not Now: the result is an absolute time, already past. */
	return back >= base ? 1 : base - back;
}

} // extern "C"
