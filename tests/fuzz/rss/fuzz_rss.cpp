/* Feeds arbitrary bytes, as a fetched feed, to the feed node's parse step: libxml2's reader, the
 * channel and item rules, the HTML of descriptions, link resolution and RFC 822 dates. Images are
 * not fetched, so nothing leaves the process. */
#include "node/rss_fetch.h"

#include "platform/heap/ZelHeap.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > UINT32_MAX)
		return 0;
	ZelText title = nullptr, description = nullptr;
	ZelList_ZelRssItem items = nullptr;
	zel_rss_fetch_parse(data, uint32_t(size), false, &title, &description, &items);
	// The outputs were stored unretained: a retain and a release dispose of them.
	for (const void *value : {static_cast<const void *>(title), static_cast<const void *>(description),
							  static_cast<const void *>(items)})
	{
		ZelRetain(value);
		ZelRelease(value);
	}
	return 0;
}
