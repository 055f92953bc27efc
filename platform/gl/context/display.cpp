/* Chooses the EGL display once for the process: the X11 platform on a connection of our own when
 * DISPLAY names a reachable X server (so views can make window surfaces on it), Mesa's
 * surfaceless platform otherwise. The display is never terminated: Mesa's driver must stay
 * loaded until the process ends. */
#include "platform/gl/context/display.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

#include "runtime/log.h"

namespace zel_gl
{
namespace
{
bool hasExtension(EGLDisplay display, const char *name)
{
	const char *extensions = eglQueryString(display, EGL_EXTENSIONS);
	if (!extensions)
		return false;
	size_t length = strlen(name);
	for (const char *p = strstr(extensions, name); p; p = strstr(p + length, name))
		if ((p == extensions || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
			return true;
	return false;
}

EGLDisplay initialise(EGLenum platform, void *nativeDisplay)
{
	EGLDisplay display = eglGetPlatformDisplay(platform, nativeDisplay, nullptr);
	EGLint major, minor;
	if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
		return EGL_NO_DISPLAY;
	return display;
}

Display choose()
{
	Display chosen;
	const char *name = getenv("DISPLAY");
	if (name && *name)
	{
		// Xlib must be made thread-safe before any connection of the process exists.
		XInitThreads();
		if (::Display *x11 = XOpenDisplay(nullptr))
		{
			chosen.egl = initialise(EGL_PLATFORM_X11_KHR, x11);
			if (chosen.egl != EGL_NO_DISPLAY)
				chosen.x11 = x11;
			else
				XCloseDisplay(x11);
		}
	}
	if (chosen.egl == EGL_NO_DISPLAY)
		chosen.egl = initialise(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
	if (chosen.egl == EGL_NO_DISPLAY)
	{
		ZEL_LOG("Error: Couldn't initialise an EGL display (0x%x).", eglGetError());
		return chosen;
	}
	if (!hasExtension(chosen.egl, "EGL_KHR_no_config_context"))
	{
		const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
		EGLint count = 0;
		if (!eglChooseConfig(chosen.egl, attributes, &chosen.contextConfig, 1, &count) || count < 1)
			ZEL_LOG("Error: The EGL display has no desktop OpenGL config.");
	}
	return chosen;
}
} // namespace

const Display &display()
{
	static const Display chosen = choose();
	return chosen;
}

void bindGlApi()
{
	thread_local bool bound = false;
	if (!bound)
		bound = eglBindAPI(EGL_OPENGL_API);
}
} // namespace zel_gl
