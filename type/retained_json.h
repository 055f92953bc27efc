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

// The types whose JSON can name a live object by address, or hold parts that do, with their readers.
#define ZEL_RETAIN_FROM_JSON(T, retainTFromJson)                                            \
	inline T retainFromJson(json_object *js, T (*)(json_object *), void (*)(T)) { return retainTFromJson(js); }
ZEL_RETAIN_FROM_JSON(ZelImage, retainImageFromJson)
ZEL_RETAIN_FROM_JSON(ZelWindowReference, retainWindowFromJson)
ZEL_RETAIN_FROM_JSON(ZelSceneObject, retainSceneObjectFromJson)
ZEL_RETAIN_FROM_JSON(ZelLayer, retainLayerFromJson)
ZEL_RETAIN_FROM_JSON(ZelRenderedLayers, retainRenderedLayersFromJson)
ZEL_RETAIN_FROM_JSON(ZelRssItem, retainRssItemFromJson)
#undef ZEL_RETAIN_FROM_JSON
} // namespace zel

#endif
