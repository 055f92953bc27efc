/* Image loading from real files of every kind the decoder converts, checked by read-back against
 * the kit's scene (premultiplied colour included), files refused with their messages, uploads GL
 * refuses, the "@Nx" scale factor of http and file URLs, and fetching over local HTTPS. */
#include "library/image_get.h"
#include "library/image_get_internal.h"

#include "tests/image/gl_test.h"
#include "tests/url/url_helpers.h"
#include "zel_test_kit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
const int width = 64, height = 48;

// An image held for one test, read back as 8-bit BGRA (rows bottom up).
struct Loaded
{
	ZelImage image = nullptr;
	std::string log;
	explicit Loaded(const std::string &url)
	{
		log = logOf([&] { image = ZelImage_get(url.c_str()); });
		ZelImage_retain(image);
	}
	~Loaded() { ZelImage_release(image); }
	Loaded(const Loaded &) = delete;
	std::vector<unsigned char> pixels() const { return gltest::readBgra(image); }
};

// The byte of channel c (0 blue ... 3 alpha) at (x, y), y counted from the top row.
unsigned char at(const std::vector<unsigned char> &bgra, int w, int h, int x, int y, int c)
{
	return bgra[((h - 1 - y) * w + x) * 4 + c];
}

int alphaAt(int x) { return 255 * x / (width - 1); }

// Expected BGRA of each kind from the plain RGB PNG's read-back.
using Expect = std::function<std::vector<unsigned char>(const std::vector<unsigned char> &rgb)>;

std::vector<unsigned char> map(const std::vector<unsigned char> &rgb,
							   const std::function<void(unsigned char *, int x)> &pixel)
{
	std::vector<unsigned char> out = rgb;
	for (size_t i = 0; i < out.size(); i += 4)
		pixel(&out[i], int(i / 4 % width));
	return out;
}

std::vector<unsigned char> same(const std::vector<unsigned char> &rgb) { return rgb; }

std::vector<unsigned char> premultiplied(const std::vector<unsigned char> &rgb)
{
	return map(rgb, [](unsigned char *p, int x) {
		for (int c = 0; c < 3; ++c)
			p[c] = (p[c] * alphaAt(x) + 127) / 255;
		p[3] = alphaAt(x);
	});
}

unsigned char grey(const unsigned char *bgr) { return (bgr[2] * 77 + bgr[1] * 150 + bgr[0] * 29) >> 8; }

std::vector<unsigned char> greyed(const std::vector<unsigned char> &rgb)
{
	return map(rgb, [](unsigned char *p, int) { p[0] = p[1] = p[2] = grey(p); });
}

// GL reads a luminance texture back as red alone.
std::vector<unsigned char> luminance(const std::vector<unsigned char> &rgb)
{
	return map(rgb, [](unsigned char *p, int) {
		p[2] = grey(p);
		p[0] = p[1] = 0;
	});
}

std::vector<unsigned char> greyPremultiplied(const std::vector<unsigned char> &rgb)
{
	return premultiplied(greyed(rgb));
}

