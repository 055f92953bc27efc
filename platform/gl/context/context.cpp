/* Contexts of the share group: made lazily beside a hidden root context, lent to any thread, and
 * made current through a per-thread stack of frames so that borrows and enters nest and each
 * give-back restores what was current before it. */
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gl/ZelGlContext.h"
#include "platform/gl/context/display.h"
#include "runtime/log.h"

struct ZelGlContextRecord
{
	EGLContext egl = EGL_NO_CONTEXT;
	bool pooled = false; // lent by ZelGlContext_use; otherwise made with a pixel format

	// Guarded by contextsMutex.
	bool inUse = false;
	bool returnWhenReleased = false; // given back while another thread still had it current
	std::thread::id currentThread;	 // thread whose frames hold it current
	int frames = 0;					 // how many of that thread's frames name it

	std::atomic<int> maximumSamples{-1};
	uint64_t debugGeneration = 0; // touched only by the thread that has it current
};

namespace
{
std::mutex contextsMutex;
// Never destroyed: contexts live as long as the process.
std::vector<ZelGlContextRecord *> &idleContexts = *new std::vector<ZelGlContextRecord *>; // guarded

struct DebugCallback
{
	std::mutex mutex;
	GLDEBUGPROC callback = nullptr;
	const void *userParam = nullptr;
	std::atomic<uint64_t> generation{0};
} debugCallback;

/* What a frame restores when it is left. */
struct Frame
{
	ZelGlContextRecord *context;
	EGLDisplay display;
	EGLContext previous;
	EGLSurface draw, read;
	bool switched; // false when the frame found its context already current
};

/* Returns a context still current on a thread when the thread ends (a worker that retires) to
 * where another thread can enter it, or to the idle list when it was given back meanwhile. */
void releaseFrameLocked(ZelGlContextRecord *context);
struct ThreadFrames : std::vector<Frame>
{
	~ThreadFrames()
	{
		if (empty())
			return;
		eglMakeCurrent(zel_gl::display().egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
		std::lock_guard<std::mutex> lock(contextsMutex);
		for (const Frame &frame : *this)
			releaseFrameLocked(frame.context);
	}
};
thread_local ThreadFrames frames;

const EGLint compatibilityAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 2,
										  EGL_CONTEXT_OPENGL_PROFILE_MASK,
										  EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};

EGLContext createEglContext(EGLConfig config, EGLContext share)
{
	const zel_gl::Display &display = zel_gl::display();
	if (display.egl == EGL_NO_DISPLAY)
		return EGL_NO_CONTEXT;
	zel_gl::bindGlApi();
	EGLContext context = eglCreateContext(display.egl, config, share, compatibilityAttributes);
	if (context == EGL_NO_CONTEXT)
		context = eglCreateContext(display.egl, config, share, nullptr);
	if (context == EGL_NO_CONTEXT)
		ZEL_LOG("Error: Couldn't create an OpenGL context (EGL error 0x%x).", eglGetError());
	return context;
}

/* The hidden root: every context shares with it, so the group outlives any one of them. */
EGLContext rootContext()
{
	static const EGLContext root = createEglContext(zel_gl::display().contextConfig, EGL_NO_CONTEXT);
	return root;
}

void applyDebugCallback(ZelGlContextRecord *context)
{
	uint64_t generation = debugCallback.generation.load();
	if (context->debugGeneration == generation)
		return;
	std::lock_guard<std::mutex> lock(debugCallback.mutex);
	context->debugGeneration = debugCallback.generation.load();
	if (debugCallback.callback)
	{
		glEnable(GL_DEBUG_OUTPUT);
		glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
		glDebugMessageCallback(debugCallback.callback, debugCallback.userParam);
	}
	else
	{
		glDebugMessageCallback(nullptr, nullptr);
		glDisable(GL_DEBUG_OUTPUT);
	}
}

/* Returns a context whose last frame is gone to the idle list if it was given back meanwhile.
 * Called with contextsMutex held. */
void releaseFrameLocked(ZelGlContextRecord *context)
{
	if (--context->frames > 0)
		return;
	context->currentThread = std::thread::id();
	if (context->returnWhenReleased)
	{
		context->returnWhenReleased = false;
		context->inUse = false;
		idleContexts.push_back(context);
	}
}

bool enter(ZelGlContextRecord *context, EGLSurface surface)
{
	if (!context)
		return false;
	{
		std::lock_guard<std::mutex> lock(contextsMutex);
		if (context->frames > 0 && context->currentThread != std::this_thread::get_id())
		{
			ZEL_LOG("Error: GL context %p is current on another thread.", (void *)context);
			return false;
		}
		context->currentThread = std::this_thread::get_id();
		++context->frames;
	}
	zel_gl::bindGlApi();
	Frame frame{context, eglGetCurrentDisplay(), eglGetCurrentContext(), eglGetCurrentSurface(EGL_DRAW),
				eglGetCurrentSurface(EGL_READ), false};
	if (frame.previous != context->egl || frame.draw != surface || frame.read != surface)
	{
		if (!eglMakeCurrent(zel_gl::display().egl, surface, surface, context->egl))
		{
			ZEL_LOG("Error: Couldn't make GL context %p current (EGL error 0x%x).", (void *)context, eglGetError());
			std::lock_guard<std::mutex> lock(contextsMutex);
			releaseFrameLocked(context);
			return false;
		}
		frame.switched = true;
	}
	frames.push_back(frame);
	applyDebugCallback(context);
	return true;
}

/* Removes the innermost frame of `context` on this thread. A frame below the top is unlinked:
 * the frame above it inherits what it would have restored. */
bool leave(ZelGlContextRecord *context)
{
	auto found = std::find_if(frames.rbegin(), frames.rend(), [context](const Frame &f) { return f.context == context; });
	if (found == frames.rend())
		return false;
	size_t index = frames.size() - 1 - (found - frames.rbegin());
	Frame frame = frames[index];
	if (index + 1 < frames.size())
	{
		Frame &above = frames[index + 1];
		above.display = frame.display;
		above.previous = frame.previous;
		above.draw = frame.draw;
		above.read = frame.read;
		above.switched = above.switched || frame.switched;
	}
	else if (frame.switched)
	{
		EGLDisplay display = frame.display != EGL_NO_DISPLAY ? frame.display : zel_gl::display().egl;
		if (!eglMakeCurrent(display, frame.draw, frame.read, frame.previous))
			ZEL_LOG("Error: Couldn't restore the previous GL context (EGL error 0x%x).", eglGetError());
	}
	frames.erase(frames.begin() + index);
	std::lock_guard<std::mutex> lock(contextsMutex);
	releaseFrameLocked(context);
	return true;
}
} // namespace

