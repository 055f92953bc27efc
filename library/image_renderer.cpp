/* The image renderer: one framebuffer and one triangle covering the viewport, with texture
 * coordinates 0 to 1 across it, draw a shader into a new texture or surface. */
#include "library/image_renderer.h"
#include "library/draw_state.h"

#include "type/type.h"

#include "platform/dispatch/dispatch.h"
#include "platform/gl/ZelGlPool.h"
#include "platform/heap/ZelHeap.h"
#include "runtime/log.h"

#include <cstdlib>

// Renders a shader over a whole texture or surface by rasterising one oversized triangle through a
// framebuffer that lives as long as the renderer. ZelImageRenderer_make builds the vertex array,
// buffers and framebuffer on one context; ZelImageRenderer_draw_internal enters that context
// again, lets chooseTarget pick the output, attaches it, runs the shader and detaches it. A target
// taken for a draw whose shader cannot be activated goes back through giveBack.
// ZelImageRenderer_draw is the plain case, wrapping a pooled 2D texture in a ZelImage.
// ZelGlSemaphore is held around buffer setup and shader work, up to the flush.
ZEL_MODULE_DETAILS(ZelImageRenderer,
	"{ \"title\" : \"ZelImageRenderer\", \"dependencies\" : [ \"ZelImage\", \"ZelImageColorDepth\", \"ZelShader\", "
	"\"ZelGlContext\", \"ZelGlPool\", \"OpenGL.framework\" ] }")

struct _ZelImageRenderer
{
	ZelGlContext rendererContext; // not owned
	GLuint rendererFramebuffer;
	GLuint triangleVertexArray; // holds the element binding
	GLuint triangleBuffer;      // triData, pooled
	GLuint triangleIndexBuffer; // triElements, pooled
};

