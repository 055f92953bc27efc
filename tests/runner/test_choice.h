/* A small enumeration type for the protocol tests, with the by-name functions that the runtime
 * looks up to make a published port's menu: values 0 "first", 1 "second", and 2, whose JSON is not
 * a key (left out of menus). */
#ifndef ZEL_TESTS_RUNNER_TEST_CHOICE_H
#define ZEL_TESTS_RUNNER_TEST_CHOICE_H

#include <stdint.h>

#include <json-c/json.h>

extern "C" {
typedef uint32_t ZelRunnerTestChoice;
typedef struct ZelRunnerTestChoiceList *ZelList_ZelRunnerTestChoice;

ZelList_ZelRunnerTestChoice ZelRunnerTestChoice_getAllowedValues(void);
json_object *ZelRunnerTestChoice_getJson(ZelRunnerTestChoice value);
char *ZelRunnerTestChoice_getSummary(ZelRunnerTestChoice value);
uint64_t ZelListGetCount_ZelRunnerTestChoice(ZelList_ZelRunnerTestChoice list);
ZelRunnerTestChoice ZelListGetValue_ZelRunnerTestChoice(ZelList_ZelRunnerTestChoice list, uint64_t index);
}

/* How many allowed-value lists are alive; a menu must release the one it asked for. */
int zelRunnerTestChoiceLiveLists(void);

#endif
