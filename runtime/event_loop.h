/* The main thread's event loop: one pass drains the main queue (or, once a window toolkit has
 * taken over, handles one of its events), a break from any thread ends a waiting pass, and the
 * process-level settings that go with it (termination, strict timers, SIGINT and SIGTERM). */
#ifndef ZEL_RUNTIME_EVENT_LOOP_H
#define ZEL_RUNTIME_EVENT_LOOP_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum
{
	ZelEventLoop_WaitIndefinitely = 0,
	ZelEventLoop_RunOnce = 1,
} ZelEventLoopMode;

/* What the window shell hands over when its application object exists: the loop then runs the
 * toolkit's passes instead of its own wait. The functions are called on the main thread, except
 * `wake` (any thread) and `mayBeTerminated` (the stop watchdog's thread). */
typedef struct
{
	/* One pass of the toolkit's loop: handles what is ready, first waiting for an event when asked. */
	void (*processEvents)(bool waitForEvent);
	/* Makes a waiting `processEvents` return soon. */
	void (*wake)(void);
	/* False while a modal window or an attached sheet is open. */
	bool (*mayBeTerminated)(void);
} ZelEventLoopApplication;

/* Main thread only. Every main-queue item of the process runs inside this call. */
void ZelEventLoop_processEvent(ZelEventLoopMode mode);
/* Ends a waiting pass, from any thread. A break that comes while no pass waits ends the next one,
 * so none is lost. */
void ZelEventLoop_break(void);
/* The window shell registers its application (kept for the process's life) and then calls
 * ZelEventLoop_switchToAppMode, which ends the waiting pass so that the next pass uses it. */
void ZelEventLoop_setApplication(const ZelEventLoopApplication *application);
void ZelEventLoop_switchToAppMode(void);
bool ZelEventLoop_mayBeTerminated(void);
/* Raise and lower a host's `ZelEventLoop_terminationDisabledCount`, when it defines one. */
void ZelEventLoop_disableTermination(void);
void ZelEventLoop_enableTermination(void);
/* The flags for every dispatch timer the runtime makes. */
unsigned long ZelEventLoop_getDispatchStrictMask(void);
/* SIGINT and SIGTERM each lead to one zelStopComposition call, made on a thread of the runtime. */
void ZelEventLoop_installSignalHandlers(void);
/* Nothing here throttles a process whose windows are hidden; kept for hosts that call it. */
void ZelEventLoop_disableAppNap(void);

/* A symbol of the program's own image, then (when `searchGlobally`) of the global scope; NULL
 * when neither has it. */
void *ZelRuntime_lookUpSymbol(const char *name, bool searchGlobally);

#ifdef __cplusplus
}
#endif

#endif
