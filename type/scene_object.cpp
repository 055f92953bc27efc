/* Scene objects: the makers of every kind with their defaults, deep copies, the two tree walks
 * (visit reads, apply changes in place with world matrices) and the setters built on them, counts
 * and reference counting. JSON and summaries are in scene_object_json.cpp, searches and bounds in
 * scene_object_query.cpp. */
#include "type/scene_object.h"

#include "type/list/list.h"
#include "type/type.h"

#include "platform/heap/ZelHeap.h"

#include <cmath>

// Builds scene objects as plain structs and walks the trees they form through their child lists.
// The makers start from one empty object and fill in what their kind needs, so a field a maker
// leaves alone keeps its empty value. Changes to a tree go through one recursive walk that hands a
// callback a pointer to each object with its world matrix, then stores each changed child back
// into its parent's list. Handles are copied between structs without counting; only the retain and
// release functions at the end count an object's own handles, so a holder calls them in pairs.
ZEL_MODULE_DETAILS(ZelSceneObject,
	"{ \"title\" : \"Scene Object\", \"description\" : \"A 3D Object: visible (mesh), or virtual (group, light, "
	"camera).\", \"keywords\" : [ ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelBlendMode\", "
	"\"ZelBoolean\", \"ZelFont\", \"ZelMesh\", \"ZelPoint3d\", \"ZelShader\", \"ZelText\", \"ZelTransform\", "
	"\"ZelList_ZelImage\", \"ZelList_ZelSceneObject\" ] }")

namespace
{
// Applied only in quadOf, where callers' rotations come in degrees; rotations passed straight to
// ZelTransform_makeEuler elsewhere are already in radians.
const float degreesToRadians = (float)(M_PI / 180);
const ZelPoint3d unitScale = {1, 1, 1};
const ZelPoint3d noRotation = {0, 0, 0};

// The size is carried by the transform, not the mesh: a width of 4 and a height of 2 become the
// scale (4, 2, 1). The two quad makers differ only in the mesh they pass in.
ZelSceneObject quadOf(ZelMesh mesh, ZelShader shader, ZelPoint3d center, ZelPoint3d rotation, double width,
					  double height)
{
	ZelPoint3d radians = ZelPoint3d_multiply(rotation, degreesToRadians);
	ZelPoint3d scale = ZelPoint3d_make((float)width, (float)height, 1);
	return ZelSceneObject_make(mesh, shader, ZelTransform_makeEuler(center, radians, scale), nullptr);
}

/* The smaller of the sharpness and 1, and 0 when that is not above 0. */
float clampSharpness(float sharpness)
{
	// So 2.5 gives 1, 0.4 stays and -0.3 gives 0. Not-a-number gives 1, because fmin returns its
	// other argument then.
	float s = std::fmin(sharpness, 1.f);
	return s > 0 ? s : 0;
}

// Range, cone and sharpness stay 0 here; the point and spot light makers set those they use
// afterwards.
ZelSceneObject lightOf(ZelSceneObjectSubType type, const char *name, ZelColor color, float brightness,
					   ZelTransform transform)
{
	ZelSceneObject o = ZelSceneObject_makeEmpty();
	o.type = type;
	o.name = ZelText_make(name);
	o.transform = transform;
	o.lightColor = color;
	o.lightBrightness = brightness;
	return o;
}

// Sets only what the camera kinds share. Field of view, width, stereo and vignette values stay 0
// until the calling maker fills in its own.
ZelSceneObject cameraOf(ZelSceneObjectSubType type, ZelText name, ZelTransform transform, float distanceMin,
						float distanceMax)
{
	ZelSceneObject o = ZelSceneObject_makeEmpty();
	o.type = type;
	o.name = name;
	o.transform = transform;
	o.cameraDistanceMin = distanceMin;
	o.cameraDistanceMax = distanceMax;
	return o;
}

// The world matrix is worked out before the callback runs. A callback that changes the object's
// transform therefore does not move the matrices its descendants receive in this same walk; they
// still build on the old one.
void applyInternal(ZelSceneObject *object, const float *parentWorld, ZelSceneObject_applyFunction function,
				   void *context)
{
	float own[16], world[16];
	ZelTransform_getMatrix(object->transform, own);
	ZelTransform_multiplyMatrices4x4(own, parentWorld, world);
	function(object, world, context);

	// Read after the callback, so a child list the callback puts in place is the one walked. The
	// count is taken once: children appended to this list during the loop are not reached.
	ZelList_ZelSceneObject children = object->childObjects;
	uint64_t count = ZelListGetCount_ZelSceneObject(children);
	for (uint64_t i = 1; i <= count; ++i)
	{
		// List positions run from 1 to count. The value is a copy, so what the callback changes in
		// its fields would be lost without the store below. A list that hangs under two parents is
		// walked once for each, so a relative change, such as doubling a scale, would be applied
		// twice to its children.
		ZelSceneObject child = ZelListGetValue_ZelSceneObject(children, i);
		applyInternal(&child, world, function, context);
		// Retains what the walk stored in the child before releasing what it held.
		ZelListSetValue_ZelSceneObject(children, child, i, false);
	}
}

// Adds up in 64 bits, so the total may pass the 32-bit range. No mesh gives 0.
template <typename Sum>
uint64_t sumOverSubmeshes(ZelMesh mesh, Sum sum)
{
	uint64_t total = 0;
	if (mesh)
		for (uint32_t i = 0; i < mesh->submeshCount; ++i)
			total += sum(mesh->submeshes[i]);
	return total;
}
} // namespace

