/* Node classes under the real classes' names that record every call instead of fetching, drawing
 * or opening windows: which node, on which thread, and which event held the node meanwhile. They
 * write plausible values of the real types, follow the real classes where the walk depends on it
 * (counting, allow-changes, the queue, fire-on-start), and can be told to sleep, to hold a node
 * until released, to keep an output or to replace their instance. */
#ifndef ZEL_TESTS_COMPOSITION_INSTRUMENTED_CLASSES_H
#define ZEL_TESTS_COMPOSITION_INSTRUMENTED_CLASSES_H

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "composition/graph.h"
#include "type/real.h"
#include "type/window_reference.h"

namespace instrumented {

using zel::composition::NodeCount;

struct Call
{
	std::string function; // the class function, e.g. "zel_math_round__nodeEvent"
	int node;			  // -1 when the call's node could not be told
	std::thread::id thread;
	uint64_t claimingEvent; // the node's claiming event id during the call, 0 when unclaimed
	uint64_t begin, end;	// sequence numbers of entry and return, one counter for all calls
};

struct Settings
{
	int feedItemCount = 5;
	// Spin-off runs that may still fire their trigger; the walk ends when it is used up.
	int walkBudget = 0;
	std::array<std::chrono::microseconds, NodeCount> sleeps{};
	// The class of this node waits on entry until `releaseHeldNode`; -1 for none.
	int heldNode = -1;
	// Classes of these nodes write their outputs back unchanged.
	std::array<bool, NodeCount> keepsOutputs{};
	// Stateful classes of these nodes replace their instance with a copy on every event.
	std::array<bool, NodeCount> replacesInstance{};
};

// Resets the record and the counters; only while no event runs.
void configure(const Settings &settings);
std::vector<Call> calls();
// The spin-off class's budget from now on.
void setWalkBudget(int budget);
// Calls of one class function, in order of entry.
std::vector<Call> callsOf(const std::string &function);
int callsInProgress();
// Instances that the stateful classes registered and the heap has not destroyed yet.
int liveInstances();

// Waits until the held node's class has been entered; then lets it go on.
bool waitUntilHeld(std::chrono::milliseconds limit);
void releaseHeldNode();

/* The window's side of the schedulers that the render-window class got at its trigger start: a
 * display refresh and the window showing, each calling its scheduler and telling whether it did.
 * Like the window's display link, they call nothing once the class's trigger stop has returned. */
bool refreshDisplay(ZelReal seconds);
bool showWindow(ZelWindowReference window);
// The schedulers that each render-window execution was passed, in order.
struct PassedSchedulers
{
	void (*showedWindow)(ZelWindowReference);
	void (*requestedFrame)(ZelReal);
};
std::vector<PassedSchedulers> passedSchedulers();

} // namespace instrumented

#endif
