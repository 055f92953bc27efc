/* GPU images: the record and its registry of live images, constructors from textures, CPU buffers,
 * colours and copies, the wrap mode and colour depth of a texture, and freeing. */
#include "type/image.h"
#include "type/image_internal.h"
#include "type/live_registry.h"
#include "type/shader.h"
#include "type/type.h"

#include "library/image_renderer.h"
#include "platform/heap/ZelHeap.h"
#include "runtime/log.h"

#include <atomic>
#include <cstdlib>

// Makes, queries and frees GPU images, which are counted records holding a GL texture, its size
// and, when needed, pixels on the CPU side. Constructors given a texture end in makeImage, which
// registers the record with the heap, takes a reference on the texture and lists the record as
// live; freeImage undoes this. Uploads take a texture from the pool, while colour images and
// copies are drawn with a shader. Code that issues GL calls borrows a context for the length of a
// scope.
ZEL_MODULE_DETAILS(ZelImage,
	"{ \"title\" : \"Image\", \"description\" : \"An image residing in GPU memory (GL Texture Object).\", "
	"\"keywords\" : [ ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelBoolean\", \"ZelColor\", "
	"\"ZelImageColorDepth\", \"ZelImageWrapMode\", \"ZelPoint2d\", \"ZelGlContext\", \"ZelGlPool\", "
	"\"ZelImageRenderer\", \"ZelImageBlur\", \"ZelImageMapColors\", \"CoreFoundation.framework\", "
	"\"IOSurface.framework\" ] }")

namespace
{
/* Addresses read from JSON are trusted only when they name an image that is still alive. */
zel::LiveRegistry &liveImages()
{
	static zel::LiveRegistry *live = new zel::LiveRegistry; // outlives every image, also those freed at exit
	return *live;
}

void freeImage(void *pointer);

ZelImage makeImage(uint32_t texture, uint32_t internalFormat, GLenum target, uint64_t pixelsWide,
				   uint64_t pixelsHigh, ZelImage_freeCallback freeCallback, void *freeContext)
{
	// The zeroed memory leaves cpuState null, which zel::imageCpuState reads as not made yet.
	ZelImage t = static_cast<ZelImage>(calloc(1, sizeof(_ZelImage)));
	t->glTextureId = texture;
	t->glInternalFormat = internalFormat;
	t->glTextureTarget = target;
	t->pixelsWide = pixelsWide;
	t->pixelsHigh = pixelsHigh;
	t->scaleFactor = 1;
	t->freeContext = freeContext;
	ZelRegister(t, freeImage);
	ZelGlTexture_retain(texture, freeCallback, freeContext);
	// The record is listed last, once it is filled in and counted, so a lookup from another thread
	// can't find it half made.
	liveImages().add(t);
	return t;
}

void freeImage(void *pointer)
{
	ZelImage image = static_cast<ZelImage>(pointer);
	// The record leaves the registry before anything is torn down, so an address check no longer
	// finds it while its parts are being freed.
	liveImages().remove(image);
	// Uploads copy (there is no client storage), so the texture need not be detached from CPU
	// buffers before it goes back.
	ZelGlTexture_release(image->glInternalFormat, image->pixelsWide, image->pixelsHigh, image->glTextureId,
						 image->glTextureTarget);
	// Deleting the state hands its CPU buffers to their free functions; an image that never had
	// any holds null, and delete ignores that. The record itself came from calloc, hence free.
	delete image->cpuState;
	free(image);
}

// Both exported client-owned constructors come through here and differ only in the texture target.
// When it returns null, freeCallback has not been called and the texture is still the caller's.
ZelImage makeClientOwned(uint32_t texture, uint32_t internalFormat, GLenum target, uint64_t pixelsWide,
						 uint64_t pixelsHigh, ZelImage_freeCallback freeCallback, void *freeContext)
{
	if (!freeCallback)
	{
		ZEL_LOG("Error: freeCallback may not be NULL.");
		return nullptr;
	}
	if (!pixelsWide || !pixelsHigh)
		return nullptr;
	return makeImage(texture, internalFormat, target, pixelsWide, pixelsHigh, freeCallback, freeContext);
}

/* A pool texture that was taken and never wrapped in an image. */
void givePoolTextureBack(uint32_t internalFormat, uint64_t pixelsWide, uint64_t pixelsHigh, GLuint texture)
{
	// An image takes its texture reference in makeImage, which this texture never reached, so one
	// is taken here for the release to drop. Format and size must be those the texture was
	// requested with.
	ZelGlTexture_retain(texture, nullptr, nullptr);
	ZelGlTexture_release(internalFormat, pixelsWide, pixelsHigh, texture, GL_TEXTURE_2D);
}

/* The rendered constructors: the shader drawn over a new image on a context of their own. */
ZelImage drawShader(ZelShader shader, uint64_t pixelsWide, uint64_t pixelsHigh, ZelImageColorDepth colorDepth)
{
	// Declared first, the borrowed context is given back last, after the renderer has been
	// released.
	zel::BorrowedGlContext gl;
	ZelImageRenderer renderer = ZelImageRenderer_make(gl.context);
	ZelRetain(renderer);
	// The callers pass a shader they have just made and do not release it themselves; this retain
	// and the release after the draw end its use.
	ZelRetain(shader);
	ZelImage image = ZelImageRenderer_draw(renderer, shader, pixelsWide, pixelsHigh, colorDepth);
	ZelRelease(shader);
	ZelRelease(renderer);
	return image;
}
} // namespace

