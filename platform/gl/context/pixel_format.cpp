/* Pixel formats (EGL configs) for the contexts and window surfaces of views. */
#include "platform/gl/ZelGlContext.h"
#include "platform/gl/context/display.h"
#include "runtime/log.h"

// Turns two wishes, a depth buffer and a window surface, into one EGL config held in a heap
// record. The caller owns that record until destroying it; ZelGlContext_makeWithPixelFormat reads
// the config back through the getter.
struct ZelGlPixelFormatRecord
{
	EGLConfig config;
};

extern "C" {

ZelGlPixelFormat ZelGlContext_makePlatformPixelFormat(bool depthBuffer, bool windowSurface)
{
	const zel_gl::Display &display = zel_gl::display();
	if (display.egl == EGL_NO_DISPLAY)
		return nullptr;
	if (windowSurface && !display.x11)
	{
		ZEL_LOG("Error: Window surfaces need an X server; the GL display is surfaceless.");
		return nullptr;
	}
	// EGL treats these sizes as minimums: 24 may yield a deeper buffer, and 0 demands none.
	const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
								 EGL_SURFACE_TYPE, windowSurface ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT,
								 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
								 EGL_DEPTH_SIZE, depthBuffer ? 24 : 0,
								 EGL_NONE};
	EGLConfig config;
	EGLint count = 0;
	// The call can succeed without a match, leaving count at 0 and config unset, so both results
	// are tested.
	if (!eglChooseConfig(display.egl, attributes, &config, 1, &count) || count < 1)
	{
		ZEL_LOG("Error: No EGL config matches (depth buffer %d, window surface %d).", depthBuffer, windowSurface);
		return nullptr;
	}
	return new ZelGlPixelFormatRecord{config};
}

void ZelGlPixelFormat_destroy(ZelGlPixelFormat format)
{
	delete format;
}

void *ZelGlPixelFormat_getEglConfig(ZelGlPixelFormat format)
{
	return format ? format->config : nullptr;
}

} // extern "C"
