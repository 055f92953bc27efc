/* Times one frame of the photo wall's scene (15 image layers of 384 x 384 in a 5 x 3 grid,
 * 1920 x 1080, 4 samples) rendered by the scene renderer into a pooled surface, beside a minimal GL
 * program drawing the same 15 textured quads into a 4-sample renderbuffer resolved into a pooled
 * surface of the same size (the floor), in the same run. Prints the median and best of several
 * rounds in milliseconds and their ratio; nothing is asserted. */
#include "library/scene_renderer.h"
#include "type/image.h"
#include "type/list/list.h"
#include "type/scene_object.h"

#include "platform/gl/ZelGlContext.h"
#include "platform/gl/ZelGlPool.h"
#include "platform/heap/ZelHeap.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
// Five tiles of 384 fill the width of 1920 exactly, while three rows come to 1152, so the grid
// runs 36 pixels past the top and the bottom of the 1080 high frame.
const int width = 1920, height = 1080, tileSide = 384, columns = 5, rows = 3, samples = 4;
const int rounds = 40;

struct Figures
{
	double median, best;
};

// Runs work 43 times and keeps the last 40 times. Once they are sorted, the median is element 20,
// the upper of the two middle ones, and the best is the first. Each time is what the calling
// thread spends until work returns.
Figures measure(const std::function<void()> &work)
{
	std::vector<double> times;
	for (int i = 0; i < rounds + 3; ++i)
	{
		auto start = std::chrono::steady_clock::now();
		work();
		auto end = std::chrono::steady_clock::now();
		if (i >= 3) // the first frames compile shaders, upload the tree and fill pools
			times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
	}
	std::sort(times.begin(), times.end());
	return {times[times.size() / 2], times.front()};
}

void print(const char *what, Figures f)
{
	printf("%-52s median %8.3f ms   best %8.3f ms\n", what, f.median, f.best);
}

/* A tile of a smooth pattern, its own hue per index. */
ZelImage makeTile(int index)
{
	// 4 bytes per pixel, 589,824 in all. The buffer passes to the image below, whose callback
	// frees it, so it must not be freed here.
	auto *pixels = static_cast<unsigned char *>(malloc(size_t(tileSide) * tileSide * 4));
	for (int y = 0; y < tileSide; ++y)
		for (int x = 0; x < tileSide; ++x)
		{
			unsigned char *p = pixels + (size_t(y) * tileSide + x) * 4;
			// The mask wraps each sum into a byte: for index 14 at y = 0 the second channel is 434
			// & 255 = 178. Alpha stays at 255, so the tiles are opaque.
			p[0] = (x + index * 17) & 255;
			p[1] = (y + index * 31) & 255;
			p[2] = ((x ^ y) + index * 7) & 255;
			p[3] = 255;
		}
	ZelImage image = ZelImage_makeFromBuffer(
		pixels, GL_BGRA, tileSide, tileSide, ZelImageColorDepth_8bpc, [](void *p, void *) { free(p); }, nullptr);
	// This reference is the caller's; main releases it after both measurements.
	ZelImage_retain(image);
	return image;
}

/* Scene units of tile (column, row): 2 across the width, rows from the top. */
void tileCenter(int column, int row, float &x, float &y)
{
	// With 5 columns a cell is 0.4 wide. Column 0 has its centre at x = -0.8 and column 4 at 0.8;
	// rows 0, 1 and 2 lie at y = 0.4, 0 and -0.4.
	float cell = 2.f / columns;
	x = -1 + cell * (column + 0.5f);
	y = cell * (rows / 2.f - row - 0.5f);
}

/* The floor: one program, one quad, persistent framebuffers; per frame a pooled surface, 15
 * textured draws, the resolve and a flush. */
struct Floor
{
	// There is no destructor: these names live until destroy() is called, which needs the same
	// context current.
	GLuint program = 0, vertexArray = 0, buffer = 0, framebuffer = 0, renderbuffer = 0, resolve = 0;
	GLint placeLocation = -1, samplerLocation = -1;

