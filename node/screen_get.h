/* Get Screen Values: the name, frame and resolution of the screen a request names. */
#ifndef ZEL_NODE_SCREEN_GET_H
#define ZEL_NODE_SCREEN_GET_H

#include "type/screen.h"

#ifdef __cplusplus
extern "C" {
#endif

/* When no attached screen matches, every output keeps what it held. */
void zel_screen_get__nodeEvent(ZelScreen screen, ZelText *name, ZelPoint2d *topLeft, ZelInteger *width,
							   ZelInteger *height, ZelInteger *dpiHorizontal, ZelInteger *dpiVertical);

extern char *zel_screen_get__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
