/* GPU images: uploads and the ownership of the caller's buffer, read-back per format, copies,
 * wrap modes, comparison and the JSON forms. */
#include "tests/image/gl_test.h"

#include "type/image.h"
#include "type/list/list.h"

#include "platform/heap/ZelHeap.h"

#include <cmath>
#include <string>

using gltest::bytesNear;
using gltest::makeBgra;
using gltest::OwnedBuffer;
using gltest::readBgra;

namespace
{
// 3x2 BGRA, rows bottom up: every byte different, alphas opaque enough to survive any copy.
const std::vector<unsigned char> pattern = {
	0x10, 0x20, 0x30, 0xff, 0x40, 0x50, 0x60, 0xff, 0x70, 0x80, 0x90, 0xff,
	0x01, 0x02, 0x03, 0xff, 0xa0, 0xb0, 0xc0, 0xff, 0xd0, 0xe0, 0xf0, 0xff,
};

// Reverses the order of whole rows and leaves the bytes within a row alone, which is what a
// vertical flip does to tightly packed 4-byte pixels. `width` must not be 0. With width 3 a row is
// 12 bytes, so the 24-byte pattern has two rows and bytes 12 to 23 come out first.
std::vector<unsigned char> swapRows(const std::vector<unsigned char> &bgra, size_t width)
{
	size_t row = width * 4, rows = bgra.size() / row;
	std::vector<unsigned char> flipped;
	// The index is unsigned, so it is compared before it is decremented: with two rows the body
	// sees 1, then 0, and the loop ends without using a wrapped value.
	for (size_t r = rows; r-- > 0;)
		flipped.insert(flipped.end(), bgra.begin() + r * row, bgra.begin() + (r + 1) * row);
	return flipped;
}

// Asks GL which format level 0 is really stored in, so that a test can hold it against the format
// the image structure claims. GL calls are made only between use and disuse, and the binding goes
// back to 0 before the context is given up.
GLint textureInternalFormat(ZelImage image)
{
	ZelGlContext context = ZelGlContext_use();
	GLint format = 0;
	glBindTexture(image->glTextureTarget, image->glTextureId);
	glGetTexLevelParameteriv(image->glTextureTarget, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
	glBindTexture(image->glTextureTarget, 0);
	ZelGlContext_disuse(context);
	return format;
}
} // namespace

// Tight rows come first, where the image can hand out the caller's own pointer, then rows with
// padding, where it cannot. In both halves the count of frees shows when the image lets go of the
// buffer.
TEST(ImageUpload, BgraPatternRoundTripsAndTheCallersBufferComesBack)
{
	OwnedBuffer owned(pattern);
	ZelImage image = ZelImage_makeFromBuffer(owned.pixels, GL_BGRA, 3, 2, ZelImageColorDepth_8bpc,
											 OwnedBuffer::free, &owned);
	ASSERT_TRUE(image);
	ZelImage_retain(image);
	EXPECT_EQ(image->glInternalFormat, (uint32_t)GL_RGBA);
	EXPECT_EQ(image->glTextureTarget, (uint64_t)GL_TEXTURE_2D);
	EXPECT_EQ(image->scaleFactor, 1);
	// The same address means that no copy was made, so this pointer is good only as long as the
	// image holds the buffer.
	EXPECT_EQ(ZelImage_getBuffer(image, GL_BGRA), owned.pixels);

	// Another format is read back from the texture, once.
	const unsigned char *rgba = ZelImage_getBuffer(image, GL_RGBA);
	ASSERT_TRUE(rgba);
	// An equal address on the second request shows that the first read-back was kept. The test
	// does not free it.
	EXPECT_EQ(ZelImage_getBuffer(image, GL_RGBA), rgba);
	// Blue and red trade places between the layouts: the first pixel, 10 20 30 ff in BGRA, has to
	// read 30 20 10 ff in RGBA.
	for (size_t i = 0; i < pattern.size(); i += 4)
	{
		EXPECT_EQ(rgba[i], pattern[i + 2]) << i;
		EXPECT_EQ(rgba[i + 1], pattern[i + 1]) << i;
		EXPECT_EQ(rgba[i + 2], pattern[i]) << i;
		EXPECT_EQ(rgba[i + 3], pattern[i + 3]) << i;
	}
	// Reading in another format must not end the hold on the caller's buffer: the callback runs at
	// the release, and once.
	EXPECT_EQ(owned.frees, 0);
	ZelImage_release(image);
	EXPECT_EQ(owned.frees, 1);

	// Padded rows are no tight copy: the BGRA copy is read back.
	std::vector<unsigned char> padded;
	// Each 12-byte row gets 4 filler bytes, which makes the stride of 16 passed below. The pattern
	// has no 0xee in it, so filler taken for pixels would show up as a mismatch.
	for (size_t row = 0; row < 2; ++row)
	{
		padded.insert(padded.end(), pattern.begin() + row * 12, pattern.begin() + row * 12 + 12);
		padded.insert(padded.end(), 4, 0xee);
	}
	OwnedBuffer strided(padded);
	image = ZelImage_makeFromBufferWithStride(strided.pixels, GL_BGRA, 3, 2, 16, ZelImageColorDepth_8bpc,
											  OwnedBuffer::free, &strided);
	ZelImage_retain(image);
	EXPECT_NE(ZelImage_getBuffer(image, GL_BGRA), strided.pixels);
	EXPECT_TRUE(bytesNear(readBgra(image), pattern, 0));
	ZelImage_release(image);
	EXPECT_EQ(strided.frees, 1);
}

// Each case lays out known pixels with 0xee in the gaps, uploads them with the stride under test
// and expects the same pixels back as tight, opaque BGRA.
TEST(ImageUpload, BgrRowsPaddedToFourBytesOrGivenAsAStride)
{
	struct Case
	{
		uint64_t width, height, bytesPerRow;
	} cases[] = {
		{2, 3, 0},  // 6 bytes of pixels per row, padded to 8 as GL's default alignment reads them
		{3, 2, 12}, // a stride of whole pixels that is a multiple of 4
		{1, 3, 6},  // a stride that is not: read at alignment 1
		{1, 3, 3},  // tight rows of 3 bytes
	};
	for (const Case &c : cases)
	{
		// A stride of 0 asks for rows rounded up to a multiple of 4: width 2 has 6 bytes of
		// pixels, and (6 + 3) / 4 * 4 is 8. The test has to build its buffer that way itself,
		// while the 0 is passed on unchanged to the upload.
		uint64_t stride = c.bytesPerRow ? c.bytesPerRow : (c.width * 3 + 3) / 4 * 4;
		std::vector<unsigned char> bytes(stride * c.height, 0xee);
		std::vector<unsigned char> expected;
		for (uint64_t y = 0; y < c.height; ++y)
			for (uint64_t x = 0; x < c.width; ++x)
			{
				// The values depend on row and column, so a skewed or swapped row is noticed: x 1,
				// y 2 gives b 21, g 121 and r 179. The largest value is 200, so no pixel byte can
				// be mistaken for the filler, 238.
				unsigned char b = 10 * y + x, g = 100 + b, r = 200 - b;
				unsigned char *p = &bytes[y * stride + x * 3];
				p[0] = b, p[1] = g, p[2] = r;
				// BGR has no alpha of its own, so the read-back has to supply 0xff.
				expected.insert(expected.end(), {b, g, r, 0xff});
			}
		OwnedBuffer owned(bytes);
		ZelImage image = ZelImage_makeFromBufferWithStride(owned.pixels, GL_BGR, c.width, c.height, c.bytesPerRow,
														   ZelImageColorDepth_8bpc, OwnedBuffer::free, &owned);
		ASSERT_TRUE(image) << c.width << "x" << c.height << " / " << c.bytesPerRow;
		ZelImage_retain(image);
		EXPECT_EQ(image->glInternalFormat, (uint32_t)GL_RGB);
		EXPECT_TRUE(bytesNear(readBgra(image), expected, 0)) << c.width << "x" << c.height << " / " << c.bytesPerRow;
		ZelImage_release(image);
		EXPECT_EQ(owned.frees, 1);
	}
}

// The format is checked both in the image's field and in the texture, since the two could
// disagree. The colour depth and the pixels follow.
TEST(ImageUpload, LuminanceAndFloatBuffersGetTheirInternalFormats)
{
	struct Case
	{
		GLenum format;
		ZelImageColorDepth depth;
		GLenum internalFormat;
	} cases[] = {
		{GL_LUMINANCE, ZelImageColorDepth_8bpc, GL_LUMINANCE8},
		{GL_LUMINANCE, ZelImageColorDepth_32bpc, GL_LUMINANCE32F_ARB},
		{GL_RGBA, ZelImageColorDepth_16bpc, GL_RGBA16F_ARB},
		{GL_RGBA, ZelImageColorDepth_32bpc, GL_RGBA32F_ARB},
		{GL_BGRA, ZelImageColorDepth_32bpc, GL_RGBA32F_ARB}, // floats are no 8-bit BGRA copy
	};
	// Two pixels: grey 0.25 and white, opaque. GL reads luminance back as red, with alpha 1.
	const float levels[] = {0.25f, 1.f};
	for (const Case &c : cases)
	{
		bool luminance = c.format == GL_LUMINANCE;
		// The bytes are in BGRA order, and 0.25 * 255 is 63.75, which rounds to 64. For luminance
		// only the third byte, red, carries the level.
		const std::vector<unsigned char> expected =
			luminance ? std::vector<unsigned char>{0, 0, 64, 255, 0, 0, 255, 255}
					  : std::vector<unsigned char>{64, 64, 64, 255, 255, 255, 255, 255};
		std::vector<unsigned char> bytes;
		for (float level : levels)
		{
			// One byte a pixel for 8-bit luminance, otherwise floats: one for luminance, four for
			// RGBA with the last fixed at 1. The 16-bit case is fed 32-bit floats too, so the
			// depth tells how the texture stores the values and not how the caller's buffer is
			// laid out.
			if (c.depth == ZelImageColorDepth_8bpc)
				bytes.push_back(std::lround(level * 255));
			else
				for (int k = 0; k < (luminance ? 1 : 4); ++k)
				{
					float value = k == 3 ? 1.f : level;
					// The aliasing rules let the bytes of a float be read through unsigned char.
					// The `v + 4` below counts on a 4-byte float.
					auto *v = reinterpret_cast<unsigned char *>(&value);
					bytes.insert(bytes.end(), v, v + 4);
				}
		}
		OwnedBuffer owned(bytes);
		ZelImage image = ZelImage_makeFromBuffer(owned.pixels, c.format, 2, 1, c.depth, OwnedBuffer::free, &owned);
		ASSERT_TRUE(image);
		ZelImage_retain(image);
		EXPECT_EQ(image->glInternalFormat, c.internalFormat);
		EXPECT_EQ(textureInternalFormat(image), (GLint)c.internalFormat);
		EXPECT_EQ(ZelImage_getColorDepth(image), c.depth);
		EXPECT_TRUE(bytesNear(readBgra(image), expected, 1)) << std::hex << c.internalFormat;
		ZelImage_release(image);
	}
}

// Once a free callback is passed in, the buffer belongs to the call even when no image comes of
// it. The callback has to run exactly once, for null pixels too, and a caller that also freed the
// buffer after a null result would free it twice.
TEST(ImageUpload, EveryFailureAfterTheCallbackIsAcceptedFreesTheBuffer)
{
	// At 4 bytes a pixel, a stride of 10 leaves 2 bytes over, and a stride of 4 is less than the 8
	// bytes of a two-pixel row. The case of width 70000 has only 16 bytes behind it, so it relies
	// on the size being refused before any pixels are read.
	struct Case
	{
		const char *what;
		bool nullPixels;
		uint64_t width, height, bytesPerRow;
	} cases[] = {
		{"null pixels", true, 2, 2, 0},
		{"no width", false, 0, 2, 0},
		{"no height", false, 2, 0, 0},
		{"stride not of whole pixels", false, 2, 2, 10},
		{"stride shorter than a row", false, 2, 2, 4},
		{"too wide for a texture", false, 70000, 1, 0},
	};
	for (const Case &c : cases)
	{
		OwnedBuffer owned(std::vector<unsigned char>(16));
		void *pixels = c.nullPixels ? nullptr : owned.pixels;
		// In this case the allocation is never handed over, so the test frees it here and clears
		// the field to leave no dangling pointer. The callback is still expected to be counted
		// once.
		if (c.nullPixels)
			free(owned.pixels), owned.pixels = nullptr;
		EXPECT_FALSE(ZelImage_makeFromBufferWithStride(pixels, GL_BGRA, c.width, c.height, c.bytesPerRow,
													   ZelImageColorDepth_8bpc, OwnedBuffer::free, &owned))
			<< c.what;
		EXPECT_EQ(owned.frees, 1) << c.what;
	}
}

// Without a callback the call does not take the buffer over: the vector keeps its bytes and frees
// them itself at the end of the test.
TEST(ImageUpload, WithoutAFreeCallbackNothingIsMadeAndTheWarningComesOnce)
{
	std::vector<unsigned char> bytes(16);
	// One capture spans both calls, so a single log can show that the warning came once and not
	// twice.
	testing::internal::CaptureStderr();
	EXPECT_FALSE(ZelImage_makeFromBuffer(bytes.data(), GL_BGRA, 2, 2, ZelImageColorDepth_8bpc, nullptr, nullptr));
	EXPECT_FALSE(ZelImage_makeFromBuffer(bytes.data(), GL_BGRA, 2, 2, ZelImageColorDepth_8bpc, nullptr, nullptr));
	std::string log = testing::internal::GetCapturedStderr();
	// Once per process: a repeated run of this test logs nothing.
	static bool firstRun = true;
	size_t first = log.find("now take ownership of `pixels`");
	EXPECT_EQ(first != std::string::npos, firstRun) << log;
	// When the warning is absent, `first` is npos and adding 1 wraps it to 0. The search then
	// covers the whole log again and still finds nothing, so the check holds on repeated runs too.
	EXPECT_EQ(log.find("now take ownership of `pixels`", first + 1), std::string::npos) << log;
	firstRun = false;
}

TEST(ImageReadback, PixelsThatSpellAnyPatternAreData)
{
	// A texel whose RGBA bytes are "Zel\0", and a one-byte luminance image.
	ZelImage spelled = makeBgra({'l', 'e', 'Z', 0}, 1, 1);
	// The pixel was given as BGRA, so 'l', 'e', 'Z' comes back as 'Z', 'e', 'l' in RGBA. The alpha
	// of 0 matches the terminator of the literal, which is the fourth byte compared.
	const unsigned char *rgba = ZelImage_getBuffer(spelled, GL_RGBA);
	ASSERT_TRUE(rgba);
	EXPECT_EQ(memcmp(rgba, "Zel", 4), 0);
	ZelImage_release(spelled);

	ZelImage grey = makeBgra({9, 9, 9, 255}, 1, 1);
	const unsigned char *luminance = ZelImage_getBuffer(grey, GL_LUMINANCE);
	ASSERT_TRUE(luminance);
	// The answer is 9 and not 27: the three channels are not added up.
	EXPECT_EQ(luminance[0], 9);
	ZelImage_release(grey);
}

// Rows of 3 and 6 bytes are not multiples of 4, GL's default pack alignment. With that alignment
// three luminance rows would take 4 + 4 + 3 = 11 bytes of a 9-byte image. Each pixel's grey is its
// own index, so any shift from the second row on is caught.
TEST(ImageReadback, OddRowsOfOneAndTwoBytesStayInsideTheBuffer)
{
	std::vector<unsigned char> bgra;
	for (int i = 0; i < 3 * 3; ++i)
		bgra.insert(bgra.end(), {(unsigned char)i, (unsigned char)i, (unsigned char)i, 255});
	ZelImage image = makeBgra(bgra, 3, 3);
	const unsigned char *luminance = ZelImage_getBuffer(image, GL_LUMINANCE);
	ASSERT_TRUE(luminance);
	for (int i = 0; i < 9; ++i)
		EXPECT_EQ(luminance[i], i);
	const unsigned char *pairs = ZelImage_getBuffer(image, GL_LUMINANCE_ALPHA);
	ASSERT_TRUE(pairs);
	// The last of nine pixels, at two bytes each: luminance at 16, alpha at 17.
	EXPECT_EQ(pairs[2 * 8], 8);
	EXPECT_EQ(pairs[2 * 8 + 1], 255);
	ZelImage_release(image);
}

TEST(ImageReadback, UnknownFormatsAndGlErrorsGiveNullAndCacheNothing)
{
	ZelImage image = makeBgra(pattern, 3, 2);
	EXPECT_FALSE(ZelImage_getBuffer(image, GL_RGB));
	EXPECT_FALSE(ZelImage_getBuffer(nullptr, GL_BGRA));
	ZelImage_release(image);

	// A depth texture that claims to hold colour: GL refuses to read it as BGRA.
	ZelGlContext context = ZelGlContext_use();
	GLuint texture;
	glGenTextures(1, &texture);
	glBindTexture(GL_TEXTURE_2D, texture);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, 2, 2, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
	glBindTexture(GL_TEXTURE_2D, 0);
	ZelGlContext_disuse(context);
	// The label says GL_RGBA while the storage is depth. ZelImage_deleteImage is handed over as
	// the free callback, so the test does not delete the texture itself.
	ZelImage liar = ZelImage_makeClientOwned(texture, GL_RGBA, 2, 2, ZelImage_deleteImage, nullptr);
	ZelImage_retain(liar);
	{
		// The guard has to enclose both reads, since the errors are raised there. Two errors for
		// two calls are the proof that the second call went to GL again.
		gltest::ExpectGlErrors expected;
		EXPECT_FALSE(ZelImage_getBuffer(liar, GL_BGRA));
		EXPECT_FALSE(ZelImage_getBuffer(liar, GL_BGRA)); // tried again, not cached
		EXPECT_EQ(expected.seen(), 2);
	}
	// A read that fits the storage still works, so the failures before it left the image usable.
	EXPECT_TRUE(ZelImage_getBuffer(liar, GL_DEPTH_COMPONENT16));
	ZelImage_release(liar);
}

TEST(ImageRendered, ColourImageIsPremultiplied)
{
	ZelImage image = ZelImage_makeColorImage(ZelColor_makeWithRGBA(1, 0, 0, 0.5), 4, 2);
	ASSERT_TRUE(image);
	ZelImage_retain(image);
	EXPECT_EQ(image->glInternalFormat, (uint32_t)GL_RGBA);
	std::vector<unsigned char> expected;
	// Alpha 0.5 scales the red of 1 down to 0.5, and 0.5 * 255 is 127.5, so red and alpha both
	// land next to 128. The tolerance of 1 lets 127 pass.
	for (int i = 0; i < 8; ++i)
		expected.insert(expected.end(), {0, 0, 128, 128});
	EXPECT_TRUE(bytesNear(readBgra(image), expected, 1));
	EXPECT_FALSE(ZelImage_isEmpty(image));
	ZelImage_release(image);

	// White at alpha 0 becomes all zeros once it is premultiplied, and the image counts as empty
	// although it has a size and a texture.
	ZelImage clear = ZelImage_makeColorImage(ZelColor_makeWithRGBA(1, 1, 1, 0), 2, 2);
	ZelImage_retain(clear);
	EXPECT_TRUE(ZelImage_isEmpty(clear));
	ZelImage_release(clear);
	EXPECT_FALSE(ZelImage_makeColorImage(ZelColor_makeWithRGBA(1, 1, 1, 1), 0, 2));
}

TEST(ImageRendered, CopiesFlippedOrNotAndThroughARectangleTexture)
{
	ZelImage original = makeBgra(pattern, 3, 2);

	ZelImage copy = ZelImage_makeCopy(original, false);
	ZelImage_retain(copy);
	ASSERT_TRUE(copy);
	// A copy has to have a texture of its own, otherwise the comparisons after it would hold for
	// any image compared with itself.
	EXPECT_NE(copy->glTextureId, original->glTextureId);
	EXPECT_TRUE(bytesNear(readBgra(copy), pattern, 0));
	EXPECT_TRUE(ZelImage_areEqual(copy, original));

	ZelImage flipped = ZelImage_makeCopy(original, true);
	ZelImage_retain(flipped);
	EXPECT_TRUE(bytesNear(readBgra(flipped), swapRows(pattern, 3), 0));

	ZelImage rectangle = ZelImage_makeGlTextureRectangleCopy(original);
	ASSERT_TRUE(rectangle);
	ZelImage_retain(rectangle);
	EXPECT_EQ(rectangle->glTextureTarget, (uint64_t)GL_TEXTURE_RECTANGLE);
	EXPECT_EQ(rectangle->pixelsWide, 3u);
	EXPECT_TRUE(bytesNear(readBgra(rectangle), pattern, 0));

	// Rectangle textures are sampled in pixels and 2D textures from 0 to 1, so flipping out of a
	// rectangle checks that the flip uses the right range. The result is an ordinary 2D texture
	// again.
	ZelImage fromRectangle = ZelImage_makeCopy(rectangle, true);
	ZelImage_retain(fromRectangle);
	EXPECT_EQ(fromRectangle->glTextureTarget, (uint64_t)GL_TEXTURE_2D);
	EXPECT_TRUE(bytesNear(readBgra(fromRectangle), swapRows(pattern, 3), 0));

	// The rectangle texture is the image's own: deleted with it.
	GLuint rectangleTexture = rectangle->glTextureId;
	ZelImage_release(rectangle);
	ZelGlContext context = ZelGlContext_use();
	EXPECT_FALSE(glIsTexture(rectangleTexture));
	ZelGlContext_disuse(context);

	// The rectangle is left out because it has already been released above.
	for (ZelImage image : {original, copy, flipped, fromRectangle})
		ZelImage_release(image);
	EXPECT_FALSE(ZelImage_makeCopy(nullptr, false));
	EXPECT_FALSE(ZelImage_makeGlTextureRectangleCopy(nullptr));
}

TEST(ImageRendered, CopyKeepsTheColourDepth)
{
	std::vector<unsigned char> bytes;
	// 0.5, 0.25 and 1 are exact as half floats, so storing them at 16 bits loses nothing and a
	// difference in the copy would come from the copying.
	for (float value : {0.5f, 0.25f, 1.f, 1.f})
	{
		auto *v = reinterpret_cast<unsigned char *>(&value);
		bytes.insert(bytes.end(), v, v + 4);
	}
	OwnedBuffer owned(bytes);
	ZelImage image = ZelImage_makeFromBuffer(owned.pixels, GL_RGBA, 1, 1, ZelImageColorDepth_16bpc, OwnedBuffer::free,
											 &owned);
	ZelImage_retain(image);
	ZelImage copy = ZelImage_makeCopy(image, false);
	ASSERT_TRUE(copy);
	ZelImage_retain(copy);
	EXPECT_EQ(copy->glInternalFormat, (uint32_t)GL_RGBA16F_ARB);
	EXPECT_TRUE(ZelImage_areEqualWithinTolerance(copy, image, 1));
	ZelImage_release(copy);
	ZelImage_release(image);
}

TEST(ImageWrapMode, SetAndReadBackButRectanglesNeverRepeat)
{
	ZelImage image = makeBgra(pattern, 3, 2);
	for (ZelImageWrapMode mode : {ZelImageWrapMode_Repeat, ZelImageWrapMode_Mirror, ZelImageWrapMode_Clamp,
								  ZelImageWrapMode_None})
	{
		ZelImage_setWrapMode(image, mode);
		EXPECT_EQ(ZelImage_getWrapMode(image), mode);
	}
	ZelImage rectangle = ZelImage_makeGlTextureRectangleCopy(image);
	ZelImage_retain(rectangle);
	// Clamp is set first to give the two refused modes something to leave in place. GL does not
	// allow repeating modes on rectangle textures, so the later requests have to be ignored.
	ZelImage_setWrapMode(rectangle, ZelImageWrapMode_Clamp);
	ZelImage_setWrapMode(rectangle, ZelImageWrapMode_Repeat);
	ZelImage_setWrapMode(rectangle, ZelImageWrapMode_Mirror);
	EXPECT_EQ(ZelImage_getWrapMode(rectangle), ZelImageWrapMode_Clamp);
	// A null image is accepted by both: setting does nothing, and reading gives None.
	ZelImage_setWrapMode(nullptr, ZelImageWrapMode_Repeat);
	EXPECT_EQ(ZelImage_getWrapMode(nullptr), ZelImageWrapMode_None);
	ZelImage_release(rectangle);
	ZelImage_release(image);
}

TEST(ImageCompare, ToleranceAndOneChannelAgainstFour)
{
	ZelImage grey = makeBgra({50, 50, 50, 255, 200, 200, 200, 255}, 2, 1);
	ZelImage nearlyGrey = makeBgra({50, 52, 50, 255, 200, 200, 200, 255}, 2, 1);
	ZelImage tinted = makeBgra({50, 50, 60, 255, 200, 200, 200, 255}, 2, 1);
	ZelImage wide = makeBgra({50, 50, 50, 255, 200, 200, 200, 255, 0, 0, 0, 0}, 3, 1);
	OwnedBuffer owned({50, 200});
	ZelImage luminance = ZelImage_makeFromBuffer(owned.pixels, GL_LUMINANCE, 2, 1, ZelImageColorDepth_8bpc,
												 OwnedBuffer::free, &owned);
	ZelImage_retain(luminance);
	// A second image around the texture of `grey`, for the case of two different images that share
	// one texture.
	ZelImage sameTexture = ZelImage_make(grey->glTextureId, grey->glInternalFormat, 2, 1);
	ZelImage_retain(sameTexture);

	// The tolerance is inclusive: `nearlyGrey` is off by 2 in green, so 1 fails and 2 passes.
	// Against luminance the colour channels are held to the single level: `tinted` is off by 10 in
	// red, so 9 fails and 10 passes. Unequal sizes, or one null image, differ even at 255, while
	// two nulls are equal.
	struct Case
	{
		ZelImage a, b;
		unsigned char tolerance;
		bool equal;
	} cases[] = {
		{grey, nearlyGrey, 1, false},
		{grey, nearlyGrey, 2, true},
		{nearlyGrey, grey, 2, true},
		{grey, wide, 255, false},
		{grey, nullptr, 255, false},
		{nullptr, nullptr, 0, true},
		{grey, sameTexture, 0, true},
		{luminance, grey, 0, true},
		{grey, luminance, 0, true},
		{luminance, tinted, 9, false},
		{tinted, luminance, 10, true},
		{luminance, nearlyGrey, 1, false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelImage_areEqualWithinTolerance(c.a, c.b, c.tolerance), c.equal)
			<< (c.a ? c.a->glInternalFormat : 0) << " vs " << (c.b ? c.b->glInternalFormat : 0) << " within "
			<< int(c.tolerance);
	for (ZelImage image : {grey, nearlyGrey, tinted, wide, luminance, sameTexture})
		ZelImage_release(image);
}

TEST(ImageQueries, ZeroSizesColourDepthsAndRectangle)
{
	// The id 1 need not name a texture here: a side of 0 or a missing free callback is enough to
	// get null.
	EXPECT_FALSE(ZelImage_make(1, GL_RGBA, 0, 4));
	EXPECT_FALSE(ZelImage_make(1, GL_RGBA, 4, 0));
	EXPECT_FALSE(ZelImage_makeClientOwned(1, GL_RGBA, 4, 4, nullptr, nullptr));
	EXPECT_FALSE(ZelImage_makeClientOwnedGlTextureRectangle(1, GL_RGBA, 0, 4, ZelImage_deleteImage, nullptr));
	EXPECT_FALSE(ZelImage_isPopulated(nullptr));
	EXPECT_TRUE(ZelImage_isEmpty(nullptr));

	ZelImage image = makeBgra(std::vector<unsigned char>(4 * 4 * 2), 4, 2);
	EXPECT_TRUE(ZelImage_isPopulated(image));
	// In these coordinates the image is 2 units wide around the origin and its height keeps the
	// aspect: 2 * 2 / 4 = 1.
	ZelRectangle rectangle = ZelImage_getRectangle(image);
	EXPECT_EQ(rectangle.center.x, 0);
	EXPECT_EQ(rectangle.center.y, 0);
	EXPECT_EQ(rectangle.size.x, 2);
	EXPECT_EQ(rectangle.size.y, 1);
	const struct
	{
		uint32_t internalFormat;
		ZelImageColorDepth depth;
	} depths[] = {
		{GL_LUMINANCE8, ZelImageColorDepth_8bpc},      {GL_RGBA8, ZelImageColorDepth_8bpc},
		{GL_DEPTH_COMPONENT, ZelImageColorDepth_16bpc}, {GL_RGBA16F_ARB, ZelImageColorDepth_16bpc},
		{GL_LUMINANCE32F_ARB, ZelImageColorDepth_32bpc}, {GL_RGBA32F_ARB, ZelImageColorDepth_32bpc},
		{GL_R8, ZelImageColorDepth_8bpc}, // unknown: logged, 8 bits
	};
	// The loop overwrites the field to test the mapping alone, and the texture stays as it is. The
	// real format is put back so that the image describes its texture correctly when it is
	// released.
	uint32_t real = image->glInternalFormat;
	for (const auto &d : depths)
	{
		image->glInternalFormat = d.internalFormat;
		EXPECT_EQ(ZelImage_getColorDepth(image), d.depth) << std::hex << d.internalFormat;
	}
	image->glInternalFormat = real;
	EXPECT_EQ(ZelImage_getColorDepth(nullptr), ZelImageColorDepth_8bpc);
	ZelImage_release(image);
}

TEST(ImageJson, AddressesNameOnlyLiveImages)
{
	ZelImage image = makeBgra(pattern, 3, 2);
	char *text = ZelImage_getString(image);
	EXPECT_EQ(std::string(text), "{\"pointer\":" + std::to_string(reinterpret_cast<intptr_t>(image)) + "}");
	// Parsing gives back the same image, not a copy of it.
	EXPECT_EQ(ZelImage_makeFromString(text), image);

	// An address that is no image, and one whose image is gone.
	static _ZelImage lookalike = *image;
	// The lookalike has the same contents as a live image, so only its address can give it away.
	char *stranger = ZelImage_getString(&lookalike);
	EXPECT_FALSE(ZelImage_makeFromString(stranger));
	ZelImage_release(image);
	// The text holds the address merely as digits and outlives the image. The address has to be
	// looked up among the live images, because following it would read freed memory.
	EXPECT_FALSE(ZelImage_makeFromString(text));
	free(stranger);
	free(text);

	// Even for a null image the string is allocated, and the caller frees it.
	char *null = ZelImage_getString(nullptr);
	EXPECT_STREQ(null, "null");
	free(null);
	EXPECT_FALSE(ZelImage_makeFromString("null"));
	EXPECT_FALSE(ZelImage_makeFromString("{\"pixelsWide\":0,\"pixelsHigh\":5,\"color\":{\"r\":1,\"g\":0,\"b\":0,\"a\":1}}"));

	// With a size and a colour in place of an address, parsing makes a new image, premultiplied
	// like any colour image.
	ZelImage red = ZelImage_makeFromString(
		"{\"pixelsWide\":4,\"pixelsHigh\":2,\"color\":{\"r\":1,\"g\":0,\"b\":0,\"a\":0.5}}");
	ASSERT_TRUE(red);
	ZelImage_retain(red);
	EXPECT_EQ(red->pixelsWide, 4u);
	EXPECT_EQ(red->scaleFactor, 1);
	std::vector<unsigned char> expected;
	for (int i = 0; i < 8; ++i)
		expected.insert(expected.end(), {0, 0, 128, 128});
	EXPECT_TRUE(bytesNear(readBgra(red), expected, 1));
	ZelImage_release(red);
}

TEST(ImageJson, Summary)
{
	char *none = ZelImage_getSummary(nullptr);
	EXPECT_STREQ(none, "(no image)");
	free(none);
	ZelImage image = makeBgra(pattern, 3, 2);
	char *summary = ZelImage_getSummary(image);
	// The texture ID differs from run to run, so it is spliced into the otherwise fixed text.
	EXPECT_EQ(std::string(summary), "GL Texture (ID " + std::to_string(image->glTextureId) +
										")<br>Size: 3x2 pixels<br>Scale Factor: 1x<br>Type: RGBA, each channel "
										"stored as 8-bit unsigned integer (GL_RGBA)");
	free(summary);
	ZelImage_release(image);
}

TEST(ImageList, HoldsAReferenceOnEachImage)
{
	ZelImage image = makeBgra(pattern, 3, 2);
	ZelList_ZelImage list = ZelListCreate_ZelImage();
	ZelRetain(list);
	ZelListAppendValue_ZelImage(list, image);
	// Null is a valid item: it takes a place in the list and is written as null.
	ZelListAppendValue_ZelImage(list, nullptr);
	ZelImage_release(image); // the list's reference keeps it
	// List indexes start at 1.
	EXPECT_EQ(ZelListGetValue_ZelImage(list, 1)->pixelsWide, 3u);
	char *text = ZelList_ZelImage_getString(list);
	EXPECT_EQ(std::string(text), "[{\"pointer\":" + std::to_string(reinterpret_cast<intptr_t>(image)) + "},null]");
	// The text names the image by address, so the first list has to be alive here to keep the
	// image live while it is parsed.
	ZelList_ZelImage copy = ZelList_ZelImage_makeFromString(text);
	ZelRetain(copy);
	EXPECT_EQ(ZelListGetValue_ZelImage(copy, 1), image);
	free(text);
	ZelRelease(copy);
	ZelRelease(list);
}
