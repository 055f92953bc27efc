/* Small helpers of the service tests: owning malloc'd and heap texts and lists made for a test. */
#ifndef ZEL_TESTS_SERVICES_HELPERS_H
#define ZEL_TESTS_SERVICES_HELPERS_H

#include "platform/heap/ZelHeap.h"
#include "type/list/list.h"

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

// Holds one reference on a heap value for the scope of a test and drops it at the end, which
// disposes of values that nobody else retained.
class Held
{
public:
	explicit Held(const void *pointer) : pointer_(pointer) { ZelRetain(pointer_); }
	~Held() { ZelRelease(pointer_); }
	Held(const Held &) = delete;
	Held &operator=(const Held &) = delete;

private:
	const void *pointer_;
};

// The text of a malloc'd string, which is freed.
inline std::string take(char *text)
{
	std::string s = text ? text : "(null)";
	free(text);
	return s;
}

inline ZelList_ZelText makeTexts(std::initializer_list<const char *> texts)
{
	ZelList_ZelText list = ZelListCreate_ZelText();
	for (const char *text : texts)
		ZelListAppendValue_ZelText(list, ZelText_make(text));
	return list;
}

inline std::vector<std::string> textsOf(ZelList_ZelText list)
{
	std::vector<std::string> texts;
	for (uint64_t i = 1; i <= ZelListGetCount_ZelText(list); ++i)
		texts.push_back(ZelListGetValue_ZelText(list, i));
	return texts;
}

#endif
