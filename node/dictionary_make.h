/* Make Dictionary: a dictionary of text keys to real values from a list of each. */
#ifndef ZEL_NODE_DICTIONARY_MAKE_H
#define ZEL_NODE_DICTIONARY_MAKE_H

#include "type/dictionary.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The dictionary holds the two lists as given (neither copied nor retained here). */
void zel_dictionary_make_ZelText_ZelReal__nodeEvent(ZelList_ZelText keys, ZelList_ZelReal values,
													ZelDictionary_ZelText_ZelReal *dictionary);

extern char *zel_dictionary_make_ZelText_ZelReal__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
