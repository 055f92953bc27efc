/* The photo wall's composition run in the test process with the instrumented node classes: the
 * worker pool, the trigger-worker group and a telemetry socket exist for the whole process, as
 * after the runtime's start-up; each test sets the composition up, starts, pauses and stops it in
 * the runtime's order, and reads the telemetry that it published. */
#ifndef ZEL_TESTS_COMPOSITION_HARNESS_H
#define ZEL_TESTS_COMPOSITION_HARNESS_H

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "composition/graph.h"
#include "tests/composition/instrumented_classes.h"
#include "tests/test_support.h"

namespace harness {

using namespace std::chrono_literals;

// One telemetry message: its kind's name, then its frames as text (bools "true"/"false").
using Message = std::vector<std::string>;

/* Everything published since the last call, up to a marker that this call publishes itself, so
 * that nothing sent before it is still on its way. */
std::vector<Message> takeTelemetry();
// The messages whose first frame (a node or port identifier) is one of `identifiers`, in order.
std::vector<Message> about(const std::vector<Message> &messages, const std::vector<std::string> &identifiers);

// The reference count of a registered object, taken by one retain and one release.
int referenceCount(const void *pointer);

// No event holds any node: every claiming event id is 0 and every node semaphore is free.
bool isNoNodeClaimed();
// No trigger worker is scheduled and the pool has every thread back and no worker waiting.
bool isNoWorkPending();

/* The composition set up, its instances made, its triggers started, paused and stopped as the
 * runtime does it; TearDown stops whatever a test left running. */
class Engine : public ::testing::Test
{
protected:
	// zelSetup and zelInstanceInit only: nothing fires.
	void setUpInstances(const instrumented::Settings &settings = {});
	void start(const instrumented::Settings &settings = {});
	// zelInstanceTriggerStart after setUpInstances.
	void startTriggers();
	void pause();
	void unpause();
	void stop();
	// Telemetry data for these ports until TearDown.
	void subscribe(const std::vector<std::string> &ports);

	void TearDown() override;

	size_t liveObjectsBefore = 0;
	bool isSetUp = false, hasInstances = false, isRunning = false;
	std::vector<std::string> subscriptions;
};

// The calls of class functions that run a node for an event (or a maker run), from `from` on.
inline std::vector<instrumented::Call> executions(const std::vector<instrumented::Call> &calls, size_t from = 0)
{
	auto endsWith = [](const std::string &text, const std::string &end) {
		return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
	};
	std::vector<instrumented::Call> found;
	for (size_t at = from; at < calls.size(); ++at)
		if (endsWith(calls[at].function, "__nodeEvent") || endsWith(calls[at].function, "__nodeInstanceEvent"))
			found.push_back(calls[at]);
	return found;
}

// Test parameters print as their name (or node) in failure messages.
template <typename T>
	requires requires(const T &parameter) { parameter.name; }
std::ostream &operator<<(std::ostream &out, const T &parameter)
{
	return out << parameter.name;
}
template <typename T>
	requires(requires(const T &parameter) { parameter.node; } && !requires(const T &parameter) { parameter.name; })
std::ostream &operator<<(std::ostream &out, const T &parameter)
{
	return out << parameter.node;
}

// The index of a node or port named by its identifier.
inline uint64_t nodeIndex(const char *identifier)
{
	return zel::composition::nodeIndexOf(identifier);
}

} // namespace harness

#endif
