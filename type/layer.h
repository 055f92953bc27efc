/* The layer port type: a 2D building block that wraps exactly one scene object (a visible quad with
 * a shader, a group of child layers, or the empty object), so that layers render, nest and measure
 * as scenes do. Its makers, re-anchoring, bounds and type interface. */
#ifndef ZEL_TYPE_LAYER_H
#define ZEL_TYPE_LAYER_H

#include "type/anchor.h"
#include "type/boolean.h"
#include "type/color.h"
#include "type/image.h"
#include "type/integer.h"
#include "type/point.h"
#include "type/real.h"
#include "type/scene_object.h"
#include "type/text.h"
#include "type/transform2d.h"
#include "type/list/instances.h"

#include <json-c/json.h>
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every heap part belongs to the scene object. */
typedef struct
{
	ZelSceneObject sceneObject;
} ZelLayer;

/* Makers. Scene units: the viewport spans x from -1 to 1, y up at the same scale. Rotations are in
 * degrees, counter-clockwise, about the layer's center. The name is stored as given, not retained;
 * nothing made here is retained either: the holder retains the layer as a whole. */
ZelLayer ZelLayer_makeEmpty(void);
/* The image's aspect ratio gives the height; a null image gives the empty object (named). */
ZelLayer ZelLayer_make(ZelText name, ZelImage image, ZelPoint2d center, ZelReal rotation, ZelReal width,
					   ZelReal alpha);
/* The quad is scale.x by scale.y units whatever the image's proportions; rotation in radians. */
ZelLayer ZelLayer_makeWithTransform(ZelText name, ZelImage image, ZelReal alpha, ZelTransform2d transform);
/* Shown at the image's own pixel size (scaled by backing over image scale factor when
 * preservePhysicalSize is set); only the center counts. */
ZelLayer ZelLayer_makeRealSize(ZelText name, ZelImage image, ZelPoint2d center, ZelReal alpha,
							   ZelBoolean preservePhysicalSize);
/* An unnamed group of the blurred, recoloured shadow (first) and the image layer; the empty layer
 * for a null image. The shadow's offset turns and scales with the layer. */
ZelLayer ZelLayer_makeWithShadow(ZelText name, ZelImage image, ZelPoint2d center, ZelReal rotation, ZelReal width,
								 ZelReal alpha, ZelColor shadowColor, ZelReal shadowRadius, ZelReal shadowAngle,
								 ZelReal shadowDistance);
ZelLayer ZelLayer_makeRealSizeWithShadow(ZelText name, ZelImage image, ZelPoint2d center, ZelReal alpha,
										 ZelBoolean preservePhysicalSize, ZelColor shadowColor, ZelReal shadowRadius,
										 ZelReal shadowAngle, ZelReal shadowDistance);
ZelLayer ZelLayer_makeColor(ZelText name, ZelColor color, ZelPoint2d center, ZelReal rotation, ZelReal width,
							ZelReal height);
ZelLayer ZelLayer_makeOval(ZelText name, ZelColor color, ZelPoint2d center, ZelReal rotation, ZelReal width,
						   ZelReal height, ZelReal sharpness);
ZelLayer ZelLayer_makeRoundedRectangle(ZelText name, ZelColor color, ZelPoint2d center, ZelReal rotation,
									   ZelReal width, ZelReal height, ZelReal sharpness, ZelReal roundness);
/* Gradient points in scene coordinates. */
ZelLayer ZelLayer_makeLinearGradient(ZelText name, ZelList_ZelColor colors, ZelPoint2d start, ZelPoint2d end,
									 ZelPoint2d center, ZelReal rotation, ZelReal width, ZelReal height,
									 ZelReal noiseAmount);
ZelLayer ZelLayer_makeRadialGradient(ZelText name, ZelList_ZelColor colors, ZelPoint2d gradientCenter,
									 ZelReal radius, ZelPoint2d center, ZelReal rotation, ZelReal width,
									 ZelReal height, ZelReal noiseAmount);
/* Unnamed; the children's scene objects in order (the group's list retains them). */
ZelLayer ZelLayer_makeGroup(ZelList_ZelLayer childLayers, ZelTransform2d transform);

/* A new list of the layer's children, each retained by it; null when there are none. */
ZelList_ZelLayer ZelLayer_getChildLayers(ZelLayer layer);
/* Moves the layer so that the anchor's point of its bounds sits at its former translation: an unnamed
 * group with the layer, named "<name> (Child)", as its one child. A center/center anchor gives the
 * layer unchanged. Without a viewport pass -1, -1 and -1. */
ZelLayer ZelLayer_setAnchor(ZelLayer layer, ZelAnchor anchor, ZelInteger viewportWidth, ZelInteger viewportHeight,
							float backingScaleFactor);
/* In the frame the layer is placed in; a group always includes that frame's origin. */
ZelRectangle ZelLayer_getBoundingRectangle(ZelLayer layer, ZelInteger viewportWidth, ZelInteger viewportHeight,
										   float backingScaleFactor);
bool ZelLayer_isPopulated(ZelLayer layer);

/* Type interface: exactly the scene object's JSON and summary. */
ZelLayer ZelLayer_makeFromJson(json_object *js);
json_object *ZelLayer_getJson(ZelLayer layer);
char *ZelLayer_getSummary(ZelLayer layer);
ZelLayer ZelLayer_makeFromString(const char *jsonText);
char *ZelLayer_getString(ZelLayer layer);
void ZelLayer_retain(ZelLayer layer);
void ZelLayer_release(ZelLayer layer);

extern char *ZelLayer__moduleDetails;

#ifdef __cplusplus
}

namespace zel
{
/* ZelLayer_makeFromJson's layer, retained, as zel::retainSceneObjectFromJson reads its object. */
ZelLayer retainLayerFromJson(json_object *js);
} // namespace zel
#endif

#endif
