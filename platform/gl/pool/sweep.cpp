/* The pools' idle sweep: one pending at most, on a pool thread, while anything is idle. */
#include <atomic>

#include "platform/gl/pool/scope.h"

namespace zel_gl
{
namespace
{
std::atomic<bool> sweepPending{false};

void sweep()
{
	sweepPending = false;
	bool idleLeft = false;
	for (bool (*sweepPool)() : {sweepIdleBuffers, sweepIdleTextures, sweepIdleSurfaces})
		idleLeft = sweepPool() || idleLeft;
	if (idleLeft)
		sweepIdleSoon();
}
} // namespace

void sweepIdleSoon()
{
	if (sweepPending.exchange(true))
		return;
	// A little past the delay, so that what became idle first is due when the sweep runs.
	ZelQueue_after(ZelDispatch_time(ZelDispatch_now(), int64_t((maximumIdleSeconds + 0.5) * 1e9)),
				   ZelQueue_getGlobal(ZelQueuePriority_Low), sweep);
}
} // namespace zel_gl
