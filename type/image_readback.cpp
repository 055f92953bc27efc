/* CPU copies of GPU images, read back once per pixel format and cached in the image, and the pixel
 * comparisons built on them. */
#include "type/image.h"
#include "type/image_internal.h"

#include "runtime/log.h"

#include <cstdlib>

namespace
{
// Copies a texture's pixels to the CPU and compares images on those copies. A request names a
// pixel format; the table turns it into GL's read format and type and the buffer's size, readBack
// fetches the pixels in a borrowed GL context, and ZelImage_getBuffer keeps them in the image's
// map, which is used here only on the image's readback queue. The comparisons ask for GL_BGRA, so
// they share one copy per image and step through it four bytes at a time.
struct Readback
{
	GLenum requested;
	unsigned channels;
	unsigned bytesPerChannel;
	GLenum type;
	GLenum readFormat;
};
// channels * bytesPerChannel must match what GL writes for readFormat and type, as it sizes the
// buffer: a GL_RGBA16F_ARB pixel takes 4 * 2 = 8 bytes. The 16- and 32-bit RGBA rows deliver B, G,
// R, A order.
const Readback readbacks[] = {
	{GL_LUMINANCE, 1, 1, GL_UNSIGNED_BYTE, GL_LUMINANCE},
	{GL_R16, 1, 2, GL_UNSIGNED_SHORT, GL_RED},
	{GL_DEPTH_COMPONENT16, 1, 2, GL_UNSIGNED_SHORT, GL_DEPTH_COMPONENT},
	{GL_LUMINANCE_ALPHA, 2, 1, GL_UNSIGNED_BYTE, GL_LUMINANCE_ALPHA},
	{GL_RGBA, 4, 1, GL_UNSIGNED_BYTE, GL_RGBA},
	{GL_BGRA, 4, 1, GL_UNSIGNED_BYTE, GL_BGRA},
	{GL_RGBA16I_EXT, 4, 2, GL_UNSIGNED_SHORT, GL_BGRA},
	{GL_RGBA16F_ARB, 4, 2, GL_HALF_FLOAT, GL_BGRA},
	{GL_RGBA32F_ARB, 4, 4, GL_FLOAT, GL_BGRA},
};

void freeReadback(void *buffer, void *)
{
	free(buffer);
}

/* Runs on the image's readback queue. Failure is what GL reports, so any pixels count as data. */
unsigned char *readBack(ZelImage image, GLenum format)
{
	const Readback *how = nullptr;
	for (const Readback &r : readbacks)
		if (r.requested == format)
			how = &r;
	if (!how)
	{
		char *name = ZelGl_stringForConstant(format);
		ZEL_LOG("Error: Unknown format %s.", name);
		free(name);
		return nullptr;
	}
	auto *buffer = static_cast<unsigned char *>(
		malloc(image->pixelsWide * image->pixelsHigh * how->channels * how->bytesPerChannel));
	if (!buffer)
		return nullptr;

	GLenum error;
	{
		zel::BorrowedGlContext gl;
		// glGetError also reports errors left by earlier calls; a stale one would discard a good
		// readback.
		zel::clearGlErrors();
		glBindTexture(image->glTextureTarget, image->glTextureId);
		// Rows are tightly packed; GL's default alignment of 4 would write past one- and two-byte rows.
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glGetTexImage(image->glTextureTarget, 0, how->readFormat, how->type, buffer);
		error = glGetError();
		// Alignment and binding are context state, and the context is only borrowed, so both
		// return to GL's defaults.
		glPixelStorei(GL_PACK_ALIGNMENT, 4);
		glBindTexture(image->glTextureTarget, 0);
	}
	if (error != GL_NO_ERROR)
	{
		ZEL_LOG("OpenGL Error: %d", error);
		free(buffer);
		return nullptr;
	}
	return buffer;
}
} // namespace

