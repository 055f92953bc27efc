/* Buffer and texture pools, texture references and queries, what the pools give back when idle, the
 * GL semaphore and constant names. */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/gl/gl_test.h"

namespace
{
// Each test runs with a borrowed context current on its thread, which the plain GL calls and the
// pool calls without a context argument rely on. TearDown gives it back even when an ASSERT ended
// the test early.
class GlPool : public testing::Test
{
protected:
	void SetUp() override { context = ZelGlContext_use(); }
	void TearDown() override { ZelGlContext_disuse(context); }
	ZelGlContext context = nullptr;
};

TEST_F(GlPool, BuffersArePooledByKindAndSize)
{
	// Size 0 yields name 0 instead of an empty buffer, and the next two calls show that callers
	// may pass that name on without checking it.
	EXPECT_EQ(ZelGlPool_use(ZelGlPool_ArrayBuffer, 0), 0u);
	ZelGlPool_retain(0); // name 0 is ignored
	ZelGlPool_release(ZelGlPool_ArrayBuffer, 0, 0);

	GLuint buffer = ZelGlPool_use(ZelGlPool_ArrayBuffer, 96);
	ASSERT_NE(buffer, 0u);
	GLint size = 0;
	glBindBuffer(GL_ARRAY_BUFFER, buffer);
	// Asks GL for the size, which shows that the storage was allocated and not just a name
	// reserved.
	glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	EXPECT_EQ(size, 96);
	ZelGlPool_retain(buffer);
	ZelGlPool_retain(buffer); // a copy
	// Two references were taken, so this release leaves one and the buffer must not be handed out
	// again yet.
	ZelGlPool_release(ZelGlPool_ArrayBuffer, 96, buffer);
	GLuint other = ZelGlPool_use(ZelGlPool_ArrayBuffer, 96);
	EXPECT_NE(other, buffer); // still referenced once
	ZelGlPool_retain(other);
	// The last reference goes, so the buffer becomes free for reuse under its kind and size.
	ZelGlPool_release(ZelGlPool_ArrayBuffer, 96, buffer);
	GLuint element = ZelGlPool_use(ZelGlPool_ElementArrayBuffer, 96);
	EXPECT_NE(element, buffer); // another kind
	ZelGlPool_retain(element);
	ZelGlPool_release(ZelGlPool_ElementArrayBuffer, 96, element);
	// Same kind and size as the freed buffer, so it comes back. The element buffer request before
	// it had the same size and must not have taken it.
	EXPECT_EQ(ZelGlPool_use(ZelGlPool_ArrayBuffer, 96), buffer);
	ZelGlPool_release(ZelGlPool_ArrayBuffer, 96, other);

	// The line above dropped the only reference to this buffer; one release more has to be
	// reported in the log.
	std::string log = gl_test::capturedLog([&] { ZelGlPool_release(ZelGlPool_ArrayBuffer, 96, other); });
	EXPECT_NE(log.find("released more often than retained"), std::string::npos) << log;
}

// The element array binding belongs to the bound vertex array object. A pool that binds a new
// index buffer to allocate it would silently replace the caller's, and the caller's next indexed
// draw would read the wrong indices.
TEST_F(GlPool, AllocatingABufferLeavesTheCallersBindingsAlone)
{
	GLuint vertexArray, elements;
	glGenVertexArrays(1, &vertexArray);
	glBindVertexArray(vertexArray);
	glGenBuffers(1, &elements);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
	// No other test in this file asks for 6006 bytes, so the pool has to allocate here instead of
	// reusing a buffer.
	GLuint pooled = ZelGlPool_use(ZelGlPool_ElementArrayBuffer, 6000 + 6);
	GLint bound = 0;
	// Read while the vertex array is still bound, since the binding is part of its state.
	glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
	EXPECT_EQ(GLuint(bound), elements);
	glBindVertexArray(0);
	glDeleteVertexArrays(1, &vertexArray);
	glDeleteBuffers(1, &elements);
	ZelGlPool_retain(pooled);
	ZelGlPool_release(ZelGlPool_ElementArrayBuffer, 6006, pooled);
}

TEST_F(GlPool, ReusedTexturesGetTheirParametersReset)
{
	GLuint texture = ZelGlTexturePool_use(context, GL_RGBA8, 8, 4, GL_BGRA);
	ASSERT_NE(texture, 0u);
	glBindTexture(GL_TEXTURE_2D, texture);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glBindTexture(GL_TEXTURE_2D, 0);
	// The pool hands textures out unreferenced; taking a reference and dropping it makes the count
	// reach zero and sends the texture back.
	ZelGlTexture_retain(texture, nullptr, nullptr);
	ZelGlTexture_release(GL_RGBA8, 8, 4, texture, GL_TEXTURE_2D);

	// The checks below mean something only if this is the very texture whose parameters were
	// changed, hence the ASSERT.
	ASSERT_EQ(ZelGlTexturePool_use(context, GL_RGBA8, 8, 4, GL_BGRA), texture);
	glBindTexture(GL_TEXTURE_2D, texture);
	const struct
	{
		GLenum parameter;
		GLint expected;
	} cases[] = {{GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}, {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE},
				 {GL_TEXTURE_MIN_FILTER, GL_LINEAR}, {GL_TEXTURE_MAG_FILTER, GL_LINEAR}};
	for (const auto &c : cases)
	{
		GLint value = 0;
		glGetTexParameteriv(GL_TEXTURE_2D, c.parameter, &value);
		EXPECT_EQ(value, c.expected) << std::hex << c.parameter;
	}
	GLint width = 0, internalFormat = 0;
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
	EXPECT_EQ(width, 8);
	EXPECT_EQ(internalFormat, GL_RGBA8);
	glBindTexture(GL_TEXTURE_2D, 0);
	EXPECT_NE(ZelGlTexturePool_use(context, GL_RGBA8, 8, 4, GL_BGRA), texture); // still handed out
	// A zero width yields no texture, as a zero size yields no buffer.
	EXPECT_EQ(ZelGlTexturePool_use(context, GL_RGBA8, 0, 4, GL_BGRA), 0u);
}

// With nothing else given back afterwards, the pools still give back what stayed unused past the
// idle delay: a texture of a photo's size, a surface of a window's.
TEST_F(GlPool, UnusedTexturesAndSurfacesGoBackAfterTheIdleDelay)
{
	GLuint texture = ZelGlTexturePool_use(context, GL_RGBA8, 24, 12, GL_BGRA);
	ZelGlTexture_retain(texture, nullptr, nullptr);
	ZelGlTexture_release(GL_RGBA8, 24, 12, texture, GL_TEXTURE_2D);
	GLuint surfaceTexture = 0;
	ZelIoSurface surface = ZelIoSurfacePool_use(context, 24, 12, &surfaceTexture);
	ASSERT_TRUE(surface);
	ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(surface));
	ZelIoSurfacePool_disuse(surface);
	// Directly after being given back both still exist: the pools keep them for reuse until the
	// delay has passed.
	EXPECT_TRUE(glIsTexture(texture));
	EXPECT_TRUE(glIsTexture(surfaceTexture));
	// An upper limit, not a fixed wait: the loop polls every 100 ms and ends once both are gone.
	// The checks after it tell which one stayed.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while ((glIsTexture(texture) || glIsTexture(surfaceTexture)) && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_FALSE(glIsTexture(texture));
	EXPECT_FALSE(glIsTexture(surfaceTexture));
}

