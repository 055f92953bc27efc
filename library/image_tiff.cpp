/* TIFF decoding with libtiff from memory into FreeImage bitmaps. Grey and RGB images of 8 or 16
 * bits, or of 32-bit samples, with or without alpha, in strips or tiles, are read sample by sample
 * as stored (rows top down into the bitmap's bottom-up rows, no orientation applied); every other
 * kind goes through libtiff's RGBA reader, upright by its orientation, as 8-bit colour. */
#include "library/image_tiff.h"

#include "library/image_get_internal.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace zel
{
namespace
{
// libtiff's reads of a byte range it was handed; it never writes.
struct MemoryFile
{
	const uint8_t *bytes;
	toff_t length;
	toff_t at;
};

tmsize_t readFile(thandle_t handle, void *into, tmsize_t size)
{
	auto *file = static_cast<MemoryFile *>(handle);
	const toff_t n = std::min<toff_t>(toff_t(size), file->at < file->length ? file->length - file->at : 0);
	memcpy(into, file->bytes + file->at, n);
	file->at += n;
	return tmsize_t(n);
}

tmsize_t writeFile(thandle_t, void *, tmsize_t)
{
	return -1;
}

toff_t seekFile(thandle_t handle, toff_t offset, int whence)
{
	auto *file = static_cast<MemoryFile *>(handle);
	const toff_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->length : 0;
	if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
		return toff_t(-1);
	file->at = base + offset; // past the end reads nothing
	return file->at;
}

int closeFile(thandle_t)
{
	return 0;
}

toff_t fileSize(thandle_t handle)
{
	return static_cast<MemoryFile *>(handle)->length;
}

int mapFile(thandle_t handle, void **base, toff_t *size)
{
	auto *file = static_cast<MemoryFile *>(handle);
	*base = const_cast<uint8_t *>(file->bytes);
	*size = file->length;
	return 1;
}

void unmapFile(thandle_t, void *, toff_t) {}

// libtiff's errors go where FreeImage's reader would send them; its warnings (unknown tags and the
// like) nowhere.
int logError(TIFF *, void *, const char *, const char *format, va_list arguments)
{
	char message[512];
	vsnprintf(message, sizeof message, format, arguments);
	FreeImageErrorHandler(FIF_TIFF, message);
	return 1;
}

int ignoreWarning(TIFF *, void *, const char *, const char *, va_list)
{
	return 1;
}

struct TiffCloser
{
	void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};
using Tiff = std::unique_ptr<TIFF, TiffCloser>;

Tiff openTiff(MemoryFile &file, bool logsErrors)
{
	TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
	TIFFOpenOptionsSetErrorHandlerExtR(options, logsErrors ? logError : ignoreWarning, nullptr);
	TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, nullptr);
	Tiff tiff(TIFFClientOpenExt("memory", "rm", &file, readFile, writeFile, seekFile, closeFile, fileSize, mapFile,
								unmapFile, options));
	TIFFOpenOptionsFree(options);
	return tiff;
}

struct Layout
{
	uint32_t width = 0, height = 0;
	uint16_t bits = 0, samples = 0, format = SAMPLEFORMAT_UINT, photometric = 0, planar = PLANARCONFIG_CONTIG;
};

Layout layoutOf(TIFF *tiff)
{
	Layout layout;
	TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width);
	TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height);
	TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
	TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
	TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &layout.format);
	TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planar);
	if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric))
		layout.photometric = layout.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
	return layout;
}

// What a sample-by-sample read makes of a layout: the bitmap's type and depth, and whether grey
// samples are spread into colour. Bits 0: a layout for the RGBA reader.
struct Target
{
	FREE_IMAGE_TYPE type = FIT_BITMAP;
	unsigned bitsPerPixel = 0;
	bool spreadsGrey = false;
	bool isIndexed = false; // rows as stored, with a palette
};

