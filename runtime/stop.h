/* Shared by the start-up modules: the fini callbacks' queue and list, and the stop's own state,
 * made before the composition is set up. */
#ifndef ZEL_RUNTIME_STOP_H
#define ZEL_RUNTIME_STOP_H

#include "runtime/startup.h"

/* Makes the fini callback queue when there is none yet, then takes `list` (null: an empty new
 * one) as ZelCompositionFiniCallbackList. */
void zelPrepareFiniCallbacks(ZelCompositionFiniCallbacks *list);
/* Makes the stop queue and clears the once-only flag. */
void zelPrepareStop(void);

#endif
