/* What the benchmarks resize tiles with: a worker context of the share group, an image renderer on
 * it and a resize, as the resize node keeps them; given back when it goes. */
#ifndef ZEL_BENCH_RESIZER_H
#define ZEL_BENCH_RESIZER_H

#include "library/image_renderer.h"
#include "library/image_resize.h"
#include "platform/gl/ZelGlContext.h"
#include "platform/heap/ZelHeap.h"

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
	Resizer(const Resizer &) = delete;
	Resizer &operator=(const Resizer &) = delete;
};

#endif
