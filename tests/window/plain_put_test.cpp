/* A graphics window on an X server without shared memory (MIT-SHM), as on a remote display: the
 * view sends its frames through the connection instead, letterboxed as ever. */
#include "window_fixture.h"

using namespace windowtest;

static testing::Environment *const xvfb =
	testing::AddGlobalTestEnvironment(new XvfbEnvironment({"-extension", "MIT-SHM"}));

TEST_F(WindowTest, WithoutSharedMemoryFramesAreSentThroughTheConnection)
{
	run("! xdpyinfo -queryExtensions | grep -q MIT-SHM");
	EXPECT_TRUE(pumpUntil([&] { return showsKnownScene(contentOnScreen()); }));

	setProperties(R"([{"aspectRatio": 1}, {"fullScreen": true}])");
	const QRect screen = QGuiApplication::primaryScreen()->geometry();
	ASSERT_TRUE(pumpUntil([&] { return painter.width == unsigned(screen.height()); }));
	const QRect picture((screen.width() - screen.height()) / 2, 0, screen.height(), screen.height());
	EXPECT_TRUE(pumpUntil([&] {
		std::vector<uint32_t> band = x11_probe::grabScreen(5, screen.height() / 2, 1, 1);
		return showsKnownScene(picture) && band.size() == 1 && near(band[0], 0x000000);
	}));
}
