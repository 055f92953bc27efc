/* Moving meshes between memory and GL: the upload of each submesh into one interleaved vertex
 * buffer and one element buffer from the pool, and the read-back of attributes from a vertex
 * buffer. Both hold the global GL semaphore for their whole GL sequence. */
#include "type/mesh.h"
#include "type/mesh_internal.h"

#include "platform/gl/ZelGlContext.h"
#include "platform/gl/ZelGlPool.h"
#include "runtime/log.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
/* A borrowed context with the GL semaphore held. Lock order: the context first, then the
 * semaphore; work whose results other contexts use is flushed, and the semaphore signalled,
 * before the context goes back. */
class GlWork
{
public:
	explicit GlWork(bool producesForOthers) : context_(ZelGlContext_use()), flush_(producesForOthers)
	{
		if (context_)
			ZelSemaphore_wait(ZelGlSemaphore, ZelDispatchTime_Forever);
	}
	~GlWork()
	{
		if (!context_)
			return;
		if (flush_)
			ZelGlContext_flush(context_);
		ZelSemaphore_signal(ZelGlSemaphore);
		ZelGlContext_disuse(context_);
	}
	GlWork(const GlWork &) = delete;
	GlWork &operator=(const GlWork &) = delete;
	explicit operator bool() const { return context_ != nullptr; }

private:
	ZelGlContext context_;
	bool flush_;
};

/* Buffers are written and read through the copy targets, so no vertex array object (the
 * renderer's, or the context's default one) and no draw binding changes. */
class BufferBinding
{
public:
	BufferBinding(GLenum target, GLenum bindingQuery) : target_(target) { glGetIntegerv(bindingQuery, &previous_); }
	~BufferBinding() { glBindBuffer(target_, previous_); }
	BufferBinding(const BufferBinding &) = delete;
	BufferBinding &operator=(const BufferBinding &) = delete;

private:
	GLenum target_;
	GLint previous_ = 0;
};

/* A pooled buffer of that kind holding `bytes`, with the caller's reference; 0 for no bytes. */
GLuint uploadBuffer(ZelGlPool_BufferType kind, const void *bytes, uint32_t size)
{
	GLuint buffer = ZelGlPool_use(kind, size);
	if (!buffer)
		return 0;
	ZelGlPool_retain(buffer);
	glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
	glBufferSubData(GL_COPY_WRITE_BUFFER, 0, size, bytes);
	return buffer;
}

void uploadSubmesh(ZelSubmesh &s)
{
	ZelPoint4d *const arrays[] = {s.positions, s.normals, s.tangents, s.bitangents, s.textureCoordinates};
	uint64_t *const offsets[] = {nullptr, &s.glUpload.normalOffset, &s.glUpload.tangentOffset,
								 &s.glUpload.bitangentOffset, &s.glUpload.textureCoordinateOffset};
	const ZelPoint4d *present[5];
	uint32_t slots = 0;
	for (int a = 0; a < 5; ++a)
	{
		if (offsets[a])
			*offsets[a] = arrays[a] ? 16 * slots : 0;
		if (arrays[a])
			present[slots++] = arrays[a];
	}

	// Sizes are 32-bit in GL upload records; a submesh too large for them is not uploaded.
	const uint64_t combinedSize = (uint64_t)s.vertexCount * 16 * slots;
	const uint64_t elementSize = s.elements ? (uint64_t)s.elementCount * 4 : 0;
	if (combinedSize > UINT32_MAX || elementSize > UINT32_MAX)
	{
		ZEL_LOG("Error: A submesh of %u vertices and %u elements is too large to upload.", s.vertexCount,
				s.elementCount);
		return;
	}

	std::vector<ZelPoint4d> interleaved((size_t)s.vertexCount * slots);
	for (uint32_t v = 0; v < s.vertexCount; ++v)
		for (uint32_t k = 0; k < slots; ++k)
			interleaved[(size_t)v * slots + k] = present[k][v];
	s.glUpload.combinedBufferSize = combinedSize;
	s.glUpload.combinedBuffer = uploadBuffer(ZelGlPool_ArrayBuffer, interleaved.data(), combinedSize);
	s.glUpload.elementBufferSize = elementSize;
	s.glUpload.elementBuffer = uploadBuffer(ZelGlPool_ElementArrayBuffer, s.elements, elementSize);
}

