/* Feeds arbitrary bytes, as a fetched file, to image decoding: format detection, FreeImage's
 * decoders and the conversion into a layout GL takes, with its premultiplication. Nothing is
 * uploaded, so no GL is needed. */
#include "library/image_get_internal.h"

#include <cstdint>

namespace
{
// Keeps every decoded bitmap well within the fuzzer's memory limit.
const unsigned maximumSide = 2048;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > UINT32_MAX)
		return 0;
	zel::DecodedImage decoded = zel::decodeImage(data, uint32_t(size), "fuzz", maximumSide);
	FreeImage_Unload(decoded.bitmap);
	return 0;
}
