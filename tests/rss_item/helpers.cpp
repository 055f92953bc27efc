/* The recorder of reference-counting calls: the test is linked with --wrap for ZelRetain and
 * ZelRelease, so every call from the type library passes through here on its way to the heap. */
#include "helpers.h"

extern "C" int __real_ZelRetain(const void *pointer);
extern "C" int __real_ZelRelease(const void *pointer);

namespace
{
thread_local Recording *current = nullptr;
}

Recording::Recording()
{
	current = this;
}

Recording::~Recording()
{
	current = nullptr;
}

extern "C" int __wrap_ZelRetain(const void *pointer)
{
	if (current)
		current->calls.push_back({'+', pointer});
	return __real_ZelRetain(pointer);
}

extern "C" int __wrap_ZelRelease(const void *pointer)
{
	if (current)
		current->calls.push_back({'-', pointer});
	return __real_ZelRelease(pointer);
}