extern "C" const unsigned char *ZelImage_getBuffer(ZelImage image, uint32_t format)
{
	if (!image)
		return nullptr;
	if (image->glInternalFormat == GL_DEPTH_COMPONENT && format != GL_DEPTH_COMPONENT16)
	{
		ZEL_LOG("Error: Image has format GL_DEPTH_COMPONENT, which must be fetched as GL_DEPTH_COMPONENT16.");
		return nullptr;
	}
	ZelImageCpuState *state = zel::imageCpuState(image);
	const unsigned char *result = nullptr;
	// Lookup, readback and insertion form one synchronous block; result is captured by reference
	// and has to be set before it is returned below.
	ZelQueue_sync(state->readbackQueue, [&] {
		auto found = state->readbackBuffers.find(format);
		if (found != state->readbackBuffers.end())
		{
			result = static_cast<const unsigned char *>(found->second.buffer);
			return;
		}
		unsigned char *buffer = readBack(image, format);
		// The map entry owns the buffer, so callers must not free it. A failure is not stored: the
		// next request for the format tries again.
		if (buffer)
			state->readbackBuffers[format] = {buffer, freeReadback, nullptr};
		result = buffer;
	});
	return result;
}

namespace
{
/* An 8-bit BGRA pixel as R, G, B, A, a one-channel image's value standing for all three colours. */
struct Rgba
{
	int r, g, b, a;
	// A one-channel pixel carries its value in the red byte, index 2: bytes 0, 0, 90, 255 become
	// R, G, B, A = 90, 90, 90, 255.
	Rgba(const unsigned char *bgra, bool oneChannel)
		: r(bgra[2]), g(oneChannel ? bgra[2] : bgra[1]), b(oneChannel ? bgra[2] : bgra[0]), a(bgra[3])
	{
	}
};
} // namespace

extern "C" bool ZelImage_areEqualWithinTolerance(ZelImage a, ZelImage b, unsigned char tolerance)
{
	if (!a && !b)
		return true;
	if (!a || !b || a->pixelsWide != b->pixelsWide || a->pixelsHigh != b->pixelsHigh)
		return false;
	if (a->glTextureId == b->glTextureId)
		return true;
	const unsigned char *pa = ZelImage_getBuffer(a, GL_BGRA);
	const unsigned char *pb = ZelImage_getBuffer(b, GL_BGRA);
	// Pixels that cannot be read count as different.
	if (!pa || !pb)
		return false;
	bool oneA = ZelGlTexture_getChannelCount(a->glInternalFormat) == 1;
	bool oneB = ZelGlTexture_getChannelCount(b->glInternalFormat) == 1;
	bool channelAgainstColour = oneA != oneB;

	uint64_t width = a->pixelsWide, pixels = a->pixelsWide * a->pixelsHigh;
	for (uint64_t i = 0; i < pixels; ++i)
	{
		const unsigned char *p = pa + 4 * i, *q = pb + 4 * i;
		Rgba ra(p, oneA), rb(q, oneB);
		long x = i % width, y = i / width;
		if (channelAgainstColour)
		{
			// The one channel (R of its read-back) against each colour channel of the other.
			int diffs[] = {ra.r - rb.r, ra.g - rb.g, ra.b - rb.b, ra.a - rb.a};
			// The tolerance is inclusive: grey 100 against a green of 103 passes at tolerance 3
			// and fails at 2.
			for (int d : diffs)
				if (abs(d) > tolerance)
				{
					if (ZelIsDebugEnabled())
						ZEL_LOG("Difference found at pixel coordinate (%ld,%ld): RGBA %d,%d,%d,%d vs %d,%d,%d,%d", x,
								y, ra.r, ra.g, ra.b, ra.a, rb.r, rb.g, rb.b, rb.a);
					return false;
				}
			continue;
		}
		for (int k = 0; k < 4; ++k)
			if (abs(p[k] - q[k]) > tolerance)
			{
				if (ZelIsDebugEnabled())
					ZEL_LOG("Difference found at pixel coordinate (%ld,%ld): abs(%d - %d) > %d (RGBA %d,%d,%d,%d vs "
							"%d,%d,%d,%d)",
							x, y, p[k], q[k], tolerance, ra.r, ra.g, ra.b, ra.a, rb.r, rb.g, rb.b, rb.a);
				return false;
			}
	}
	return true;
}

extern "C" bool ZelImage_areEqual(ZelImage a, ZelImage b)
{
	return ZelImage_areEqualWithinTolerance(a, b, 0);
}

extern "C" bool ZelImage_isEmpty(ZelImage image)
{
	if (!ZelImage_isPopulated(image))
		return true;
	const unsigned char *pixels = ZelImage_getBuffer(image, GL_BGRA);
	if (!pixels)
		return true;
	// Only alpha, the fourth byte, decides: a coloured pixel with alpha 0 still counts as empty.
	for (uint64_t i = 0, n = image->pixelsWide * image->pixelsHigh; i < n; ++i)
		if (pixels[4 * i + 3])
			return false;
	return true;
}
