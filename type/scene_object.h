/* The scene object: a node of a 3D scene tree (empty, group, mesh, camera, light or text), passed by
 * value with its heap parts shared by reference counting; its makers, tree walks, JSON, summaries,
 * searches and bounds. Layers are scene objects. */
#ifndef ZEL_TYPE_SCENE_OBJECT_H
#define ZEL_TYPE_SCENE_OBJECT_H

#include "type/color.h"
#include "type/enumerations.h"
#include "type/font.h"
#include "type/image.h"
#include "type/mesh.h"
#include "type/point.h"
#include "type/shader.h"
#include "type/text.h"
#include "type/transform.h"
#include "type/list/instances.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t ZelSceneObjectSubType;
enum
{
	ZelSceneObjectSubType_Empty = 0,
	ZelSceneObjectSubType_Group = 1,
	ZelSceneObjectSubType_Mesh = 2,
	ZelSceneObjectSubType_PerspectiveCamera = 3,
	ZelSceneObjectSubType_StereoCamera = 4,
	ZelSceneObjectSubType_OrthographicCamera = 5,
	ZelSceneObjectSubType_FisheyeCamera = 6,
	ZelSceneObjectSubType_AmbientLight = 7,
	ZelSceneObjectSubType_PointLight = 8,
	ZelSceneObjectSubType_SpotLight = 9,
	ZelSceneObjectSubType_Text = 10,
};

/* Heap parts: name, mesh, shader, childObjects, text and font.fontName. Each kind uses only some of
 * the fields; the makers leave the others at their empty values. */
typedef struct
{
	ZelSceneObjectSubType type;
	ZelText name;
	ZelTransform transform; // relative to the parent
	ZelMesh mesh;
	ZelShader shader;
	bool isRealSize; // drawn at its image's pixel size; only the translation counts
	bool preservePhysicalSize;
	ZelBlendMode blendMode;
	ZelList_ZelSceneObject childObjects; // drawn after the parent, placed relative to it
	float cameraFieldOfView;             // degrees
	float cameraWidth;                   // orthographic, in scene units
	float cameraDistanceMin;
	float cameraDistanceMax;
	float cameraConfocalDistance;
	float cameraIntraocularDistance;
	float cameraVignetteWidth;
	float cameraVignetteSharpness;
	ZelColor lightColor;
	float lightBrightness;
	float lightRange;
	float lightCone; // radians
	float lightSharpness; // 0 to 1
	ZelText text;
	ZelFont font;
} ZelSceneObject;

/* Makers. Heap parts given are stored as they are, and those made are registered: nothing is
 * retained; the holder retains the object as a whole. Rotations of the quad and image makers are in
 * degrees, every transform holds radians. */
ZelSceneObject ZelSceneObject_makeEmpty(void);
ZelSceneObject ZelSceneObject_makeGroup(ZelList_ZelSceneObject childObjects, ZelTransform transform);
/* A mesh without a shader gets the default shader. */
ZelSceneObject ZelSceneObject_make(ZelMesh mesh, ZelShader shader, ZelTransform transform,
								   ZelList_ZelSceneObject childObjects);
ZelSceneObject ZelSceneObject_makeQuad(ZelShader shader, ZelPoint3d center, ZelPoint3d rotation, double width,
									   double height);
ZelSceneObject ZelSceneObject_makeQuadWithNormals(ZelShader shader, ZelPoint3d center, ZelPoint3d rotation,
												  double width, double height);
/* The image's aspect ratio gives the height; a null image gives the empty object. */
ZelSceneObject ZelSceneObject_makeImage(ZelImage image, ZelPoint3d center, ZelPoint3d rotation, double width,
										double alpha);
ZelSceneObject ZelSceneObject_makeLitImage(ZelImage image, ZelPoint3d center, ZelPoint3d rotation, double width,
										   double alpha, ZelColor highlightColor, double shininess);
/* A mesh object without mesh or shader whose children are the six faces of a unit cube. */
ZelSceneObject ZelSceneObject_makeCube(ZelTransform transform, ZelShader frontShader, ZelShader leftShader,
									   ZelShader rightShader, ZelShader backShader, ZelShader topShader,
									   ZelShader bottomShader);
ZelSceneObject ZelSceneObject_makeCube1(ZelShader shader, ZelTransform transform);
ZelSceneObject ZelSceneObject_makeText(ZelText text, ZelFont font);
ZelSceneObject ZelSceneObject_makePerspectiveCamera(ZelText name, ZelTransform transform, float fieldOfView,
													float distanceMin, float distanceMax);
ZelSceneObject ZelSceneObject_makeStereoCamera(ZelText name, ZelTransform transform, double fieldOfView,
											   double distanceMin, double distanceMax, double confocalDistance,
											   double intraocularDistance);
ZelSceneObject ZelSceneObject_makeOrthographicCamera(ZelText name, ZelTransform transform, float width,
													 float distanceMin, float distanceMax);
/* Near 0, far 1000. */
ZelSceneObject ZelSceneObject_makeFisheyeCamera(ZelText name, ZelTransform transform, double fieldOfView,
												double vignetteWidth, double vignetteSharpness);
/* "default camera" at (0, 0, 1), 90 degrees, depths 0.1 to 10. */
ZelSceneObject ZelSceneObject_makeDefaultCamera(void);
ZelSceneObject ZelSceneObject_makeAmbientLight(ZelColor color, float brightness);
/* Sharpness is clamped to 0 to 1. */
ZelSceneObject ZelSceneObject_makePointLight(ZelColor color, float brightness, ZelPoint3d position, float range,
											 float sharpness);
