/* Image loading with FreeImage: fetch, detect, decode from memory (TIFFs with libtiff, into the same
 * bitmap), convert into a layout GL takes directly (premultiplied), upload. The converted bitmap's
 * rows are uploaded in place, so the bitmap and the fetched bytes live as long as the image. */
#include "library/image_get.h"
#include "library/image_get_internal.h"

#include "library/image_tiff.h"
#include "library/url_fetch.h"
#include "library/url_normalize.h"
#include "platform/gl/ZelGlContext.h"
#include "platform/heap/ZelHeap.h"
#include "runtime/log.h"
#include "type/type.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

ZEL_MODULE_DETAILS(ZelImageGet, "{ \"title\" : \"ZelImageGet\", \"dependencies\" : [ \"ZelUrlFetch\", \"FreeImage\" ] }")

namespace
{
enum class Premultiply
{
	None,
	Bytes,  // 8-bit BGRA, by FreeImage
	Floats, // RGBA floats
};

struct Conversion
{
	FIBITMAP *(*convert)(FIBITMAP *); // null: the decoded bitmap as it is
	uint32_t glFormat;
	ZelImageColorDepth colorDepth;
	Premultiply premultiply;
};

FIBITMAP *toFloat(FIBITMAP *dib) { return FreeImage_ConvertToFloat(dib); }
FIBITMAP *toRgbaFloat(FIBITMAP *dib) { return FreeImage_ConvertToRGBAF(dib); }
FIBITMAP *toRgbFloat(FIBITMAP *dib) { return FreeImage_ConvertToRGBF(dib); }
FIBITMAP *to8Bits(FIBITMAP *dib) { return FreeImage_ConvertTo8Bits(dib); }
FIBITMAP *to24Bits(FIBITMAP *dib) { return FreeImage_ConvertTo24Bits(dib); }
FIBITMAP *to32Bits(FIBITMAP *dib) { return FreeImage_ConvertTo32Bits(dib); }

const Conversion luminanceFloat = {toFloat, GL_LUMINANCE, ZelImageColorDepth_16bpc, Premultiply::None};
const Conversion rgbaFloat = {toRgbaFloat, GL_RGBA, ZelImageColorDepth_16bpc, Premultiply::Floats};
const Conversion rgbFloat = {toRgbFloat, GL_RGB, ZelImageColorDepth_16bpc, Premultiply::None};
const Conversion luminance = {to8Bits, GL_LUMINANCE, ZelImageColorDepth_8bpc, Premultiply::None};
const Conversion bgr = {to24Bits, GL_BGR, ZelImageColorDepth_8bpc, Premultiply::None};
const Conversion bgra = {to32Bits, GL_BGRA, ZelImageColorDepth_8bpc, Premultiply::Bytes};
const Conversion unconverted = {nullptr, 0, ZelImageColorDepth_8bpc, Premultiply::None};

// The image type decides for the float and 16-bit types, the colour type for standard bitmaps.
const Conversion &conversionFor(FIBITMAP *dib)
{
	switch (FreeImage_GetImageType(dib))
	{
	case FIT_UINT16:
	case FIT_INT16:
	case FIT_UINT32:
	case FIT_INT32:
	case FIT_FLOAT:
	case FIT_DOUBLE:
		return luminanceFloat;
	case FIT_RGBA16:
	case FIT_RGBAF:
		return rgbaFloat;
	case FIT_RGB16:
	case FIT_RGBF:
		return rgbFloat;
	default:
		break;
	}
	switch (FreeImage_GetColorType(dib))
	{
	case FIC_MINISWHITE:
	case FIC_MINISBLACK:
		return luminance;
	case FIC_RGB:
		return bgr;
	case FIC_PALETTE:
		return FreeImage_IsTransparent(dib) ? bgra : bgr;
	case FIC_RGBALPHA:
		return bgra;
	default:
		return unconverted;
	}
}

void premultiplyFloats(FIBITMAP *dib)
{
	unsigned width = FreeImage_GetWidth(dib), height = FreeImage_GetHeight(dib);
	for (unsigned y = 0; y < height; ++y)
	{
		FIRGBAF *pixel = reinterpret_cast<FIRGBAF *>(FreeImage_GetScanLine(dib, y));
		for (unsigned x = 0; x < width; ++x, ++pixel)
		{
			pixel->red *= pixel->alpha;
			pixel->green *= pixel->alpha;
			pixel->blue *= pixel->alpha;
		}
	}
}

struct MemoryCloser
{
	void operator()(FIMEMORY *stream) const { FreeImage_CloseMemory(stream); }
};
using MemoryStream = std::unique_ptr<FIMEMORY, MemoryCloser>;

// Formats whose FreeImage decoder is not safe on outside bytes: its X bitmap reader loops for
// good on data that ends early, or begins on the line of its opening brace; its PICT reader copies
// past the ends of its buffers and out of freed ones on malformed drawing operations.
bool isKeptFromDecoding(FREE_IMAGE_FORMAT format)
{
	return format == FIF_XBM || format == FIF_PICT;
}

unsigned littleEndian16(const uint8_t *bytes) { return bytes[0] | bytes[1] << 8; }
uint32_t littleEndian32(const uint8_t *bytes) { return littleEndian16(bytes) | uint32_t(littleEndian16(bytes + 2)) << 16; }
uint32_t bigEndian32(const uint8_t *bytes) { return uint32_t(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]; }

// The size a file names, read here for formats whose FreeImage decoder cannot read it alone (or
// is not safe on a header that does not hold together); false for such a header.
struct Header
{
	unsigned width = 0, height = 0; // 0: not known before decoding
};
using HeaderReader = bool (*)(const uint8_t *bytes, size_t length, Header &header);

// The larger of the screen's and the first frame's size (the frame is allocated whole); unknown
// when the blocks before the frame are cut short.
bool readGifHeader(const uint8_t *bytes, size_t length, Header &header)
{
	if (length < 13)
		return true;
	size_t at = 13;
	if (bytes[10] & 0x80)
		at += 3u << ((bytes[10] & 7) + 1); // the global colour table
	while (at < length && bytes[at] == 0x21) // extensions: a label, then sized sub-blocks up to a 0
	{
		at += 2;
		while (at < length && bytes[at])
			at += bytes[at] + 1;
		++at;
	}
	if (at + 9 > length || bytes[at] != 0x2c)
		return true;
	header.width = std::max(littleEndian16(bytes + 6), littleEndian16(bytes + at + 5));
	header.height = std::max(littleEndian16(bytes + 8), littleEndian16(bytes + at + 7));
	return true;
}

bool readDdsHeader(const uint8_t *bytes, size_t length, Header &header)
{
	if (length < 128)
		return false;
	header.height = littleEndian32(bytes + 12);
	header.width = littleEndian32(bytes + 16);
	return true;
}

// A Targa's image identifier and colour map must lie within the file.
bool readTgaHeader(const uint8_t *bytes, size_t length, Header &header)
{
	if (length < 18)
		return false;
	size_t colorMapBytes = bytes[1] ? size_t(littleEndian16(bytes + 5)) * ((bytes[7] + 7) / 8) : 0;
	if (18 + bytes[0] + colorMapBytes > length)
		return false;
	header.width = littleEndian16(bytes + 12);
	header.height = littleEndian16(bytes + 14);
	return true;
}

// A portable bit, grey or pix map: its magic number, then width and height, read as FreeImage
// reads them (before a number a comment runs to a line feed and anything else is passed over; the
// character after a number goes with it), but a number too long for an int refused: FreeImage
// reads it as it wraps, into a bitmap smaller than the rows it then writes.
bool readPnmHeader(const uint8_t *bytes, size_t length, Header &header)
{
	size_t at = 2;
	auto readNumber = [&](unsigned &number) {
		while (at < length && !isdigit(bytes[at]))
			if (bytes[at++] == '#')
				while (at < length && bytes[at] != '\n')
					++at;
		if (at >= length)
			return false;
		uint64_t value = 0;
		for (; at < length && isdigit(bytes[at]); ++at)
			if ((value = value * 10 + (bytes[at] - '0')) > INT32_MAX)
				return false;
		++at;
		number = unsigned(value);
		return true;
	};
	return readNumber(header.width) && readNumber(header.height);
}

// A Sun raster's colour map must lie within the file, and a 24-bit one may have none: FreeImage
// writes its colours into a palette that bitmap does not have.
bool readRasHeader(const uint8_t *bytes, size_t length, Header &header)
{
	if (length < 32)
		return false;
	uint32_t depth = bigEndian32(bytes + 12), mapType = bigEndian32(bytes + 24), mapLength = bigEndian32(bytes + 28);
	if (32 + uint64_t(mapLength) > length || (depth == 24 && mapType == 1 && mapLength))
		return false;
	header.width = bigEndian32(bytes + 4);
	header.height = bigEndian32(bytes + 8);
	return true;
}

// A JPEG 2000 codestream's size: the image area of its first marker segment, past its offset.
bool readJ2kHeader(const uint8_t *bytes, size_t length, Header &header)
{
	if (length < 42 || bigEndian32(bytes) != 0xff4fff51)
		return false;
	uint32_t right = bigEndian32(bytes + 8), bottom = bigEndian32(bytes + 12);
	uint32_t left = bigEndian32(bytes + 16), top = bigEndian32(bytes + 20);
	if (right <= left || bottom <= top)
		return false;
	header.width = right - left;
	header.height = bottom - top;
	return true;
}

// A JPEG 2000 file's size is its codestream's, in the first top-level box that holds one; a box of
// length 0 runs to the end of the file, one of length 1 has its length in the next 8 bytes.
bool readJp2Header(const uint8_t *bytes, size_t length, Header &header)
{
	for (size_t at = 0; at + 8 <= length;)
	{
		uint64_t boxLength = bigEndian32(bytes + at), headerLength = 8;
		if (boxLength == 1)
		{
			if (at + 16 > length)
				return false;
			boxLength = uint64_t(bigEndian32(bytes + at + 8)) << 32 | bigEndian32(bytes + at + 12);
			headerLength = 16;
		}
		else if (boxLength == 0)
			boxLength = length - at;
		if (boxLength < headerLength || boxLength > length - at)
			return false;
		if (bigEndian32(bytes + at + 4) == 0x6a703263) // "jp2c"
			return readJ2kHeader(bytes + at + headerLength, boxLength - headerLength, header);
		at += boxLength;
	}
	return false;
}

bool readTiffHeader(const uint8_t *bytes, size_t length, Header &header)
{
	return zel::readTiffSize(bytes, length, &header.width, &header.height);
}

const struct
{
	FREE_IMAGE_FORMAT format;
	HeaderReader read;
} headerReaders[] = {
	{FIF_GIF, readGifHeader},
	{FIF_DDS, readDdsHeader},
	{FIF_TARGA, readTgaHeader},
	{FIF_TIFF, readTiffHeader},
	{FIF_RAS, readRasHeader},
	{FIF_J2K, readJ2kHeader},
	{FIF_JP2, readJp2Header},
	{FIF_PBM, readPnmHeader},
	{FIF_PBMRAW, readPnmHeader},
	{FIF_PGM, readPnmHeader},
	{FIF_PGMRAW, readPnmHeader},
	{FIF_PPM, readPnmHeader},
	{FIF_PPMRAW, readPnmHeader},
};

// False for a header that does not hold together. A size that cannot be read without decoding the
// pixels stays 0.
bool readHeader(FREE_IMAGE_FORMAT format, FIMEMORY *stream, const void *bytes, uint32_t length, Header &header)
{
	for (const auto &reader : headerReaders)
		if (reader.format == format)
			return reader.read(static_cast<const uint8_t *>(bytes), length, header);
	if (!FreeImage_FIFSupportsNoPixels(format))
		return true;
	FIBITMAP *sizeOnly = FreeImage_LoadFromMemory(format, stream, FIF_LOAD_NOPIXELS);
	FreeImage_SeekMemory(stream, 0, SEEK_SET);
	header.width = FreeImage_GetWidth(sizeOnly);
	header.height = FreeImage_GetHeight(sizeOnly);
	FreeImage_Unload(sizeOnly);
	return true;
}

// False, logged, for a header that does not hold together or a size over maximumSide. A size unknown
// before decoding passes (the upload refuses what GL cannot take).
bool headerFits(FREE_IMAGE_FORMAT format, FIMEMORY *stream, const void *bytes, uint32_t length, const char *name,
				unsigned maximumSide)
{
	Header header;
	if (!readHeader(format, stream, bytes, length, header))
	{
		ZEL_LOG("Error: '%s': Failed to read image.", name);
		return false;
	}
	if (header.width <= maximumSide && header.height <= maximumSide)
		return true;
	ZEL_LOG("Error: '%s': The image is larger than GL allows (%ux%u, at most %u a side).", name, header.width,
			header.height, maximumSide);
	return false;
}

// GL_MAX_TEXTURE_SIZE, asked once; the texture pool's own bound of 16 bits when GL cannot say.
unsigned maximumTextureSide()
{
	static std::once_flag once;
	static unsigned side = UINT16_MAX;
	std::call_once(once, [] {
		ZelGlContext context = ZelGlContext_use();
		if (!context)
			return;
		GLint maximum = 0;
		glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
		ZelGlContext_disuse(context);
		if (maximum > 0 && maximum < UINT16_MAX)
			side = maximum;
	});
	return side;
}

// What the image's buffer-free function frees: the converted bitmap (whose rows are the pixels)
// and the fetched file.
struct Pixels
{
	FIBITMAP *bitmap;
	void *fileBytes;
};

void freePixels(void *pixels, void *context)
{
	auto *owned = static_cast<Pixels *>(context);
	FreeImage_Unload(owned->bitmap);
	free(owned->fileBytes);
	delete owned;
}

// Retains a registered text for the scope.
class HeldText
{
public:
	explicit HeldText(ZelText text) : text_(text) { ZelRetain(text_); }
	~HeldText() { ZelRelease(text_); }
	HeldText(const HeldText &) = delete;
	HeldText &operator=(const HeldText &) = delete;
	ZelText get() const { return text_; }

private:
	ZelText text_;
};

// N when "<marker>N" + "x" stands just before the path's last '.', N a digit 1 to 9.
float scaleBeforeExtension(const char *path, const char *marker)
{
	const char *dot = strrchr(path, '.');
	size_t markerLength = strlen(marker);
	if (!dot || size_t(dot - path) < markerLength + 2)
		return 1;
	const char *suffix = dot - markerLength - 2;
	char digit = suffix[markerLength];
	if (strncmp(suffix, marker, markerLength) != 0 || digit < '1' || digit > '9' || suffix[markerLength + 1] != 'x')
		return 1;
	return digit - '0';
}
} // namespace

