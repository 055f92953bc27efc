/* Meshes on GL: the interleaved vertex buffer and element buffer of each uploaded submesh read back
 * from GL, the read-back of a submesh made over GL buffers, who holds the pooled buffers (copies,
 * GL submeshes, empty submeshes), the shared built-in meshes, and the GL semaphore held around
 * every buffer write and read. */
#include "tests/image/gl_test.h"

#include "type/list/list.h"
#include "type/mesh.h"

#include "platform/heap/ZelHeap.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

/* Every buffer write and read of the code under test is counted, and so is each one issued while
 * the GL semaphore was free. The test's own reads hold the semaphore too. */
namespace
{
std::atomic<int> bufferCalls{0}, callsWithoutSemaphore{0};

void checkSemaphore()
{
	++bufferCalls;
	if (ZelSemaphore_wait(ZelGlSemaphore, ZelDispatchTime_Now) == 0)
	{
		ZelSemaphore_signal(ZelGlSemaphore);
		++callsWithoutSemaphore;
	}
}
} // namespace

extern "C" {
void __real_glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void *data);
void __real_glGetBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, void *data);
void __wrap_glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void *data)
{
	checkSemaphore();
	__real_glBufferSubData(target, offset, size, data);
}
void __wrap_glGetBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, void *data)
{
	checkSemaphore();
	__real_glGetBufferSubData(target, offset, size, data);
}
}

/* Bit for bit, so that arrays compare as the bytes GL holds. */
static bool operator==(const ZelPoint4d &a, const ZelPoint4d &b)
{
	return memcmp(&a, &b, sizeof a) == 0;
}

namespace
{
/* The whole of a GL buffer, read on a context of the test's own. */
std::vector<unsigned char> readBuffer(GLuint buffer)
{
	ZelGlContext context = ZelGlContext_use();
	ZelSemaphore_wait(ZelGlSemaphore, ZelDispatchTime_Forever);
	glBindBuffer(GL_COPY_READ_BUFFER, buffer);
	GLint size = 0;
	glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
	std::vector<unsigned char> bytes(size);
	glGetBufferSubData(GL_COPY_READ_BUFFER, 0, size, bytes.data());
	glBindBuffer(GL_COPY_READ_BUFFER, 0);
	ZelSemaphore_signal(ZelGlSemaphore);
	ZelGlContext_disuse(context);
	return bytes;
}

/* What the combined buffer must hold: each vertex's present attributes, position first, then
 * normal, tangent, bitangent, texture coordinate, with nothing between. */
std::vector<unsigned char> interleaved(const ZelSubmesh &s)
{
	std::vector<unsigned char> bytes;
	for (uint32_t v = 0; v < s.vertexCount; ++v)
		for (const ZelPoint4d *array : {s.positions, s.normals, s.tangents, s.bitangents, s.textureCoordinates})
			if (array)
			{
				const unsigned char *p = reinterpret_cast<const unsigned char *>(&array[v]);
				bytes.insert(bytes.end(), p, p + sizeof(ZelPoint4d));
			}
	return bytes;
}

std::vector<unsigned char> elementBytes(const ZelSubmesh &s)
{
	const unsigned char *p = reinterpret_cast<const unsigned char *>(s.elements);
	return std::vector<unsigned char>(p, p + s.elementCount * 4);
}

std::vector<ZelPoint4d> points(const ZelPoint4d *array, uint32_t count)
{
	return array ? std::vector<ZelPoint4d>(array, array + count) : std::vector<ZelPoint4d>{};
}

/* A mesh of one submesh of `count` points on a line, as individual lines, retained. */
ZelMesh lineMesh(int count)
{
	ZelList_ZelPoint3d list = ZelListCreate_ZelPoint3d();
	ZelList_ZelPoint3d_retain(list);
	for (int i = 0; i < count; ++i)
		ZelListAppendValue_ZelPoint3d(list, {float(i), float(2 * i), -1});
	ZelMesh mesh = ZelMesh_make_ZelPoint3d(list, ZelMesh_IndividualLines, 3);
	ZelMesh_retain(mesh);
	ZelList_ZelPoint3d_release(list);
	return mesh;
}

/* Whether the pool hands out `buffer` again for a request of that kind and size (it has been
 * given back); the buffer taken is returned unused. */
bool poolReuses(ZelGlPool_BufferType kind, unsigned int size, GLuint buffer)
{
	GLuint taken = ZelGlPool_use(kind, size);
	ZelGlPool_retain(taken);
	ZelGlPool_release(kind, size, taken);
	return taken == buffer;
}
} // namespace

