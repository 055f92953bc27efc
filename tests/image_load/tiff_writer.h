/* Writes TIFF files of a given layout with libtiff for the TIFF tests: every sample a value that
 * differs with its column, row and channel, optionally an embedded colour profile and more
 * directories after the first. */
#ifndef ZEL_TESTS_IMAGE_LOAD_TIFF_WRITER_H
#define ZEL_TESTS_IMAGE_LOAD_TIFF_WRITER_H

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct TiffLayout
{
	const char *name;
	uint16_t bits, samples, photometric;
	uint16_t format = SAMPLEFORMAT_UINT;
	uint16_t compression = COMPRESSION_NONE;
	uint16_t extraSample = 0; // EXTRASAMPLE_*: the last sample is alpha; 0 none
	bool isTiled = false;
	bool isBigEndian = false;
	uint16_t planar = PLANARCONFIG_CONTIG;
	uint16_t orientation = ORIENTATION_TOPLEFT;
	bool hasProfile = false;
	int directories = 1; // those after the first are reduced images of it, at half the size
	bool isReducedInSubIfd = false; // the second directory a sub-directory of the first
	bool hasExif = false;			// an EXIF directory (its version alone) after the first
	uint32_t width = 37, height = 21;
};

// A colour profile's bytes as a file would embed them; its contents matter to no decoder here.
inline std::vector<uint8_t> sampleProfile()
{
	std::vector<uint8_t> profile(560);
	for (size_t i = 0; i < profile.size(); ++i)
		profile[i] = uint8_t(i * 7 + 3);
	const uint32_t size = uint32_t(profile.size());
	const uint8_t header[] = {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
	memcpy(profile.data(), header, 4);
	memcpy(profile.data() + 36, "acsp", 4);
	return profile;
}

// Sample s of pixel (x, y) in directory d, within the range of the layout's samples.
inline double sampleValue(const TiffLayout &layout, uint32_t x, uint32_t y, unsigned s, int d)
{
	const unsigned step = (x * 7 + y * 13 + s * 61 + unsigned(d) * 29) % 251;
	if (layout.format == SAMPLEFORMAT_IEEEFP)
		return step / 250.0;
	const double top = layout.bits >= 32 ? 4294967295.0 : double((1u << layout.bits) - 1);
	return layout.bits == 1 ? double((x + y + unsigned(d)) % 3 == 0) : double(step) / 250.0 * top;
}

inline void putSample(const TiffLayout &layout, uint8_t *row, uint32_t index, double value)
{
	switch (layout.bits)
	{
	case 1:
	case 2:
	case 4: // packed from the high bits down
		row[index * layout.bits / 8] |= uint8_t(unsigned(value) << (8 - layout.bits - index * layout.bits % 8));
		break;
	case 8: row[index] = uint8_t(value); break;
	case 16: reinterpret_cast<uint16_t *>(row)[index] = uint16_t(value); break;
	default:
		if (layout.format == SAMPLEFORMAT_IEEEFP)
			reinterpret_cast<float *>(row)[index] = float(value);
		else
			reinterpret_cast<uint32_t *>(row)[index] = uint32_t(value);
	}
}

inline void writeDirectory(TIFF *tiff, TiffLayout layout, int directory, uint64_t exifOffset)
{
	if (directory == 0 && layout.hasExif)
		TIFFSetField(tiff, TIFFTAG_EXIFIFD, exifOffset);
	if (directory > 0)
	{
		layout.width = std::max(1u, layout.width >> directory);
		layout.height = std::max(1u, layout.height >> directory);
		TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
	}
	TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
	TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.height);
	TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
	TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
	TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, layout.format);
	TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
	TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
	TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.planar);
	TIFFSetField(tiff, TIFFTAG_ORIENTATION, layout.orientation);
	if (layout.extraSample)
	{
		uint16_t kind = layout.extraSample;
		TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &kind);
	}
	if (layout.isReducedInSubIfd && directory == 0 && layout.directories > 1)
	{
		uint64_t placeholder = 0; // libtiff fills it in as it writes the next directory
		TIFFSetField(tiff, TIFFTAG_SUBIFD, 1, &placeholder);
	}
	if (layout.hasProfile)
	{
		const std::vector<uint8_t> profile = sampleProfile();
		TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(profile.size()), profile.data());
	}
	std::vector<uint16_t> palette(256);
	if (layout.photometric == PHOTOMETRIC_PALETTE)
	{
		for (size_t i = 0; i < palette.size(); ++i)
			palette[i] = uint16_t(i * 257);
		std::vector<uint16_t> green(palette.rbegin(), palette.rend()), blue(256, 0x8080);
		TIFFSetField(tiff, TIFFTAG_COLORMAP, palette.data(), green.data(), blue.data());
	}
	const unsigned perPixel = layout.planar == PLANARCONFIG_CONTIG ? layout.samples : 1;
	const size_t rowBytes = (size_t(layout.width) * perPixel * layout.bits + 7) / 8;
	if (layout.isTiled)
	{
		const uint32_t side = 16;
		TIFFSetField(tiff, TIFFTAG_TILEWIDTH, side);
		TIFFSetField(tiff, TIFFTAG_TILELENGTH, side);
		const size_t tileRowBytes = (size_t(side) * perPixel * layout.bits + 7) / 8;
		std::vector<uint8_t> tile(tileRowBytes * side);
		for (uint32_t ty = 0; ty < layout.height; ty += side)
			for (uint32_t tx = 0; tx < layout.width; tx += side)
			{
				std::fill(tile.begin(), tile.end(), 0);
				for (uint32_t y = 0; y < side; ++y)
					for (uint32_t x = 0; x < side; ++x)
						for (unsigned s = 0; s < layout.samples; ++s)
							putSample(layout, tile.data() + y * tileRowBytes, x * layout.samples + s,
									  sampleValue(layout, tx + x, ty + y, s, directory));
				TIFFWriteTile(tiff, tile.data(), tx, ty, 0, 0);
			}
	}
	else
	{
		TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4u);
		std::vector<uint8_t> row(rowBytes);
		for (unsigned plane = 0; plane < layout.samples / perPixel; ++plane)
			for (uint32_t y = 0; y < layout.height; ++y)
			{
				std::fill(row.begin(), row.end(), 0);
				for (uint32_t x = 0; x < layout.width; ++x)
					for (unsigned s = 0; s < perPixel; ++s)
						putSample(layout, row.data(), x * perPixel + s,
								  sampleValue(layout, x, y, perPixel == 1 ? plane : s, directory));
				TIFFWriteScanline(tiff, row.data(), y, uint16_t(plane));
			}
	}
	TIFFWriteDirectory(tiff);
}

