/* Screens under the test's own X server: the mirror that the GUI thread keeps describes the one
 * Xvfb screen, node threads read the same, and requests find its toolkit screen. */
#include "shell_test.h"
#include "xvfb.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/heap/ZelHeap.h"
#include "type/list/list.h"

namespace {

std::string take(char *text)
{
	std::string copy = text;
	free(text);
	return copy;
}

void dispose(ZelScreen screen)
{
	ZelScreen_retain(screen);
	ZelScreen_release(screen);
}

TEST(ShellScreens, TheXvfbScreenIsAttachedActivePrimaryAndSecondary)
{
	startApplication();
	ZelScreen primary = ZelScreen_getPrimary();
	EXPECT_TRUE(primary.isRealized);
	EXPECT_EQ(primary.type, ZelScreenType_MatchId);
	EXPECT_GT(primary.id, 0);
	EXPECT_EQ(primary.width, XvfbEnvironment::width);
	EXPECT_EQ(primary.height, XvfbEnvironment::height);
	EXPECT_EQ(primary.topLeft.x, 0);
	EXPECT_EQ(primary.topLeft.y, 0);
	EXPECT_STREQ(primary.name, "");  // Xvfb tells no product name
	EXPECT_EQ(take(ZelScreen_getSummary(primary)), "Screen \"\"<br>1280 x 800 points<br>96 x 96 DPI");

	ZelList_ZelScreen list = ZelScreen_getList();
	ZelRetain(list);
	ASSERT_EQ(ZelListGetCount_ZelScreen(list), 1u);
	EXPECT_TRUE(ZelScreen_areEqual(ZelListGetValue_ZelScreen(list, 1), primary));
	ZelRelease(list);

	for (ZelScreen (*query)(void) : {ZelScreen_getActive, ZelScreen_getSecondary})
	{
		ZelScreen screen = query();
		EXPECT_TRUE(ZelScreen_areEqual(screen, primary));
		dispose(screen);
	}

	// A node thread reads the same, without the toolkit.
	ZelScreen fromNode = {};
	std::thread([&fromNode] { fromNode = ZelScreen_getActive(); }).join();
	EXPECT_TRUE(ZelScreen_areEqual(fromNode, primary));
	dispose(fromNode);
	dispose(primary);
}

TEST(ShellScreens, RequestsFindTheToolkitsScreen)
{
	startApplication();
	QWidget window;  // with the focus on a window, its screen is the active one
	window.show();
	window.activateWindow();
	ASSERT_TRUE(pumpUntil([] { return QGuiApplication::focusWindow() != nullptr; }));

	ZelScreen active = ZelScreen_makeFromString("{\"type\":\"active\"}");
	EXPECT_EQ(ZelScreen_getQScreen(active), QGuiApplication::primaryScreen());
	ZelScreen realized;
	ASSERT_TRUE(ZelScreen_realize(active, &realized));
	ZelScreen byId = {};
	byId.type = ZelScreenType_MatchId;
	byId.id = realized.id;
	EXPECT_EQ(ZelScreen_getQScreen(byId), QGuiApplication::primaryScreen());
	byId.id = realized.id + 1;
	EXPECT_EQ(ZelScreen_getQScreen(byId), nullptr);
	dispose(realized);
	dispose(active);
}

}  // namespace
