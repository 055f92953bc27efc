/* Resize Image: the instance borrows a GL context at Init and keeps it, left current nowhere, until
 * Fini; every use enters it on the calling worker thread (a context is current on one thread at a
 * time, and the node's lock keeps one event inside the node). */
#include "node/image_resize.h"

#include "library/image_resize.h"
#include "platform/gl/ZelGlPool.h"
#include "platform/heap/ZelHeap.h"
#include "type/type.h"

#include <cstdint>
#include <cstdlib>

ZEL_MODULE_DETAILS(zel_image_resize,
				   R"({ "title" : "Resize Image", "keywords" : [ "scale", "size", "stretch", "fit", "fill", )"
				   R"("crop", "thumbnail", "filter" ], "version" : "1.1.2", "dependencies" : [ "ZelImageResize" ], )"
				   R"("node" : { "isInterface" : false } })")

namespace
{
struct Instance
{
	ZelImageResize resize;
	ZelGlContext glContext;
	ZelImageRenderer imageRenderer;
};
}

extern "C" void *zel_image_resize__nodeInstanceInit(void)
{
	auto *instance = static_cast<Instance *>(calloc(1, sizeof(Instance)));
	ZelRegisterF(instance, free, __FILE__, __LINE__, "nodeInstanceInit", "instance");
	instance->glContext = ZelGlContext_use();
	instance->imageRenderer = ZelImageRenderer_make(instance->glContext);
	ZelRetain(instance->imageRenderer);
	instance->resize = ZelImageResize_make();
	ZelRetain(instance->resize);
	if (instance->glContext)
		ZelGlContext_leave(instance->glContext);
	return instance;
}

extern "C" void zel_image_resize__nodeInstanceEvent(void **cell, ZelImage image, ZelSizingMode sizingMode,
													ZelInteger width, ZelInteger height, ZelImage *resizedImage)
{
	auto *instance = static_cast<Instance *>(*cell);
	if (!image)
		*resizedImage = nullptr;
	else if (width >= 0 && height >= 0 && (uint64_t)width == image->pixelsWide && (uint64_t)height == image->pixelsHigh)
		*resizedImage = image;
	// Anything the texture pool cannot hold would be cut to another size.
	else if (width < 1 || height < 1 || !ZelGlPool_fitsSize(width, height))
		*resizedImage = nullptr;
	else
	{
		ZelGlContextScope entered(instance->glContext);
		*resizedImage = entered ? ZelImageResize_resize(image, instance->resize, instance->imageRenderer, sizingMode,
														width, height)
								: nullptr;
	}
}

extern "C" void zel_image_resize__nodeInstanceFini(void **cell)
{
	auto *instance = static_cast<Instance *>(*cell);
	{
		ZelGlContextScope entered(instance->glContext);
		ZelRelease(instance->resize);
		ZelRelease(instance->imageRenderer);
	}
	// Only after the renderer's last release, which still draws on the context.
	ZelGlContext_disuseF(instance->glContext, __FILE__, __LINE__, __func__);
	*instance = Instance{};
}
