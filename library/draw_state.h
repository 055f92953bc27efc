/* The GL state the renderers' draws rely on. A pooled context keeps whatever its last user left
 * (culling, depth testing, blending), so each renderer sets it before it draws. */
#ifndef ZEL_LIBRARY_DRAW_STATE_H
#define ZEL_LIBRARY_DRAW_STATE_H

#include "platform/gl/ZelGlContext.h"

namespace zel
{
/* No culling (a scene draw chooses it per submesh), depth testing as asked with depth writes on,
 * and premultiplied-alpha blending: the state every draw returns to. On the current context. */
inline void setDrawState(bool depthTest)
{
	glDisable(GL_CULL_FACE);
	glCullFace(GL_BACK);
	if (depthTest)
		glEnable(GL_DEPTH_TEST);
	else
		glDisable(GL_DEPTH_TEST);
	glDepthMask(GL_TRUE);
	glEnable(GL_BLEND);
	glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	glBlendEquation(GL_FUNC_ADD);
}
} // namespace zel

#endif
