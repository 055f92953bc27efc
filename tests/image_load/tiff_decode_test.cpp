/* TIFF decoding with libtiff: for each layout a TIFF is written here and decoded both by our reader
 * and by FreeImage's own, which must agree on the bitmap (type, depth, size and every row); and the
 * file that made FreeImage's reader read freed memory (16-bit RGBA, LZW, an embedded colour profile,
 * more directories) is decoded, converted and premultiplied as any 16-bit RGBA image. */
#include "library/image_get_internal.h"
#include "library/image_tiff.h"

#include "tiff_writer.h"
#include "zel_test_kit.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each test turns a TiffLayout into the bytes of a file through written(), decodes them from
// memory and hands the results to Bitmap, which unloads them when the test body ends, also when an
// ASSERT returns early. The parameterised test takes its layouts from the table and compares two
// decoders, while the profile test computes the expected pixels from the same sampleValue() that
// filled the file. Bitmap cannot be copied because both copies would unload one dib.
struct Bitmap
{
	FIBITMAP *dib;
	explicit Bitmap(FIBITMAP *dib) : dib(dib) {}
	~Bitmap() { FreeImage_Unload(dib); }
	Bitmap(const Bitmap &) = delete;
	Bitmap &operator=(const Bitmap &) = delete;
};

// The folder is deleted on return, after readFile() has taken the bytes into the returned string.
// A failed write is only recorded by EXPECT_TRUE, so reading still goes ahead and throws if no
// file was made.
std::string written(const TiffLayout &layout)
{
	zelkit::TempFolder folder;
	const std::string path = folder.file("image.tif");
	EXPECT_TRUE(writeTiff(path, layout)) << layout.name;
	return zelkit::readFile(path);
}

const uint16_t rgb = PHOTOMETRIC_RGB, grey = PHOTOMETRIC_MINISBLACK;

// The values are positional, in the order TiffLayout declares its fields, and fields left out keep
// their defaults. At the default 37 by 21 no row fills its last unit: a 1-bit row takes 5 bytes
// with 3 bits spare, and tiles of 16 cover 48 by 32.
const TiffLayout layouts[] = {
	{"Rgb8", 8, 3, rgb},
	{"Rgba8", 8, 4, rgb, SAMPLEFORMAT_UINT, COMPRESSION_NONE, EXTRASAMPLE_UNASSALPHA},
	{"Grey8", 8, 1, grey},
	{"Rgb16", 16, 3, rgb, SAMPLEFORMAT_UINT, COMPRESSION_LZW},
	{"Rgba16", 16, 4, rgb, SAMPLEFORMAT_UINT, COMPRESSION_LZW, EXTRASAMPLE_UNASSALPHA},
	{"Grey16", 16, 1, grey, SAMPLEFORMAT_UINT, COMPRESSION_ADOBE_DEFLATE},
	{"RgbFloat", 32, 3, rgb, SAMPLEFORMAT_IEEEFP},
	{"GreyFloat", 32, 1, grey, SAMPLEFORMAT_IEEEFP},
	{"Rgb8Tiled", 8, 3, rgb, SAMPLEFORMAT_UINT, COMPRESSION_LZW, 0, true},
	{"Rgba16Tiled", 16, 4, rgb, SAMPLEFORMAT_UINT, COMPRESSION_NONE, EXTRASAMPLE_ASSOCALPHA, true},
	{"Rgb16BigEndian", 16, 3, rgb, SAMPLEFORMAT_UINT, COMPRESSION_NONE, 0, false, true},
	{"Rgb8Planes", 8, 3, rgb, SAMPLEFORMAT_UINT, COMPRESSION_NONE, 0, false, false, PLANARCONFIG_SEPARATE},
	{"Palette8", 8, 1, PHOTOMETRIC_PALETTE},
	{"Palette4", 4, 1, PHOTOMETRIC_PALETTE},
	{"Grey4", 4, 1, grey},
	{"Grey8White", 8, 1, PHOTOMETRIC_MINISWHITE},
	{"BilevelWhite", 1, 1, PHOTOMETRIC_MINISWHITE, SAMPLEFORMAT_UINT, COMPRESSION_PACKBITS},
	{"BilevelBlack", 1, 1, grey, SAMPLEFORMAT_UINT, COMPRESSION_CCITTFAX4},
	{"Cmyk8", 8, 4, PHOTOMETRIC_SEPARATED},
	{"Rgb8BottomUp", 8, 3, rgb, SAMPLEFORMAT_UINT, COMPRESSION_NONE, 0, false, false, PLANARCONFIG_CONTIG,
	 ORIENTATION_BOTLEFT},
	{"Rgb8ThreeDirectories", 8, 3, rgb, SAMPLEFORMAT_UINT, COMPRESSION_NONE, 0, false, false, PLANARCONFIG_CONTIG,
	 ORIENTATION_TOPLEFT, false, 3},
};

class TiffDecoding : public testing::TestWithParam<TiffLayout>
{
};