Target targetFor(const Layout &layout)
{
	const bool isGrey = layout.photometric == PHOTOMETRIC_MINISBLACK, isRgb = layout.photometric == PHOTOMETRIC_RGB;
	const bool isIndexed = layout.photometric == PHOTOMETRIC_PALETTE || layout.photometric == PHOTOMETRIC_MINISWHITE ||
						   (isGrey && layout.bits < 8);
	if (isIndexed)
		return layout.samples == 1 && (layout.bits == 1 || layout.bits == 4 || layout.bits == 8)
				   ? Target{FIT_BITMAP, layout.bits, false, true}
				   : Target{};
	const unsigned colours = isGrey ? 1 : 3;
	if (layout.planar != PLANARCONFIG_CONTIG || !(isGrey || isRgb) || layout.samples < colours ||
		layout.samples > colours + 1)
		return {};
	const bool hasAlpha = layout.samples == colours + 1;
	if (layout.bits == 8 && layout.format == SAMPLEFORMAT_UINT)
		return isGrey && !hasAlpha ? Target{FIT_BITMAP, 8} : Target{FIT_BITMAP, hasAlpha ? 32u : 24u, isGrey};
	if (layout.bits == 16 && layout.format != SAMPLEFORMAT_IEEEFP)
	{
		if (isGrey && !hasAlpha)
			return {layout.format == SAMPLEFORMAT_INT ? FIT_INT16 : FIT_UINT16, 16};
		if (layout.format == SAMPLEFORMAT_UINT)
			return hasAlpha ? Target{FIT_RGBA16, 64, isGrey} : Target{FIT_RGB16, 48};
	}
	if (layout.bits == 32)
	{
		if (isGrey && !hasAlpha)
			return {layout.format == SAMPLEFORMAT_IEEEFP ? FIT_FLOAT
					: layout.format == SAMPLEFORMAT_INT ? FIT_INT32
														 : FIT_UINT32,
					32};
		if (layout.format == SAMPLEFORMAT_IEEEFP)
			return hasAlpha ? Target{FIT_RGBAF, 128, isGrey} : Target{FIT_RGBF, 96};
	}
	return {};
}

// The stored samples of every row, top row first, rows packed.
bool readSamples(TIFF *tiff, const Layout &layout, size_t rowBytes, std::vector<uint8_t> &rows)
{
	rows.assign(rowBytes * layout.height, 0);
	if (!TIFFIsTiled(tiff))
	{
		if (size_t(TIFFScanlineSize64(tiff)) != rowBytes)
			return false;
		for (uint32_t y = 0; y < layout.height; ++y)
			if (TIFFReadScanline(tiff, rows.data() + y * rowBytes, y, 0) < 0)
				return false;
		return true;
	}
	uint32_t tileWide = 0, tileHigh = 0;
	TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWide);
	TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHigh);
	const size_t pixelBytes = rowBytes / layout.width, tileRowBytes = size_t(tileWide) * pixelBytes;
	// A tile far larger than the image is no file worth a buffer of that size.
	const uint64_t tileArea = uint64_t(tileWide) * tileHigh;
	if (!tileWide || !tileHigh || size_t(TIFFTileRowSize64(tiff)) != tileRowBytes ||
		tileArea > std::max<uint64_t>(uint64_t(layout.width) * layout.height, uint64_t(1) << 20))
		return false;
	std::vector<uint8_t> tile(tileRowBytes * tileHigh);
	for (uint32_t y = 0; y < layout.height; y += tileHigh)
		for (uint32_t x = 0; x < layout.width; x += tileWide)
		{
			if (TIFFReadTile(tiff, tile.data(), x, y, 0, 0) < 0)
				return false;
			const size_t copied = std::min<size_t>(tileWide, layout.width - x) * pixelBytes;
			for (uint32_t row = 0; row < tileHigh && y + row < layout.height; ++row)
				memcpy(rows.data() + (y + row) * rowBytes + x * pixelBytes, tile.data() + row * tileRowBytes, copied);
		}
	return true;
}

// One pixel's samples into the bitmap's order: blue first for 8-bit colour, as stored otherwise;
// grey spread into the three colours.
template <typename Sample>
void placeRow(const uint8_t *stored, uint8_t *bitmapRow, const Layout &layout, const Target &target)
{
	const auto *from = reinterpret_cast<const Sample *>(stored);
	auto *to = reinterpret_cast<Sample *>(bitmapRow);
	const unsigned colours = target.spreadsGrey ? 1 : std::min<unsigned>(layout.samples, 3);
	const bool hasAlpha = layout.samples > colours;
	const bool bgr = target.type == FIT_BITMAP && target.bitsPerPixel >= 24;
	const unsigned outSamples = target.spreadsGrey || colours == 3 ? 3u + hasAlpha : 1u;
	for (uint32_t x = 0; x < layout.width; ++x, from += layout.samples, to += outSamples)
	{
		Sample red = from[0], green = from[colours == 3 ? 1 : 0], blue = from[colours == 3 ? 2 : 0];
		if (outSamples == 1)
		{
			to[0] = red;
			continue;
		}
		to[0] = bgr ? blue : red;
		to[1] = green;
		to[2] = bgr ? red : blue;
		if (hasAlpha)
			to[3] = from[colours];
	}
}

