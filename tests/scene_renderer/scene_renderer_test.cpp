/* The scene renderer's targets: a grid of image tiles through multisampling, clearing, the
 * graphics-memory check, surfaces given back on failure, textures given back when the other one of
 * a render cannot be had, and use from a serial queue whose work moves between threads. */
#include "tests/scene_renderer/scene_renderer_fixture.h"

#include "platform/dispatch/dispatch.h"

#include <mutex>
#include <set>
#include <thread>

extern "C" uint64_t __real_ZelGlTexture_getMaximumTextureBytes(ZelGlContext context);
extern "C" uint64_t __wrap_ZelGlTexture_getMaximumTextureBytes(ZelGlContext context)
{
	uint64_t injected = scenerender::injectedTextureBytes;
	return injected ? injected : __real_ZelGlTexture_getMaximumTextureBytes(context);
}
extern "C" GLuint __real_ZelGlTexturePool_use(ZelGlContext context, GLenum internalFormat, unsigned short width,
											  unsigned short height, GLenum format);
extern "C" GLuint __wrap_ZelGlTexturePool_use(ZelGlContext context, GLenum internalFormat, unsigned short width,
											  unsigned short height, GLenum format)
{
	if (scenerender::failDepthTextures && format == GL_DEPTH_COMPONENT)
		return 0;
	return __real_ZelGlTexturePool_use(context, internalFormat, width, height, format);
}

namespace scenerender
{
namespace
{
/* The photo wall's arrangement: 5 x 3 square tiles filling a 500 x 300 viewport, each its own
 * colour. */
struct Grid
{
	static constexpr int columns = 5, rows = 3, cell = 100;
	ZelSceneObject root;
	std::vector<Rgba> colors;

	Grid()
	{
		ZelList_ZelSceneObject tiles = ZelListCreate_ZelSceneObject();
		for (int row = 0; row < rows; ++row)
			for (int column = 0; column < columns; ++column)
			{
				int index = row * columns + column;
				unsigned char r = 40 + 14 * index, g = 250 - 15 * index, b = (index % 3) * 100;
				ZelImage image = solidImage(r, g, b);
				colors.push_back({r, g, b, 255});
				// Scene units: 2 across, so a cell is 0.4; rows from the bottom.
				float x = -1 + 0.4f * (column + 0.5f), y = -0.6f + 0.4f * (row + 0.5f);
				ZelListAppendValue_ZelSceneObject(
					tiles, ZelSceneObject_makeImage(image, ZelPoint3d_make(x, y, 0), ZelPoint3d_make(0, 0, 0), 0.4, 1));
				ZelImage_release(image);
			}
		root = ZelSceneObject_makeGroup(tiles, ZelTransform_makeIdentity());
	}

	void expectTiles(const std::vector<unsigned char> &pixels) const
	{
		ASSERT_EQ(pixels.size(), size_t(columns * cell * rows * cell * 4));
		for (int row = 0; row < rows; ++row)
			for (int column = 0; column < columns; ++column)
				EXPECT_TRUE(near(pixelAt(pixels, columns * cell, column * cell + cell / 2, row * cell + cell / 2),
								 colors[row * columns + column]))
					<< "tile " << column << ", " << row;
	}
};

std::string memoryMessage(int width, int height, int samples, bool depth, uint64_t required, uint64_t available)
{
	char text[256];
	snprintf(text, sizeof text,
			 "Not enough graphics memory for a %dx%d (4 bytes/pixel * %d sample) render%s.  Requires %lu MB, have "
			 "%lu MB.",
			 width, height, samples, depth ? " with depth buffer" : "", (unsigned long)(required >> 20),
			 (unsigned long)(available >> 20));
	return text;
}
} // namespace

TEST_F(SceneRendererTest, GridOfFifteenImageLayersThroughMultisampling)
{
	Grid grid;
	// More samples than the driver allows are cut to its maximum.
	grid.expectTiles(render(grid.root, 500, 300, ZelMultisample_8));
	grid.expectTiles(renderCurrent(500, 300, ZelMultisample_2, true));

	ZelIoSurface surface =
		ZelSceneRenderer_renderToIOSurface(renderer, ZelImageColorDepth_8bpc, ZelMultisample_4, true);
	ASSERT_NE(surface, nullptr);
	EXPECT_EQ(ZelIoSurfacePool_getWidth(surface), 500);
	EXPECT_EQ(ZelIoSurfacePool_getHeight(surface), 300);
	{
		ZelGlContextScope entered(context);
		grid.expectTiles(readSurface(surface));
		ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(surface));
		ZelIoSurfacePool_disuse(surface);
	}

