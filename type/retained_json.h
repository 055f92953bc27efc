/* A value read from JSON and retained in one step, for holders that keep what they read. Where the
 * JSON names a live object by its address, the reference is taken while the object cannot be
 * destroyed; a value read first and retained afterwards may already have been freed. */
#ifndef ZEL_TYPE_RETAINED_JSON_H
#define ZEL_TYPE_RETAINED_JSON_H

#include "type/image.h"
#include "type/layer.h"
#include "type/rendered_layers.h"
#include "type/rss_item.h"
#include "type/scene_object.h"
#include "type/window_reference.h"

#include <json-c/json.h>

namespace zel
{
template <typename T> T retainFromJson(json_object *js, T (*makeFromJson)(json_object *), void (*retain)(T))
{
	T value = makeFromJson(js);
	retain(value);
	return value;
}

// The types whose JSON can name a live object by address, or hold parts that do.
inline ZelImage retainFromJson(json_object *js, ZelImage (*)(json_object *), void (*)(ZelImage))
{
	return retainImageFromJson(js);
}
inline ZelWindowReference retainFromJson(json_object *js, ZelWindowReference (*)(json_object *),
										 void (*)(ZelWindowReference))
{
	return retainWindowFromJson(js);
}
inline ZelSceneObject retainFromJson(json_object *js, ZelSceneObject (*)(json_object *), void (*)(ZelSceneObject))
{
	return retainSceneObjectFromJson(js);
}
inline ZelLayer retainFromJson(json_object *js, ZelLayer (*)(json_object *), void (*)(ZelLayer))
{
	return retainLayerFromJson(js);
}
inline ZelRenderedLayers retainFromJson(json_object *js, ZelRenderedLayers (*)(json_object *),
										void (*)(ZelRenderedLayers))
{
	return retainRenderedLayersFromJson(js);
}
inline ZelRssItem retainFromJson(json_object *js, ZelRssItem (*)(json_object *), void (*)(ZelRssItem))
{
	return retainRssItemFromJson(js);
}
} // namespace zel

#endif
