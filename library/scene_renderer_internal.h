/* The scene renderer's state, shared by its public calls (scene_renderer.cpp) and the upload and
 * drawing of the tree inside a render (scene_draw.cpp). */
#ifndef ZEL_LIBRARY_SCENE_RENDERER_INTERNAL_H
#define ZEL_LIBRARY_SCENE_RENDERER_INTERNAL_H

#include "library/scene_renderer.h"

#include "platform/dispatch/dispatch.h"

#include <map>
#include <utility>
#include <vector>

/* The GL-side mirror of one uploaded scene object. */
struct ZelSceneRendererInternal_object
{
	std::vector<GLuint> vertexArrays;   // one per submesh, in order; empty when it draws nothing
	bool overrideIsRealSize = false;    // text objects are drawn at pixel size
	ZelShader overrideShader = nullptr; // retained; the shader made for a text object
	std::vector<ZelSceneRendererInternal_object> childObjects;
};

struct ZelSceneRendererInternal
{
	// Guards every field below against concurrent public calls. Lock order: the context is
	// entered first, then this, then ZelGlSemaphore.
	ZelSemaphore scenegraphSemaphore = nullptr;
	bool needToRegenerateProjectionMatrix = false;
	uint32_t viewportWidth = 0, viewportHeight = 0;
	float backingScaleFactor = 1;
	ZelSceneObject rootSceneObjectPending{}; // retained
	bool rootSceneObjectPendingValid = false;
	bool rootSceneObjectPendingUpdated = false;
	ZelSceneObject rootSceneObject{}; // retained
	bool rootSceneObjectValid = false;
	ZelSceneRendererInternal_object rootSceneObjectInternal;
	// The vertex-array cache: every vertex array made is listed here, and deleted from here.
	std::map<std::pair<ZelMesh, ZelShader>, std::vector<GLuint>> meshShaderItems;
	float projectionMatrix[16] = {};
	float cameraMatrixInverse[16] = {};
	ZelText cameraName = nullptr; // retained
	ZelSceneObject camera{};      // retained
	ZelBoolean useLeftCamera = 0;
	ZelColor ambientColor{};
	float ambientBrightness = 0;
	ZelList_ZelSceneObject pointLights = nullptr, spotLights = nullptr; // retained
	ZelGlContext glContext = nullptr;                                   // the caller's, not owned
};

/* One render into *outputTexture (a pooled texture is taken when it is 0) of w x h, the viewport
 * size read once by the caller; enters the renderer's context itself. */
bool ZelSceneRenderer_renderInternal(ZelSceneRenderer renderer, uint32_t w, uint32_t h, GLuint *outputTexture,
									 GLenum target, GLuint imageGlInternalFormat, int multisample,
									 GLuint *outputDepthTexture);

/* Internal to the renderer; each runs entered in the renderer's context with scenegraphSemaphore
 * held. */
void ZelSceneRenderer_draw(ZelSceneRenderer renderer);
void ZelSceneRenderer_uploadSceneObjectsRecursively(ZelSceneRenderer renderer, ZelSceneRendererInternal_object &mirror,
													ZelGlContext glContext, ZelSceneObject sceneObject);
void ZelSceneRenderer_uploadSceneObject(ZelSceneRenderer renderer, ZelSceneRendererInternal_object &mirror,
										ZelGlContext glContext, bool cache, ZelSceneObject sceneObject);
void ZelSceneRenderer_cleanupSceneObjectsRecursively(ZelSceneObject sceneObject,
													 ZelSceneRendererInternal_object &mirror);
void ZelSceneRenderer_cleanupMeshShaderItems(ZelSceneRenderer renderer);
void ZelSceneRenderer_regenerateProjectionMatrixInternal(ZelSceneRenderer renderer);
void ZelSceneRenderer_drawSceneObjectsRecursively(ZelSceneObject sceneObject,
												  const ZelSceneRendererInternal_object &mirror,
												  const float *projectionMatrix, const float *modelviewMatrix,
												  ZelSceneRenderer renderer);
void ZelSceneRenderer_drawSceneObject(ZelSceneObject sceneObject, const ZelSceneRendererInternal_object &mirror,
									  const float *projectionMatrix, const float *modelviewMatrix,
									  ZelSceneRenderer renderer);
/* Writes the index in decimal and the suffix after a "pointLights[" or "spotLights[" prefix. */
void ZelSceneRenderer_addUniformSuffix(char *uniformName, int index, const char *suffix);

/* Drops the uploaded tree: mirrors, cached vertex arrays, the root and its lights. */
void ZelSceneRenderer_discardUpload(ZelSceneRenderer renderer);

#endif
