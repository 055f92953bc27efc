/* The interprocess form of images. The sender renders the image into a pooled surface, gives the
 * surface back at once and publishes its pixels; the pool keeps it until the receiver, which copies
 * it into a texture of its own, signals it. Sizes read from JSON must be the surface's own. */
#include "type/image_interprocess.h"
#include "type/image_internal.h"
#include "type/shader.h"
#include "type/type.h"

#include "library/image_renderer.h"
#include "platform/heap/ZelHeap.h"
#include "runtime/log.h"

#include <cstdlib>

namespace
{
/* The largest side a surface can have. */
const int64_t maximumSurfaceSide = UINT16_MAX;

bool fitsSurface(int64_t pixelsWide, int64_t pixelsHigh)
{
	return pixelsWide > 0 && pixelsHigh > 0 && pixelsWide <= maximumSurfaceSide && pixelsHigh <= maximumSurfaceSide;
}

/* The surface of a JSON id, or NULL (logged). */
ZelIOSurfaceRef lookUp(json_object *idValue)
{
	int64_t id = json_object_get_int64(idValue);
	ZelIOSurfaceRef surface = id > 0 && id <= UINT32_MAX ? ZelIoSurface_lookup((uint32_t)id) : nullptr;
	if (!surface)
		ZEL_LOG("Error: IOSurfaceLookup(%d) failed.", (int)id);
	return surface;
}

/* Copies the surface into the texture bound to GL_TEXTURE_RECTANGLE; false (logged) when the size
 * is not the surface's or its pixels cannot be read. */
bool bindSurface(ZelIOSurfaceRef surface, int64_t pixelsWide, int64_t pixelsHigh)
{
	if (ZelIoSurface_getWidth(surface) != pixelsWide || ZelIoSurface_getHeight(surface) != pixelsHigh)
	{
		ZEL_LOG("Error in CGLTexImageIOSurface2D(): %s", "the size is not the surface's");
		return false;
	}
	if (!ZelIoSurface_bindToTexture(surface, GL_TEXTURE_RECTANGLE, GL_RGBA, pixelsWide, pixelsHigh, GL_BGRA,
									GL_UNSIGNED_INT_8_8_8_8_REV))
	{
		ZEL_LOG("Error in CGLTexImageIOSurface2D(): %s", "the surface's pixels cannot be read");
		return false;
	}
	return true;
}

/* Renders the image into a pooled surface and publishes it; the surface's id, or 0. */
uint32_t renderToSurface(ZelImage image)
{
	ZelShader shader = nullptr;
	if (image->glTextureTarget == GL_TEXTURE_2D)
		shader = ZelShader_makeUnlitAlphaPassthruImageShader(image, false);
	else if (image->glTextureTarget == GL_TEXTURE_RECTANGLE)
		shader = ZelShader_makeGlTextureRectangleAlphaPassthruShader(image, false);
	if (!shader)
		return 0;
	ZelRetain(shader);
	if (!fitsSurface(image->pixelsWide, image->pixelsHigh))
	{
		ZelRelease(shader);
		return 0;
	}
	zel::BorrowedGlContext gl;
	ZelImageRenderer renderer = ZelImageRenderer_make(gl.context);
	ZelRetain(renderer);
	uint32_t id = ZelImageRenderer_draw_internal(renderer, shader, image->pixelsWide, image->pixelsHigh,
												 ZelImage_getColorDepth(image), true, false, 0);
	ZelRelease(shader);
	ZelRelease(renderer);
	ZelGlContext_flush(gl.context);
	// Another process reads the pixels from shared memory.
	if (id && !ZelIoSurfacePool_publish(id))
		id = 0;
	return id;
}
} // namespace

extern "C" json_object *ZelImage_getInterprocessJson(ZelImage image)
{
	if (!image)
		return nullptr;
	uint32_t id = renderToSurface(image);
	json_object *js = json_object_new_object();
	json_object_object_add(js, "ioSurface", json_object_new_int64(id));
	json_object_object_add(js, "pixelsWide", json_object_new_int64(image->pixelsWide));
	json_object_object_add(js, "pixelsHigh", json_object_new_int64(image->pixelsHigh));
	json_object_object_add(js, "scaleFactor", ZelJson_newDouble(image->scaleFactor));
	return js;
}

