/* Get Item from List, for lists of RSS items: the item at a 1-based position, clamped to the list. */
#ifndef ZEL_NODE_LIST_GET_H
#define ZEL_NODE_LIST_GET_H

#include "type/list/list.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A which below 1 gives the first item, past the end the last; an empty or null list the default. */
void zel_list_get_ZelRssItem__nodeEvent(ZelList_ZelRssItem list, ZelInteger which, ZelRssItem *item);

extern char *zel_list_get_ZelRssItem__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
