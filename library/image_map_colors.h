/* Recolouring an image through a gradient of colours by its luminance. */
#ifndef ZEL_LIBRARY_IMAGE_MAP_COLORS_H
#define ZEL_LIBRARY_IMAGE_MAP_COLORS_H

#include "type/image.h"
#include "type/real.h"
#include "type/list/list.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A recoloured copy at the input's size and colour depth, mixed with the input by `amount`; null
 * for a null image. A null or empty list gives the input itself (not copied, not retained). */
ZelImage ZelImage_mapColors(ZelImage image, ZelList_ZelColor colors, ZelReal amount);

extern char *ZelImageMapColors__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
