/* Resize Image: draws an image at a new pixel size on the GPU, by a sizing mode. */
#ifndef ZEL_NODE_IMAGE_RESIZE_H
#define ZEL_NODE_IMAGE_RESIZE_H

#include "type/enumerations.h"
#include "type/image.h"
#include "type/integer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The instance keeps a GL context of its own with an image renderer and the resize shaders. */
void *zel_image_resize__nodeInstanceInit(void);
/* Null for a null image or a size that no texture can have; the input image itself when it already
 * has that size; otherwise a new image. */
void zel_image_resize__nodeInstanceEvent(void **instance, ZelImage image, ZelSizingMode sizingMode, ZelInteger width,
										 ZelInteger height, ZelImage *resizedImage);
void zel_image_resize__nodeInstanceFini(void **instance);

extern char *zel_image_resize__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
