/* libZelGlContext: OpenGL contexts of one share group on EGL (compatibility profile), handed out
 * to any thread. Textures, buffers, programs and sync objects made on one context are usable on
 * all; framebuffers and vertex arrays stay with the context that made them.
 *
 * A ZelGlContext is our own handle (an opaque record holding the EGLContext). Borrowing one makes
 * it current on the calling thread, so callers call GL functions directly until they give it back;
 * giving it back restores whatever was current before (each thread keeps a stack, so borrows and
 * enters nest). A context kept beyond one operation (by a renderer, a node instance, a view) is
 * left with ZelGlContext_leave right after it is borrowed and entered around each later use, on
 * whichever thread: EGL lets a context be current on one thread only.
 *
 * Where results cross contexts, the producer calls ZelGlContext_flush before it gives the context
 * back or hands the result on. */
#ifndef ZEL_PLATFORM_GL_CONTEXT_H
#define ZEL_PLATFORM_GL_CONTEXT_H

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZelGlContextRecord *ZelGlContext;
typedef struct ZelGlPixelFormatRecord *ZelGlPixelFormat;

/* A context of the share group for the caller alone, current on the calling thread from now on.
 * Never blocks: contexts are made as needed. NULL only when EGL itself fails (logged). */
ZelGlContext ZelGlContext_use(void);
/* Gives a context back, once per use. When it is current on the calling thread, the state that was
 * current before it is restored. The source location names the caller in diagnostics. */
void ZelGlContext_disuseF(ZelGlContext context, const char *file, unsigned int line, const char *function);
#define ZelGlContext_disuse(context) ZelGlContext_disuseF(context, __FILE__, __LINE__, __func__)

/* Makes `context` current on the calling thread until the matching leave (nestable; cheap when it
 * already is current here). False, logged, when it is current on another thread. */
bool ZelGlContext_enter(ZelGlContext context);
/* As enter, with a window surface of the caller's (EGLSurface) for drawing and reading. */
bool ZelGlContext_enterWithSurface(ZelGlContext context, void *eglSurface);
/* Undoes the innermost enter (or the borrow) of `context` on this thread, restoring what was
 * current before it. */
void ZelGlContext_leave(ZelGlContext context);
/* Our context current on the calling thread, or NULL. */
ZelGlContext ZelGlContext_getCurrent(void);

/* Makes the GL work issued so far on `context` complete and visible to every context of the
 * group (a fence, a flush and a wait for the fence): where a result crosses contexts, in place of
 * a render flush. Enters `context` for the call. */
void ZelGlContext_flush(ZelGlContext context);

/* The largest number of samples per pixel the driver allows (GL_MAX_SAMPLES), queried once. */
int ZelGlContext_getMaximumSupportedMultisampling(ZelGlContext context);

/* A config for views: `depthBuffer` asks for a 24-bit depth buffer, `windowSurface` for a config
 * that can back X11 window surfaces (NULL on the surfaceless platform). Destroy after use. */
ZelGlPixelFormat ZelGlContext_makePlatformPixelFormat(bool depthBuffer, bool windowSurface);
void ZelGlPixelFormat_destroy(ZelGlPixelFormat format);
/* The EGLConfig of a pixel format. */
void *ZelGlPixelFormat_getEglConfig(ZelGlPixelFormat format);
/* A context of the share group made with that format, owned by the caller (never pooled), not
 * current anywhere; destroy it with ZelGlContext_destroy once it is current nowhere. */
ZelGlContext ZelGlContext_makeWithPixelFormat(ZelGlPixelFormat format);
void ZelGlContext_destroy(ZelGlContext context);

/* The process's EGL display (EGLDisplay), chosen at the first GL use and never terminated: the
 * X11 platform on a connection of our own when DISPLAY names a reachable X server, Mesa's
 * surfaceless platform otherwise. */
void *ZelGlContext_getEglDisplay(void);
/* That X connection (an Xlib Display *), or NULL on the surfaceless platform. */
void *ZelGlContext_getX11Display(void);
void *ZelGlContext_getEglContext(ZelGlContext context);

/* Installs a KHR_debug callback (GL_DEBUG_OUTPUT_SYNCHRONOUS) on every context of the process,
 * each the next time it becomes current; NULL removes it. For tests and diagnostics. */
void ZelGlContext_setDebugMessageCallback(GLDEBUGPROC callback, const void *userParam);

#ifdef __cplusplus
}

/* Enters a context for one scope. */
class ZelGlContextScope
{
public:
	explicit ZelGlContextScope(ZelGlContext context) : context_(context), entered_(ZelGlContext_enter(context)) {}
	~ZelGlContextScope()
	{
		if (entered_)
			ZelGlContext_leave(context_);
	}
	ZelGlContextScope(const ZelGlContextScope &) = delete;
	ZelGlContextScope &operator=(const ZelGlContextScope &) = delete;
	explicit operator bool() const { return entered_; }

private:
	ZelGlContext context_;
	bool entered_;
};
#endif

#endif
