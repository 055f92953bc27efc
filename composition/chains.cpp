/* The composition's four triggers with their threads and claim sets, and the chains of the two
 * triggers whose events reach further than their own node. */
#include "composition/graph.h"

namespace zel::composition
{
namespace
{
// FireOnStart.started. Chains scheduled by the trigger worker: 0, 1, 2, 8, 9.
constexpr Chain startedChains[] = {
	{"FireOnStart__started__GetScreenValues__worker",
	 {},
	 {{"GetScreenValues", {16}},
	  {"ConvertIntegerToRealNumber2", {17}},
	  {"MakeList11", {18}},
	  {"MakeDictionary4", {19}},
	  // Round2 and Round3 join again at ResizeImage: claims all that the event reaches from here.
	  {"Calculate2", {1, 20, 21, 22, 23, 24, 25, 26, 28}}},
	 {4, 5}},
	{"FireOnStart__started__FetchRSSItems__worker", {}, {{"FetchRSSItems", {10}}, {"ShuffleList2", {11}}}, {3}},
	{"FireOnStart__started__CountWithinRange2__worker", {}, {{"CountWithinRange2", {11}}}, {}},
	{"FireOnStart__started__GetItemFromList2__worker",
	 {1, 2},
	 {{"GetItemFromList2", {12}}, {"GetRSSItemValues", {13}}, {"AllowChanges6", {14}}, {"FetchImage", {22}}},
	 {}},
	{"FireOnStart__started__Round3__worker", {0}, {{"Round3", {22}}}, {6}},
	{"FireOnStart__started__Round2__worker", {0}, {{"Round2", {22}}}, {}},
	{"FireOnStart__started__ResizeImage__worker", {3, 4, 5}, {{"ResizeImage", {1, 23}}}, {7, 12}},
	{"FireOnStart__started__MakeScaledLayer__worker", {6}, {{"MakeScaledLayer", {24}}, {"Enqueue2", {25}}}, {10}},
	{"FireOnStart__started__Calculate__worker", {}, {{"Calculate", {25}}}, {}},
	{"FireOnStart__started__ChangeMouseCursor__worker", {}, {{"ChangeMouseCursor", {7}}, {"MakeList6", {28}}}, {}},
	{"FireOnStart__started__ArrangeLayersInGrid__worker",
	 {7, 8},
	 {{"ArrangeLayersInGrid", {26}}, {"MakeList30", {28}}},
	 {11}},
	{"FireOnStart__started__RenderLayersToWindow__worker", {9, 10}, {{"RenderLayersToWindow", {}}}, {}},
	{"FireOnStart__started__SpinOffEvent__worker", {6}, {{"SpinOffEvent", {}}}, {}},
};

// SpinOffEvent.spunOff. Only chain 0 is scheduled by the trigger worker.
constexpr Chain spunOffChains[] = {
	{"SpinOffEvent__spunOff__CountWithinRange2__worker",
	 {},
	 {{"CountWithinRange2", {11}},
	  {"GetItemFromList2", {12}},
	  {"GetRSSItemValues", {13}},
	  {"AllowChanges6", {14}},
	  {"FetchImage", {22}},
	  {"ResizeImage", {1, 23}}},
	 {1, 2}},
	{"SpinOffEvent__spunOff__MakeScaledLayer__worker",
	 {0},
	 {{"MakeScaledLayer", {24}},
	  {"Enqueue2", {25}},
	  {"ArrangeLayersInGrid", {26}},
	  {"MakeList30", {28}},
	  {"RenderLayersToWindow", {}}},
	 {}},
	{"SpinOffEvent__spunOff__SpinOffEvent__worker", {0}, {{"SpinOffEvent", {}}}, {}},
};

// The upstream and schedules lists name chains by their position in these arrays, so adding or
// removing a chain shifts the numbers after it; the assertion catches a changed length but not a
// swap. A chain that waits for several others is still scheduled by just one: ResizeImage, chain
// 6, waits for 3, 4 and 5 but stands only in the schedules of 4.
static_assert(std::size(startedChains) == 13 && std::size(spunOffChains) == 3);

// Fills schedulerName, workerName and queueLabel in the field order of Trigger; all three are
// plain strings, so a swap would still compile. The argument must be a string literal, because the
// names are built by joining adjacent literals: the scheduler of FireOnStart__started becomes
// Top__0Kp4wJd__FireOnStart__started.
#define ZEL_TRIGGER_NAMES(port) \
	ZEL_COMPOSITION_SCHEDULER_SYMBOL(port), ZEL_COMPOSITION_SYMBOL(port), "zel.composition." port

} // namespace

// Rows stand in TriggerIndex order, since that enum is the subscript. Nodes 2, 3, 4 and 27 are in
// no claim set because no event reaches them. The started set includes node 1 because ResizeImage
// passes the event on to SpinOffEvent. All four sets contain node 28, so two events cannot hold
// their full sets at once.
constexpr Trigger triggers[TriggerCount] = {
	{"FireOnStart__started",
	 ZEL_TRIGGER_NAMES("FireOnStart__started"),
	 1,
	 10,
	 {0, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28},
	 startedChains},
	{"SpinOffEvent__spunOff",
	 ZEL_TRIGGER_NAMES("SpinOffEvent__spunOff"),
	 1,
	 2,
	 {1, 8, 11, 12, 13, 14, 22, 23, 24, 25, 26, 28},
	 spunOffChains},
	{"RenderLayersToWindow__showedWindow", ZEL_TRIGGER_NAMES("RenderLayersToWindow__showedWindow"), 1, 1, {28}, {}},
	{"RenderLayersToWindow__requestedFrame", ZEL_TRIGGER_NAMES("RenderLayersToWindow__requestedFrame"), 1, 1, {28}, {}},
};

// Each trigger has to appear once; a row left out would be filled with value 0, which is
// StartedTrigger, and still compile.
constexpr TriggerIndex triggerFunctionOrder[TriggerCount] = {
	ShowedWindowTrigger,
	RequestedFrameTrigger,
	StartedTrigger,
	SpunOffTrigger,
};

} // namespace zel::composition
