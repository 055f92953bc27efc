/* Get RSS Item Values: the fields of one feed item on separate outputs. */
#ifndef ZEL_NODE_RSS_GET_H
#define ZEL_NODE_RSS_GET_H

#include "type/list/list.h"

#ifdef __cplusplus
extern "C" {
#endif

void zel_rss_get__nodeEvent(ZelRssItem item, ZelText *title, ZelText *author, ZelText *description,
							ZelList_ZelText *categories, ZelText *url, ZelTime *time, ZelText *imageUrl,
							ZelImage *image);

extern char *zel_rss_get__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
