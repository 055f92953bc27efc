/* The image renderer: draws a shader over the whole of a new image (a texture, a rectangle texture
 * or a pooled surface) with one viewport-covering triangle, through one framebuffer. */
#ifndef ZEL_LIBRARY_IMAGE_RENDERER_H
#define ZEL_LIBRARY_IMAGE_RENDERER_H

#include "type/image.h"
#include "type/image_color_depth.h"
#include "type/shader.h"

#include "platform/gl/ZelGlContext.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A heap object bound to the context it was made on, which its user keeps for the renderer's
 * lifetime (entering it where needed) and gives back only after the last release. One thread at a
 * time. */
typedef struct _ZelImageRenderer *ZelImageRenderer;

/* Registered, not retained. */
ZelImageRenderer ZelImageRenderer_make(ZelGlContext context);
/* A new GL_TEXTURE_2D image of internal format ZelImageColorDepth_getGlInternalFormat(GL_BGRA,
 * colorDepth), or null for a size of 0 or a failed render. */
ZelImage ZelImageRenderer_draw(ZelImageRenderer renderer, ZelShader shader, uint32_t pixelsWide, uint32_t pixelsHigh,
							   ZelImageColorDepth colorDepth);
/* Draws into a pooled surface (giving back its id; the surface goes back to the pool at once, to be
 * reused after its consumer signals it), into `intoTexture` when not 0, or into a new rectangle or
 * pooled 2D texture (giving back its name). 0 on failure. */
uint32_t ZelImageRenderer_draw_internal(ZelImageRenderer renderer, ZelShader shader, uint32_t pixelsWide,
										uint32_t pixelsHigh, ZelImageColorDepth colorDepth, bool toIoSurface,
										bool toRectangleTexture, uint32_t intoTexture);

extern char *ZelImageRenderer__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
