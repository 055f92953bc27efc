/* ZelRssItem: one item of an RSS feed as the feed node makes it, a record passed by value whose
 * handle fields (texts, URLs, the fetched image, the category list) are shared by reference
 * counting. */
#ifndef ZEL_TYPE_RSS_ITEM_H
#define ZEL_TYPE_RSS_ITEM_H

#include "type/image.h"
#include "type/list/instances.h"
#include "type/text.h"
#include "type/time.h"
#include "type/url.h"

#include <json-c/json.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The default item has every handle NULL and dateTime not-a-number. */
typedef struct
{
	ZelText title;
	ZelText author;
	ZelText description;
	ZelUrl url;
	ZelTime dateTime; /* not-a-number when the feed gives none */
	ZelUrl imageUrl;
	ZelImage image;   /* NULL until fetched */
	ZelList_ZelText categories;
} ZelRssItem;

/* A key that is absent leaves the default; "url" and "imageUrl" that are present but no string
 * read as the empty URL. */
ZelRssItem ZelRssItem_makeFromJson(json_object *js);
/* All eight keys in field order; NULL URLs write as "", a NULL category list as []. */
json_object *ZelRssItem_getJson(ZelRssItem item);
/* The title's summary. */
char *ZelRssItem_getSummary(ZelRssItem item);
ZelRssItem ZelRssItem_makeFromString(const char *jsonText);
char *ZelRssItem_getString(ZelRssItem item);
/* Title, author, description, url, imageUrl, image, categories, in that order. */
void ZelRssItem_retain(ZelRssItem item);
void ZelRssItem_release(ZelRssItem item);

extern char *ZelRssItem__moduleDetails;

#ifdef __cplusplus
}

namespace zel
{
/* ZelRssItem_makeFromJson's item, retained; its image is retained while it cannot be destroyed. */
ZelRssItem retainRssItemFromJson(json_object *js);
} // namespace zel
#endif

#endif