TEST(MeshUpload, BuiltInMeshesInterleaveTheirAttributesIntoPooledBuffers)
{
	const struct
	{
		const char *name;
		ZelMesh (*make)();
		uint32_t combinedSize, elementSize;
		uint64_t normal, tangent, bitangent, textureCoordinate;
		uint32_t stride;
	} meshes[] = {
		{"quad", ZelMesh_makeQuad, 320, 24, 16, 32, 48, 64, 80},
		{"quad without normals", ZelMesh_makeQuadWithoutNormals, 128, 24, 0, 0, 0, 16, 32},
		{"triangle", ZelMesh_makeEquilateralTriangle, 240, 12, 16, 32, 48, 64, 80},
		{"cube", ZelMesh_makeCube, 1920, 144, 16, 32, 48, 64, 80},
	};
	for (const auto &m : meshes)
	{
		SCOPED_TRACE(m.name);
		ZelMesh mesh = m.make();
		ASSERT_TRUE(mesh);
		ASSERT_EQ(mesh->submeshCount, 1u);
		const ZelSubmesh &s = mesh->submeshes[0];
		const ZelSubmeshGlUpload &g = s.glUpload;
		EXPECT_EQ(g.combinedBufferSize, m.combinedSize);
		EXPECT_EQ(g.elementBufferSize, m.elementSize);
		EXPECT_EQ(g.normalOffset, m.normal);
		EXPECT_EQ(g.tangentOffset, m.tangent);
		EXPECT_EQ(g.bitangentOffset, m.bitangent);
		EXPECT_EQ(g.textureCoordinateOffset, m.textureCoordinate);
		EXPECT_EQ(g.combinedBufferStride, 0u);
		EXPECT_EQ(ZelSubmesh_getStride(s), m.stride);
		EXPECT_EQ(s.faceCullingMode, (uint32_t)GL_BACK);
		EXPECT_EQ(s.primitiveSize, 0);
		ASSERT_NE(g.combinedBuffer, 0u);
		ASSERT_NE(g.elementBuffer, 0u);
		EXPECT_EQ(readBuffer(g.combinedBuffer), interleaved(s));
		EXPECT_EQ(readBuffer(g.elementBuffer), elementBytes(s));
	}
	EXPECT_GT(bufferCalls.load(), 0);
	EXPECT_EQ(callsWithoutSemaphore.load(), 0);
}