	explicit Floor(ZelGlContext context)
	{
		const char *vertex = "#version 120\nattribute vec2 position; uniform vec4 place; varying vec2 uv;\n"
							 "void main() { uv = position * 0.5 + 0.5;\n"
							 " gl_Position = vec4(place.xy + position * place.zw, 0., 1.); }\n";
		const char *fragment = "#version 120\nuniform sampler2D tile; varying vec2 uv;\n"
							   "void main() { gl_FragColor = texture2D(tile, uv); }\n";
		GLuint vs = ZelGlShader_use(context, GL_VERTEX_SHADER, vertex);
		GLuint fs = ZelGlShader_use(context, GL_FRAGMENT_SHADER, fragment);
		program = glCreateProgram();
		glAttachShader(program, vs);
		glAttachShader(program, fs);
		// An attribute's location is fixed at link time, so this has to come before glLinkProgram.
		// Index 0 is the one the vertex array sets up below.
		glBindAttribLocation(program, 0, "position");
		glLinkProgram(program);
		placeLocation = glGetUniformLocation(program, "place");
		samplerLocation = glGetUniformLocation(program, "tile");
		// Corners in triangle strip order. They run from -1 to 1, so place.zw is half the tile's
		// size and the shader's uv runs from 0 to 1.
		const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
		glGenVertexArrays(1, &vertexArray);
		glBindVertexArray(vertexArray);
		glGenBuffers(1, &buffer);
		glBindBuffer(GL_ARRAY_BUFFER, buffer);
		glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
		glEnableVertexAttribArray(0);
		// The vertex array records the buffer bound at this call, so unbinding GL_ARRAY_BUFFER
		// afterwards does not disturb it, and frame() needs to bind only the vertex array.
		glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
		glBindVertexArray(0);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		glGenFramebuffers(1, &framebuffer);
		glGenFramebuffers(1, &resolve);
		glGenRenderbuffers(1, &renderbuffer);
		glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
		glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA, width, height);
		glBindRenderbuffer(GL_RENDERBUFFER, 0);
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
	}

	void frame(ZelGlContext context, const std::vector<ZelImage> &tiles)
	{
		GLuint texture = 0;
		ZelIoSurface surface = ZelIoSurfacePool_use(context, width, height, &texture);
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
		glViewport(0, 0, width, height);
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT);
		glUseProgram(program);
		glUniform1i(samplerLocation, 0);
		glBindVertexArray(vertexArray);
		glActiveTexture(GL_TEXTURE0);
		// Clip space is 2 units across, so half a tile's extent is its side over the frame's: 384
		// / 1920 = 0.2 and 384 / 1080 = 0.356.
		float halfX = float(tileSide) / width, halfY = float(tileSide) / height;
		for (int i = 0; i < columns * rows; ++i)
		{
			float x, y;
			tileCenter(i % columns, i / columns, x, y);
			// Scene units are scaled by the width on both axes, so y is stretched to clip space:
			// 0.4 becomes 0.711, which is 384 pixels above the centre. Multiplying the float first
			// also avoids an integer division of width by height.
			glUniform4f(placeLocation, x, y * width / height, halfX, halfY);
			glBindTexture(GL_TEXTURE_2D, tiles[i]->glTextureId);
			glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
		}
		glBindTexture(GL_TEXTURE_2D, 0);
		glBindVertexArray(0);
		glUseProgram(0);
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve);
		// The pool may hand out a different texture each frame, so it is attached only for the
		// resolve and detached before the surface goes back.
		glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, texture, 0);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
		// Resolves the 4 samples to one. A multisampled blit needs source and destination
		// rectangles of equal size.
		glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
		glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, 0, 0);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		// Submits the drawing before the surface is signalled and given back to the pool.
		ZelGlContext_flush(context);
		ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(surface));
		ZelIoSurfacePool_disuse(surface);
	}

	void destroy()
	{
		glDeleteFramebuffers(1, &framebuffer);
		glDeleteFramebuffers(1, &resolve);
		glDeleteRenderbuffers(1, &renderbuffer);
		glDeleteVertexArrays(1, &vertexArray);
		glDeleteBuffers(1, &buffer);
		glDeleteProgram(program);
	}
};
} // namespace

int main()
{
	// Comes before the first context is made, so that GL set-up finds no X display in the
	// environment.
	unsetenv("DISPLAY");
	ZelGlContext context = ZelGlContext_use();
	if (!context)
		return 1;
	printf("GL renderer: %s; samples allowed: %d\n", glGetString(GL_RENDERER),
		   ZelGlContext_getMaximumSupportedMultisampling(context));
	std::vector<ZelImage> tiles;
	ZelList_ZelSceneObject layers = ZelListCreate_ZelSceneObject();
	for (int i = 0; i < columns * rows; ++i)
	{
		tiles.push_back(makeTile(i));
		float x, y;
		tileCenter(i % columns, i / columns, x, y);
		// The size passed is one cell's width, 0.4, the step tileCenter uses, so neighbouring
		// tiles touch without overlapping, as in the floor.
		ZelListAppendValue_ZelSceneObject(layers, ZelSceneObject_makeImage(tiles.back(), ZelPoint3d_make(x, y, 0),
																		   ZelPoint3d_make(0, 0, 0), 2.f / columns, 1));
	}
	ZelSceneObject root = ZelSceneObject_makeGroup(layers, ZelTransform_makeIdentity());
	// From here on the context is not current, so the later blocks that use it enter it
	// themselves.
	ZelGlContext_leave(context);

	ZelSceneRenderer renderer = ZelSceneRenderer_make(context, 1);
	ZelRetain(renderer);
	ZelSceneRenderer_setRootSceneObject(renderer, root);
	ZelSceneRenderer_regenerateProjectionMatrix(renderer, width, height);
	Figures scene = measure(
		[&]
		{
			ZelIoSurface surface =
				ZelSceneRenderer_renderToIOSurface(renderer, ZelImageColorDepth_8bpc, samples, false);
			// Entered only after the render call, for handing back the surface; this is part of
			// the time measured.
			ZelGlContextScope entered(context);
			ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(surface));
			ZelIoSurfacePool_disuse(surface);
		});
	ZelRelease(renderer);

	Figures floor;
	{
		ZelGlContextScope entered(context);
		// Shaders, buffers and framebuffers are made outside measure, so the floor's figures cover
		// frames alone. The scope spans destroy() too, which deletes GL objects.
		Floor minimal(context);
		floor = measure([&] { minimal.frame(context, tiles); });
		minimal.destroy();
	}

	printf("One frame: 15 layers of %dx%d, %dx%d, %d samples, into a pooled surface\n", tileSide, tileSide, width,
		   height, samples);
	print("scene renderer", scene);
	print("minimal GL program (floor)", floor);
	// Above 1 the scene renderer is the slower. Each ratio compares like with like, median to
	// median and best to best, not paired frames.
	printf("%-52s median %8.2f x   best %8.2f x\n", "ratio (scene renderer / floor)", scene.median / floor.median,
		   scene.best / floor.best);

	for (ZelImage tile : tiles)
		ZelImage_release(tile);
	ZelGlContext_enter(context);
	ZelGlContext_disuse(context);
	return 0;
}
