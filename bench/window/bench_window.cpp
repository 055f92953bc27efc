/* Prints what a graphics window costs: CPU per frame while every refresh draws and shows a
 * 1920x1080 surface, CPU per second while nothing changes, and a bare EGL window swapping a cleared
 * frame on the same X server for comparison. Starts its own Xvfb. */
#include "library/shell/graphics_window.h"
#include "library/shell/window_functions.h"
#include "platform/heap/ZelHeap.h"
#include "runtime/event_loop.h"
#include "runtime/startup.h"

#include "bench/bench_support.h"
#include "bench/window_support.h"
#include "tests/shell/xvfb_server.h"

#include <QCoreApplication>
#include <QWindow>

#define EGL_NO_X11
#include <EGL/egl.h>

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

extern "C" {
// Three measurements run in turn on one X server: the graphics view redrawing on every refresh,
// the same view with triggers enabled but no callback, then a bare EGL window. Each takes a CPU
// reading, pumps events on the main thread for a fixed time and divides the difference by frames
// or seconds. Calls on the graphics window go through runInBackground, while the main thread keeps
// the event loop, the counters and the printing.
pthread_t ZelApp_mainThread;
void zelStopComposition(void) {}
void zelAddCompositionFiniCallback(ZelCompositionFiniCallback) {}
}

namespace {

// Global because the plain callback below and the captureless lambdas in main have no other way to
// reach it.
ZelWindowOpenGl window = nullptr;

void redrawEveryFrame(ZelReal)
{
	ZelWindowOpenGl_redraw(window);
}

/* A bare EGL window of the same size swapping cleared frames, for comparison: its CPU per frame. */
double benchBareWindow(double seconds)
{
	QWindow bare;
	bare.setSurfaceType(QSurface::RasterSurface);
	bare.resize(1920, 1080);
	bare.show();
	pumpFor(0.5);
	ZelGlPixelFormat format = ZelGlContext_makePlatformPixelFormat(false, true);
	EGLConfig config = static_cast<EGLConfig>(ZelGlPixelFormat_getEglConfig(format));
	ZelGlContext context = ZelGlContext_makeWithPixelFormat(format);
	ZelGlPixelFormat_destroy(format);
	auto display = static_cast<EGLDisplay>(ZelGlContext_getEglDisplay());
	WId id = bare.winId();
	// The platform variant of this call takes a pointer to the X window id, not the id itself.
	EGLSurface surface = eglCreatePlatformWindowSurface(display, config, &id, nullptr);
	std::atomic<int> frames{0};
	// Swapping has its own thread so that a blocking eglSwapBuffers doesn't stall the event
	// pumping. The context is entered and left on that thread, which leaves it current nowhere
	// when it is destroyed after the join.
	std::thread swapper([&] {
		ZelGlContext_enterWithSurface(context, surface);
		const double end = now() + seconds;
		while (now() < end)
		{
			glClearColor(0.2f, 0.4f, 0.6f, 1);
			glClear(GL_COLOR_BUFFER_BIT);
			eglSwapBuffers(display, surface);
			++frames;
		}
		ZelGlContext_leave(context);
	});
	const double cpu = cpuSeconds(), start = now();
	pumpFor(seconds);
	swapper.join();
	const double elapsed = now() - start, cpuPerFrame = 1000 * (cpuSeconds() - cpu) / frames;
	printf("bare EGL window, 1920x1080 cleared and swapped: %.2f ms per frame (%.0f frames/s, %.1f ms CPU per frame)\n",
		   1000 * elapsed / frames, frames / elapsed, cpuPerFrame);
	eglDestroySurface(display, surface);
	ZelGlContext_destroy(context);
	return cpuPerFrame;
}

}  // namespace

int main()
{
	ZelApp_mainThread = pthread_self();
	std::string display;
	const pid_t server = startXvfb("1920x1200x24", &display);
	// Must be set before anything connects to X, or the windows would open on the caller's
	// display.
	setenv("DISPLAY", display.c_str(), 1);
	runInBackground([] {
		window = clearer::makeWindow();
	});
	if (!window)
		return 1;
	auto *graphicsWindow = static_cast<ZelGraphicsWindow *>(window);
	ZelList_ZelWindowProperty size = ZelList_ZelWindowProperty_makeFromString(R"([{"left": 0, "top": 30}, {"width": 1920, "height": 1080}])");
	// Holds the list across the background call, which captures it by reference; it is released
	// only afterwards.
	ZelList_ZelWindowProperty_retain(size);
	runInBackground([&] { ZelWindowOpenGl_setProperties(window, size); });
	ZelList_ZelWindowProperty_release(size);
	pumpFor(0.5);

	const double seconds = 3;
	runInBackground([] { ZelWindowOpenGl_enableTriggers(window, nullptr, redrawEveryFrame); });
	// The first frames compile shaders, for seconds on a busy machine: measured from the third on.
	for (int i = 0; i < 100 && graphicsWindow->view()->presentedFrameCount() < 3; ++i)
		pumpFor(0.1);
	unsigned long presented = graphicsWindow->view()->presentedFrameCount();
	double cpu = cpuSeconds();
	pumpFor(seconds);
	unsigned long frames = graphicsWindow->view()->presentedFrameCount() - presented;
	// The frame count is cumulative, so the earlier reading is subtracted: 4 then 184 gives 180
	// frames, and 0.9 s of CPU over them is 5.0 ms each. With no frames the result is 0 instead of
	// a division by zero.
	const double viewCpu = frames ? 1000 * (cpuSeconds() - cpu) / double(frames) : 0.0;
	printf("graphics view, a new 1920x1080 surface drawn and shown on every refresh: %lu frames in %.0f s, %.1f ms CPU per frame\n",
		   frames, seconds, viewCpu);
	runInBackground([] { ZelWindowOpenGl_disableTriggers(window); });

	// With no callback nothing requests a redraw, which leaves the cost of the clock alone.
	runInBackground([] { ZelWindowOpenGl_enableTriggers(window, nullptr, nullptr); });
	presented = graphicsWindow->view()->presentedFrameCount();
	cpu = cpuSeconds();
	pumpFor(seconds);
	printf("graphics view with its clock running and nothing changing: %.2f%% of one core, %lu frames shown\n",
		   100 * (cpuSeconds() - cpu) / seconds, graphicsWindow->view()->presentedFrameCount() - presented);
	runInBackground([] { ZelWindowOpenGl_disableTriggers(window); });

	const double bareCpu = benchBareWindow(seconds);
	printf("graphics view per frame against the bare window's: %.2fx of its CPU\n", viewCpu / bareCpu);

	runInBackground([] {
		ZelWindowOpenGl_close(window);
		ZelRelease(window);
	});
	ZelGlContext_disuse(clearer::context);
	// The X server goes last, after the window and context that depend on it; waitpid then reaps
	// the child.
	kill(server, SIGTERM);
	waitpid(server, nullptr, 0);
	return 0;
}
