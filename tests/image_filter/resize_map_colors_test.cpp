/* Resizing by stretch, fit and fill from 2D and rectangle inputs, checked against a CPU bilinear
 * reference of where each mode places the input; and colour mapping through one colour. */
#include "tests/image/gl_test.h"

#include "library/image_map_colors.h"
#include "library/image_renderer.h"
#include "library/image_resize.h"
#include "platform/heap/ZelHeap.h"

#include <algorithm>
#include <array>
#include <cmath>

using gltest::bytesNear;
using gltest::makeBgra;
using gltest::readBgra;

namespace
{
/* A 100 x 50 opaque image whose blue channel follows x and green follows y. */
const int inputWide = 100, inputHigh = 50;
// The largest values are 99 * 2 = 198 and 49 * 5 = 245, so neither gradient wraps in a byte and
// each position has its own colour.
std::vector<unsigned char> gradientPixels()
{
	std::vector<unsigned char> bgra;
	for (int y = 0; y < inputHigh; ++y)
		for (int x = 0; x < inputWide; ++x)
			bgra.insert(bgra.end(), {(unsigned char)(x * 2), (unsigned char)(y * 5), 128, 255});
	return bgra;
}

/* The input sampled as GL's linear filter with clamped edges samples it. */
std::array<double, 4> bilinear(const std::vector<unsigned char> &bgra, double u, double v)
{
	// Texel centres lie at half steps, hence the 0.5. For u = 0.5, px is 49.5, halfway between
	// columns 49 and 50; for u = 0 it is -0.5, which is clamped to column 0.
	double px = std::clamp(u * inputWide - 0.5, 0.0, inputWide - 1.0);
	double py = std::clamp(v * inputHigh - 0.5, 0.0, inputHigh - 1.0);
	// At the last column x0 is 99 and x1 would be 100, outside the input. It is held at 99, where
	// fx is 0 anyway.
	int x0 = (int)px, y0 = (int)py, x1 = std::min(x0 + 1, inputWide - 1), y1 = std::min(y0 + 1, inputHigh - 1);
	double fx = px - x0, fy = py - y0;
	std::array<double, 4> out;
	for (int c = 0; c < 4; ++c)
	{
		auto at = [&](int x, int y) { return (double)bgra[(y * inputWide + x) * 4 + c]; };
		// Blends along x in both rows, then between the rows along y.
		out[c] = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
	}
	return out;
}

/* What a resize to width x height gives when output coordinate t maps to input (t - offset) * scale. */
std::vector<unsigned char> expectedResize(int width, int height, double scaleX, double scaleY, double offsetX,
										  double offsetY)
{
	std::vector<unsigned char> input = gradientPixels(), out;
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
		{
			// Takes the centre of the output pixel. For fit, with scale 2 and offset 0.25, row 24
			// gives v = (0.245 - 0.25) * 2 = -0.01, which is outside, and row 25 gives 0.01, which
			// is input row 0. Row 74 gives 0.99 and row 75 gives 1.01, so 25 rows stay empty at
			// either end.
			double u = ((x + 0.5) / width - offsetX) * scaleX, v = ((y + 0.5) / height - offsetY) * scaleY;
			if (u < 0 || u > 1 || v < 0 || v > 1)
				out.insert(out.end(), {0, 0, 0, 0});
			else
				for (double c : bilinear(input, u, v))
					out.push_back((unsigned char)std::lround(c));
		}
	return out;
}

// Holds what a resize needs: a context, a renderer made for it and the resizer. The tests are free
// to create and read images in between, as the context is taken in SetUp but left again at once.
class ImageFilter : public testing::Test
{
protected:
	void SetUp() override
	{
		context = ZelGlContext_use();
		// Leaves the context without giving it up; the matching disuse is in TearDown.
		ZelGlContext_leave(context);
		renderer = ZelImageRenderer_make(context);
		ZelRetain(renderer);
		resize = ZelImageResize_make();
		ZelRetain(resize);
	}
	void TearDown() override
	{
		// Goes in the reverse order of SetUp, so the renderer is released before the context it
		// was made with.
		ZelRelease(resize);
		ZelRelease(renderer);
		ZelGlContext_disuse(context);
	}
	ZelGlContext context = nullptr;
	ZelImageRenderer renderer = nullptr;
	ZelImageResize resize = nullptr;
};

/* Rows (bottom up) whose every pixel is fully transparent. */
int transparentRows(const std::vector<unsigned char> &bgra, int width, int height, bool fromTop)
{
	int rows = 0;
	for (int i = 0; i < height; ++i)
	{
		// The rows are stored bottom up, so the top row is the last one.
		int y = fromTop ? height - 1 - i : i;
		for (int x = 0; x < width; ++x)
			if (bgra[(y * width + x) * 4 + 3] != 0)
				return rows;
		++rows;
	}
	return rows;
}
} // namespace

