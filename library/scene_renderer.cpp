/* The scene renderer's public calls: construction and destruction, the root, camera and viewport
 * setters, and the render targets (pooled textures, surfaces, multisample renderbuffers and the
 * resolve blit) with the graphics-memory check. Drawing the tree is scene_draw.cpp. */
#include "library/draw_state.h"
#include "library/scene_renderer_internal.h"

#include "type/image_color_depth.h"
#include "type/shader.h"
#include "type/type.h"

#include "platform/heap/ZelHeap.h"
#include "runtime/log.h"

#include <algorithm>

// Setters and the root query touch the renderer's fields only while holding its semaphore, and a
// new root is merely parked as pending until a later draw. Both render calls copy the viewport
// size out under that semaphore, let go of it, and pass the size to
// ZelSceneRenderer_renderInternal, which checks memory, enters the context, obtains textures, and
// takes the semaphore again around drawing, resolving and flushing. The size must therefore be set
// through ZelSceneRenderer_regenerateProjectionMatrix before the first render. Wherever both are
// needed, the context is entered before the semaphore is taken.
ZEL_MODULE_DETAILS(ZelSceneRenderer,
	"{ \"title\" : \"ZelSceneRenderer\", \"dependencies\" : [ \"ZelSceneObject\", \"ZelShader\", \"ZelImage\", "
	"\"ZelGlContext\", \"ZelGlPool\", \"OpenGL.framework\" ] }")

namespace
{
/* Holds a counting semaphore for one scope. */
class Held
{
public:
	explicit Held(ZelSemaphore semaphore) : semaphore_(semaphore)
	{
		ZelSemaphore_wait(semaphore_, ZelDispatchTime_Forever);
	}
	~Held() { ZelSemaphore_signal(semaphore_); }
	// A copy would signal the semaphore a second time and let two threads in at once.
	Held(const Held &) = delete;
	Held &operator=(const Held &) = delete;

private:
	// Borrowed, so the semaphore must outlive the scope.
	ZelSemaphore semaphore_;
};

// Runs as the heap's destructor callback, registered in ZelSceneRenderer_make. The inner block
// ends before the semaphore is released and the renderer deleted, because the Held objects still
// signal on leaving it.
void destroy(void *pointer)
{
	auto *renderer = static_cast<ZelSceneRendererInternal *>(pointer);
	{
		// Vertex arrays and the program binding belong to the renderer's context.
		ZelGlContextScope entered(renderer->glContext);
		Held scene(renderer->scenegraphSemaphore);
		Held gl(ZelGlSemaphore);
		ZelShader_cleanupContext(renderer->glContext);
		// The pending root has its own retain, taken in ZelSceneRenderer_setRootSceneObject and
		// separate from that of the uploaded root.
		if (renderer->rootSceneObjectPendingValid)
			ZelSceneObject_release(renderer->rootSceneObjectPending);
		if (renderer->rootSceneObjectValid)
		{
			if (entered)
				ZelSceneRenderer_discardUpload(renderer);
			else
				ZEL_LOG("Error: The scene renderer's context can't be entered; its vertex arrays are lost.");
		}
		ZelRelease(renderer->cameraName);
		ZelSceneObject_release(renderer->camera);
	}
	ZelSemaphore_release(renderer->scenegraphSemaphore);
	delete renderer;
}

/* A pooled texture nobody wraps goes back to the pool. */
void giveBackTexture(GLuint texture, GLenum internalFormat, uint32_t width, uint32_t height)
{
	// A texture fresh from the pool has no user yet; counting it up and down again makes the
	// release the last one, which returns it. Format and size must be those it was taken with.
	ZelGlTexture_retain(texture, nullptr, nullptr);
	ZelGlTexture_release(internalFormat, width, height, texture, GL_TEXTURE_2D);
}

/* Reads the viewport size under the semaphore. */
void getViewport(ZelSceneRenderer renderer, uint32_t &w, uint32_t &h)
{
	// One lock covers both reads, so a concurrent resize can't pair an old width with a new
	// height. It is dropped on return because the render waits on the same semaphore, which admits
	// one holder and would otherwise block for ever.
	Held scene(renderer->scenegraphSemaphore);
	w = renderer->viewportWidth;
	h = renderer->viewportHeight;
}
} // namespace

