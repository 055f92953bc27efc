/* The render-window node without a window or GL: the window functions, the scene renderer and the
 * layer types it calls are stand-ins here, so that ThreadSanitizer sees the node's own threads
 * alone. Events set the sample count on a node's thread while the view's draw queue draws. */
#include "node/layer_render_window.h"

#include "library/scene_renderer.h"
#include "library/shell/window_functions.h"
#include "platform/heap/ZelHeap.h"
#include "type/layer.h"
#include "type/scene_object.h"
#include "type/transform2d.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

// Drives one render-window node from two threads at once. ZelWindowOpenGl_make, defined below,
// saves the node's draw callback and its user data here; a second thread then calls that callback
// without pause while the test thread sends the node events with alternating sample counts. The
// functions below take no lock, since one of their own would order the two threads and could hide
// a race in the node.
ZelWindowOpenGl_DrawCallback drawCallback = nullptr;
void *drawUserData = nullptr;
// Their addresses serve as handles that are not null; the integers hold nothing of use.
int windowObject, contextObject, rendererObject;
// Atomic because the drawing thread may add to it, and the count must not be a race itself.
std::atomic<int> unexpectedSampleCounts{0};

}  // namespace

extern "C" {

ZelGlContext ZelGlContext_use(void) { return reinterpret_cast<ZelGlContext>(&contextObject); }
void ZelGlContext_leave(ZelGlContext) {}
void ZelGlContext_disuseF(ZelGlContext, const char *, unsigned int, const char *) {}

ZelSceneRenderer ZelSceneRenderer_make(ZelGlContext, float) { return reinterpret_cast<ZelSceneRenderer>(&rendererObject); }
void ZelSceneRenderer_setRootSceneObject(ZelSceneRenderer, ZelSceneObject) {}
ZelSceneObject ZelSceneRenderer_getRootSceneObject(ZelSceneRenderer, bool *isValid)
{
	*isValid = false;
	return ZelSceneObject{};
}
void ZelSceneRenderer_regenerateProjectionMatrix(ZelSceneRenderer, unsigned int, unsigned int) {}
// The events send two values, Off and 4, so another one means that the node drew with a setting
// nobody sent. Drawing may begin before the first event, so the node's initial setting has to be
// one of the two as well.
ZelIoSurface ZelSceneRenderer_renderToIOSurface(ZelSceneRenderer, ZelImageColorDepth, ZelMultisample multisample, bool)
{
	if (multisample != ZelMultisample_Off && multisample != ZelMultisample_4)
		++unexpectedSampleCounts;
	return nullptr;
}
void ZelSceneObject_retain(ZelSceneObject) {}
void ZelSceneObject_release(ZelSceneObject) {}
ZelLayer ZelLayer_makeGroup(ZelList_ZelLayer, ZelTransform2d) { return ZelLayer{}; }
ZelTransform2d ZelTransform2d_makeIdentity(void) { return ZelTransform2d{}; }
ZelRenderedLayers ZelRenderedLayers_makeWithWindow(ZelSceneObject, uint64_t, uint64_t, float, ZelWindowReference)
{
	return ZelRenderedLayers{};
}

// Runs init before returning, so the node gets its context while it is still being created. The
// backing and resize callbacks are dropped, which leaves drawing as the one callback made later.
ZelWindowOpenGl ZelWindowOpenGl_make(ZelWindowOpenGl_InitCallback init, ZelWindowOpenGl_UpdateBackingCallback,
									 ZelWindowOpenGl_ResizeCallback, ZelWindowOpenGl_DrawCallback draw, void *userData)
{
	init(userData, 1);
	drawCallback = draw;
	drawUserData = userData;
	return &windowObject;
}
void ZelWindowOpenGl_enableTriggers(ZelWindowOpenGl, void (*)(ZelWindowReference), void (*)(ZelReal)) {}
void ZelWindowOpenGl_disableTriggers(ZelWindowOpenGl) {}
void ZelWindowOpenGl_redraw(ZelWindowOpenGl) {}
void ZelWindowOpenGl_setProperties(ZelWindowOpenGl, ZelList_ZelWindowProperty) {}
void ZelWindowOpenGl_close(ZelWindowOpenGl) {}
ZelWindowReference ZelWindowReference_make(void *window) { return window; }
void ZelWindowReference_getContentSize(ZelWindowReference, int64_t *wide, int64_t *high, float *scale)
{
	*wide = *high = 0;
	*scale = 1;
}
}

// Runs the work at once on the calling thread, so an event's work in the context can overlap a
// draw.
void ZelWindowOpenGl_executeWithWindowContext(ZelWindowOpenGl, const std::function<void(ZelGlContext)> &work)
{
	work(ZelGlContext_use());
}

namespace {

TEST(RenderWindowNodeThreads, EventsSetTheSampleCountWhileTheDrawQueueDraws)
{
	void *instance = zel_layer_render_window__nodeInstanceInit();
	ZelRetain(instance);
	// Creating the node has to create its window, or the thread below would call a null pointer.
	ASSERT_NE(drawCallback, nullptr);
	std::atomic<bool> isDone{false};
	std::thread drawQueue([&] {
		while (!isDone)
			drawCallback(drawUserData);
	});
	// Even turns send Off and odd ones 4, so the setting changes with every event after the first.
	for (int i = 0; i < 2000; ++i)
	{
		ZelRenderedLayers rendered;
		zel_layer_render_window__nodeInstanceEvent(&instance, nullptr, i % 2 ? ZelMultisample_4 : ZelMultisample_Off,
												   nullptr, false, nullptr, nullptr, &rendered);
	}
	// The drawing thread is stopped and joined before the instance is finished and released, so no
	// draw can reach a node that is gone. The join also makes the count final before it is read.
	isDone = true;
	drawQueue.join();
	EXPECT_EQ(unexpectedSampleCounts, 0);
	zel_layer_render_window__nodeInstanceFini(&instance);
	ZelRelease(instance);
}

}  // namespace
