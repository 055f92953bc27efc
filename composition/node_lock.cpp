/* The node lock, on the runtime's node contexts. */
#include "composition/node_lock.h"

#include "runtime/context.h"
#include "runtime/registry.h"

namespace zel::composition
{
namespace
{
constexpr uint64_t ClaimStepNanoseconds = ZelDispatch_NsecPerMsec;
}

bool waitForNode(const char *compositionIdentifier, uint64_t node, uint64_t eventId, bool isBlocking)
{
	bool isTrying = true;
	for (;;)
	{
		ZelDispatchTime deadline = ZelDispatch_time(ZelDispatchTime_Now, isBlocking ? ClaimStepNanoseconds : 0);
		NodeContext *context = zelGetNodeContext(compositionIdentifier, node);
		if (zelGetNodeContextClaimingEventId(context) == eventId)
			return isTrying;
		if (!isTrying)
			return false;
		if (ZelSemaphore_wait(zelGetNodeContextSemaphore(context), deadline) == 0)
			zelSetNodeContextClaimingEventId(context, eventId);
		else if (!isBlocking)
			isTrying = false;
	}
}

void releaseNode(const char *compositionIdentifier, uint64_t node)
{
	NodeContext *context = zelGetNodeContext(compositionIdentifier, node);
	zelSetNodeContextClaimingEventId(context, 0);
	ZelSemaphore_signal(zelGetNodeContextSemaphore(context));
}

} // namespace zel::composition
