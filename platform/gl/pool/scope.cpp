/* Context scopes, binding savers and the clock of the pool library. */
#include "platform/gl/pool/scope.h"

#include <time.h>

namespace zel_gl
{
// Picks a context for GL work and changes bindings and pixel-store state for the length of a C++
// scope. Destructors undo this, early returns included. Only a context that was entered or
// borrowed is given up again. The savers act on the current context, so declare them after the
// GlScope, which then outlives them.
GlScope::GlScope(ZelGlContext context)
{
	if (context)
	{
		ready_ = ZelGlContext_enter(context);
		if (ready_)
			entered_ = context;
	}
	else if (ZelGlContext_getCurrent())
		ready_ = true;
	else
	{
		borrowed_ = ZelGlContext_use();
		ready_ = borrowed_ != nullptr;
	}
}

GlScope::~GlScope()
{
	if (entered_)
		ZelGlContext_leave(entered_);
	if (borrowed_)
		ZelGlContext_disuse(borrowed_);
}

namespace
{
GLenum bindingQuery(GLenum target)
{
	switch (target)
	{
	case GL_TEXTURE_RECTANGLE: return GL_TEXTURE_BINDING_RECTANGLE;
	case GL_TEXTURE_1D: return GL_TEXTURE_BINDING_1D;
	case GL_TEXTURE_3D: return GL_TEXTURE_BINDING_3D;
	case GL_TEXTURE_CUBE_MAP: return GL_TEXTURE_BINDING_CUBE_MAP;
	default: return GL_TEXTURE_BINDING_2D;
	}
}
} // namespace

TextureBinding::TextureBinding(GLenum target) : target_(target)
{
	glGetIntegerv(bindingQuery(target), &previous_);
}

PixelStore::PixelStore(bool pack)
	: pack_(pack), names_{pack ? GLenum(GL_PACK_ALIGNMENT) : GLenum(GL_UNPACK_ALIGNMENT),
			 pack ? GLenum(GL_PACK_ROW_LENGTH) : GLenum(GL_UNPACK_ROW_LENGTH),
			 pack ? GLenum(GL_PACK_SKIP_ROWS) : GLenum(GL_UNPACK_SKIP_ROWS),
			 pack ? GLenum(GL_PACK_SKIP_PIXELS) : GLenum(GL_UNPACK_SKIP_PIXELS)}
{
	for (int i = 0; i < count; ++i)
	{
		glGetIntegerv(names_[i], &saved_[i]);
		// Index 0 is the alignment, set to GL's default of 4; the others become 0, so 3 BGRA
		// pixels of 4 bytes fill a row of 12.
		glPixelStorei(names_[i], i == 0 ? 4 : 0);
	}
	// While a pixel buffer is bound, GL takes a transfer's pointer as an offset into it, so client
	// memory needs it unbound.
	glGetIntegerv(pack ? GL_PIXEL_PACK_BUFFER_BINDING : GL_PIXEL_UNPACK_BUFFER_BINDING, &buffer_);
	if (buffer_)
		glBindBuffer(pack ? GL_PIXEL_PACK_BUFFER : GL_PIXEL_UNPACK_BUFFER, 0);
}

PixelStore::~PixelStore()
{
	for (int i = 0; i < count; ++i)
		glPixelStorei(names_[i], saved_[i]);
	if (buffer_)
		glBindBuffer(pack_ ? GL_PIXEL_PACK_BUFFER : GL_PIXEL_UNPACK_BUFFER, buffer_);
}

double monotonicSeconds()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return now.tv_sec + now.tv_nsec * 1e-9;
}
} // namespace zel_gl
