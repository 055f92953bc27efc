/* The feed node: fetches an RSS 2.0 feed, reads it with libxml2 (initialised before main by the
 * HTML-to-text module) and makes one item per <item>. A feed comes from outside, so nothing in it
 * may point the program at local files: its image URLs are kept only when they are http or https. */
#include "node/rss_fetch.h"

#include "library/xml_handles.h"
#include "library/image_get.h"
#include "library/url_fetch.h"
#include "library/url_normalize.h"
#include "platform/heap/ZelHeap.h"
#include "runtime/log.h"
#include "type/type.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <strings.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

ZEL_MODULE_DETAILS(zel_rss_fetch,
	"{ \"title\" : \"Fetch RSS Items\", "
	"\"keywords\" : [ \"feed\", \"rss\", \"news\", \"blog\", \"podcast\", \"download\", \"web\", \"url\" ], "
	"\"version\" : \"1.1.0\", "
	"\"dependencies\" : [ \"ZelUrlFetch\", \"ZelImageGet\", \"ZelTextHtml\", \"libxml2\" ], "
	"\"node\" : { \"exampleCompositions\" : [ ], }, }")

namespace
{

using zel::xml::Document;
using zel::xml::XmlString;
using zel::xml::XPathContext;
using zel::xml::XPathResult;

// Forgiving HTML for item descriptions, without the parser's error and warning output.
constexpr int htmlOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
// The feed is read with these options whatever the process's libxml2 defaults are: no entity
// substitution, no DTD loading and no network, so a feed cannot pull in other resources.
constexpr int feedOptions = XML_PARSE_NONET;

// A value this call made and nobody retained.
void dispose(const void *value)
{
	ZelRetain(value);
	ZelRelease(value);
}

// A later element of the same name wins; the value it replaces was this call's own.
void replace(ZelText &slot, ZelText value)
{
	dispose(slot);
	slot = value;
}

bool isNamed(const xmlNode *node, const char *name)
{
	return xmlStrEqual(node->name, BAD_CAST name);
}

bool isPlain(const xmlNode *node, const char *name)
{
	return !node->ns && isNamed(node, name);
}

// Namespaced elements are known by the prefix the feed writes, not by the namespace URI.
bool isPrefixed(const xmlNode *node, const char *prefix, const char *name)
{
	return node->ns && node->ns->prefix && xmlStrEqual(node->ns->prefix, BAD_CAST prefix) && isNamed(node, name);
}

ZelText ZelText_makeFromXmlContent(xmlNode *element)
{
	XmlString content(xmlNodeGetContent(element));
	return ZelText_make(content ? reinterpret_cast<const char *>(content.get()) : "");
}

// The src of the description's first <img> (empty for an img without one), else NULL.
ZelText parseDescriptionForImageTags(ZelText description)
{
	Document document(htmlReadDoc(BAD_CAST description, "", "UTF-8", htmlOptions));
	if (!document)
		return nullptr;
	XPathContext context(xmlXPathNewContext(document.get()));
	if (!context)
		return nullptr;
	XPathResult result(xmlXPathEvalExpression(BAD_CAST "//img", context.get()));
	if (!result || !result->nodesetval || result->nodesetval->nodeNr < 1)
		return nullptr;
	XmlString source(xmlGetProp(result->nodesetval->nodeTab[0], BAD_CAST "src"));
	return ZelText_make(source ? reinterpret_cast<const char *>(source.get()) : "");
}

// Only network URLs may become an item's image URL: anything else (a file URL, a path, a relative
// URL) would be resolved against the local disk when the image is fetched. The empty text names
// nothing and stays.
bool isAllowedImageUrl(ZelText url)
{
	return !url[0] || strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0;
}

// Takes over url: stores it as the item's image URL, or drops it when it is not allowed.
void setImageUrl(ZelRssItem &item, ZelText url)
{
	if (!url)
		return;
	if (!isAllowedImageUrl(url))
	{
		dispose(url);
		return;
	}
	replace(item.imageUrl, url);
}

// The url attributes of an enclosure or media element, each one in turn.
void setImageUrlFromAttributes(ZelRssItem &item, xmlNode *element)
{
	for (xmlAttr *attribute = element->properties; attribute; attribute = attribute->next)
		if (xmlStrEqual(attribute->name, BAD_CAST "url") && attribute->children &&
			attribute->children->type == XML_TEXT_NODE)
		{
			const xmlChar *content = attribute->children->content;
			setImageUrl(item, ZelText_make(content ? reinterpret_cast<const char *>(content) : ""));
		}
}

long defaultPort(ZelText scheme)
{
	if (strcasecmp(scheme, "http") == 0)
		return 80;
	if (strcasecmp(scheme, "https") == 0)
		return 443;
	return 0;
}

// Takes over link. A path on the channel's own server gets the channel link's scheme and authority
// (user info, host and a port other than the scheme's own, all kept). A channel link without a
// scheme or a host leaves the path as it is.
ZelText resolveLink(ZelText link, ZelText channelLink)
{
	if (!channelLink || link[0] != '/')
		return link;
	ZelText scheme = nullptr, user = nullptr, host = nullptr;
	ZelInteger port = 0;
	if (!ZelUrl_getParts(channelLink, &scheme, &user, &host, &port, nullptr, nullptr, nullptr))
		return link;
	if (scheme && host)
	{
		std::string absolute = std::string(scheme) + "://";
		if (user)
			absolute += std::string(user) + "@";
		absolute += strchr(host, ':') ? "[" + std::string(host) + "]" : std::string(host);
		if (port && port != defaultPort(scheme))
			absolute += ":" + std::to_string(port);
		absolute += link;
		replace(link, ZelText_make(absolute.c_str()));
	}
	dispose(scheme);
	dispose(user);
	dispose(host);
	return link;
}

// Each child element of the item in document order; the first rule that matches applies.
ZelRssItem parseItem(xmlNode *itemElement, ZelText channelLink, bool fetchImages)
{
	ZelRssItem item = {};
	item.dateTime = NAN;
	item.categories = ZelListCreate_ZelText();
	for (xmlNode *child = itemElement->children; child; child = child->next)
	{
		if (child->type != XML_ELEMENT_NODE)
			continue;
		if (isPlain(child, "title"))
			replace(item.title, ZelText_makeFromXmlContent(child));
		else if (isPlain(child, "author") || isPrefixed(child, "dc", "creator"))
			replace(item.author, ZelText_makeFromXmlContent(child));
		else if (isPlain(child, "description"))
		{
			replace(item.description, ZelText_makeFromXmlContent(child));
			// The description only fills an image URL that nothing has set yet.
			if (!item.imageUrl)
				setImageUrl(item, parseDescriptionForImageTags(item.description));
		}
		else if (isPlain(child, "link"))
			replace(item.url, resolveLink(ZelText_makeFromXmlContent(child), channelLink));
		else if (isPlain(child, "pubDate"))
		{
			ZelText date = ZelText_makeFromXmlContent(child);
			item.dateTime = ZelTime_makeFromRFC822(date);
			dispose(date);
		}
		else if ((isPlain(child, "enclosure") || isPrefixed(child, "media", "content")) && child->properties)
			setImageUrlFromAttributes(item, child);
		else if (isPrefixed(child, "media", "group"))
		{
			for (xmlNode *content = child->children; content; content = content->next)
				if (content->type == XML_ELEMENT_NODE && isNamed(content, "content"))
					setImageUrlFromAttributes(item, content);
		}
		else if (isPlain(child, "image"))
		{
			for (xmlNode *url = child->children; url; url = url->next)
				if (url->type == XML_ELEMENT_NODE && isNamed(url, "url"))
					setImageUrl(item, ZelText_makeFromXmlContent(url));
		}
		else if (isPlain(child, "category"))
			ZelListAppendValue_ZelText(item.categories, ZelText_makeFromXmlContent(child));
	}
	if (fetchImages && item.imageUrl)
		item.image = ZelImage_get(item.imageUrl);
	return item;
}

xmlNode *findChannel(xmlNode *root)
{
	for (xmlNode *child = root->children; child; child = child->next)
		if (child->type == XML_ELEMENT_NODE && isNamed(child, "channel"))
			return child;
	return nullptr;
}

void fail(ZelText *title, ZelText *description, ZelList_ZelRssItem *items)
{
	*title = nullptr;
	*description = nullptr;
	*items = nullptr;
}

} // namespace

