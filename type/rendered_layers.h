/* The rendered-layers port type: the scene of layers last rendered into a window, with the
 * viewport's pixel size, backing scale factor and window, and the geometric questions asked of it
 * afterwards: where a named layer ended up, its rectangle, and whether a point hits it. Everything
 * is computed on the CPU from the scene objects. */
#ifndef ZEL_TYPE_RENDERED_LAYERS_H
#define ZEL_TYPE_RENDERED_LAYERS_H

#include "type/font.h"
#include "type/layer.h"
#include "type/point.h"
#include "type/scene_object.h"
#include "type/text.h"
#include "type/window_reference.h"
#include "type/list/instances.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Scene units: x from -1 to 1 across the viewport, y up at the same scale, so the visible y range
 * is plus or minus pixelsHigh / pixelsWide. */
typedef struct
{
	ZelSceneObject rootSceneObject;
	uint64_t pixelsWide;
	uint64_t pixelsHigh;
	float backingScaleFactor; // pixels per point
	ZelWindowReference window; // or NULL
} ZelRenderedLayers;

/* Plain copies: nothing is retained. */
ZelRenderedLayers ZelRenderedLayers_make(ZelSceneObject rootSceneObject, uint64_t pixelsWide, uint64_t pixelsHigh,
										 float backingScaleFactor);
ZelRenderedLayers ZelRenderedLayers_makeWithWindow(ZelSceneObject rootSceneObject, uint64_t pixelsWide,
												   uint64_t pixelsHigh, float backingScaleFactor,
												   ZelWindowReference window);
ZelRenderedLayers ZelRenderedLayers_makeEmpty(void);

/* Queries. Ancestor lists hold the objects above a layer, the root first and its parent last.
 * Corners are bottom-left, bottom-right, top-left, top-right. On false, out parameters are left
 * untouched. Nothing given is retained or released. */
/* The first object of that name, depth first; ancestors (may be null) receives its chain. */
bool ZelRenderedLayers_findLayer(ZelRenderedLayers renderedLayers, ZelText layerName,
								 ZelList_ZelSceneObject ancestors, ZelSceneObject *foundObject);
/* The visible shape's center and corners in scene coordinates; false without four corners or
 * without shader and text. */
bool ZelRenderedLayers_getTransformedLayer(ZelRenderedLayers renderedLayers, ZelList_ZelSceneObject ancestors,
										   ZelSceneObject targetObject, ZelPoint2d *center, ZelPoint2d corners[4]);
/* A point of the shape's own frame in scene coordinates; false without a shader. */
bool ZelRenderedLayers_getTransformedPoint(ZelRenderedLayers renderedLayers, ZelList_ZelSceneObject ancestors,
										   ZelSceneObject targetObject, ZelPoint2d point, ZelPoint2d *transformedPoint);
/* The inverse of the forward chain (for scaled layers): a scene point in the shape's own frame. */
bool ZelRenderedLayers_getInverseTransformedPoint(ZelRenderedLayers renderedLayers,
												  ZelList_ZelSceneObject ancestors, ZelSceneObject targetObject,
												  ZelPoint2d point, ZelPoint2d *inverseTransformedPoint);
/* The bounds, in scene coordinates, of every shape of the layer and its descendants; false, the
 * rectangle untouched, when none has corners. */
bool ZelRenderedLayers_getRect(ZelRenderedLayers renderedLayers, ZelLayer layer, ZelRectangle *rectangle);
/* Whether the point hits the named layer's quad or a descendant's; points outside the viewport
 * never do. */
bool ZelRenderedLayers_isPointInLayer(ZelRenderedLayers renderedLayers, ZelText layerName, ZelPoint2d point);

/* Building blocks of the queries. */
/* point and corners (may be null) from the target's own frame into scene coordinates. Text and
 * real-size images keep their pixel size: their corners are scaled, not transformed. */
void ZelRenderedLayers_applyTransforms(ZelRenderedLayers renderedLayers, ZelList_ZelSceneObject ancestors,
									   ZelSceneObject targetObject, ZelPoint3d *point, ZelPoint3d *corners);
/* Width and height in scene units; (0, 0) for a 0-pixel viewport or a text without characters. */
ZelPoint2d ZelRenderedLayers_getTextSize(ZelRenderedLayers renderedLayers, ZelText text, ZelFont font,
										 bool includeTrailingWhiteSpace);
/* The first four positions of the first submesh. */
bool ZelRenderedLayers_getLayerCorners(ZelSceneObject object, ZelPoint3d corners[4]);
/* As getTransformedLayer, under a composite matrix (the target's own transform included). */
bool ZelRenderedLayers_getTransformedLayer2(ZelRenderedLayers renderedLayers, const float *compositeMatrix,
											ZelSceneObject targetObject, ZelPoint2d *center, ZelPoint2d corners[4]);
/* rectangle receives the union with the object's and its descendants' bounds; hasValue says
 * whether it held one already. */
bool ZelRenderedLayers_getRectRecursive(ZelRenderedLayers renderedLayers, const float *parentMatrix,
										ZelSceneObject object, ZelRectangle *rectangle, bool hasValue);
/* Not-a-number coordinates are skipped. */
ZelRectangle ZelRenderedLayers_getBoundingBox(const ZelPoint2d points[4]);
/* Edges count as inside. */
bool ZelRenderedLayers_isPointInQuad(const ZelPoint2d corners[4], ZelPoint2d point);
bool ZelRenderedLayers_isPointInLayerRecursive(ZelRenderedLayers renderedLayers, const float *parentMatrix,
											   ZelSceneObject object, ZelPoint2d point);

/* Type interface. JSON: {"rootSceneObject", "pixelsWide", "pixelsHigh", "window", "backingScaleFactor"}. */
ZelRenderedLayers ZelRenderedLayers_makeFromJson(json_object *js);
json_object *ZelRenderedLayers_getJson(ZelRenderedLayers renderedLayers);
char *ZelRenderedLayers_getSummary(ZelRenderedLayers renderedLayers);
ZelRenderedLayers ZelRenderedLayers_makeFromString(const char *jsonText);
char *ZelRenderedLayers_getString(ZelRenderedLayers renderedLayers);
void ZelRenderedLayers_retain(ZelRenderedLayers renderedLayers);
void ZelRenderedLayers_release(ZelRenderedLayers renderedLayers);

extern char *ZelRenderedLayers__moduleDetails;

#ifdef __cplusplus
}

namespace zel
{
/* ZelRenderedLayers_makeFromJson's value, retained; its window is retained while it cannot be
 * destroyed. */
ZelRenderedLayers retainRenderedLayersFromJson(json_object *js);
} // namespace zel
#endif

#endif
