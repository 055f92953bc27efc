/* Rendered layers: finding layers by name in the rendered scene, carrying their corners and points
 * through the chain of transforms into scene coordinates and back, their rectangles and hit tests,
 * and the type interface. */
#include "type/rendered_layers.h"

#include "type/image_text.h"
#include "type/real.h"
#include "type/shader.h"
#include "type/transform.h"
#include "type/type.h"
#include "type/list/list.h"

#include "platform/heap/ZelHeap.h"

#include <cmath>
#include <cstdlib>
#include <limits>

// Works out where layers lie by multiplying transform matrices and sending the first four mesh
// positions through the product. Queries about one layer take its ancestor list, as filled by the
// name search, and build the whole chain at once; the rectangle and hit-test queries walk down the
// children and hand each level its parent's composite matrix. Both ways meet in the same placing
// step, where text and real-size images leave the matrix path and keep their pixel size. An
// ancestor list must belong to the very object it is used with, or the chain describes another
// place.
ZEL_MODULE_DETAILS(ZelRenderedLayers,
	"{ \"title\" : \"Rendered Layers\", \"description\" : \"A set of layers, transformed to their final "
	"positions for rendering\", \"keywords\" : [ ], \"version\" : \"1.0.0\", \"dependencies\" : [ "
	"\"ZelLayer\", \"ZelImageText\", \"ZelSceneObject\", \"ZelWindowReference\", "
	"\"ZelList_ZelSceneObject\" ] }")