extern "C" __attribute__((constructor)) void ZelImageGet_init(void)
{
	FreeImage_Initialise(TRUE);
}

extern "C" void FreeImageErrorHandler(FREE_IMAGE_FORMAT format, const char *message)
{
	const char *formatName = format == FIF_UNKNOWN ? nullptr : FreeImage_GetFormatFromFIF(format);
	if (formatName)
		ZEL_LOG("Error: %s (%s format)", message, formatName);
	else
		ZEL_LOG("Error: %s", message);
}

namespace zel
{
DecodedImage convertImage(FIBITMAP *decoded, const char *name)
{
	const Conversion &conversion = conversionFor(decoded);
	FIBITMAP *dib = decoded;
	// A standard bitmap already 24 or 32 bits deep would only be copied (most photos are).
	unsigned bits = FreeImage_GetImageType(decoded) == FIT_BITMAP ? FreeImage_GetBPP(decoded) : 0;
	bool asItIs = (&conversion == &bgr && bits == 24) || (&conversion == &bgra && bits == 32);
	if (conversion.convert && !asItIs)
	{
		dib = conversion.convert(decoded);
		FreeImage_Unload(decoded);
	}
	if (conversion.premultiply == Premultiply::Floats)
	{
		if (!FreeImage_HasPixels(dib))
		{
			ZEL_LOG("Error: '%s': Couldn't get pixels from image.", name);
			FreeImage_Unload(dib);
			return {};
		}
		premultiplyFloats(dib);
	}
	else if (conversion.premultiply == Premultiply::Bytes && !FreeImage_PreMultiplyWithAlpha(dib))
		ZEL_LOG("Warning: Premultiplication failed.");

	if (!FreeImage_GetBits(dib))
	{
		ZEL_LOG("Error: '%s': Couldn't get pixels from image.", name);
		FreeImage_Unload(dib);
		return {};
	}
	return {dib, conversion.glFormat, conversion.colorDepth};
}

DecodedImage decodeImage(const void *bytes, uint32_t length, const char *name, unsigned maximumSide)
{
	// Process-wide; every caller installs the same function.
	FreeImage_SetOutputMessage(FreeImageErrorHandler);
	MemoryStream stream(FreeImage_OpenMemory(static_cast<BYTE *>(const_cast<void *>(bytes)), length));
	FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(stream.get(), 0);
	if (format == FIF_UNKNOWN)
	{
		ZEL_LOG("Error: '%s': Couldn't determine image type.", name);
		return {};
	}
	if (!FreeImage_FIFSupportsReading(format) || isKeptFromDecoding(format))
	{
		ZEL_LOG("Error: '%s': This image type doesn't support reading.", name);
		return {};
	}
	if (!headerFits(format, stream.get(), bytes, length, name, maximumSide))
		return {};
	// FreeImage's TIFF reader reads freed memory on some files; libtiff makes the same bitmap.
	FIBITMAP *dib = format == FIF_TIFF ? loadTiff(static_cast<const uint8_t *>(bytes), length)
									   : FreeImage_LoadFromMemory(format, stream.get(), JPEG_EXIFROTATE);
	stream.reset();
	if (!dib)
	{
		ZEL_LOG("Error: '%s': Failed to read image.", name);
		return {};
	}
	// A PFM stores its rows bottom up, as a bitmap does, but FreeImage reads them top down.
	if (format == FIF_PFM)
		FreeImage_FlipVertical(dib);
	if (ZelIsDebugEnabled())
		ZEL_LOG("ImageFormat=%d  ImageType=%d  BPP=%d  ImageColorType=%d", format, FreeImage_GetImageType(dib),
				FreeImage_GetBPP(dib), FreeImage_GetColorType(dib));
	return convertImage(dib, name);
}

ZelImage uploadImage(DecodedImage decoded, void *fileBytes)
{
	// The buffer-free function runs once, with the image or at once when the upload is refused.
	return ZelImage_makeFromBuffer(FreeImage_GetBits(decoded.bitmap), decoded.glFormat,
								   FreeImage_GetWidth(decoded.bitmap), FreeImage_GetHeight(decoded.bitmap),
								   decoded.colorDepth, freePixels, new Pixels{decoded.bitmap, fileBytes});
}
} // namespace zel

