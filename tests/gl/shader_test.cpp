/* Shader stages with included snippets, geometry stages linked with 1.20 stages, compile and link
 * errors in the log, uniform locations, a program of its own per context, and program locks. */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/gl/gl_test.h"

namespace
{
// Borrows a context for each test; the stages and programs are made on it unless a test borrows a
// second one.
class GlShader : public testing::Test
{
protected:
	void SetUp() override { context = ZelGlContext_use(); }
	void TearDown() override { ZelGlContext_disuse(context); }
	// Compiles the stages and links them on the fixture's context. A null geometry text becomes
	// stage 0, which stands for no geometry stage. `mode` goes to ZelGlProgram_use as it is: 0
	// without a geometry stage, 5 with trianglePoint, 3 with triangleLine. The checks are EXPECTs
	// because an ASSERT cannot be used in a function that returns a value.
	ZelGlProgram link(const char *vertex, const char *geometry, const char *fragment, int mode)
	{
		GLuint v = ZelGlShader_use(context, GL_VERTEX_SHADER, vertex);
		GLuint g = geometry ? ZelGlShader_use(context, GL_GEOMETRY_SHADER_EXT, geometry) : 0;
		GLuint f = ZelGlShader_use(context, GL_FRAGMENT_SHADER, fragment);
		EXPECT_NE(v, 0u);
		EXPECT_NE(f, 0u);
		return ZelGlProgram_use(context, "test", v, g, f, mode, 2);
	}
	ZelGlContext context = nullptr;
};

// `include(name)` is not GLSL, so ZelGlShader_use has to put the snippet in its place before the
// compiler sees the text. ZelGlsl_projectPosition and the projection uniforms are not declared
// here and must come from that snippet.
const char projectedVertex[] = R"(#version 120
include(ZelGlslProjection)
uniform mat4 modelviewMatrix;
attribute vec4 position;
attribute vec4 textureCoordinate;
varying vec4 fragmentTextureCoordinate;
varying vec4 vertexPosition;
varying mat3 vertexPlaneToWorld;
void main()
{
	fragmentTextureCoordinate = textureCoordinate;
	vertexPosition = modelviewMatrix * position;
	vertexPlaneToWorld = mat3(1.0);
	gl_Position = ZelGlsl_projectPosition(vertexPosition);
}
)";

// Uses every 1.20 snippet; including one twice brings it in once.
const char everySnippetFragment[] = R"(#version 120
include(ZelGlslAlpha)
include(ZelGlslRandom)
include(hsl)
include( lighting )
include(noise3D)
include(ZelGlslAlpha)
uniform sampler2D texture;
uniform sampler2DRect rectangle;
varying vec4 fragmentTextureCoordinate;
void main()
{
	vec2 uv = fragmentTextureCoordinate.xy;
	vec4 color = ZelGlsl_sample(texture, uv) + ZelGlsl_sampleRect(rectangle, uv);
	ZelGlsl_discardInvisible(color.a);
	vec3 ambient = vec3(0.0), diffuse = vec3(0.0), specular = vec3(0.0);
	calculateLighting(2.0, vec3(0.0, 0.0, 1.0), ambient, diffuse, specular);
	vec2 offset = snoise3D2DFractal(vec3(uv, 0.5), 3, 0.5, 2.0);
	gl_FragColor = vec4(rgbToHsl(color.rgb) + ZelGlsl_random2D3D(uv) + ambient + diffuse + specular, 1.0)
		+ vec4(ZelGlsl_random2D2D(uv) + offset, 0.0, 0.0);
}
)";

