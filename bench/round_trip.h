/* Semaphore ping-pongs between two threads: the dispatch library's, and the floor that hand-offs
 * between threads are measured against, a kernel semaphore's (one round trip is two wakes of a
 * sleeping thread; the library's semaphore watches briefly before it sleeps, so it is no floor). */
#ifndef ZEL_BENCH_ROUND_TRIP_H
#define ZEL_BENCH_ROUND_TRIP_H

#include "platform/dispatch/dispatch.h"

#include <semaphore.h>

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

inline void kernelSemaphorePingPong(int rounds)
{
	sem_t ping, pong;
	sem_init(&ping, 0, 0);
	sem_init(&pong, 0, 0);
	std::thread t([&] {
		for (int i = 0; i < rounds; ++i)
		{
			sem_wait(&ping);
			sem_post(&pong);
		}
	});
	for (int i = 0; i < rounds; ++i)
	{
		sem_post(&ping);
		sem_wait(&pong);
	}
	t.join();
	sem_destroy(&ping);
	sem_destroy(&pong);
}

#endif
