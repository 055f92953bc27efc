/* Resizing an image to a pixel size by a sizing mode (stretch, fit with transparent bars, fill with
 * cropping), drawn through the caller's image renderer. */
#ifndef ZEL_LIBRARY_IMAGE_RESIZE_H
#define ZEL_LIBRARY_IMAGE_RESIZE_H

#include "library/image_renderer.h"
#include "type/enumerations.h"
#include "type/image.h"
#include "type/integer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Holds the shaders for 2D and rectangle inputs. A heap object: registered, not retained. */
typedef struct _ZelImageResize *ZelImageResize;

ZelImageResize ZelImageResize_make(void);
/* The destructor the heap calls at the last release. */
void ZelImageResize_free(void *resize);
/* A new GL_TEXTURE_2D image of width x height at the input's colour depth, or null (also for a
 * null image). Runs on the renderer's context; one thread at a time per resize object. */
ZelImage ZelImageResize_resize(ZelImage image, ZelImageResize resize, ZelImageRenderer renderer,
							   ZelSizingMode sizingMode, ZelInteger width, ZelInteger height);

extern char *ZelImageResize__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
