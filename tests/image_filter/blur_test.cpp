/* Blur weights for each kernel, and blurs: growth into a margin, uniform images left uniform by
 * every variant, direction, wrap mode and colour depth kept, rectangle inputs handled. */
#include "tests/image/gl_test.h"

#include "library/image_blur.h"
#include "platform/heap/ZelHeap.h"

#include <cmath>

using gltest::bytesNear;
using gltest::makeBgra;
using gltest::readBgra;

namespace
{
/* The weights as the GPU holds them (half floats), read back as floats. */
std::vector<float> readWeights(ZelImage weights)
{
	// There is one weight per texel in a single row, so the width is the number of weights.
	std::vector<float> values(weights->pixelsWide);
	ZelGlContext context = ZelGlContext_use();
	glBindTexture(GL_TEXTURE_2D, weights->glTextureId);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	// Luminance is read back through the red channel, which gives one float for each weight.
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_FLOAT, values.data());
	// The pack alignment belongs to the context and not to this read, so it goes back to GL's
	// default of 4 before the context is given up.
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glBindTexture(GL_TEXTURE_2D, 0);
	ZelGlContext_disuse(context);
	return values;
}

// Repeats one 4-byte pixel; `count` is in pixels, so 100 * 100 gives 40000 bytes.
std::vector<unsigned char> solid(std::initializer_list<unsigned char> bgra, int count)
{
	std::vector<unsigned char> out;
	for (int i = 0; i < count; ++i)
		out.insert(out.end(), bgra);
	return out;
}

// Gives each test a blur object of its own, held until the test body is over. A fatal failure in
// SetUp keeps googletest from running the body, so the tests can use `blur` without checking it.
class Blur : public testing::Test
{
protected:
	void SetUp() override
	{
		blur = ZelImageBlur_make();
		ASSERT_TRUE(blur);
		ZelRetain(blur);
	}
	void TearDown() override { ZelRelease(blur); }
	ZelImageBlur blur = nullptr;
};
} // namespace

TEST(BlurWeights, EachKernelGivesItsWeights)
{
	// The linear kernel falls by 1/15 a step. Radius 10 gives 15 weights, and the last is 1/15
	// because the 0 that would follow is not stored.
	std::vector<float> linear10;
	for (int i = 0; i < 15; ++i)
		linear10.push_back(1 - i / 15.f);
	// Only one side of a kernel is stored, centre first. For a box of radius 2.5 that is 1 for the
	// centre and for offsets 1 and 2, then the half left over for offset 3. Box and disc weights
	// are not scaled to add up to 1.
	const struct
	{
		ZelBlurKernel kernel;
		double radius;
		std::vector<float> expected;
	} cases[] = {
		{ZelBlurKernel_Gaussian, 1, {0.59534f, 0.19612f, 0.00619f, 0.00002f}}, // to 5 decimals
		// The centre's share is already below the cut-off: one weight, kept as it is.
		{ZelBlurKernel_Gaussian, 10000, {6.65e-5f}},
		{ZelBlurKernel_Box, 2.5, {1, 1, 1, 0.5f}},
		{ZelBlurKernel_Box, 3, {1, 1, 1, 1}},
		{ZelBlurKernel_Disc, 2.5, {1, 1, 1, 0.5f}},
		{ZelBlurKernel_Linear, 10, linear10},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "kernel " << c.kernel << " radius " << c.radius);
		ZelImage weights = ZelImageBlur_calculateWeights(c.kernel, c.radius);
		ASSERT_TRUE(weights);
		ZelImage_retain(weights);
		EXPECT_EQ(weights->glInternalFormat, (uint32_t)GL_LUMINANCE16F_ARB);
		EXPECT_EQ(weights->pixelsHigh, 1u);
		std::vector<float> actual = readWeights(weights);
		ASSERT_EQ(actual.size(), c.expected.size());
		// The relative part allows for half-float rounding. The floor of 5e-6 is for the tiny
		// weights, which are listed to 5 decimals: for 0.00002 the relative part would be a mere
		// 4e-8.
		for (size_t i = 0; i < actual.size(); ++i)
			EXPECT_NEAR(actual[i], c.expected[i], std::max(c.expected[i] * 2e-3f, 5e-6f)) << "weight " << i;
		ZelImage_release(weights);
	}

	// The Gaussian weights are the shares of a normal distribution: the centre plus twice the rest is 1.
	ZelImage weights = ZelImageBlur_calculateWeights(ZelBlurKernel_Gaussian, 7.3);
	ZelImage_retain(weights);
	std::vector<float> gaussian = readWeights(weights);
	double total = gaussian[0];
	for (size_t i = 1; i < gaussian.size(); ++i)
		total += 2 * gaussian[i];
	EXPECT_NEAR(total, 1, 2e-3);
	// The cut-off is a tenth of an 8-bit step, about 0.00039. The last weight is at or below it
	// and the one before is above it, so the list stops at the first weight too small to matter.
	EXPECT_LE(gaussian.back(), 0.1 / 255);
	EXPECT_GT(gaussian[gaussian.size() - 2], 0.1 / 255);
	ZelImage_release(weights);
}

