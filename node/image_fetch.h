/* Fetch Image: downloads and decodes the image at a URL into a GPU image. */
#ifndef ZEL_NODE_IMAGE_FETCH_H
#define ZEL_NODE_IMAGE_FETCH_H

#include "type/image.h"
#include "type/text.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Null on any failure (logged by the image loader). Blocks for the download and decode. */
void zel_image_fetch__nodeEvent(ZelText url, ZelImage *image);

extern char *zel_image_fetch__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
