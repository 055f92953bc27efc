/* The image renderer: a shader drawn over a new texture, rectangle texture or surface, the uniforms
 * it sets, and failed draws that leave the GL semaphore and the pool as they were. */
#include "tests/image/gl_test.h"
#include "type/shader.h"

#include "library/image_renderer.h"
#include "platform/heap/ZelHeap.h"

#include <cmath>
#include <string>
#include <thread>

using gltest::bytesNear;
using gltest::readBgra;

namespace
{
// Red and green follow the texture coordinate, blue and alpha the uniforms the renderer sets.
const char *probeSource = R"(#version 120
uniform vec2 viewportSize;
uniform float aspectRatio;
varying vec4 fragmentTextureCoordinate;
void main()
{
	gl_FragColor = vec4(fragmentTextureCoordinate.xy, viewportSize.x / 255., aspectRatio / 4.);
}
)";

/* A shader of one triangle program; a null vertex source means the default one. */
ZelShader makeShader(const char *fragmentSource, const char *vertexSource = nullptr)
{
	ZelShader shader = ZelShader_make("probe");
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, vertexSource, nullptr, fragmentSource);
	ZelShader_retain(shader);
	return shader;
}

/* The probe's pixels at width x height, as 8-bit BGRA rows from the bottom up. */
std::vector<unsigned char> probePixels(int width, int height)
{
	std::vector<unsigned char> bgra;
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
			bgra.insert(bgra.end(), {(unsigned char)width, (unsigned char)std::lround((y + 0.5) / height * 255),
									 (unsigned char)std::lround((x + 0.5) / width * 255),
									 (unsigned char)std::lround((float)width / height / 4 * 255)});
	return bgra;
}

/* A renderer with the context it is bound to, kept for the fixture's lifetime. */
class ImageRenderer : public testing::Test
{
protected:
	void SetUp() override
	{
		context = ZelGlContext_use();
		renderer = ZelImageRenderer_make(context);
		ASSERT_TRUE(renderer);
		ZelRetain(renderer);
	}
	void TearDown() override
	{
		ZelRelease(renderer);
		ZelGlContext_disuse(context);
	}
	/* Whether nobody holds the GL semaphore. */
	static bool semaphoreIsFree()
	{
		if (ZelSemaphore_wait(ZelGlSemaphore, ZelDispatchTime_Now) != 0)
			return false;
		ZelSemaphore_signal(ZelGlSemaphore);
		return true;
	}
	ZelGlContext context = nullptr;
	ZelImageRenderer renderer = nullptr;
};
} // namespace

TEST_F(ImageRenderer, DrawsAShaderOverANewImageWithItsUniforms)
{
	ZelShader shader = makeShader(probeSource);
	ZelImage image = ZelImageRenderer_draw(renderer, shader, 4, 2, ZelImageColorDepth_8bpc);
	ASSERT_TRUE(image);
	ZelImage_retain(image);
	EXPECT_EQ(image->glTextureTarget, (uint64_t)GL_TEXTURE_2D);
	EXPECT_EQ(image->glInternalFormat, (uint32_t)GL_RGBA);
	EXPECT_EQ(image->pixelsWide, 4u);
	EXPECT_TRUE(bytesNear(readBgra(image), probePixels(4, 2), 1));
	EXPECT_TRUE(semaphoreIsFree());
	ZelImage_release(image);
	ZelShader_release(shader);
}

TEST_F(ImageRenderer, DeeperColourDepthsGiveFloatTextures)
{
	ZelShader shader = makeShader(probeSource);
	for (auto [depth, internalFormat] : {std::pair{ZelImageColorDepth_16bpc, GL_RGBA16F_ARB},
										 std::pair{ZelImageColorDepth_32bpc, GL_RGBA32F_ARB}})
	{
		ZelImage image = ZelImageRenderer_draw(renderer, shader, 4, 2, depth);
		ASSERT_TRUE(image);
		ZelImage_retain(image);
		EXPECT_EQ(image->glInternalFormat, (uint32_t)internalFormat);
		EXPECT_EQ(ZelImage_getColorDepth(image), depth);
		EXPECT_TRUE(bytesNear(readBgra(image), probePixels(4, 2), 1));
		ZelImage_release(image);
	}
	ZelShader_release(shader);
}

TEST_F(ImageRenderer, ShaderWithoutTextureCoordinatesStillDraws)
{
	ZelShader shader = makeShader("#version 120\nvoid main() { gl_FragColor = vec4(0., 0.5, 0., 0.5); }\n",
								  "#version 120\nattribute vec4 position;\nvoid main() { gl_Position = position; }\n");
	ZelImage image = ZelImageRenderer_draw(renderer, shader, 3, 3, ZelImageColorDepth_8bpc);
	ASSERT_TRUE(image);
	ZelImage_retain(image);
	std::vector<unsigned char> expected;
	for (int i = 0; i < 9; ++i)
		expected.insert(expected.end(), {0, 128, 0, 128});
	EXPECT_TRUE(bytesNear(readBgra(image), expected, 1));
	ZelImage_release(image);
	ZelShader_release(shader);
}

