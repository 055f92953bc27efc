/* Mesh records in memory: element counts per assembly method (with their warnings), strides,
 * summaries, JSON through the registry of live meshes, bounds and boxes. */
#include "tests/image/gl_test.h"

#include "type/list/list.h"
#include "type/mesh.h"

#include "platform/heap/ZelHeap.h"

#include <cmath>
#include <string>

namespace
{
// Takes over a malloc'd string: copies it, frees the original and returns the copy, so a summary
// or JSON text can be compared inline without leaking. A null result becomes "(null)", because
// building a std::string from a null pointer is undefined.
std::string take(char *text)
{
	std::string s = text ? text : "(null)";
	free(text);
	return s;
}

// A record with counts and a method but no buffers or arrays, enough for the counting functions.
// Elements come before vertices here, the reverse of ZelSubmesh_makeGl, so swapping the arguments
// would compile unnoticed.
ZelSubmesh counted(ZelMesh_ElementAssemblyMethod method, uint32_t elementCount, uint32_t vertexCount)
{
	ZelSubmesh s = ZelSubmesh_makeGl(vertexCount, 0, 0, 0, 0, 0, 0, 0, elementCount, 0, 0, method);
	return s;
}

// Compares each coordinate within 4 units in the last place, so an expected 0 leaves practically
// no room for rounding. Results with larger rounding error, such as the triangle's, need
// EXPECT_NEAR instead.
void expectBox(ZelBox box, ZelPoint3d center, ZelPoint3d size)
{
	EXPECT_FLOAT_EQ(box.center.x, center.x);
	EXPECT_FLOAT_EQ(box.center.y, center.y);
	EXPECT_FLOAT_EQ(box.center.z, center.z);
	EXPECT_FLOAT_EQ(box.size.x, size.x);
	EXPECT_FLOAT_EQ(box.size.y, size.y);
	EXPECT_FLOAT_EQ(box.size.z, size.z);
}

const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
} // namespace

// Individual primitives round down to a multiple: 7 elements as triangles give 7 - 7 % 3 = 6,
// whatever the vertex count. Strips and fans have a minimum instead: below it the result is 0,
// from it on the count stands as it is.
TEST(MeshCounts, CompleteElementCountRoundsToWholePrimitivesAndSaysSo)
{
	const struct
	{
		ZelMesh_ElementAssemblyMethod method;
		uint32_t elements, vertices;
		uint64_t complete;
		const char *message; // nullptr: nothing logged
	} cases[] = {
		{ZelMesh_IndividualTriangles, 6, 4, 6, nullptr},
		{ZelMesh_IndividualTriangles, 7, 9, 6,
		 "Warning: ZelMesh_IndividualTriangles requires elementCount % 3 == 0, but this mesh has 7.  Rounding down."},
		// Without elements the vertices count.
		{ZelMesh_IndividualTriangles, 0, 4, 3,
		 "Warning: ZelMesh_IndividualTriangles requires elementCount % 3 == 0, but this mesh has 4.  Rounding down."},
		{ZelMesh_TriangleStrip, 2, 2, 0,
		 "Warning: ZelMesh_TriangleStrip requires elementCount >= 3, but this mesh only has 2."},
		{ZelMesh_TriangleStrip, 3, 3, 3, nullptr},
		{ZelMesh_TriangleFan, 0, 1, 0, "Warning: ZelMesh_TriangleFan requires elementCount >= 3, but this mesh only has 1."},
		{ZelMesh_IndividualLines, 5, 5, 4,
		 "Warning: ZelMesh_IndividualLines requires elementCount % 2 == 0, but this mesh has 5.  Rounding down."},
		{ZelMesh_LineStrip, 1, 1, 0, "Warning: ZelMesh_LineStrip requires elementCount >= 2, but this mesh only has 1."},
		{ZelMesh_LineStrip, 2, 2, 2, nullptr},
		{ZelMesh_Points, 7, 7, 7, nullptr},
		{6, 3, 3, 0, "Error: Unknown submesh element assembly method: 6"},
		// Nothing to draw is no fault, whatever the method.
		{ZelMesh_IndividualTriangles, 0, 0, 0, nullptr},
		{6, 0, 0, 0, nullptr},
	};
	for (const auto &c : cases)
	{
		uint64_t complete = 0;
		// The capture spans just the call under test and is ended before any expectation can
		// print. GoogleTest allows one stderr capture at a time, so each pass must end its own.
		testing::internal::CaptureStderr();
		complete = ZelSubmesh_getCompleteElementCount(counted(c.method, c.elements, c.vertices));
		std::string log = testing::internal::GetCapturedStderr();
		EXPECT_EQ(complete, c.complete) << c.method << " " << c.elements;
		if (c.message)
		{
			// Searched for rather than compared whole, since the logged text also names the
			// function that warned.
			EXPECT_NE(log.find(c.message), std::string::npos) << log;
			EXPECT_NE(log.find("ZelSubmesh_getCompleteElementCount"), std::string::npos) << log;
		}
		else
			EXPECT_EQ(log, "");
	}
}

