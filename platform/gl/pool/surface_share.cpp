/* The interprocess path of surfaces: a published surface's pixels in POSIX shared memory named by
 * its id, created exclusively and private to its user; another process maps it, copies the
 * pixels and sets the signal in its header, which the sender's pool reads. */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/gl/pool/scope.h"
#include "platform/gl/pool/surface.h"
#include "runtime/log.h"

namespace zel_gl
{
std::string sharedSurfaceName(uint32_t id)
{
	return "/zel-iosurface-" + std::to_string(id);
}

size_t sharedSurfaceBytes(unsigned short width, unsigned short height)
{
	return sizeof(SharedSurfaceHeader) + size_t(width) * height * 4;
}

namespace
{
/* The names this process has published and not yet removed, unlinked at exit so that no segment
 * outlives the process that made it. Never destroyed: exit handlers may still use it. */
std::mutex publishedMutex;
std::set<std::string> &published = *new std::set<std::string>;

void unlinkPublishedAtExit()
{
	std::lock_guard<std::mutex> lock(publishedMutex);
	for (const std::string &name : published)
		shm_unlink(name.c_str());
	published.clear();
}

void notePublished(const std::string &name)
{
	static std::once_flag registered;
	std::call_once(registered, [] { std::atexit(unlinkPublishedAtExit); });
	std::lock_guard<std::mutex> lock(publishedMutex);
	published.insert(name);
}

void noteRemoved(const std::string &name)
{
	std::lock_guard<std::mutex> lock(publishedMutex);
	published.erase(name);
}
} // namespace

void SharedSurface::remove()
{
	if (!header)
		return;
	std::string name = sharedSurfaceName(header->id);
	munmap(header, bytes);
	shm_unlink(name.c_str());
	noteRemoved(name);
	header = nullptr;
}

namespace
{
int createExclusively(const std::string &name)
{
	int fd = shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
	if (fd < 0 && errno == EEXIST)
	{
		// The id holds our process id, so an object of that name was left by a dead process. One
		// that another user made cannot be removed, and creating fails again.
		shm_unlink(name.c_str());
		fd = shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
	}
	return fd;
}

/* A surface of another process, mapped while the consumer holds it. */
struct RemoteSurface final : ZelIOSurface
{
	SharedSurfaceHeader *header = nullptr;
	size_t bytes = 0;

	void signal() override { header->signalled.store(1); }
	void release() override
	{
		munmap(header, bytes);
		delete this;
	}
	bool upload(GLenum target, GLenum internalFormat, GLenum format, GLenum type) override
	{
		GlScope scope;
		if (!scope)
			return false;
		PixelStore unpack(false);
		glTexImage2D(target, 0, internalFormat, width, height, 0, format, type, header + 1);
		return true;
	}
};
} // namespace

bool publishPixels(uint32_t id, unsigned short width, unsigned short height, GLuint texture, SharedSurface &shared)
{
	std::string name = sharedSurfaceName(id);
	int fd = createExclusively(name);
	if (fd < 0)
	{
		ZEL_LOG("Error: Couldn't create the shared memory of surface %u: %s", id, strerror(errno));
		return false;
	}
	size_t bytes = sharedSurfaceBytes(width, height);
	void *mapping = MAP_FAILED;
	if (ftruncate(fd, bytes) == 0)
		mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	int error = errno;
	close(fd);
	if (mapping == MAP_FAILED)
	{
		ZEL_LOG("Error: Couldn't map the shared memory of surface %u: %s", id, strerror(error));
		shm_unlink(name.c_str());
		return false;
	}
	auto *header = new (mapping) SharedSurfaceHeader{SharedSurfaceHeader::expectedMagic, id, width, height, {0}, {}};
	{
		TextureBinding binding(GL_TEXTURE_RECTANGLE);
		PixelStore pack(true);
		glBindTexture(GL_TEXTURE_RECTANGLE, texture);
		glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, header + 1);
	}
	shared.header = header;
	shared.bytes = bytes;
	notePublished(name);
	return true;
}

ZelIOSurface *lookUpShared(uint32_t id)
{
	std::string name = sharedSurfaceName(id);
	int fd = shm_open(name.c_str(), O_RDWR, 0);
	if (fd < 0)
		return nullptr;
	struct stat status;
	if (fstat(fd, &status) != 0 || status.st_uid != geteuid() || (status.st_mode & 077) != 0)
	{
		ZEL_LOG("Error: The shared memory of surface %u is not private to this user.", id);
		close(fd);
		return nullptr;
	}
	size_t bytes = size_t(status.st_size);
	void *mapping = bytes >= sizeof(SharedSurfaceHeader)
		? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
		: MAP_FAILED;
	close(fd);
	if (mapping == MAP_FAILED)
		return nullptr;
	auto *header = static_cast<SharedSurfaceHeader *>(mapping);
	if (header->magic != SharedSurfaceHeader::expectedMagic || header->id != id || header->width == 0 ||
		header->height == 0 || header->width > 0xffff || header->height > 0xffff ||
		sharedSurfaceBytes(header->width, header->height) != bytes)
	{
		ZEL_LOG("Error: The shared memory of surface %u is malformed.", id);
		munmap(mapping, bytes);
		return nullptr;
	}
	auto *surface = new RemoteSurface;
	surface->id = id;
	surface->width = header->width;
	surface->height = header->height;
	surface->header = header;
	surface->bytes = bytes;
	return surface;
}
} // namespace zel_gl
