/* The mouse library: window, view and full-screen points to scene coordinates and movements to
 * scene units, the process-wide mouse status, the main screen's size, and the listeners that fire
 * node triggers from the application's mouse events. Points are in points; global screen points
 * have their origin at the bottom left of the primary screen, y growing upward. A NULL window
 * reference means the whole application. */
#ifndef ZEL_LIBRARY_SHELL_MOUSE_H
#define ZEL_LIBRARY_SHELL_MOUSE_H

#include "type/boolean.h"
#include "type/enumerations.h"
#include "type/point.h"
#include "type/window_reference.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A point in double precision: window coordinates (origin at the window's bottom left), view
 * coordinates or global screen points, as each function says. */
typedef struct
{
	double x;
	double y;
} ZelMousePoint;

/* Any thread; the window's geometry is read on the main thread. */
ZelPoint2d ZelMouse_convertWindowToZelCoordinates(ZelMousePoint point, ZelWindowReference window, bool *inside);
/* `view` is a graphics window's view (ZelGraphicsView *), NULL for none. */
ZelPoint2d ZelMouse_convertViewToZelCoordinates(ZelMousePoint point, void *view);
ZelPoint2d ZelMouse_convertFullScreenToZelCoordinates(ZelMousePoint point, ZelWindowReference window, bool *inside);
/* A movement in points (y growing downward) to scene units (y growing upward). */
ZelPoint2d ZelMouse_convertDeltaToZelCoordinates(ZelMousePoint delta, ZelWindowReference window);

/* Counted: the first user starts watching the pointer and buttons, the last one stops. */
void ZelMouseStatus_use(void);
void ZelMouseStatus_disuse(void);
/* Writes the position (scene coordinates with a window, screen points from the main screen's top
 * left without) and answers whether it did; *isPressed is read as the previous state and written. */
bool ZelMouse_getStatus(ZelPoint2d *position, ZelBoolean *isPressed, ZelMouseButton button, ZelWindowReference window,
						ZelModifierKey modifierKey, bool onlyIfApplicationActive);
/* Whether the window manager is resizing a window; nothing on X11 tells it, so always false. */
bool ZelMouse_isResizing(void);
/* The main screen's size in points. Call it from a thread other than the main thread. */
void ZelMouse_GetScreenDimensions(int64_t *width, int64_t *height);

/* The listeners. A record listens for one kind of event at a time, from a start call until
 * ZelMouse_stopListening; triggers fire on the main thread, click triggers on the record's click
 * queue once the double-click interval has passed. */
typedef struct _ZelMouse *ZelMouse;
typedef void (*ZelMouse_Trigger)(ZelPoint2d point);
/* The callback form of a trigger: the function and its context. */
typedef struct
{
	void (*function)(void *context, ZelPoint2d point);
	void *context;
} ZelMouse_Callback;

/* Zero-filled and registered with the heap, not retained; makes the application first. */
ZelMouse ZelMouse_make(void);
void ZelMouse_startListeningForScrolls(ZelMouse mouse, ZelMouse_Trigger trigger, ZelWindowReference window,
									   ZelModifierKey modifierKey);
void ZelMouse_startListeningForScrollsWithCallback(ZelMouse mouse, ZelMouse_Callback callback, ZelWindowReference window,
												   ZelModifierKey modifierKey);
/* Also fire once at once, where the pointer already is (with a window, for the keys any and none). */
void ZelMouse_startListeningForMoves(ZelMouse mouse, ZelMouse_Trigger trigger, ZelWindowReference window,
									 ZelModifierKey modifierKey);
void ZelMouse_startListeningForMovesWithCallback(ZelMouse mouse, ZelMouse_Callback callback, ZelWindowReference window,
												 ZelModifierKey modifierKey);
void ZelMouse_startListeningForDeltas(ZelMouse mouse, ZelMouse_Trigger trigger, ZelWindowReference window,
									  ZelModifierKey modifierKey);
void ZelMouse_startListeningForDrags(ZelMouse mouse, ZelMouse_Trigger trigger, ZelMouseButton button,
									 ZelWindowReference window, ZelModifierKey modifierKey);
void ZelMouse_startListeningForDragsWithCallback(ZelMouse mouse, ZelMouse_Callback callback, ZelMouseButton button,
												 ZelWindowReference window, ZelModifierKey modifierKey,
												 bool fireRegardlessOfPosition);
void ZelMouse_startListeningForPresses(ZelMouse mouse, ZelMouse_Trigger trigger, ZelMouseButton button,
									   ZelWindowReference window, ZelModifierKey modifierKey);
void ZelMouse_startListeningForPressesWithCallback(ZelMouse mouse, ZelMouse_Callback callback, ZelMouseButton button,
												   ZelWindowReference window, ZelModifierKey modifierKey);
void ZelMouse_startListeningForReleases(ZelMouse mouse, ZelMouse_Trigger trigger, ZelMouseButton button,
										ZelWindowReference window, ZelModifierKey modifierKey, bool fireRegardlessOfPosition);
void ZelMouse_startListeningForReleasesWithCallback(ZelMouse mouse, ZelMouse_Callback callback, ZelMouseButton button,
													ZelWindowReference window, ZelModifierKey modifierKey,
													bool fireRegardlessOfPosition);
/* A NULL trigger is never fired. */
void ZelMouse_startListeningForClicks(ZelMouse mouse, ZelMouse_Trigger singleClicked, ZelMouse_Trigger doubleClicked,
									  ZelMouse_Trigger tripleClicked, ZelMouseButton button, ZelWindowReference window,
									  ZelModifierKey modifierKey);
/* Call it from a thread other than the main thread: removes the monitors there, then waits for
 * every pending click decision (which may still fire). */
void ZelMouse_stopListening(ZelMouse mouse);

extern char *ZelMouse__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
