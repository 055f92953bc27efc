/* The GPU image port type: a texture of the shared GL contexts with its internal format, target,
 * size and scale factor, CPU copies read back per pixel format, and comparisons. Colour in images
 * is premultiplied by alpha. */
#ifndef ZEL_TYPE_IMAGE_H
#define ZEL_TYPE_IMAGE_H

#include "type/color.h"
#include "type/enumerations.h"
#include "type/image_color_depth.h"
#include "type/point.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZelImageCpuState ZelImageCpuState;

struct _ZelImage
{
	uint32_t glTextureId;
	uint32_t glInternalFormat;
	uint64_t glTextureTarget; // GL_TEXTURE_2D or GL_TEXTURE_RECTANGLE
	uint64_t pixelsWide;      // never 0
	uint64_t pixelsHigh;      // never 0
	float scaleFactor;        // image pixels per point
	void *freeContext;        // handed to the texture pool with a client-owned texture's callback
	ZelImageCpuState *cpuState; // the CPU copies; made on first need, the image module's own
};
/* A heap object registered by its constructors and not retained for the caller; null: no image. */
typedef struct _ZelImage *ZelImage;

/* Called by the texture pool at a client-owned texture's last release, with a record whose first
 * field is the texture name (a GLuint). */
typedef void (*ZelImage_freeCallback)(void *record);

/* Frees a CPU buffer handed to ZelImage_makeFromBuffer, with the context given beside it. */
typedef void (*ZelImage_bufferFreeFunction)(void *pixels, void *context);

/* Every constructor gives null for a width or height of 0. */
ZelImage ZelImage_make(uint32_t glTextureId, uint32_t glInternalFormat, uint64_t pixelsWide, uint64_t pixelsHigh);
ZelImage ZelImage_makeClientOwned(uint32_t glTextureId, uint32_t glInternalFormat, uint64_t pixelsWide,
								  uint64_t pixelsHigh, ZelImage_freeCallback freeCallback, void *freeContext);
ZelImage ZelImage_makeClientOwnedGlTextureRectangle(uint32_t glTextureId, uint32_t glInternalFormat,
													uint64_t pixelsWide, uint64_t pixelsHigh,
													ZelImage_freeCallback freeCallback, void *freeContext);
/* Uploads a buffer of a GL base format (8-bit data at 8 bits per channel, 32-bit floats otherwise)
 * and takes it over: from this call on, freeCallback(pixels, freeContext) frees it, at once when the
 * upload fails. Rows are as GL's default unpack alignment of 4 reads them unless bytesPerRow (a
 * multiple of the pixel size) gives the stride. ZelImage_getBuffer of the same format gives it back. */
ZelImage ZelImage_makeFromBuffer(void *pixels, uint32_t format, uint64_t pixelsWide, uint64_t pixelsHigh,
								 ZelImageColorDepth colorDepth, ZelImage_bufferFreeFunction freeCallback,
								 void *freeContext);
ZelImage ZelImage_makeFromBufferWithStride(void *pixels, uint32_t format, uint64_t pixelsWide, uint64_t pixelsHigh,
										   uint64_t bytesPerRow, ZelImageColorDepth colorDepth,
										   ZelImage_bufferFreeFunction freeCallback, void *freeContext);
ZelImage ZelImage_makeColorImage(ZelColor color, uint64_t pixelsWide, uint64_t pixelsHigh);
ZelImage ZelImage_makeCopy(ZelImage image, bool flip);
/* A client-owned GL_TEXTURE_RECTANGLE copy, deleted by ZelImage_deleteImage. */
ZelImage ZelImage_makeGlTextureRectangleCopy(ZelImage image);
/* The free callback that deletes a client-owned texture. */
void ZelImage_deleteImage(void *record);

/* A CPU copy in the GL format (rows bottom up, tightly packed), kept until the image is freed; null
 * for a null image, an unknown format or a failed read-back (which a later call tries again). */
const unsigned char *ZelImage_getBuffer(ZelImage image, uint32_t format);
ZelImageWrapMode ZelImage_getWrapMode(ZelImage image);
/* Rectangle textures cannot repeat: for them Repeat and Mirror leave the mode as it is. */
void ZelImage_setWrapMode(ZelImage image, ZelImageWrapMode wrapMode);
ZelImageColorDepth ZelImage_getColorDepth(ZelImage image);
/* Per channel of the 8-bit BGRA read-back; a one-channel image compares its value with each colour
 * channel of a four-channel one. Images that cannot be read back are unequal. */
bool ZelImage_areEqualWithinTolerance(ZelImage a, ZelImage b, unsigned char tolerance);
bool ZelImage_areEqual(ZelImage a, ZelImage b);
/* True for null, and for an image with no visible pixel (or none that can be read back). */
bool ZelImage_isEmpty(ZelImage image);
bool ZelImage_isPopulated(ZelImage image);
/* Centre (0, 0), size (2, 2 * pixelsHigh / pixelsWide); all zero for null. */
ZelRectangle ZelImage_getRectangle(ZelImage image);
void ZelImage_retain(ZelImage image);
void ZelImage_release(ZelImage image);

/* The in-process JSON form {"pointer": address}, read back only for a live image of this process,
 * and the colour form {"pixelsWide", "pixelsHigh", "color"}. */
ZelImage ZelImage_makeFromJson(json_object *js);
json_object *ZelImage_getJson(ZelImage image);
char *ZelImage_getSummary(ZelImage image);
ZelImage ZelImage_makeFromString(const char *jsonText);
char *ZelImage_getString(ZelImage image);

extern char *ZelImage__moduleDetails;

#ifdef __cplusplus
}

namespace zel
{
/* ZelImage_makeFromJson's image, retained; an image named by its address is retained while it
 * cannot be destroyed. For holders that keep what they read. */
ZelImage retainImageFromJson(json_object *js);
} // namespace zel
#endif

#endif
