/* The text layer on its own (no GL): lines laid out and drawn from several threads at once, sharing
 * faces, give what one thread alone gives; the bitmap's rows run from the bottom up. */
#include "platform/text/text_raster.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
using zel::text_raster::Bitmap;
using zel::text_raster::Font;
using zel::text_raster::Line;

/* The pixels of the text drawn on its baseline 8 pixels above the bottom of a 160x40 bitmap. */
std::vector<unsigned char> draw(const char *name, std::u16string_view text)
{
	Font font = Font::match(name, 18);
	Line line = zel::text_raster::layOutLine(font, text, 0.5);
	Bitmap bitmap(160, 40);
	const float white[4] = {1, 1, 1, 1};
	bitmap.drawLine(line, 4, 8, white, true);
	return std::vector<unsigned char>(bitmap.pixels(), bitmap.pixels() + 160 * 40 * 4);
}

TEST(TextRaster, RowsRunFromTheBottomUp)
{
	std::vector<unsigned char> pixels = draw("DejaVu Sans", u"T");
	auto rowHasInk = [&](int row) {
		for (int x = 0; x < 160; ++x)
			if (pixels[(size_t(row) * 160 + x) * 4 + 3])
				return true;
		return false;
	};
	// The baseline is row 8: the letter stands above it, the underline below it.
	EXPECT_TRUE(rowHasInk(9));
	EXPECT_TRUE(rowHasInk(20));
	EXPECT_TRUE(rowHasInk(6));
	EXPECT_FALSE(rowHasInk(2));
	EXPECT_FALSE(rowHasInk(35));
}

TEST(TextRaster, ThreadsShareFacesSafely)
{
	struct Case
	{
		const char *font;
		std::u16string text;
	} cases[] = {
		{"DejaVu Sans", u"Hello, world"},
		{"DejaVu Serif", u"fallback \u05e9\u05dc\u05d5\u05dd"},
		{"DejaVuSans-Bold", u"ffi fl \u00e9"},
	};
	// Drawn once first: HarfBuzz fills its lazy tables with atomics that ThreadSanitizer cannot see.
	std::vector<std::vector<unsigned char>> alone;
	for (const Case &c : cases)
		alone.push_back(draw(c.font, c.text));

	constexpr int Threads = 6, Rounds = 20;
	std::vector<int> differences(Threads, 0);
	std::vector<std::thread> threads;
	for (int t = 0; t < Threads; ++t)
		threads.emplace_back([&, t] {
			for (int round = 0; round < Rounds; ++round)
			{
				size_t i = size_t(t + round) % std::size(cases);
				differences[t] += draw(cases[i].font, cases[i].text) != alone[i];
			}
		});
	for (std::thread &thread : threads)
		thread.join();
	for (int t = 0; t < Threads; ++t)
		EXPECT_EQ(differences[t], 0) << "thread " << t;
}
} // namespace