TEST_P(TiffDecoding, MakesTheBitmapFreeImagesReaderMakes)
{
	const std::string file = written(GetParam());
	const auto *bytes = reinterpret_cast<const uint8_t *>(file.data());
	// The stream reads straight from the string's buffer, so file has to outlive it. The
	// const_cast is there because the call takes a non-const pointer.
	FIMEMORY *stream = FreeImage_OpenMemory(reinterpret_cast<BYTE *>(const_cast<char *>(file.data())), file.size());
	Bitmap theirs(FreeImage_LoadFromMemory(FIF_TIFF, stream, 0));
	FreeImage_CloseMemory(stream);
	Bitmap ours(zel::loadTiff(bytes, file.size()));
	ASSERT_TRUE(theirs.dib);
	ASSERT_TRUE(ours.dib);
	EXPECT_EQ(FreeImage_GetImageType(ours.dib), FreeImage_GetImageType(theirs.dib));
	// These checks are fatal because the comparisons below take their lengths from our bitmap
	// alone and would read past the end of a smaller reference.
	ASSERT_EQ(FreeImage_GetBPP(ours.dib), FreeImage_GetBPP(theirs.dib));
	ASSERT_EQ(FreeImage_GetWidth(ours.dib), FreeImage_GetWidth(theirs.dib));
	ASSERT_EQ(FreeImage_GetHeight(ours.dib), FreeImage_GetHeight(theirs.dib));
	ASSERT_EQ(FreeImage_GetColorsUsed(ours.dib), FreeImage_GetColorsUsed(theirs.dib));
	if (FreeImage_GetColorsUsed(ours.dib))
	{
		EXPECT_EQ(0, memcmp(FreeImage_GetPalette(ours.dib), FreeImage_GetPalette(theirs.dib),
							FreeImage_GetColorsUsed(ours.dib) * sizeof(RGBQUAD)))
			<< "the palettes differ";
	}
	// The length without the padding that aligns rows to 4 bytes: 37 pixels of 24 bits give 111
	// bytes, not 112, so padding cannot make rows differ.
	const unsigned lineBytes = FreeImage_GetLine(ours.dib);
	int rowsDiffering = 0, firstDiffering = -1;
	for (unsigned y = 0; y < FreeImage_GetHeight(ours.dib); ++y)
		if (memcmp(FreeImage_GetScanLine(ours.dib, int(y)), FreeImage_GetScanLine(theirs.dib, int(y)), lineBytes))
		{
			// Keeps the lowest differing row. FreeImage counts rows from the bottom, so row 0 here
			// is the last row of an upright picture.
			firstDiffering = firstDiffering < 0 ? int(y) : firstDiffering;
			++rowsDiffering;
		}
	EXPECT_EQ(rowsDiffering, 0) << "first at row " << firstDiffering;
}

// The layout's name becomes part of the test's name, so it must be unique in the table and hold
// only characters GoogleTest accepts there, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(Layouts, TiffDecoding, testing::ValuesIn(layouts),
						 [](const testing::TestParamInfo<TiffLayout> &info) { return std::string(info.param.name); });

TEST(TiffWithAProfile, DecodesAs16BitRgbaPremultipliedInFloats)
{
	TiffLayout layout = {"Rgba16Profile", 16, 4, rgb, SAMPLEFORMAT_UINT, COMPRESSION_LZW, EXTRASAMPLE_UNASSALPHA};
	layout.hasProfile = true;
	// The later directories are 18 by 10 and 9 by 5, so the size checks below show whether the
	// first one was decoded.
	layout.directories = 3;
	layout.hasExif = true;
	const std::string file = written(layout);
	zel::DecodedImage decoded = zel::decodeImage(file.data(), uint32_t(file.size()), "profile.tif", 16384);
	ASSERT_TRUE(decoded.bitmap);
	// Takes ownership before the next fatal check, which could otherwise leave the test without
	// unloading the bitmap.
	Bitmap owned(decoded.bitmap);
	EXPECT_EQ(decoded.glFormat, unsigned(GL_RGBA));
	EXPECT_EQ(decoded.colorDepth, ZelImageColorDepth_16bpc);
	// Fatal because the loop below reads the scan lines as FIRGBAF.
	ASSERT_EQ(FreeImage_GetImageType(decoded.bitmap), FIT_RGBAF);
	ASSERT_EQ(FreeImage_GetWidth(decoded.bitmap), layout.width);
	ASSERT_EQ(FreeImage_GetHeight(decoded.bitmap), layout.height);
	// The first directory, top row last in the bitmap.
	for (uint32_t y : {0u, layout.height / 2, layout.height - 1})
		for (uint32_t x : {0u, 5u, layout.width - 1})
		{
			const auto *pixel = reinterpret_cast<const FIRGBAF *>(
									FreeImage_GetScanLine(decoded.bitmap, int(layout.height - 1 - y))) + x;
			// The cast to uint16_t repeats the truncation in putSample(). At pixel (0, 0) the
			// alpha step is 183, so 183 / 250 * 65535 = 47971.62 is stored as 47971 and alpha is
			// about 0.732.
			const float alpha = float(uint16_t(sampleValue(layout, x, y, 3, 0))) / 65535;
			const float channels[] = {pixel->red, pixel->green, pixel->blue};
			// Expected colours are already multiplied by alpha: green at (0, 0) is stored as
			// 15990, about 0.244, and becomes about 0.1786. The tolerance of 1e-4 is between 6 and
			// 7 steps of a 16-bit sample.
			for (unsigned s = 0; s < 3; ++s)
				EXPECT_NEAR(channels[s], float(uint16_t(sampleValue(layout, x, y, s, 0))) / 65535 * alpha, 1e-4)
					<< "pixel " << x << "," << y << " channel " << s;
			EXPECT_NEAR(pixel->alpha, alpha, 1e-4);
		}
}

} // namespace
