/* What the pool knows of GL formats: channels and bytes per channel of base and internal
 * formats, the client-data type of 8-bit uploads, and the texture memory of the renderer. */
#include <unistd.h>

#include <cstring>

#include "platform/gl/pool/scope.h"

namespace
{
// Answers size questions from a fixed table that lists base and sized internal formats alike, and
// asks the driver only for the memory limit. Lookups scan the table and yield null for an unlisted
// format, which the callers turn into a fallback or 0.
struct FormatInfo
{
	GLenum format;
	unsigned char channels;
	unsigned char bytesPerChannel;
};

const FormatInfo formats[] = {
	{GL_LUMINANCE, 1, 1}, {GL_LUMINANCE8, 1, 1}, {GL_RED, 1, 1}, {GL_R8, 1, 1}, {GL_ALPHA, 1, 1},
	{GL_ALPHA8, 1, 1}, {GL_INTENSITY, 1, 1}, {GL_INTENSITY8, 1, 1},
	{GL_LUMINANCE_ALPHA, 2, 1}, {GL_LUMINANCE8_ALPHA8, 2, 1}, {GL_RG, 2, 1}, {GL_RG8, 2, 1},
	{GL_RGB, 3, 1}, {GL_BGR, 3, 1}, {GL_RGB8, 3, 1},
	{GL_RGBA, 4, 1}, {GL_BGRA, 4, 1}, {GL_RGBA8, 4, 1},
	{GL_R16, 1, 2}, {GL_LUMINANCE16F_ARB, 1, 2}, {GL_R16F, 1, 2}, {GL_LUMINANCE_ALPHA16F_ARB, 2, 2},
	{GL_RGB16, 3, 2}, {GL_RGB16F, 3, 2}, {GL_RGBA16, 4, 2}, {GL_RGBA16F, 4, 2}, {GL_RGBA16I, 4, 2},
	{GL_LUMINANCE32F_ARB, 1, 4}, {GL_R32F, 1, 4}, {GL_LUMINANCE_ALPHA32F_ARB, 2, 4}, {GL_RGB32F, 3, 4},
	{GL_RGBA32F, 4, 4},
	{GL_DEPTH_COMPONENT, 1, 2}, {GL_DEPTH_COMPONENT16, 1, 2}, {GL_DEPTH_COMPONENT24, 1, 4},
	{GL_DEPTH_COMPONENT32, 1, 4},
};

const FormatInfo *find(GLenum format)
{
	for (const FormatInfo &info : formats)
		if (info.format == format)
			return &info;
	return nullptr;
}

bool contains(const GLubyte *text, const char *word)
{
	// A null string, which glGetString returns on error, counts as not containing the word.
	return text && strstr((const char *)text, word);
}
} // namespace

extern "C" {

GLenum ZelGlTexture_getType(GLenum format)
{
	// The reversed packed type puts blue in the lowest byte, so on little-endian machines memory
	// holds B, G, R, A.
	return format == GL_BGRA ? GL_UNSIGNED_INT_8_8_8_8_REV : GL_UNSIGNED_BYTE;
}

unsigned char ZelGlTexture_getChannelCount(GLenum format)
{
	const FormatInfo *info = find(format);
	return info ? info->channels : 0;
}

unsigned char ZelGlTexture_getBytesPerPixel(GLenum internalFormat, GLenum format)
{
	// GL_RGBA16F gives 4 * 2 = 8 bytes. An unlisted internal format falls back to one byte per
	// channel of the client format, and to 0 if that is unlisted too.
	if (const FormatInfo *info = find(internalFormat))
		return info->channels * info->bytesPerChannel;
	return ZelGlTexture_getChannelCount(format);
}

uint64_t ZelGlTexture_getMaximumTextureBytes(ZelGlContext context)
{
	zel_gl::GlScope scope(context);
	if (!scope)
		return 0;
	const GLubyte *extensions = glGetString(GL_EXTENSIONS);
	// Four elements because the ATI query writes four values; only the first is used.
	GLint kilobytes[4] = {0, 0, 0, 0};
	if (contains(extensions, "GL_NVX_gpu_memory_info"))
	{
		glGetIntegerv(0x9047 /* GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX */, kilobytes);
		// Kilobytes become bytes, widened before the shift: 8388608 KB is 8589934592 bytes, too
		// many for 32 bits.
		return uint64_t(kilobytes[0]) << 10;
	}
	if (contains(extensions, "GL_ATI_meminfo"))
	{
		glGetIntegerv(0x87FC /* GL_TEXTURE_FREE_MEMORY_ATI */, kilobytes);
		return uint64_t(kilobytes[0]) << 10;
	}
	// A software renderer keeps its textures in main memory.
	const GLubyte *renderer = glGetString(GL_RENDERER);
	if (contains(renderer, "llvmpipe") || contains(renderer, "softpipe"))
		return uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
	// Zero means the amount is unknown, the same answer as when no context could be entered.
	return 0;
}

} // extern "C"