/* Renders into *outputTexture (taken from the pool when it is 0) of the caller's w x h, the
 * viewport size read once for the whole render. */
bool ZelSceneRenderer_renderInternal(ZelSceneRenderer renderer, uint32_t w, uint32_t h, GLuint *outputTexture,
									 GLenum target, GLuint imageGlInternalFormat, int multisample,
									 GLuint *outputDepthTexture)
{
	ZelGlContext context = renderer->glContext;
	bool withDepth = outputDepthTexture != nullptr;
	// Rejected before any output is written or any texture taken.
	if (!ZelGlPool_fitsSize(w, h))
		return false;

	// In 64 bits: a large multisampled target overflows 32.
	uint64_t bpp = ZelGlTexture_getBytesPerPixel(imageGlInternalFormat, GL_BGRA);
	uint64_t pixels = uint64_t(w) * h;
	uint64_t bytes = pixels * bpp;
	if (withDepth)
		bytes += pixels * ZelGlTexture_getBytesPerPixel(GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT);
	int samples = std::min(multisample, ZelGlContext_getMaximumSupportedMultisampling(context));
	// A negative count would wrap to a huge value in the unsigned arithmetic below.
	if (samples < 0)
		samples = 0;
	// The output itself plus two and a half times its size per sample. For 1920x1080 at 4 bytes
	// without depth, bytes is 8,294,400; 4 samples add 82,944,000, giving 91,238,400, logged as 87
	// MB.
	uint64_t required = samples == 0 ? bytes : bytes + uint64_t(samples) * bytes * 5 / 2;
	uint64_t available = ZelGlTexture_getMaximumTextureBytes(context);
	// A limit of 0 counts as unknown and skips the check.
	if (available != 0 && required > available)
	{
		ZEL_LOG("Not enough graphics memory for a %dx%d (%d bytes/pixel * %d sample) render%s.  Requires %lu MB, "
				"have %lu MB.",
				int(w), int(h), int(bpp), samples ? samples : 1, withDepth ? " with depth buffer" : "",
				(unsigned long)(required >> 20), (unsigned long)(available >> 20));
		return false;
	}

	ZelGlContextScope entered(context);
	if (!entered)
		return false;
	// Tells a texture taken here from one the caller supplied, such as a surface's, which the
	// failure path must not give to the texture pool.
	bool tookColor = false;
	if (*outputTexture == 0)
	{
		*outputTexture = ZelGlTexturePool_use(context, imageGlInternalFormat, w, h, GL_BGRA);
		tookColor = *outputTexture != 0;
	}
	if (withDepth)
		*outputDepthTexture = ZelGlTexturePool_use(context, GL_DEPTH_COMPONENT, w, h, GL_DEPTH_COMPONENT);
	if (*outputTexture == 0 || (withDepth && *outputDepthTexture == 0))
	{
		// The render fails either way: a texture it did get goes back to the pool.
		if (tookColor)
			giveBackTexture(*outputTexture, imageGlInternalFormat, w, h);
		// Depth needs no such flag, since it is taken from the pool in every case.
		if (withDepth && *outputDepthTexture)
			giveBackTexture(*outputDepthTexture, GL_DEPTH_COMPONENT, w, h);
		*outputTexture = 0;
		if (withDepth)
			*outputDepthTexture = 0;
		return false;
	}

	GLuint framebuffer = 0, colorRenderbuffer = 0, depthRenderbuffer = 0;
	glGenFramebuffers(1, &framebuffer);
	glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
	// With 0 or 1 samples the scene is drawn straight into the output textures. With more it goes
	// to multisample renderbuffers first, and the blit below averages them into the textures.
	if (samples > 1)
	{
		glGenRenderbuffers(1, &colorRenderbuffer);
		glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer);
		glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, imageGlInternalFormat, w, h);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRenderbuffer);
		if (withDepth)
		{
			glGenRenderbuffers(1, &depthRenderbuffer);
			glBindRenderbuffer(GL_RENDERBUFFER, depthRenderbuffer);
			// Same depth format as the output texture: a depth blit fails when the two formats
			// differ.
			glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT, w, h);
			glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer);
		}
		glBindRenderbuffer(GL_RENDERBUFFER, 0);
	}
	else
	{
		// The colour target varies (rectangle for a surface, 2D for an image), while the depth
		// texture is 2D in both cases.
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, *outputTexture, 0);
		if (withDepth)
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, *outputDepthTexture, 0);
	}

	{
		// Held from before the viewport is set until after the flush.
		Held scene(renderer->scenegraphSemaphore);
		glViewport(0, 0, w, h);
		zel::setDrawState(true);
		// Transparent black, so pixels that no object covers end with zero alpha.
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		// Relies on the context entered and the semaphore taken above; it must not wait on that
		// semaphore itself.
		ZelSceneRenderer_draw(renderer);

		if (samples > 1)
		{
			GLuint resolve = 0;
			glGenFramebuffers(1, &resolve);
			// Only the draw binding moves to the resolve framebuffer; the multisampled one is
			// bound for reading below.
			glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve);
			glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, *outputTexture, 0);
			if (withDepth)
				glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, *outputDepthTexture, 0);
			glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
			glReadBuffer(GL_COLOR_ATTACHMENT0);
			glDrawBuffer(GL_COLOR_ATTACHMENT0);
			// Source and destination rectangles must be equal for a multisample resolve, and a
			// blit that includes depth accepts only GL_NEAREST.
			glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT | (withDepth ? GL_DEPTH_BUFFER_BIT : 0),
							  GL_NEAREST);
			// Detaching leaves the pixels in the texture, which outlives the framebuffer and
			// passes to the caller.
			glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, 0, 0);
			if (withDepth)
				glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
			// GL_FRAMEBUFFER resets the read and the draw binding together, so neither framebuffer
			// is bound when it is deleted.
			glBindFramebuffer(GL_FRAMEBUFFER, 0);
			glDeleteFramebuffers(1, &resolve);
			glDeleteRenderbuffers(1, &colorRenderbuffer);
			if (withDepth)
				glDeleteRenderbuffers(1, &depthRenderbuffer);
		}
		else
		{
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, 0, 0);
			if (withDepth)
				glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
		}
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glDeleteFramebuffers(1, &framebuffer);
		// The output is read on other contexts: complete and visible to the group when we return.
		ZelGlContext_flush(context);
	}
	return true;
}

