/* What the scene-renderer tests share: a renderer on a context kept for its lifetime (left after
 * it is borrowed, as its owners do), solid-colour images and quads, pixel reads, and switches that
 * make the graphics-memory query and the texture pool fail. */
#ifndef ZEL_TESTS_SCENE_RENDERER_FIXTURE_H
#define ZEL_TESTS_SCENE_RENDERER_FIXTURE_H

#include "tests/image/gl_test.h"

#include "library/scene_renderer_internal.h"
#include "type/list/list.h"
#include "type/scene_object.h"
#include "type/shader.h"

#include "platform/heap/ZelHeap.h"

#include <array>
#include <atomic>
#include <initializer_list>
#include <string>

namespace scenerender
{
/* 0 passes the query through; otherwise the bytes it reports. */
inline std::atomic<uint64_t> injectedTextureBytes{0};
/* While set, the texture pool has no depth textures. */
inline std::atomic<bool> failDepthTextures{false};

using Rgba = std::array<int, 4>;

inline ZelTransform at(float x, float y, float z)
{
	return ZelTransform_makeEuler(ZelPoint3d_make(x, y, z), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(1, 1, 1));
}

inline ZelList_ZelSceneObject listOf(std::initializer_list<ZelSceneObject> objects)
{
	ZelList_ZelSceneObject list = ZelListCreate_ZelSceneObject();
	for (ZelSceneObject o : objects)
		ZelListAppendValue_ZelSceneObject(list, o);
	return list;
}

inline ZelSceneObject groupOf(std::initializer_list<ZelSceneObject> objects)
{
	return ZelSceneObject_makeGroup(listOf(objects), ZelTransform_makeIdentity());
}

/* A quad of one colour (not premultiplied) centred at (x, y, z). */
inline ZelSceneObject colorQuad(ZelColor color, float x, float y, float z, float width, float height,
								ZelBlendMode blendMode = ZelBlendMode_Normal)
{
	ZelSceneObject quad = ZelSceneObject_makeQuad(ZelShader_makeUnlitColorShader(color), ZelPoint3d_make(x, y, z),
												  ZelPoint3d_make(0, 0, 0), width, height);
	quad.blendMode = blendMode;
	return quad;
}

/* An 8-bit image of one opaque colour. */
inline ZelImage solidImage(unsigned char r, unsigned char g, unsigned char b, int size = 8)
{
	std::vector<unsigned char> bgra;
	for (int i = 0; i < size * size; ++i)
		bgra.insert(bgra.end(), {b, g, r, 255});
	return gltest::makeBgra(bgra, size, size);
}

/* The pixel at (x, y), y counted from the bottom row. */
inline Rgba pixelAt(const std::vector<unsigned char> &bgra, int width, int x, int y)
{
	const unsigned char *p = &bgra[(size_t(y) * width + x) * 4];
	return {p[2], p[1], p[0], p[3]};
}

inline testing::AssertionResult near(Rgba actual, Rgba expected, int tolerance = 3)
{
	for (int i = 0; i < 4; ++i)
		if (abs(actual[i] - expected[i]) > tolerance)
			return testing::AssertionFailure()
				   << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3] << ") vs ("
				   << expected[0] << ", " << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
	return testing::AssertionSuccess();
}

/* The rows of a surface's rectangle texture, bottom up, read on the current context. */
inline std::vector<unsigned char> readSurface(ZelIoSurface surface)
{
	std::vector<unsigned char> bgra(size_t(ZelIoSurfacePool_getWidth(surface)) * ZelIoSurfacePool_getHeight(surface) *
									4);
	glBindTexture(GL_TEXTURE_RECTANGLE, ZelIoSurfacePool_getTexture(surface));
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
	glBindTexture(GL_TEXTURE_RECTANGLE, 0);
	return bgra;
}

class SceneRendererTest : public testing::Test
{
protected:
	void SetUp() override
	{
		context = ZelGlContext_use();
		ASSERT_NE(context, nullptr);
		ZelGlContext_leave(context);
		renderer = ZelSceneRenderer_make(context, 1);
		ASSERT_NE(renderer, nullptr);
		ZelRetain(renderer);
	}
	void TearDown() override
	{
		injectedTextureBytes = 0;
		failDepthTextures = false;
		ZelRelease(renderer);
		ZelGlContext_enter(context);
		ZelGlContext_disuse(context);
	}

	/* Renders the root at that size into an image and reads it back (empty on failure). */
	std::vector<unsigned char> render(ZelSceneObject root, int width, int height,
									  ZelMultisample multisample = ZelMultisample_Off, bool depth = false)
	{
		ZelSceneRenderer_setRootSceneObject(renderer, root);
		return renderCurrent(width, height, multisample, depth);
	}
	std::vector<unsigned char> renderCurrent(int width, int height, ZelMultisample multisample = ZelMultisample_Off,
											 bool depth = false)
	{
		ZelSceneRenderer_regenerateProjectionMatrix(renderer, width, height);
		ZelImage image = nullptr, depthImage = nullptr;
		ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8bpc, multisample,
									   depth ? &depthImage : nullptr);
		if (!image)
			return {};
		ZelImage_retain(image);
		ZelImage_retain(depthImage);
		std::vector<unsigned char> pixels;
		{
			ZelGlContextScope entered(context);
			pixels = gltest::readBgra(image);
		}
		ZelImage_release(image);
		ZelImage_release(depthImage);
		return pixels;
	}

	ZelGlContext context = nullptr;
	ZelSceneRenderer renderer = nullptr;
};
} // namespace scenerender

#endif