TEST(MeshUpload, BuiltInMeshData)
{
	const ZelSubmesh &quad = ZelMesh_makeQuad()->submeshes[0];
	const std::vector<ZelPoint4d> quadPositions = {{-0.5, -0.5, 0, 1}, {0.5, -0.5, 0, 1}, {-0.5, 0.5, 0, 1}, {0.5, 0.5, 0, 1}};
	const std::vector<ZelPoint4d> faceCoordinates = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}};
	EXPECT_EQ(points(quad.positions, 4), quadPositions);
	EXPECT_EQ(points(quad.textureCoordinates, 4), faceCoordinates);
	EXPECT_EQ(points(quad.normals, 4), std::vector<ZelPoint4d>(4, {0, 0, 1, 1}));
	EXPECT_EQ(std::vector<uint32_t>(quad.elements, quad.elements + 6), (std::vector<uint32_t>{2, 0, 1, 1, 3, 2}));

	const ZelSubmesh &plain = ZelMesh_makeQuadWithoutNormals()->submeshes[0];
	EXPECT_EQ(points(plain.positions, 4), quadPositions);
	EXPECT_EQ(points(plain.textureCoordinates, 4), faceCoordinates);
	EXPECT_FALSE(plain.normals || plain.tangents || plain.bitangents);

	const ZelSubmesh &triangle = ZelMesh_makeEquilateralTriangle()->submeshes[0];
	EXPECT_EQ(triangle.elementAssemblyMethod, ZelMesh_TriangleStrip);
	const float expected[3][2] = {{-2.5e-8f, 0.57735f}, {-0.5f, -0.288675f}, {0.5f, -0.288675f}};
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_NEAR(triangle.positions[i].x, expected[i][0], 1e-6);
		EXPECT_NEAR(triangle.positions[i].y, expected[i][1], 1e-6);
		EXPECT_EQ(triangle.positions[i].w, 1);
	}
	// The top vertex's x is the single-precision angle's cosine, not 0.
	EXPECT_NE(triangle.positions[0].x, 0);
	EXPECT_EQ(points(triangle.textureCoordinates, 3),
			  (std::vector<ZelPoint4d>{{0.5, 1, 0, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}}));

	const ZelSubmesh &cube = ZelMesh_makeCube()->submeshes[0];
	ASSERT_EQ(cube.vertexCount, 24u);
	ASSERT_EQ(cube.elementCount, 36u);
	// The right face (vertices 4 to 7) and the back face's elements.
	EXPECT_EQ(points(cube.positions + 4, 4),
			  (std::vector<ZelPoint4d>{{0.5, -0.5, 0.5, 1}, {0.5, -0.5, -0.5, 1}, {0.5, 0.5, 0.5, 1}, {0.5, 0.5, -0.5, 1}}));
	EXPECT_EQ(points(cube.tangents + 4, 4), std::vector<ZelPoint4d>(4, {0, 0, -1, 1}));
	EXPECT_EQ(points(cube.bitangents + 16, 4), std::vector<ZelPoint4d>(4, {0, 0, -1, 1}));
	EXPECT_EQ(points(cube.textureCoordinates + 20, 4), faceCoordinates);
	EXPECT_EQ(std::vector<uint32_t>(cube.elements + 30, cube.elements + 36), (std::vector<uint32_t>{22, 20, 21, 21, 23, 22}));
}

TEST(MeshUpload, BuiltInMeshesAreSharedByConcurrentMakersAndOutliveTheirHolders)
{
	ZelMesh (*const makers[])() = {ZelMesh_makeQuad, ZelMesh_makeQuadWithoutNormals, ZelMesh_makeEquilateralTriangle,
								   ZelMesh_makeCube};
	std::vector<std::thread> threads;
	ZelMesh seen[8][4];
	for (int t = 0; t < 8; ++t)
		threads.emplace_back([&, t] {
			for (int m = 0; m < 4; ++m)
				seen[t][(m + t) % 4] = makers[(m + t) % 4]();
		});
	for (std::thread &thread : threads)
		thread.join();
	std::set<ZelMesh> distinct;
	for (int m = 0; m < 4; ++m)
	{
		distinct.insert(seen[0][m]);
		for (int t = 1; t < 8; ++t)
			EXPECT_EQ(seen[t][m], seen[0][m]) << "maker " << m << " thread " << t;
	}
	EXPECT_EQ(distinct.size(), 4u);

	// A holder's last release does not free a built-in mesh, nor give its buffers back.
	ZelMesh quad = ZelMesh_makeQuad();
	const GLuint combined = quad->submeshes[0].glUpload.combinedBuffer;
	for (int i = 0; i < 3; ++i)
	{
		ZelMesh_retain(quad);
		ZelMesh_release(quad);
	}
	EXPECT_EQ(ZelMesh_makeQuad(), quad);
	EXPECT_EQ(quad->submeshes[0].glUpload.combinedBuffer, combined);
	EXPECT_EQ(readBuffer(combined), interleaved(quad->submeshes[0]));
	EXPECT_FALSE(poolReuses(ZelGlPool_ArrayBuffer, 320, combined));
}

