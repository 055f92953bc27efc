/* The composition's 34 cables, grouped by source node in node order and, within one output, in
 * serving order; and the look-up of one output's cables. */
#include "composition/graph.h"

namespace zel::composition
{
using enum CableKind;

// The extern declaration in graph.h gives this table external linkage; constexpr alone would keep
// it internal to the file. Too many rows fail to compile, but too few leave value-initialised
// cables that start at position 0 of ports. An EventOnly row may end in a data port: cable 3 makes
// CountWithinRange2 run without touching the number stored in setCount.
constexpr Cable cables[CableCount] = {
	{1, "FireOnStart__started", "Calculate__refresh", EventOnly},
	{2, "FireOnStart__started", "ChangeMouseCursor__refresh", EventOnly},
	{3, "FireOnStart__started", "CountWithinRange2__setCount", EventOnly},
	{4, "FireOnStart__started", "FetchRSSItems__refresh", EventOnly},
	{5, "FireOnStart__started", "GetScreenValues__refresh", EventOnly},
	{6, "SpinOffEvent__spunOff", "CountWithinRange2__increment", EventOnly},
	{7, "MakeList5__list", "MakeDictionary2__values", Eventless},
	{8, "MakeList7__list", "MakeDictionary2__keys", Eventless},
	{9, "MakeDictionary2__dictionary", "Calculate__values", Eventless},
	{10, "Calculate__result", "ArrangeLayersInGrid__height", DataAndEvent},
	{11, "ChangeMouseCursor__property", "MakeList6__1", DataAndEvent},
	{12, "MakeList6__list", "RenderLayersToWindow__setWindowProperties", DataAndEvent},
	{13, "CountWithinRange2__count", "GetItemFromList2__which", DataAndEvent},
	{14, "FetchRSSItems__items", "ShuffleList2__list", DataAndEvent},
	{15, "ShuffleList2__shuffledList", "GetItemFromList2__list", DataAndEvent},
	{16, "GetItemFromList2__item", "GetRSSItemValues__item", DataAndEvent},
	{17, "GetRSSItemValues__imageUrl", "AllowChanges6__value", DataAndEvent},
	{18, "AllowChanges6__changedValue", "FetchImage__url", DataAndEvent},
	{19, "FetchImage__image", "ResizeImage__image", DataAndEvent},
	{20, "GetScreenValues__width", "ConvertIntegerToRealNumber2__integer", DataAndEvent},
	{21, "ConvertIntegerToRealNumber2__real", "MakeList11__1", DataAndEvent},
	{22, "MakeList11__list", "MakeDictionary4__values", DataAndEvent},
	{23, "MakeDictionary4__dictionary", "Calculate2__values", DataAndEvent},
	{24, "Calculate2__result", "Round2__real", DataAndEvent},
	{25, "Calculate2__result", "Round3__real", DataAndEvent},
	{26, "Round2__rounded", "ResizeImage__width", DataAndEvent},
	{27, "Round3__rounded", "ResizeImage__height", DataAndEvent},
	{28, "ResizeImage__resizedImage", "MakeScaledLayer__image", DataAndEvent},
	{29, "ResizeImage__resizedImage", "SpinOffEvent__refresh", EventOnly},
	{30, "MakeScaledLayer__layer", "Enqueue2__addItem", DataAndEvent},
	{31, "Enqueue2__list", "ArrangeLayersInGrid__layers", DataAndEvent},
	{32, "ArrangeLayersInGrid__griddedLayer", "MakeList30__1", DataAndEvent},
	{33, "MakeList30__list", "RenderLayersToWindow__layers", DataAndEvent},
	{34, "MakeList12__list", "MakeDictionary4__keys", Eventless},
};

// Returns a view into the static table, found by two linear searches; nothing is copied. For
// Calculate2__result it covers cables 24 and 25, at positions 23 and 24.
std::span<const Cable> cablesFrom(PortRef output)
{
	// For an output without cables, such as GetScreenValues__height, this search ends at the end
	// of the table; the second one then has an empty range and the span is empty.
	const Cable *first = std::find_if(std::begin(cables), std::end(cables),
									  [&](const Cable &cable) { return cable.from.index == output.index; });
	// The run stops at the first cable from another output, so a cable placed apart from its
	// siblings would be left out without any error.
	const Cable *last = std::find_if(first, std::end(cables),
									 [&](const Cable &cable) { return cable.from.index != output.index; });
	return std::span<const Cable>(first, last);
}

} // namespace zel::composition
