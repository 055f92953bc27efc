/* The surface pool: 8-bit BGRA rectangle textures with ids unique among live processes. A surface
 * is handed out again only once it was given back and signalled by its consumer, or after the
 * reclaim delay when a consumer vanished without signalling. */
#include "platform/gl/pool/surface.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/gl/pool/scope.h"
#include "runtime/log.h"

// Lends textures to a producer and lets consumers read them by id. ZelIoSurfacePool_use hands out
// a record, old or new; the producer draws and ZelIoSurfacePool_disuse leaves a fence and a time
// on it; a consumer looks it up, uploads, releases and signals, which frees it for the next use or
// the idle sweep. One mutex guards the list and the bookkeeping, and GL calls run outside it. Work
// that outlasts the lock therefore marks its record first, through handedOut, publishing or
// readers, so that no other thread reuses it meanwhile.
struct ZelIoSurfaceRecord final : ZelIOSurface
{
	GLuint texture = 0;
	std::atomic<bool> signalled{false};
	// Guarded by surfacesMutex.
	bool handedOut = true;
	// Set while ZelIoSurfacePool_publish copies pixels without the mutex; reusable() refuses the
	// record until then.
	bool publishing = false;
	int readers = 0; // uploads reading it: it is neither reused nor dropped meanwhile
	// In monotonicSeconds() time; both the reclaim delay and the idle delay count from here.
	double givenBackAt = 0;
	GLsync fence = nullptr; // the producer's work up to its give-back
	// A non-null header means the current pixels are already published.
	zel_gl::SharedSurface shared;
	// Lookups in this process not yet released. They hold off deletion but not reuse.
	int lookups = 0;

	void signal() override { signalled = true; }
	void release() override;
	bool upload(GLenum target, GLenum internalFormat, GLenum format, GLenum type) override;
};

namespace
{
std::mutex surfacesMutex;
std::vector<ZelIoSurfaceRecord *> &surfaces = *new std::vector<ZelIoSurfaceRecord *>; // guarded; never destroyed
double reclaimDelay = 30;					 // guarded by surfacesMutex
uint32_t lastCounter = 0;					 // guarded by surfacesMutex

bool reusable(const ZelIoSurfaceRecord *surface, double now)
{
	if (surface->handedOut || surface->publishing || surface->readers > 0)
		return false;
	// The signal can come from this process or, once published, from the consumer's process
	// through the shared header.
	bool signalled = surface->signalled || (surface->shared.header && surface->shared.header->signalled.load());
	// With a delay of 30, an unsignalled surface given back at 100 can be reused from 130 on.
	return signalled || now - surface->givenBackAt >= reclaimDelay;
}

/* The process id (below 2^22 on Linux) in the high bits keeps ids apart between processes. */
uint32_t allocateId()
{
	// Process 5 gives 5120, and counter 3 makes the id 5123. A process id below 2^22 shifted by 10
	// still fits 32 bits.
	uint32_t processPart = uint32_t(getpid()) << 10;
	for (int attempt = 0; attempt < 1023; ++attempt)
	{
		// Runs through 1 to 1023 and back to 1, so 1023 attempts try each value once. The counter
		// is never 0, which keeps 0 free to mean no id.
		lastCounter = lastCounter % 1023 + 1;
		uint32_t id = processPart | lastCounter;
		if (std::none_of(surfaces.begin(), surfaces.end(), [id](ZelIoSurfaceRecord *s) { return s->id == id; }))
			return id;
	}
	return 0;
}

/* Whether a reusable surface nobody looks at has stayed unused for the idle delay. */
bool isDue(const ZelIoSurfaceRecord *surface, double now)
{
	// Signalled and given back at 100, a surface is due just after 103; unsignalled, it first has
	// to outlast the reclaim delay.
	return reusable(surface, now) && surface->lookups == 0 && now - surface->givenBackAt > zel_gl::maximumIdleSeconds;
}

/* Removes the surfaces due to be deleted, but `keep`; surfacesMutex is held. */
std::vector<ZelIoSurfaceRecord *> takeDueLocked(double now, const ZelIoSurfaceRecord *keep)
{
	std::vector<ZelIoSurfaceRecord *> due;
	// Collected first and erased afterwards, because erasing inside this loop would invalidate its
	// iterators.
	for (ZelIoSurfaceRecord *candidate : surfaces)
		if (candidate != keep && isDue(candidate, now))
			due.push_back(candidate);
	for (ZelIoSurfaceRecord *old : due)
		surfaces.erase(std::find(surfaces.begin(), surfaces.end(), old));
	return due;
}

/* With a context current. */
void deleteSurfaces(const std::vector<ZelIoSurfaceRecord *> &due)
{
	for (ZelIoSurfaceRecord *old : due)
	{
		glDeleteTextures(1, &old->texture);
		if (old->fence)
			glDeleteSync(old->fence);
		old->shared.remove();
		delete old;
	}
}

ZelIoSurfaceRecord *findLocked(uint32_t id)
{
	for (ZelIoSurfaceRecord *surface : surfaces)
		if (surface->id == id)
			return surface;
	return nullptr;
}

void waitFor(GLsync fence)
{
	// A null fence means there is nothing to wait for. Only a timeout repeats the wait; a failed
	// wait ends it, so a broken context cannot loop here for ever.
	if (fence)
		while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, UINT64_MAX) == GL_TIMEOUT_EXPIRED)
			;
}

