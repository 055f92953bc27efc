/* The frame clock on a thread of its own (no vertical sync to follow on X11): it sleeps to each
 * deadline of a fixed grid, so a late tick does not shift the ones after it, and skips ticks it
 * missed altogether rather than firing them in a burst. */
#include "library/shell/frame_clock.h"

#include "platform/heap/ZelHeap.h"
#include "runtime/log.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

// State shared between the clock's thread and its callers. The functions, the rate and the stop
// request are atomic because they change while the thread runs; the context is set once, before
// any thread exists.
struct ZelDisplayRefreshInternal
{
	std::atomic<ZelDisplayRefresh_RequestedFrameTrigger> requestedFrameTrigger{nullptr};
	std::atomic<ZelDisplayRefresh_RequestedFrameCallback> requestedFrameCallback{nullptr};
	void *requestedFrameCallbackContext = nullptr;
	bool first = true;  // clock thread only (one runs at a time)
	std::chrono::steady_clock::time_point initialTime;
	std::atomic<double> hertz{0};
	std::atomic<bool> stopRequested{false};
	std::mutex threadLock;  // enable and disable
	std::thread thread;

	// Destroying a std::thread that is still joinable ends the program, so the clock is stopped
	// and joined first.
	~ZelDisplayRefreshInternal() { ZelDisplayRefresh_disableTriggers(this); }
};

namespace {

constexpr double unknownRateHertz = 60;

std::chrono::steady_clock::duration periodOf(const ZelDisplayRefreshInternal *refresh)
{
	// Written as a negated test so that a NaN rate also falls back, along with 0 and negative
	// ones.
	double hertz = refresh->hertz.load();
	if (!(hertz > 0))
		hertz = unknownRateHertz;
	return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1 / hertz));
}

void run(ZelDisplayRefreshInternal *refresh)
{
	// The grid starts at the moment of enabling, so the first tick comes at once.
	auto deadline = std::chrono::steady_clock::now();
	while (true)
	{
		const auto now = std::chrono::steady_clock::now();
		if (refresh->first)
		{
			refresh->initialTime = now;
			refresh->first = false;
		}
		// Looked at after each sleep and before anything fires, so a stop can take up to the rest
		// of a period but lets no further tick through.
		if (refresh->stopRequested)
			return;
		const double seconds = std::chrono::duration<double>(now - refresh->initialTime).count();
		if (auto trigger = refresh->requestedFrameTrigger.load())
			trigger(seconds);
		if (auto callback = refresh->requestedFrameCallback.load())
			callback(refresh->requestedFrameCallbackContext, seconds);

		// Read anew on every tick, so a changed rate sets the distance to the next deadline.
		const auto period = periodOf(refresh);
		deadline += period;
		const auto after = std::chrono::steady_clock::now();
		// Moves to the first grid point after now. With a period of 10 ms, a deadline of 20 and
		// the time at 47, the whole periods missed are 2, so 20 + 30 gives 50.
		if (deadline < after)
			deadline += (after - deadline) / period * period + period;
		std::this_thread::sleep_until(deadline);
	}
}

void logRate(const ZelDisplayRefreshInternal *refresh)
{
	if (!ZelIsDebugEnabled())
		return;
	const long long period = std::chrono::duration_cast<std::chrono::nanoseconds>(periodOf(refresh)).count();
	const int timeScale = 1000000000;
	ZEL_LOG("Refresh: %g Hz (%d/%lld)", double(timeScale) / double(period), timeScale, period);
	ZEL_LOG("Latency: unknown");
}

}  // namespace

extern "C" {

ZelDisplayRefresh ZelDisplayRefresh_make(void *context)
{
	auto *refresh = new ZelDisplayRefreshInternal;
	refresh->requestedFrameCallbackContext = context;
	// The heap runs this deleter when the clock is freed, and the destructor it calls stops the
	// thread.
	ZelRegisterF(refresh, [](void *r) { delete static_cast<ZelDisplayRefreshInternal *>(r); }, __FILE__, __LINE__,
				 __func__, "displayRefresh");
	return refresh;
}

void ZelDisplayRefresh_enableTriggers(ZelDisplayRefresh refresh, ZelDisplayRefresh_RequestedFrameTrigger requestedFrameTrigger,
									  ZelDisplayRefresh_RequestedFrameCallback requestedFrameCallback)
{
	if (!refresh)
		return;
	std::lock_guard guard(refresh->threadLock);
	// Stored before the thread starts, so its first tick finds them. On a running clock they just
	// replace the old pair, and the thread picks them up without a restart.
	refresh->requestedFrameTrigger = requestedFrameTrigger;
	refresh->requestedFrameCallback = requestedFrameCallback;
	if (refresh->thread.joinable())
		return;
	// Still set from the last stop; left so, the new thread would return before its first tick.
	refresh->stopRequested = false;
	refresh->thread = std::thread(run, refresh);
	logRate(refresh);
}

void ZelDisplayRefresh_disableTriggers(ZelDisplayRefresh refresh)
{
	if (!refresh)
		return;
	std::lock_guard guard(refresh->threadLock);
	if (!refresh->thread.joinable())
		return;
	refresh->stopRequested = true;
	// Joined with the lock held, so no new thread can start until the old one has gone. That keeps
	// the first flag and the time base, which are not atomic, to one thread at a time.
	refresh->thread.join();
}

void ZelDisplayRefresh_setRefreshRate(ZelDisplayRefresh refresh, double hertz)
{
	if (refresh)
		refresh->hertz = hertz;
}

}
