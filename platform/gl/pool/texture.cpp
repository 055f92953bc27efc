/* The texture pool: textures with storage, pooled by target, internal format and size, and the
 * references that decide when a texture goes back to the pool or to its owner's callback. */
#include <cstdlib>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "platform/gl/pool/scope.h"
#include "runtime/log.h"

namespace
{
using Key = std::tuple<GLenum, GLenum, unsigned short, unsigned short>; // target, format, size

// An entry lives from a texture's first retain to its last release, so a texture straight from the
// pool has none yet.
struct References
{
	int count = 0;
	ZelGlTexture_freeCallback freeCallback = nullptr;
	void *freeContext = nullptr;
};

std::mutex texturesMutex;
// Guarded by texturesMutex; never destroyed (pool users may outlive static destruction).
std::unordered_map<GLuint, References> &textureReferences = *new std::unordered_map<GLuint, References>;
zel_gl::IdleNames<Key> &idleTextures = *new zel_gl::IdleNames<Key>;

} // namespace

/* The parameters every handed-out texture starts with, whatever its last user set. */
void zel_gl::resetTextureParameters(GLenum target)
{
	// Level 0 is the one level given storage here. GL's own defaults, a mipmap filter and a
	// maximum level of 1000, would leave such a texture incomplete.
	static const struct
	{
		GLenum name;
		GLint value;
	} parameters[] = {
		{GL_TEXTURE_MIN_FILTER, GL_LINEAR}, {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
		{GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}, {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE},
		{GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE}, {GL_TEXTURE_BASE_LEVEL, 0}, {GL_TEXTURE_MAX_LEVEL, 0},
		{GL_TEXTURE_MIN_LOD, -1000}, {GL_TEXTURE_MAX_LOD, 1000}, {GL_TEXTURE_COMPARE_MODE, GL_NONE},
		{GL_TEXTURE_SWIZZLE_R, GL_RED}, {GL_TEXTURE_SWIZZLE_G, GL_GREEN}, {GL_TEXTURE_SWIZZLE_B, GL_BLUE},
		{GL_TEXTURE_SWIZZLE_A, GL_ALPHA},
	};
	// These calls act on whatever texture is bound to target, so the caller binds the texture
	// first.
	for (const auto &parameter : parameters)
		glTexParameteri(target, parameter.name, parameter.value);
	static const GLfloat transparent[4] = {0, 0, 0, 0};
	glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, transparent);
	glTexParameterf(target, GL_TEXTURE_LOD_BIAS, 0);
}

namespace
{
void deleteTextures(const std::vector<GLuint> &textures)
{
	// Every release that reaches its end passes through here, mostly with nothing to delete, so
	// the context is not entered for an empty list.
	if (textures.empty())
		return;
	zel_gl::GlScope scope;
	if (scope)
		glDeleteTextures(textures.size(), textures.data());
}
} // namespace

// The result tells sweep() whether textures are still idle and another pass must be scheduled.
bool zel_gl::sweepIdleTextures()
{
	return sweepIdleNames(texturesMutex, idleTextures, deleteTextures);
}

extern "C" {

// Hands out an idle texture with exactly this key, or a new one, and 0 on failure. The texture is
// not counted yet: the user retains it, and the last release brings it back. A recycled texture
// still holds its former pixels.
GLuint ZelGlTexturePool_use(ZelGlContext context, GLenum internalFormat, unsigned short width,
							unsigned short height, GLenum format)
{
	if (width == 0 || height == 0)
		return 0;
	zel_gl::GlScope scope(context);
	if (!scope)
		return 0;
	GLint maximumSize = 0;
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximumSize);
	if (width > maximumSize || height > maximumSize)
	{
		ZEL_LOG("Error: A %ux%u texture is larger than GL allows (%d).", width, height, maximumSize);
		return 0;
	}
	GLuint texture;
	{
		std::lock_guard<std::mutex> lock(texturesMutex);
		texture = idleTextures.take({GL_TEXTURE_2D, internalFormat, width, height});
	}
	zel_gl::TextureBinding binding(GL_TEXTURE_2D);
	if (!texture)
	{
		// Errors left by earlier calls are drained first, or the check after glTexImage2D would
		// blame this texture for them.
		while (glGetError() != GL_NO_ERROR)
			;
		glGenTextures(1, &texture);
		glBindTexture(GL_TEXTURE_2D, texture);
		zel_gl::PixelStore unpack(false);
		glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, ZelGlTexture_getType(format), nullptr);
		if (GLenum error = glGetError())
		{
			char *formatName = ZelGl_stringForConstant(internalFormat);
			ZEL_LOG("Error: Couldn't make a %ux%u %s texture (GL error 0x%x).", width, height, formatName, error);
			free(formatName);
			glDeleteTextures(1, &texture);
			return 0;
		}
	}
	else
		glBindTexture(GL_TEXTURE_2D, texture);
	zel_gl::resetTextureParameters(GL_TEXTURE_2D);
	return texture;
}

// A null callback leaves an earlier one in place; a later non-null one replaces both callback and
// context.
void ZelGlTexture_retain(GLuint texture, ZelGlTexture_freeCallback freeCallback, void *freeContext)
{
	if (!texture)
		return;
	std::lock_guard<std::mutex> lock(texturesMutex);
	References &references = textureReferences[texture];
	++references.count;
	if (freeCallback)
	{
		references.freeCallback = freeCallback;
		references.freeContext = freeContext;
	}
}

void ZelGlTexture_release(GLenum internalFormat, unsigned short width, unsigned short height, GLuint texture,
						  GLenum target)
{
	if (!texture)
		return;
	// Copied out so that the callback runs without the lock; one that retained or released a
	// texture under it would deadlock.
	References released;
	std::vector<GLuint> expired;
	{
		std::lock_guard<std::mutex> lock(texturesMutex);
		auto found = textureReferences.find(texture);
		if (found == textureReferences.end())
		{
			ZEL_LOG("Error: GL texture %u was released more often than retained.", texture);
			return;
		}
		// A texture retained twice goes from 2 to 1 and returns here; the next release reaches 0
		// and goes on.
		if (--found->second.count > 0)
			return;
		released = found->second;
		textureReferences.erase(found);
		if (!released.freeCallback)
		{
			// The key comes from the caller and must describe the real storage, because a later
			// use trusts it without asking GL.
			idleTextures.put({target, internalFormat, width, height}, texture);
			expired = idleTextures.expire();
		}
	}
	if (released.freeCallback)
	{
		ZelGlTextureFreeRecord record{texture, target, internalFormat, width, height, released.freeContext};
		released.freeCallback(&record);
	}
	else
		zel_gl::sweepIdleSoon();
	// Still empty when a callback took the texture. Deleting after the lock is dropped keeps GL
	// work from holding up other threads.
	deleteTextures(expired);
}

} // extern "C"