TEST_F(Blur, ExpandedBlurSpreadsIntoItsMargin)
{
	ZelImage red = makeBgra(solid({0, 0, 255, 255}, 100 * 100), 100, 100);

	// Without expansion the edges stay solid red too, so samples beyond the image do not dim them.
	ZelImage kept = ZelImageBlur_blur(blur, red, nullptr, ZelBlurKernel_Box, false, 2.5, 1);
	ASSERT_TRUE(kept);
	ZelImage_retain(kept);
	EXPECT_EQ(kept->pixelsWide, 100u);
	EXPECT_EQ(kept->pixelsHigh, 100u);
	EXPECT_TRUE(bytesNear(readBgra(kept), solid({0, 0, 255, 255}, 100 * 100), 1));
	ZelImage_release(kept);

	ZelImage grown = ZelImageBlur_blur(blur, red, nullptr, ZelBlurKernel_Box, true, 2.5, 1);
	ASSERT_TRUE(grown);
	ZelImage_retain(grown);
	// A radius of 2.5 reaches 3 pixels out on each side: 100 + 2 * 3 = 106.
	ASSERT_EQ(grown->pixelsWide, 106u);
	ASSERT_EQ(grown->pixelsHigh, 106u);
	std::vector<unsigned char> pixels = readBgra(grown);
	// Along the middle row, the share of the kernel (1, 1, 1, 0.5 each way: 6 in all) that falls on
	// the image, from the outer edge of the 3-pixel margin inwards.
	const double shares[] = {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6};
	for (int x = 0; x < 7; ++x)
		for (int column : {x, 105 - x})
		{
			const unsigned char *p = &pixels[(53 * 106 + column) * 4];
			// Column 0 sees only the outermost weight: 0.5 / 6 * 255 is 21.25, so 21. Column 6 has
			// the whole kernel on the image and reaches 255. The mirrored column 105 - x has to
			// match.
			int alpha = std::lround(shares[x] / 6 * 255);
			EXPECT_NEAR(p[3], alpha, 2) << "column " << column;
			EXPECT_NEAR(p[2], alpha, 2) << "column " << column; // premultiplied red
			EXPECT_EQ(p[0], 0);
		}
	// The share applies once across and once down: 255 / 144 is about 1.77, which rounds to 2.
	EXPECT_EQ(pixels[(0 * 106 + 0) * 4 + 3], std::lround(0.5 / 6 * 0.5 / 6 * 255)); // corner: both passes
	ZelImage_release(grown);
	ZelImage_release(red);
}