TEST_F(ImageRenderer, DrawsIntoARectangleTextureAndIntoASurface)
{
	ZelShader shader = makeShader(probeSource);

	GLuint texture = ZelImageRenderer_draw_internal(renderer, shader, 5, 3, ZelImageColorDepth_8bpc, false, true, 0);
	ASSERT_NE(texture, 0u);
	ZelImage rectangle = ZelImage_makeClientOwnedGlTextureRectangle(texture, GL_RGBA, 5, 3, ZelImage_deleteImage,
																	nullptr);
	ZelImage_retain(rectangle);
	EXPECT_TRUE(bytesNear(readBgra(rectangle), probePixels(5, 3), 1));
	ZelImage_release(rectangle);

	uint32_t id = ZelImageRenderer_draw_internal(renderer, shader, 5, 3, ZelImageColorDepth_8bpc, true, false, 0);
	ASSERT_NE(id, 0u);
	ZelIOSurfaceRef surface = ZelIoSurface_lookup(id);
	ASSERT_TRUE(surface);
	EXPECT_EQ(ZelIoSurface_getWidth(surface), 5);
	GLuint copy;
	glGenTextures(1, &copy);
	glBindTexture(GL_TEXTURE_RECTANGLE, copy);
	EXPECT_TRUE(ZelIoSurface_bindToTexture(surface, GL_TEXTURE_RECTANGLE, GL_RGBA, 5, 3, GL_BGRA,
										   GL_UNSIGNED_INT_8_8_8_8_REV));
	glBindTexture(GL_TEXTURE_RECTANGLE, 0);
	ZelIoSurfacePool_signal(surface);
	ZelIoSurface_release(surface);
	ZelImage surfaceCopy = ZelImage_makeClientOwnedGlTextureRectangle(copy, GL_RGBA, 5, 3, ZelImage_deleteImage,
																	  nullptr);
	ZelImage_retain(surfaceCopy);
	EXPECT_TRUE(bytesNear(readBgra(surfaceCopy), probePixels(5, 3), 1));
	ZelImage_release(surfaceCopy);
	ZelShader_release(shader);
}

TEST_F(ImageRenderer, DrawsIntoAGivenTexture)
{
	ZelImage target = ZelImage_makeColorImage(ZelColor_makeWithRGBA(1, 1, 1, 1), 4, 2);
	ZelImage_retain(target);
	ZelShader shader = makeShader(probeSource);
	EXPECT_EQ(ZelImageRenderer_draw_internal(renderer, shader, 4, 2, ZelImageColorDepth_8bpc, false, false,
											 target->glTextureId),
			  target->glTextureId);
	EXPECT_TRUE(bytesNear(readBgra(target), probePixels(4, 2), 1));
	ZelShader_release(shader);
	ZelImage_release(target);
}

TEST_F(ImageRenderer, FailedDrawsLeaveTheSemaphoreFreeAndTheNextDrawWorks)
{
	// No program at all, and one for lines only.
	ZelShader noProgram = ZelShader_make("no program");
	ZelShader_retain(noProgram);
	ZelShader linesOnly = ZelShader_make("lines only");
	ZelShader_addSource(linesOnly, ZelMesh_IndividualLines, nullptr, nullptr, probeSource);
	ZelShader_retain(linesOnly);
	for (ZelShader shader : {noProgram, linesOnly, (ZelShader) nullptr})
	{
		for (bool rectangle : {false, true})
		{
			EXPECT_FALSE(ZelImageRenderer_draw_internal(renderer, shader, 4, 2, ZelImageColorDepth_8bpc, false,
														rectangle, 0));
			EXPECT_TRUE(semaphoreIsFree());
		}
		EXPECT_FALSE(ZelImageRenderer_draw_internal(renderer, shader, 4, 2, ZelImageColorDepth_8bpc, true, false, 0));
		EXPECT_TRUE(semaphoreIsFree());
	}
	EXPECT_FALSE(ZelImageRenderer_draw(renderer, noProgram, 0, 2, ZelImageColorDepth_8bpc));
	EXPECT_FALSE(ZelImageRenderer_draw(renderer, noProgram, 2, 0, ZelImageColorDepth_8bpc));

	// Another thread, with a context and renderer of its own, draws at once.
	std::thread other([] {
		ZelGlContext context = ZelGlContext_use();
		ZelImageRenderer renderer = ZelImageRenderer_make(context);
		ZelRetain(renderer);
		ZelShader shader = makeShader(probeSource);
		ZelImage image = ZelImageRenderer_draw(renderer, shader, 4, 2, ZelImageColorDepth_8bpc);
		ZelImage_retain(image);
		EXPECT_TRUE(bytesNear(readBgra(image), probePixels(4, 2), 1));
		ZelImage_release(image);
		ZelShader_release(shader);
		ZelRelease(renderer);
		ZelGlContext_disuse(context);
	});
	other.join();
	ZelShader_release(noProgram);
	ZelShader_release(linesOnly);
}