GLsync fenceOf(ZelIoSurfaceRecord *surface)
{
	std::lock_guard<std::mutex> lock(surfacesMutex);
	return surface->fence;
}

/* Holds a given-back surface for a read: while held it is not handed out again, so its fence and
 * pixels stay. Not held when it already was handed out again: its pixels are being replaced. */
class ReadHold
{
public:
	explicit ReadHold(ZelIoSurfaceRecord *surface) : surface_(surface)
	{
		// The test and the count share one lock, so ZelIoSurfacePool_use cannot hand the surface
		// out between them.
		std::lock_guard<std::mutex> lock(surfacesMutex);
		held_ = !surface->handedOut;
		if (held_)
		{
			++surface->readers;
			fence_ = surface->fence;
		}
	}
	~ReadHold()
	{
		std::lock_guard<std::mutex> lock(surfacesMutex);
		if (held_)
			--surface_->readers;
	}
	// A copy would lower the reader count a second time.
	ReadHold(const ReadHold &) = delete;
	ReadHold &operator=(const ReadHold &) = delete;
	explicit operator bool() const { return held_; }
	GLsync fence() const { return fence_; }

private:
	ZelIoSurfaceRecord *surface_;
	bool held_ = false;
	GLsync fence_ = nullptr;
};
} // namespace

bool zel_gl::sweepIdleSurfaces()
{
	std::vector<ZelIoSurfaceRecord *> due;
	bool idleLeft = false;
	{
		std::lock_guard<std::mutex> lock(surfacesMutex);
		double now = monotonicSeconds();
		due = takeDueLocked(now, nullptr);
		// Tells the caller to sweep again for surfaces that are reusable but not yet old enough to
		// delete.
		for (ZelIoSurfaceRecord *surface : surfaces)
			idleLeft = idleLeft || (reusable(surface, now) && surface->lookups == 0);
	}
	// Returning here spares finding a context when there is nothing to delete.
	if (due.empty())
		return idleLeft;
	GlScope scope;
	if (scope)
		deleteSurfaces(due);
	else
		ZEL_LOG("Error: No GL context to delete %zu idle surfaces with.", due.size());
	return idleLeft;
}

void ZelIoSurfaceRecord::release()
{
	// Only ends the lookup; the record stays in the pool, and deleting it is left to a later sweep
	// or ZelIoSurfacePool_use.
	std::lock_guard<std::mutex> lock(surfacesMutex);
	--lookups;
}

