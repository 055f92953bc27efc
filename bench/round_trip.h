/* Semaphore ping-pongs between two threads: the dispatch library's, and the floor that hand-offs
 * between threads are measured against, a kernel semaphore's (one round trip is two wakes of a
 * sleeping thread; the library's semaphore watches briefly before it sleeps, so it is no floor). */
#ifndef ZEL_BENCH_ROUND_TRIP_H
#define ZEL_BENCH_ROUND_TRIP_H

#include "platform/dispatch/dispatch.h"

#include <semaphore.h>

#include <thread>

struct LibrarySemaphore
{
	ZelSemaphore semaphore = ZelSemaphore_create(0);
	~LibrarySemaphore() { ZelSemaphore_release(semaphore); }
	void signal() { ZelSemaphore_signal(semaphore); }
	void wait() { ZelSemaphore_wait(semaphore, ZelDispatchTime_Forever); }
};

struct KernelSemaphore
{
	sem_t semaphore;
	KernelSemaphore() { sem_init(&semaphore, 0, 0); }
	~KernelSemaphore() { sem_destroy(&semaphore); }
	void signal() { sem_post(&semaphore); }
	void wait() { sem_wait(&semaphore); }
};

template <typename Semaphore> void pingPong(int rounds)
{
	Semaphore ping, pong;
	std::thread t([&] {
		for (int i = 0; i < rounds; ++i)
		{
			ping.wait();
			pong.signal();
		}
	});
	for (int i = 0; i < rounds; ++i)
	{
		ping.signal();
		pong.wait();
	}
	t.join();
}

inline void semaphorePingPong(int rounds)
{
	pingPong<LibrarySemaphore>(rounds);
}

inline void kernelSemaphorePingPong(int rounds)
{
	pingPong<KernelSemaphore>(rounds);
}

#endif