TEST_F(GlPool, ClientOwnedTexturesGoToTheirCallbackAtTheLastRelease)
{
	// The callback is passed as a plain function pointer, so its lambda cannot capture anything
	// and has to report through statics. The count is reset because statics keep their value when
	// the test is repeated in one process.
	static ZelGlTextureFreeRecord received;
	static int calls;
	calls = 0;
	GLuint texture;
	glGenTextures(1, &texture);
	int owner = 0;
	ZelGlTexture_retain(texture, [](void *record) {
		received = *(ZelGlTextureFreeRecord *)record;
		++calls;
	}, &owner);
	// A second reference without a callback must not replace the one registered by the first.
	ZelGlTexture_retain(texture, nullptr, nullptr);
	ZelGlTexture_release(GL_RGBA8, 3, 2, texture, GL_TEXTURE_RECTANGLE);
	// One of two references is left, so the owner must not hear of it yet.
	EXPECT_EQ(calls, 0);
	ZelGlTexture_release(GL_RGBA8, 3, 2, texture, GL_TEXTURE_RECTANGLE);
	ASSERT_EQ(calls, 1);
	EXPECT_EQ(received.texture, texture); // the first field
	EXPECT_EQ(received.freeContext, &owner);
	EXPECT_EQ(received.target, GLenum(GL_TEXTURE_RECTANGLE));
	// The last release only told the owner; deleting the texture remains the owner's job.
	glDeleteTextures(1, &texture);
}

