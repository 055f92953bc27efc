/* The four built-in meshes (the unit quad with and without normals, the equilateral triangle and
 * the unit cube): each made and uploaded once per process on first use, shared, never destroyed. */
#include "type/mesh.h"
#include "type/mesh_internal.h"

#include "platform/heap/ZelHeap.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
const ZelPoint4d quadPositions[4] = {{-0.5, -0.5, 0, 1}, {0.5, -0.5, 0, 1}, {-0.5, 0.5, 0, 1}, {0.5, 0.5, 0, 1}};
// Every face of four vertices has these texture coordinates and these two triangles.
const ZelPoint4d faceTextureCoordinates[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}};
const uint32_t faceElements[6] = {2, 0, 1, 1, 3, 2};

struct CubeFace
{
	ZelPoint4d positions[4];
	ZelPoint4d normal, tangent, bitangent;
};
const CubeFace cubeFaces[6] = {
	// front
	{{{-0.5, -0.5, 0.5, 1}, {0.5, -0.5, 0.5, 1}, {-0.5, 0.5, 0.5, 1}, {0.5, 0.5, 0.5, 1}},
	 {0, 0, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}},
	// right
	{{{0.5, -0.5, 0.5, 1}, {0.5, -0.5, -0.5, 1}, {0.5, 0.5, 0.5, 1}, {0.5, 0.5, -0.5, 1}},
	 {1, 0, 0, 1}, {0, 0, -1, 1}, {0, 1, 0, 1}},
	// bottom
	{{{-0.5, -0.5, -0.5, 1}, {0.5, -0.5, -0.5, 1}, {-0.5, -0.5, 0.5, 1}, {0.5, -0.5, 0.5, 1}},
	 {0, -1, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}},
	// left
	{{{-0.5, -0.5, -0.5, 1}, {-0.5, -0.5, 0.5, 1}, {-0.5, 0.5, -0.5, 1}, {-0.5, 0.5, 0.5, 1}},
	 {-1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}},
	// top
	{{{-0.5, 0.5, 0.5, 1}, {0.5, 0.5, 0.5, 1}, {-0.5, 0.5, -0.5, 1}, {0.5, 0.5, -0.5, 1}},
	 {0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, -1, 1}},
	// back
	{{{0.5, -0.5, -0.5, 1}, {-0.5, -0.5, -0.5, 1}, {0.5, 0.5, -0.5, 1}, {-0.5, 0.5, -0.5, 1}},
	 {0, 0, -1, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}},
};

/* Normal (0, 0, 1), tangent (1, 0, 0) and bitangent (0, 1, 0) for every vertex of a flat shape. */
void setFlatFrame(ZelSubmesh &s)
{
	for (uint32_t v = 0; v < s.vertexCount; ++v)
	{
		s.normals[v] = {0, 0, 1, 1};
		s.tangents[v] = {1, 0, 0, 1};
		s.bitangents[v] = {0, 1, 0, 1};
	}
}

template <typename T, size_t n> T *mallocCopy(const T (&source)[n])
{
	T *copy = static_cast<T *>(malloc(sizeof source));
	memcpy(copy, source, sizeof source);
	return copy;
}

ZelSubmesh ZelMesh_makeQuadWithNormalsInternal()
{
	ZelSubmesh s = ZelSubmesh_make(4, 6);
	memcpy(s.positions, quadPositions, sizeof quadPositions);
	memcpy(s.textureCoordinates, faceTextureCoordinates, sizeof faceTextureCoordinates);
	memcpy(s.elements, faceElements, sizeof faceElements);
	setFlatFrame(s);
	return s;
}

ZelSubmesh ZelMesh_makeQuadWithoutNormalsInternal()
{
	return ZelSubmesh_makeFromBuffers(4, mallocCopy(quadPositions), nullptr, nullptr, nullptr,
									  mallocCopy(faceTextureCoordinates), 6, mallocCopy(faceElements),
									  ZelMesh_IndividualTriangles);
}

ZelSubmesh ZelMesh_makeEquilateralTriangleInternal()
{
	ZelSubmesh s = ZelSubmesh_make(3, 3);
	s.elementAssemblyMethod = ZelMesh_TriangleStrip;
	const ZelPoint4d textureCoordinates[3] = {{0.5, 1, 0, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}};
	for (uint32_t i = 0; i < 3; ++i)
	{
		// The angle is rounded to single precision before the double-precision cosine and sine.
		const float angle = 2 * i * M_PI / 3 + M_PI / 2;
		s.positions[i] = {(float)(cos(angle) / sqrt(3)), (float)(sin(angle) / sqrt(3)), 0, 1};
		s.textureCoordinates[i] = textureCoordinates[i];
		s.elements[i] = i;
	}
	setFlatFrame(s);
	return s;
}

ZelSubmesh ZelMesh_makeCubeInternal()
{
	ZelSubmesh s = ZelSubmesh_make(24, 36);
	for (uint32_t f = 0; f < 6; ++f)
	{
		const CubeFace &face = cubeFaces[f];
		for (uint32_t k = 0; k < 4; ++k)
		{
			const uint32_t v = 4 * f + k;
			s.positions[v] = face.positions[k];
			s.normals[v] = face.normal;
			s.tangents[v] = face.tangent;
			s.bitangents[v] = face.bitangent;
			s.textureCoordinates[v] = faceTextureCoordinates[k];
		}
		for (uint32_t e = 0; e < 6; ++e)
			s.elements[6 * f + e] = 4 * f + faceElements[e];
	}
	return s;
}

/* A mesh of the heap's singletons, uploaded; it lives until the process ends. */
ZelMesh ZelMesh_makeSingletonFromSingleSubmesh(ZelSubmesh submesh)
{
	return zel::makeMeshOf(submesh, true);
}

/* One built-in mesh: concurrent first callers wait for one construction and all get its mesh. */
struct SharedMesh
{
	std::once_flag once;
	ZelMesh mesh = nullptr;

	ZelMesh get(ZelSubmesh (*make)())
	{
		std::call_once(once, [&] {
			mesh = ZelMesh_makeSingletonFromSingleSubmesh(make());
			ZelRetain(mesh);
		});
		return mesh;
	}
};
} // namespace

extern "C" ZelMesh ZelMesh_makeQuad(void)
{
	static SharedMesh shared;
	return shared.get(ZelMesh_makeQuadWithNormalsInternal);
}

extern "C" ZelMesh ZelMesh_makeQuadWithoutNormals(void)
{
	static SharedMesh shared;
	return shared.get(ZelMesh_makeQuadWithoutNormalsInternal);
}

extern "C" ZelMesh ZelMesh_makeEquilateralTriangle(void)
{
	static SharedMesh shared;
	return shared.get(ZelMesh_makeEquilateralTriangleInternal);
}

extern "C" ZelMesh ZelMesh_makeCube(void)
{
	static SharedMesh shared;
	return shared.get(ZelMesh_makeCubeInternal);
}
