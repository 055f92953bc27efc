/* What the benchmarks share: the clock and this process's CPU time. */
#ifndef ZEL_BENCH_SUPPORT_H
#define ZEL_BENCH_SUPPORT_H

#include <sys/resource.h>

#include <chrono>

// Seconds on the steady clock.
inline double now()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// User and system time of this process so far, in seconds.
inline double cpuSeconds()
{
	rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
		   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

#endif
