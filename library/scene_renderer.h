/* The scene renderer: turns a tree of scene objects into a GPU image or a pooled surface, with
 * optional multisampling and depth buffer, on the one GL context it is bound to. */
#ifndef ZEL_LIBRARY_SCENE_RENDERER_H
#define ZEL_LIBRARY_SCENE_RENDERER_H

#include "type/enumerations.h"
#include "type/image.h"
#include "type/image_color_depth.h"
#include "type/scene_object.h"
#include "type/text.h"

#include "platform/gl/ZelGlContext.h"
#include "platform/gl/ZelGlPool.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C"
{
#endif

	/* A heap object (ZelRelease to give it up). Every GL call it makes, including in its destructor,
	 * runs on the context it was made with, which it enters for each call: its owner keeps that
	 * context (left, not current anywhere) for the renderer's lifetime and gives it back after the last
	 * release. Renders of one renderer must not overlap (issue them from one serial queue); the setters
	 * and the root query may come from any thread. */
	typedef struct ZelSceneRendererInternal *ZelSceneRenderer;

	/* Registered, not retained. */
	ZelSceneRenderer ZelSceneRenderer_make(ZelGlContext glContext, float backingScaleFactor);
	/* Retains the root; it is uploaded at the next render. */
	void ZelSceneRenderer_setRootSceneObject(ZelSceneRenderer renderer, ZelSceneObject rootSceneObject);
	/* The root last uploaded (not a newer pending one), not retained for the caller. */
	ZelSceneObject ZelSceneRenderer_getRootSceneObject(ZelSceneRenderer renderer, bool *isValid);
	/* The camera whose name contains cameraName (any camera for NULL); useLeftCamera picks a stereo
	 * camera's eye. Takes effect at the next render. */
	void ZelSceneRenderer_setCameraName(ZelSceneRenderer renderer, ZelText cameraName, ZelBoolean useLeftCamera);
	/* The target size in pixels: call before rendering and whenever it changes. */
	void ZelSceneRenderer_regenerateProjectionMatrix(ZelSceneRenderer renderer, unsigned int width,
													 unsigned int height);
	/* A new image of the viewport size (and, when depthImage is not NULL, its depth), registered and
	 * not retained; NULL images on failure. The samples are the fewer of multisample and what the
	 * driver allows. */
	void ZelSceneRenderer_renderToImage(ZelSceneRenderer renderer, ZelImage *image, ZelImageColorDepth imageColorDepth,
										ZelMultisample multisample, ZelImage *depthImage);
	/* A pooled surface of the viewport size that the caller shows, signals and gives back; NULL on
	 * failure (the surface taken is back in the pool then). */
	ZelIoSurface ZelSceneRenderer_renderToIOSurface(ZelSceneRenderer renderer, ZelImageColorDepth imageColorDepth,
													ZelMultisample multisample, bool includeDepthBuffer);

	extern char *ZelSceneRenderer__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
