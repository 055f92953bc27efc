/* Layers: the image, shape, gradient, group and shadowed makers over scene objects, child layers,
 * re-anchoring on the bounding rectangle, and the type interface, which is the scene object's. */
#include "type/layer.h"

#include "type/image_text.h"
#include "type/shader.h"
#include "type/transform.h"
#include "type/type.h"
#include "type/list/list.h"

#include "library/image_blur.h"
#include "library/image_map_colors.h"

#include "platform/heap/ZelHeap.h"

#include <cmath>
#include <cstdlib>

// Makes layers by filling in a scene object and wrapping it in the one-field ZelLayer struct,
// which travels by value while its heap parts stay shared. Plain quads come from a shader or an
// image, while shadowed and re-anchored layers are small trees: a group whose child list holds
// further scene objects. boundsOf measures such a tree by recursion, and re-anchoring depends on
// it, since a layer has to be measured in its own frame before it can be shifted. Lists are read
// from position 1, and JSON, summary and reference counting pass straight to the scene object.
ZEL_MODULE_DETAILS(ZelLayer,
	"{ \"title\" : \"Layer\", \"description\" : \"A 2D Layer: visible (image), or virtual (group).\", "
	"\"keywords\" : [ ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelColor\", \"ZelImageBlur\", "
	"\"ZelImageText\", \"ZelPoint2d\", \"ZelSceneObject\", \"ZelTransform2d\", \"ZelWindowReference\", "
	"\"ZelList_ZelColor\", \"ZelList_ZelLayer\", \"ZelList_ZelSceneObject\" ] }")

