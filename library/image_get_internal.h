/* The steps of image loading, apart, for the tests and the fuzzer: decoding file bytes into a
 * converted FreeImage bitmap (CPU only), converting a decoded bitmap, and uploading one. */
#ifndef ZEL_LIBRARY_IMAGE_GET_INTERNAL_H
#define ZEL_LIBRARY_IMAGE_GET_INTERNAL_H

#include "type/image.h"

#include <FreeImage.h>

#include <cstdint>

extern "C" void FreeImageErrorHandler(FREE_IMAGE_FORMAT format, const char *message);

namespace zel
{
/* A bitmap in a layout GL takes as it is: bottom row first, rows padded to 4 bytes; 8-bit
 * channels at 8 bits per channel, 32-bit floats otherwise. glFormat 0: a layout GL has none for
 * (CMYK). A null bitmap: refused, logged. */
struct DecodedImage
{
	FIBITMAP *bitmap = nullptr;
	uint32_t glFormat = 0;
	ZelImageColorDepth colorDepth = ZelImageColorDepth_8bpc;
};

/* Detects, decodes and converts a file's bytes (which stay the caller's); name stands for the file
 * in messages. An image with a side longer than maximumSide is refused before its pixels are
 * decoded wherever FreeImage can read the size alone. */
DecodedImage decodeImage(const void *bytes, uint32_t length, const char *name, unsigned maximumSide);
/* Converts a decoded bitmap, which it unloads when it converts it. */
DecodedImage convertImage(FIBITMAP *decoded, const char *name);
/* Uploads the bitmap; from here on the bitmap and fileBytes (malloc'd, may be null) are the
 * image's, freed with it, or at once when GL refuses them (null). */
ZelImage uploadImage(DecodedImage decoded, void *fileBytes);
} // namespace zel

#endif
