/* The URL port type's uniform functions: a URL is a text, so it reads, prints, compares and counts
 * references as a text does, except that it is never NULL once read from JSON. */
#include "type/url.h"

#include "platform/heap/ZelHeap.h"
#include "type/type.h"

#include <cstdlib>
#include <cstring>

ZEL_MODULE_DETAILS(ZelUrl, "{ \"title\" : \"URL\", \"description\" : \"Uniform Resource Locator.\", "
						   "\"keywords\" : [ \"link\" ], \"version\" : \"1.0.0\" }")

extern "C" ZelUrl ZelUrl_makeFromJson(json_object *js)
{
	char *url = strdup(json_object_is_type(js, json_type_string) ? json_object_get_string(js) : "");
	ZelRegister(url, free);
	return url;
}

extern "C" json_object *ZelUrl_getJson(ZelUrl url)
{
	return json_object_new_string(url ? url : "");
}

extern "C" char *ZelUrl_getSummary(ZelUrl url)
{
	ZelText truncated = ZelText_truncateWithEllipsis(url, 50, ZelTextTruncation_End);
	ZelRetain(truncated);
	char *summary = strdup(truncated);
	ZelRelease(truncated);
	return summary;
}

ZEL_TYPE_STRING_MEMBERS(ZelUrl)

extern "C" void ZelUrl_retain(ZelUrl url)
{
	ZelRetain(url);
}

extern "C" void ZelUrl_release(ZelUrl url)
{
	ZelRelease(url);
}

extern "C" bool ZelUrl_areEqual(ZelUrl a, ZelUrl b)
{
	return ZelText_areEqual(a, b);
}

extern "C" bool ZelUrl_isLessThan(ZelUrl a, ZelUrl b)
{
	return ZelText_isLessThan(a, b);
}