namespace
{
const ZelPoint3d origin = {0, 0, 0};

// A text object whose text is null does not count as text, so it is treated like a shader-drawn
// layer.
bool isText(ZelSceneObject object)
{
	return object.type == ZelSceneObjectSubType_Text && object.text;
}

void matrixOf(ZelSceneObject object, float *m)
{
	ZelTransform_getMatrix(object.transform, m);
}

/* The target's own transform followed by its ancestors', the parent's first. */
void chainMatrix(ZelList_ZelSceneObject ancestors, ZelSceneObject target, float *m)
{
	matrixOf(target, m);
	// Lists count from 1 and the parent is last, so the loop runs down and an empty list skips it.
	// For ancestors root R and parent P, the target's T grows to T·P and then T·P·R. m is operand
	// and result at once, so the multiplication must allow that.
	for (uint64_t i = ZelListGetCount_ZelSceneObject(ancestors); i >= 1; --i)
	{
		float a[16];
		matrixOf(ZelListGetValue_ZelSceneObject(ancestors, i), a);
		ZelTransform_multiplyMatrices4x4(m, a, m);
	}
}

/* Text and real-size images are drawn at their pixel size: the scene units of one unit of their
 * corners. False for every other target. */
bool pixelScale(const ZelRenderedLayers &rl, ZelSceneObject target, float *sx, float *sy)
{
	if (isText(target))
	{
		// A size of (0, 0) still returns true below: the corners of an empty text then collapse
		// onto its center instead of going through the matrix.
		ZelPoint2d size = ZelRenderedLayers_getTextSize(rl, target.text, target.font, true);
		*sx = size.x;
		*sy = size.y;
		return true;
	}
	if (!target.isRealSize || !target.shader)
		return false;
	ZelImage image = ZelShader_getUniform_ZelImage(target.shader, "texture");
	if (!image)
		return false;
	// The viewport is 2 units wide, so a 200 by 100 image in an 800 pixel wide viewport gets 2 *
	// 200 / 800 = 0.5, and the height follows from the image's proportions as 0.25.
	float w = float(image->pixelsWide), h = float(image->pixelsHigh);
	*sx = 2 * w / float(rl.pixelsWide);
	*sy = *sx * h / w;
	if (target.preservePhysicalSize)
	{
		// An image with scale factor 1 on a display with backing scale 2 is doubled, so it covers
		// the same number of points as it would at scale 1.
		float k = rl.backingScaleFactor / image->scaleFactor;
		*sx *= k;
		*sy *= k;
	}
	return true;
}

/* The point through the matrix; the corners too, unless the target keeps its pixel size, whose
 * corners are scaled and put around the transformed point instead. */
void place(const ZelRenderedLayers &rl, const float *m, ZelSceneObject target, ZelPoint3d *point,
		   ZelPoint3d *corners)
{
	*point = ZelTransform_transformPoint(m, *point);
	// The point is already transformed here, which the corner step below relies on, since it
	// offsets pixel-size corners from it.
	if (!corners)
		return;
	float sx = 1, sy = 1;
	bool keepsPixelSize = pixelScale(rl, target, &sx, &sy);
	// Rotation and scale in the chain move a pixel-size layer's center but neither turn nor resize
	// its corners. Corner (-0.5, 0.5) with scales 0.5 and 0.25 around (0.1, 0) lands at (-0.15,
	// 0.125).
	for (int i = 0; i < 4; ++i)
		corners[i] = keepsPixelSize ? ZelPoint3d_make(corners[i].x * sx + point->x, corners[i].y * sy + point->y,
													  corners[i].z)
									: ZelTransform_transformPoint(m, corners[i]);
}

/* The target's corners scaled to its visible shape; false when it has none to show. */
bool shapeCorners(ZelSceneObject target, ZelPoint3d *corners)
{
	if (!ZelRenderedLayers_getLayerCorners(target, corners))
		return false;
	bool text = isText(target);
	if (!target.shader && !text)
		return false;
	// Text gets its size later from pixelScale and may have no shader, so objectScale is applied
	// to other layers alone.
	if (!text)
		for (int i = 0; i < 4; ++i)
		{
			corners[i].x *= target.shader->objectScale;
			corners[i].y *= target.shader->objectScale;
		}
	return true;
}

void flatten(const ZelPoint3d &center3, const ZelPoint3d *corners3, ZelPoint2d *center, ZelPoint2d *corners)
{
	*center = ZelPoint2d_make(center3.x, center3.y);
	for (int i = 0; i < 4; ++i)
		corners[i] = ZelPoint2d_make(corners3[i].x, corners3[i].y);
}

/* Inside triangle (a, b, c), edges included; a not-a-number comparison is outside. */
bool isPointInTriangle(ZelPoint2d a, ZelPoint2d b, ZelPoint2d c, ZelPoint2d p)
{
	// The area is signed, and the numerators of s and t change sign with it, so both windings
	// work. s and t are the weights of b and c: for (0, 0), (1, 0), (0, 1) and the point (0.25,
	// 0.25) both are 0.25, and the sum 0.5 is inside. An area of 0 makes them infinite or
	// not-a-number, so a collapsed triangle is never hit.
	float area = 0.5f * (-b.y * c.x + a.y * (c.x - b.x) + a.x * (b.y - c.y) + b.x * c.y);
	float s = (a.y * c.x - a.x * c.y + (c.y - a.y) * p.x + (a.x - c.x) * p.y) / (2 * area);
	float t = (a.x * b.y - a.y * b.x + (a.y - b.y) * p.x + (b.x - a.x) * p.y) / (2 * area);
	return s >= 0 && t >= 0 && s + t <= 1;
}

char *summaryText(char *text)
{
	// Replaces a null summary with an allocated empty text, so the caller can print and free the
	// result without a check.
	return text ? text : ZelText_format("%s", "");
}

/* How the root and the window are read decides whether they come retained. */
ZelRenderedLayers readRenderedLayers(json_object *js, ZelSceneObject (*readRoot)(json_object *),
									 ZelWindowReference (*readWindow)(json_object *))
{
	// These values stand for keys absent from the JSON: an empty scene, no pixels, no window and a
	// scale of 1.
	ZelSceneObject root = ZelSceneObject_makeEmpty();
	uint64_t pixelsWide = 0, pixelsHigh = 0;
	ZelWindowReference window = nullptr;
	float backingScaleFactor = 1.0f;
	json_object *o;
	if (json_object_object_get_ex(js, "rootSceneObject", &o))
		root = readRoot(o);
	if (json_object_object_get_ex(js, "pixelsWide", &o))
		pixelsWide = json_object_get_uint64(o);
	if (json_object_object_get_ex(js, "pixelsHigh", &o))
		pixelsHigh = json_object_get_uint64(o);
	if (json_object_object_get_ex(js, "window", &o))
		window = readWindow(o);
	if (json_object_object_get_ex(js, "backingScaleFactor", &o))
		backingScaleFactor = float(ZelReal_makeFromJson(o));
	return ZelRenderedLayers_makeWithWindow(root, pixelsWide, pixelsHigh, backingScaleFactor, window);
}
} // namespace