ZelImageCpuState::~ZelImageCpuState()
{
	ZelQueue_release(readbackQueue);
	// These entries are freed without a null test, so whatever is stored in readbackBuffers must
	// come with a free function. The uploaded buffer is optional, and a null free function marks
	// it as absent.
	for (auto &[format, copy] : readbackBuffers)
		copy.free(copy.buffer, copy.freeContext);
	if (uploaded.free)
		uploaded.free(uploaded.buffer, uploaded.freeContext);
}

// Creates the state on first use without a lock, so threads asking at the same time all get the
// same object.
ZelImageCpuState *zel::imageCpuState(ZelImage image)
{
	std::atomic_ref<ZelImageCpuState *> state(image->cpuState);
	// The acquire pairs with the release in the exchange below, so a thread that sees the pointer
	// also sees the finished object behind it.
	ZelImageCpuState *existing = state.load(std::memory_order_acquire);
	if (existing)
		return existing;
	ZelImageCpuState *made = new ZelImageCpuState;
	// The exchange succeeds only while the field is still null. A thread that loses the race gets
	// the winner's pointer in existing, deletes its own object and returns the winner's.
	if (state.compare_exchange_strong(existing, made, std::memory_order_acq_rel))
		return made;
	delete made;
	return existing;
}

// Only the address is looked up, so a stale one is never dereferenced. The answer may be out of
// date as soon as it returns, as it takes no reference.
bool zel::imageIsLive(const void *address)
{
	return liveImages().contains(address);
}

ZelImage zel::retainLiveImage(const void *address)
{
	// One registry call covers both the lookup and the reference; with imageIsLive followed by
	// ZelImage_retain, another thread could drop the last reference in between.
	return static_cast<ZelImage>(liveImages().retain(address));
}

extern "C" ZelImage ZelImage_make(uint32_t glTextureId, uint32_t glInternalFormat, uint64_t pixelsWide,
								  uint64_t pixelsHigh)
{
	// Zero sizes are refused here and in makeClientOwned, and ZelImage_getRectangle relies on that
	// when it divides by the width.
	if (!pixelsWide || !pixelsHigh)
		return nullptr;
	return makeImage(glTextureId, glInternalFormat, GL_TEXTURE_2D, pixelsWide, pixelsHigh, nullptr, nullptr);
}