TEST_F(GlShader, IncludedSnippetsCompileAndLink)
{
	ZelGlProgram program = link(projectedVertex, nullptr, everySnippetFragment, 0);
	ASSERT_NE(program.programName, 0u);
	// None of these is declared in the two texts above, so they come from the snippets. GL reports
	// a location only for uniforms the linked program really uses. The indices also fix minimum
	// array sizes: 4 point lights and 20 spot lights.
	for (const char *uniform : {"projectionMatrix", "cameraMatrixInverse", "useFisheyeProjection", "perlinTexture",
								"ambientColor", "pointLightCount", "pointLights[3].color", "spotLights[19].cone"})
		EXPECT_NE(ZelGlProgram_getUniformLocation(program, uniform), -1) << uniform;
	EXPECT_EQ(ZelGlProgram_getUniformLocation(program, "missing"), -1);
	EXPECT_EQ(ZelGlProgram_getUniformLocation(program, "missing"), -1); // cached
	// Equal texts give the same stages, and equal stages the same program. Neither the name nor
	// the last argument, 1 here and 2 in link(), makes it a different one.
	EXPECT_EQ(ZelGlProgram_use(context, "again", ZelGlShader_use(context, GL_VERTEX_SHADER, projectedVertex), 0,
							   ZelGlShader_use(context, GL_FRAGMENT_SHADER, everySnippetFragment), 0, 1)
				  .programName,
			  program.programName);
}

TEST_F(GlShader, EqualSourcesGiveTheSameStage)
{
	// Program reuse builds on this: if equal texts gave new stages, each request would link a new
	// program.
	GLuint first = ZelGlShader_use(context, GL_VERTEX_SHADER, projectedVertex);
	EXPECT_EQ(ZelGlShader_use(context, GL_VERTEX_SHADER, projectedVertex), first);
	EXPECT_NE(ZelGlShader_use(context, GL_VERTEX_SHADER, "#version 120\nvoid main() { gl_Position = vec4(0.0); }\n"),
			  first);
}

// Writes no fragmentTextureCoordinate although the fragment below reads it, so the geometry stage
// has to supply it. The two varyings ending in ForGeometry are what this stage hands on.
const char geometryVertex[] = R"(#version 120
include(ZelGlslProjection)
varying vec4 positionForGeometry;
varying vec4 textureCoordinateForGeometry;
void main()
{
	positionForGeometry = gl_Vertex;
	textureCoordinateForGeometry = vec4(0.0);
	gl_Position = ZelGlsl_projectPosition(gl_Vertex);
}
)";
// Alpha is 1 wherever anything is drawn, so the alpha bytes alone show which pixels were covered.
const char opaqueFragment[] = R"(#version 120
varying vec4 fragmentTextureCoordinate;
void main() { gl_FragColor = vec4(fragmentTextureCoordinate.xy, 0.0, 1.0); }
)";

/* Draws one point or one line through the program into a 16x16 texture; returns its alpha bytes. */
std::vector<unsigned char> drawPrimitive(ZelGlContext context, ZelGlProgram program, GLenum mode)
{
	GLuint texture = ZelGlTexturePool_use(context, GL_RGBA8, 16, 16, GL_RGBA);
	GLuint framebuffer;
	glGenFramebuffers(1, &framebuffer);
	glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
	glViewport(0, 0, 16, 16);
	// A pooled texture may still hold an earlier drawing, such as the point when the line is
	// drawn, so it is cleared to alpha 0 first.
	glClearColor(0, 0, 0, 0);
	glClear(GL_COLOR_BUFFER_BIT);
	glUseProgram(program.programName);
	const GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	// glUniform calls act on the program in use, so they have to follow glUseProgram. Identity
	// matrices keep the vertices in clip units, which the expected pixel ranges assume.
	glUniformMatrix4fv(ZelGlProgram_getUniformLocation(program, "projectionMatrix"), 1, GL_FALSE, identity);
	glUniformMatrix4fv(ZelGlProgram_getUniformLocation(program, "cameraMatrixInverse"), 1, GL_FALSE, identity);
	glUniform1f(ZelGlProgram_getUniformLocation(program, "primitiveHalfSize"), 0.5f);
	glUniform1i(ZelGlProgram_getUniformLocation(program, "hasTextureCoordinates"), 0);
	glBegin(mode);
	// A line needs two vertices, (-0.75, 0) and (0.75, 0); a point needs just the one at the
	// centre.
	if (mode == GL_LINES)
		glVertex2f(-0.75f, 0);
	glVertex2f(mode == GL_LINES ? 0.75f : 0, 0);
	glEnd();
	glUseProgram(0);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glDeleteFramebuffers(1, &framebuffer);
	std::vector<unsigned char> rgba = gl_test::readRgba(GL_TEXTURE_2D, texture, 16, 16), alpha;
	// Alpha is the fourth byte of each pixel: the 1024 bytes of a 16x16 image give 256 values.
	for (size_t i = 3; i < rgba.size(); i += 4)
		alpha.push_back(rgba[i]);
	// Taking and dropping a reference gives the texture back to the pool. The pixels have been
	// copied out by then.
	ZelGlTexture_retain(texture, nullptr, nullptr);
	ZelGlTexture_release(GL_RGBA8, 16, 16, texture, GL_TEXTURE_2D);
	return alpha;
}

