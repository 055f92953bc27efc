/* Change Mouse Cursor: the window property that sets a window's cursor. */
#ifndef ZEL_NODE_WINDOW_CURSOR_H
#define ZEL_NODE_WINDOW_CURSOR_H

#include "type/window_property.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Only the property's kind and cursor change; its other fields keep what the output held. */
void zel_window_cursor__nodeEvent(ZelCursor cursor, ZelWindowProperty *property);

extern char *zel_window_cursor__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