extern "C" ZelImage ZelImage_makeClientOwned(uint32_t glTextureId, uint32_t glInternalFormat, uint64_t pixelsWide,
											 uint64_t pixelsHigh, ZelImage_freeCallback freeCallback,
											 void *freeContext)
{
	return makeClientOwned(glTextureId, glInternalFormat, GL_TEXTURE_2D, pixelsWide, pixelsHigh, freeCallback,
						   freeContext);
}

extern "C" ZelImage ZelImage_makeClientOwnedGlTextureRectangle(uint32_t glTextureId, uint32_t glInternalFormat,
															   uint64_t pixelsWide, uint64_t pixelsHigh,
															   ZelImage_freeCallback freeCallback, void *freeContext)
{
	return makeClientOwned(glTextureId, glInternalFormat, GL_TEXTURE_RECTANGLE, pixelsWide, pixelsHigh,
						   freeCallback, freeContext);
}

extern "C" ZelImage ZelImage_makeFromBuffer(void *pixels, uint32_t format, uint64_t pixelsWide, uint64_t pixelsHigh,
											ZelImageColorDepth colorDepth, ZelImage_bufferFreeFunction freeCallback,
											void *freeContext)
{
	// A stride of 0 means rows padded to GL's default alignment of 4: five pixels of 3 bytes take
	// 16 bytes a row, not 15.
	return ZelImage_makeFromBufferWithStride(pixels, format, pixelsWide, pixelsHigh, 0, colorDepth, freeCallback,
											 freeContext);
}

