/* The floor that hand-offs between threads are measured against: one round trip of a semaphore
 * ping-pong between two threads, two wakes of a sleeping thread. */
#ifndef ZEL_BENCH_ROUND_TRIP_H
#define ZEL_BENCH_ROUND_TRIP_H

#include "platform/dispatch/dispatch.h"

#include <thread>

inline void semaphorePingPong(int rounds)
{
	ZelSemaphore ping = ZelSemaphore_create(0), pong = ZelSemaphore_create(0);
	std::thread t([&] {
		for (int i = 0; i < rounds; ++i)
		{
			ZelSemaphore_wait(ping, ZelDispatchTime_Forever);
			ZelSemaphore_signal(pong);
		}
	});
	for (int i = 0; i < rounds; ++i)
	{
		ZelSemaphore_signal(ping);
		ZelSemaphore_wait(pong, ZelDispatchTime_Forever);
	}
	t.join();
	ZelSemaphore_release(ping);
	ZelSemaphore_release(pong);
}

#endif
