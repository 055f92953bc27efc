/* What the shader modules share inside: the program of a primitive family, the shader's lock, the
 * uniform records' binding, and the GLSL stages of the built-in shaders. */
#ifndef ZEL_TYPE_SHADER_INTERNAL_H
#define ZEL_TYPE_SHADER_INTERNAL_H

#include "type/shader.h"

namespace zel
{
/* The triangle, line or point program, by the method's family. */
ZelShaderProgram *programFor(ZelShader shader, ZelMesh_ElementAssemblyMethod mode);
void lockShader(ZelShader shader);
void unlockShader(ZelShader shader);

bool isImageUniform(const ZelShaderUniform &uniform);
/* Passes the value to the current program at `location`; an image is bound on texture unit `unit`,
 * which then advances. True for an image uniform. An unknown type text is logged and skipped. */
bool bindUniform(const ZelShaderUniform &uniform, GLint location, GLint &unit);
/* Releases the record's texts and, for an image, its image. */
void releaseUniform(const ZelShaderUniform &uniform);

namespace glsl
{
/* The stage ZelShader_addSource uses when it is given no vertex source. */
extern const char defaultVertex[];
extern const char positionOnlyVertex[];
/* Vertex stages of point and line programs, feeding the geometry stages below. */
extern const char defaultVertexForGeometry[];
extern const char lightingVertexForGeometry[];
extern const char lightingVertex[];
extern const char lightingVertexWithoutTextureCoordinate[];
extern const char trianglePointGeometry[];
extern const char triangleLineGeometry[];

extern const char checkerboardFragment[];
extern const char unlitImageFragment[];
extern const char alphaPassthruFragment[];
extern const char alphaPassthruFlippedFragment[];
extern const char rectangleFragment[];
extern const char rectanglePassthruFragment[];
extern const char rectanglePassthruFlippedFragment[];
extern const char unlitColorFragment[];
extern const char circleFragment[];
extern const char roundedRectangleFragment[];
extern const char litColorFragment[];
extern const char litImageFragment[];
extern const char litImageDetailsFragment[];
extern const char linearGradientFragment[];
extern const char radialGradientFragment[];
extern const char frostedGlassFragment[];
} // namespace glsl
} // namespace zel

#endif