// The retaining readers take the references while the members are read. The caller gives both back
// with ZelRenderedLayers_release.
ZelRenderedLayers zel::retainRenderedLayersFromJson(json_object *js)
{
	// A root absent from the JSON is the empty object, which holds nothing to retain.
	return readRenderedLayers(js, zel::retainSceneObjectFromJson, zel::retainWindowFromJson);
}

extern "C" {

ZelRenderedLayers ZelRenderedLayers_make(ZelSceneObject rootSceneObject, uint64_t pixelsWide, uint64_t pixelsHigh,
										 float backingScaleFactor)
{
	return ZelRenderedLayers_makeWithWindow(rootSceneObject, pixelsWide, pixelsHigh, backingScaleFactor, nullptr);
}

ZelRenderedLayers ZelRenderedLayers_makeWithWindow(ZelSceneObject rootSceneObject, uint64_t pixelsWide,
												   uint64_t pixelsHigh, float backingScaleFactor,
												   ZelWindowReference window)
{
	ZelRenderedLayers rl = {rootSceneObject, pixelsWide, pixelsHigh, backingScaleFactor, window};
	return rl;
}

ZelRenderedLayers ZelRenderedLayers_makeEmpty(void)
{
	return ZelRenderedLayers_make(ZelSceneObject_makeEmpty(), 0, 0, 1.0f);
}

bool ZelRenderedLayers_findLayer(ZelRenderedLayers renderedLayers, ZelText layerName,
								 ZelList_ZelSceneObject ancestors, ZelSceneObject *foundObject)
{
	return ZelSceneObject_find(renderedLayers.rootSceneObject, layerName, ancestors, foundObject);
}

void ZelRenderedLayers_applyTransforms(ZelRenderedLayers renderedLayers, ZelList_ZelSceneObject ancestors,
									   ZelSceneObject targetObject, ZelPoint3d *point, ZelPoint3d *corners)
{
	float m[16];
	chainMatrix(ancestors, targetObject, m);
	place(renderedLayers, m, targetObject, point, corners);
}

ZelPoint2d ZelRenderedLayers_getTextSize(ZelRenderedLayers renderedLayers, ZelText text, ZelFont font,
										 bool includeTrailingWhiteSpace)
{
	if (!renderedLayers.pixelsWide || !renderedLayers.pixelsHigh)
		return ZelPoint2d_make(0, 0);
	ZelRectangle r = ZelImage_getTextRectangle(text, font, includeTrailingWhiteSpace);
	float w = r.size.x * renderedLayers.backingScaleFactor;
	float h = r.size.y * renderedLayers.backingScaleFactor;
	// A text without characters has no size, rather than a height of 0 / 0.
	if (w == 0)
		return ZelPoint2d_make(0, 0);
	// The text rectangle is in points, so it was scaled to pixels first: 100 by 20 points at scale
	// 2 is 200 by 40 pixels, and in an 800 pixel wide viewport 0.5 by 0.1 units. Height is derived
	// from width because both axes share one unit.
	float width = w / float(renderedLayers.pixelsWide) * 2;
	return ZelPoint2d_make(width, width * (h / w));
}

bool ZelRenderedLayers_getLayerCorners(ZelSceneObject object, ZelPoint3d corners[4])
{
	// Only positions held in memory count: nothing is read back from the GPU here.
	if (!object.mesh || !object.mesh->submeshCount)
		return false;
	const ZelSubmesh &submesh = object.mesh->submeshes[0];
	// Tested before anything is written, so corners stays untouched on failure.
	if (submesh.vertexCount < 4 || !submesh.positions)
		return false;
	for (int i = 0; i < 4; ++i)
		corners[i] = ZelPoint3d_make(submesh.positions[i].x, submesh.positions[i].y, 0);
	return true;
}

bool ZelRenderedLayers_getTransformedLayer(ZelRenderedLayers renderedLayers, ZelList_ZelSceneObject ancestors,
										   ZelSceneObject targetObject, ZelPoint2d *center, ZelPoint2d corners[4])
{
	// The work is done on local corners, and the caller's output is written after the last step
	// that can fail.
	ZelPoint3d corners3[4];
	if (!shapeCorners(targetObject, corners3))
		return false;
	ZelPoint3d center3 = origin;
	ZelRenderedLayers_applyTransforms(renderedLayers, ancestors, targetObject, &center3, corners3);
	flatten(center3, corners3, center, corners);
	return true;
}

bool ZelRenderedLayers_getTransformedPoint(ZelRenderedLayers renderedLayers, ZelList_ZelSceneObject ancestors,
										   ZelSceneObject targetObject, ZelPoint2d point, ZelPoint2d *transformedPoint)
{
	if (!targetObject.shader)
		return false;
	float scale = targetObject.shader->objectScale;
	// objectScale comes before the matrix, in the same order as for the corners in shapeCorners.
	ZelPoint3d p = ZelPoint3d_make(point.x * scale, point.y * scale, 0);
	// Without corners, place applies just the matrix; the pixel-size handling of text and
	// real-size images does not take part.
	ZelRenderedLayers_applyTransforms(renderedLayers, ancestors, targetObject, &p, nullptr);
	*transformedPoint = ZelPoint2d_make(p.x, p.y);
	return true;
}

bool ZelRenderedLayers_getInverseTransformedPoint(ZelRenderedLayers renderedLayers,
												  ZelList_ZelSceneObject ancestors, ZelSceneObject targetObject,
												  ZelPoint2d point, ZelPoint2d *inverseTransformedPoint)
{
	// The exact inverse of the forward queries' chain, so a point goes there and back.
	float m[16];
	chainMatrix(ancestors, targetObject, m);
	ZelTransform_invertMatrix4x4(m, m);
	ZelPoint3d p = ZelTransform_transformPoint(m, ZelPoint3d_make(point.x, point.y, 0));
	// Undoes the forward steps in reverse order: the matrix first, then the scale. With
	// objectScale 2, 0.5 went into the matrix as 1, so the 1 that comes back is halved.
	if (targetObject.shader)
	{
		p.x /= targetObject.shader->objectScale;
		p.y /= targetObject.shader->objectScale;
	}
	*inverseTransformedPoint = ZelPoint2d_make(p.x, p.y);
	return true;
}

bool ZelRenderedLayers_getTransformedLayer2(ZelRenderedLayers renderedLayers, const float *compositeMatrix,
											ZelSceneObject targetObject, ZelPoint2d *center, ZelPoint2d corners[4])
{
	ZelPoint3d corners3[4];
	if (!shapeCorners(targetObject, corners3))
		return false;
	ZelPoint3d center3 = origin;
	// The matrix is used as it is, so the caller must have multiplied in the target's own
	// transform already.
	place(renderedLayers, compositeMatrix, targetObject, &center3, corners3);
	flatten(center3, corners3, center, corners);
	return true;
}

ZelRectangle ZelRenderedLayers_getBoundingBox(const ZelPoint2d points[4])
{
	const float inf = std::numeric_limits<float>::infinity();
	// The bounds start inverted, so the first real coordinate replaces both ends. Two plain tests
	// per axis, not an else, let one point set the minimum and the maximum.
	float minX = inf, minY = inf, maxX = -inf, maxY = -inf;
	for (int i = 0; i < 4; ++i)
	{
		if (points[i].x < minX)
			minX = points[i].x;
		if (points[i].x > maxX)
			maxX = points[i].x;
		if (points[i].y < minY)
			minY = points[i].y;
		if (points[i].y > maxY)
			maxY = points[i].y;
	}
	float width = maxX - minX, height = maxY - minY;
	// The middle is computed in double and rounded once: x from -0.5 to 0.25 has width 0.75 and
	// center -0.125.
	return ZelRectangle_make(float(double(minX) + double(width) / 2), float(double(minY) + double(height) / 2),
							 width, height);
}

bool ZelRenderedLayers_getRectRecursive(ZelRenderedLayers renderedLayers, const float *parentMatrix,
										ZelSceneObject object, ZelRectangle *rectangle, bool hasValue)
{
	float c[16];
	matrixOf(object, c);
	// Own transform first, then the parent's composite, the same order as chainMatrix; c is then
	// the parent matrix for the children.
	ZelTransform_multiplyMatrices4x4(c, parentMatrix, c);
	// The result tells whether rectangle holds a value, not whether this object added one, so it
	// is true whenever hasValue was.
	bool found = hasValue;
	ZelPoint2d center, corners[4];
	if (ZelRenderedLayers_getTransformedLayer2(renderedLayers, c, object, &center, corners))
	{
		// While hasValue is false the rectangle may be uninitialized, so the first shape replaces
		// it and is not merged with it.
		ZelRectangle b = ZelRenderedLayers_getBoundingBox(corners);
		*rectangle = hasValue ? ZelPoint2d_rectangleUnion(rectangle->center, rectangle->size, b.center, b.size) : b;
		found = true;
	}
	// Children are visited even if the object has no shape itself, so a plain group still gets the
	// bounds of its contents.
	uint64_t count = ZelListGetCount_ZelSceneObject(object.childObjects);
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelSceneObject child = ZelListGetValue_ZelSceneObject(object.childObjects, i);
		// Passing found rather than hasValue makes later siblings extend the rectangle instead of
		// overwriting it.
		if (ZelRenderedLayers_getRectRecursive(renderedLayers, c, child, rectangle, found))
			found = true;
	}
	return found;
}

