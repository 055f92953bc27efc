/* Waits and counts that the tests of several subsystems share. */
#ifndef ZEL_TESTS_TEST_SUPPORT_H
#define ZEL_TESTS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/heap/ZelHeap.h"
#include "runtime/composition.h"

// Waits (without asserting any timing) until the condition holds; false after a generous limit.
inline bool eventually(const std::function<bool()> &condition,
					   std::chrono::milliseconds limit = std::chrono::seconds(30))
{
	auto deadline = std::chrono::steady_clock::now() + limit;
	while (!condition())
	{
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

// The heap's live objects, singletons aside, as its report counts them.
inline size_t heapLiveObjects()
{
	testing::internal::CaptureStderr();
	ZelHeap_report();
	std::string report = testing::internal::GetCapturedStderr();
	size_t at = report.find("ZelHeap: ");
	size_t live = 0;
	if (at != std::string::npos)
		sscanf(report.c_str() + at, "ZelHeap: %zu live objects", &live);
	return live;
}

// A port's value as JSON text, read through the composition's entry point; "(none)" for no value.
inline std::string portValueText(const char *portIdentifier)
{
	char *text = zelGetPortValue(portIdentifier, ZelPortValueSerialization_String);
	std::string value = text ? text : "(none)";
	free(text);
	return value;
}

#endif
