/* The composition's texts that are not identifiers (the feed's URL, the module details) and the
 * order in which its stateful nodes are initialised and finalised. */
#include "composition/graph.h"

#ifndef ZEL_FEED_HOST
#error "ZEL_FEED_HOST, the feed's host, comes from composition/CMakeLists.txt"
#endif

namespace zel::composition
{
// The value is JSON text, so the quotes belong to it and each slash reaches the parser as
// backslash and slash. The host is joined in as a string literal without escaping, so it must hold
// no character that JSON would need escaped.
constexpr char FeedUrlInitialValue[] = "\"https:\\/\\/" ZEL_FEED_HOST "\\/popular.rss?\"";

// The raw strings join without line breaks, so each entry brings its own comma and the last has
// none. A class used by several nodes is listed once: 29 nodes give 26 entries, as the dictionary,
// calculate and round classes serve two each.
constexpr char ModuleDetails[] = R"({"title":"- Kp 4w Jd","description":"","dependencies":[)"
								 R"("zel.dictionary.make.ZelText.ZelReal",)"
								 R"("zel.event.allowChanges.ZelText",)"
								 R"("zel.event.fireOnStart",)"
								 R"("zel.event.spinOffEvent",)"
								 R"("zel.image.fetch",)"
								 R"("zel.image.resize",)"
								 R"("zel.layer.arrange.grid",)"
								 R"("zel.layer.make",)"
								 R"("zel.layer.render.window",)"
								 R"("zel.list.enqueue.ZelLayer",)"
								 R"("zel.list.get.ZelRssItem",)"
								 R"("zel.list.make.0.ZelReal",)"
								 R"("zel.list.make.0.ZelText",)"
								 R"("zel.list.make.1.ZelLayer",)"
								 R"("zel.list.make.1.ZelReal",)"
								 R"("zel.list.make.1.ZelText",)"
								 R"("zel.list.make.2.ZelWindowProperty",)"
								 R"("zel.list.shuffle.ZelRssItem",)"
								 R"("zel.math.calculate",)"
								 R"("zel.math.countWithinRange.ZelInteger",)"
								 R"("zel.math.round",)"
								 R"("zel.rss.fetch",)"
								 R"("zel.rss.get",)"
								 R"("zel.screen.get",)"
								 R"("zel.type.integer.real",)"
								 R"("zel.window.cursor")"
								 R"(],"node":{"isInterface":true}})";

// These are the six nodes whose hasInstanceData is true, and the order is not that of the node
// indices. The named ports must hold their values before Init runs.
constexpr InstanceNode instanceNodes[InstanceNodeCount] = {
	{"ResizeImage", {}},
	{"RenderLayersToWindow", {}},
	{"CountWithinRange2", {"CountWithinRange2__setCount"}},
	{"Enqueue2", {"Enqueue2__maxItemCount"}},
	{"FireOnStart", {}},
	{"AllowChanges6", {"AllowChanges6__value"}},
};

} // namespace zel::composition