bool ZelRenderedLayers_getRect(ZelRenderedLayers renderedLayers, ZelLayer layer, ZelRectangle *rectangle)
{
	// Starting from the identity means that transforms above the layer's own scene object do not
	// enter the result.
	float identity[16];
	ZelTransform_getMatrix(ZelTransform_makeIdentity(), identity);
	return ZelRenderedLayers_getRectRecursive(renderedLayers, identity, layer.sceneObject, rectangle, false);
}

bool ZelRenderedLayers_isPointInQuad(const ZelPoint2d corners[4], ZelPoint2d point)
{
	// The two triangles share the diagonal from bottom-right to top-left. As edges count as
	// inside, no gap opens along it.
	return isPointInTriangle(corners[0], corners[1], corners[2], point) ||
		   isPointInTriangle(corners[3], corners[2], corners[1], point);
}

bool ZelRenderedLayers_isPointInLayerRecursive(ZelRenderedLayers renderedLayers, const float *parentMatrix,
											   ZelSceneObject object, ZelPoint2d point)
{
	float c[16];
	matrixOf(object, c);
	ZelTransform_multiplyMatrices4x4(c, parentMatrix, c);
	ZelPoint2d center, corners[4];
	// The quad test runs after the corners have been filled, which the && guarantees. The first
	// hit ends the search through the tree.
	if (ZelRenderedLayers_getTransformedLayer2(renderedLayers, c, object, &center, corners) &&
		ZelRenderedLayers_isPointInQuad(corners, point))
		return true;
	uint64_t count = ZelListGetCount_ZelSceneObject(object.childObjects);
	for (uint64_t i = 1; i <= count; ++i)
		if (ZelRenderedLayers_isPointInLayerRecursive(renderedLayers, c,
													  ZelListGetValue_ZelSceneObject(object.childObjects, i), point))
			return true;
	return false;
}