extern "C"
{

	ZelSceneRenderer ZelSceneRenderer_make(ZelGlContext glContext, float backingScaleFactor)
	{
		if (ZelIsDebugEnabled())
			ZEL_LOG("backingScaleFactor=%g", backingScaleFactor);
		ZelGlContextScope entered(glContext);
		// Tried before anything is allocated, so a context that can't be entered leaves nothing to
		// undo.
		if (!entered)
			return nullptr;
		auto *renderer = new ZelSceneRendererInternal;
		ZelRegister(renderer, destroy);
		// A count of 1 makes the semaphore work as a mutex that starts free. It isn't recursive: a
		// holder that waits again blocks itself.
		renderer->scenegraphSemaphore = ZelSemaphore_create(1);
		renderer->camera = ZelSceneObject_makeDefaultCamera();
		// Balanced by the release in destroy.
		ZelSceneObject_retain(renderer->camera);
		renderer->glContext = glContext;
		renderer->backingScaleFactor = backingScaleFactor;

		zel::setDrawState(true);
		return renderer;
	}

	void ZelSceneRenderer_setRootSceneObject(ZelSceneRenderer renderer, ZelSceneObject rootSceneObject)
	{
		if (!renderer)
			return;
		Held scene(renderer->scenegraphSemaphore);
		// Retained before the old one is released, so setting the same object again can't drop its
		// last reference. A root replaced before any render is released without having been
		// uploaded.
		ZelSceneObject_retain(rootSceneObject);
		if (renderer->rootSceneObjectPendingValid)
			ZelSceneObject_release(renderer->rootSceneObjectPending);
		renderer->rootSceneObjectPending = rootSceneObject;
		renderer->rootSceneObjectPendingValid = true;
		renderer->rootSceneObjectPendingUpdated = true;
	}

	ZelSceneObject ZelSceneRenderer_getRootSceneObject(ZelSceneRenderer renderer, bool *isValid)
	{
		if (!renderer)
		{
			if (isValid)
				*isValid = false;
			// An empty object; callers tell it from a real root by isValid, which is also false
			// until a first root has been uploaded.
			return ZelSceneObject{};
		}
		Held scene(renderer->scenegraphSemaphore);
		if (isValid)
			*isValid = renderer->rootSceneObjectValid;
		// The return value is copied while the semaphore is still held, as locals are destroyed
		// after it is made.
		return renderer->rootSceneObject;
	}

	void ZelSceneRenderer_setCameraName(ZelSceneRenderer renderer, ZelText cameraName, ZelBoolean useLeftCamera)
	{
		if (!renderer)
			return;
		Held scene(renderer->scenegraphSemaphore);
		// Retain before release, for the case where the same text is passed again.
		ZelRetain(cameraName);
		ZelRelease(renderer->cameraName);
		renderer->cameraName = cameraName;
		renderer->useLeftCamera = useLeftCamera;
		// Only flagged here, so the setter needs no GL context; the new camera is picked up by a
		// later render.
		renderer->needToRegenerateProjectionMatrix = true;
	}

	void ZelSceneRenderer_regenerateProjectionMatrix(ZelSceneRenderer renderer, unsigned int width, unsigned int height)
	{
		if (!renderer)
			return;
		if (ZelIsDebugEnabled())
			ZEL_LOG("%dx%d", int(width), int(height));
		Held scene(renderer->scenegraphSemaphore);
		renderer->viewportWidth = width;
		renderer->viewportHeight = height;
		// Called with the semaphore still held, so the size and the matrix derived from it change
		// as one step for other threads.
		ZelSceneRenderer_regenerateProjectionMatrixInternal(renderer);
	}

	void ZelSceneRenderer_renderToImage(ZelSceneRenderer renderer, ZelImage *image, ZelImageColorDepth imageColorDepth,
										ZelMultisample multisample, ZelImage *depthImage)
	{
		// Cleared before any check, so each early return leaves null rather than a stale image.
		// The depth image is optional, the colour image is not.
		if (image)
			*image = nullptr;
		if (depthImage)
			*depthImage = nullptr;
		if (!renderer || !image)
			return;
		GLuint internalFormat = ZelImageColorDepth_getGlInternalFormat(GL_BGRA, imageColorDepth);
		uint32_t w, h;
		getViewport(renderer, w, h);
		// Zero asks the render to take a texture from the pool; if it fails, it has already given
		// back whatever it took.
		GLuint texture = 0, depthTexture = 0;
		if (!ZelSceneRenderer_renderInternal(renderer, w, h, &texture, GL_TEXTURE_2D, internalFormat, int(multisample),
											 depthImage ? &depthTexture : nullptr))
			return;
		*image = ZelImage_make(texture, internalFormat, w, h);
		if (depthImage)
			*depthImage = ZelImage_make(depthTexture, GL_DEPTH_COMPONENT, w, h);
	}

	ZelIoSurface ZelSceneRenderer_renderToIOSurface(ZelSceneRenderer renderer, ZelImageColorDepth imageColorDepth,
													ZelMultisample multisample, bool includeDepthBuffer)
	{
		if (!renderer)
			return nullptr;
		GLuint internalFormat = ZelImageColorDepth_getGlInternalFormat(GL_BGRA, imageColorDepth);
		uint32_t w, h;
		getViewport(renderer, w, h);
		GLuint texture = 0, depthTexture = 0;
		// The surface brings its own texture, so the render draws into that instead of taking one
		// from the pool.
		ZelIoSurface surface = ZelIoSurfacePool_use(renderer->glContext, w, h, &texture);
		if (!surface)
			return nullptr;
		if (!ZelSceneRenderer_renderInternal(renderer, w, h, &texture, GL_TEXTURE_RECTANGLE, internalFormat,
											 int(multisample), includeDepthBuffer ? &depthTexture : nullptr))
		{
			// As a consumer does: nobody will read it.
			ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(surface));
			// The surface is the caller's to return, since the failed render gives back only
			// textures it took itself.
			ZelIoSurfacePool_disuse(surface);
			return nullptr;
		}
		if (includeDepthBuffer)
		{
			// The depth isn't handed to the caller. Wrapping its texture in an image, then
			// retaining and releasing that, disposes of it through the ordinary reference count.
			ZelImage depth = ZelImage_make(depthTexture, GL_DEPTH_COMPONENT, w, h);
			ZelImage_retain(depth);
			ZelImage_release(depth);
		}
		return surface;
	}

} // extern "C"
