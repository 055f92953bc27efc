/* The text-image cache registers its fini callback with the composition's fini callbacks, found
 * by name; the callback stops the sweep, releases every cached image and ends text images. */
#include "tests/image/gl_test.h"
#include "tests/text_image/text_fixture.h"

using texttest::HeldFont;

namespace
{
std::vector<void (*)(void)> finiCallbacks;
}

/* Found by name in the test's own image (it exports its symbols), as the runtime's would be. */
extern "C" __attribute__((visibility("default"))) void zelAddCompositionFiniCallback(void (*callback)(void))
{
	finiCallbacks.push_back(callback);
}

namespace
{
TEST(TextImageCache, FiniReleasesEveryImageAndEndsTextImages)
{
	HeldFont font("DejaVu Sans", 16);
	ZelImage cached = ZelImage_makeText("one", font.font, 1);
	ZelImage kept = ZelImage_makeText("two", font.font, 1);
	ASSERT_TRUE(cached);
	ASSERT_TRUE(kept);
	ZelImage_retain(kept);
	ASSERT_EQ(finiCallbacks.size(), 1u);
	EXPECT_EQ(finiCallbacks[0], &ZelImageTextCache_fini);

	finiCallbacks[0]();
	EXPECT_FALSE(zel::imageIsLive(cached));
	EXPECT_TRUE(zel::imageIsLive(kept));
	EXPECT_EQ(ZelRetain(kept), 2); // ours alone
	ZelRelease(kept);
	ZelImage_release(kept);
	EXPECT_EQ(ZelRetain(font.font.fontName), 2); // the keys let go of the name
	ZelRelease(font.font.fontName);

	EXPECT_EQ(ZelImage_makeText("one", font.font, 1), nullptr);
	// Layout and measuring go on without the cache.
	EXPECT_GT(ZelImage_getTextRectangle("one", font.font, true).size.x, 0);
	// A second fini does nothing.
	ZelImageTextCache_fini();
}
} // namespace
