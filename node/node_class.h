/* What every node class shares: the trigger-function type and the heap cell that a stateful class
 * registers as its instance. The caller passes inputs by value, outputs by address (stored without
 * retaining), and for a stateful class the address of its instance cell first. */
#ifndef ZEL_NODE_NODE_CLASS_H
#define ZEL_NODE_NODE_CLASS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Fires an event-only trigger: schedules the event and returns at once, on any thread. */
typedef void (*ZelTriggerFunction)(void);

#ifdef __cplusplus
}

#include "platform/heap/ZelHeap.h"

#include <cstdlib>

/* A malloc'd cell holding `initial`, registered with `free` as the instance of the calling class,
 * not retained. */
template <typename T>
static inline T *zelNodeMakeInstanceCell(T initial, const char *file, unsigned int line, const char *variableName)
{
	T *cell = static_cast<T *>(malloc(sizeof(T)));
	*cell = initial;
	ZelRegisterF(cell, free, file, line, "nodeInstanceInit", variableName);
	return cell;
}
#define ZEL_NODE_INSTANCE_CELL(T, initial, variableName) \
	zelNodeMakeInstanceCell<T>(initial, __FILE__, __LINE__, variableName)
#endif

#endif