extern "C" {

ZelGlContext ZelGlContext_use(void)
{
	ZelGlContextRecord *context = nullptr;
	{
		std::lock_guard<std::mutex> lock(contextsMutex);
		if (!idleContexts.empty())
		{
			context = idleContexts.back();
			idleContexts.pop_back();
			context->inUse = true;
		}
	}
	if (!context)
	{
		EGLContext root = rootContext();
		if (root == EGL_NO_CONTEXT)
			return nullptr;
		EGLContext egl = createEglContext(zel_gl::display().contextConfig, root);
		if (egl == EGL_NO_CONTEXT)
			return nullptr;
		context = new ZelGlContextRecord;
		context->egl = egl;
		context->pooled = true;
		context->inUse = true;
	}
	if (!enter(context, EGL_NO_SURFACE))
	{
		std::lock_guard<std::mutex> lock(contextsMutex);
		context->inUse = false;
		idleContexts.push_back(context);
		return nullptr;
	}
	return context;
}

void ZelGlContext_disuseF(ZelGlContext context, const char *file, unsigned int line, const char *function)
{
	if (!context)
		return;
	if (!context->pooled)
	{
		ZelLog(file, line, function, "Error: GL context %p was not borrowed; destroy it instead.", (void *)context);
		return;
	}
	while (leave(context))
		;
	std::lock_guard<std::mutex> lock(contextsMutex);
	if (!context->inUse || context->returnWhenReleased)
	{
		ZelLog(file, line, function, "Error: GL context %p was given back more often than borrowed.", (void *)context);
		return;
	}
	if (context->frames > 0)
	{
		// Still current on the thread that borrowed it: it returns once that thread leaves it.
		ZelLog(file, line, function, "Error: GL context %p was given back while current on another thread.",
			   (void *)context);
		context->returnWhenReleased = true;
		return;
	}
	context->inUse = false;
	idleContexts.push_back(context);
}

bool ZelGlContext_enter(ZelGlContext context)
{
	return enter(context, EGL_NO_SURFACE);
}

bool ZelGlContext_enterWithSurface(ZelGlContext context, void *eglSurface)
{
	return enter(context, (EGLSurface)eglSurface);
}

void ZelGlContext_leave(ZelGlContext context)
{
	if (context && !leave(context))
		ZEL_LOG("Error: GL context %p is not current on this thread.", (void *)context);
}

ZelGlContext ZelGlContext_getCurrent(void)
{
	if (frames.empty())
		return nullptr;
	ZelGlContextRecord *top = frames.back().context;
	return eglGetCurrentContext() == top->egl ? top : nullptr;
}

void ZelGlContext_flush(ZelGlContext context)
{
	ZelGlContextScope scope(context);
	if (!scope)
		return;
	GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
	if (!fence)
	{
		glFinish();
		return;
	}
	while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, UINT64_MAX) == GL_TIMEOUT_EXPIRED)
		;
	glDeleteSync(fence);
}