class ImageGet : public testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		root_ = new zelkit::TempFolder;
		for (const char *kind : {"png-rgb", "png-rgba", "png-grey", "png-grey-alpha", "png-palette", "png-rgb16",
								 "png-rgba16", "pfm", "tiff-rgb16", "jpeg"})
			zelkit::makeImage(root_->file(kind), kind, width, height);
		zelkit::makeImage(root_->file("upright.jpg"), "jpeg", width, height, 1, 6);
		zelkit::makeImage(root_->file("photo@2x.png"), "png-rgba", 8, 6);
		std::string png = zelkit::readFile(root_->file("png-rgb"));
		zelkit::writeFile(root_->file("text.txt"), "not an image\n");
		zelkit::writeFile(root_->file("empty.png"), "");
		zelkit::writeFile(root_->file("truncated.png"), png.substr(0, png.size() / 2));
		zelkit::writeFile(root_->file("header-only.png"), png.substr(0, 40));
		// FreeImage's reader of X bitmaps never returns from this one.
		zelkit::writeFile(root_->file("icon.xbm"),
						  "#define icon_width 5\n#define icon_height 3\nstatic char icon_bits[] = { 0x00, 0x03 };\n");
		// Its reader copies past its buffers on malformed drawing: a picture of 3x5 and its version.
		zelkit::writeFile(root_->file("drawing.pict"),
						  std::string(512, '\0') + std::string("\x02\0\0\0\0\0\0\x03\0\x05\0\x11\x02\xff\x0c\0", 16));
		server_ = new zelkit::HttpsServer(root_->path());
	}
	static void TearDownTestSuite()
	{
		delete server_;
		delete root_;
	}
	void SetUp() override { server_->trust(); }
	void TearDown() override { unsetenv("ZEL_CA_BUNDLE"); }

	static std::string file(const char *name) { return root_->file(name); }
	static std::vector<unsigned char> reference() { return Loaded(file("png-rgb")).pixels(); }

	static zelkit::TempFolder *root_;
	static zelkit::HttpsServer *server_;
};
zelkit::TempFolder *ImageGet::root_;
zelkit::HttpsServer *ImageGet::server_;

} // namespace

TEST_F(ImageGet, ThePlainPngReadsBackAsTheScene)
{
	Loaded rgb(file("png-rgb"));
	ASSERT_TRUE(rgb.image) << rgb.log;
	EXPECT_EQ(uint64_t(width), rgb.image->pixelsWide);
	EXPECT_EQ(uint64_t(height), rgb.image->pixelsHigh);
	EXPECT_EQ(1.f, rgb.image->scaleFactor);
	std::vector<unsigned char> bgra = rgb.pixels();
	// The red block of the top-left eighth, upright: rows are not flipped.
	EXPECT_EQ(0xe0, at(bgra, width, height, 1, 1, 2));
	EXPECT_EQ(0x20, at(bgra, width, height, 1, 1, 1));
	EXPECT_EQ(0x20, at(bgra, width, height, 1, 1, 0));
	EXPECT_EQ(255, at(bgra, width, height, 1, 1, 3));
	EXPECT_NE(0xe0, at(bgra, width, height, 1, height - 2, 2)) << "the block is at the top";
}

TEST_F(ImageGet, DecodesEachKindIntoItsGlLayoutPremultiplied)
{
	struct Case
	{
		const char *file;
		uint32_t glFormat;
		ZelImageColorDepth depth;
		Expect expect;
		int tolerance;
	} cases[] = {
		{"png-rgba", GL_BGRA, ZelImageColorDepth_8bpc, premultiplied, 1},
		{"png-grey", GL_LUMINANCE, ZelImageColorDepth_8bpc, luminance, 1},
		{"png-grey-alpha", GL_BGRA, ZelImageColorDepth_8bpc, greyPremultiplied, 1},
		{"png-palette", GL_BGR, ZelImageColorDepth_8bpc, same, 42}, // a 6x6x6 cube, values cut down
		{"jpeg", GL_BGR, ZelImageColorDepth_8bpc, same, 48},
		{"png-rgb16", GL_RGB, ZelImageColorDepth_16bpc, same, 1},
		{"tiff-rgb16", GL_RGB, ZelImageColorDepth_16bpc, same, 1},
		{"pfm", GL_RGB, ZelImageColorDepth_16bpc, same, 1},
		{"png-rgba16", GL_RGBA, ZelImageColorDepth_16bpc, premultiplied, 1},
	};
	std::vector<unsigned char> rgb = reference();
	ASSERT_FALSE(rgb.empty());
	for (const Case &c : cases)
	{
		Loaded loaded(file(c.file));
		ASSERT_TRUE(loaded.image) << c.file << loaded.log;
		// libtiff writes notes of its own on standard error; ours would begin "Error: ".
		EXPECT_EQ(std::string::npos, loaded.log.find("Error: ")) << c.file << loaded.log;
		EXPECT_EQ(ZelImageColorDepth_getGlInternalFormat(c.glFormat, c.depth), loaded.image->glInternalFormat)
			<< c.file;
		EXPECT_EQ(c.depth, ZelImage_getColorDepth(loaded.image)) << c.file;
		EXPECT_EQ(uint64_t(width), loaded.image->pixelsWide) << c.file;
		EXPECT_EQ(uint64_t(height), loaded.image->pixelsHigh) << c.file;
		EXPECT_TRUE(gltest::bytesNear(loaded.pixels(), c.expect(rgb), c.tolerance)) << c.file;
	}
}