TEST_F(Blur, EveryVariantLeavesAUniformImageUniform)
{
	std::vector<unsigned char> teal = solid({200, 100, 0, 255}, 32 * 24);
	ZelImage image = makeBgra(teal, 32, 24);
	const ZelPoint2d centre = {0.2f, -0.1f};
	for (ZelBlurKernel kernel : {ZelBlurKernel_Gaussian, ZelBlurKernel_Linear, ZelBlurKernel_Box, ZelBlurKernel_Disc})
		for (double quality : {1.0, 0.5})
		{
			SCOPED_TRACE(testing::Message() << "kernel " << kernel << " quality " << quality);
			// The position in this list is the variant number in a failure message: 0 and 1 are
			// the plain blur without and with a mask, 2 and 3 the directional one, 4 and 5 the
			// radial one.
			ZelImage results[] = {
				ZelImageBlur_blur(blur, image, nullptr, kernel, false, 3, quality),
				ZelImageBlur_blur(blur, image, image, kernel, false, 3, quality),
				ZelImageBlur_blurDirectionally(blur, image, nullptr, kernel, true, false, 3, quality, 30),
				ZelImageBlur_blurDirectionally(blur, image, nullptr, kernel, false, false, 3, quality, 200),
				ZelImageBlur_blurRadially(blur, image, nullptr, kernel, 0, 2, false, centre, 3, quality),
				ZelImageBlur_blurRadially(blur, image, nullptr, kernel, 1, 0, false, centre, 3, quality),
			};
			for (size_t i = 0; i < std::size(results); ++i)
			{
				ASSERT_TRUE(results[i]) << "variant " << i;
				ZelImage_retain(results[i]);
				EXPECT_TRUE(bytesNear(readBgra(results[i]), teal, 2)) << "variant " << i;
				ZelImage_release(results[i]);
			}
		}
	ZelImage_release(image);
}

TEST_F(Blur, DirectionalBlurSpreadsAlongItsAngleOnly)
{
	// One white column in the middle of a transparent 9 x 5 image.
	std::vector<unsigned char> column(9 * 5 * 4, 0);
	// All four bytes are 255, which is opaque white; the rest stays at zero, so alpha alone shows
	// how far the blur spreads.
	for (int y = 0; y < 5; ++y)
		for (int c = 0; c < 4; ++c)
			column[(y * 9 + 4) * 4 + c] = 255;
	ZelImage image = makeBgra(column, 9, 5);

	ZelImage across = ZelImageBlur_blurDirectionally(blur, image, nullptr, ZelBlurKernel_Box, true, false, 1, 1, 0);
	ZelImage_retain(across);
	std::vector<unsigned char> pixels = readBgra(across);
	// A box of radius 1 has three equal weights, so columns 3, 4 and 5 each meet the white column
	// in one sample: 255 / 3 = 85.
	for (int x = 0; x < 9; ++x)
		EXPECT_EQ(pixels[(2 * 9 + x) * 4 + 3], (x >= 3 && x <= 5) ? 85 : 0) << "column " << x; // 1 of 3 samples
	ZelImage_release(across);

	// At 90 degrees the samples stay within their own column, so nothing changes. The top and
	// bottom rows stay full as well, although some of their samples fall outside the image.
	ZelImage along = ZelImageBlur_blurDirectionally(blur, image, nullptr, ZelBlurKernel_Box, true, false, 1, 1, 90);
	ZelImage_retain(along);
	EXPECT_TRUE(bytesNear(readBgra(along), column, 1));
	ZelImage_release(along);
	ZelImage_release(image);
}

