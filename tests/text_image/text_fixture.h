/* What the text-image tests share: fonts whose names the test holds a reference on (the cache
 * takes and drops its own), and reading a text image's pixels. */
#ifndef ZEL_TESTS_TEXT_IMAGE_TEXT_FIXTURE_H
#define ZEL_TESTS_TEXT_IMAGE_TEXT_FIXTURE_H

#include "type/image_text.h"
#include "type/image_internal.h"

#include "platform/heap/ZelHeap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace texttest
{
/* A font the test holds; released when it goes. */
struct HeldFont
{
	ZelFont font;
	explicit HeldFont(const char *name, double pointSize = 20, ZelColor color = {1, 1, 1, 1},
					  ZelHorizontalAlignment alignment = ZelHorizontalAlignment_Left, double characterSpacing = 1,
					  double lineSpacing = 1, bool underline = false)
		: font(ZelFont_make(name ? ZelText_make(name) : nullptr, pointSize, underline, color, alignment,
							characterSpacing, lineSpacing))
	{
		ZelFont_retain(font);
	}
	~HeldFont() { ZelFont_release(font); }
	HeldFont(const HeldFont &) = delete;
	HeldFont &operator=(const HeldFont &) = delete;
};

/* The layout, released when it goes. */
struct HeldLayout
{
	ZelImageTextData data;
	HeldLayout(const char *text, const ZelFont &font, bool includeTrailingWhiteSpace = false)
		: data(ZelImage_getTextImageData(text, font, includeTrailingWhiteSpace))
	{
		ZelRetain(data);
	}
	~HeldLayout() { ZelRelease(data); }
	HeldLayout(const HeldLayout &) = delete;
	HeldLayout &operator=(const HeldLayout &) = delete;
	const _ZelImageTextData *operator->() const { return data; }
};

/* RGBA bytes, rows bottom up. */
inline std::vector<unsigned char> readRgba(ZelImage image)
{
	const unsigned char *pixels = ZelImage_getBuffer(image, GL_RGBA);
	if (!pixels)
		return {};
	return std::vector<unsigned char>(pixels, pixels + image->pixelsWide * image->pixelsHigh * 4);
}

/* Waits (up to 10 s) for the cache's sweep to have freed the image. */
inline bool isFreedBySweep(ZelImage image)
{
	for (int i = 0; i < 200 && zel::imageIsLive(image); ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	return !zel::imageIsLive(image);
}
} // namespace texttest

#endif
