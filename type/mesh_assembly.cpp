/* The element-assembly methods of meshes as one table (key text, primitive family, GL mode, how
 * primitives are counted and rounded, summary words), and the submesh queries built on it. */
#include "type/mesh.h"

#include "platform/gl/ZelGlContext.h"
#include "runtime/log.h"
#include "type/text.h"

#include <cstring>
#include <initializer_list>

namespace
{
struct AssemblyMethod
{
	ZelMesh_ElementAssemblyMethod method;
	const char *key;
	ZelMesh_ElementAssemblyMethod family; // the first method of the same primitive kind
	GLenum glMode;
	uint32_t overlap;             // elements shared by neighbouring primitives (strips and fans)
	uint32_t perPrimitive;        // further elements each primitive takes
	uint32_t verticesPerPrimitive;
	uint32_t roundTo;             // a complete count is a multiple of this ...
	uint32_t minimum;             // ... and at least this, or 0
	const char *warning;          // printf format with the count, when the count is not complete
	const char *joiner;           // between the vertex count and the primitive count in summaries
	const char *noun;
};
const AssemblyMethod assemblyMethods[] = {
	{ZelMesh_IndividualTriangles, "individualTriangles", ZelMesh_IndividualTriangles, GL_TRIANGLES, 0, 3, 3, 3, 0,
	 "Warning: ZelMesh_IndividualTriangles requires elementCount %% 3 == 0, but this mesh has %ld.  Rounding down.",
	 ", ", "triangle"},
	{ZelMesh_TriangleStrip, "triangleStrip", ZelMesh_IndividualTriangles, GL_TRIANGLE_STRIP, 2, 1, 3, 1, 3,
	 "Warning: ZelMesh_TriangleStrip requires elementCount >= 3, but this mesh only has %ld.", " in a strip of ",
	 "triangle"},
	{ZelMesh_TriangleFan, "triangleFan", ZelMesh_IndividualTriangles, GL_TRIANGLE_FAN, 2, 1, 3, 1, 3,
	 "Warning: ZelMesh_TriangleFan requires elementCount >= 3, but this mesh only has %ld.", " in a fan of ",
	 "triangle"},
	{ZelMesh_IndividualLines, "individualLines", ZelMesh_IndividualLines, GL_LINES, 0, 2, 2, 2, 0,
	 "Warning: ZelMesh_IndividualLines requires elementCount %% 2 == 0, but this mesh has %ld.  Rounding down.",
	 ", ", "line"},
	{ZelMesh_LineStrip, "lineStrip", ZelMesh_IndividualLines, GL_LINE_STRIP, 1, 1, 2, 1, 2,
	 "Warning: ZelMesh_LineStrip requires elementCount >= 2, but this mesh only has %ld.", " in a strip of ", "line"},
	{ZelMesh_Points, "points", ZelMesh_Points, GL_POINTS, 0, 1, 1, 1, 0, nullptr, ", ", "point"},
};

const AssemblyMethod *find(ZelMesh_ElementAssemblyMethod method)
{
	for (const AssemblyMethod &m : assemblyMethods)
		if (m.method == method)
			return &m;
	return nullptr;
}

/* The elements drawn: the element count, or the vertex count when there are no elements. */
uint32_t drawnCount(const ZelSubmesh &submesh)
{
	return submesh.elementCount ? submesh.elementCount : submesh.vertexCount;
}

/* A strip needs `overlap` elements before its first primitive; fewer make no primitive (rather
 * than a count wrapped around below 0). */
uint32_t primitiveCount(const AssemblyMethod &m, uint32_t n)
{
	return n > m.overlap ? (n - m.overlap) / m.perPrimitive : 0;
}
} // namespace

extern "C" const char *ZelMesh_cStringForElementAssemblyMethod(ZelMesh_ElementAssemblyMethod method)
{
	const AssemblyMethod *m = find(method);
	return m ? m->key : "(unknown element assembly method)";
}

