/* Text images on a headless GL: premultiplied coverage where the glyphs are and nothing in the
 * margin, the first line at the top, underlines, and the cache: the same image while it is used,
 * a sweep that frees it after disuse, and concurrent renders of one text. */
#include "tests/image/gl_test.h"
#include "tests/text_image/text_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

using texttest::HeldFont;
using texttest::isFreedBySweep;
using texttest::readRgba;

namespace
{
struct Coverage
{
	int maxAlpha = 0;
	int inkRowsLow = 0, inkRowsHigh = 0; // lowest and highest row with ink, rows bottom up
	bool marginIsClear = true;
	bool isPremultiplied = true;
	bool hasOtherColor = false;
};

/* Checks every pixel against a colour of components `rgb` (0 or 1 each). */
Coverage coverageOf(ZelImage image, const int rgb[3])
{
	Coverage c;
	std::vector<unsigned char> rgba = readRgba(image);
	int width = int(image->pixelsWide), height = int(image->pixelsHigh);
	c.inkRowsLow = height;
	c.inkRowsHigh = -1;
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
		{
			const unsigned char *p = &rgba[(size_t(y) * width + x) * 4];
			int alpha = p[3];
			if (!alpha)
			{
				c.marginIsClear &= p[0] == 0 && p[1] == 0 && p[2] == 0;
				continue;
			}
			c.maxAlpha = std::max(c.maxAlpha, alpha);
			c.inkRowsLow = std::min(c.inkRowsLow, y);
			c.inkRowsHigh = std::max(c.inkRowsHigh, y);
			if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
				c.marginIsClear = false;
			for (int k = 0; k < 3; ++k)
			{
				if (p[k] > alpha)
					c.isPremultiplied = false;
				if (abs(p[k] - rgb[k] * alpha) > 1)
					c.hasOtherColor = true;
			}
		}
	return c;
}

TEST(TextImage, RedTextReadsBackPremultiplied)
{
	const int red[3] = {1, 0, 0};
	HeldFont opaque("DejaVu Sans", 40, {1, 0, 0, 1}), half("DejaVu Sans", 40, {1, 0, 0, 0.5});
	ZelImage image = ZelImage_makeText("Hi", opaque.font, 1);
	ASSERT_TRUE(image);
	ZelRectangle r = ZelImage_getTextRectangle("Hi", opaque.font, true);
	EXPECT_EQ(image->pixelsWide, uint64_t(r.size.x));
	EXPECT_EQ(image->pixelsHigh, uint64_t(r.size.y));
	EXPECT_EQ(image->glInternalFormat, GLuint(GL_RGBA));
	Coverage c = coverageOf(image, red);
	EXPECT_EQ(c.maxAlpha, 255); // the stems are solid
	EXPECT_TRUE(c.marginIsClear);
	EXPECT_TRUE(c.isPremultiplied);
	EXPECT_FALSE(c.hasOtherColor);

	// Half-transparent red: components carry the alpha.
	ZelImage halfImage = ZelImage_makeText("Hi", half.font, 1);
	ASSERT_TRUE(halfImage);
	Coverage h = coverageOf(halfImage, red);
	EXPECT_NEAR(h.maxAlpha, 128, 1);
	EXPECT_TRUE(h.isPremultiplied);
	EXPECT_FALSE(h.hasOtherColor);
}

TEST(TextImage, FirstLineIsAtTheTopAndScaleEnlarges)
{
	const int white[3] = {1, 1, 1};
	HeldFont font("DejaVu Sans", 20);
	// Rows come bottom up, so the first line's ink is in the upper rows.
	ZelImage image = ZelImage_makeText("X\n", font.font, 1);
	ASSERT_TRUE(image);
	Coverage c = coverageOf(image, white);
	EXPECT_GE(c.inkRowsLow, int(image->pixelsHigh / 2));
	EXPECT_TRUE(c.marginIsClear);

	ZelImage twice = ZelImage_makeText("X\n", font.font, 2);
	ASSERT_TRUE(twice);
	EXPECT_NEAR(double(twice->pixelsWide - 2), 2.0 * (image->pixelsWide - 2), 2);
	EXPECT_NEAR(double(twice->pixelsHigh - 2), 2.0 * (image->pixelsHigh - 2), 2);
}

TEST(TextImage, UnderlineDrawsUnderSpaces)
{
	HeldFont plain("DejaVu Sans", 20), underlined("DejaVu Sans", 20, {1, 1, 1, 1}, ZelHorizontalAlignment_Left, 1,
												  1, true);
	ZelImage space = ZelImage_makeText("  ", plain.font, 1);
	ZelImage underline = ZelImage_makeText("  ", underlined.font, 1);
	ASSERT_TRUE(space);
	ASSERT_TRUE(underline);
	EXPECT_TRUE(ZelImage_isEmpty(space));
	EXPECT_FALSE(ZelImage_isEmpty(underline));
}

TEST(TextImage, EmptyTextGivesNoImage)
{
	HeldFont font("DejaVu Sans");
	EXPECT_EQ(ZelImage_makeText(nullptr, font.font, 1), nullptr);
	EXPECT_EQ(ZelImage_makeText("", font.font, 1), nullptr);
}

TEST(TextImageCache, SameImageWhileUsedThenSwept)
{
	HeldFont font("DejaVu Sans", 16);
	ZelImage first = ZelImage_makeText("cached", font.font, 1);
	ASSERT_TRUE(first);
	EXPECT_EQ(ZelImage_makeText("cached", font.font, 1), first);
	// The cache holds one reference, and one on the font's name.
	EXPECT_EQ(ZelRetain(first), 2);
	ZelRelease(first);
	EXPECT_EQ(ZelRetain(font.font.fontName), 3);
	ZelRelease(font.font.fontName);
	// Another scale factor, font or text is another entry.
	HeldFont other("DejaVu Sans", 17);
	ZelImage others[] = {ZelImage_makeText("cached", font.font, 2), ZelImage_makeText("cached", other.font, 1),
						 ZelImage_makeText("cached ", font.font, 1)};
	for (ZelImage o : others)
		EXPECT_NE(o, first);

	// Unused, they are dropped within two seconds, with their references on the font's name.
	EXPECT_TRUE(isFreedBySweep(first));
	for (ZelImage o : others)
		EXPECT_TRUE(isFreedBySweep(o));
	EXPECT_EQ(ZelRetain(font.font.fontName), 2);
	ZelRelease(font.font.fontName);
	// The next request renders anew.
	ZelImage again = ZelImage_makeText("cached", font.font, 1);
	ASSERT_TRUE(again);
	EXPECT_TRUE(zel::imageIsLive(again));
}

TEST(TextImageCache, ARetainedImageOutlivesItsEntry)
{
	HeldFont font("DejaVu Sans", 16);
	ZelImage image = ZelImage_makeText("kept", font.font, 1);
	ASSERT_TRUE(image);
	ZelImage_retain(image);
	for (int i = 0; i < 200 && ZelRetain(image) > 2; ++i)
	{
		ZelRelease(image);
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	// Only ours is left.
	EXPECT_EQ(ZelRelease(image), 1);
	EXPECT_TRUE(zel::imageIsLive(image));
	EXPECT_EQ(readRgba(image).size(), image->pixelsWide * image->pixelsHigh * 4);
	ZelImage_release(image);
	EXPECT_FALSE(zel::imageIsLive(image));
}

TEST(TextImageCache, ConcurrentRendersOfOneTextAreAllReleased)
{
	HeldFont font("DejaVu Sans", 18);
	constexpr int Threads = 6;
	ZelImage images[Threads] = {};
	std::vector<std::thread> threads;
	for (int t = 0; t < Threads; ++t)
		threads.emplace_back([&, t] { images[t] = ZelImage_makeText("raced", font.font, 1); });
	for (std::thread &thread : threads)
		thread.join();
	// Every image handed out lives on after a later render replaced it in the cache...
	for (ZelImage image : images)
	{
		ASSERT_TRUE(image);
		EXPECT_TRUE(zel::imageIsLive(image));
	}
	// ...and none is leaked.
	for (ZelImage image : images)
		EXPECT_TRUE(isFreedBySweep(image));
	EXPECT_EQ(ZelRetain(font.font.fontName), 2);
	ZelRelease(font.font.fontName);
}
} // namespace