bool ZelRenderedLayers_isPointInLayer(ZelRenderedLayers renderedLayers, ZelText layerName, ZelPoint2d point)
{
	// For 800 by 400 pixels this is 0.5, so y may run from -0.5 to 0.5. The early return comes
	// before the list is created and has nothing to release.
	float aspect = float(double(renderedLayers.pixelsHigh) / double(renderedLayers.pixelsWide));
	if (point.x < -1 || point.x > 1 || point.y < -aspect || point.y > aspect)
		return false;

	ZelList_ZelSceneObject ancestors = ZelListCreate_ZelSceneObject();
	// This reference is given back at the end; the code between has no return, so the release is
	// reached on a miss too.
	ZelList_ZelSceneObject_retain(ancestors);
	ZelSceneObject found;
	bool hit = false;
	if (ZelRenderedLayers_findLayer(renderedLayers, layerName, ancestors, &found))
	{
		float m[16];
		ZelTransform_getMatrix(ZelTransform_makeIdentity(), m);
		uint64_t count = ZelListGetCount_ZelSceneObject(ancestors);
		// Runs from the root down and multiplies each deeper transform on the left: R, then P·R.
		// The found object's own transform is left out because the recursive test adds it; putting
		// it in here would apply it twice.
		for (uint64_t i = 1; i <= count; ++i)
		{
			float a[16];
			matrixOf(ZelListGetValue_ZelSceneObject(ancestors, i), a);
			ZelTransform_multiplyMatrices4x4(a, m, m);
		}
		hit = ZelRenderedLayers_isPointInLayerRecursive(renderedLayers, m, found, point);
	}
	ZelList_ZelSceneObject_release(ancestors);
	return hit;
}

