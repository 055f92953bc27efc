/* Get RSS Item Values: the outputs share the item's heap parts; the caller's retains keep them. */
#include "node/rss_get.h"

#include "type/type.h"

ZEL_MODULE_DETAILS(zel_rss_get,
				   R"({ "title" : "Get RSS Item Values", "keywords" : [ "feed", "news", "article", "post", )"
				   R"("title", "author", "link" ], "version" : "1.1.0", "node" : { "isInterface" : false } })")

extern "C" void zel_rss_get__nodeEvent(ZelRssItem item, ZelText *title, ZelText *author, ZelText *description,
									   ZelList_ZelText *categories, ZelText *url, ZelTime *time, ZelText *imageUrl,
									   ZelImage *image)
{
	*title = item.title;
	*author = item.author;
	*description = item.description;
	*categories = item.categories;
	*url = item.url;
	*time = item.dateTime;
	*imageUrl = item.imageUrl;
	*image = item.image;
}