int ZelGlContext_getMaximumSupportedMultisampling(ZelGlContext context)
{
	if (!context)
		return 0;
	int samples = context->maximumSamples.load();
	if (samples >= 0)
		return samples;
	ZelGlContextScope scope(context);
	if (!scope)
		return 0;
	GLint queried = 0;
	glGetIntegerv(GL_MAX_SAMPLES, &queried);
	context->maximumSamples = queried;
	return queried;
}

void ZelGlContext_setDebugMessageCallback(GLDEBUGPROC callback, const void *userParam)
{
	{
		std::lock_guard<std::mutex> lock(debugCallback.mutex);
		debugCallback.callback = callback;
		debugCallback.userParam = userParam;
		++debugCallback.generation;
	}
	if (ZelGlContext current = ZelGlContext_getCurrent())
		applyDebugCallback(current);
}

void *ZelGlContext_getEglDisplay(void)
{
	return zel_gl::display().egl;
}

void *ZelGlContext_getX11Display(void)
{
	return zel_gl::display().x11;
}

void *ZelGlContext_getEglContext(ZelGlContext context)
{
	return context ? context->egl : EGL_NO_CONTEXT;
}

ZelGlContext ZelGlContext_makeWithPixelFormat(ZelGlPixelFormat format)
{
	EGLConfig config = (EGLConfig)ZelGlPixelFormat_getEglConfig(format);
	EGLContext root = rootContext();
	if (!config || root == EGL_NO_CONTEXT)
		return nullptr;
	EGLContext egl = createEglContext(config, root);
	if (egl == EGL_NO_CONTEXT)
		return nullptr;
	auto *context = new ZelGlContextRecord;
	context->egl = egl;
	context->inUse = true;
	return context;
}

void ZelGlContext_destroy(ZelGlContext context)
{
	if (!context)
		return;
	if (context->pooled)
	{
		ZEL_LOG("Error: GL context %p was borrowed; give it back instead.", (void *)context);
		return;
	}
	eglDestroyContext(zel_gl::display().egl, context->egl);
	delete context;
}

} // extern "C"