namespace
{
ZelLayer wrap(ZelSceneObject object)
{
	ZelLayer layer = {object};
	return layer;
}

ZelPoint3d at(ZelPoint2d center)
{
	return ZelPoint3d_make(center.x, center.y, 0);
}

// Layers turn only about the z axis, so the other two angles stay 0; the unit is degrees, unlike
// the radians held in a ZelTransform2d.
ZelPoint3d turnedBy(double degrees)
{
	return ZelPoint3d_make(0, 0, float(degrees));
}

/* A named quad painted by the shader, its size in scene units. */
ZelLayer quadLayer(ZelText name, ZelShader shader, ZelPoint2d center, double rotation, double width, double height)
{
	ZelLayer layer = wrap(ZelSceneObject_makeQuad(shader, at(center), turnedBy(rotation), width, height));
	layer.sceneObject.name = name;
	return layer;
}

// Places image and shadow through one matrix built from center, rotation and width, so the
// shadow's offset is given in the layer's own frame. With center (0, 0), rotation 90, width 2,
// shadow angle 0 and distance 0.1, the offset (0.1, 0) grows to 0.2 and turns to point up, giving
// (0, 0.2).
ZelLayer makeWithShadowInternal(ZelText name, ZelImage image, ZelPoint2d center, double rotation, double width,
								double alpha, bool preservePhysicalSize, bool isRealSize, ZelColor shadowColor,
								double shadowRadius, double shadowAngle, double shadowDistance)
{
	if (!image)
		return ZelLayer_makeEmpty();

	float radians = float(rotation * M_PI / 180);
	ZelTransform2d placement = ZelTransform2d_make(center, radians, ZelPoint2d_make(float(width), float(width)));
	float m[16];
	ZelTransform_getMatrix(ZelTransform_makeFrom2d(placement), m);

	// The frame's origin lands on the center; taking it through the matrix keeps image and shadow
	// on the same single-precision path.
	ZelPoint3d p = ZelTransform_transformPoint(m, ZelPoint3d_make(0, 0, 0));
	ZelLayer imageLayer = ZelLayer_make(name, image, ZelPoint2d_make(p.x, p.y), rotation, width, alpha);
	imageLayer.sceneObject.isRealSize = isRealSize;
	imageLayer.sceneObject.preservePhysicalSize = preservePhysicalSize;

	ZelList_ZelColor colors = ZelListCreate_ZelColor();
	// Retained so that the release after the recolouring gives up this function's hold on the
	// temporary list.
	ZelList_ZelColor_retain(colors);
	ZelListAppendValue_ZelColor(colors, shadowColor);
	ZelImage mapped = ZelImage_mapColors(image, colors, 1.0);
	// Held across the blur, which reads it, and let go only once the layer list has retained the
	// shadow.
	ZelImage_retain(mapped);
	ZelList_ZelColor_release(colors);
	ZelImageBlur blur = ZelImageBlur_make();
	ZelRetain(blur);
	ZelImage blurred = ZelImageBlur_blur(blur, mapped, nullptr, ZelBlurKernel_Gaussian, true, shadowRadius, 1.0);
	ZelRelease(blur);

	// Without a shadow image there is no width to give the shadow: it stays empty.
	ZelLayer shadowLayer = ZelLayer_makeEmpty();
	if (blurred)
	{
		// The angle runs from the layer's own x axis, before the layer's rotation is applied by
		// the matrix.
		float a = float(shadowAngle * M_PI / 180);
		ZelPoint3d offset = ZelPoint3d_make(float(shadowDistance * std::cos(double(a))),
											float(shadowDistance * std::sin(double(a))), 0);
		ZelPoint3d q = ZelTransform_transformPoint(m, offset);
		// The blurred image grew by the blur's reach; keep the source's scale.
		double shadowWidth = width * double(blurred->pixelsWide) / double(image->pixelsWide);
		// A 100-pixel image shown 1 unit wide, whose blur comes back 140 pixels wide, gets a
		// shadow 1.4 units wide.
		shadowLayer = ZelLayer_make(nullptr, blurred, ZelPoint2d_make(q.x, q.y), rotation, shadowWidth, alpha);
		shadowLayer.sceneObject.isRealSize = isRealSize;
		shadowLayer.sceneObject.preservePhysicalSize = preservePhysicalSize;
	}

	ZelList_ZelLayer layers = ZelListCreate_ZelLayer();
	ZelList_ZelLayer_retain(layers);
	// The shadow goes in first even when it is empty, so the group has two children either way and
	// the image is the second.
	ZelListAppendValue_ZelLayer(layers, shadowLayer);
	ZelListAppendValue_ZelLayer(layers, imageLayer);
	ZelImage_release(mapped);
	// The group's own child list must retain both scene objects before the layer list is released,
	// or they would lose their last holder.
	ZelLayer group = ZelLayer_makeGroup(layers, ZelTransform2d_makeIdentity());
	ZelList_ZelLayer_release(layers);
	return group;
}

// Gives the rectangle in the parent's frame: each child reports in this object's frame, and m then
// carries the result one level out. A ZelRectangle is only a center and a size and cannot record a
// turn, so the bounds of nested, turned objects may be looser than the shapes themselves.
ZelRectangle boundsOf(ZelSceneObject object, ZelInteger viewportWidth, ZelInteger viewportHeight,
					  float backingScaleFactor)
{
	ZelRectangle b = ZelRectangle_make(0, 0, 0, 0);
	if (object.type == ZelSceneObjectSubType_Text)
	{
		// Text keeps its pixel size: measured on its frame's origin, its own transform not applied.
		b = ZelImage_getTextRectangle(object.text, object.font, true);
		// The viewport is 2 units wide, and y uses the same scale, so the width serves both axes.
		// A text 100 wide at backing scale 2 in a viewport of 1000 gets k = 0.004 and measures 0.4
		// units. The no-viewport values of -1 cancel out to k = 2.
		float k = float(2. * double(backingScaleFactor) / double(viewportWidth));
		b.size.x *= k;
		b.size.y *= k;
	}

	float m[16];
	ZelImage texture = object.shader ? ZelShader_getUniform_ZelImage(object.shader, "texture") : nullptr;
	// A real-size image takes its extent from its pixels, and only the translation of its
	// transform is used; rotation and scale do not enter. An object without a texture falls
	// through to its full transform, even when the flag is set.
	if (texture && object.isRealSize)
		ZelTransform_getBillboardMatrix(int64_t(texture->pixelsWide), int64_t(texture->pixelsHigh),
										texture->scaleFactor, object.preservePhysicalSize,
										object.transform.translation.x, object.transform.translation.y,
										viewportWidth, viewportHeight, backingScaleFactor, m);
	else
		ZelTransform_getMatrix(object.transform, m);
	if (object.shader)
	{
		// objectScale is the part of the quad the shader really paints. An oval 0.6 wide sits on a
		// quad 1.2 wide, and a side of 0.5 brings the bounds back to 0.6.
		float side = object.shader->objectScale;
		b = ZelTransform_transformRectangle(m, ZelRectangle_make(0, 0, side, side));
	}

	uint64_t count = ZelListGetCount_ZelSceneObject(object.childObjects);
	// Positions count from 1. Reading position 0 is clamped to the first element, so a loop from 0
	// would see the first child twice and miss the last.
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelSceneObject child = ZelListGetValue_ZelSceneObject(object.childObjects, i);
		ZelRectangle c = ZelTransform_transformRectangle(
			m, boundsOf(child, viewportWidth, viewportHeight, backingScaleFactor));
		b = ZelPoint2d_rectangleUnion(b.center, b.size, c.center, c.size);
	}
	return b;
}
} // namespace

