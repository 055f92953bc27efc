/* The image colour depth enumeration with its internal-format mapping, and the element-assembly
 * methods of meshes. */
#include "tests/image/gl_test.h"

#include "type/image_color_depth.h"
#include "type/list/list.h"
#include "type/mesh.h"

#include <string>

namespace
{
// Takes ownership of text allocated with malloc: the characters are copied before the original is
// freed. The text must not be null, since std::string cannot be built from a null pointer.
std::string take(char *text)
{
	std::string s = text;
	free(text);
	return s;
}
} // namespace

TEST(ImageColorDepth, JsonSummaryAndAllowedValues)
{
	const struct
	{
		// Input is JSON text, so a valid value carries its own quotes. A bare number, an unlisted
		// depth and null all read as 0, the same as "8bpc".
		const char *json;
		ZelImageColorDepth depth;
	} reads[] = {{"\"8bpc\"", 0}, {"\"16bpc\"", 1}, {"\"32bpc\"", 2}, {"1", 0}, {"\"64bpc\"", 0}, {nullptr, 0}};
	// The message swaps null for a placeholder, because a null C string must not be streamed.
	for (const auto &r : reads)
		EXPECT_EQ(ZelImageColorDepth_makeFromString(r.json), r.depth) << (r.json ? r.json : "(none)");
	EXPECT_EQ(take(ZelImageColorDepth_getString(ZelImageColorDepth_32bpc)), "\"32bpc\"");
	// 7 is no valid depth: its JSON is an empty string still in quotes, and its summary below
	// counts 0 bits.
	EXPECT_EQ(take(ZelImageColorDepth_getString(7)), "\"\"");
	EXPECT_EQ(take(ZelImageColorDepth_getSummary(ZelImageColorDepth_16bpc)), "16 bits per channel");
	EXPECT_EQ(take(ZelImageColorDepth_getSummary(7)), "0 bits per channel");

	ZelList_ZelImageColorDepth values = ZelImageColorDepth_getAllowedValues();
	ZelList_ZelImageColorDepth_retain(values);
	EXPECT_EQ(take(ZelList_ZelImageColorDepth_getString(values)), "[\"8bpc\",\"16bpc\",\"32bpc\"]");
	ZelList_ZelImageColorDepth_release(values);
}

TEST(ImageColorDepth, InternalFormatOfEachBaseFormatAndDepth)
{
	const struct
	{
		GLenum base;
		// Indexed by the depth's numeric value, so the columns must stay in the order 8, 16, 32
		// bits: GL_BGRA at depth 1 expects GL_RGBA16F_ARB.
		GLenum byDepth[3];
	} rows[] = {
		{GL_RGB, {GL_RGB, GL_RGB16F_ARB, GL_RGB32F_ARB}},
		{GL_BGR, {GL_RGB, GL_RGB16F_ARB, GL_RGB32F_ARB}},
		{GL_YCBCR_422_APPLE, {GL_RGB, GL_RGB16F_ARB, GL_RGB32F_ARB}},
		{GL_RGBA, {GL_RGBA, GL_RGBA16F_ARB, GL_RGBA32F_ARB}},
		{GL_BGRA, {GL_RGBA, GL_RGBA16F_ARB, GL_RGBA32F_ARB}},
		{GL_LUMINANCE, {GL_LUMINANCE8, GL_LUMINANCE16F_ARB, GL_LUMINANCE32F_ARB}},
		{GL_LUMINANCE_ALPHA, {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA16F_ARB, GL_LUMINANCE_ALPHA32F_ARB}},
		{GL_RED, {GL_RGB, GL_RGB, GL_RGB}}, // unknown: logged
	};
	for (const auto &row : rows)
		for (ZelImageColorDepth depth = 0; depth < 3; ++depth)
			EXPECT_EQ(ZelImageColorDepth_getGlInternalFormat(row.base, depth), row.byDepth[depth])
				<< std::hex << row.base << " at " << depth;
	// A depth past the last column falls back to the 8-bit format.
	EXPECT_EQ(ZelImageColorDepth_getGlInternalFormat(GL_BGRA, 9), (uint32_t)GL_RGBA);
}

TEST(MeshAssembly, KeysAndPrimitiveFamilies)
{
	const struct
	{
		ZelMesh_ElementAssemblyMethod method;
		const char *key;
		// Strips and fans count as individual triangles once expanded, line strips as individual
		// lines; numbers outside 0 to 5 end up as points.
		ZelMesh_ElementAssemblyMethod family;
	} methods[] = {
		{ZelMesh_IndividualTriangles, "individualTriangles", ZelMesh_IndividualTriangles},
		{ZelMesh_TriangleStrip, "triangleStrip", ZelMesh_IndividualTriangles},
		{ZelMesh_TriangleFan, "triangleFan", ZelMesh_IndividualTriangles},
		{ZelMesh_IndividualLines, "individualLines", ZelMesh_IndividualLines},
		{ZelMesh_LineStrip, "lineStrip", ZelMesh_IndividualLines},
		{ZelMesh_Points, "points", ZelMesh_Points},
		{6, "(unknown element assembly method)", ZelMesh_Points},
		{-1, "(unknown element assembly method)", ZelMesh_Points},
	};
	for (const auto &m : methods)
	{
		EXPECT_STREQ(ZelMesh_cStringForElementAssemblyMethod(m.method), m.key);
		EXPECT_EQ(ZelMesh_getExpandedPrimitiveMode(m.method), m.family) << m.method;
		// Only real methods can round-trip, as 6 and -1 share one placeholder text.
		if (m.method >= 0 && m.method <= 5)
		{
			EXPECT_EQ(ZelMesh_elementAssemblyMethodFromCString(m.key), m.method);
		}
	}
	// Unknown names fall back to triangles, unlike unknown numbers above, whose family is points.
	EXPECT_EQ(ZelMesh_elementAssemblyMethodFromCString("quads"), ZelMesh_IndividualTriangles);
	EXPECT_EQ(ZelMesh_elementAssemblyMethodFromCString(nullptr), ZelMesh_IndividualTriangles);
}