/* A submesh needs uploading when it has its attributes in memory and holds no GL buffer yet (a
 * second upload would orphan the first one's buffers). */
bool needsUpload(const ZelSubmesh &s)
{
	return s.positions && !s.glUpload.combinedBuffer && !s.glUpload.elementBuffer;
}

std::atomic_ref<ZelPoint4d *> arrayRef(ZelPoint4d *&array)
{
	return std::atomic_ref<ZelPoint4d *>(array);
}
} // namespace

extern "C" void ZelMesh_upload(ZelMesh mesh)
{
	if (!mesh || std::none_of(mesh->submeshes, mesh->submeshes + mesh->submeshCount, needsUpload))
		return;
	GlWork gl(true);
	if (!gl)
		return;
	BufferBinding binding(GL_COPY_WRITE_BUFFER, GL_COPY_WRITE_BUFFER_BINDING);
	for (uint32_t i = 0; i < mesh->submeshCount; ++i)
		if (needsUpload(mesh->submeshes[i]))
			uploadSubmesh(mesh->submeshes[i]);
}

extern "C" void ZelSubmeshMesh_download(ZelSubmesh *s)
{
	if (!s || !s->vertexCount || !s->glUpload.combinedBuffer)
		return;
	GlWork gl(false);
	if (!gl)
		return;
	// Checked again under the semaphore: concurrent read-backs of one submesh fill it once.
	ZelPoint4d **arrays[] = {&s->positions, &s->normals, &s->tangents, &s->bitangents, &s->textureCoordinates};
	const uint64_t offsets[] = {0, s->glUpload.normalOffset, s->glUpload.tangentOffset, s->glUpload.bitangentOffset,
								s->glUpload.textureCoordinateOffset};
	bool missing[5];
	for (int a = 0; a < 5; ++a)
		missing[a] = !arrayRef(*arrays[a]).load(std::memory_order_acquire) && (a == 0 || offsets[a]);
	if (std::none_of(missing, missing + 5, [](bool m) { return m; }))
		return;

	std::vector<unsigned char> bytes;
	{
		BufferBinding binding(GL_COPY_READ_BUFFER, GL_COPY_READ_BUFFER_BINDING);
		glBindBuffer(GL_COPY_READ_BUFFER, s->glUpload.combinedBuffer);
		// The record's size may claim more than the buffer holds; only what is there is read.
		GLint held = 0;
		glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &held);
		bytes.resize(std::min<uint64_t>(s->glUpload.combinedBufferSize, (uint64_t)std::max(held, 0)));
		glGetBufferSubData(GL_COPY_READ_BUFFER, 0, bytes.size(), bytes.data());
	}

	const uint64_t stride = ZelSubmesh_getStride(*s);
	for (int a = 0; a < 5; ++a)
	{
		if (!missing[a])
			continue;
		if ((uint64_t)(s->vertexCount - 1) * stride + offsets[a] + sizeof(ZelPoint4d) > bytes.size())
		{
			ZEL_LOG("Error: GL buffer %u holds %zu bytes, too few for %u vertices of stride %lu.",
					s->glUpload.combinedBuffer, bytes.size(), s->vertexCount, (unsigned long)stride);
			return;
		}
		auto *array = static_cast<ZelPoint4d *>(malloc((size_t)s->vertexCount * sizeof(ZelPoint4d)));
		for (uint32_t v = 0; v < s->vertexCount; ++v)
			memcpy(&array[v], bytes.data() + v * stride + offsets[a], sizeof(ZelPoint4d));
		arrayRef(*arrays[a]).store(array, std::memory_order_release);
	}
}

const ZelPoint4d *zel::positionsOf(ZelSubmesh *s)
{
	if (!arrayRef(s->positions).load(std::memory_order_acquire))
		ZelSubmeshMesh_download(s);
	return arrayRef(s->positions).load(std::memory_order_acquire);
}
