/* Shader stages shared between compilation and linking (internal to the pool library). */
#ifndef ZEL_PLATFORM_GL_POOL_SHADER_H
#define ZEL_PLATFORM_GL_POOL_SHADER_H

#include <string>

#include "platform/gl/ZelGlPool.h"

namespace zel_gl
{
/* Compiles one stage on the current context; 0, with the log and the numbered source logged,
 * on failure. */
GLuint compileStage(GLenum type, const std::string &source);
/* The expanded text of the geometry stage that ZelGlShader_use answered with `name`. */
bool findGeometrySource(GLuint name, std::string &source);
} // namespace zel_gl

#endif