TEST_F(ImageFilter, ResizesByEachSizingModeFrom2dAndRectangleInputs)
{
	ZelImage input2d = makeBgra(gradientPixels(), inputWide, inputHigh);
	// The same pixels in the other texture target. Rectangle textures are sampled in texels and
	// not from 0 to 1, yet both inputs must give the same output.
	ZelImage inputRect = ZelImage_makeGlTextureRectangleCopy(input2d);
	ASSERT_TRUE(inputRect);
	ZelImage_retain(inputRect);
	ASSERT_EQ(inputRect->glTextureTarget, (uint64_t)GL_TEXTURE_RECTANGLE);

	// The input is twice as wide as high. Fit makes it 100 x 50 in the square, leaving (100 - 50)
	// / 2 = 25 rows on either side. Fill keeps the height and shows half the width: output column
	// 0 samples u = (0.005 + 0.5) * 0.5 = 0.2525, and column 99 samples 0.7475.
	const struct
	{
		ZelSizingMode mode;
		double scaleX, scaleY, offsetX, offsetY;
		int bands; // transparent rows at the top and at the bottom
	} cases[] = {
		{ZelSizingMode_Fit, 1, 2, 0, 0.25, 25},     // the whole image between bands
		{ZelSizingMode_Fill, 0.5, 1, -0.5, 0, 0},   // the middle 50 columns, cropped
		{ZelSizingMode_Stretch, 1, 1, 0, 0, 0},     // distorted to the square
	};
	for (ZelImage input : {input2d, inputRect})
		for (const auto &c : cases)
		{
			SCOPED_TRACE(testing::Message() << "mode " << c.mode << (input == inputRect ? " rectangle" : " 2D"));
			ZelImage out = ZelImageResize_resize(input, resize, renderer, c.mode, 100, 100);
			ASSERT_TRUE(out);
			ZelImage_retain(out);
			EXPECT_EQ(out->glTextureTarget, (uint64_t)GL_TEXTURE_2D);
			EXPECT_EQ(out->pixelsWide, 100u);
			EXPECT_EQ(out->pixelsHigh, 100u);
			EXPECT_EQ(out->scaleFactor, 1.f);
			std::vector<unsigned char> pixels = readBgra(out);
			EXPECT_TRUE(bytesNear(pixels, expectedResize(100, 100, c.scaleX, c.scaleY, c.offsetX, c.offsetY), 2));
			// Stricter than the comparison above, which lets alpha be off by 2: the bands must
			// have an alpha of exactly 0, and the rows next to them must not be empty.
			EXPECT_EQ(transparentRows(pixels, 100, 100, false), c.bands);
			EXPECT_EQ(transparentRows(pixels, 100, 100, true), c.bands);
			ZelImage_release(out);
		}
	ZelImage_release(inputRect);
	ZelImage_release(input2d);
}

TEST_F(ImageFilter, ResizeToTheOwnSizeCopiesAndKeepsColourDepth)
{
	ZelImage input = makeBgra(gradientPixels(), inputWide, inputHigh);
	for (ZelSizingMode mode : {ZelSizingMode_Fit, ZelSizingMode_Fill})
	{
		// At the input's own size nothing is cropped or left empty, so both modes have to give the
		// input back.
		ZelImage out = ZelImageResize_resize(input, resize, renderer, mode, inputWide, inputHigh);
		ZelImage_retain(out);
		EXPECT_TRUE(bytesNear(readBgra(out), gradientPixels(), 1)) << "mode " << mode;
		ZelImage_release(out);
	}

	std::vector<float> rgba(4 * 4, 0.5f);
	// The pixels are allocated with malloc because the image's callback hands them to free; the
	// vector's own memory could not be given away like this.
	float *floats = static_cast<float *>(malloc(rgba.size() * sizeof(float)));
	std::copy(rgba.begin(), rgba.end(), floats);
	// 16 floats make 2 x 2 pixels of four channels.
	ZelImage deep = ZelImage_makeFromBuffer(floats, GL_RGBA, 2, 2, ZelImageColorDepth_16bpc,
											[](void *p, void *) { free(p); }, nullptr);
	ZelImage_retain(deep);
	ZelImage out = ZelImageResize_resize(deep, resize, renderer, ZelSizingMode_Stretch, 3, 5);
	ZelImage_retain(out);
	// The output takes its depth from the input and does not fall back to 8 bits.
	EXPECT_EQ(ZelImage_getColorDepth(out), ZelImageColorDepth_16bpc);
	EXPECT_EQ(out->pixelsWide, 3u);
	ZelImage_release(out);
	ZelImage_release(deep);

	EXPECT_EQ(ZelImageResize_resize(nullptr, resize, renderer, ZelSizingMode_Fit, 10, 10), nullptr);
	// Sizes the texture pool cannot hold are refused, not cut to 16 or 32 bits.
	for (ZelInteger size : {ZelInteger(70000), ZelInteger(4294967296 + 8)})
		EXPECT_EQ(ZelImageResize_resize(input, resize, renderer, ZelSizingMode_Fit, size, 8), nullptr) << size;
	ZelImage_release(input);
}

