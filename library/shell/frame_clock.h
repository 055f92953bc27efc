/* The display-refresh frame clock: a thread per view that, at the screen's refresh rate, fires the
 * composition's requested-frame trigger with the seconds since the clock first ticked, then asks its
 * view for a frame. */
#ifndef ZEL_LIBRARY_SHELL_FRAME_CLOCK_H
#define ZEL_LIBRARY_SHELL_FRAME_CLOCK_H

#include "type/real.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*ZelDisplayRefresh_RequestedFrameTrigger)(ZelReal seconds);
typedef void (*ZelDisplayRefresh_RequestedFrameCallback)(void *context, ZelReal seconds);
typedef struct ZelDisplayRefreshInternal *ZelDisplayRefresh;

/* Registered with the heap, not retained; `context` is what the requested-frame callback gets. */
ZelDisplayRefresh ZelDisplayRefresh_make(void *context);
/* Stores both functions (either may be NULL) and starts the clock's thread. The count of seconds
 * keeps its base for the clock's life: enabling again does not restart it. */
void ZelDisplayRefresh_enableTriggers(ZelDisplayRefresh refresh, ZelDisplayRefresh_RequestedFrameTrigger requestedFrameTrigger,
									  ZelDisplayRefresh_RequestedFrameCallback requestedFrameCallback);
/* Returns once the clock's thread has seen the request and stopped, so nothing fires afterwards.
 * Never from inside a trigger or callback of this clock. Does nothing when the clock is not running. */
void ZelDisplayRefresh_disableTriggers(ZelDisplayRefresh refresh);
/* Any thread: the refresh rate to tick at from the next tick on; 0 or less means unknown (60 Hz). */
void ZelDisplayRefresh_setRefreshRate(ZelDisplayRefresh refresh, double hertz);

#ifdef __cplusplus
}
#endif

#endif