TEST(GlTexture, FormatQueries)
{
	// Bytes are channels times channel size: GL_RGBA16F_ARB has 4 * 2 = 8, GL_RGBA32F_ARB 4 * 4 =
	// 16 and GL_LUMINANCE32F_ARB 1 * 4 = 4.
	const struct
	{
		GLenum internalFormat, format;
		int channels, bytesPerPixel;
	} cases[] = {
		{GL_RGBA8, GL_BGRA, 4, 4}, {GL_RGBA, GL_RGBA, 4, 4}, {GL_RGBA16F_ARB, GL_BGRA, 4, 8},
		{GL_RGBA32F_ARB, GL_BGRA, 4, 16}, {GL_LUMINANCE8, GL_LUMINANCE, 1, 1}, {GL_LUMINANCE32F_ARB, GL_LUMINANCE, 1, 4},
		{GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, 2, 2}, {GL_RGB, GL_BGR, 3, 3}, {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, 1, 2},
	};
	for (const auto &c : cases)
	{
		EXPECT_EQ(ZelGlTexture_getChannelCount(c.internalFormat), c.channels) << std::hex << c.internalFormat;
		EXPECT_EQ(ZelGlTexture_getChannelCount(c.format), c.channels) << std::hex << c.format;
		EXPECT_EQ(ZelGlTexture_getBytesPerPixel(c.internalFormat, c.format), c.bytesPerPixel) << std::hex << c.internalFormat;
	}
	EXPECT_EQ(ZelGlTexture_getType(GL_BGRA), GLenum(GL_UNSIGNED_INT_8_8_8_8_REV));
	EXPECT_EQ(ZelGlTexture_getType(GL_LUMINANCE), GLenum(GL_UNSIGNED_BYTE));
	ZelGlContext context = ZelGlContext_use();
	EXPECT_GT(ZelGlTexture_getMaximumTextureBytes(context), 0u); // llvmpipe: main memory
	ZelGlContext_disuse(context);
}

TEST(GlSemaphore, AdmitsOneHolder)
{
	ASSERT_EQ(ZelSemaphore_wait(ZelGlSemaphore, ZelDispatchTime_Now), 0);
	// The second wait comes from the same thread and still fails, so the semaphore is not
	// recursive: code holding it must not wait for it again.
	EXPECT_NE(ZelSemaphore_wait(ZelGlSemaphore, ZelDispatchTime_Now), 0);
	// One signal is enough, as the failed wait took nothing. Without it the semaphore would stay
	// held for later tests.
	ZelSemaphore_signal(ZelGlSemaphore);
}

TEST(GlConstants, Names)
{
	// Where names share a value one of them is chosen: the rectangle target comes back with its
	// ARB suffix. A value without a known name comes back as hexadecimal text.
	const struct
	{
		GLenum constant;
		const char *name;
	} cases[] = {{GL_RGBA, "GL_RGBA"}, {GL_BGRA, "GL_BGRA"}, {GL_RGBA16F_ARB, "GL_RGBA16F_ARB"},
				 {GL_TEXTURE_RECTANGLE, "GL_TEXTURE_RECTANGLE_ARB"}, {GL_LUMINANCE, "GL_LUMINANCE"},
				 {GL_DEPTH_COMPONENT16, "GL_DEPTH_COMPONENT16"}, {0x1234, "0x1234"}};
	for (const auto &c : cases)
	{
		char *name = ZelGl_stringForConstant(c.constant);
		EXPECT_STREQ(name, c.name);
		// The caller owns the returned text.
		free(name);
	}
}
} // namespace
