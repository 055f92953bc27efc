/* The window functions: each operation on the thread it needs. The main-thread hops go through
 * ZelApp_executeOnMainThread, so they run inline on the main thread (destroying a window there
 * never waits on the main queue). */
#include "library/shell/window_functions.h"

#include "library/shell/graphics_window.h"
#include "library/shell/shell.h"
#include "platform/heap/ZelHeap.h"

#include <QWidget>

namespace {

// The handle is a `void *`, so the cast is right only for an address that was stored as a
// `ZelGraphicsWindow *`, as ZelWindowOpenGl_make does; nothing checks it at run time.
ZelGraphicsWindow *windowOf(ZelWindowOpenGl window)
{
	return static_cast<ZelGraphicsWindow *>(window);
}

/* Main-queue work that keeps the window alive until it has run. */
void submitToMainThread(ZelWindowOpenGl window, std::function<void(ZelGraphicsWindow *)> work)
{
	if (!window)
		return;
	// Taken before queueing, because the caller may drop its own last reference as soon as this
	// returns, while the work still waits on the main queue.
	ZelRetain(window);
	ZelQueue_async(ZelQueue_getMain(), [window, work = std::move(work)] {
		work(windowOf(window));
		// This may be the last reference; the window is then destroyed right here, on the main
		// thread, so the work must be finished with it.
		ZelRelease(window);
	});
}

}  // namespace

extern "C" {

ZelWindowOpenGl ZelWindowOpenGl_make(ZelWindowOpenGl_InitCallback initCallback,
									 ZelWindowOpenGl_UpdateBackingCallback updateBackingCallback,
									 ZelWindowOpenGl_ResizeCallback resizeCallback, ZelWindowOpenGl_DrawCallback drawCallback,
									 void *userData)
{
	ZelApp_init();
	// Stays null when the block below returns early. Capturing it by reference is sound because
	// the hop returns only after the block has run.
	ZelGraphicsWindow *window = nullptr;
	ZelApp_executeOnMainThread([&] {
		if (!ZelApp_hasApplication())
			return;
		window = new ZelGraphicsWindow({initCallback, updateBackingCallback, resizeCallback, drawCallback, userData});
		window->show();
		window->raise();
		window->activateWindow();  // before the window can have keyboard focus
	});
	if (!window)
		return nullptr;
	// The heap must know the window before callers can retain or release it, as submitToMainThread
	// does.
	ZelRegisterF(window, ZelWindowOpenGl_destroy, "ZelWindow", __LINE__, "ZelWindowOpenGl_make", "window");
	ZelWindowReference_registerWindow(window);
	return window;
}

void ZelWindowOpenGl_destroy(ZelWindowOpenGl window)
{
	if (!window)
		return;
	// Comes before the delete, so the reference is unregistered while the object still exists.
	ZelWindowReference_unregisterWindow(window);
	ZelApp_executeOnMainThread([window] { delete windowOf(window); });
}

void ZelWindowOpenGl_enableTriggers(ZelWindowOpenGl window, void (*showedWindow)(ZelWindowReference),
									void (*requestedFrame)(ZelReal))
{
	if (window)
		windowOf(window)->enableTriggers(showedWindow, requestedFrame);
}

void ZelWindowOpenGl_disableTriggers(ZelWindowOpenGl window)
{
	if (window)
		windowOf(window)->disableTriggers();
}

void ZelWindowOpenGl_redraw(ZelWindowOpenGl window)
{
	if (window)
		windowOf(window)->scheduleRedraw();
}

void ZelWindowOpenGl_setProperties(ZelWindowOpenGl window, ZelList_ZelWindowProperty properties)
{
	// No reference is taken: the call waits, so the caller's own hold on the window and the list
	// lasts long enough.
	if (window)
		ZelApp_executeOnMainThread([=] { windowOf(window)->setProperties(properties); });
}

void ZelWindowOpenGl_executeWithWindowContext(ZelWindowOpenGl window, void *context,
											  void (*function)(void *context, ZelGlContext glContext))
{
	ZelWindowOpenGl_executeWithWindowContext(window, [=](ZelGlContext glContext) { function(context, glContext); });
}

void ZelWindowOpenGl_setAspectRatio(ZelWindowOpenGl window, uint32_t width, uint32_t height)
{
	// Width and height are captured by value, since the work may run after this call has returned.
	submitToMainThread(window, [=](ZelGraphicsWindow *w) { w->setAspectRatio(width, height); });
}

void ZelWindowOpenGl_unlockAspectRatio(ZelWindowOpenGl window)
{
	submitToMainThread(window, [](ZelGraphicsWindow *w) { w->unlockAspectRatio(); });
}

void ZelWindowOpenGl_close(ZelWindowOpenGl window)
{
	if (window)
		ZelApp_executeOnMainThread([=] { windowOf(window)->closeWindow(); });
}

void ZelWindowReference_getContentSize(ZelWindowReference window, int64_t *pixelsWide, int64_t *pixelsHigh,
									   float *backingScaleFactor)
{
	// These zeros are what a NULL window reports. Otherwise points times scale are cut to whole
	// pixels: 333 wide at scale 1.5 is 499.5, stored as 499.
	double width = 0, height = 0;
	float scale = 0;
	if (window)
		windowOf(window)->contentSize(width, height, scale);
	*pixelsWide = int64_t(width * scale);
	*pixelsHigh = int64_t(height * scale);
	*backingScaleFactor = scale;
}

double ZelWindowReference_getAspectRatio(ZelWindowReference window)
{
	int64_t width, height;
	float scale;
	ZelWindowReference_getContentSize(window, &width, &height, &scale);
	// Taken from whole pixels, so 1920 by 1080 gives about 1.778; NULL gives 0.0 / 0.0, which is
	// NaN and compares unequal to everything.
	return double(width) / double(height);
}

bool ZelWindowReference_isFocused(ZelWindowReference window)
{
	return window && windowOf(window)->isMainMirror();
}

bool ZelWindowReference_isFullscreen(ZelWindowReference window)
{
	return window && windowOf(window)->isFullScreenMirror();
}

}

void ZelWindowOpenGl_executeWithWindowContext(ZelWindowOpenGl window, const std::function<void(ZelGlContext)> &work)
{
	// With NULL, `work` is never called, so a caller can't count on results it would set.
	if (window)
		windowOf(window)->view()->executeWithRootContext(work);
}
