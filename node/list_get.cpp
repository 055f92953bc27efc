/* Get Item from List: the element at a position, read as the list type reads positions. The item
 * is handed out as the list holds it; the caller retains what it keeps. */
#include "node/list_get.h"

#include "type/type.h"

ZEL_MODULE_DETAILS(zel_list_get_ZelRssItem,
				   R"({ "title" : "Get Item from List", "keywords" : [ "index", "member", "element", "pick", )"
				   R"("select", "choose" ], "version" : "1.0.1", "genericTypes" : { "ItemType" : )"
				   R"({ "compatibleTypes" : [ ] } }, "node" : { "isInterface" : false } })")

extern "C" void zel_list_get_ZelRssItem__nodeEvent(ZelList_ZelRssItem list, ZelInteger which, ZelRssItem *item)
{
	*item = ZelListGetValue_ZelRssItem(list, which < 0 ? 0 : (uint64_t)which);
}