extern "C" ZelImage ZelImage_get(ZelUrl url)
{
	if (!url || !url[0])
		return nullptr;
	void *bytes = nullptr;
	uint32_t length = 0;
	if (!ZelUrl_fetch(url, &bytes, &length))
		return nullptr;
	zel::DecodedImage decoded = zel::decodeImage(bytes, length, url, maximumTextureSide());
	if (!decoded.bitmap)
	{
		free(bytes);
		return nullptr;
	}
	ZelImage image = zel::uploadImage(decoded, bytes);
	if (!image)
		return nullptr;
	image->scaleFactor = ZelImage_getScaleFactor(url);
	return image;
}

extern "C" float ZelImage_getScaleFactor(ZelUrl url)
{
	HeldText normalized(ZelUrl_normalize(url, false));
	if (!normalized.get())
		return 1;
	// A file URL's path is read unescaped ('@' stands as "%40" in the URL); another URL's path
	// part may carry the '@' as it is or escaped.
	HeldText posixPath(ZelUrl_getPosixPath(normalized.get()));
	if (posixPath.get())
		return scaleBeforeExtension(posixPath.get(), "@");
	ZelText pathPart = nullptr;
	if (!ZelUrl_getParts(normalized.get(), nullptr, nullptr, nullptr, nullptr, &pathPart, nullptr, nullptr))
		return 1;
	HeldText path(pathPart);
	if (!path.get())
		return 1;
	float scale = scaleBeforeExtension(path.get(), "@");
	return scale != 1 ? scale : scaleBeforeExtension(path.get(), "%40");
}