namespace
{
// Three positions, then three texture coordinates from byte 48: the triangle covers the clip
// square, and inside it texture coordinates run 0 to 1.
const GLfloat triData[24] = {
	-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1,
	0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0,
};
// Type and count match the GL_UNSIGNED_SHORT and 3 passed to glDrawElements, so a change here
// needs one there.
const GLushort triElements[3] = {0, 1, 2};
const GLfloat unityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The size goes to the pool both on taking and on giving back a buffer, so both calls use the same
// constant.
const GLsizeiptr triDataSize = sizeof(triData);         // 96
const GLsizeiptr triElementsSize = sizeof(triElements); // 6

// Registered as the renderer's destructor. The buffers go back to the pool even when the context
// cannot be entered, but the GL delete calls need a current context and are skipped then.
void destroy(void *pointer)
{
	ZelImageRenderer renderer = static_cast<ZelImageRenderer>(pointer);
	ZelGlContextScope entered(renderer->rendererContext);
	if (entered)
	{
		ZelShader_cleanupContext(renderer->rendererContext);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
	}
	ZelGlPool_releaseF(ZelGlPool_ElementArrayBuffer, triElementsSize, renderer->triangleIndexBuffer, __FILE__,
					   __LINE__, __func__);
	ZelGlPool_releaseF(ZelGlPool_ArrayBuffer, triDataSize, renderer->triangleBuffer, __FILE__, __LINE__, __func__);
	// Vertex arrays and framebuffers belong to the one context.
	if (entered)
	{
		glDeleteVertexArrays(1, &renderer->triangleVertexArray);
		glDeleteFramebuffers(1, &renderer->rendererFramebuffer);
	}
	free(renderer);
}

/* Where a draw goes, and how to undo taking it when the draw fails. */
struct Target
{
	enum Source
	{
		Surface,   // a pooled surface: given back to its pool
		Given,     // the caller's texture: left to its owner
		Generated, // a new rectangle texture: deleted
		Pooled,    // a pooled 2D texture: given back to the pool
	} source;
	GLenum target;
	GLenum internalFormat;
	GLuint texture = 0;
	ZelIoSurface surface = nullptr;
};

// Surface output wins over the other two options and ignores colorDepth. A given texture is
// treated as a rectangle or 2D one according to toRectangleTexture, so the flag has to match how
// the caller made it. A texture of 0 in the result means none was obtained.
Target chooseTarget(ZelGlContext context, uint32_t width, uint32_t height, ZelImageColorDepth colorDepth,
					bool toIoSurface, bool toRectangleTexture, uint32_t intoTexture)
{
	Target t;
	if (toIoSurface)
	{
		t.source = Target::Surface;
		t.target = GL_TEXTURE_RECTANGLE;
		t.internalFormat = GL_RGBA;
		t.surface = ZelIoSurfacePool_use(context, width, height, &t.texture);
		if (!t.surface)
			t.texture = 0;
		return t;
	}
	t.target = toRectangleTexture ? GL_TEXTURE_RECTANGLE : GL_TEXTURE_2D;
	t.internalFormat = ZelImageColorDepth_getGlInternalFormat(GL_BGRA, colorDepth);
	if (intoTexture)
	{
		t.source = Target::Given;
		t.texture = intoTexture;
	}
	else if (toRectangleTexture)
	{
		t.source = Target::Generated;
		glGenTextures(1, &t.texture);
		glBindTexture(GL_TEXTURE_RECTANGLE, t.texture);
		// The null data pointer allocates storage without filling it; the draw's clear gives it
		// its first contents.
		glTexImage2D(GL_TEXTURE_RECTANGLE, 0, t.internalFormat, width, height, 0, GL_BGRA,
					 GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
		glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glBindTexture(GL_TEXTURE_RECTANGLE, 0);
	}
	else
	{
		t.source = Target::Pooled;
		t.texture = ZelGlTexturePool_use(context, t.internalFormat, width, height, GL_BGRA);
	}
	return t;
}

void giveBack(const Target &t, uint32_t width, uint32_t height)
{
	switch (t.source)
	{
	case Target::Surface:
		ZelIoSurfacePool_disuse(t.surface);
		break;
	case Target::Given:
		break;
	case Target::Generated:
		glDeleteTextures(1, &t.texture);
		break;
	case Target::Pooled:
		// A texture fresh from the pool carries no retain yet, so one is added for the release to
		// drop. Format and size are those given to ZelGlTexturePool_use.
		ZelGlTexture_retain(t.texture, nullptr, nullptr);
		ZelGlTexture_release(t.internalFormat, width, height, t.texture, GL_TEXTURE_2D);
		break;
	}
}

void setMatrix(ZelGlProgram program, const char *name)
{
	// -1 means the linked program has no such active uniform, as with shaders that ignore the
	// matrices. The identity leaves the triangle's positions as they are, already in clip space.
	GLint location = ZelGlProgram_getUniformLocation(program, name);
	if (location != -1)
		glUniformMatrix4fv(location, 1, GL_FALSE, unityMatrix);
}
} // namespace

extern "C" ZelImageRenderer ZelImageRenderer_make(ZelGlContext context)
{
	ZelGlContextScope entered(context);
	if (!entered)
		return nullptr;
	auto *imageRenderer = static_cast<ZelImageRenderer>(calloc(1, sizeof(_ZelImageRenderer)));
	imageRenderer->rendererContext = context;
	ZelRegister(imageRenderer, destroy);

	ZelSemaphore_wait(ZelGlSemaphore, ZelDispatchTime_Forever);
	glGenVertexArrays(1, &imageRenderer->triangleVertexArray);
	glBindVertexArray(imageRenderer->triangleVertexArray);
	imageRenderer->triangleBuffer = ZelGlPool_use(ZelGlPool_ArrayBuffer, triDataSize);
	ZelGlPool_retainF(imageRenderer->triangleBuffer, __FILE__, __LINE__, __func__);
	glBindBuffer(GL_ARRAY_BUFFER, imageRenderer->triangleBuffer);
	glBufferSubData(GL_ARRAY_BUFFER, 0, triDataSize, triData);
	imageRenderer->triangleIndexBuffer = ZelGlPool_use(ZelGlPool_ElementArrayBuffer, triElementsSize);
	ZelGlPool_retainF(imageRenderer->triangleIndexBuffer, __FILE__, __LINE__, __func__);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, imageRenderer->triangleIndexBuffer); // recorded in the vertex array
	glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, triElementsSize, triElements);
	// The vertex array is unbound while the element buffer is still bound, so that binding stays
	// recorded in it. The GL_ARRAY_BUFFER binding is not part of the record, which is why each
	// draw binds the triangle buffer again.
	glBindVertexArray(0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	ZelGlContext_flush(context);
	ZelSemaphore_signal(ZelGlSemaphore);

	glGenFramebuffers(1, &imageRenderer->rendererFramebuffer);
	zel::setDrawState(false);
	return imageRenderer;
}

