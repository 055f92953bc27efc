/* Shuffle List, for lists of RSS items: a shuffled copy, the input left as it is. */
#ifndef ZEL_NODE_LIST_SHUFFLE_H
#define ZEL_NODE_LIST_SHUFFLE_H

#include "type/list/list.h"

#ifdef __cplusplus
extern "C" {
#endif

/* chaos 0 keeps the order, 1 shuffles every position (clamped; not-a-number reads as 0). */
void zel_list_shuffle_ZelRssItem__nodeEvent(ZelList_ZelRssItem list, ZelReal chaos, ZelList_ZelRssItem *shuffledList);

extern char *zel_list_shuffle_ZelRssItem__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
