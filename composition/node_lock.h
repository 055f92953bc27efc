/* The node lock: a semaphore per node plus the event that claimed it. A claim waits in 1 ms steps
 * until the event holds the node (at once when it does already); a release clears the claiming
 * event before signalling. Every claimer takes nodes in ascending index order and chains only
 * release, so waits never form a cycle. */
#ifndef ZEL_COMPOSITION_NODE_LOCK_H
#define ZEL_COMPOSITION_NODE_LOCK_H

#include <cstdint>

namespace zel::composition
{
bool waitForNode(const char *compositionIdentifier, uint64_t node, uint64_t eventId, bool isBlocking);
void releaseNode(const char *compositionIdentifier, uint64_t node);
} // namespace zel::composition

#endif
