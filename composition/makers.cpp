/* The runs of the list and dictionary makers without an event: the ten start-up runs of the set-up,
 * and the groups that a set of a maker's port re-runs. */
#include "composition/graph.h"

namespace zel::composition
{
/* Each run is followed by the copy along the maker's cable. MakeDictionary2, fed only by eventless
 * cables, runs again after each of its upstream makers; MakeDictionary4 does not, so Calculate2's
 * values keep run 1's dictionary until the first started event runs MakeDictionary4. */
constexpr MakerRun startupRuns[StartupRunCount] = {
	{"MakeDictionary4", "Calculate2__values"},
	{"MakeList11", "MakeDictionary4__values"},
	{"MakeDictionary2", "Calculate__values"},
	{"MakeList12", "MakeDictionary4__keys"},
	{"MakeList6", "RenderLayersToWindow__setWindowProperties"},
	{"MakeList7", "MakeDictionary2__keys"},
	{"MakeDictionary2", "Calculate__values"},
	{"MakeList5", "MakeDictionary2__values"},
	{"MakeDictionary2", "Calculate__values"},
	{"MakeList30", "RenderLayersToWindow__layers"},
};

constexpr RerunGroup rerunGroups[RerunGroupCount] = {
	{"MakeList5", {4, 5}, {{"MakeList5", "MakeDictionary2__values"}, {"MakeDictionary2", "Calculate__values"}}},
	{"MakeList7", {4, 5}, {{"MakeList7", "MakeDictionary2__keys"}, {"MakeDictionary2", "Calculate__values"}}},
	{"MakeDictionary2", {5}, {{"MakeDictionary2", "Calculate__values"}}},
	{"MakeList6", {28}, {{"MakeList6", "RenderLayersToWindow__setWindowProperties"}}},
	{"MakeList11", {18}, {{"MakeList11", "MakeDictionary4__values"}}},
	{"MakeDictionary4", {19}, {{"MakeDictionary4", "Calculate2__values"}}},
	{"MakeList30", {28}, {{"MakeList30", "RenderLayersToWindow__layers"}}},
	{"MakeList12", {18}, {{"MakeList12", "MakeDictionary4__keys"}}},
};

const RerunGroup *rerunGroupOf(uint64_t node)
{
	for (const RerunGroup &group : rerunGroups)
		if (group.node.index == node)
			return &group;
	return nullptr;
}

} // namespace zel::composition
