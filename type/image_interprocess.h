/* The interprocess form of images: an image rendered into a pooled surface whose id another
 * process of the same user looks up and copies, and the binding of such a surface to a caller's
 * rectangle texture. */
#ifndef ZEL_TYPE_IMAGE_INTERPROCESS_H
#define ZEL_TYPE_IMAGE_INTERPROCESS_H

#include "type/image.h"

#include "platform/gl/ZelGlPool.h"

#include <json-c/json.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* {"ioSurface": id, "pixelsWide", "pixelsHigh", "scaleFactor"}, or NULL for a null image; "ioSurface"
 * is 0 when the render failed. The receiver signals the surface once it has copied it. */
json_object *ZelImage_getInterprocessJson(ZelImage image);
/* Its compact text; "null" for a null image. */
char *ZelImage_getInterprocessString(ZelImage image);

/* Gives a GL_TEXTURE_RECTANGLE texture name of that size, or 0. */
typedef uint32_t (*ZelImage_textureProvider)(uint32_t pixelsWide, uint32_t pixelsHigh, void *context);
/* Copies the surface named by interprocess JSON into the texture that `textureProvider` gives and
 * returns that texture's name, or 0. The sizes are written as they are read; `ioSurface` receives
 * the looked-up surface (also when NULL), which the caller signals and releases. */
uint32_t ZelImage_resolveInterprocessJsonUsingTextureProvider(json_object *js, ZelImage_textureProvider textureProvider,
															  void *providerContext, uint32_t *pixelsWide,
															  uint32_t *pixelsHigh, ZelIOSurfaceRef *ioSurface);

#ifdef __cplusplus
}

namespace zel
{
/* The "ioSurface" branch of ZelImage_makeFromJson: a GL_TEXTURE_2D copy of the surface with that id,
 * which must be of the given size, or null. */
ZelImage makeImageFromSurface(json_object *id, int64_t pixelsWide, int64_t pixelsHigh, float scaleFactor);
} // namespace zel
#endif

#endif
