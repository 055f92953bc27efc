/* Per-item cost of the dispatch hand-offs, each beside the same hand-off done with a bare
 * std::mutex/std::condition_variable pair in the same run (the floor). Prints figures only. */
#include "platform/dispatch/dispatch.h"

#include "bench/round_trip.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

/* Nanoseconds per item of `run(items)`, best of a few rounds so a stray stall does not count. */
double perItem(int items, const std::function<void(int)> &run)
{
	double best = 1e300;
	for (int round = 0; round < 5; ++round)
	{
		auto start = Clock::now();
		run(items);
		// The whole run is divided by its items, so starting and joining a helper thread inside
		// `run` is counted too, spread thinly over many items.
		double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / items;
		best = ns < best ? ns : best;
	}
	return best;
}

/* The floor of an async hand-off: a producer feeding one consumer thread through a locked deque. */
void floorAsync(int items)
{
	std::mutex mutex;
	std::condition_variable cv, finished;
	std::deque<void (*)(int *)> queue;
	int count = 0;
	bool done = false;
	std::thread consumer([&] {
		std::unique_lock<std::mutex> lock(mutex);
		for (int taken = 0; taken < items; ++taken)
		{
			cv.wait(lock, [&] { return !queue.empty(); });
			auto f = queue.front();
			queue.pop_front();
			// The lock is dropped during the call so that the producer can go on queueing. `count`
			// needs no lock, as only this thread changes it.
			lock.unlock();
			f(&count);
			lock.lock();
		}
		done = true;
		finished.notify_one();
	});
	for (int i = 0; i < items; ++i)
	{
		std::lock_guard<std::mutex> lock(mutex);
		queue.push_back([](int *c) { ++*c; });
		cv.notify_one();
	}
	{
		std::unique_lock<std::mutex> lock(mutex);
		finished.wait(lock, [&] { return done; });
	}
	consumer.join();
}

// Lives on the stack of dispatchAsync, and each queued item points to it, so that function may not
// return before the last item has counted down.
struct Counter
{
	std::atomic<int> left;
	ZelSemaphore done;
};

void countDown(void *context)
{
	auto *c = static_cast<Counter *>(context);
	// fetch_sub returns the value before the subtraction: three items see 3, 2 and 1 in some order
	// of threads, and only the one that sees 1 signals.
	if (c->left.fetch_sub(1, std::memory_order_acq_rel) == 1)
		ZelSemaphore_signal(c->done);
}

void dispatchAsync(ZelQueue queue, int items)
{
	Counter c{{items}, ZelSemaphore_create(0)};
	for (int i = 0; i < items; ++i)
		ZelQueue_async(queue, &c, countDown);
	ZelSemaphore_wait(c.done, ZelDispatchTime_Forever);
	ZelSemaphore_release(c.done);
}

/* A request/response pair: the floor of a sync round trip to a serving thread. */
void floorRoundTrip(int items)
{
	std::mutex mutex;
	std::condition_variable cv;
	int requested = 0, answered = 0;
	std::thread server([&] {
		std::unique_lock<std::mutex> lock(mutex);
		for (int i = 1; i <= items; ++i)
		{
			// Testing for equality cannot miss a request, because the other side raises
			// `requested` to i + 1 only after it has seen `answered` reach i.
			cv.wait(lock, [&] { return requested == i; });
			answered = i;
			cv.notify_all();
		}
	});
	std::unique_lock<std::mutex> lock(mutex);
	for (int i = 1; i <= items; ++i)
	{
		requested = i;
		cv.notify_all();
		cv.wait(lock, [&] { return answered == i; });
	}
	lock.unlock();
	server.join();
}

void nothing(void *) {}

/* A thread standing in for the main thread's event loop. */
void mainRoundTrip(int items)
{
	std::atomic<bool> stop{false};
	std::thread loop([&] {
		for (;;)
		{
			ZelMainQueue_drain();
			if (stop)
				return;
			ZelMainQueue_wait(ZelDispatchTime_Forever);
		}
	});
	for (int i = 0; i < items; ++i)
		ZelQueue_sync(ZelQueue_getMain(), nullptr, nothing);
	// The flag has to be set before the wake. The other way round, the loop could wake, still read
	// false and go back to waiting with no further wake to come.
	stop = true;
	ZelMainQueue_wake();
	loop.join();
}

void floorPingPong(int rounds)
{
	std::mutex mutex;
	std::condition_variable cv;
	int turn = 0; /* even: the first thread's, odd: the second's */
	std::thread t([&] {
		std::unique_lock<std::mutex> lock(mutex);
		for (int i = 0; i < rounds; ++i)
		{
			// In round i = 1 the first thread raises turn from 2 to 3, this one waits for 3 and
			// makes it 4, and the first waits for 4.
			cv.wait(lock, [&] { return turn == 2 * i + 1; });
			++turn;
			cv.notify_all();
		}
	});
	std::unique_lock<std::mutex> lock(mutex);
	for (int i = 0; i < rounds; ++i)
	{
		++turn;
		cv.notify_all();
		cv.wait(lock, [&] { return turn == 2 * i + 2; });
	}
	lock.unlock();
	t.join();
}

void serialSyncIdle(ZelQueue queue, int items)
{
	for (int i = 0; i < items; ++i)
		ZelQueue_sync(queue, nullptr, nothing);
}

void floorLockUnlock(int items)
{
	// Only the calling thread takes this mutex, so the figure is the cost of an uncontended lock,
	// the counterpart of a sync on a queue with nothing else in it.
	static std::mutex mutex;
	for (int i = 0; i < items; ++i)
	{
		std::lock_guard<std::mutex> lock(mutex);
		nothing(nullptr);
	}
}

void row(const char *name, double dispatchNs, double floorNs)
{
	// 300 ns against a floor of 150 ns prints 2.00x. The widths match the header in main: 10
	// digits plus " ns" fill its 13 columns, 8 plus "x" its 9.
	printf("%-36s %10.1f ns %10.1f ns %8.2fx\n", name, dispatchNs, floorNs, dispatchNs / floorNs);
}

} // namespace

int main(int argc, char **argv)
{
	// atoi gives 0 for text that is not a number, so such an argument, like a negative one, ends
	// up as scale 1.
	int scale = argc > 1 ? atoi(argv[1]) : 1;
	if (scale < 1)
		scale = 1;
	ZelQueue serial = ZelQueue_createSerial("bench.serial");
	ZelQueue global = ZelQueue_getGlobal(ZelQueuePriority_Default);
	printf("%-36s %13s %13s %9s\n", "per item", "dispatch", "mutex+cv", "ratio");
	// C++ does not fix which of the two perItem arguments runs first, but one finishes before the
	// other starts, so the measurements do not overlap.
	row("async on a serial queue", perItem(200000 * scale, [&](int n) { dispatchAsync(serial, n); }),
		perItem(200000 * scale, floorAsync));
	row("async on the global queue", perItem(200000 * scale, [&](int n) { dispatchAsync(global, n); }),
		perItem(200000 * scale, floorAsync));
	row("sync round trip to the main queue", perItem(20000 * scale, mainRoundTrip), perItem(20000 * scale, floorRoundTrip));
	row("semaphore ping-pong (round trip)", perItem(20000 * scale, semaphorePingPong), perItem(20000 * scale, floorPingPong));
	row("sync on an idle serial queue", perItem(1000000 * scale, [&](int n) { serialSyncIdle(serial, n); }),
		perItem(1000000 * scale, floorLockUnlock));
	ZelQueue_release(serial);
	return 0;
}
