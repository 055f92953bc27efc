/* The feed node "Fetch RSS Items": an RSS 2.0 feed downloaded and read into its channel's title and
 * description and one ZelRssItem per item, each item's image optionally fetched as well. The parse
 * step is callable on its own, for bytes that came from elsewhere. */
#ifndef ZEL_NODE_RSS_FETCH_H
#define ZEL_NODE_RSS_FETCH_H

#include "type/boolean.h"
#include "type/list/list.h"
#include "type/text.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Outputs are stored unretained. On any failure (fetch, XML, no <rss> root, no <channel>) all three
 * are set to NULL; otherwise items is a new list (empty for a channel without items) and title and
 * description change only where the channel has such an element. Blocks for the download, the
 * parse and, with fetchImages, every image in turn. */
void zel_rss_fetch__nodeEvent(ZelText url, ZelBoolean fetchImages, ZelText *title, ZelText *description,
							  ZelList_ZelRssItem *items);

/* The parse step of the node over a feed's bytes (not necessarily NUL-terminated), with the node's
 * outputs and failure rule; false when it failed. */
bool zel_rss_fetch_parse(const void *bytes, uint32_t length, bool fetchImages, ZelText *title,
						 ZelText *description, ZelList_ZelRssItem *items);

extern char *zel_rss_fetch__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