TEST(MeshUpload, ReadBackOfASubmeshMadeOverTheQuadsBuffers)
{
	const ZelSubmesh quad = ZelMesh_makeQuad()->submeshes[0];
	const ZelSubmeshGlUpload &g = quad.glUpload;
	ZelSubmesh s = ZelSubmesh_makeGl(4, g.combinedBuffer, g.combinedBufferSize, 0, g.normalOffset, g.tangentOffset,
									 g.bitangentOffset, g.textureCoordinateOffset, 6, g.elementBuffer, g.elementBufferSize,
									 ZelMesh_IndividualTriangles);
	EXPECT_FALSE(s.positions || s.normals || s.textureCoordinates || s.elements);
	ZelSubmeshMesh_download(&s);
	EXPECT_EQ(points(s.positions, 4), points(quad.positions, 4));
	EXPECT_EQ(points(s.normals, 4), points(quad.normals, 4));
	EXPECT_EQ(points(s.tangents, 4), points(quad.tangents, 4));
	EXPECT_EQ(points(s.bitangents, 4), points(quad.bitangents, 4));
	EXPECT_EQ(points(s.textureCoordinates, 4), points(quad.textureCoordinates, 4));
	for (ZelPoint4d *array : {s.positions, s.normals, s.tangents, s.bitangents, s.textureCoordinates})
		free(array);

	// Only the attributes the buffer holds come back; a recorded stride wins over the offsets.
	const ZelSubmesh plain = ZelMesh_makeQuadWithoutNormals()->submeshes[0];
	ZelSubmesh t = ZelSubmesh_makeGl(4, plain.glUpload.combinedBuffer, 128, 32, 0, 0, 0, 16, 0, 0, 0, 0);
	ZelSubmeshMesh_download(&t);
	EXPECT_EQ(points(t.positions, 4), points(plain.positions, 4));
	EXPECT_EQ(points(t.textureCoordinates, 4), points(plain.textureCoordinates, 4));
	EXPECT_FALSE(t.normals || t.tangents || t.bitangents);
	free(t.positions);
	free(t.textureCoordinates);

	// A record claiming more vertices than the buffer holds reads nothing past it.
	ZelSubmesh u = ZelSubmesh_makeGl(5, plain.glUpload.combinedBuffer, 1000, 32, 0, 0, 0, 16, 0, 0, 0, 0);
	testing::internal::CaptureStderr();
	ZelSubmeshMesh_download(&u);
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(u.positions, nullptr);
	EXPECT_NE(log.find("too few for 5 vertices of stride 32"), std::string::npos) << log;
	EXPECT_EQ(callsWithoutSemaphore.load(), 0);
}

TEST(MeshBuffers, AMeshTakingAGlSubmeshHoldsItsOwnReferences)
{
	const ZelSubmesh quad = ZelMesh_makeQuad()->submeshes[0];
	const ZelSubmeshGlUpload &g = quad.glUpload;
	testing::internal::CaptureStderr();
	ZelMesh mesh = ZelMesh_makeFromSingleSubmesh(
		ZelSubmesh_makeGl(4, g.combinedBuffer, g.combinedBufferSize, 0, g.normalOffset, g.tangentOffset,
						  g.bitangentOffset, g.textureCoordinateOffset, 6, g.elementBuffer, g.elementBufferSize, 0));
	ZelMesh_retain(mesh);
	// Nothing to upload: the mesh draws from the quad's buffers; its bounds read them back.
	EXPECT_EQ(mesh->submeshes[0].glUpload.combinedBuffer, g.combinedBuffer);
	const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	ZelBox box = ZelMesh_bounds(mesh, identity);
	EXPECT_EQ(box.size.x, 1);
	EXPECT_EQ(box.size.y, 1);
	ZelMesh_release(mesh);
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(log, "");
	// The quad still holds its buffers: the pool has not taken them back.
	EXPECT_FALSE(poolReuses(ZelGlPool_ArrayBuffer, 320, g.combinedBuffer));
	EXPECT_FALSE(poolReuses(ZelGlPool_ElementArrayBuffer, 24, g.elementBuffer));
	EXPECT_EQ(readBuffer(g.combinedBuffer), interleaved(quad));
	EXPECT_EQ(callsWithoutSemaphore.load(), 0);
}

