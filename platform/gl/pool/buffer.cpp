/* The global GL semaphore and the pool of GL buffers, keyed by kind and size. Buffers are
 * allocated through GL_COPY_WRITE_BUFFER, so no caller's vertex-array or buffer binding changes. */
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/gl/pool/scope.h"
#include "runtime/log.h"

// Circulates buffers between callers and an idle store: a request takes an idle buffer of the same
// kind and size or creates one, retains and releases count its holders, and the last release makes
// it idle again. The bookkeeping is done under buffersMutex, while buffers are created and deleted
// with that mutex free.
ZelSemaphore ZelGlSemaphore = ZelSemaphore_create(1);

namespace
{
using Key = std::pair<int, unsigned int>; // kind, size

std::mutex buffersMutex;
// Guarded by buffersMutex; never destroyed (pool users may outlive static destruction).
std::unordered_map<GLuint, int> &bufferReferences = *new std::unordered_map<GLuint, int>; // handed out
zel_gl::IdleNames<Key> &idleBuffers = *new zel_gl::IdleNames<Key>;

GLuint createBuffer(unsigned int size)
{
	zel_gl::GlScope scope;
	if (!scope)
		return 0;
	// The copy-write binding is itself context state, so it is saved here and put back after the
	// allocation.
	GLint previous = 0;
	glGetIntegerv(GL_COPY_WRITE_BUFFER_BINDING, &previous);
	GLuint buffer = 0;
	glGenBuffers(1, &buffer);
	glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
	glBufferData(GL_COPY_WRITE_BUFFER, size, nullptr, GL_STATIC_DRAW);
	glBindBuffer(GL_COPY_WRITE_BUFFER, previous);
	return buffer;
}

void deleteBuffers(const std::vector<GLuint> &buffers)
{
	if (buffers.empty())
		return;
	zel_gl::GlScope scope;
	if (scope)
		glDeleteBuffers(buffers.size(), buffers.data());
}
} // namespace

bool zel_gl::sweepIdleBuffers()
{
	return sweepIdleNames(buffersMutex, idleBuffers, deleteBuffers);
}

extern "C" {

GLuint ZelGlPool_use(ZelGlPool_BufferType kind, unsigned int size)
{
	if (size == 0)
		return 0;
	GLuint buffer;
	{
		std::lock_guard<std::mutex> lock(buffersMutex);
		buffer = idleBuffers.take({kind, size});
	}
	if (!buffer)
		buffer = createBuffer(size);
	if (buffer)
	{
		std::lock_guard<std::mutex> lock(buffersMutex);
		// A buffer is handed out with a count of zero, not one: the caller must retain it before
		// releasing, or the release is logged and refused.
		bufferReferences[buffer] = 0;
	}
	return buffer;
}

void ZelGlPool_retainF(GLuint buffer, const char *file, unsigned int line, const char *function)
{
	if (!buffer)
		return;
	std::lock_guard<std::mutex> lock(buffersMutex);
	auto found = bufferReferences.find(buffer);
	if (found == bufferReferences.end())
	{
		ZelLog(file, line, function, "Error: GL buffer %u is not from the pool.", buffer);
		return;
	}
	++found->second;
}

void ZelGlPool_releaseF(ZelGlPool_BufferType kind, unsigned int size, GLuint buffer, const char *file,
						unsigned int line, const char *function)
{
	if (!buffer)
		return;
	// Declared outside the locked block so that the GL deletion runs after buffersMutex is
	// released.
	std::vector<GLuint> expired;
	{
		std::lock_guard<std::mutex> lock(buffersMutex);
		auto found = bufferReferences.find(buffer);
		if (found == bufferReferences.end() || found->second <= 0)
		{
			ZelLog(file, line, function, "Error: GL buffer %u was released more often than retained.", buffer);
			return;
		}
		// After two retains the first release leaves 1 and stops here; the second reaches 0 and
		// goes on.
		if (--found->second > 0)
			return;
		bufferReferences.erase(found);
		// Kind and size come from the caller and are not checked, so they must equal those given
		// to ZelGlPool_use; otherwise the buffer is filed under the wrong key.
		idleBuffers.put({kind, size}, buffer);
		expired = idleBuffers.expire();
	}
	zel_gl::sweepIdleSoon();
	deleteBuffers(expired);
}

} // extern "C"
