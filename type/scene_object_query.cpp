/* Questions about a scene tree: objects found by name or kind with their ancestors, the camera to
 * render with and the lights with their world placement (or the default lighting), whether a tree
 * holds anything, and its bounds, from which a tree is centred or scaled to unit size. Every walk is
 * depth first, an object before its children, from the identity matrix at the root. */
#include "type/scene_object.h"

#include "type/list/list.h"

#include <cmath>
#include <cstring>

namespace
{
/* The object's own transform first, then its parent's world matrix. */
void worldMatrixOf(const ZelSceneObject &object, const float *parentWorld, float *world)
{
	float own[16];
	ZelTransform_getMatrix(object.transform, own);
	ZelTransform_multiplyMatrices4x4(own, parentWorld, world);
}

struct Identity
{
	float matrix[16];
	Identity() { ZelTransform_getMatrix(ZelTransform_makeIdentity(), matrix); }
};

// On success ancestors has gained the path from the root down to the match's parent: finding C in
// A > B > C adds A, B. On failure it is as it was passed in, and found is not written.
template <typename Match>
bool findMatching(ZelSceneObject object, const Match &match, ZelList_ZelSceneObject ancestors,
				  ZelSceneObject *found)
{
	// Tested before the append below, so a match is not listed among its own ancestors.
	if (match(object))
	{
		*found = object;
		return true;
	}
	ZelListAppendValue_ZelSceneObject(ancestors, object);
	uint64_t count = ZelListGetCount_ZelSceneObject(object.childObjects);
	// Returning from inside the loop skips the removal below on purpose: this object is then part
	// of the path.
	for (uint64_t i = 1; i <= count; ++i)
		if (findMatching(ZelListGetValue_ZelSceneObject(object.childObjects, i), match, ancestors, found))
			return true;
	ZelListRemoveLastValue_ZelSceneObject(ancestors);
	return false;
}

bool isCamera(ZelSceneObjectSubType type)
{
	// Relies on the camera kinds having consecutive values with no other kind between them.
	return type >= ZelSceneObjectSubType_PerspectiveCamera && type <= ZelSceneObjectSubType_FisheyeCamera;
}

bool ZelSceneObject_findCameraInternal(ZelSceneObject object, ZelText name, ZelSceneObject *found,
									   const float *parentWorld)
{
	// Each call has its own matrix, so the parent's stays unchanged for the siblings still to be
	// visited.
	float world[16];
	worldMatrixOf(object, parentWorld, world);
	// A null name accepts the first camera met. Otherwise part of the name is enough, with case
	// respected: "left" finds "cam left". A camera that fails the test still has its children
	// searched.
	if (isCamera(object.type) && (!name || (object.name && strstr(object.name, name))))
	{
		*found = object;
		// Changes the returned copy, not the tree. The caller gets the camera's placement in the
		// world and needs no ancestors to use it.
		found->transform = ZelTransform_makeFromMatrix4x4(world);
		return true;
	}
	uint64_t count = ZelListGetCount_ZelSceneObject(object.childObjects);
	for (uint64_t i = 1; i <= count; ++i)
		if (ZelSceneObject_findCameraInternal(ZelListGetValue_ZelSceneObject(object.childObjects, i), name, found,
											  world))
			return true;
	return false;
}

struct Lights
{
	ZelList_ZelColor ambientColors;
	// Points at the caller's float, which collects the sum of the ambient brightnesses: 0.2 and
	// 0.3 give 0.5, while the colors are averaged.
	float *ambientBrightness;
	ZelList_ZelSceneObject pointLights;
	ZelList_ZelSceneObject spotLights;
};

/* A light's children are not searched. */
void ZelSceneObject_findLightsRecursive(ZelSceneObject object, const float *parentWorld, Lights &lights)
{
	float world[16];
	switch (object.type)
	{
	case ZelSceneObjectSubType_SpotLight:
	case ZelSceneObjectSubType_PointLight:
	{
		worldMatrixOf(object, parentWorld, world);
		// A copy carries the world placement, so the lists can be used without the tree and the
		// tree keeps its local transforms.
		ZelSceneObject placed = object;
		placed.transform = ZelTransform_makeFromMatrix4x4(world);
		ZelListAppendValue_ZelSceneObject(
			object.type == ZelSceneObjectSubType_SpotLight ? lights.spotLights : lights.pointLights, placed);
		return;
	}
	case ZelSceneObjectSubType_AmbientLight:
		ZelListAppendValue_ZelColor(lights.ambientColors, object.lightColor);
		*lights.ambientBrightness += object.lightBrightness;
		return;
	default:
		// Leaves before the matrix work when there is nothing below.
		if (!object.childObjects)
			return;
		worldMatrixOf(object, parentWorld, world);
		uint64_t count = ZelListGetCount_ZelSceneObject(object.childObjects);
		for (uint64_t i = 1; i <= count; ++i)
			ZelSceneObject_findLightsRecursive(ZelListGetValue_ZelSceneObject(object.childObjects, i), world, lights);
	}
}

// Writes box just when it returns true; after false the caller must not read it.
bool ZelSceneObject_boundsRecursive(ZelSceneObject object, ZelBox *box, const float *parentWorld)
{
	float world[16];
	worldMatrixOf(object, parentWorld, world);
	bool found = ZelSceneObject_meshBounds(object, box, world);
	uint64_t count = ZelListGetCount_ZelSceneObject(object.childObjects);
	for (uint64_t i = 1; i <= count; ++i)
	{
		// Left unset until the child reports bounds. The first box found is taken whole and not
		// merged with a zero box: a lone child spanning 4 to 6 would otherwise stretch the result
		// to 0 to 6.
		ZelBox childBox;
		if (!ZelSceneObject_boundsRecursive(ZelListGetValue_ZelSceneObject(object.childObjects, i), &childBox, world))
			continue;
		*box = found ? ZelBox_encapsulate(*box, childBox) : childBox;
		found = true;
	}
	return found;
}
} // namespace

