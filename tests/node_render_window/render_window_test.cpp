/* The render-window node driven as the composition drives it, each call from a node's thread while
 * the main thread runs the loop: its window opens, shows the layers of the last event, fires its
 * triggers between trigger start and stop, and goes at Fini. */
#include "../node_classes/node_test.h"
#include "../shell/shell_test.h"
#include "../window/x11_probe.h"

#include "library/shell/graphics_window.h"
#include "node/layer_render_window.h"
#include "type/layer.h"

#include <atomic>

namespace {

std::atomic<int> showedWindowCount{0};
std::atomic<ZelWindowReference> showedWindowReference{nullptr};
std::atomic<int> requestedFrameCount{0};
void showedWindow(ZelWindowReference window)
{
	showedWindowReference = window;
	++showedWindowCount;
}
void requestedFrame(ZelReal) { ++requestedFrameCount; }

bool near(uint32_t actual, uint32_t expected)
{
	for (int shift : {0, 8, 16})
		if (abs(int((actual >> shift) & 0xff) - int((expected >> shift) & 0xff)) > 8)
			return false;
	return true;
}

ZelList_ZelLayer halves(ZelColor left, ZelColor right)
{
	ZelList_ZelLayer layers = ZelListCreate_ZelLayer();
	ZelListAppendValue_ZelLayer(layers, ZelLayer_makeColor(nullptr, left, ZelPoint2d{-0.5, 0}, 0, 1, 2));
	ZelListAppendValue_ZelLayer(layers, ZelLayer_makeColor(nullptr, right, ZelPoint2d{0.5, 0}, 0, 1, 2));
	return layers;
}

class RenderWindowNode : public testing::Test
{
protected:
	static void SetUpTestSuite() { startApplication(); }

	void SetUp() override
	{
		showedWindowCount = 0;
		requestedFrameCount = 0;
		runInBackground([this] { instance = zel_layer_render_window__nodeInstanceInit(); });
		ASSERT_NE(instance, nullptr);
		EXPECT_EQ(ZelRetain(instance), 1);
	}
	void TearDown() override
	{
		runInBackground([this] { zel_layer_render_window__nodeInstanceFini(&instance); });
		ZelRelease(instance);
	}

	void event(ZelList_ZelLayer layers, ZelMultisample multisampling, const char *properties = nullptr)
	{
		ZelList_ZelWindowProperty list = ZelList_ZelWindowProperty_makeFromString(properties ? properties : "[]");
		ZelList_ZelWindowProperty_retain(list);
		ZelList_ZelLayer_retain(layers);
		runInBackground([&] {
			rendered.store([&](ZelRenderedLayers *out) {
				zel_layer_render_window__nodeInstanceEvent(&instance, layers, multisampling, list, properties != nullptr,
														   showedWindow, requestedFrame, out);
			});
		});
		ZelList_ZelLayer_release(layers);
		ZelList_ZelWindowProperty_release(list);
	}
	void triggerStart()
	{
		runInBackground([this] {
			zel_layer_render_window__nodeInstanceTriggerStart(&instance, showedWindow, requestedFrame);
		});
	}
	void triggerStop()
	{
		runInBackground([this] { zel_layer_render_window__nodeInstanceTriggerStop(&instance); });
	}

	ZelGraphicsWindow *window() const { return static_cast<ZelGraphicsWindow *>((*rendered).window); }
	/* Whether the content shows `left` on its left half and `right` on its right. */
	bool shows(uint32_t left, uint32_t right) const
	{
		const QWidget *content = window()->centralWidget();
		const QPoint origin = content->mapToGlobal(QPoint());
		const int y = origin.y() + content->height() / 2;
		std::vector<uint32_t> l = x11_probe::grabScreen(origin.x() + content->width() / 8, y, 1, 1);
		std::vector<uint32_t> r = x11_probe::grabScreen(origin.x() + content->width() * 7 / 8, y, 1, 1);
		return l.size() == 1 && r.size() == 1 && near(l[0], left) && near(r[0], right);
	}

	void *instance = nullptr;
	Held<ZelRenderedLayers> rendered{ZelRenderedLayers_retain, ZelRenderedLayers_release, ZelRenderedLayers_makeEmpty()};
};

}  // namespace

// As in the composition, events come while the triggers run: the window draws on its refreshes.
TEST_F(RenderWindowNode, ShowsTheLayersOfTheLastEventAndReportsTheWindow)
{
	triggerStart();
	event(halves({1, 0, 0, 1}, {0, 1, 0, 1}), ZelMultisample_Off);
	ASSERT_NE((*rendered).window, nullptr);
	EXPECT_EQ((*rendered).pixelsWide, 1024u);
	EXPECT_EQ((*rendered).pixelsHigh, 768u);
	EXPECT_EQ((*rendered).backingScaleFactor, 1.f);
	EXPECT_TRUE(pumpUntil([&] { return shows(0xff0000, 0x00ff00); }));

	// A new scene, multisampled, and properties applied with their event only.
	event(halves({0, 0, 1, 1}, {1, 1, 1, 1}), ZelMultisample_4, R"([{"title": "Wall"}])");
	EXPECT_TRUE(pumpUntil([&] { return shows(0x0000ff, 0xffffff); }));
	EXPECT_EQ(window()->windowTitle().toStdString(), "Wall");
	event(halves({1, 0, 0, 1}, {0, 1, 0, 1}), ZelMultisample_Off);
	EXPECT_TRUE(pumpUntil([&] { return shows(0xff0000, 0x00ff00); }));
	EXPECT_EQ(window()->windowTitle().toStdString(), "Wall");
	triggerStop();
}

TEST_F(RenderWindowNode, FiresItsTriggersBetweenStartAndStopAndAgainAfterARestart)
{
	event(halves({1, 0, 0, 1}, {0, 1, 0, 1}), ZelMultisample_Off);
	EXPECT_EQ(showedWindowCount, 0);
	triggerStart();
	EXPECT_TRUE(pumpUntil([] { return showedWindowCount == 1 && requestedFrameCount > 2; }));
	EXPECT_EQ(showedWindowReference.load(), (*rendered).window);
	triggerStop();
	const int framesAtStop = requestedFrameCount;
	EXPECT_TRUE(pumpUntil([&] { return shows(0xff0000, 0x00ff00); }));
	EXPECT_EQ(requestedFrameCount, framesAtStop);

	triggerStart();
	EXPECT_TRUE(pumpUntil([&] { return showedWindowCount == 2 && requestedFrameCount > framesAtStop; }));
	triggerStop();
}
