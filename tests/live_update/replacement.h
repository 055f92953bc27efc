/* The live-update tests' fixture: a version of the fixture composition set up and started, and
 * replaced by another version as a host does it (the difference set, the old version stopped as a
 * replacement, the new one set up and started, the difference cleared). */
#ifndef ZEL_TESTS_LIVE_UPDATE_REPLACEMENT_H
#define ZEL_TESTS_LIVE_UPDATE_REPLACEMENT_H

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
constexpr bool canCountHeapBytes = true;
#else
// The C library counts only the main arena, which other threads' blocks enter and leave at will.
constexpr bool canCountHeapBytes = false;
#endif

#include "tests/runtime_pool/harness.h"

// The bytes that the heap has handed out to every thread and not had back.
inline size_t heapBytesInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	return __sanitizer_get_current_allocated_bytes();
#else
	return 0;
#endif
}

class Replacement : public harness::Composition
{
protected:
	/* `between` runs once the old version is cleaned up and before the new one is set up. A new
	 * version that is only set up is cleaned up at the end of the test. */
	void replace(const zel_fixture::Graph &next, const char *diff, const std::function<void()> &between = {},
				 bool isStartingNext = true)
	{
		compositionDiff = diff ? strdup(diff) : nullptr;
		stop();
		if (between)
			between();
		zel_fixture::setGraph(next);
		zelSetup();
		if (isStartingNext)
		{
			isPaused = false;
			zelInstanceInit();
			zelInstanceTriggerStart();
			isStarted = true;
		}
		else
			isSetUpOnly = true;
		free(compositionDiff);
		compositionDiff = nullptr;
	}

	void TearDown() override
	{
		Composition::TearDown();
		// Such a version may lack what its clean-up looks for: its messages are not the test's.
		if (isSetUpOnly)
			harness::loggedBy(zelCleanup);
		isSetUpOnly = false;
	}

	bool isSetUpOnly = false;
};

#endif