// With one program shared by both contexts, the driver would skip the third draw's aspect ratio as
// already set (by the second draw, on the other context), and the first context would draw with
// the first draw's value.
TEST(ImageRendererContexts, UniformsReachEveryContext)
{
	ZelGlContext first = ZelGlContext_use(), second = ZelGlContext_use();
	ZelImageRenderer a = ZelImageRenderer_make(first), b = ZelImageRenderer_make(second);
	ZelRetain(a);
	ZelRetain(b);
	ZelShader shader = makeShader(probeSource);
	ZelImage images[] = {ZelImageRenderer_draw(a, shader, 5, 3, ZelImageColorDepth_8bpc),
						 ZelImageRenderer_draw(b, shader, 4, 2, ZelImageColorDepth_8bpc),
						 ZelImageRenderer_draw(a, shader, 4, 2, ZelImageColorDepth_8bpc)};
	for (ZelImage image : images)
		ZelImage_retain(image);
	EXPECT_TRUE(bytesNear(readBgra(images[0]), probePixels(5, 3), 1));
	EXPECT_TRUE(bytesNear(readBgra(images[1]), probePixels(4, 2), 1));
	EXPECT_TRUE(bytesNear(readBgra(images[2]), probePixels(4, 2), 1));
	for (ZelImage image : images)
		ZelImage_release(image);
	ZelShader_release(shader);
	ZelRelease(b);
	ZelRelease(a);
	ZelGlContext_disuse(second);
	ZelGlContext_disuse(first);
}

// The pools take 16-bit sizes: a width of 70000 made a 4464-wide texture in an image that said
// 70000. Every way a size reaches them gives no image instead.
TEST_F(ImageRenderer, SizesThePoolsCannotHoldGiveNoImage)
{
	ZelShader shader = makeShader(probeSource);
	const ZelColor white = ZelColor_makeWithRGBA(1, 1, 1, 1);
	for (auto [width, height] : {std::pair<uint64_t, uint64_t>{70000, 2}, {2, 70000}, {65536, 65536}})
	{
		EXPECT_FALSE(ZelImageRenderer_draw(renderer, shader, width, height, ZelImageColorDepth_8bpc)) << width;
		EXPECT_FALSE(ZelImage_makeColorImage(white, width, height)) << width;
		const std::string json = "{\"color\": \"1, 1, 1, 1\", \"pixelsWide\": " + std::to_string(width) +
								 ", \"pixelsHigh\": " + std::to_string(height) + "}";
		EXPECT_FALSE(ZelImage_makeFromString(json.c_str())) << json;
	}
	EXPECT_FALSE(ZelImage_makeColorImage(white, 4294967296 + 2, 2)) << "not cut to 32 bits either";
	EXPECT_TRUE(semaphoreIsFree());
	ZelImage image = ZelImage_makeFromString("{\"color\": \"1, 1, 1, 1\", \"pixelsWide\": 3, \"pixelsHigh\": 2}");
	ZelImage_retain(image);
	ASSERT_TRUE(image) << "a size within them still makes an image";
	EXPECT_EQ(image->pixelsWide, 3u);
	ZelImage_release(image);
	ZelShader_release(shader);
}

// A pooled context keeps its last user's state. The renderer's triangle faces the front, so a
// context left culling front faces drew nothing; one left blending to zero drew nothing either.
TEST(ImageRendererState, DrawsWhateverStateTheContextsLastUserLeft)
{
	const struct
	{
		const char *left;
		void (*leave)();
	} users[] = {
		{"front faces culled", [] { glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); }},
		{"both faces culled", [] { glEnable(GL_CULL_FACE); glCullFace(GL_FRONT_AND_BACK); }},
		{"blending to zero", [] { glEnable(GL_BLEND); glBlendFunc(GL_ZERO, GL_ZERO); }},
		{"blending off, depth test on", [] { glDisable(GL_BLEND); glEnable(GL_DEPTH_TEST); glDepthMask(GL_FALSE); }},
	};
	ZelShader shader = makeShader("#version 120\nvoid main() { gl_FragColor = vec4(0, 0, 0.5, 0.5); }\n");
	const std::vector<unsigned char> expected = {128, 0, 0, 128, 128, 0, 0, 128};
	for (const auto &user : users)
	{
		// The first user gives its context back as it left it; the next borrower gets that same
		// context and draws on it with a renderer of its own.
		ZelGlContext first = ZelGlContext_use();
		user.leave();
		ZelGlContext_disuse(first);
		ZelGlContext context = ZelGlContext_use();
		ASSERT_EQ(context, first) << "the pool hands the same context out again";
		ZelImageRenderer renderer = ZelImageRenderer_make(context);
		ZelRetain(renderer);
		ZelImage image = ZelImageRenderer_draw(renderer, shader, 2, 1, ZelImageColorDepth_8bpc);
		ZelImage_retain(image);
		EXPECT_TRUE(bytesNear(readBgra(image), expected, 1)) << user.left;
		ZelImage_release(image);
		ZelRelease(renderer);
		ZelGlContext_disuse(context);
	}
	ZelShader_release(shader);
}
