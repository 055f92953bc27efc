/* The resizable property in kiosk full screen, where the window has no buttons: the maximise button
 * it sets is the one the window shows again when it leaves. */
#include "window_fixture.h"

using namespace windowtest;

TEST_F(WindowTest, TheResizablePropertyInKioskFullScreenSetsTheButtonOfTheWindowed)
{
	const auto offersToMaximize = [&] {
		const std::vector<unsigned long> motif = x11_probe::motifHints(graphicsWindow()->winId());
		return (graphicsWindow()->windowFlags() & Qt::WindowMaximizeButtonHint) && motif.size() >= 3 && (motif[1] & 16) && (motif[2] & 64);
	};
	EXPECT_TRUE(offersToMaximize());
	for (bool resizable : {false, true})
	{
		SCOPED_TRACE(resizable);
		setProperties(R"([{"fullScreen": true}])");
		ASSERT_TRUE(pumpUntil([&] { return graphicsWindow()->isFullScreen(); }));
		setProperties(std::string(R"([{"resizable": )") + (resizable ? "true" : "false") + "}]");
		EXPECT_TRUE(graphicsWindow()->windowFlags() & Qt::FramelessWindowHint);
		setProperties(R"([{"fullScreen": false}])");
		ASSERT_TRUE(pumpUntil([&] { return !graphicsWindow()->isFullScreen() && graphicsWindow()->isVisible(); }));
		EXPECT_TRUE(pumpUntil([&] { return offersToMaximize() == resizable; }));
		EXPECT_EQ(graphicsWindow()->minimumSize() == graphicsWindow()->maximumSize(), !resizable);
	}
}