// Copies through client memory into the texture that the caller has bound to `target`.
bool ZelIoSurfaceRecord::upload(GLenum target, GLenum internalFormat, GLenum format, GLenum type)
{
	zel_gl::GlScope scope;
	if (!scope)
		return false;
	ReadHold hold(this);
	if (!hold)
	{
		ZEL_LOG("Error: Surface %u is being drawn again; its pixels are gone.", id);
		return false;
	}
	waitFor(hold.fence());
	// The cast makes the product a size_t; 65535 x 65535 x 4 would overflow int.
	std::vector<unsigned char> pixels(size_t(width) * height * 4);
	{
		// This block ends before glTexImage2D, so the caller's texture is bound again by then.
		// Otherwise a rectangle `target` would write into the surface itself.
		zel_gl::TextureBinding binding(GL_TEXTURE_RECTANGLE);
		zel_gl::PixelStore pack(true);
		glBindTexture(GL_TEXTURE_RECTANGLE, texture);
		glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
	}
	zel_gl::PixelStore unpack(false);
	glTexImage2D(target, 0, internalFormat, width, height, 0, format, type, pixels.data());
	return true;
}

extern "C" {

ZelIoSurface ZelIoSurfacePool_use(ZelGlContext context, unsigned short width, unsigned short height, GLuint *texture)
{
	if (width == 0 || height == 0)
		return nullptr;
	zel_gl::GlScope scope(context);
	if (!scope)
		return nullptr;
	GLint maximumSize = 0;
	glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE, &maximumSize);
	if (width > maximumSize || height > maximumSize)
	{
		ZEL_LOG("Error: A %ux%u surface is larger than GL allows (%d).", width, height, maximumSize);
		return nullptr;
	}
	ZelIoSurfaceRecord *surface = nullptr;
	bool made = false;
	GLsync oldFence = nullptr;
	zel_gl::SharedSurface oldShared;
	std::vector<ZelIoSurfaceRecord *> dropped;
	{
		std::lock_guard<std::mutex> lock(surfacesMutex);
		double now = zel_gl::monotonicSeconds();
		for (ZelIoSurfaceRecord *candidate : surfaces)
			if (candidate->width == width && candidate->height == height && reusable(candidate, now))
			{
				surface = candidate;
				break;
			}
		// The chosen surface is not marked as handed out yet and may itself be due, so it is
		// passed as the one to keep.
		dropped = takeDueLocked(now, surface);
		if (surface)
		{
			surface->handedOut = true;
			// Left set, last round's signal would make the surface reusable as soon as it is given
			// back.
			surface->signalled = false;
			std::swap(oldFence, surface->fence);
			// The published copy shows the old pixels. With the header gone, the next
			// ZelIoSurfacePool_publish makes a new copy instead of answering early.
			std::swap(oldShared, surface->shared);
		}
		else if (uint32_t id = allocateId())
		{
			surface = new ZelIoSurfaceRecord;
			surface->id = id;
			surface->width = width;
			surface->height = height;
			// A new record starts as handed out, so other threads pass it over while its texture
			// is still to be made.
			surfaces.push_back(surface);
			made = true;
		}
	}
	deleteSurfaces(dropped);
	if (oldFence)
		glDeleteSync(oldFence);
	oldShared.remove();
	if (!surface)
	{
		ZEL_LOG("Error: Every surface id of this process is in use.");
		return nullptr;
	}
	zel_gl::TextureBinding binding(GL_TEXTURE_RECTANGLE);
	if (made)
	{
		glGenTextures(1, &surface->texture);
		glBindTexture(GL_TEXTURE_RECTANGLE, surface->texture);
		// With a pixel buffer bound, the null below would mean offset 0 in that buffer; unbound,
		// it only allocates storage.
		zel_gl::PixelStore unpack(false);
		glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
	}
	else
		glBindTexture(GL_TEXTURE_RECTANGLE, surface->texture);
	// The previous user may have changed the parameters of a reused texture.
	zel_gl::resetTextureParameters(GL_TEXTURE_RECTANGLE);
	if (texture)
		*texture = surface->texture;
	return surface;
}

