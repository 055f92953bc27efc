/* What the benchmarks with windows share: running the main loop while work goes on elsewhere, and
 * a window owner that answers each frame with a cleared surface of the viewport's size. */
#ifndef ZEL_BENCH_WINDOW_SUPPORT_H
#define ZEL_BENCH_WINDOW_SUPPORT_H

#include "library/shell/window_functions.h"
#include "platform/gl/ZelGlPool.h"
#include "platform/heap/ZelHeap.h"
#include "runtime/event_loop.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

/* Runs the main loop until `work`, on a thread of its own, is done. */
inline void runInBackground(const std::function<void()> &work)
{
	std::atomic<bool> done{false};
	std::thread thread([&] {
		work();
		done = true;
		ZelEventLoop_break();
	});
	while (!done)
		ZelEventLoop_processEvent(ZelEventLoop_WaitIndefinitely);
	thread.join();
}

/* Runs the main loop, waiting for events as the program's does, for that long. */
inline void pumpFor(double seconds)
{
	std::atomic<bool> done{false};
	std::thread alarm([&] {
		std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
		done = true;
		ZelEventLoop_break();
	});
	while (!done)
		ZelEventLoop_processEvent(ZelEventLoop_WaitIndefinitely);
	alarm.join();
}

/* The owner's side of a window: its four callbacks, drawing on a context of its own. */
namespace clearer
{
inline ZelGlContext context = nullptr;
inline unsigned width = 0, height = 0;
inline GLuint framebuffer = 0;

inline void init(void *, float)
{
	context = ZelGlContext_use();
	ZelGlContext_leave(context);
}
inline void updateBacking(void *, float) {}
inline void resize(void *, unsigned newWidth, unsigned newHeight)
{
	width = newWidth;
	height = newHeight;
}
inline ZelIoSurface draw(void *)
{
	ZelGlContextScope scope(context);
	GLuint texture;
	ZelIoSurface surface = ZelIoSurfacePool_use(context, width, height, &texture);
	if (!framebuffer)
		glGenFramebuffers(1, &framebuffer);
	glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, texture, 0);
	glClearColor(0.2f, 0.4f, 0.6f, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	ZelGlContext_flush(context);
	return surface;
}
/* A window drawn by these callbacks, retained. On the main thread. */
inline ZelWindowOpenGl makeWindow()
{
	ZelWindowOpenGl window = ZelWindowOpenGl_make(init, updateBacking, resize, draw, nullptr);
	ZelRetain(window);
	return window;
}
} // namespace clearer

#endif