// Checks the input, uploads the pixels to a pool texture, wraps it in an image and keeps the
// buffer with that image. Failures before the texture is taken only free the buffer; later ones
// must give the texture back as well.
extern "C" ZelImage ZelImage_makeFromBufferWithStride(void *pixels, uint32_t format, uint64_t pixelsWide,
													  uint64_t pixelsHigh, uint64_t bytesPerRow,
													  ZelImageColorDepth colorDepth,
													  ZelImage_bufferFreeFunction freeCallback, void *freeContext)
{
	// The buffer is ours from here on: every way out that makes no image frees it.
	auto fail = [&]() -> ZelImage {
		// The check on pixels and size comes before the one on freeCallback, so the callback may
		// be null here. With null pixels it still runs, which lets it dispose of freeContext.
		if (freeCallback)
			freeCallback(pixels, freeContext);
		return nullptr;
	};
	if (!pixels || !pixelsWide || !pixelsHigh)
		return fail();
	if (!freeCallback)
	{
		static std::atomic<bool> freeCallbackWarningEmitted = false;
		// exchange returns the previous value, so the warning appears once per process even when
		// several threads arrive together.
		if (!freeCallbackWarningEmitted.exchange(true))
		{
			ZEL_LOG("ZelImage_makeFromBuffer() and ZelImage_makeFromBufferWithStride() now take ownership of "
					"`pixels`, and therefore `freeCallback` is required.  Since there's no `freeCallback`, I'm "
					"giving up and outputting an empty image.  Please update the plugin listed in the backtrace "
					"below.");
			ZelLog_backtrace();
		}
		return nullptr;
	}
	if (!ZelGlPool_fitsSize(pixelsWide, pixelsHigh))
		return fail();

	zel::BorrowedGlContext gl;
	GLenum internalFormat = ZelImageColorDepth_getGlInternalFormat(format, colorDepth);
	GLuint texture = ZelGlTexturePool_use(gl.context, internalFormat, pixelsWide, pixelsHigh, format);
	if (!texture)
		return fail();

	// The depth is tested by exclusion, so a number that is no named depth is handled as 8-bit.
	bool eightBit = colorDepth != ZelImageColorDepth_16bpc && colorDepth != ZelImageColorDepth_32bpc;
	GLenum type = eightBit ? ZelGlTexture_getType(format) : GL_FLOAT;
	// Both float depths are uploaded from 32-bit floats, so a four-channel format takes 16 bytes a
	// pixel even at 16bpc, and the caller's buffer must be laid out that way.
	uint64_t bytesPerPixel = ZelGlTexture_getChannelCount(format) * (eightBit ? 1 : 4);
	uint64_t tightRow = pixelsWide * bytesPerPixel;
	bool rowLength = bytesPerRow != 0 && bytesPerRow != tightRow;
	// GL's row length counts whole pixels, so the stride must be a multiple of the pixel size and
	// no shorter than a row. At 10 pixels of 4 bytes, a stride of 48 becomes 12 pixels, while 42
	// is refused. Testing for 0 bytes per pixel first avoids a division by zero.
	if (rowLength && (bytesPerPixel == 0 || bytesPerRow % bytesPerPixel != 0 || bytesPerRow < tightRow))
	{
		ZEL_LOG("Not sure how to handle this stride:");
		ZEL_LOG("\t%dx%d", (int)pixelsWide, (int)pixelsHigh);
		ZEL_LOG("\tbytesPerRow   = %d", (int)bytesPerRow);
		ZEL_LOG("\tbytesPerPixel = %d", (int)bytesPerPixel);
		ZEL_LOG("\tleftoverBytes = %d", (int)(bytesPerRow - tightRow));
		givePoolTextureBack(internalFormat, pixelsWide, pixelsHigh, texture);
		return fail();
	}

	// Old errors are cleared so that the glGetError below reports this upload and nothing earlier.
	zel::clearGlErrors();
	glBindTexture(GL_TEXTURE_2D, texture);
	if (rowLength)
		glPixelStorei(GL_UNPACK_ROW_LENGTH, bytesPerRow / bytesPerPixel);
	// A given stride is exact; GL's default alignment of 4 would read rows longer than it.
	bool unaligned = bytesPerRow % 4 != 0;
	// With a stride of 15, an alignment of 4 would make GL step 16 bytes and slant the picture.
	if (unaligned)
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, pixelsWide, pixelsHigh, 0, format, type, pixels);
	GLenum error = glGetError();
	// The unpack settings belong to the context, which is only borrowed, so they go back to GL's
	// defaults on success and on error alike.
	if (unaligned)
		glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
	if (rowLength)
		glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
	glBindTexture(GL_TEXTURE_2D, 0);
	ZelGlContext_flush(gl.context);
	if (error != GL_NO_ERROR)
	{
		char *name = ZelGl_stringForConstant(format);
		ZEL_LOG("Error: OpenGL error %d uploading a %s buffer.", error, name);
		free(name);
		givePoolTextureBack(internalFormat, pixelsWide, pixelsHigh, texture);
		return fail();
	}

	// The sizes were checked at the top, so this can't return null for them and the image can be
	// used directly.
	ZelImage image = ZelImage_make(texture, internalFormat, pixelsWide, pixelsHigh);
	// The caller's buffer is the image's CPU copy in its own format when it is laid out as a
	// read-back would be (8-bit, tight rows); float data or padded rows are only kept.
	uint64_t rowBytes = bytesPerRow ? bytesPerRow : (tightRow + 3) / 4 * 4;
	// Five pixels of 3 bytes with stride 0 have rows of 16 bytes against a tight 15, so that
	// buffer is only kept; with 4-byte pixels both are 20 and it serves as the copy. In a single
	// row the padding follows the last pixel and does not matter.
	bool asReadBack = eightBit && (rowBytes == tightRow || pixelsHigh == 1);
	ZelImageCpuState *state = zel::imageCpuState(image);
	// From here the state owns the buffer, and its destructor calls freeCallback when the image is
	// freed.
	if (asReadBack)
		state->readbackBuffers[format] = {pixels, freeCallback, freeContext};
	else
		state->uploaded = {pixels, freeCallback, freeContext};
	return image;
}

extern "C" ZelImage ZelImage_makeColorImage(ZelColor color, uint64_t pixelsWide, uint64_t pixelsHigh)
{
	// The size is checked before the shader is made, so a refusal leaves nothing to release.
	if (!pixelsWide || !pixelsHigh || !ZelGlPool_fitsSize(pixelsWide, pixelsHigh))
		return nullptr;
	return drawShader(ZelShader_makeUnlitColorShader(color), pixelsWide, pixelsHigh, ZelImageColorDepth_8bpc);
}

