/* The RSS item's uniform functions, built from its fields' own: one table of fields in record
 * order drives the JSON in both directions, and one list of its heap parts drives the reference
 * counting. */
#include "type/rss_item.h"

#include "platform/heap/ZelHeap.h"
#include "type/list/list.h"
#include "type/retained_json.h"
#include "type/type.h"

#include <array>
#include <cmath>
#include <type_traits>

ZEL_MODULE_DETAILS(ZelRssItem,
	"{ \"title\" : \"RSS Feed Item\", \"description\" : \"An item from an RSS feed.\", \"keywords\" : [ ], "
	"\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelImage\", \"ZelText\", \"ZelList_ZelText\", \"ZelTime\", "
	"\"ZelUrl\" ] }")

namespace
{
struct Field
{
	const char *key;
	void (*read)(ZelRssItem &item, json_object *js);
	void (*retainFromJson)(ZelRssItem &item, json_object *js); // read, and retained if a heap part
	json_object *(*write)(const ZelRssItem &item);
};

template <typename T> void retainPart(T part)
{
	if constexpr (std::is_pointer_v<T>)
		ZelRetain(part);
}

template <auto member, auto fromJson, auto toJson>
constexpr Field field(const char *key)
{
	return {key, [](ZelRssItem &item, json_object *js) { item.*member = fromJson(js); },
			[](ZelRssItem &item, json_object *js) { item.*member = zel::retainFromJson(js, fromJson, retainPart); },
			[](const ZelRssItem &item) { return toJson(item.*member); }};
}

// Record order, which is also the order of the keys in the JSON.
constexpr Field fields[] = {
	field<&ZelRssItem::title, ZelText_makeFromJson, ZelText_getJson>("title"),
	field<&ZelRssItem::author, ZelText_makeFromJson, ZelText_getJson>("author"),
	field<&ZelRssItem::description, ZelText_makeFromJson, ZelText_getJson>("description"),
	field<&ZelRssItem::url, ZelUrl_makeFromJson, ZelUrl_getJson>("url"),
	field<&ZelRssItem::dateTime, ZelTime_makeFromJson, ZelTime_getJson>("dateTime"),
	field<&ZelRssItem::imageUrl, ZelUrl_makeFromJson, ZelUrl_getJson>("imageUrl"),
	field<&ZelRssItem::image, ZelImage_makeFromJson, ZelImage_getJson>("image"),
	field<&ZelRssItem::categories, ZelList_ZelText_makeFromJson, ZelList_ZelText_getJson>("categories"),
};

// The heap parts in field order (dateTime is a number).
std::array<const void *, 7> heapParts(const ZelRssItem &item)
{
	return {item.title, item.author, item.description, item.url, item.imageUrl, item.image, item.categories};
}

// The item with each field present in the JSON read by the given member of its Field.
ZelRssItem readItem(json_object *js, void (*Field::*read)(ZelRssItem &, json_object *))
{
	ZelRssItem item = {};
	item.dateTime = NAN;
	for (const Field &f : fields)
	{
		json_object *value;
		if (json_object_object_get_ex(js, f.key, &value))
			(f.*read)(item, value);
	}
	return item;
}
} // namespace

ZelRssItem zel::retainRssItemFromJson(json_object *js)
{
	return readItem(js, &Field::retainFromJson);
}

extern "C" ZelRssItem ZelRssItem_makeFromJson(json_object *js)
{
	return readItem(js, &Field::read);
}

extern "C" json_object *ZelRssItem_getJson(ZelRssItem item)
{
	json_object *js = json_object_new_object();
	for (const Field &f : fields)
		json_object_object_add(js, f.key, f.write(item));
	return js;
}

extern "C" char *ZelRssItem_getSummary(ZelRssItem item)
{
	return ZelText_getSummary(item.title);
}

ZEL_TYPE_STRING_MEMBERS(ZelRssItem)

extern "C" void ZelRssItem_retain(ZelRssItem item)
{
	for (const void *part : heapParts(item))
		ZelRetain(part);
}

extern "C" void ZelRssItem_release(ZelRssItem item)
{
	for (const void *part : heapParts(item))
		ZelRelease(part);
}
