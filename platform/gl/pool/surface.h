/* Surface records (internal to the pool library): what the pool and the interprocess path share. */
#ifndef ZEL_PLATFORM_GL_POOL_SURFACE_H
#define ZEL_PLATFORM_GL_POOL_SURFACE_H

#include <atomic>
#include <string>

#include "platform/gl/ZelGlPool.h"

/* A surface as a consumer sees it: one of our pool, or one of another process found by id. */
struct ZelIOSurface
{
	virtual ~ZelIOSurface() = default;
	virtual void signal() = 0;
	virtual void release() = 0;
	virtual bool upload(GLenum target, GLenum internalFormat, GLenum format, GLenum type) = 0;
	uint32_t id = 0;
	unsigned short width = 0, height = 0;
};

namespace zel_gl
{
/* The head of a published surface's shared memory; the pixels follow it. */
struct SharedSurfaceHeader
{
	static constexpr uint32_t expectedMagic = 0x5a454c53; // "ZELS"
	uint32_t magic;
	uint32_t id;
	uint32_t width, height;
	std::atomic<uint32_t> signalled; // set by the consumer's process
	uint32_t reserved[3];
};
static_assert(sizeof(SharedSurfaceHeader) == 32, "the shared layout is fixed");

std::string sharedSurfaceName(uint32_t id);
size_t sharedSurfaceBytes(unsigned short width, unsigned short height);

/* A published copy of a surface's pixels, owned by the sender. */
struct SharedSurface
{
	SharedSurfaceHeader *header = nullptr;
	size_t bytes = 0;
	/* Unmaps and removes the shared memory. */
	void remove();
};
bool publishPixels(uint32_t id, unsigned short width, unsigned short height, GLuint texture, SharedSurface &shared);
/* Another process's published surface, or null. */
ZelIOSurface *lookUpShared(uint32_t id);
} // namespace zel_gl

#endif