extern "C" char *ZelImage_getInterprocessString(ZelImage image)
{
	return ZelJson_takePlainString(ZelImage_getInterprocessJson(image));
}

ZelImage zel::makeImageFromSurface(json_object *idValue, int64_t pixelsWide, int64_t pixelsHigh, float scaleFactor)
{
	if (!fitsSurface(pixelsWide, pixelsHigh))
	{
		ZEL_LOG("Error: An image of %lldx%lld pixels cannot come from a surface.", (long long)pixelsWide,
				(long long)pixelsHigh);
		return nullptr;
	}
	zel::BorrowedGlContext gl;
	GLuint texture;
	glGenTextures(1, &texture);
	glBindTexture(GL_TEXTURE_RECTANGLE, texture);
	glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	ZelIOSurfaceRef surface = lookUp(idValue);
	if (!surface || !bindSurface(surface, pixelsWide, pixelsHigh))
	{
		glBindTexture(GL_TEXTURE_RECTANGLE, 0);
		glDeleteTextures(1, &texture);
		ZelIoSurface_release(surface);
		return nullptr;
	}
	glBindTexture(GL_TEXTURE_RECTANGLE, 0);
	ZelGlContext_flush(gl.context);

	ZelImage rectangle = ZelImage_makeClientOwnedGlTextureRectangle(texture, GL_RGBA, pixelsWide, pixelsHigh,
																	ZelImage_deleteImage, nullptr);
	ZelImage_retain(rectangle);
	ZelShader shader = ZelShader_makeGlTextureRectangleShader(rectangle, 1);
	ZelRetain(shader);
	ZelImageRenderer renderer = ZelImageRenderer_make(gl.context);
	ZelRetain(renderer);
	ZelImage copy = ZelImageRenderer_draw(renderer, shader, pixelsWide, pixelsHigh, ZelImage_getColorDepth(rectangle));
	ZelRelease(renderer);
	ZelRelease(shader);
	ZelImage_release(rectangle);
	ZelIoSurfacePool_signal(surface);
	ZelIoSurface_release(surface);
	if (copy)
		copy->scaleFactor = scaleFactor;
	return copy;
}

extern "C" uint32_t ZelImage_resolveInterprocessJsonUsingTextureProvider(json_object *js,
																		 ZelImage_textureProvider textureProvider,
																		 void *providerContext, uint32_t *pixelsWide,
																		 uint32_t *pixelsHigh,
																		 ZelIOSurfaceRef *ioSurface)
{
	json_object *wide, *high, *id;
	if (!js || !json_object_object_get_ex(js, "pixelsWide", &wide))
		return 0;
	int64_t w = json_object_get_int64(wide);
	*pixelsWide = (uint32_t)w;
	if (!json_object_object_get_ex(js, "pixelsHigh", &high))
		return 0;
	int64_t h = json_object_get_int64(high);
	*pixelsHigh = (uint32_t)h;
	if (!json_object_object_get_ex(js, "ioSurface", &id))
		return 0;
	if (!fitsSurface(w, h))
	{
		ZEL_LOG("Error: An image of %lldx%lld pixels cannot come from a surface.", (long long)w, (long long)h);
		return 0;
	}
	uint32_t texture = textureProvider ? textureProvider(w, h, providerContext) : 0;
	if (!texture)
		return 0;

	zel::BorrowedGlContext gl;
	glBindTexture(GL_TEXTURE_RECTANGLE, texture);
	*ioSurface = lookUp(id);
	bool bound = *ioSurface && bindSurface(*ioSurface, w, h);
	glBindTexture(GL_TEXTURE_RECTANGLE, 0);
	if (!bound)
	{
		// Nothing stays held on failure: the caller gets no surface to release.
		ZelIoSurface_release(*ioSurface);
		*ioSurface = nullptr;
		return 0;
	}
	ZelGlContext_flush(gl.context);
	return texture;
}