TEST_F(GlShader, GeometryStagesTurnPointsAndLinesIntoTriangles)
{
	ZelGlProgram points = link(geometryVertex, "#version 120\ninclude(trianglePoint)\n", opaqueFragment, 5);
	ZelGlProgram lines = link(geometryVertex, "#version 120\ninclude(triangleLine)\n", opaqueFragment, 3);
	ASSERT_NE(points.programName, 0u);
	ASSERT_NE(lines.programName, 0u);
	EXPECT_NE(points.programName, lines.programName); // one geometry text, two layouts would differ too

	// Half size 0.5 in clip units: the point covers pixels 4..11 on both axes.
	std::vector<unsigned char> point = drawPrimitive(context, points, GL_POINTS);
	// Clip -0.5 to 0.5 maps to (-0.5 + 1) * 8 = 4 and (0.5 + 1) * 8 = 12. Pixel centres 4.5 to
	// 11.5 lie inside, 3.5 and 12.5 outside.
	for (int y = 0; y < 16; ++y)
		for (int x = 0; x < 16; ++x)
			EXPECT_EQ(point[y * 16 + x], (x >= 4 && x < 12 && y >= 4 && y < 12) ? 255 : 0) << x << "," << y;
	// The line from x -0.75 to 0.75 becomes a band 1 unit high: pixels 2..13 by 4..11.
	std::vector<unsigned char> line = drawPrimitive(context, lines, GL_LINES);
	// Along x, (-0.75 + 1) * 8 = 2 and (0.75 + 1) * 8 = 14: the band ends where the line ends and
	// is not lengthened by the half size.
	for (int y = 0; y < 16; ++y)
		for (int x = 0; x < 16; ++x)
			EXPECT_EQ(line[y * 16 + x], (x >= 2 && x < 14 && y >= 4 && y < 12) ? 255 : 0) << x << "," << y;
}

TEST_F(GlShader, EachContextLinksItsOwnProgramWithItsOwnUniformValues)
{
	ZelGlProgram program = link(geometryVertex, "#version 120\ninclude(trianglePoint)\n", opaqueFragment, 5);
	ASSERT_NE(program.programName, 0u);
	// Asking for a program on the context it was linked for gives it back unchanged.
	EXPECT_EQ(ZelGlProgram_useOnContext(program, context).programName, program.programName);
	ZelGlContext second = ZelGlContext_use();
	ZelGlProgram twin = ZelGlProgram_useOnContext(program, second);
	ASSERT_NE(twin.programName, 0u);
	EXPECT_NE(twin.programName, program.programName);
	EXPECT_EQ(ZelGlProgram_useOnContext(twin, second).programName, twin.programName);
	// The way back works too: from the twin the first context finds its original program, so
	// moving between contexts does not link ever more copies.
	EXPECT_EQ(ZelGlProgram_useOnContext(twin, context).programName, program.programName);
	// Programs are objects of the whole group: both are readable here, each with its value.
	for (auto [p, value] : {std::pair{program, 0.25f}, std::pair{twin, 0.75f}})
		glProgramUniform1f(p.programName, ZelGlProgram_getUniformLocation(p, "primitiveHalfSize"), value);
	// Reading waits until both values are written. If the two names shared their uniforms, the
	// later 0.75 would show in the first program as well. Both values are exact in binary, so they
	// can be compared for equality.
	for (auto [p, value] : {std::pair{program, 0.25f}, std::pair{twin, 0.75f}})
	{
		GLfloat read = 0;
		glGetUniformfv(p.programName, ZelGlProgram_getUniformLocation(p, "primitiveHalfSize"), &read);
		EXPECT_EQ(read, value);
	}
	ZelGlContext_disuse(second);
	// A program that failed to link has name 0 and must stay that way on any context, without an
	// attempt to link it again from nothing.
	ZelGlProgram broken = {0, nullptr};
	EXPECT_EQ(ZelGlProgram_useOnContext(broken, context).programName, 0u);
}