// Splitting gives every primitive of a strip or fan its own vertices: a triangle strip of 4 has 4
// - 2 = 2 triangles, hence 6 vertices, and a line strip of 3 has 2 lines, hence 4. Individual
// methods keep their vertex count even when it is not whole: 7 stays 7 beside 2 triangles. Unknown
// methods count 0 but still map to GL_TRIANGLES.
TEST(MeshCounts, SplitCountsAndGlModesPerMethod)
{
	const struct
	{
		ZelMesh_ElementAssemblyMethod method;
		// Used as both the element count and the vertex count.
		uint32_t n;
		uint64_t primitives, vertices;
		GLenum mode;
	} cases[] = {
		{ZelMesh_IndividualTriangles, 7, 2, 7, GL_TRIANGLES},
		{ZelMesh_TriangleStrip, 4, 2, 6, GL_TRIANGLE_STRIP},
		{ZelMesh_TriangleFan, 5, 3, 9, GL_TRIANGLE_FAN},
		{ZelMesh_IndividualLines, 5, 2, 5, GL_LINES},
		{ZelMesh_LineStrip, 3, 2, 4, GL_LINE_STRIP},
		{ZelMesh_Points, 3, 3, 3, GL_POINTS},
		{6, 9, 0, 0, GL_TRIANGLES},
		{-1, 9, 0, 0, GL_TRIANGLES},
		// Too few elements for one primitive of a strip give none, not a count wrapped below 0.
		{ZelMesh_TriangleStrip, 1, 0, 0, GL_TRIANGLE_STRIP},
		{ZelMesh_TriangleFan, 0, 0, 0, GL_TRIANGLE_FAN},
		{ZelMesh_LineStrip, 0, 0, 0, GL_LINE_STRIP},
	};
	for (const auto &c : cases)
	{
		ZelSubmesh s = counted(c.method, c.n, c.n);
		EXPECT_EQ(ZelSubmesh_getSplitPrimitiveCount(s), c.primitives) << c.method << " " << c.n;
		EXPECT_EQ(ZelSubmesh_getSplitVertexCount(s), c.vertices) << c.method << " " << c.n;
		EXPECT_EQ(ZelSubmesh_getGlMode(s), c.mode) << c.method;
	}
}

// A recorded stride of 0 means that it is derived: the furthest attribute offset plus the 16 bytes
// of one four-float point. Texture coordinates at 32 give 48. In the last case the offsets alone
// would give 64 + 16 = 80, but the recorded 48 is used.
TEST(MeshCounts, StrideIsRecordedOrDerivedFromTheOffsets)
{
	EXPECT_EQ(ZelSubmesh_getStride(ZelSubmesh_makeGl(3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)), 16u);
	EXPECT_EQ(ZelSubmesh_getStride(ZelSubmesh_makeGl(3, 0, 0, 0, 16, 0, 0, 32, 0, 0, 0, 0)), 48u);
	EXPECT_EQ(ZelSubmesh_getStride(ZelSubmesh_makeGl(3, 0, 0, 48, 16, 32, 48, 64, 0, 0, 0, 0)), 48u);
}