TEST_F(ImageGet, ReadsOneChannelFloatsAsLuminanceBottomRowFirst)
{
	// A greyscale PFM (rows bottom up): 0 and 0.25 at the bottom, 0.5 and 1 at the top.
	const float values[] = {0, 0.25f, 0.5f, 1};
	std::string pfm = "Pf\n2 2\n-1.0\n" + std::string(reinterpret_cast<const char *>(values), sizeof values);
	zelkit::TempFolder folder;
	zelkit::writeFile(folder.file("grey.pfm"), pfm);
	Loaded loaded(folder.file("grey.pfm"));
	ASSERT_TRUE(loaded.image) << loaded.log;
	EXPECT_EQ(ZelImageColorDepth_getGlInternalFormat(GL_LUMINANCE, ZelImageColorDepth_16bpc),
			  loaded.image->glInternalFormat);
	EXPECT_TRUE(gltest::bytesNear(loaded.pixels(), {0, 0, 0, 255, 0, 0, 64, 255, 0, 0, 128, 255, 0, 0, 255, 255}, 1));
}

TEST_F(ImageGet, TurnsAJpegUprightByItsExifOrientation)
{
	Loaded plain(file("jpeg")), turned(file("upright.jpg"));
	ASSERT_TRUE(plain.image && turned.image) << turned.log;
	// Orientation 6 is shown turned 90 degrees clockwise: the top-left block ends at the top right.
	ASSERT_EQ(uint64_t(height), turned.image->pixelsWide);
	ASSERT_EQ(uint64_t(width), turned.image->pixelsHigh);
	std::vector<unsigned char> p = plain.pixels(), t = turned.pixels();
	int worst = 0;
	for (int y = 0; y < width; ++y)
		for (int x = 0; x < height; ++x)
			for (int c = 0; c < 4; ++c)
				worst = std::max(worst, abs(at(t, height, width, x, y, c) - at(p, width, height, y, height - 1 - x, c)));
	EXPECT_LE(worst, 2);
	EXPECT_GT(at(t, height, width, height - 2, 1, 2), 0xc0);
	EXPECT_LT(at(t, height, width, height - 2, 1, 0), 0x60);
}

TEST_F(ImageGet, RefusesWhatIsNoImageWithItsMessage)
{
	struct Case
	{
		const char *file;
		const char *message;
	} cases[] = {
		{"text.txt", "Couldn't determine image type."},
		{"empty.png", "Couldn't determine image type."},
		{"truncated.png", "Failed to read image."},
		{"header-only.png", "Failed to read image."},
		{"icon.xbm", "This image type doesn't support reading."},
		{"drawing.pict", "This image type doesn't support reading."},
	};
	for (const Case &c : cases)
	{
		Loaded loaded(file(c.file));
		EXPECT_FALSE(loaded.image) << c.file;
		// The url as the caller gave it, not normalised.
		EXPECT_NE(std::string::npos, loaded.log.find("Error: '" + file(c.file) + "': " + c.message)) << loaded.log;
	}
	Loaded missing(file("missing.png"));
	EXPECT_FALSE(missing.image);
	EXPECT_NE(std::string::npos, missing.log.find("Error: Could not read path:")) << missing.log;

	std::string log = logOf([] {
		EXPECT_FALSE(ZelImage_get(nullptr));
		EXPECT_FALSE(ZelImage_get(""));
	});
	EXPECT_EQ("", log);
}

