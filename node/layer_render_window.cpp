/* Render Layers to Window: the instance is the context record that the window's four callbacks
 * get as their user data. The scene renderer is used only on the instance's serial queue, so an
 * event's new scene, a resize, a draw and a renderer replaced for a new backing scale never meet. */
#include "node/layer_render_window.h"

#include "library/scene_renderer.h"
#include "library/shell/window_functions.h"
#include "platform/dispatch/dispatch.h"
#include "type/layer.h"
#include "type/transform2d.h"
#include "type/type.h"

#include <cstdlib>

// Shows the latest event's layers in a window, through a renderer that the window's callbacks and
// the node's events share. Init sets up the GL context and the queue, then the window, whose init
// callback makes the renderer. An event stores the new scene and sample count on the queue and
// asks for a redraw; the draw callback then renders that state to a surface. Fini takes everything
// down, the GL context last, since the renderer draws on it.
ZEL_MODULE_DETAILS(zel_layer_render_window,
				   R"({ "title" : "Render Layers to Window", "keywords" : [ "draw", "graphics", "display", "view", )"
				   R"("screen", "full screen", "fullscreen" ], "version" : "2.4.0", )"
				   R"("node" : { "isInterface" : false } })")

namespace {

// Allocated zeroed, so multisampling stays zero until the first event sets it.
struct Context
{
	ZelGlContext glContext;
	ZelWindowOpenGl window;
	ZelSceneRenderer sceneRenderer;     // on sceneRendererQueue
	ZelMultisample multisampling;       // on sceneRendererQueue
	ZelQueue sceneRendererQueue;
};

Context *contextOf(void **instance) { return static_cast<Context *>(*instance); }

// Does not go through the queue, unlike the other callbacks: it makes the first renderer, which
// they and the events rely on.
void init(void *userData, float backingScaleFactor)
{
	Context *context = static_cast<Context *>(userData);
	context->sceneRenderer = ZelSceneRenderer_make(context->glContext, backingScaleFactor);
	ZelRetain(context->sceneRenderer);
}

void updateBacking(void *userData, float backingScaleFactor)
{
	Context *context = static_cast<Context *>(userData);
	ZelQueue_sync(context->sceneRendererQueue, [=] {
		bool isValid = false;
		ZelSceneObject root = ZelSceneRenderer_getRootSceneObject(context->sceneRenderer, &isValid);
		// Retained before the old renderer is released, which may hold the last reference to the
		// scene. Without a valid root the new renderer is given none.
		if (isValid)
			ZelSceneObject_retain(root);
		ZelRelease(context->sceneRenderer);
		context->sceneRenderer = ZelSceneRenderer_make(context->glContext, backingScaleFactor);
		ZelRetain(context->sceneRenderer);
		if (isValid)
		{
			ZelSceneRenderer_setRootSceneObject(context->sceneRenderer, root);
			// Balances the retain above, once the new renderer has been handed the root.
			ZelSceneObject_release(root);
		}
	});
}

void resize(void *userData, unsigned int width, unsigned int height)
{
	Context *context = static_cast<Context *>(userData);
	ZelQueue_sync(context->sceneRendererQueue,
				  [=] { ZelSceneRenderer_regenerateProjectionMatrix(context->sceneRenderer, width, height); });
}

ZelIoSurface draw(void *userData)
{
	Context *context = static_cast<Context *>(userData);
	ZelIoSurface surface = nullptr;
	// Waiting for the block is what makes it sound to capture the local surface by reference.
	ZelQueue_sync(context->sceneRendererQueue, [&] {
		surface = ZelSceneRenderer_renderToIOSurface(context->sceneRenderer, 0, context->multisampling, false);
	});
	return surface;
}

}  // namespace

extern "C" void *zel_layer_render_window__nodeInstanceInit(void)
{
	Context *context = static_cast<Context *>(calloc(1, sizeof(Context)));
	ZelRegisterF(context, free, __FILE__, __LINE__, __func__, "context");
	// Kept for the renderers' lifetime and entered by them around each use.
	context->glContext = ZelGlContext_use();
	ZelGlContext_leave(context->glContext);
	// Made before the window, because the window's callbacks wait on this queue.
	context->sceneRendererQueue = ZelQueue_createSerial("zel.layer.render.window.sceneRenderer");
	context->window = ZelWindowOpenGl_make(init, updateBacking, resize, draw, context);
	ZelRetain(context->window);
	return context;
}

extern "C" void zel_layer_render_window__nodeInstanceTriggerStart(void **instance,
																  void (*showedWindow)(ZelWindowReference),
																  void (*requestedFrame)(ZelReal))
{
	ZelWindowOpenGl_enableTriggers(contextOf(instance)->window, showedWindow, requestedFrame);
}

// The two trigger functions are left unnamed here: TriggerStart has already given them to the
// window.
extern "C" void zel_layer_render_window__nodeInstanceEvent(void **instance, ZelList_ZelLayer layers,
														   ZelMultisample multisampling,
														   ZelList_ZelWindowProperty setWindowProperties,
														   bool setWindowPropertiesEvent,
														   void (*)(ZelWindowReference), void (*)(ZelReal),
														   ZelRenderedLayers *renderedLayers)
{
	Context *context = contextOf(instance);
	if (setWindowPropertiesEvent)
		ZelWindowOpenGl_setProperties(context->window, setWindowProperties);

	ZelLayer root = ZelLayer_makeGroup(layers, ZelTransform2d_makeIdentity());
	// The draw reads the sample count on the scene renderer's queue, so it is set there too.
	ZelQueue_sync(context->sceneRendererQueue, [=] {
		context->multisampling = multisampling;
		ZelSceneRenderer_setRootSceneObject(context->sceneRenderer, root.sceneObject);
	});
	// Asked for outside the block above: draw waits on the same serial queue, so a redraw that
	// waited for draw from inside the block would deadlock.
	ZelWindowOpenGl_redraw(context->window);

	int64_t pixelsWide = 0, pixelsHigh = 0;
	float backingScaleFactor = 0;
	ZelWindowReference window = ZelWindowReference_make(context->window);
	ZelWindowReference_getContentSize(window, &pixelsWide, &pixelsHigh, &backingScaleFactor);
	*renderedLayers = ZelRenderedLayers_makeWithWindow(root.sceneObject, pixelsWide, pixelsHigh, backingScaleFactor, window);
}

extern "C" void zel_layer_render_window__nodeInstanceTriggerStop(void **instance)
{
	// Only the triggers stop; the window stays open with its scene until Fini.
	ZelWindowOpenGl_disableTriggers(contextOf(instance)->window);
}

extern "C" void zel_layer_render_window__nodeInstanceFini(void **instance)
{
	Context *context = contextOf(instance);
	// Closed first, while the renderer and queue that its callbacks use still exist.
	ZelWindowOpenGl_close(context->window);
	// The renderer's GL objects go with the window's context locked and current.
	ZelWindowOpenGl_executeWithWindowContext(context->window, [context](ZelGlContext) {
		ZelRelease(context->sceneRenderer);
		context->sceneRenderer = nullptr;
	});
	ZelRelease(context->window);
	context->window = nullptr;
	ZelQueue_release(context->sceneRendererQueue);
	context->sceneRendererQueue = nullptr;
	ZelGlContext_disuse(context->glContext);
	context->glContext = nullptr;
}
