/* What the image modules share inside: the CPU-copy state of an image, the registry of live images,
 * and a GL context borrowed for the length of a scope. */
#ifndef ZEL_TYPE_IMAGE_INTERNAL_H
#define ZEL_TYPE_IMAGE_INTERNAL_H

#include "type/image.h"

#include "platform/dispatch/dispatch.h"
#include "platform/gl/ZelGlContext.h"
#include "platform/gl/ZelGlPool.h"

#include <map>

struct ZelImageCpuState
{
	struct Copy
	{
		void *buffer;
		ZelImage_bufferFreeFunction free;
		void *freeContext;
	};
	ZelQueue readbackQueue = ZelQueue_createSerial("zel.image.cpu");
	std::map<uint32_t, Copy> readbackBuffers; // by GL format; changed and read on readbackQueue only
	Copy uploaded{};                          // a caller's buffer laid out unlike any read-back
	~ZelImageCpuState();
};

namespace zel
{
/* The image's CPU state, made by the first caller. */
ZelImageCpuState *imageCpuState(ZelImage image);
/* Whether the address is that of an image that has been made and not yet freed. */
bool imageIsLive(const void *address);
/* The image at the address, retained; null when no live image is there. */
ZelImage retainLiveImage(const void *address);

/* A context of the share group, current on this thread until the scope ends. */
class BorrowedGlContext
{
public:
	// The builtins rather than std::source_location, which clang with this libstdc++ cannot compile.
	explicit BorrowedGlContext(const char *file = __builtin_FILE(), unsigned line = __builtin_LINE(),
							   const char *function = __builtin_FUNCTION())
		: context(ZelGlContext_use()), file(file), line(line), function(function)
	{
	}
	~BorrowedGlContext() { ZelGlContext_disuseF(context, file, line, function); }
	BorrowedGlContext(const BorrowedGlContext &) = delete;
	BorrowedGlContext &operator=(const BorrowedGlContext &) = delete;
	const ZelGlContext context;

private:
	const char *file;
	unsigned line;
	const char *function;
};

/* GL errors left by earlier users of a context are not ours; drop them before work we check. */
static inline void clearGlErrors()
{
	for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
		;
}
} // namespace zel

#endif