	bool valid = false;
	ZelSceneObject uploaded = ZelSceneRenderer_getRootSceneObject(renderer, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(uploaded.childObjects, grid.root.childObjects);
}

TEST_F(SceneRendererTest, RenderWithoutRootClearsToTransparent)
{
	// Leave a drawn texture in the pool, which the next render of that size takes again.
	{
		ZelSceneRenderer other = ZelSceneRenderer_make(context, 1);
		ZelRetain(other);
		ZelSceneRenderer_setRootSceneObject(other, colorQuad({1, 0, 0, 1}, 0, 0, 0, 2, 2));
		ZelSceneRenderer_regenerateProjectionMatrix(other, 16, 16);
		ZelImage image = nullptr;
		ZelSceneRenderer_renderToImage(other, &image, ZelImageColorDepth_8bpc, ZelMultisample_Off, nullptr);
		ASSERT_NE(image, nullptr);
		ZelImage_retain(image);
		ZelImage_release(image);
		ZelRelease(other);
	}
	bool valid = true;
	ZelSceneRenderer_getRootSceneObject(renderer, &valid);
	EXPECT_FALSE(valid);
	std::vector<unsigned char> pixels = renderCurrent(16, 16);
	EXPECT_EQ(pixels, std::vector<unsigned char>(16 * 16 * 4, 0));
}

TEST_F(SceneRendererTest, InjectedMemoryLimitStopsTheRender)
{
	// 1920 x 1080 at 4 bytes per pixel is 8,294,400 bytes; each sample adds 2.5 times that.
	int samples = std::min(8, ZelGlContext_getMaximumSupportedMultisampling(context));
	uint64_t bytes = 8294400;
	uint64_t depthBytes = 1920ull * 1080 * ZelGlTexture_getBytesPerPixel(GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT);
	const struct
	{
		ZelMultisample multisample;
		bool depth;
		uint64_t available;
		int reportedSamples;
		uint64_t required;
	} cases[] = {
		{ZelMultisample_8, false, 64ull << 20, samples, bytes + uint64_t(samples) * bytes * 5 / 2},
		{ZelMultisample_Off, true, 1, 1, bytes + depthBytes},
	};
	if (samples == 8)
	{
		EXPECT_EQ(cases[0].required >> 20, 166u);
	}
	ZelSceneRenderer_setRootSceneObject(renderer, colorQuad({1, 0, 0, 1}, 0, 0, 0, 2, 2));
	ZelSceneRenderer_regenerateProjectionMatrix(renderer, 1920, 1080);
	for (const auto &c : cases)
	{
		injectedTextureBytes = c.available;
		testing::internal::CaptureStderr();
		ZelImage image = nullptr, depth = nullptr;
		ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8bpc, c.multisample,
									   c.depth ? &depth : nullptr);
		std::string log = testing::internal::GetCapturedStderr();
		EXPECT_EQ(image, nullptr);
		EXPECT_EQ(depth, nullptr);
		EXPECT_NE(log.find(memoryMessage(1920, 1080, c.reportedSamples, c.depth, c.required, c.available)),
				  std::string::npos)
			<< log;
	}
	// Nothing was drawn: the root was never uploaded.
	bool valid = true;
	ZelSceneRenderer_getRootSceneObject(renderer, &valid);
	EXPECT_FALSE(valid);
}

