/* The node instances of the stateful nodes: their making and finalising, and the start and stop of
 * the triggers that two of them own. The composition holds one reference to each instance from
 * Init to Fini; around every class call that may replace the instance it passes that reference on. */
#include "composition/engine.h"
#include "composition/module.h"

#include "node/event_allow_changes.h"
#include "node/event_fire_on_start.h"
#include "node/image_resize.h"
#include "node/layer_render_window.h"
#include "node/list_enqueue.h"
#include "node/math_count_within_range.h"
#include "platform/heap/ZelHeap.h"
#include "runtime/thread_pool.h"

#include <json-c/json.h>

#include <cstdlib>

namespace zel::composition
{
namespace
{
using ShowedWindow = void (*)(ZelWindowReference);
using RequestedFrame = void (*)(ZelReal);

struct InstanceClass
{
	NodeRef node;
	void *(*init)(const void *argument); // the buffer of the node's Init argument port, or null
	void (*fini)(void **cell);
	void (*triggerStart)(const NodePorts &p) = nullptr;
	void (*triggerStop)(void **cell) = nullptr;
};

template <typename T> T argumentValue(const void *argument) { return *static_cast<const T *>(argument); }

const InstanceClass instanceClasses[] = {
	{"ResizeImage", [](const void *) { return zel_image_resize__nodeInstanceInit(); },
	 zel_image_resize__nodeInstanceFini},
	{"RenderLayersToWindow", [](const void *) { return zel_layer_render_window__nodeInstanceInit(); },
	 zel_layer_render_window__nodeInstanceFini,
	 [](const NodePorts &p) {
		 zel_layer_render_window__nodeInstanceTriggerStart(p.cell(), p.trigger<ShowedWindow>(4),
														   p.trigger<RequestedFrame>(5));
	 },
	 zel_layer_render_window__nodeInstanceTriggerStop},
	{"CountWithinRange2",
	 [](const void *argument) {
		 return zel_math_countWithinRange_ZelInteger__nodeInstanceInit(argumentValue<ZelInteger>(argument));
	 },
	 zel_math_countWithinRange_ZelInteger__nodeInstanceFini},
	{"Enqueue2",
	 [](const void *argument) { return zel_list_enqueue_ZelLayer__nodeInstanceInit(argumentValue<ZelInteger>(argument)); },
	 zel_list_enqueue_ZelLayer__nodeInstanceFini},
	{"FireOnStart", [](const void *) { return zel_event_fireOnStart__nodeInstanceInit(); },
	 zel_event_fireOnStart__nodeInstanceFini,
	 [](const NodePorts &p) { zel_event_fireOnStart__nodeInstanceTriggerStart(p.cell(), p.trigger<ZelTriggerFunction>(1)); }},
	{"AllowChanges6",
	 [](const void *argument) { return zel_event_allowChanges_ZelText__nodeInstanceInit(argumentValue<ZelText>(argument)); },
	 zel_event_allowChanges_ZelText__nodeInstanceFini},
};

const InstanceClass &instanceClassOf(NodeRef node)
{
	for (const InstanceClass &instanceClass : instanceClasses)
		if (instanceClass.node.index == node.index)
			return instanceClass;
	abort(); // every stateful node has its class above (checked by the tests)
}

void **cellOf(NodeContext *node)
{
	return static_cast<void **>(zelGetNodeContextInstanceData(node));
}

// Calls the class with the instance cell; a class that replaces its instance passes the reference on.
template <typename Call> void callWithCell(NodeContext *node, Call &&call)
{
	void **cell = cellOf(node);
	void *kept = *cell;
	call();
	ZelRetain(*cell);
	ZelRelease(kept);
}

void claimAllNodes(const char *compositionIdentifier, uint64_t eventId)
{
	for (uint64_t node = 0; node < NodeCount; ++node)
		waitForNode(compositionIdentifier, node, eventId, true);
}

void releaseAllNodes(const char *compositionIdentifier)
{
	for (uint64_t node = 0; node < NodeCount; ++node)
		releaseNode(compositionIdentifier, node);
}

/* Calls one of the trigger steps of each class that has it. A node without an instance yet (a pause
 * before the first start) is left alone. */
template <typename Step> void forEachTriggerOwner(const char *compositionIdentifier, Step &&step)
{
	for (const InstanceNode &instance : instanceNodes)
	{
		NodeContext *node = nodeContext(compositionIdentifier, instance.node.index);
		if (*cellOf(node))
			step(instanceClassOf(instance.node), node);
	}
}
} // namespace
} // namespace zel::composition

using namespace zel::composition;

void *zelModule_nodeInstanceInit(const char *compositionIdentifier)
{
	for (const InstanceNode &instance : instanceNodes)
	{
		json_object *replacement = nullptr;
		if (zelIsNodeBeingAddedOrReplaced(instance.node->identifier, &replacement))
		{
			NodeContext *node = nodeContext(compositionIdentifier, instance.node.index);
			const void *argument =
				instance.initArgument.empty() ? nullptr
											  : zelGetPortContextData(portContext(node, *instance.initArgument[0]));
			void **cell = static_cast<void **>(malloc(sizeof(void *)));
			*cell = instanceClassOf(instance.node).init(argument);
			zelSetNodeContextInstanceData(node, cell);
			ZelRetain(*cellOf(node));
		}
		json_object_put(replacement);
	}
	return nullptr;
}

void zelModule_nodeInstanceFini(const char *compositionIdentifier, void *)
{
	for (const InstanceNode &instance : instanceNodes)
	{
		json_object *replacement = nullptr;
		if (zelIsNodeBeingRemovedOrReplaced(instance.node->identifier, &replacement))
		{
			NodeContext *node = nodeContext(compositionIdentifier, instance.node.index);
			callWithCell(node, [&] { instanceClassOf(instance.node).fini(cellOf(node)); });
			ZelRelease(*cellOf(node));
		}
		json_object_put(replacement);
	}
}

void zelModule_nodeInstanceTriggerStart(const char *compositionIdentifier, void *)
{
	claimAllNodes(compositionIdentifier, zelGetNextEventId());
	forEachTriggerOwner(compositionIdentifier, [](const InstanceClass &instanceClass, NodeContext *node) {
		if (instanceClass.triggerStart)
			callWithCell(node, [&] { instanceClass.triggerStart(NodePorts(node)); });
	});
	releaseAllNodes(compositionIdentifier);
}

void zelModule_nodeInstanceTriggerStop(const char *compositionIdentifier, void *)
{
	claimAllNodes(compositionIdentifier, zelGetNextEventId());
	forEachTriggerOwner(compositionIdentifier, [](const InstanceClass &instanceClass, NodeContext *node) {
		if (instanceClass.triggerStop)
			callWithCell(node, [&] { instanceClass.triggerStop(cellOf(node)); });
	});
	releaseAllNodes(compositionIdentifier);
	// Workers scheduled before the triggers stopped discard their events; then let their chains out.
	ZelGroup_wait(zelTriggerWorkersScheduled, ZelDispatchTime_Forever);
	claimAllNodes(compositionIdentifier, zelGetNextEventId());
	releaseAllNodes(compositionIdentifier);
	/* An event whose worker had passed its pause test before the stop may have spun off one more on
	 * its way out; that worker only discards its event, but it must have left before the stop
	 * returns. */
	ZelGroup_wait(zelTriggerWorkersScheduled, ZelDispatchTime_Forever);
}