TEST_F(ImageGet, FetchesAndDecodesOverHttps)
{
	std::vector<unsigned char> rgb = reference();
	Loaded rgba(server_->url("/png-rgba")), jpeg(server_->url("/jpeg"));
	ASSERT_TRUE(rgba.image) << rgba.log;
	ASSERT_TRUE(jpeg.image) << jpeg.log;
	EXPECT_TRUE(gltest::bytesNear(rgba.pixels(), premultiplied(rgb), 1));
	EXPECT_TRUE(gltest::bytesNear(jpeg.pixels(), Loaded(file("jpeg")).pixels(), 0));
	EXPECT_EQ(1.f, jpeg.image->scaleFactor);

	Loaded scaled(server_->url("/photo@2x.png"));
	ASSERT_TRUE(scaled.image) << scaled.log;
	EXPECT_EQ(2.f, scaled.image->scaleFactor);

	// A 404 page is data, but no image.
	Loaded missing(server_->url("/missing.png"));
	EXPECT_FALSE(missing.image);
	EXPECT_NE(std::string::npos, missing.log.find("/missing.png': Couldn't determine image type.")) << missing.log;
}

TEST_F(ImageGet, ReadsTheScaleFactorOfHttpAndFileUrls)
{
	struct Case
	{
		const char *url;
		float scale;
	} cases[] = {
		{"https://example.com/photo@2x.png", 2},
		{"https://example.com/photo%403x.png", 3},
		{"https://example.com/a/photo@9x.jpeg?size=large#top", 9},
		{"https://example.com/photo@10x.png", 1}, // one digit only
		{"https://example.com/photo@0x.png", 1},
		{"https://example.com/photo@2.png", 1},
		{"https://example.com/photo@2x", 1}, // no extension
		{"https://example.com", 1},
		{"/tmp/photo@2x.png", 2},
		{"file:///tmp/photo%404x.png", 4},
		{"file:///tmp/photo%2540%404x.png", 4},
		{"relative/photo@3x.png", 3},
		{"/tmp/photo.png", 1},
		{"", 1},
		{nullptr, 1},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.scale, ZelImage_getScaleFactor(c.url)) << (c.url ? c.url : "(null)");

	Loaded scaled(file("photo@2x.png"));
	ASSERT_TRUE(scaled.image) << scaled.log;
	EXPECT_EQ(2.f, scaled.image->scaleFactor);
}

// An upload that GL refuses gives null, the pixels and the file freed once (AddressSanitizer
// sees a second free), and nothing written to an image that was never made.
TEST_F(ImageGet, GivesNullForAnUploadGlRefuses)
{
	GLint maximum = 0;
	{
		ZelGlContext context = ZelGlContext_use();
		glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
		ZelGlContext_disuse(context);
	}
	ASSERT_GT(maximum, 0);
	zelkit::TempFolder folder;

	// A size FreeImage reads from the header alone is refused before the pixels are decoded.
	std::string wide = folder.file("wide.png");
	zelkit::makeImage(wide, "png-grey", maximum + 1, 1);
	Loaded early(wide);
	EXPECT_FALSE(early.image);
	EXPECT_NE(std::string::npos, early.log.find("': The image is larger than GL allows")) << early.log;

	// FreeImage reads no SGI size without the pixels: decoded, then refused by the texture pool.
	std::string header(512, '\0');
	const unsigned char fields[] = {0x01, 0xda, 0, 1, 0, 2, uint8_t((maximum + 1) >> 8), uint8_t(maximum + 1), 0, 1, 0, 1};
	header.replace(0, sizeof fields, reinterpret_cast<const char *>(fields), sizeof fields);
	header[19] = char(255); // the largest pixel value
	zelkit::writeFile(folder.file("wide.sgi"), header + std::string(maximum + 1, '\x80'));
	Loaded late(folder.file("wide.sgi"));
	EXPECT_FALSE(late.image);
	EXPECT_NE(std::string::npos, late.log.find("larger than GL allows")) << late.log;

	// A layout GL has no format for: a CMYK bitmap is handed on as it is, and GL refuses it.
	FIBITMAP *cmyk = FreeImage_Allocate(4, 4, 32);
	FreeImage_GetICCProfile(cmyk)->flags |= FIICC_COLOR_IS_CMYK;
	ASSERT_EQ(FIC_CMYK, FreeImage_GetColorType(cmyk));
	zel::DecodedImage decoded = zel::convertImage(cmyk, "cmyk");
	ASSERT_EQ(cmyk, decoded.bitmap);
	EXPECT_EQ(0u, decoded.glFormat);
	gltest::ExpectGlErrors expected;
	logOf([&] { EXPECT_FALSE(zel::uploadImage(decoded, malloc(16))); });
}

