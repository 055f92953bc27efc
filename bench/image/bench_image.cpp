/* Times, per image, the upload of a decoded 1024 x 768 BGR photo plus its GPU resize to a
 * 384 x 384 tile (fill), with and without reading the tile back, beside FreeImage's CPU bilinear
 * rescale of the same buffer in the same run. Prints the median and best of several rounds in
 * milliseconds; nothing is asserted. */
#include "bench/resizer.h"
#include "type/image.h"

#include "platform/gl/ZelGlContext.h"
#include "platform/heap/ZelHeap.h"

#include <FreeImage.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
const int sourceWide = 1024, sourceHigh = 768, tileSide = 384;
const int rounds = 40;

volatile uintptr_t sink; // keeps results from being optimised away

struct Figures
{
	double median, best;
};

/* Milliseconds per run of `work`; `prepare` runs untimed before each. */
Figures measure(const std::function<void()> &work, const std::function<void()> &prepare = [] {})
{
	std::vector<double> times;
	for (int i = 0; i < rounds + 2; ++i)
	{
		prepare();
		auto start = std::chrono::steady_clock::now();
		work();
		auto end = std::chrono::steady_clock::now();
		if (i >= 2) // the first runs compile shaders and fill pools
			times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
	}
	std::sort(times.begin(), times.end());
	return {times[times.size() / 2], times.front()};
}

void print(const char *what, Figures f)
{
	printf("%-58s median %7.3f ms   best %7.3f ms\n", what, f.median, f.best);
}

/* A decoded photo as the image decoder leaves it: 24-bit BGR rows, bottom up, a smooth pattern. */
FIBITMAP *makeSource()
{
	FIBITMAP *dib = FreeImage_Allocate(sourceWide, sourceHigh, 24);
	for (int y = 0; y < sourceHigh; ++y)
	{
		BYTE *row = FreeImage_GetScanLine(dib, y);
		for (int x = 0; x < sourceWide; ++x)
		{
			row[x * 3 + FI_RGBA_BLUE] = (BYTE)(x * 255 / sourceWide);
			row[x * 3 + FI_RGBA_GREEN] = (BYTE)(y * 255 / sourceHigh);
			row[x * 3 + FI_RGBA_RED] = (BYTE)((x ^ y) & 0xff);
		}
	}
	return dib;
}
} // namespace

int main()
{
	unsetenv("DISPLAY");
	FreeImage_Initialise(FALSE);
	FIBITMAP *source = makeSource();
	const unsigned pitch = FreeImage_GetPitch(source);
	const size_t bytes = (size_t)pitch * sourceHigh;

	Resizer resizer;

	// The image takes over its buffer, so each round gets a fresh copy, made untimed.
	void *pixels = nullptr;
	auto copySource = [&] {
		pixels = malloc(bytes);
		memcpy(pixels, FreeImage_GetBits(source), bytes);
	};
	auto uploadAndResize = [&](bool readBack) {
		ZelImage image = ZelImage_makeFromBufferWithStride(pixels, GL_BGR, sourceWide, sourceHigh, pitch,
														   ZelImageColorDepth_8bpc,
														   [](void *p, void *) { free(p); }, nullptr);
		ZelImage_retain(image);
		ZelImage tile =
			ZelImageResize_resize(image, resizer.resize, resizer.renderer, ZelSizingMode_Fill, tileSide, tileSide);
		ZelImage_retain(tile);
		if (readBack)
			sink = (uintptr_t)ZelImage_getBuffer(tile, GL_BGRA);
		sink = (uintptr_t)tile;
		ZelImage_release(tile);
		ZelImage_release(image);
	};

	printf("%dx%d BGR photo to a %dx%d tile, per image (%d rounds)\n", sourceWide, sourceHigh, tileSide, tileSide,
		   rounds);
	print("GPU: upload + resize (fill), finished on the GPU", measure([&] { uploadAndResize(false); }, copySource));
	print("GPU: upload + resize (fill) + read back the tile", measure([&] { uploadAndResize(true); }, copySource));
	// Fill crops the middle square of the landscape photo before scaling it.
	const int left = (sourceWide - sourceHigh) / 2;
	print("CPU: FreeImage_RescaleRect bilinear (fill: middle square)", measure([&] {
			  FIBITMAP *tile = FreeImage_RescaleRect(source, tileSide, tileSide, left, 0, left + sourceHigh,
													 sourceHigh, FILTER_BILINEAR);
			  sink = (uintptr_t)tile;
			  FreeImage_Unload(tile);
		  }));
	print("CPU: FreeImage_Rescale bilinear (whole image, stretched)", measure([&] {
			  FIBITMAP *tile = FreeImage_Rescale(source, tileSide, tileSide, FILTER_BILINEAR);
			  sink = (uintptr_t)tile;
			  FreeImage_Unload(tile);
		  }));

	FreeImage_Unload(source);
	FreeImage_DeInitialise();
	return 0;
}