TEST(MeshSummary, SubmeshesListTheirPrimitivesFirstPositionAndArrays)
{
	EXPECT_EQ(take(ZelSubmesh_getSummary(ZelMesh_makeQuadWithoutNormals()->submeshes[0])),
			  "4 vertices, 2 triangles<br>with first position (-0.5, -0.5, 0, 1)<br>✓ positions<br>◻ normals<br>"
			  "◻ tangents<br>◻ bitangents<br>✓ texture coordinates");
	EXPECT_EQ(take(ZelSubmesh_getSummary(ZelMesh_makeQuad()->submeshes[0])),
			  "4 vertices, 2 triangles<br>with first position (-0.5, -0.5, 0, 1)<br>✓ positions<br>✓ normals<br>"
			  "✓ tangents<br>✓ bitangents<br>✓ texture coordinates");
	// rfind with position 0 can match only at the start, so this checks the opening and leaves the
	// rest of the summary open.
	EXPECT_EQ(take(ZelSubmesh_getSummary(ZelMesh_makeEquilateralTriangle()->submeshes[0])).rfind(
				  "3 vertices in a strip of 1 triangle<br>", 0),
			  0u);

	ZelList_ZelPoint3d points = ZelListCreate_ZelPoint3d();
	ZelList_ZelPoint3d_retain(points);
	// A single point is too few for a line or a triangle, so the strip and fan below must report 0
	// primitives, with the plural noun.
	ZelListAppendValue_ZelPoint3d(points, {1.5, 2, 3});
	const struct
	{
		ZelMesh_ElementAssemblyMethod method;
		const char *opening;
	} methods[] = {
		{ZelMesh_Points, "1 vertex, 1 point<br>with first position (1.5, 2, 3, 1)<br>✓ positions<br>◻ normals"},
		{ZelMesh_LineStrip, "1 vertex in a strip of 0 lines<br>"},
		{ZelMesh_TriangleFan, "1 vertex in a fan of 0 triangles<br>"},
		{9, "1 vertex (unknown element assembly method)0 s<br>"},
	};
	for (const auto &m : methods)
	{
		ZelMesh mesh = ZelMesh_make_ZelPoint3d(points, m.method, 0);
		ZelMesh_retain(mesh);
		std::string summary = take(ZelSubmesh_getSummary(mesh->submeshes[0]));
		EXPECT_EQ(summary.rfind(m.opening, 0), 0u) << summary;
		ZelMesh_release(mesh);
	}
	ZelList_ZelPoint3d_release(points);

	EXPECT_EQ(take(ZelSubmesh_getSummary(ZelSubmesh{})), "0 vertices");
	// Vertices that live in GL only have no first position to show.
	EXPECT_EQ(take(ZelSubmesh_getSummary(ZelSubmesh_makeGl(4, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0))),
			  "4 vertices, 2 triangles<br>with positions in GL only<br>◻ positions<br>◻ normals<br>◻ tangents<br>"
			  "◻ bitangents<br>◻ texture coordinates");
}

TEST(MeshSummary, MeshesListAtMostTwentySubmeshes)
{
	EXPECT_EQ(take(ZelMesh_getSummary(nullptr)), "(empty mesh)");
	// 20 is the last count listed in full; 21 is the first to be cut off, with "..." in place of
	// the remaining item.
	for (uint32_t count : {1u, 20u, 21u})
	{
		ZelMesh mesh = ZelMesh_make(count);
		ZelMesh_retain(mesh);
		std::string summary = take(ZelMesh_getSummary(mesh));
		std::string expected = "Mesh containing: <ul>";
		for (uint32_t i = 0; i < std::min(count, 20u); ++i)
			expected += "<li>0 vertices</li>";
		expected += count > 20 ? "<li>...</li></ul>" : "</ul>";
		EXPECT_EQ(summary, expected);
		ZelMesh_release(mesh);
	}
}

// The JSON form is the mesh's address as a decimal number. Reading it back succeeds only for the
// address of a live mesh, so an arbitrary number such as 12345 gives null, as does malformed text.
TEST(MeshJson, AddressesReadBackOnlyWhileTheMeshLives)
{
	EXPECT_EQ(ZelMesh_make(0), nullptr);
	EXPECT_EQ(take(ZelMesh_getString(nullptr)), "null");
	EXPECT_EQ(take(ZelMesh_getInterprocessString(nullptr)), "null");
	for (const char *text : {"{}", "[1]", "12", "{\"pointer\": 12345}", "{\"pointer\": \"x\"}", "not json"})
		EXPECT_EQ(ZelMesh_makeFromString(text), nullptr) << text;

	ZelMesh mesh = ZelMesh_make(2);
	ZelMesh_retain(mesh);
	std::string text = take(ZelMesh_getString(mesh));
	EXPECT_EQ(text, "{\"pointer\":" + std::to_string(reinterpret_cast<intptr_t>(mesh)) + "}");
	EXPECT_EQ(take(ZelMesh_getInterprocessString(mesh)), text);
	EXPECT_EQ(ZelMesh_makeFromString(text.c_str()), mesh);
	// ZelRetain returns the new count: 1 from the retain above plus this one. It also adds a
	// reference, which is why two releases follow.
	EXPECT_EQ(ZelRetain(mesh), 2); // nothing was retained by reading it
	ZelMesh_release(mesh);
	ZelMesh_release(mesh);
	// The text is unchanged, but the last release ended the mesh, so the same address is now
	// refused.
	EXPECT_EQ(ZelMesh_makeFromString(text.c_str()), nullptr);

	// The built-in meshes are live for the whole process.
	ZelMesh cube = ZelMesh_makeCube();
	EXPECT_EQ(ZelMesh_makeFromString(take(ZelMesh_getString(cube)).c_str()), cube);
}