// A Sun raster's header of 32 bytes: the magic number, then width, height, depth, data length,
// type, colour map type and colour map length, all big endian.
std::string rasterHeader(uint32_t width, uint32_t height, uint32_t depth, uint32_t mapLength)
{
	std::string header;
	for (uint32_t field : {0x59a66a95u, width, height, depth, 0u, 1u, mapLength ? 1u : 0u, mapLength})
		for (int shift = 24; shift >= 0; shift -= 8)
			header += char(field >> shift);
	return header;
}

// FreeImage's own encoding of a black bitmap of the test's size.
std::string encoded(FREE_IMAGE_FORMAT format)
{
	FIBITMAP *dib = FreeImage_Allocate(width, height, 24);
	FIMEMORY *memory = FreeImage_OpenMemory();
	EXPECT_TRUE(FreeImage_SaveToMemory(format, dib, memory));
	BYTE *data = nullptr;
	DWORD size = 0;
	FreeImage_AcquireMemory(memory, &data, &size);
	std::string bytes(reinterpret_cast<char *>(data), size);
	FreeImage_CloseMemory(memory);
	FreeImage_Unload(dib);
	return bytes;
}

// The bytes with a big-endian 32-bit field at offset replaced.
std::string with(std::string bytes, size_t offset, uint32_t field)
{
	for (int i = 0; i < 4; ++i)
		bytes.at(offset + i) = char(field >> (24 - 8 * i));
	return bytes;
}

