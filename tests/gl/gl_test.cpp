/* The GL tests' environment, pattern and log capture. */
#include "tests/gl/gl_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// Runs for each debug message GL sends. ADD_FAILURE marks the running test as failed but lets it
// go on.
void GLAPIENTRY failOnGlError(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
							  const GLchar *message, const void *)
{
	// Compiler messages have another source and pass, which the shader tests need since they
	// provoke compile errors on purpose.
	if (source == GL_DEBUG_SOURCE_API && type == GL_DEBUG_TYPE_ERROR)
		ADD_FAILURE() << "GL error: " << message;
}

struct SurfacelessEnvironment : testing::Environment
{
	void SetUp() override { ZelGlContext_setDebugMessageCallback(failOnGlError, nullptr); }
};

// Before main, so no GL use can see an X server.
const bool environment = [] {
	unsetenv("DISPLAY");
	// GoogleTest takes ownership of the environment and deletes it, and calls its SetUp before the
	// first test.
	testing::AddGlobalTestEnvironment(new SurfacelessEnvironment);
	return true;
}();

const char *const vertexSource = "#version 120\nvoid main() { gl_Position = gl_Vertex; }\n";
// Must match patternPixel.
const char *const fragmentSource = R"(#version 120
void main()
{
	float x = floor(gl_FragCoord.x);
	float y = floor(gl_FragCoord.y);
	gl_FragColor = vec4(mod(x * 37.0 + y * 11.0, 256.0), mod(x * 5.0 + y * 71.0, 256.0), mod(x * y, 256.0),
						255.0 - mod(x + y, 256.0)) / 255.0;
}
)";
} // namespace

namespace gl_test
{
// Pixel (10, 20) gives red 590 % 256 = 78, green 1470 % 256 = 190, blue 200 and alpha 255 - 30 =
// 225. The unequal factors make swapped axes or channels show.
void patternPixel(int x, int y, unsigned char rgba[4])
{
	rgba[0] = (x * 37 + y * 11) % 256;
	rgba[1] = (x * 5 + y * 71) % 256;
	rgba[2] = (x * y) % 256;
	rgba[3] = 255 - (x + y) % 256;
}

void renderPattern(ZelGlContext context, GLenum target, GLuint texture, int width, int height)
{
	GLuint vertex = ZelGlShader_use(context, GL_VERTEX_SHADER, vertexSource);
	GLuint fragment = ZelGlShader_use(context, GL_FRAGMENT_SHADER, fragmentSource);
	ZelGlProgram program = ZelGlProgram_use(context, "pattern", vertex, 0, fragment, 0, 1);
	ASSERT_NE(program.programName, 0u);
	GLuint framebuffer;
	glGenFramebuffers(1, &framebuffer);
	glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, 0);
	ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
	glViewport(0, 0, width, height);
	// With blending on, the pattern's varying alpha would mix it with what the texture held
	// before.
	glDisable(GL_BLEND);
	glUseProgram(program.programName);
	// One triangle with corners (-1,-1), (3,-1) and (-1,3) contains the whole clip square, its
	// long edge passing through (1,1), so every pixel is drawn once and no inner edge crosses the
	// picture.
	glBegin(GL_TRIANGLES);
	glVertex2f(-1, -1);
	glVertex2f(3, -1);
	glVertex2f(-1, 3);
	glEnd();
	glUseProgram(0);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glDeleteFramebuffers(1, &framebuffer);
	ZelGlContext_flush(context);
}

std::vector<unsigned char> readRgba(GLenum target, GLuint texture, int width, int height)
{
	std::vector<unsigned char> rgba(size_t(width) * height * 4);
	glBindTexture(target, texture);
	glGetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
	// Leaves nothing bound to the target, whatever the caller had bound there.
	glBindTexture(target, 0);
	return rgba;
}

std::string differenceFromPattern(const std::vector<unsigned char> &rgba, int width, int height)
{
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
		{
			unsigned char expected[4];
			patternPixel(x, y, expected);
			// Rows follow each other without padding: pixel (3, 2) of a 61 wide image starts at
			// byte (2 * 61 + 3) * 4 = 500.
			const unsigned char *actual = &rgba[(size_t(y) * width + x) * 4];
			for (int c = 0; c < 4; ++c)
				if (actual[c] != expected[c])
				{
					char text[160];
					snprintf(text, sizeof text, "pixel (%d, %d) channel %d is %d, not %d", x, y, c, actual[c], expected[c]);
					return text;
				}
		}
	return "";
}

void startCapture()
{
	// GoogleTest allows one capture of stderr at a time, so captures cannot nest and each start
	// needs its stop before the next.
	testing::internal::CaptureStderr();
}

std::string stopCapture()
{
	return testing::internal::GetCapturedStderr();
}
} // namespace gl_test
