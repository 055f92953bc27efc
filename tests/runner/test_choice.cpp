/* The protocol tests' enumeration type: its allowed values are a heap-registered list, so that a
 * menu that forgets to release it shows. */
#include "tests/runner/test_choice.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/heap/ZelHeap.h"

// Supplies a three-value enumeration whose lists live on the heap under reference counting.
// Creating a list raises liveLists and destroyList lowers it, so a test can see whether the code
// that asked for a list released it.
struct ZelRunnerTestChoiceList
{
	ZelRunnerTestChoice values[3];
};

namespace {

std::atomic<int> liveLists{0};

void destroyList(void *list)
{
	delete static_cast<ZelRunnerTestChoiceList *>(list);
	--liveLists;
}

const char *const keys[] = {"first", "second"};
const char *const names[] = {"First", "Second"};

}

extern "C" {

ZelList_ZelRunnerTestChoice ZelRunnerTestChoice_getAllowedValues(void)
{
	auto *list = new ZelRunnerTestChoiceList{{0, 1, 2}};
	++liveLists;
	ZelRegister(list, destroyList);
	return list;
}

json_object *ZelRunnerTestChoice_getJson(ZelRunnerTestChoice value)
{
	// Value 2 has no key and becomes a JSON integer instead of a string.
	return value < 2 ? json_object_new_string(keys[value]) : json_object_new_int(int(value));
}

char *ZelRunnerTestChoice_getSummary(ZelRunnerTestChoice value)
{
	// The caller frees the copy.
	return strdup(value < 2 ? names[value] : "");
}

uint64_t ZelListGetCount_ZelRunnerTestChoice(ZelList_ZelRunnerTestChoice list)
{
	return list ? 3 : 0;
}

ZelRunnerTestChoice ZelListGetValue_ZelRunnerTestChoice(ZelList_ZelRunnerTestChoice list, uint64_t index)
{
	if (!list)
		return 0;
	// Indexes start at 1 and are clamped: 0 gives the first value, 3 the third, and 4 or more also
	// the third.
	return list->values[index < 1 ? 0 : index > 3 ? 2 : index - 1];
}
}

int zelRunnerTestChoiceLiveLists(void)
{
	return liveLists;
}