namespace
{
// The list is returned retained, so the caller has to release it.
ZelList_ZelColor oneColor(ZelColor color)
{
	ZelList_ZelColor colors = ZelListCreate_ZelColor();
	ZelListAppendValue_ZelColor(colors, color);
	ZelList_ZelColor_retain(colors);
	return colors;
}
// Repeats one BGRA pixel count times.
std::vector<unsigned char> solid(std::initializer_list<unsigned char> bgra, int count)
{
	std::vector<unsigned char> out;
	for (int i = 0; i < count; ++i)
		out.insert(out.end(), bgra);
	return out;
}
} // namespace

TEST_F(ImageFilter, MapsToOneColourByAmount)
{
	// Half-transparent blue, premultiplied in the strip: (B 127, A 127).
	ZelList_ZelColor colors = oneColor(ZelColor{0, 0, 1, 0.5f});
	ZelImage grey = makeBgra(solid({128, 128, 128, 255}, 4), 2, 2);
	ZelImage rectangle = ZelImage_makeGlTextureRectangleCopy(grey);
	ZelImage_retain(rectangle);
	// The amount blends input and colour channel by channel. At 0.5, blue is (128 + 127) / 2 =
	// 127.5, green and red are 128 / 2 = 64, and alpha is (255 + 127) / 2 = 191.
	const struct
	{
		double amount;
		std::vector<unsigned char> expected;
	} cases[] = {
		{1, solid({127, 0, 0, 127}, 4)},
		{0.5, solid({128, 64, 64, 191}, 4)},
		{0, solid({128, 128, 128, 255}, 4)},
	};
	for (ZelImage input : {grey, rectangle})
		for (const auto &c : cases)
		{
			ZelImage mapped = ZelImage_mapColors(input, colors, c.amount);
			ASSERT_TRUE(mapped);
			ZelImage_retain(mapped);
			EXPECT_EQ(mapped->glTextureTarget, (uint64_t)GL_TEXTURE_2D);
			EXPECT_TRUE(bytesNear(readBgra(mapped), c.expected, 1))
				<< "amount " << c.amount << (input == rectangle ? " rectangle" : " 2D");
			ZelImage_release(mapped);
		}
	ZelImage_release(rectangle);

	// With amount 0 a translucent input comes out multiplied by its own alpha once more; a fully
	// transparent one stays transparent.
	ZelImage translucent = makeBgra({64, 64, 64, 128, 0, 0, 0, 0}, 2, 1);
	// Its grey becomes 64 * 128 / 255 = 32 and its alpha 128 * 128 / 255 = 64.
	ZelImage mapped = ZelImage_mapColors(translucent, colors, 0);
	ZelImage_retain(mapped);
	EXPECT_TRUE(bytesNear(readBgra(mapped), {32, 32, 32, 64, 0, 0, 0, 0}, 1));
	ZelImage_release(mapped);

	// With a null or an empty list the input itself comes back and not a copy, so these results
	// are neither retained nor released.
	EXPECT_EQ(ZelImage_mapColors(grey, nullptr, 1), grey);
	ZelList_ZelColor none = ZelListCreate_ZelColor();
	ZelList_ZelColor_retain(none);
	EXPECT_EQ(ZelImage_mapColors(grey, none, 1), grey);
	EXPECT_EQ(ZelImage_mapColors(nullptr, colors, 1), nullptr);
	ZelList_ZelColor_release(none);
	ZelImage_release(translucent);
	ZelImage_release(grey);
	ZelList_ZelColor_release(colors);
}