extern "C" {

ZelLayer ZelLayer_makeEmpty(void)
{
	return wrap(ZelSceneObject_makeEmpty());
}

ZelLayer ZelLayer_make(ZelText name, ZelImage image, ZelPoint2d center, ZelReal rotation, ZelReal width,
					   ZelReal alpha)
{
	ZelLayer layer = wrap(ZelSceneObject_makeImage(image, at(center), turnedBy(rotation), width, alpha));
	layer.sceneObject.name = name;
	return layer;
}

ZelLayer ZelLayer_makeWithTransform(ZelText name, ZelImage image, ZelReal alpha, ZelTransform2d transform)
{
	const double radiansToDegrees = 57.295780181884766; // 180 / pi in single precision
	ZelLayer layer = wrap(ZelSceneObject_makeImage(image, ZelPoint3d_make(transform.translation.x,
																		  transform.translation.y, 0),
												   turnedBy(transform.rotation * radiansToDegrees), 2, alpha));
	// Replaces the scale that came with the width of 2 passed above, which is how the image's
	// proportions are set aside.
	layer.sceneObject.transform.scale = ZelPoint3d_make(transform.scale.x, transform.scale.y, 1);
	layer.sceneObject.name = name;
	return layer;
}

ZelLayer ZelLayer_makeRealSize(ZelText name, ZelImage image, ZelPoint2d center, ZelReal alpha,
							   ZelBoolean preservePhysicalSize)
{
	// Rotation and width can be 0 because boundsOf reads just the translation of a real-size image
	// and takes its size from the texture.
	ZelLayer layer = ZelLayer_make(name, image, center, 0, 0, alpha);
	layer.sceneObject.isRealSize = true;
	layer.sceneObject.preservePhysicalSize = preservePhysicalSize;
	return layer;
}

ZelLayer ZelLayer_makeWithShadow(ZelText name, ZelImage image, ZelPoint2d center, ZelReal rotation, ZelReal width,
								 ZelReal alpha, ZelColor shadowColor, ZelReal shadowRadius, ZelReal shadowAngle,
								 ZelReal shadowDistance)
{
	return makeWithShadowInternal(name, image, center, rotation, width, alpha, false, false, shadowColor,
								  shadowRadius, shadowAngle, shadowDistance);
}

ZelLayer ZelLayer_makeRealSizeWithShadow(ZelText name, ZelImage image, ZelPoint2d center, ZelReal alpha,
										 ZelBoolean preservePhysicalSize, ZelColor shadowColor, ZelReal shadowRadius,
										 ZelReal shadowAngle, ZelReal shadowDistance)
{
	// Rotation 0 and width 1 reduce the placement to a plain move to the center, so the shadow
	// distance counts directly in scene units.
	return makeWithShadowInternal(name, image, center, 0, 1.0, alpha, preservePhysicalSize, true, shadowColor,
								  shadowRadius, shadowAngle, shadowDistance);
}

ZelLayer ZelLayer_makeColor(ZelText name, ZelColor color, ZelPoint2d center, ZelReal rotation, ZelReal width,
							ZelReal height)
{
	return quadLayer(name, ZelShader_makeUnlitColorShader(color), center, rotation, width, height);
}

/* The oval and rounded-rectangle shaders paint the central half of their quad (object scale 0.5),
 * so the quad is twice the shape's size. */
ZelLayer ZelLayer_makeOval(ZelText name, ZelColor color, ZelPoint2d center, ZelReal rotation, ZelReal width,
						   ZelReal height, ZelReal sharpness)
{
	return quadLayer(name, ZelShader_makeUnlitCircleShader(color, sharpness), center, rotation, 2 * width,
					 2 * height);
}

/* The shader sees an aspect of at least 1: a portrait rectangle is a landscape one turned by 90. */
ZelLayer ZelLayer_makeRoundedRectangle(ZelText name, ZelColor color, ZelPoint2d center, ZelReal rotation,
									   ZelReal width, ZelReal height, ZelReal sharpness, ZelReal roundness)
{
	double aspect = width / height;
	// Written as a negation so that a not-a-number aspect, from 0 by 0, takes this branch too, as
	// does the infinite one of a positive width over height 0.
	if (!(aspect < 1))
		return quadLayer(name, ZelShader_makeUnlitRoundedRectangleShader(color, sharpness, roundness, aspect),
						 center, rotation, 2 * width, 2 * height);
	// For width 1 and height 2 the shader gets aspect 2 and a quad 4 by 2; the extra 90 degrees
	// stand it upright, and its central half covers 1 by 2.
	return quadLayer(name, ZelShader_makeUnlitRoundedRectangleShader(color, sharpness, roundness, height / width),
					 center, rotation + 90, 2 * height, 2 * width);
}

ZelLayer ZelLayer_makeLinearGradient(ZelText name, ZelList_ZelColor colors, ZelPoint2d start, ZelPoint2d end,
									 ZelPoint2d center, ZelReal rotation, ZelReal width, ZelReal height,
									 ZelReal noiseAmount)
{
	ZelShader shader = ZelShader_makeLinearGradientShader();
	ZelShader_setLinearGradientShaderValues(shader, colors, start, end, noiseAmount);
	return quadLayer(name, shader, center, rotation, width, height);
}

ZelLayer ZelLayer_makeRadialGradient(ZelText name, ZelList_ZelColor colors, ZelPoint2d gradientCenter,
									 ZelReal radius, ZelPoint2d center, ZelReal rotation, ZelReal width,
									 ZelReal height, ZelReal noiseAmount)
{
	ZelShader shader = ZelShader_makeRadialGradientShader();
	ZelShader_setRadialGradientShaderValues(shader, colors, gradientCenter, radius, width, height, noiseAmount);
	return quadLayer(name, shader, center, rotation, width, height);
}

ZelLayer ZelLayer_makeGroup(ZelList_ZelLayer childLayers, ZelTransform2d transform)
{
	ZelSceneObject group = ZelSceneObject_makeGroup(ZelListCreate_ZelSceneObject(), ZelTransform_makeFrom2d(transform));
	// A null list counts as 0, which gives a group with an empty child list.
	uint64_t count = ZelListGetCount_ZelLayer(childLayers);
	for (uint64_t i = 1; i <= count; ++i)
		ZelListAppendValue_ZelSceneObject(group.childObjects, ZelListGetValue_ZelLayer(childLayers, i).sceneObject);
	return wrap(group);
}

ZelList_ZelLayer ZelLayer_getChildLayers(ZelLayer layer)
{
	uint64_t count = ZelListGetCount_ZelSceneObject(layer.sceneObject.childObjects);
	if (!count)
		return nullptr;
	// The new list starts with zero elements that were never counted, so the loop may overwrite
	// them without releasing anything.
	ZelList_ZelLayer children = ZelListCreateWithCount_ZelLayer(count, ZelLayer_makeEmpty());
	ZelLayer *data = ZelListGetData_ZelLayer(children);
	for (uint64_t i = 0; i < count; ++i)
	{
		data[i] = wrap(ZelListGetValue_ZelSceneObject(layer.sceneObject.childObjects, i + 1));
		// Writing through the data pointer bypasses the list's own retain, yet the list releases
		// every element when destroyed, so each one is retained here.
		ZelLayer_retain(data[i]);
	}
	return children;
}

// Splits the placement in two: the group takes over rotation, scale and position, and the layer
// inside is only shifted by half its unscaled size. A quad with scale 0.4 at x = 0.5, anchored
// left, measures 1 wide in its own frame and moves by 0.5 to span 0 to 1; the group then maps that
// to 0.5 to 0.9, so the left edge sits at the old position.
ZelLayer ZelLayer_setAnchor(ZelLayer layer, ZelAnchor anchor, ZelInteger viewportWidth, ZelInteger viewportHeight,
							float backingScaleFactor)
{
	if (anchor.horizontalAlignment == ZelHorizontalAlignment_Center &&
		anchor.verticalAlignment == ZelVerticalAlignment_Center)
		return layer;

	ZelTransform placement = layer.sceneObject.transform;
	// Must come before measuring, or rotation and scale would count both in the bounds and in the
	// group. The struct is the caller's copy, so the caller's own layer keeps its transform and
	// name.
	layer.sceneObject.transform = ZelTransform_makeIdentity();
	ZelRectangle r = ZelLayer_getBoundingRectangle(layer, viewportWidth, viewportHeight, backingScaleFactor);
	ZelPoint2d c = r.center;
	float w = r.size.x, h = r.size.y;

	ZelTransform groupTransform = placement;
	groupTransform.translation =
		ZelPoint3d_make(placement.translation.x - c.x, placement.translation.y - c.y, 0);

	float x = c.x, y = c.y;
	if (anchor.horizontalAlignment == ZelHorizontalAlignment_Left)
		x = c.x + w / 2;
	else if (anchor.horizontalAlignment == ZelHorizontalAlignment_Right)
		x = c.x - w / 2;
	// y points up, so a top anchor lowers the layer: with height 1 around 0 it moves to -0.5 and
	// its top edge lies at 0.
	if (anchor.verticalAlignment == ZelVerticalAlignment_Top)
		y = c.y - h / 2;
	else if (anchor.verticalAlignment == ZelVerticalAlignment_Bottom)
		y = c.y + h / 2;
	layer.sceneObject.transform.translation = ZelPoint3d_make(x, y, 0);

	// The substitute keeps a null pointer away from %s, so an unnamed layer's child is called
	// "(null) (Child)".
	char *childName = ZelText_format("%s (Child)", layer.sceneObject.name ? layer.sceneObject.name : "(null)");
	layer.sceneObject.name = ZelText_make(childName);
	free(childName);

	ZelSceneObject group = ZelSceneObject_makeGroup(ZelListCreate_ZelSceneObject(), groupTransform);
	ZelListAppendValue_ZelSceneObject(group.childObjects, layer.sceneObject);
	return wrap(group);
}

ZelRectangle ZelLayer_getBoundingRectangle(ZelLayer layer, ZelInteger viewportWidth, ZelInteger viewportHeight,
										   float backingScaleFactor)
{
	return boundsOf(layer.sceneObject, viewportWidth, viewportHeight, backingScaleFactor);
}

bool ZelLayer_isPopulated(ZelLayer layer)
{
	return ZelSceneObject_isPopulated(layer.sceneObject);
}

ZelLayer ZelLayer_makeFromJson(json_object *js)
{
	return wrap(ZelSceneObject_makeFromJson(js));
}

json_object *ZelLayer_getJson(ZelLayer layer)
{
	return ZelSceneObject_getJson(layer.sceneObject);
}

char *ZelLayer_getSummary(ZelLayer layer)
{
	return ZelSceneObject_getSummary(layer.sceneObject);
}

ZEL_TYPE_STRING_MEMBERS(ZelLayer)

void ZelLayer_retain(ZelLayer layer)
{
	// The struct has no count of its own, so copies of a layer share the scene object's counts,
	// and every retain needs its matching release.
	ZelSceneObject_retain(layer.sceneObject);
}

void ZelLayer_release(ZelLayer layer)
{
	ZelSceneObject_release(layer.sceneObject);
}

} // extern "C"

// Unlike ZelLayer_makeFromJson, the result already carries a reference, which the caller has to
// release once.
ZelLayer zel::retainLayerFromJson(json_object *js)
{
	return wrap(zel::retainSceneObjectFromJson(js));
}