ZelRenderedLayers ZelRenderedLayers_makeFromJson(json_object *js)
{
	// With the plain readers the value is not retained for the caller, who retains it to keep it.
	return readRenderedLayers(js, ZelSceneObject_makeFromJson, ZelWindowReference_makeFromJson);
}

json_object *ZelRenderedLayers_getJson(ZelRenderedLayers renderedLayers)
{
	json_object *js = json_object_new_object();
	// json_object_object_add takes over each new value, so releasing js frees them too. The keys
	// must match those in readRenderedLayers.
	json_object_object_add(js, "rootSceneObject", ZelSceneObject_getJson(renderedLayers.rootSceneObject));
	json_object_object_add(js, "pixelsWide", json_object_new_uint64(renderedLayers.pixelsWide));
	json_object_object_add(js, "pixelsHigh", json_object_new_uint64(renderedLayers.pixelsHigh));
	json_object_object_add(js, "window", ZelWindowReference_getJson(renderedLayers.window));
	json_object_object_add(js, "backingScaleFactor", ZelReal_getJson(double(renderedLayers.backingScaleFactor)));
	return js;
}

char *ZelRenderedLayers_getSummary(ZelRenderedLayers renderedLayers)
{
	char *window = summaryText(ZelWindowReference_getSummary(renderedLayers.window));
	char *root = summaryText(ZelSceneObject_getSummary(renderedLayers.rootSceneObject));
	// The casts match %lu where uint64_t is a different type. Both parts are copied into the new
	// text, so they can be freed afterwards, while the summary goes to the caller.
	char *summary = ZelText_format("%lux%lu<br>%s<br>%s", (unsigned long)renderedLayers.pixelsWide,
								   (unsigned long)renderedLayers.pixelsHigh, window, root);
	free(window);
	free(root);
	return summary;
}

ZEL_TYPE_STRING_MEMBERS(ZelRenderedLayers)

void ZelRenderedLayers_retain(ZelRenderedLayers renderedLayers)
{
	// Retain and release must cover the same two members, the root and the window; the other
	// fields are plain numbers.
	ZelSceneObject_retain(renderedLayers.rootSceneObject);
	ZelWindowReference_retain(renderedLayers.window);
}

void ZelRenderedLayers_release(ZelRenderedLayers renderedLayers)
{
	ZelSceneObject_release(renderedLayers.rootSceneObject);
	ZelWindowReference_release(renderedLayers.window);
}

} // extern "C"