TEST_F(Blur, KeepsWrapModeAndColourDepthAndHandlesRectangles)
{
	std::vector<float> rgba;
	for (int i = 0; i < 16; ++i)
		rgba.insert(rgba.end(), {i / 16.f, 0.5f, 0.25f, 1});
	// The buffer comes from malloc because the callback passed below releases it with free. The
	// image owns it from then on.
	float *floats = static_cast<float *>(malloc(rgba.size() * sizeof(float)));
	std::copy(rgba.begin(), rgba.end(), floats);
	ZelImage deep = ZelImage_makeFromBuffer(floats, GL_RGBA, 4, 4, ZelImageColorDepth_16bpc,
											[](void *p, void *) { free(p); }, nullptr);
	ZelImage_retain(deep);
	// The mode is set before the blur, because the result takes it over from the input.
	ZelImage_setWrapMode(deep, ZelImageWrapMode_Repeat);
	ZelImage blurred = ZelImageBlur_blur(blur, deep, nullptr, ZelBlurKernel_Gaussian, false, 1, 1);
	ZelImage_retain(blurred);
	EXPECT_EQ(ZelImage_getColorDepth(blurred), ZelImageColorDepth_16bpc);
	EXPECT_EQ(ZelImage_getWrapMode(blurred), ZelImageWrapMode_Repeat);
	ZelImage_release(blurred);
	ZelImage_release(deep);

	// A rectangle texture is blurred as its 2D copy is, never sampled as 2D.
	std::vector<unsigned char> stripes;
	// Blue climbs from 0 to 7 * 30 = 210 across each row, which fits a byte and gives the blur
	// edges to work on.
	for (int i = 0; i < 8 * 8; ++i)
		stripes.insert(stripes.end(), {(unsigned char)(i % 8 * 30), 0, 0, 255});
	ZelImage flat = makeBgra(stripes, 8, 8);
	ZelImage rectangle = ZelImage_makeGlTextureRectangleCopy(flat);
	ZelImage_retain(rectangle);
	ZelImage from2d = ZelImageBlur_blur(blur, flat, nullptr, ZelBlurKernel_Box, true, 1.5, 1);
	ZelImage_retain(from2d);
	// The rectangle is passed as image and as mask so that both inputs are tested. The result is
	// therefore held against `masked2d` and not against `from2d`.
	ZelImage fromRectangle = ZelImageBlur_blur(blur, rectangle, rectangle, ZelBlurKernel_Box, true, 1.5, 1);
	ZelImage_retain(fromRectangle);
	ZelImage masked2d = ZelImageBlur_blur(blur, flat, flat, ZelBlurKernel_Box, true, 1.5, 1);
	ZelImage_retain(masked2d);
	ASSERT_TRUE(fromRectangle);
	EXPECT_EQ(fromRectangle->glTextureTarget, (uint64_t)GL_TEXTURE_2D);
	// A radius of 1.5 reaches 2 pixels out on each side: 8 + 2 * 2 = 12.
	EXPECT_EQ(fromRectangle->pixelsWide, 12u);
	EXPECT_TRUE(bytesNear(readBgra(fromRectangle), readBgra(masked2d), 1));
	EXPECT_FALSE(bytesNear(readBgra(from2d), readBgra(masked2d), 1)); // the mask does take part
	ZelImage_release(masked2d);
	ZelImage_release(fromRectangle);
	ZelImage_release(from2d);
	ZelImage_release(rectangle);

	// No image gives none; a negligible radius gives the input itself.
	EXPECT_EQ(ZelImageBlur_blur(blur, nullptr, nullptr, ZelBlurKernel_Box, false, 3, 1), nullptr);
	// The same pointer comes back even though expansion is asked for: with nothing to blur, no
	// margin is added.
	EXPECT_EQ(ZelImageBlur_blur(blur, flat, nullptr, ZelBlurKernel_Box, true, 0, 1), flat);
	EXPECT_EQ(ZelImageBlur_blurDirectionally(blur, flat, nullptr, ZelBlurKernel_Box, true, true, 0.00005, 1, 0), flat);
	EXPECT_EQ(ZelImageBlur_blurRadially(blur, flat, nullptr, ZelBlurKernel_Box, 0, 2, true, ZelPoint2d{0, 0}, 0, 1),
			  flat);
	// NaN fails every ordered comparison, so a plain check for a radius below a limit would let it
	// through. It has to count as negligible too.
	EXPECT_EQ(ZelImageBlur_blur(blur, flat, nullptr, ZelBlurKernel_Box, true, std::nan(""), 1), flat);
	EXPECT_EQ(ZelImage_blur(flat, 0), flat);
	EXPECT_EQ(ZelImage_blur(nullptr, 2), nullptr);
	ZelImage quick = ZelImage_blur(flat, 2);
	ZelImage_retain(quick);
	// This shorthand keeps the size of its input and adds no margin.
	EXPECT_EQ(quick->pixelsWide, 8u);
	ZelImage_release(quick);
	ZelImage_release(flat);
}