// The file's colour map (16-bit entries), or the grey ramp of a grey image, white first for
// PHOTOMETRIC_MINISWHITE.
bool fillPalette(TIFF *tiff, const Layout &layout, FIBITMAP *dib)
{
	RGBQUAD *palette = FreeImage_GetPalette(dib);
	const unsigned entries = FreeImage_GetColorsUsed(dib);
	if (layout.photometric == PHOTOMETRIC_PALETTE)
	{
		uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
		if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue))
			return false;
		for (unsigned i = 0; i < entries; ++i)
			palette[i] = {BYTE(blue[i] >> 8), BYTE(green[i] >> 8), BYTE(red[i] >> 8), 0};
		return true;
	}
	for (unsigned i = 0; i < entries; ++i)
	{
		const BYTE level = BYTE(i * 255 / (entries - 1));
		const BYTE shown = layout.photometric == PHOTOMETRIC_MINISWHITE ? BYTE(255 - level) : level;
		palette[i] = {shown, shown, shown, 0};
	}
	return true;
}

FIBITMAP *loadSamples(TIFF *tiff, const Layout &layout, const Target &target)
{
	const size_t rowBytes = (size_t(layout.width) * layout.samples * layout.bits + 7) / 8;
	std::vector<uint8_t> rows;
	if (!readSamples(tiff, layout, rowBytes, rows))
		return nullptr;
	FIBITMAP *dib = FreeImage_AllocateT(target.type, int(layout.width), int(layout.height), int(target.bitsPerPixel));
	if (!dib)
		return nullptr;
	if (target.isIndexed && !fillPalette(tiff, layout, dib))
	{
		FreeImage_Unload(dib);
		return nullptr;
	}
	for (uint32_t y = 0; y < layout.height; ++y)
	{
		const uint8_t *stored = rows.data() + y * rowBytes;
		BYTE *row = FreeImage_GetScanLine(dib, int(layout.height - 1 - y));
		if (target.isIndexed)
			memcpy(row, stored, rowBytes);
		else if (layout.bits == 8)
			placeRow<uint8_t>(stored, row, layout, target);
		else if (layout.bits == 16)
			placeRow<uint16_t>(stored, row, layout, target);
		else
			placeRow<uint32_t>(stored, row, layout, target);
	}
	return dib;
}

// libtiff's RGBA reader: every kind it knows (palettes, bilevel, YCbCr, CMYK, ...), upright, 8-bit
// colour; with extra samples as alpha, else opaque.
FIBITMAP *loadRgba(TIFF *tiff, const Layout &layout)
{
	char message[1024];
	if (!TIFFRGBAImageOK(tiff, message))
	{
		FreeImageErrorHandler(FIF_TIFF, message);
		return nullptr;
	}
	std::vector<uint32_t> raster(size_t(layout.width) * layout.height);
	if (!TIFFReadRGBAImageOriented(tiff, layout.width, layout.height, raster.data(), ORIENTATION_BOTLEFT, 1))
		return nullptr;
	uint16_t extraSamples = 0;
	uint16_t *extraKinds = nullptr;
	TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraSamples, &extraKinds);
	const bool hasAlpha = extraSamples > 0;
	FIBITMAP *dib = FreeImage_Allocate(int(layout.width), int(layout.height), hasAlpha ? 32 : 24);
	if (!dib)
		return nullptr;
	const unsigned pixelBytes = hasAlpha ? 4 : 3;
	for (uint32_t y = 0; y < layout.height; ++y)
	{
		const uint32_t *from = raster.data() + size_t(y) * layout.width;
		BYTE *to = FreeImage_GetScanLine(dib, int(y));
		for (uint32_t x = 0; x < layout.width; ++x, to += pixelBytes)
		{
			to[FI_RGBA_RED] = BYTE(TIFFGetR(from[x]));
			to[FI_RGBA_GREEN] = BYTE(TIFFGetG(from[x]));
			to[FI_RGBA_BLUE] = BYTE(TIFFGetB(from[x]));
			if (hasAlpha)
				to[FI_RGBA_ALPHA] = BYTE(TIFFGetA(from[x]));
		}
	}
	return dib;
}
} // namespace

bool readTiffSize(const uint8_t *bytes, size_t length, unsigned *width, unsigned *height)
{
	MemoryFile file = {bytes, length, 0};
	Tiff tiff = openTiff(file, false);
	if (!tiff)
		return false;
	const Layout layout = layoutOf(tiff.get());
	*width = layout.width;
	*height = layout.height;
	return true;
}

FIBITMAP *loadTiff(const uint8_t *bytes, size_t length)
{
	MemoryFile file = {bytes, length, 0};
	Tiff tiff = openTiff(file, true);
	if (!tiff)
		return nullptr;
	const Layout layout = layoutOf(tiff.get());
	if (!layout.width || !layout.height)
		return nullptr;
	// Tiles of fewer than 8 bits a pixel are left to the RGBA reader.
	const Target target = TIFFIsTiled(tiff.get()) && layout.bits < 8 ? Target{} : targetFor(layout);
	return target.bitsPerPixel ? loadSamples(tiff.get(), layout, target) : loadRgba(tiff.get(), layout);
}
} // namespace zel