extern "C" {

ZelSceneObject ZelSceneObject_makeEmpty(void)
{
	// Zeroes every field, which leaves all handles null; only the fields whose empty value needs a
	// call or a named constant are set after it. A field added to the struct starts at zero in
	// every kind unless it is set here too.
	ZelSceneObject o = {};
	o.type = ZelSceneObjectSubType_Empty;
	o.transform = ZelTransform_makeIdentity();
	o.blendMode = ZelBlendMode_Normal;
	return o;
}

ZelSceneObject ZelSceneObject_makeGroup(ZelList_ZelSceneObject childObjects, ZelTransform transform)
{
	ZelSceneObject o = ZelSceneObject_makeEmpty();
	o.type = ZelSceneObjectSubType_Group;
	o.transform = transform;
	o.childObjects = childObjects;
	return o;
}

ZelSceneObject ZelSceneObject_make(ZelMesh mesh, ZelShader shader, ZelTransform transform,
								   ZelList_ZelSceneObject childObjects)
{
	ZelSceneObject o = ZelSceneObject_makeEmpty();
	o.type = ZelSceneObjectSubType_Mesh;
	o.mesh = mesh;
	// The default is made only when there is a mesh to draw with it. A given shader is kept even
	// without a mesh, and with neither, the shader stays null, as for the parent object of
	// makeCube.
	o.shader = mesh && !shader ? ZelShader_makeDefaultShader() : shader;
	o.transform = transform;
	o.childObjects = childObjects;
	return o;
}

ZelSceneObject ZelSceneObject_makeQuad(ZelShader shader, ZelPoint3d center, ZelPoint3d rotation, double width,
									   double height)
{
	return quadOf(ZelMesh_makeQuadWithoutNormals(), shader, center, rotation, width, height);
}

ZelSceneObject ZelSceneObject_makeQuadWithNormals(ZelShader shader, ZelPoint3d center, ZelPoint3d rotation,
												  double width, double height)
{
	return quadOf(ZelMesh_makeQuad(), shader, center, rotation, width, height);
}

ZelSceneObject ZelSceneObject_makeImage(ZelImage image, ZelPoint3d center, ZelPoint3d rotation, double width,
										double alpha)
{
	// Must come before the height, which reads the image's size.
	if (!image)
		return ZelSceneObject_makeEmpty();
	// Width is a double and is multiplied first, so the division is not an integer one: width 2
	// with a 1920 by 1080 image gives 2 * 1080 / 1920 = 1.125.
	double height = width * image->pixelsHigh / image->pixelsWide;
	return ZelSceneObject_makeQuad(ZelShader_makeUnlitImageShader(image, alpha), center, rotation, width, height);
}

ZelSceneObject ZelSceneObject_makeLitImage(ZelImage image, ZelPoint3d center, ZelPoint3d rotation, double width,
										   double alpha, ZelColor highlightColor, double shininess)
{
	if (!image)
		return ZelSceneObject_makeEmpty();
	double height = width * image->pixelsHigh / image->pixelsWide;
	// Uses the quad with normals, unlike makeImage with its unlit shader.
	return ZelSceneObject_makeQuadWithNormals(ZelShader_makeLitImageShader(image, alpha, highlightColor, shininess),
											  center, rotation, width, height);
}

ZelSceneObject ZelSceneObject_makeCube(ZelTransform transform, ZelShader frontShader, ZelShader leftShader,
									   ZelShader rightShader, ZelShader backShader, ZelShader topShader,
									   ZelShader bottomShader)
{
	// In radians, since the faces go directly to ZelTransform_makeEuler and skip the conversion
	// from degrees in quadOf.
	const float halfPi = (float)(M_PI / 2), pi = (float)M_PI;
	// Each face is the same quad, moved half a unit out from the centre and turned from the front
	// face's direction: the sides and back about y, top and bottom about x. The row order becomes
	// the child order, front at position 1 and bottom at 6.
	const struct
	{
		ZelShader shader;
		ZelPoint3d translation;
		ZelPoint3d rotation; // radians
	} faces[] = {
		{frontShader, {0, 0, 0.5f}, {0, 0, 0}},
		{leftShader, {-0.5f, 0, 0}, {0, -halfPi, 0}},
		{rightShader, {0.5f, 0, 0}, {0, halfPi, 0}},
		{backShader, {0, 0, -0.5f}, {0, pi, 0}},
		{topShader, {0, 0.5f, 0}, {-halfPi, 0, 0}},
		{bottomShader, {0, -0.5f, 0}, {halfPi, 0, 0}},
	};
	ZelList_ZelSceneObject list = ZelListCreate_ZelSceneObject();
	for (const auto &face : faces)
		ZelListAppendValue_ZelSceneObject(
			list, ZelSceneObject_make(ZelMesh_makeQuad(), face.shader,
									  ZelTransform_makeEuler(face.translation, face.rotation, unitScale), nullptr));
	// The parent only carries the transform that places all six faces together. Its own vertex and
	// element counts are therefore 0.
	return ZelSceneObject_make(nullptr, nullptr, transform, list);
}

ZelSceneObject ZelSceneObject_makeCube1(ZelShader shader, ZelTransform transform)
{
	// One mesh and one shader for the whole cube, with no children, so the object's own counts
	// cover it.
	return ZelSceneObject_make(ZelMesh_makeCube(), shader, transform, nullptr);
}

ZelSceneObject ZelSceneObject_makeText(ZelText text, ZelFont font)
{
	// The transform stays the identity; a caller who wants the text elsewhere sets it on the
	// result.
	ZelSceneObject o = ZelSceneObject_makeEmpty();
	o.type = ZelSceneObjectSubType_Text;
	o.text = text;
	o.font = font;
	return o;
}

ZelSceneObject ZelSceneObject_makePerspectiveCamera(ZelText name, ZelTransform transform, float fieldOfView,
													float distanceMin, float distanceMax)
{
	ZelSceneObject o =
		cameraOf(ZelSceneObjectSubType_PerspectiveCamera, name, transform, distanceMin, distanceMax);
	o.cameraFieldOfView = fieldOfView;
	return o;
}

ZelSceneObject ZelSceneObject_makeStereoCamera(ZelText name, ZelTransform transform, double fieldOfView,
											   double distanceMin, double distanceMax, double confocalDistance,
											   double intraocularDistance)
{
	ZelSceneObject o = cameraOf(ZelSceneObjectSubType_StereoCamera, name, transform, (float)distanceMin,
								(float)distanceMax);
	o.cameraFieldOfView = (float)fieldOfView;
	o.cameraConfocalDistance = (float)confocalDistance;
	o.cameraIntraocularDistance = (float)intraocularDistance;
	return o;
}

ZelSceneObject ZelSceneObject_makeOrthographicCamera(ZelText name, ZelTransform transform, float width,
													 float distanceMin, float distanceMax)
{
	ZelSceneObject o =
		cameraOf(ZelSceneObjectSubType_OrthographicCamera, name, transform, distanceMin, distanceMax);
	o.cameraWidth = width;
	return o;
}

ZelSceneObject ZelSceneObject_makeFisheyeCamera(ZelText name, ZelTransform transform, double fieldOfView,
												double vignetteWidth, double vignetteSharpness)
{
	ZelSceneObject o = cameraOf(ZelSceneObjectSubType_FisheyeCamera, name, transform, 0, 1000);
	o.cameraFieldOfView = (float)fieldOfView;
	o.cameraVignetteWidth = (float)vignetteWidth;
	o.cameraVignetteSharpness = (float)vignetteSharpness;
	return o;
}

ZelSceneObject ZelSceneObject_makeDefaultCamera(void)
{
	return ZelSceneObject_makePerspectiveCamera(
		ZelText_make("default camera"), ZelTransform_makeEuler(ZelPoint3d_make(0, 0, 1), noRotation, unitScale), 90,
		0.1f, 10);
}

ZelSceneObject ZelSceneObject_makeAmbientLight(ZelColor color, float brightness)
{
	return lightOf(ZelSceneObjectSubType_AmbientLight, "Ambient Light", color, brightness,
				   ZelTransform_makeIdentity());
}

ZelSceneObject ZelSceneObject_makePointLight(ZelColor color, float brightness, ZelPoint3d position, float range,
											 float sharpness)
{
	ZelSceneObject o = lightOf(ZelSceneObjectSubType_PointLight, "Point Light", color, brightness,
							   ZelTransform_makeEuler(position, noRotation, unitScale));
	o.lightRange = range;
	o.lightSharpness = clampSharpness(sharpness);
	return o;
}

ZelSceneObject ZelSceneObject_makeSpotlight(ZelColor color, float brightness, ZelTransform transform, float cone,
											float range, float sharpness)
{
	ZelSceneObject o = lightOf(ZelSceneObjectSubType_SpotLight, "Spot Light", color, brightness, transform);
	o.lightCone = cone;
	o.lightRange = range;
	o.lightSharpness = clampSharpness(sharpness);
	return o;
}

ZelSceneObject ZelSceneObject_copy(ZelSceneObject object)
{
	// Shares every handle at first; the mesh, child list and name are then replaced, while shader,
	// text and font name stay common to both objects.
	ZelSceneObject copy = object;
	copy.mesh = ZelMesh_copy(object.mesh);
	// A null list stays null, while an empty one becomes a new empty list. Each child is copied in
	// turn, so changes stored into the copy's lists at any depth leave the original's lists alone.
	if (object.childObjects)
	{
		copy.childObjects = ZelListCreate_ZelSceneObject();
		uint64_t count = ZelListGetCount_ZelSceneObject(object.childObjects);
		for (uint64_t i = 1; i <= count; ++i)
			ZelListAppendValue_ZelSceneObject(
				copy.childObjects, ZelSceneObject_copy(ZelListGetValue_ZelSceneObject(object.childObjects, i)));
	}
	copy.name = ZelText_make(object.name);
	return copy;
}

void ZelSceneObject_visit(ZelSceneObject object, ZelSceneObject_visitFunction function, void *context)
{
	// Gets the object by value, so changes to its fields reach neither the tree nor the walk,
	// though data behind its handles is still shared.
	function(object, context);
	uint64_t count = ZelListGetCount_ZelSceneObject(object.childObjects);
	for (uint64_t i = 1; i <= count; ++i)
		ZelSceneObject_visit(ZelListGetValue_ZelSceneObject(object.childObjects, i), function, context);
}

// The root has no parent, so its world matrix starts from the identity. It is changed directly in
// the caller's struct and not through a list: if the callback replaces a handle in the root,
// nothing here retains the new one or releases the old.
void ZelSceneObject_apply(ZelSceneObject *object, ZelSceneObject_applyFunction function, void *context)
{
	float identity[16];
	ZelTransform_getMatrix(ZelTransform_makeIdentity(), identity);
	applyInternal(object, identity, function, context);
}

void ZelSceneObject_setFaceCullingMode(ZelSceneObject *object, uint32_t faceCullingMode)
{
	// Writes through the mesh pointer, so other objects that hold the same mesh change as well,
	// even outside this tree.
	zelSceneObjectApply(object, [faceCullingMode](ZelSceneObject *o, const float *) {
		if (o->mesh)
			for (uint32_t i = 0; i < o->mesh->submeshCount; ++i)
				o->mesh->submeshes[i].faceCullingMode = faceCullingMode;
	});
}

void ZelSceneObject_setBlendMode(ZelSceneObject *object, ZelBlendMode blendMode)
{
	// The blend mode lies in the object itself, so for descendants it lasts only because the walk
	// stores each child back.
	zelSceneObjectApply(object, [blendMode](ZelSceneObject *o, const float *) { o->blendMode = blendMode; });
}

uint64_t ZelSceneObject_getVertexCount(ZelSceneObject object)
{
	return sumOverSubmeshes(object.mesh, [](const ZelSubmesh &s) { return s.vertexCount; });
}

uint64_t ZelSceneObject_getElementCount(ZelSceneObject object)
{
	return sumOverSubmeshes(object.mesh, [](const ZelSubmesh &s) { return s.elementCount; });
}

void ZelSceneObject_retain(ZelSceneObject object)
{
	// Counts the child list as one handle and does not go through the children here. The handles
	// must match those in ZelSceneObject_release: one added to only one of the two would leak or
	// be freed too early.
	ZelRetain(object.name);
	ZelRetain(object.mesh);
	ZelRetain(object.shader);
	ZelRetain(object.childObjects);
	ZelRetain(object.text);
	ZelRetain(object.font.fontName);
}

void ZelSceneObject_release(ZelSceneObject object)
{
	ZelRelease(object.name);
	ZelRelease(object.mesh);
	ZelRelease(object.shader);
	ZelRelease(object.childObjects);
	ZelRelease(object.text);
	ZelRelease(object.font.fontName);
}

} // extern "C"