void ZelIoSurfacePool_disuse(ZelIoSurface surface)
{
	if (!surface)
		return;
	GLsync fence = nullptr;
	if (ZelGlContext_getCurrent())
	{
		fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
		// Sends the fence to the GPU, so that a wait on another context can end.
		glFlush();
	}
	{
		std::lock_guard<std::mutex> lock(surfacesMutex);
		if (surface->handedOut)
		{
			surface->handedOut = false;
			surface->givenBackAt = zel_gl::monotonicSeconds();
			std::swap(fence, surface->fence);
		}
		else
			ZEL_LOG("Error: Surface %u was given back twice.", surface->id);
	}
	zel_gl::sweepIdleSoon();
	// ZelIoSurfacePool_use empties the record's fence, so a first give-back swaps null into here.
	// What is left to delete is the fence of a repeated give-back.
	if (fence)
	{
		zel_gl::GlScope scope;
		if (scope)
			glDeleteSync(fence);
	}
}

void ZelIoSurfacePool_signal(ZelIOSurfaceRef surface)
{
	if (!surface)
		return;
	// May come before the give-back: the flag is cleared only at the next hand-out, and reuse
	// needs both.
	surface->signal();
	zel_gl::sweepIdleSoon();
}

uint32_t ZelIoSurfacePool_getId(ZelIoSurface surface)
{
	return surface ? surface->id : 0;
}

ZelIOSurfaceRef ZelIoSurfacePool_getIOSurfaceRef(ZelIoSurface surface)
{
	// The same record in its consumer form. The lookup count is not raised, so this reference
	// needs no ZelIoSurface_release.
	return surface;
}

unsigned short ZelIoSurfacePool_getWidth(ZelIoSurface surface)
{
	return surface ? surface->width : 0;
}

unsigned short ZelIoSurfacePool_getHeight(ZelIoSurface surface)
{
	return surface ? surface->height : 0;
}

GLuint ZelIoSurfacePool_getTexture(ZelIoSurface surface)
{
	return surface ? surface->texture : 0;
}

void ZelIoSurfacePool_setReclaimDelay(double seconds)
{
	std::lock_guard<std::mutex> lock(surfacesMutex);
	// Also applies to surfaces already given back, since reusable() compares with the current
	// value.
	reclaimDelay = seconds;
}

bool ZelIoSurfacePool_publish(uint32_t id)
{
	ZelIoSurfaceRecord *surface;
	{
		std::lock_guard<std::mutex> lock(surfacesMutex);
		surface = findLocked(id);
		if (!surface)
		{
			ZEL_LOG("Error: No surface %u to publish.", id);
			return false;
		}
		if (surface->shared.header)
			return true;
		// Set under the lock that found the record, so it is neither reused nor deleted during the
		// copy.
		surface->publishing = true;
	}
	zel_gl::SharedSurface shared;
	bool published = false;
	{
		zel_gl::GlScope scope;
		if (scope)
		{
			waitFor(fenceOf(surface));
			published = zel_gl::publishPixels(id, surface->width, surface->height, surface->texture, shared);
		}
	}
	std::lock_guard<std::mutex> lock(surfacesMutex);
	surface->publishing = false;
	surface->shared = shared;
	return published;
}

ZelIOSurfaceRef ZelIoSurface_lookup(uint32_t id)
{
	{
		std::lock_guard<std::mutex> lock(surfacesMutex);
		// Surfaces of this process are found directly and need no publishing; other ids are tried
		// as shared memory.
		if (ZelIoSurfaceRecord *surface = findLocked(id))
		{
			++surface->lookups;
			return surface;
		}
	}
	return zel_gl::lookUpShared(id);
}

void ZelIoSurface_release(ZelIOSurfaceRef surface)
{
	if (surface)
		surface->release();
}

unsigned short ZelIoSurface_getWidth(ZelIOSurfaceRef surface)
{
	return surface ? surface->width : 0;
}

unsigned short ZelIoSurface_getHeight(ZelIOSurfaceRef surface)
{
	return surface ? surface->height : 0;
}

bool ZelIoSurface_bindToTexture(ZelIOSurfaceRef surface, GLenum target, GLenum internalFormat, GLsizei width,
								GLsizei height, GLenum format, GLenum type)
{
	if (!surface)
		return false;
	if (width != surface->width || height != surface->height)
	{
		ZEL_LOG("Error: Surface %u is %ux%u, not %dx%d.", surface->id, surface->width, surface->height, width, height);
		return false;
	}
	return surface->upload(target, internalFormat, format, type);
}

} // extern "C"
