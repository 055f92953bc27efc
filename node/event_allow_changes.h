/* Allow Changes: passes a text on, with an event, only when it differs from the last one passed. */
#ifndef ZEL_NODE_EVENT_ALLOW_CHANGES_H
#define ZEL_NODE_EVENT_ALLOW_CHANGES_H

#include "type/text.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The instance remembers `value` (retained) as the last text passed on. */
void *zel_event_allowChanges_ZelText__nodeInstanceInit(ZelText value);
/* An equal text (two nulls are equal) sends nothing; valueEvent is not consulted. */
void zel_event_allowChanges_ZelText__nodeInstanceEvent(void **instance, ZelText value, bool valueEvent,
													   ZelText *changedValue, bool *changedValueEvent);
void zel_event_allowChanges_ZelText__nodeInstanceFini(void **instance);

extern char *zel_event_allowChanges_ZelText__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
