/* The list-maker node classes that the composition compiler makes for an item count and type:
 * each makes a new list of its inputs, in order, registered and not retained. */
#ifndef ZEL_NODE_LIST_MAKE_H
#define ZEL_NODE_LIST_MAKE_H

#include "type/list/list.h"

#ifdef __cplusplus
extern "C" {
#endif

void zel_list_make_0_ZelReal__nodeEvent(ZelList_ZelReal *list);
void zel_list_make_0_ZelText__nodeEvent(ZelList_ZelText *list);
void zel_list_make_1_ZelReal__nodeEvent(ZelReal item1, ZelList_ZelReal *list);
void zel_list_make_1_ZelText__nodeEvent(ZelText item1, ZelList_ZelText *list);
void zel_list_make_1_ZelLayer__nodeEvent(ZelLayer item1, ZelList_ZelLayer *list);
void zel_list_make_2_ZelWindowProperty__nodeEvent(ZelWindowProperty item1, ZelWindowProperty item2,
												  ZelList_ZelWindowProperty *list);

extern char *zel_list_make_0_ZelReal__moduleDetails;
extern char *zel_list_make_0_ZelText__moduleDetails;
extern char *zel_list_make_1_ZelReal__moduleDetails;
extern char *zel_list_make_1_ZelText__moduleDetails;
extern char *zel_list_make_1_ZelLayer__moduleDetails;
extern char *zel_list_make_2_ZelWindowProperty__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