extern "C" bool zel_rss_fetch_parse(const void *bytes, uint32_t length, bool fetchImages, ZelText *title,
									ZelText *description, ZelList_ZelRssItem *items)
{
	// libxml2 takes an int length; a longer feed is no document.
	Document document(length <= INT_MAX && bytes
						  ? xmlReadMemory(static_cast<const char *>(bytes), int(length), nullptr, nullptr, feedOptions)
						  : nullptr);
	if (!document)
	{
		fail(title, description, items);
		return false;
	}
	xmlNode *root = xmlDocGetRootElement(document.get());
	if (!root || !isNamed(root, "rss"))
	{
		ZEL_LOG("Error: The feed's root element isn't <rss>.");
		fail(title, description, items);
		return false;
	}
	xmlNode *channel = findChannel(root);
	if (!channel)
	{
		ZEL_LOG("Error: The feed doesn't contain a <channel> element inside its <rss> element.");
		fail(title, description, items);
		return false;
	}

	*items = ZelListCreate_ZelRssItem();
	// Item links that follow the channel's link are resolved against it.
	ZelText channelTitle = nullptr, channelDescription = nullptr, channelLink = nullptr;
	for (xmlNode *child = channel->children; child; child = child->next)
	{
		if (child->type != XML_ELEMENT_NODE || child->ns)
			continue;
		if (isNamed(child, "title"))
			replace(channelTitle, ZelText_makeFromXmlContent(child));
		else if (isNamed(child, "description"))
			replace(channelDescription, ZelText_makeFromXmlContent(child));
		else if (isNamed(child, "link"))
			replace(channelLink, ZelText_makeFromXmlContent(child));
		else if (isNamed(child, "item"))
			ZelListAppendValue_ZelRssItem(*items, parseItem(child, channelLink, fetchImages));
	}
	// Outputs the channel has no element for keep what they held.
	if (channelTitle)
		*title = channelTitle;
	if (channelDescription)
		*description = channelDescription;
	dispose(channelLink);
	return true;
}

extern "C" void zel_rss_fetch__nodeEvent(ZelText url, ZelBoolean fetchImages, ZelText *title, ZelText *description,
										 ZelList_ZelRssItem *items)
{
	void *data = nullptr;
	uint32_t dataLength = 0;
	if (!ZelUrl_fetch(url, &data, &dataLength))
	{
		fail(title, description, items);
		return;
	}
	zel_rss_fetch_parse(data, dataLength, fetchImages, title, description, items);
	free(data);
}