// Portable maps, Sun rasters and JPEG 2000 files have their size read before FreeImage decodes them:
// it reads a map's number too long for an int as it wraps, into a bitmap smaller than the rows it
// writes (AddressSanitizer sees that), and allocates a raster's or a codestream's size, and a
// raster's colour map, as the header says.
TEST_F(ImageGet, ReadsTheSizeOfMapsRastersAndJpeg2000FilesBeforeDecoding)
{
	const std::string j2k = encoded(FIF_J2K), jp2 = encoded(FIF_JP2);
	const size_t codestream = jp2.find("jp2c") + 4; // the box FreeImage writes runs to the end
	ASSERT_NE(std::string::npos, codestream - 4);
	struct Case
	{
		std::string bytes;
		unsigned width, height; // 0: refused with the message
		const char *message;
	} cases[] = {
		{"P1\n# a comment\n5 3\n1 0 1 0 1\n0 1 0 1 0\n1 1 1 1 1\n", 5, 3},
		{"P4\n# one\n# two\n10\t2\n\xff\xc0\x81\x40", 10, 2},
		{"P2 3 2 15 0 5 15 1 2 3\n", 3, 2},
		{"P5\n2 2\n255\n\x10\x20\x30\x40", 2, 2},
		{"P6\n1 1\n255\n\x64\xc2\xde", 1, 1},
		{"P4\n" + std::string(66, '9') + "1 55\n\xa0$", 0, 0, "Failed to read image."},
		{"P4\n4294967297 1\n\xa0", 0, 0, "Failed to read image."},
		{"P5\n2 2147483648\n255\n", 0, 0, "Failed to read image."},
		{"P6\n2", 0, 0, "Failed to read image."},
		{"P6\n2 x\n", 0, 0, "Failed to read image."},
		// As FreeImage reads them: a comment ends at a line feed alone, a '#' just after a number is
		// none, and what is neither digit nor comment is passed over.
		{"P1\n# \r3 2\n9999 2\n", 0, 0, "The image is larger than GL allows (9999x2, at most 2048 a side)."},
		{"P1#\n9#M99999\n#\n2 1", 0, 0, "The image is larger than GL allows (9x99999, at most 2048 a side)."},
		{"P1 x5,3;1 0 1 0 1 0 1 0 1 0 1 1 1 1 1\n", 5, 3},
		{"P5\n3000 1\n255\n", 0, 0, "The image is larger than GL allows (3000x1, at most 2048 a side)."},
		{rasterHeader(2, 2, 24, 0) + std::string(12, '\x40'), 2, 2},
		{rasterHeader(2, 2, 8, 6) + std::string("\0\xff\0\xff\0\xff", 6) + std::string(4, '\x01'), 2, 2},
		{rasterHeader(0xffffffff, 3, 24, 0) + std::string(12, '\x40'), 0, 0, "The image is larger than GL allows"},
		{rasterHeader(255, 0x07000003, 24, 0) + std::string(12, '\x40'), 0, 0, "The image is larger than GL allows"},
		{rasterHeader(2, 2, 8, 0xfffffff0) + std::string(12, '\x40'), 0, 0, "Failed to read image."},
		{rasterHeader(2, 2, 24, 6) + std::string(18, '\x40'), 0, 0, "Failed to read image."},
		{rasterHeader(2, 2, 24, 0).substr(0, 31), 0, 0, "Failed to read image."},
		{j2k, 64, 48},
		{with(j2k, 8, 0x100000), 0, 0, "The image is larger than GL allows (1048576x48, at most 2048 a side)."},
		{with(j2k, 16, 64), 0, 0, "Failed to read image."},
		{j2k.substr(0, 41), 0, 0, "Failed to read image."},
		{jp2, 64, 48},
		{with(jp2, codestream + 12, 0x30000), 0, 0, "The image is larger than GL allows (64x196608, at most 2048 a side)."},
		{with(jp2, codestream - 4, 0x6a703278), 0, 0, "Failed to read image."},
		{with(jp2, 12, 0xffff), 0, 0, "Failed to read image."}, // the file type box past the end
	};
	for (const Case &c : cases)
	{
		zel::DecodedImage decoded;
		std::string log = logOf([&] { decoded = zel::decodeImage(c.bytes.data(), c.bytes.size(), "map", 2048); });
		EXPECT_EQ(c.width, FreeImage_GetWidth(decoded.bitmap)) << c.bytes << log;
		EXPECT_EQ(c.height, FreeImage_GetHeight(decoded.bitmap)) << c.bytes << log;
		if (c.message)
		{
			EXPECT_NE(std::string::npos, log.find(std::string("Error: 'map': ") + c.message)) << log;
		}
		FreeImage_Unload(decoded.bitmap);
	}
}

TEST_F(ImageGet, LogsFreeImagesMessagesWithTheFormat)
{
	std::string log = logOf([] {
		FreeImageErrorHandler(FIF_PNG, "bad chunk");
		FreeImageErrorHandler(FIF_UNKNOWN, "no format");
	});
	EXPECT_NE(std::string::npos, log.find("Error: bad chunk (PNG format)")) << log;
	EXPECT_NE(std::string::npos, log.find("Error: no format")) << log;
}
