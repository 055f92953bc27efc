/* Shuffle List: the list is copied first, so lists already sent downstream never change. */
#include "node/list_shuffle.h"

#include "type/type.h"

ZEL_MODULE_DETAILS(zel_list_shuffle_ZelRssItem,
				   R"({ "title" : "Shuffle List", "keywords" : [ "random", "mix", "scramble", "order" ], )"
				   R"("version" : "1.0.0", "genericTypes" : { "ItemType" : { "compatibleTypes" : [ ] } }, )"
				   R"("node" : { "isInterface" : false } })")

extern "C" void zel_list_shuffle_ZelRssItem__nodeEvent(ZelList_ZelRssItem list, ZelReal chaos,
													   ZelList_ZelRssItem *shuffledList)
{
	ZelList_ZelRssItem copy = ZelListCopy_ZelRssItem(list);
	ZelListShuffle_ZelRssItem(copy, chaos);
	*shuffledList = copy;
}