extern "C" ZelImage ZelImage_makeCopy(ZelImage image, bool flip)
{
	if (!image)
		return nullptr;
	ZelShader shader;
	// GLSL samples rectangle textures with a sampler type and coordinates of their own, so each
	// target needs its own shader.
	if (image->glTextureTarget == GL_TEXTURE_2D)
		shader = ZelShader_makeUnlitAlphaPassthruImageShader(image, flip);
	else if (image->glTextureTarget == GL_TEXTURE_RECTANGLE)
		shader = ZelShader_makeGlTextureRectangleAlphaPassthruShader(image, flip);
	else
	{
		char *name = ZelGl_stringForConstant(image->glTextureTarget);
		ZEL_LOG("Error: Unknown glTextureTarget %s", name);
		free(name);
		return nullptr;
	}
	// The copy takes its size and depth from the source but is drawn into a new image, always
	// through drawShader.
	return drawShader(shader, image->pixelsWide, image->pixelsHigh, ZelImage_getColorDepth(image));
}

extern "C" ZelImage ZelImage_makeGlTextureRectangleCopy(ZelImage image)
{
	if (!image)
		return nullptr;
	ZelShader shader = ZelShader_makeUnlitImageShader(image, 1);
	zel::BorrowedGlContext gl;
	ZelImageRenderer renderer = ZelImageRenderer_make(gl.context);
	ZelRetain(renderer);
	ZelRetain(shader);
	uint32_t texture = ZelImageRenderer_draw_internal(renderer, shader, image->pixelsWide, image->pixelsHigh,
													  ZelImage_getColorDepth(image), false, true, 0);
	ZelRelease(shader);
	ZelRelease(renderer);
	// This draw returns a bare texture name, and 0 means that there is nothing to wrap.
	if (!texture)
		return nullptr;
	// With ZelImage_deleteImage as the callback, the texture's end is a GL delete.
	return ZelImage_makeClientOwnedGlTextureRectangle(texture, image->glInternalFormat, image->pixelsWide,
													  image->pixelsHigh, ZelImage_deleteImage, nullptr);
}

extern "C" void ZelImage_deleteImage(void *record)
{
	// The record is read as a texture name, so whatever is passed in must have that name as its
	// first field.
	GLuint texture = *static_cast<const GLuint *>(record);
	zel::BorrowedGlContext gl;
	glDeleteTextures(1, &texture);
}

namespace
{
// One table serves both directions: the setter looks up by mode, the getter by GL constant.
struct WrapMode
{
	ZelImageWrapMode mode;
	GLint glMode;
};
const WrapMode wrapModes[] = {
	{ZelImageWrapMode_None, GL_CLAMP_TO_BORDER}, // transparent outside
	{ZelImageWrapMode_Clamp, GL_CLAMP_TO_EDGE},
	{ZelImageWrapMode_Repeat, GL_REPEAT},
	{ZelImageWrapMode_Mirror, GL_MIRRORED_REPEAT},
};
} // namespace

extern "C" ZelImageWrapMode ZelImage_getWrapMode(ZelImage image)
{
	if (!image)
		return ZelImageWrapMode_None;
	GLint glMode = 0;
	{
		zel::BorrowedGlContext gl;
		glBindTexture(image->glTextureTarget, image->glTextureId);
		// Reading one axis is enough for modes set here, because ZelImage_setWrapMode gives both
		// axes the same value.
		glGetTexParameteriv(image->glTextureTarget, GL_TEXTURE_WRAP_S, &glMode);
		glBindTexture(image->glTextureTarget, 0);
	}
	// None is skipped because it is also the result when nothing matches.
	for (const WrapMode &w : wrapModes)
		if (w.glMode == glMode && w.mode != ZelImageWrapMode_None)
			return w.mode;
	return ZelImageWrapMode_None;
}

