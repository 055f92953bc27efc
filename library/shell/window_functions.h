/* The window functions for node classes: a flat interface over the graphics window that brings each
 * operation to the thread it needs and ties the window's life to the heap, and the window-reference
 * queries that read the window's mirrors from any thread. make, destroy, setProperties and close
 * wait for the main thread: call them from another thread while the main thread runs its loop (on
 * the main thread they run inline). */
#ifndef ZEL_LIBRARY_SHELL_WINDOW_FUNCTIONS_H
#define ZEL_LIBRARY_SHELL_WINDOW_FUNCTIONS_H

#include "library/shell/graphics_view.h"
#include "type/drag_event.h"
#include "type/list/list.h"
#include "type/window_reference.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The graphics window's address, as ZelWindowReference is. */
typedef void *ZelWindowOpenGl;

/* Makes the application when needed and a window, in front and key; runs the init callback on the
 * main thread. Registered with the heap (ZelWindowOpenGl_destroy its destructor), not retained;
 * NULL when no window can be shown (no X display). */
ZelWindowOpenGl ZelWindowOpenGl_make(ZelWindowOpenGl_InitCallback initCallback,
									 ZelWindowOpenGl_UpdateBackingCallback updateBackingCallback,
									 ZelWindowOpenGl_ResizeCallback resizeCallback, ZelWindowOpenGl_DrawCallback drawCallback,
									 void *userData);
/* The heap's destructor: the window goes on the main thread. */
void ZelWindowOpenGl_destroy(ZelWindowOpenGl window);
/* Caller's thread: fires showedWindow once with the window's reference and starts the frame clock,
 * which fires requestedFrame on every refresh; disable returns once the clock has stopped. */
void ZelWindowOpenGl_enableTriggers(ZelWindowOpenGl window, void (*showedWindow)(ZelWindowReference),
									void (*requestedFrame)(ZelReal));
void ZelWindowOpenGl_disableTriggers(ZelWindowOpenGl window);
/* Any thread: the next refresh draws and shows a new frame. */
void ZelWindowOpenGl_redraw(ZelWindowOpenGl window);
/* Applies the list in order on the main thread; the list stays the caller's. */
void ZelWindowOpenGl_setProperties(ZelWindowOpenGl window, ZelList_ZelWindowProperty properties);
/* Caller's thread: runs `function` with the window's shared GL context locked and current. */
void ZelWindowOpenGl_executeWithWindowContext(ZelWindowOpenGl window, void *context,
											  void (*function)(void *context, ZelGlContext glContext));
/* Queued for the main thread without waiting; the work holds a reference to the window. */
void ZelWindowOpenGl_setAspectRatio(ZelWindowOpenGl window, uint32_t width, uint32_t height);
void ZelWindowOpenGl_unlockAspectRatio(ZelWindowOpenGl window);
/* The view stops presenting, the menus are restored, the window leaves the screen; the object lives
 * until its last release. */
void ZelWindowOpenGl_close(ZelWindowOpenGl window);

/* Any thread. The content's size in backing pixels and the backing scale factor (all 0 for NULL). */
void ZelWindowReference_getContentSize(ZelWindowReference window, int64_t *pixelsWide, int64_t *pixelsHigh,
									   float *backingScaleFactor);
double ZelWindowReference_getAspectRatio(ZelWindowReference window);
/* Whether the window is the application's main (active) window. */
bool ZelWindowReference_isFocused(ZelWindowReference window);
bool ZelWindowReference_isFullscreen(ZelWindowReference window);
/* Any thread: each a function taking a ZelDragEvent, added to (removed from) the window's drag
 * listeners for entering, moving over, dropping on and leaving the window. NULL does nothing. */
void ZelWindowReference_addDragCallbacks(ZelWindowReference window, void (*dragEntered)(ZelDragEvent),
										 void (*dragMovedTo)(ZelDragEvent), void (*dragCompleted)(ZelDragEvent),
										 void (*dragExited)(ZelDragEvent));
void ZelWindowReference_removeDragCallbacks(ZelWindowReference window, void (*dragEntered)(ZelDragEvent),
											void (*dragMovedTo)(ZelDragEvent), void (*dragCompleted)(ZelDragEvent),
											void (*dragExited)(ZelDragEvent));

#ifdef __cplusplus
}

#include <functional>

void ZelWindowOpenGl_executeWithWindowContext(ZelWindowOpenGl window, const std::function<void(ZelGlContext)> &work);
#endif

#endif