inline bool writeDirectories(const std::string &path, const TiffLayout &layout, uint64_t exifOffset)
{
	TIFF *tiff = TIFFOpen(path.c_str(), layout.isBigEndian ? "wb" : "wl");
	if (!tiff)
		return false;
	for (int d = 0; d < layout.directories; ++d)
		writeDirectory(tiff, layout, d, exifOffset);
	TIFFClose(tiff);
	return true;
}

// Writes the layout to path; false when libtiff refuses. An EXIF directory goes at the end of the
// file, whose length a first pass tells (the offset's value does not change it).
inline bool writeTiff(const std::string &path, const TiffLayout &layout)
{
	if (!writeDirectories(path, layout, 8))
		return false;
	if (!layout.hasExif)
		return true;
	FILE *file = fopen(path.c_str(), "rb");
	fseek(file, 0, SEEK_END);
	const long end = (ftell(file) + 1) & ~1L;
	fclose(file);
	if (layout.isBigEndian || !writeDirectories(path, layout, uint64_t(end)))
		return false;
	// One entry, ExifVersion "0230" (UNDEFINED, 4 bytes in place), no next directory; little-endian.
	const uint8_t exif[] = {1, 0, 0x00, 0x90, 7, 0, 4, 0, 0, 0, '0', '2', '3', '0', 0, 0, 0, 0};
	file = fopen(path.c_str(), "r+b");
	fseek(file, 0, SEEK_END);
	if (ftell(file) < end)
		fputc(0, file);
	const bool wrote = fwrite(exif, sizeof exif, 1, file) == 1;
	return fclose(file) == 0 && wrote;
}

#endif