ZelSceneObject ZelSceneObject_makeSpotlight(ZelColor color, float brightness, ZelTransform transform, float cone,
											float range, float sharpness);

/* Tree operations. */
/* New mesh arrays (shared GL buffers), new child lists, a new name (the empty text for none); the
 * rest shared. Registered, not retained. */
ZelSceneObject ZelSceneObject_copy(ZelSceneObject object);
typedef void (*ZelSceneObject_visitFunction)(ZelSceneObject object, void *context);
/* Depth first, every object before its children; nothing written back. */
void ZelSceneObject_visit(ZelSceneObject object, ZelSceneObject_visitFunction function, void *context);
/* worldMatrix: the object's own transform followed by its ancestors', column-major. */
typedef void (*ZelSceneObject_applyFunction)(ZelSceneObject *object, const float *worldMatrix, void *context);
/* Depth first on the object in place and on each descendant, each changed child stored back into
 * its list (so every holder of that list sees the change). Not while another thread reads the tree. */
void ZelSceneObject_apply(ZelSceneObject *object, ZelSceneObject_applyFunction function, void *context);
/* Every submesh of every mesh in the tree, shared built-in meshes included. */
void ZelSceneObject_setFaceCullingMode(ZelSceneObject *object, uint32_t faceCullingMode);
void ZelSceneObject_setBlendMode(ZelSceneObject *object, ZelBlendMode blendMode);
/* Of the object's own mesh; children are not counted. */
uint64_t ZelSceneObject_getVertexCount(ZelSceneObject object);
uint64_t ZelSceneObject_getElementCount(ZelSceneObject object);

/* Type interface. The JSON form holds meshes and shaders as addresses in this process, read back
 * only for live objects; there is no interprocess form. */
ZelSceneObject ZelSceneObject_makeFromJson(json_object *js);
json_object *ZelSceneObject_getJson(ZelSceneObject object);
char *ZelSceneObject_getSummary(ZelSceneObject object);
ZelSceneObject ZelSceneObject_makeFromString(const char *jsonText);
char *ZelSceneObject_getString(ZelSceneObject object);
void ZelSceneObject_retain(ZelSceneObject object);
void ZelSceneObject_release(ZelSceneObject object);
/* The tree as indented lines on standard error, for debugging. */
void ZelSceneObject_dump(ZelSceneObject object);

/* Queries. Found objects are plain copies: nothing in them is retained for the caller. */
/* The first object (depth first) named so (two null names match); ancestors, when not null, then
 * holds the chain from the object down to the found one's parent, and is unchanged otherwise. */
bool ZelSceneObject_find(ZelSceneObject object, ZelText name, ZelList_ZelSceneObject ancestors,
						 ZelSceneObject *foundObject);
bool ZelSceneObject_findWithType(ZelSceneObject object, ZelSceneObjectSubType type,
								 ZelList_ZelSceneObject ancestors, ZelSceneObject *foundObject);
/* The first camera whose name contains name (any camera for a null name), its transform replaced
 * by its world transform. */
bool ZelSceneObject_findCamera(ZelSceneObject object, ZelText name, ZelSceneObject *foundCamera);
/* The average ambient colour and summed brightness, and new unretained lists of the point and spot
 * lights with their world transforms; a tree without lights gets the default lighting. */
void ZelSceneObject_findLights(ZelSceneObject object, ZelColor *ambientColor, float *ambientBrightness,
							   ZelList_ZelSceneObject *pointLights, ZelList_ZelSceneObject *spotLights);
bool ZelSceneObject_isPopulated(ZelSceneObject object);
/* Of every mesh in the tree, in the root's parent space; the zero box when there is none. */
ZelBox ZelSceneObject_bounds(ZelSceneObject object);
/* The object's own mesh under the matrix; false, the box untouched, when it has no vertices. */
bool ZelSceneObject_meshBounds(ZelSceneObject object, ZelBox *box, const float *worldMatrix);
/* Moves the tree's bounds to centre on the origin; scales the tree to a largest size of 1. */
void ZelSceneObject_center(ZelSceneObject *object);
void ZelSceneObject_normalize(ZelSceneObject *object);

extern char *ZelSceneObject__moduleDetails;

#ifdef __cplusplus
}

#include <type_traits>

namespace zel
{
/* ZelSceneObject_makeFromJson's object, retained; its mesh and shader, and those of its children,
 * are retained while they cannot be destroyed. */
ZelSceneObject retainSceneObjectFromJson(json_object *js);
} // namespace zel

/* The walks with any callable, for C++ callers. */
template <typename F>
static inline void zelSceneObjectVisit(ZelSceneObject object, F &&f)
{
	using Callable = std::remove_reference_t<F>;
	ZelSceneObject_visit(
		object, [](ZelSceneObject o, void *context) { (*static_cast<Callable *>(context))(o); },
		const_cast<void *>(static_cast<const void *>(&f)));
}
template <typename F>
static inline void zelSceneObjectApply(ZelSceneObject *object, F &&f)
{
	using Callable = std::remove_reference_t<F>;
	ZelSceneObject_apply(
		object,
		[](ZelSceneObject *o, const float *world, void *context) { (*static_cast<Callable *>(context))(o, world); },
		const_cast<void *>(static_cast<const void *>(&f)));
}
#endif

#endif