extern "C" ZelMesh_ElementAssemblyMethod ZelMesh_elementAssemblyMethodFromCString(const char *key)
{
	for (const AssemblyMethod &m : assemblyMethods)
		if (key && strcmp(m.key, key) == 0)
			return m.method;
	return ZelMesh_IndividualTriangles;
}

extern "C" ZelMesh_ElementAssemblyMethod ZelMesh_getExpandedPrimitiveMode(ZelMesh_ElementAssemblyMethod method)
{
	const AssemblyMethod *m = find(method);
	return m ? m->family : ZelMesh_Points;
}

extern "C" uint32_t ZelSubmesh_getGlMode(ZelSubmesh submesh)
{
	const AssemblyMethod *m = find(submesh.elementAssemblyMethod);
	return m ? m->glMode : GL_TRIANGLES;
}

extern "C" uint64_t ZelSubmesh_getSplitPrimitiveCount(ZelSubmesh submesh)
{
	const AssemblyMethod *m = find(submesh.elementAssemblyMethod);
	return m ? primitiveCount(*m, drawnCount(submesh)) : 0;
}

extern "C" uint64_t ZelSubmesh_getSplitVertexCount(ZelSubmesh submesh)
{
	const AssemblyMethod *m = find(submesh.elementAssemblyMethod);
	if (!m)
		return 0;
	uint32_t n = drawnCount(submesh);
	// Individual primitives already have vertices of their own.
	return m->overlap ? primitiveCount(*m, n) * m->verticesPerPrimitive : n;
}

extern "C" uint64_t ZelSubmesh_getCompleteElementCount(ZelSubmesh submesh)
{
	uint32_t n = drawnCount(submesh);
	if (n == 0)
		return 0;
	const AssemblyMethod *m = find(submesh.elementAssemblyMethod);
	if (!m)
	{
		ZEL_LOG("Error: Unknown submesh element assembly method: %d", submesh.elementAssemblyMethod);
		return 0;
	}
	uint32_t complete = n < m->minimum ? 0 : n - n % m->roundTo;
	if (complete != n)
		ZEL_LOG(m->warning, (long)n);
	return complete;
}

extern "C" uint32_t ZelSubmesh_getStride(ZelSubmesh submesh)
{
	const ZelSubmeshGlUpload &g = submesh.glUpload;
	if (g.combinedBufferStride)
		return g.combinedBufferStride;
	uint32_t slots = 1;
	for (uint64_t offset : {g.normalOffset, g.tangentOffset, g.bitangentOffset, g.textureCoordinateOffset})
		slots += offset != 0;
	return 16 * slots;
}

extern "C" char *ZelSubmesh_getSummary(ZelSubmesh submesh)
{
	if (submesh.vertexCount == 0)
		return ZelText_format("0 vertices");
	const AssemblyMethod *m = find(submesh.elementAssemblyMethod);
	uint64_t primitives = ZelSubmesh_getSplitPrimitiveCount(submesh);
	auto mark = [](const void *array) { return array ? "✓" : "◻"; };
	// A submesh made from GL buffers alone has no first position to show until it is read back.
	char *firstPosition = submesh.positions
		? ZelText_format("with first position (%g, %g, %g, %g)<br>", submesh.positions[0].x, submesh.positions[0].y,
						 submesh.positions[0].z, submesh.positions[0].w)
		: ZelText_format("with positions in GL only<br>");
	char *summary = ZelText_format(
		"%u %s%s%lu %s%s<br>%s%s positions<br>%s normals<br>%s tangents<br>%s bitangents<br>%s texture coordinates",
		submesh.vertexCount, submesh.vertexCount == 1 ? "vertex" : "vertices",
		m ? m->joiner : " (unknown element assembly method)", (unsigned long)primitives, m ? m->noun : "",
		primitives == 1 ? "" : "s", firstPosition, mark(submesh.positions), mark(submesh.normals),
		mark(submesh.tangents), mark(submesh.bitangents), mark(submesh.textureCoordinates));
	free(firstPosition);
	return summary;
}
