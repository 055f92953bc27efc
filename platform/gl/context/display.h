/* The process's one EGL display and the config every pooled context is made with (internal to
 * libZelGlContext). */
#ifndef ZEL_PLATFORM_GL_CONTEXT_DISPLAY_H
#define ZEL_PLATFORM_GL_CONTEXT_DISPLAY_H

#define EGL_NO_X11 1
#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace zel_gl
{
struct Display
{
	EGLDisplay egl = EGL_NO_DISPLAY;
	void *x11 = nullptr;				   // Display * of our own X connection, or null
	EGLConfig contextConfig = EGL_NO_CONFIG_KHR; // EGL_NO_CONFIG_KHR where the driver allows it
};

/* Chosen and initialised at the first call; EGL_NO_DISPLAY in `egl` when EGL is unusable. */
const Display &display();
/* Binds the desktop GL API on the calling thread (EGL keeps it per thread). */
void bindGlApi();
} // namespace zel_gl

#endif