TEST(MeshBuffers, CopiesShareTheBuffersAndTheLastHolderGivesThemBack)
{
	ZelMesh mesh = lineMesh(7); // 7 vertices of positions only: 112 and 28 bytes
	const ZelSubmesh &s = mesh->submeshes[0];
	const GLuint combined = s.glUpload.combinedBuffer, elements = s.glUpload.elementBuffer;
	ASSERT_EQ(s.glUpload.combinedBufferSize, 112u);
	ASSERT_EQ(s.glUpload.elementBufferSize, 28u);
	EXPECT_EQ(s.primitiveSize, 3);
	EXPECT_EQ(ZelSubmesh_getStride(s), 16u);
	EXPECT_EQ(readBuffer(combined), interleaved(s));
	EXPECT_EQ(readBuffer(elements), elementBytes(s));
	EXPECT_EQ(std::vector<uint32_t>(s.elements, s.elements + 7), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));

	// Uploading again keeps the buffers it has.
	ZelMesh_upload(mesh);
	EXPECT_EQ(mesh->submeshes[0].glUpload.combinedBuffer, combined);

	ZelMesh copy = ZelMesh_copy(mesh);
	ZelMesh_retain(copy);
	const ZelSubmesh &c = copy->submeshes[0];
	EXPECT_NE(c.positions, s.positions);
	EXPECT_NE(c.elements, s.elements);
	EXPECT_EQ(points(c.positions, 7), points(s.positions, 7));
	EXPECT_EQ(memcmp(&c.glUpload, &s.glUpload, sizeof c.glUpload), 0);
	EXPECT_EQ(c.primitiveSize, 3);
	EXPECT_EQ(c.elementAssemblyMethod, ZelMesh_IndividualLines);

	testing::internal::CaptureStderr();
	ZelMesh_release(mesh);
	EXPECT_FALSE(poolReuses(ZelGlPool_ArrayBuffer, 112, combined));
	EXPECT_EQ(readBuffer(combined), interleaved(c));
	ZelMesh_release(copy);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_TRUE(poolReuses(ZelGlPool_ArrayBuffer, 112, combined));
	EXPECT_TRUE(poolReuses(ZelGlPool_ElementArrayBuffer, 28, elements));
	EXPECT_EQ(ZelMesh_copy(nullptr), nullptr);
	EXPECT_EQ(callsWithoutSemaphore.load(), 0);
}

TEST(MeshBuffers, EmptySubmeshesHoldNoBuffers)
{
	testing::internal::CaptureStderr();
	ZelMesh empty = lineMesh(0);
	ASSERT_EQ(empty->submeshCount, 1u);
	EXPECT_EQ(empty->submeshes[0].vertexCount, 0u);
	EXPECT_EQ(empty->submeshes[0].glUpload.combinedBuffer, 0u);
	EXPECT_EQ(empty->submeshes[0].glUpload.elementBuffer, 0u);
	EXPECT_FALSE(ZelMesh_isPopulated(empty));

	// Vertices drawn in order: no element buffer at all.
	auto *positions = static_cast<ZelPoint4d *>(malloc(3 * sizeof(ZelPoint4d)));
	for (int i = 0; i < 3; ++i)
		positions[i] = {float(i), 0, 0, 1};
	ZelMesh strip = ZelMesh_makeFromSingleSubmesh(
		ZelSubmesh_makeFromBuffers(3, positions, nullptr, nullptr, nullptr, nullptr, 0, nullptr, ZelMesh_LineStrip));
	ZelMesh_retain(strip);
	const ZelSubmeshGlUpload &g = strip->submeshes[0].glUpload;
	EXPECT_EQ(g.combinedBufferSize, 48u);
	EXPECT_EQ(g.elementBuffer, 0u);
	EXPECT_EQ(g.elementBufferSize, 0u);
	EXPECT_EQ(readBuffer(g.combinedBuffer), interleaved(strip->submeshes[0]));
	EXPECT_EQ(ZelSubmesh_getCompleteElementCount(strip->submeshes[0]), 3u);
	ZelMesh copy = ZelMesh_copy(strip);
	ZelMesh_retain(copy);
	EXPECT_EQ(copy->submeshes[0].elements, nullptr);

	ZelMesh_release(copy);
	ZelMesh_release(strip);
	ZelMesh_release(empty);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(callsWithoutSemaphore.load(), 0);
}