extern "C" void ZelImage_setWrapMode(ZelImage image, ZelImageWrapMode wrapMode)
{
	if (!image)
		return;
	// This start value makes a number that is no named mode, such as 9, behave like None.
	GLint glMode = GL_CLAMP_TO_BORDER;
	for (const WrapMode &w : wrapModes)
		if (w.mode == wrapMode)
			glMode = w.glMode;
	// GL refuses to repeat a rectangle texture.
	if (image->glTextureTarget == GL_TEXTURE_RECTANGLE && (glMode == GL_REPEAT || glMode == GL_MIRRORED_REPEAT))
		return;
	zel::BorrowedGlContext gl;
	glBindTexture(image->glTextureTarget, image->glTextureId);
	glTexParameteri(image->glTextureTarget, GL_TEXTURE_WRAP_S, glMode);
	glTexParameteri(image->glTextureTarget, GL_TEXTURE_WRAP_T, glMode);
	glBindTexture(image->glTextureTarget, 0);
	ZelGlContext_flush(gl.context);
}

// Looks the texture's internal format up in a fixed list. A format missing from it is logged and
// counts as 8bpc, and since copies are made at this depth, a new deeper format must be added here
// to keep its precision.
extern "C" ZelImageColorDepth ZelImage_getColorDepth(ZelImage image)
{
	if (!image)
		return ZelImageColorDepth_8bpc;
	static const struct
	{
		GLenum internalFormat;
		ZelImageColorDepth depth;
	} depths[] = {
		{GL_LUMINANCE8, ZelImageColorDepth_8bpc},
		{GL_LUMINANCE8_ALPHA8, ZelImageColorDepth_8bpc},
		{GL_RGB, ZelImageColorDepth_8bpc},
		{GL_RGBA, ZelImageColorDepth_8bpc},
		{GL_RGBA8, ZelImageColorDepth_8bpc},
		{GL_BGRA, ZelImageColorDepth_8bpc},
		{GL_LUMINANCE16F_ARB, ZelImageColorDepth_16bpc},
		{GL_LUMINANCE_ALPHA16F_ARB, ZelImageColorDepth_16bpc},
		{GL_DEPTH_COMPONENT, ZelImageColorDepth_16bpc},
		{GL_RGB16, ZelImageColorDepth_16bpc},
		{GL_RGBA16, ZelImageColorDepth_16bpc},
		{GL_RGB16F_ARB, ZelImageColorDepth_16bpc},
		{GL_RGBA16F_ARB, ZelImageColorDepth_16bpc},
		{GL_LUMINANCE32F_ARB, ZelImageColorDepth_32bpc},
		{GL_LUMINANCE_ALPHA32F_ARB, ZelImageColorDepth_32bpc},
		{GL_RGB32F_ARB, ZelImageColorDepth_32bpc},
		{GL_RGBA32F_ARB, ZelImageColorDepth_32bpc},
	};
	for (const auto &d : depths)
		if (d.internalFormat == image->glInternalFormat)
			return d.depth;
	char *name = ZelGl_stringForConstant(image->glInternalFormat);
	ZEL_LOG("Error: Unknown glInternalFormat %x (%s)", image->glInternalFormat, name);
	free(name);
	return ZelImageColorDepth_8bpc;
}

extern "C" bool ZelImage_isPopulated(ZelImage image)
{
	return image && image->pixelsWide && image->pixelsHigh;
}

extern "C" ZelRectangle ZelImage_getRectangle(ZelImage image)
{
	if (!image)
		return ZelRectangle_make(0, 0, 0, 0);
	// The width is always 2 and the height follows the aspect ratio: 1920 by 1080 gives 2 by
	// 1.125. The floating 2. comes first so that the division is not done in whole numbers.
	return ZelRectangle_make(0, 0, 2, 2. * image->pixelsHigh / image->pixelsWide);
}

extern "C" void ZelImage_retain(ZelImage image)
{
	ZelRetain(image);
}

extern "C" void ZelImage_release(ZelImage image)
{
	// When the last reference goes, the heap calls the freeImage that makeImage registered.
	ZelRelease(image);
}
