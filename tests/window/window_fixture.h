/* What the window tests share: an application on the test's own X server, a window made the way the
 * render-window node makes it (from a background thread, with its four callbacks drawing a known
 * scene through the scene renderer: red on the left half, green on the right), and screen checks. */
#ifndef ZEL_TESTS_WINDOW_WINDOW_FIXTURE_H
#define ZEL_TESTS_WINDOW_WINDOW_FIXTURE_H

#include "../shell/shell_test.h"
#include "../shell/xvfb.h"
#include "x11_probe.h"

#include "library/scene_renderer.h"
#include "library/shell/graphics_window.h"
#include "library/shell/window_functions.h"
#include "platform/heap/ZelHeap.h"
#include "type/list/list.h"
#include "type/shader.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace windowtest {

/* The render-window node's side, counted. */
struct Painter
{
	ZelGlContext context = nullptr;
	ZelSceneRenderer renderer = nullptr;
	std::atomic<int> inits{0}, initsOnMainThread{0}, updates{0}, resizes{0}, draws{0};
	std::atomic<unsigned> width{0}, height{0};
	std::mutex lock;
	std::set<uint32_t> surfaceIds;  // of every surface drawn, under lock

	static void init(void *p, float scale)
	{
		auto *painter = static_cast<Painter *>(p);
		++painter->inits;
		painter->initsOnMainThread += ZelApp_isMainThread();
		painter->context = ZelGlContext_use();
		ZelGlContext_leave(painter->context);
		painter->renderer = ZelSceneRenderer_make(painter->context, scale);
		ZelRetain(painter->renderer);
		ZelSceneRenderer_setRootSceneObject(painter->renderer, knownScene());
	}
	static void updateBacking(void *p, float) { ++static_cast<Painter *>(p)->updates; }
	static void resize(void *p, unsigned int width, unsigned int height)
	{
		auto *painter = static_cast<Painter *>(p);
		++painter->resizes;
		painter->width = width;
		painter->height = height;
		ZelSceneRenderer_regenerateProjectionMatrix(painter->renderer, width, height);
	}
	static ZelIoSurface draw(void *p)
	{
		auto *painter = static_cast<Painter *>(p);
		++painter->draws;
		ZelIoSurface surface = ZelSceneRenderer_renderToIOSurface(painter->renderer, 0, ZelMultisample_Off, false);
		std::lock_guard guard(painter->lock);
		painter->surfaceIds.insert(ZelIoSurfacePool_getId(surface));
		return surface;
	}

	static ZelSceneObject quad(ZelColor color, float x)
	{
		return ZelSceneObject_makeQuad(ZelShader_makeUnlitColorShader(color), ZelPoint3d_make(x, 0, 0),
									   ZelPoint3d_make(0, 0, 0), 1, 4);
	}
	static ZelSceneObject knownScene()
	{
		ZelList_ZelSceneObject children = ZelListCreate_ZelSceneObject();
		ZelListAppendValue_ZelSceneObject(children, quad({1, 0, 0, 1}, -0.5f));
		ZelListAppendValue_ZelSceneObject(children, quad({0, 1, 0, 1}, 0.5f));
		return ZelSceneObject_makeGroup(children, ZelTransform_makeIdentity());
	}
};

inline std::atomic<int> showedWindowCount{0};
inline std::atomic<int> requestedFrameCount{0};
inline void showedWindow(ZelWindowReference) { ++showedWindowCount; }
inline void requestedFrame(ZelReal) { ++requestedFrameCount; }

inline bool near(uint32_t actual, uint32_t expected, int tolerance = 8)
{
	for (int shift : {0, 8, 16})
		if (abs(int((actual >> shift) & 0xff) - int((expected >> shift) & 0xff)) > tolerance)
			return false;
	return true;
}

class WindowTest : public testing::Test
{
protected:
	static void SetUpTestSuite() { startApplication(); }

	void SetUp() override
	{
		showedWindowCount = 0;
		requestedFrameCount = 0;
		runInBackground([this] {
			window = ZelWindowOpenGl_make(Painter::init, Painter::updateBacking, Painter::resize, Painter::draw, &painter);
			ZelRetain(window);
		});
		ASSERT_NE(window, nullptr);
		ASSERT_TRUE(pumpUntil([this] { return graphicsWindow()->view()->presentedFrameCount() > 0; }));
	}

	/* As the render-window node ends: triggers off, close, release the renderer in the window's
	 * context, then the last release, each from a node's thread. */
	void TearDown() override { endWindow(); }

	void endWindow()
	{
		if (!window)
			return;
		runInBackground([this] {
			ZelWindowOpenGl_disableTriggers(window);
			ZelWindowOpenGl_close(window);
			ZelWindowOpenGl_executeWithWindowContext(window, [this](ZelGlContext) { ZelRelease(painter.renderer); });
			ZelRelease(window);
		});
		window = nullptr;
	}

	ZelGraphicsWindow *graphicsWindow() const { return static_cast<ZelGraphicsWindow *>(window); }
	/* The view's rectangle on the screen, in pixels (the test screen's scale is 1). */
	QRect contentOnScreen() const
	{
		const QWidget *content = graphicsWindow()->centralWidget();
		return QRect(content->mapToGlobal(QPoint()), content->size());
	}
	void setProperties(const std::string &json)
	{
		ZelList_ZelWindowProperty properties = ZelList_ZelWindowProperty_makeFromString(json.c_str());
		ZelList_ZelWindowProperty_retain(properties);
		runInBackground([&] { ZelWindowOpenGl_setProperties(window, properties); });
		ZelList_ZelWindowProperty_release(properties);
	}
	/* Runs a command (xdotool) while the main thread keeps handling events. */
	void run(const std::string &command)
	{
		runInBackground([&] { ASSERT_EQ(system(command.c_str()), 0) << command; });
	}
	/* Whether the content shows red on its left half and green on its right, within `inset`. */
	bool showsKnownScene(QRect area)
	{
		const QRect left(area.left() + area.width() / 8, area.center().y(), 1, 1);
		const QRect right(area.left() + area.width() * 7 / 8, area.center().y(), 1, 1);
		std::vector<uint32_t> l = x11_probe::grabScreen(left.x(), left.y(), 1, 1);
		std::vector<uint32_t> r = x11_probe::grabScreen(right.x(), right.y(), 1, 1);
		return l.size() == 1 && r.size() == 1 && near(l[0], 0xff0000) && near(r[0], 0x00ff00);
	}

	Painter painter;
	ZelWindowOpenGl window = nullptr;
	/* Given back after every window of the test has gone. */
	struct ContextGiver
	{
		Painter &painter;
		~ContextGiver() { ZelGlContext_disuse(painter.context); }
	} contextGiver{painter};
};

}  // namespace windowtest

#endif
