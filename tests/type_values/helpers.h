/* Small helpers shared by the value-type tests: taking ownership of malloc'd texts and disposing
 * of values that nobody retained. */
#ifndef ZEL_TESTS_TYPE_VALUES_HELPERS_H
#define ZEL_TESTS_TYPE_VALUES_HELPERS_H

#include "platform/heap/ZelHeap.h"

#include <cstdlib>
#include <string>

// The text of a malloc'd string, which is freed.
inline std::string take(char *text)
{
	std::string s = text ? text : "(null)";
	free(text);
	return s;
}

// A value made and never retained is disposed of by a retain followed by a release.
inline void dispose(const void *pointer)
{
	ZelRetain(pointer);
	ZelRelease(pointer);
}

#endif
