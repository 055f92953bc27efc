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
	// Most claims find the node free or held by the event already: those read no clock.
	for (ZelDispatchTime deadline = ZelDispatchTime_Now;;
		 deadline = ZelDispatch_time(ZelDispatchTime_Now, ClaimStepNanoseconds))
	{
		NodeContext *context = zelGetNodeContext(compositionIdentifier, node);
		if (zelGetNodeContextClaimingEventId(context) == eventId)
			return true;
		if (ZelSemaphore_wait(zelGetNodeContextSemaphore(context), deadline) == 0)
		{
			zelSetNodeContextClaimingEventId(context, eventId);
			return true;
		}
		if (!isBlocking)
			return false;
	}
}

void releaseNode(const char *compositionIdentifier, uint64_t node)
{
	NodeContext *context = zelGetNodeContext(compositionIdentifier, node);
	zelSetNodeContextClaimingEventId(context, 0);
	ZelSemaphore_signal(zelGetNodeContextSemaphore(context));
}

} // namespace zel::composition
