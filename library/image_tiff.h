/* TIFF decoding with libtiff itself, for image loading: FreeImage's own TIFF reader reads freed
 * memory on some outside files (an embedded colour profile), so TIFFs never reach it. The result is
 * the bitmap FreeImage's reader makes of the first directory: the same image type, pixels and row
 * order, without metadata. */
#ifndef ZEL_LIBRARY_IMAGE_TIFF_H
#define ZEL_LIBRARY_IMAGE_TIFF_H

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>

namespace zel
{
/* The size of the first directory; false when libtiff cannot open the bytes. */
bool readTiffSize(const uint8_t *bytes, size_t length, unsigned *width, unsigned *height);
/* The first directory decoded (the bytes stay the caller's); null, with libtiff's messages logged,
 * when it cannot be. */
FIBITMAP *loadTiff(const uint8_t *bytes, size_t length);
} // namespace zel

#endif