TEST(MeshBounds, TransformedPositionsOfEverySubmesh)
{
	expectBox(ZelMesh_bounds(ZelMesh_makeQuad(), identity), {0, 0, 0}, {1, 1, 0});
	// Column by column, with the translation in elements 12 to 14: scale by 2, then shift x by 1.
	// The cube's x range of -0.5 to 0.5 becomes 0 to 2, hence centre 1 and size 2.
	const float scaleAndShift[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1};
	expectBox(ZelMesh_bounds(ZelMesh_makeCube(), scaleAndShift), {1, 0, 0}, {2, 2, 2});
	const ZelBox triangle = ZelMesh_bounds(ZelMesh_makeEquilateralTriangle(), identity);
	EXPECT_NEAR(triangle.size.x, 1, 1e-6);
	EXPECT_NEAR(triangle.size.y, std::sqrt(3.0) / 2, 1e-6);

	ZelMesh empty = ZelMesh_make(3);
	ZelMesh_retain(empty);
	// With a shifting matrix, a box built from a transformed origin would show up as centre 1
	// instead of 0.
	expectBox(ZelMesh_bounds(empty, scaleAndShift), {0, 0, 0}, {0, 0, 0});
	expectBox(ZelMesh_bounds(nullptr, identity), {0, 0, 0}, {0, 0, 0});
	EXPECT_FALSE(ZelMesh_isPopulated(empty));
	EXPECT_FALSE(ZelMesh_isPopulated(nullptr));

	// Submeshes without vertices are passed over; the first vertex seen starts the box, so a box
	// away from the origin does not reach back to it.
	ZelList_ZelPoint2d points = ZelListCreate_ZelPoint2d();
	ZelList_ZelPoint2d_retain(points);
	ZelListAppendValue_ZelPoint2d(points, {5, 6});
	ZelListAppendValue_ZelPoint2d(points, {7, 9});
	ZelMesh two = ZelMesh_make_ZelPoint2d(points, ZelMesh_IndividualLines, 0);
	ZelMesh_retain(two);
	// A plain struct copy: both meshes now point at the same arrays and buffers, with no reference
	// added.
	empty->submeshes[1] = two->submeshes[0];
	EXPECT_TRUE(ZelMesh_isPopulated(empty));
	expectBox(ZelMesh_bounds(empty, identity), {6, 7.5, 0}, {2, 3, 0});
	// Clears the borrowed record before the release, so that only the mesh that made the arrays
	// and buffers gives them up.
	empty->submeshes[1] = ZelSubmesh{};
	ZelMesh_release(empty);
	ZelMesh_release(two);
	ZelList_ZelPoint2d_release(points);
}

TEST(MeshBounds, BoxesFromPointsAndEncapsulation)
{
	// The arguments are pairs per axis, not two points: x from -1 to 3, y from 0 to 2, z from 5 to
	// 5.
	expectBox(ZelBox_makeWithPoints(-1, 3, 0, 2, 5, 5), {1, 1, 5}, {4, 2, 0});
	// The x ranges -1 to 1 and 2 to 4 join, gap included, into -1 to 4: centre 1.5, size 5.
	expectBox(ZelBox_encapsulate(ZelBox_make({0, 0, 0}, {2, 2, 2}), ZelBox_make({3, 0, 0}, {2, 2, 2})), {1.5, 0, 0},
			  {5, 2, 2});
	// A box inside the other changes nothing.
	expectBox(ZelBox_encapsulate(ZelBox_make({0, 0, 0}, {4, 4, 4}), ZelBox_make({1, 1, 1}, {1, 1, 1})), {0, 0, 0},
			  {4, 4, 4});
}
