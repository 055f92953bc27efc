/* The process's life: the command-line front end, the start of a composition (also for a host that
 * runs one inside itself), the stop, which runs once, its watchdog, the fini callbacks, and the
 * globals that the generated composition and a host read. */
#ifndef ZEL_RUNTIME_STARTUP_H
#define ZEL_RUNTIME_STARTUP_H

#include <pthread.h>
#include <stdbool.h>

#include "platform/dispatch/dispatch.h"

/* Flags read across threads are atomics; in C they are `_Atomic bool` (the same single byte). */
#ifdef __cplusplus
#include <atomic>
#include <string>
typedef std::atomic<bool> ZelAtomicBool;
extern "C" {
#else
#include <stdatomic.h>
typedef _Atomic bool ZelAtomicBool;
#endif

/* The main thread, stored before main runs. */
extern pthread_t ZelApp_mainThread;
/* The runner's process id from the command line; 0 when not given. */
extern int ZelApp_runnerPid;
/* Both a control and a telemetry endpoint were given; cleared when the runner's pipe closes. */
extern ZelAtomicBool hasZMQConnection;
/* Trigger workers drop their event while it is set. */
extern ZelAtomicBool isPaused;
/* The stop has completed; main's loop ends on it. */
extern ZelAtomicBool isStopped;
extern ZelAtomicBool isStopRequested;

typedef void (*ZelCompositionFiniCallback)(void);
/* The fini callbacks in order of registration; changed and walked only on the runtime's fini
 * callback queue. */
typedef struct ZelCompositionFiniCallbacks ZelCompositionFiniCallbacks;
extern ZelCompositionFiniCallbacks *ZelCompositionFiniCallbackList;
ZelCompositionFiniCallbacks *zelCompositionFiniCallbacks_create(void);

/* From main: reads the command line, then sets the composition up and (unless paused) starts it.
 * Ends the process with status 0 for --help and --zel-licenses, and with status 1 when the
 * connection to the runner cannot be set up. */
void zelInit(int argc, char **argv);
/* Main thread, once. `zmqContext` null: one is made when connecting. `runnerPipe` negative: none.
 * `finiCallbackList` null: an empty one. */
void zelInitInProcess(void *zmqContext, const char *controlUrl, const char *telemetryUrl, bool startPaused,
					  int runnerPid, int runnerPipe, bool continueIfRunnerDies,
					  ZelCompositionFiniCallbacks *finiCallbackList);
/* Asks the composition to stop and returns at once; any thread. */
void zelStopComposition(void);
/* Force-quits the process `seconds` from now unless it has ended; nothing for a negative time or
 * when the runner runs the composition inside its own process. */
void ZelRuntime_watchdog(int seconds);
/* Dropped when called before the runtime has made its fini callback queue. */
void zelAddCompositionFiniCallback(ZelCompositionFiniCallback callback);
/* After the loop: closes the runner connection, if any. */
void zelFini(void);

#ifdef __cplusplus
}

/* The licence texts shipped beside the program, <directory of the executable>/../share/photowall/
 * licenses, resolved; empty when missing. Printed by --zel-licenses and shown in the About panel. */
std::string ZelRuntime_licenseFolder();

/* The runtime's own side, for the control protocol. */

/* Node instances were initialised (at start, or by the first unpause request). */
extern std::atomic<bool> hasBeenUnpaused;
/* Serial queue "zel.runtime.control": the stop work and, when connected, the control handler. */
extern ZelQueue ZelControlQueue;
/* The stop sequence; runs once per process, later calls return at once. Callers wait for it. Its
 * last step cancels the control timer, whose cancel handler sets isStopped and breaks the event
 * loop; without that timer it does both itself. */
void stopComposition(bool isBeingReplaced, int timeoutInSeconds);
#endif

#endif