TEST_F(SceneRendererTest, FailedSurfaceRenderGivesTheSurfaceBack)
{
	// One surface of that size, free in the pool: a render takes it.
	GLuint texture = 0;
	ZelIoSurface free = ZelIoSurfacePool_use(context, 32, 16, &texture);
	ASSERT_NE(free, nullptr);
	uint32_t id = ZelIoSurfacePool_getId(free);
	ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(free));
	ZelIoSurfacePool_disuse(free);

	ZelSceneRenderer_setRootSceneObject(renderer, colorQuad({1, 0, 0, 1}, 0, 0, 0, 2, 2));
	ZelSceneRenderer_regenerateProjectionMatrix(renderer, 32, 16);
	injectedTextureBytes = 1;
	testing::internal::CaptureStderr();
	EXPECT_EQ(ZelSceneRenderer_renderToIOSurface(renderer, ZelImageColorDepth_8bpc, ZelMultisample_Off, false),
			  nullptr);
	testing::internal::GetCapturedStderr();
	injectedTextureBytes = 0;

	ZelIoSurface again = ZelIoSurfacePool_use(context, 32, 16, &texture);
	ASSERT_NE(again, nullptr);
	EXPECT_EQ(ZelIoSurfacePool_getId(again), id);
	ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(again));
	ZelIoSurfacePool_disuse(again);
}

TEST_F(SceneRendererTest, ColorTextureGoesBackWhenTheDepthTextureFails)
{
	// The pool's one free colour texture of that size is the one a render takes.
	GLuint colour = __real_ZelGlTexturePool_use(context, GL_RGBA, 24, 24, GL_BGRA);
	ASSERT_NE(colour, 0u);
	ZelGlTexture_retain(colour, nullptr, nullptr);
	ZelGlTexture_release(GL_RGBA, 24, 24, colour, GL_TEXTURE_2D);

	ZelSceneRenderer_setRootSceneObject(renderer, colorQuad({1, 0, 0, 1}, 0, 0, 0, 2, 2));
	ZelSceneRenderer_regenerateProjectionMatrix(renderer, 24, 24);
	failDepthTextures = true;
	ZelImage image = nullptr, depth = nullptr;
	ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8bpc, ZelMultisample_Off, &depth);
	EXPECT_EQ(image, nullptr);
	EXPECT_EQ(depth, nullptr);
	failDepthTextures = false;

	GLuint again = __real_ZelGlTexturePool_use(context, GL_RGBA, 24, 24, GL_BGRA);
	EXPECT_EQ(again, colour);
	ZelGlTexture_retain(again, nullptr, nullptr);
	ZelGlTexture_release(GL_RGBA, 24, 24, again, GL_TEXTURE_2D);
}

TEST_F(SceneRendererTest, SerialQueueOnChangingThreads)
{
	ZelQueue queue = ZelQueue_createSerial("zel.test.sceneRenderer");
	std::mutex mutex;
	std::set<std::thread::id> threads;
	std::vector<Rgba> seen(12);
	const Rgba colors[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
	auto renderOne = [&](int i)
	{
		const Rgba &c = colors[i % 3];
		ZelSceneRenderer_setRootSceneObject(renderer,
											colorQuad({c[0] / 255.f, c[1] / 255.f, c[2] / 255.f, 1}, 0, 0, 0, 2, 2));
		std::vector<unsigned char> pixels = renderCurrent(8, 8, i % 2 ? ZelMultisample_4 : ZelMultisample_Off);
		std::lock_guard lock(mutex);
		threads.insert(std::this_thread::get_id());
		seen[i] = pixels.empty() ? Rgba{-1, -1, -1, -1} : pixelAt(pixels, 8, 4, 4);
	};
	for (int i = 0; i < 12; ++i)
	{
		if (i % 4 == 3)
		{
			// Let the queue's thread go idle, so that the next item may run on another.
			ZelQueue_sync(queue, [] {});
			std::thread([&] { renderOne(i); }).join();
		}
		else
			ZelQueue_async(queue, [&, i] { renderOne(i); });
	}
	// The last release, and with it the destructor's GL work, from the queue too.
	ZelQueue_sync(queue,
				  [&]
				  {
					  ZelRelease(renderer);
					  renderer = ZelSceneRenderer_make(context, 1);
					  ZelRetain(renderer);
				  });
	ZelQueue_release(queue);
	for (int i = 0; i < 12; ++i)
		EXPECT_TRUE(near(seen[i], colors[i % 3])) << "render " << i;
	EXPECT_GE(threads.size(), 2u);
}
} // namespace scenerender
