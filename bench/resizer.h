/* What the benchmarks resize tiles with: a worker context of the share group, an image renderer on
 * it and a resize, as the resize node keeps them; given back when it goes. */
#ifndef ZEL_BENCH_RESIZER_H
#define ZEL_BENCH_RESIZER_H

#include "library/image_renderer.h"
#include "library/image_resize.h"
#include "platform/gl/ZelGlContext.h"
#include "platform/heap/ZelHeap.h"
#include "type/enumerations.h"
#include "type/image.h"

struct Resizer
{
	ZelGlContext context = ZelGlContext_use();
	ZelImageRenderer renderer = nullptr;
	ZelImageResize resize = nullptr;

	Resizer()
	{
		ZelGlContext_leave(context);
		renderer = ZelImageRenderer_make(context);
		ZelRetain(renderer);
		resize = ZelImageResize_make();
		ZelRetain(resize);
	}
	~Resizer()
	{
		{
			ZelGlContextScope entered(context);
			ZelRelease(resize);
			ZelRelease(renderer);
		}
		ZelGlContext_disuse(context);
	}
	/* `photo` resized to a tile (fill) on the resizer's context; the tile retained (null if it failed). */
	ZelImage fill(ZelImage photo, uint64_t wide, uint64_t high)
	{
		ZelGlContextScope entered(context);
		ZelImage tile = ZelImageResize_resize(photo, resize, renderer, ZelSizingMode_Fill, wide, high);
		ZelImage_retain(tile);
		return tile;
	}
	Resizer(const Resizer &) = delete;
	Resizer &operator=(const Resizer &) = delete;
};

#endif