TEST_F(GlShader, CompileErrorsAreLoggedWithTheSource)
{
	// Starts at 1 so that the 0 expected below can come only from the failed call.
	GLuint shader = 1;
	std::string log = gl_test::capturedLog([&] {
		shader = ZelGlShader_use(context, GL_FRAGMENT_SHADER, "#version 120\nvoid main() { gl_FragColor = vec4(1.0) }\n");
	});
	EXPECT_EQ(shader, 0u);
	EXPECT_NE(log.find("Couldn't compile the fragment shader"), std::string::npos) << log;
	EXPECT_NE(log.find("   2  void main() { gl_FragColor = vec4(1.0) }"), std::string::npos) << log;

	log = gl_test::capturedLog([&] {
		shader = ZelGlShader_use(context, GL_VERTEX_SHADER, "#version 120\ninclude(nonexistent)\nvoid main() {}\n");
	});
	EXPECT_EQ(shader, 0u);
	// An unknown include gives no stage, and the log names the snippet.
	EXPECT_NE(log.find("GLSL include 'nonexistent' is unknown"), std::string::npos) << log;
}

TEST_F(GlShader, LinkErrorsAreLoggedWithTheShadersName)
{
	GLuint vertex = ZelGlShader_use(context, GL_VERTEX_SHADER, "#version 120\nvoid main() { gl_Position = gl_Vertex; }\n");
	// The helper is declared and called but has no body. GLSL accepts that when compiling a stage,
	// so the failure comes only at linking.
	GLuint fragment = ZelGlShader_use(context, GL_FRAGMENT_SHADER,
									  "#version 120\nvec4 undefinedHelper();\nvoid main() { gl_FragColor = undefinedHelper(); }\n");
	ZelGlProgram program = {1, nullptr};
	std::string log = gl_test::capturedLog([&] { program = ZelGlProgram_use(context, "Broken Shader", vertex, 0, fragment, 0, 1); });
	EXPECT_EQ(program.programName, 0u);
	// Must answer -1 without asking GL: a lookup on name 0 is a GL error, and the debug callback
	// would fail the test.
	EXPECT_EQ(ZelGlProgram_getUniformLocation(program, "anything"), -1);
	EXPECT_NE(log.find("Couldn't link 'Broken Shader'"), std::string::npos) << log;
}

TEST_F(GlShader, ProgramLockAdmitsOneDrawer)
{
	ZelGlProgram program = link(projectedVertex, nullptr, everySnippetFragment, 0);
	// The lock goes by program name and takes no context, so the other thread can wait for it
	// without borrowing one.
	ZelGlProgram_lock(program.programName);
	std::atomic<bool> acquired{false};
	std::thread other([&] {
		ZelGlProgram_lock(program.programName);
		acquired = true;
		ZelGlProgram_unlock(program.programName);
	});
	// Gives the other thread time to reach the lock. If it starts later than that, the check below
	// still holds, so a slow machine cannot fail the test.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_FALSE(acquired);
	// Has to come before the join: the other thread cannot end until it gets the lock, and joining
	// first would wait for ever.
	ZelGlProgram_unlock(program.programName);
	other.join();
	EXPECT_TRUE(acquired);
}
} // namespace