extern "C" {

bool ZelSceneObject_find(ZelSceneObject object, ZelText name, ZelList_ZelSceneObject ancestors,
						 ZelSceneObject *foundObject)
{
	// The whole name must be equal here, unlike the partial match in ZelSceneObject_findCamera.
	return findMatching(
		object, [name](const ZelSceneObject &o) { return ZelText_areEqual(o.name, name); }, ancestors, foundObject);
}

bool ZelSceneObject_findWithType(ZelSceneObject object, ZelSceneObjectSubType type,
								 ZelList_ZelSceneObject ancestors, ZelSceneObject *foundObject)
{
	return findMatching(
		object, [type](const ZelSceneObject &o) { return o.type == type; }, ancestors, foundObject);
}

bool ZelSceneObject_findCamera(ZelSceneObject object, ZelText name, ZelSceneObject *foundCamera)
{
	// The temporary Identity lives until the end of this full expression, so its matrix stays
	// valid for the whole walk.
	return ZelSceneObject_findCameraInternal(object, name, foundCamera, Identity().matrix);
}

// The two lists are handed over without being retained, so the caller must retain them to keep
// them.
void ZelSceneObject_findLights(ZelSceneObject object, ZelColor *ambientColor, float *ambientBrightness,
							   ZelList_ZelSceneObject *pointLights, ZelList_ZelSceneObject *spotLights)
{
	Lights lights{ZelListCreate_ZelColor(), ambientBrightness, ZelListCreate_ZelSceneObject(),
				  ZelListCreate_ZelSceneObject()};
	// This list is used just inside this function, so it is retained here and released once the
	// average has been taken.
	ZelList_ZelColor_retain(lights.ambientColors);
	*ambientBrightness = 0;
	ZelSceneObject_findLightsRecursive(object, Identity().matrix, lights);

	// One light of any kind turns the default lighting off. A tree with just a point light
	// therefore keeps an ambient brightness of 0.
	if (!ZelListGetCount_ZelColor(lights.ambientColors) && !ZelListGetCount_ZelSceneObject(lights.pointLights) &&
		!ZelListGetCount_ZelSceneObject(lights.spotLights))
	{
		const ZelColor white = {1, 1, 1, 1};
		const struct
		{
			float brightness;
			ZelPoint3d position;
			float sharpness;
		} defaults[] = {
			{0.7f, {-1, 1, 1}, 0.5f},
			{0.2f, {0.5f, 0, 1}, 0},
			{0.15f, {1, 0.75f, -0.5f}, 0},
		};
		*ambientColor = white;
		*ambientBrightness = 0.05f;
		// The defaults go into the same point light list, each with range 5; the spotlight list
		// stays empty.
		for (const auto &light : defaults)
			ZelListAppendValue_ZelSceneObject(
				lights.pointLights,
				ZelSceneObject_makePointLight(white, light.brightness, light.position, 5, light.sharpness));
	}
	else
		*ambientColor = ZelColor_average(lights.ambientColors);

	ZelList_ZelColor_release(lights.ambientColors);
	*pointLights = lights.pointLights;
	*spotLights = lights.spotLights;
}

bool ZelSceneObject_isPopulated(ZelSceneObject object)
{
	// Any kind but empty counts, even a group without children. An empty object counts only
	// through something below it.
	if (object.type != ZelSceneObjectSubType_Empty)
		return true;
	uint64_t count = ZelListGetCount_ZelSceneObject(object.childObjects);
	for (uint64_t i = 1; i <= count; ++i)
		if (ZelSceneObject_isPopulated(ZelListGetValue_ZelSceneObject(object.childObjects, i)))
			return true;
	return false;
}

// Covers this object alone, without its children. Returns false and leaves box alone when there
// are no vertices.
bool ZelSceneObject_meshBounds(ZelSceneObject object, ZelBox *box, const float *worldMatrix)
{
	if (!ZelSceneObject_getVertexCount(object))
		return false;
	if (object.isRealSize)
	{
		// Drawn at its image's pixel size whatever its scale: only its position is known here.
		*box = ZelBox_make(ZelPoint3d_make(worldMatrix[12], worldMatrix[13], worldMatrix[14]),
						   ZelPoint3d_make(0, 0, 0));
		return true;
	}
	*box = ZelMesh_bounds(object.mesh, worldMatrix);
	// Scales the size about the box's center, which stays put: size 2 with an objectScale of 1.5
	// becomes 3.
	if (object.shader)
		box->size = ZelPoint3d_multiply(box->size, object.shader->objectScale);
	return true;
}

// The object's own transform is included, so the box is in its parent's space. A tree without
// vertices gives a zero box at the origin.
ZelBox ZelSceneObject_bounds(ZelSceneObject object)
{
	ZelBox box;
	if (!ZelSceneObject_boundsRecursive(object, &box, Identity().matrix))
		box = ZelBox_make(ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0));
	return box;
}

void ZelSceneObject_center(ZelSceneObject *object)
{
	ZelBox box = ZelSceneObject_bounds(*object);
	// Translation and box center are both in the parent's space, so they can be subtracted:
	// translation 5 with center 7 gives -2, which moves the center to 0.
	object->transform.translation = ZelPoint3d_subtract(object->transform.translation, box.center);
}

void ZelSceneObject_normalize(ZelSceneObject *object)
{
	ZelBox box = ZelSceneObject_bounds(*object);
	float largest = (float)std::fmax(std::fmax((double)box.size.x, (double)box.size.y), (double)box.size.z);
	// Stops before dividing by a zero or tiny size. Written as a negated comparison so that a NaN
	// size also returns and leaves the object unchanged.
	if (!(std::fabs(largest) >= 0.00001f))
		return;
	float factor = (float)(1. / largest);
	object->transform.scale = ZelPoint3d_multiply(object->transform.scale, factor);
	// Scaling the translation too shrinks the whole about the parent's origin: size 4 with center
	// 8 becomes size 1 with center 2. A centered object therefore stays centered.
	object->transform.translation = ZelPoint3d_multiply(object->transform.translation, factor);
}

} // extern "C"