extern "C" uint32_t ZelImageRenderer_draw_internal(ZelImageRenderer renderer, ZelShader shader, uint32_t pixelsWide,
												   uint32_t pixelsHigh, ZelImageColorDepth colorDepth,
												   bool toIoSurface, bool toRectangleTexture, uint32_t intoTexture)
{
	if (!renderer || !pixelsWide || !pixelsHigh || !ZelGlPool_fitsSize(pixelsWide, pixelsHigh))
		return 0;
	ZelGlContext context = renderer->rendererContext;
	ZelGlContextScope entered(context);
	if (!entered)
		return 0;
	glViewport(0, 0, pixelsWide, pixelsHigh);
	zel::setDrawState(false);
	Target t = chooseTarget(context, pixelsWide, pixelsHigh, colorDepth, toIoSurface, toRectangleTexture,
							intoTexture);
	if (!t.texture)
		return 0;

	glBindFramebuffer(GL_FRAMEBUFFER, renderer->rendererFramebuffer);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, t.target, t.texture, 0);
	glClearColor(0, 0, 0, 0);
	// Wipes earlier contents, which a pooled or given texture may have, so pixels the shader
	// discards come out transparent black.
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

	// Held from here to the flush, never across a return to the caller.
	ZelSemaphore_wait(ZelGlSemaphore, ZelDispatchTime_Forever);
	GLint position = -1, textureCoordinate = -1;
	ZelGlProgram program;
	bool ready = false;
	if (!ZelShader_getAttributeLocations(shader, ZelMesh_IndividualTriangles, context, &position, nullptr, nullptr,
										 nullptr, &textureCoordinate))
		ZEL_LOG("Error: Failed to get attribute locations.");
	else if (!ZelShader_activate(shader, ZelMesh_IndividualTriangles, context, &program))
		ZEL_LOG("Shader activation failed.");
	else
		ready = true;
	// The texture is detached before giveBack deletes it or returns it to a pool, so the
	// framebuffer keeps no reference to it. This exit has to signal the semaphore itself, or later
	// waits on it could block forever.
	if (!ready)
	{
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, t.target, 0, 0);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		ZelSemaphore_signal(ZelGlSemaphore);
		giveBack(t, pixelsWide, pixelsHigh);
		return 0;
	}

	glBindVertexArray(renderer->triangleVertexArray);
	setMatrix(program, "projectionMatrix");
	setMatrix(program, "cameraMatrixInverse");
	setMatrix(program, "modelviewMatrix");
	GLint location = ZelGlProgram_getUniformLocation(program, "useFisheyeProjection");
	if (location != -1)
		glUniform1i(location, 0);
	// The cast keeps the division out of integers: 100 by 200 gives 0.5, not 0.
	location = ZelGlProgram_getUniformLocation(program, "aspectRatio");
	if (location != -1)
		glUniform1f(location, (GLfloat)pixelsWide / pixelsHigh);
	location = ZelGlProgram_getUniformLocation(program, "viewportSize");
	if (location != -1)
		glUniform2f(location, pixelsWide, pixelsHigh);

	glBindBuffer(GL_ARRAY_BUFFER, renderer->triangleBuffer);
	if (position != -1)
	{
		glEnableVertexAttribArray(position);
		glVertexAttribPointer(position, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
	}
	if (textureCoordinate != -1)
	{
		glEnableVertexAttribArray(textureCoordinate);
		// Byte 48 is past three positions of 16 bytes. Across clip x from -1 to 3 the coordinate
		// runs 0 to 2, so at the right edge, x = 1, it is 1.
		glVertexAttribPointer(textureCoordinate, 4, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void *>(48));
	}
	// The null pointer is offset 0 in the element buffer recorded in the vertex array.
	glDrawElements(GL_TRIANGLE_STRIP, 3, GL_UNSIGNED_SHORT, nullptr);
	// Enabled attributes are remembered by the vertex array, and the next shader may use other
	// locations, so both are switched off again.
	if (textureCoordinate != -1)
		glDisableVertexAttribArray(textureCoordinate);
	if (position != -1)
		glDisableVertexAttribArray(position);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindVertexArray(0);
	ZelShader_deactivate(shader, ZelMesh_IndividualTriangles, context);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, t.target, 0, 0);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);

	uint32_t result = t.texture;
	if (t.surface)
	{
		// Its consumer signals the pool once it has read it; until then the pool keeps it.
		result = ZelIoSurfacePool_getId(t.surface);
		ZelIoSurfacePool_disuse(t.surface);
	}
	// Flushed before the semaphore is signalled, so the draw has been submitted by the time
	// another thread waiting on it goes on.
	ZelGlContext_flush(context);
	ZelSemaphore_signal(ZelGlSemaphore);
	return result;
}

extern "C" ZelImage ZelImageRenderer_draw(ZelImageRenderer renderer, ZelShader shader, uint32_t pixelsWide,
										  uint32_t pixelsHigh, ZelImageColorDepth colorDepth)
{
	if (!pixelsWide || !pixelsHigh)
		return nullptr;
	uint32_t texture = ZelImageRenderer_draw_internal(renderer, shader, pixelsWide, pixelsHigh, colorDepth, false,
													  false, 0);
	if (!texture)
		return nullptr;
	// The same format call as in chooseTarget, so the image is given the format its texture was
	// requested with.
	return ZelImage_make(texture, ZelImageColorDepth_getGlInternalFormat(GL_BGRA, colorDepth), pixelsWide,
						 pixelsHigh);
}
