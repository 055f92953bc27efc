/* The shader type: a named, reference-counted set of GLSL programs (one per primitive family) with
 * uniform values, activated on a GL context around each draw; the built-in shaders, the uniform
 * setters, the gradient strip and the noise textures that activation binds. */
#ifndef ZEL_TYPE_SHADER_H
#define ZEL_TYPE_SHADER_H

#include "type/boolean.h"
#include "type/color.h"
#include "type/image.h"
#include "type/integer.h"
#include "type/mesh.h"
#include "type/point.h"
#include "type/real.h"
#include "type/text.h"
#include "type/list/instances.h"

#include "platform/dispatch/dispatch.h"
#include "platform/gl/ZelGlContext.h"
#include "platform/gl/ZelGlPool.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The GLSL stages of one primitive family; the program exists once a vertex source is set. */
typedef struct
{
	ZelText vertexSource; // retained, or NULL
	GLuint vertexShaderName;
	ZelText geometrySource; // retained, or NULL
	GLuint geometryShaderName;
	int32_t expectedOutputPrimitiveCount; // primitives the geometry stage emits per input primitive
	bool mayChangeOutputPrimitiveCount;
	ZelText fragmentSource; // retained, or NULL
	GLuint fragmentShaderName;
	ZelGlProgram glProgram; // as first linked (name 0 until then); each context links its own twin
} ZelShaderProgram;

/* One named value; `type` is the text naming the value's port type ("ZelImage", "ZelColor", ...). */
typedef struct
{
	ZelText name; // retained; unique within a shader
	ZelText type; // retained
	union
	{
		ZelImage image; // retained
		ZelBoolean boolean;
		ZelInteger integer;
		ZelReal real;
		ZelPoint2d point2d;
		ZelPoint3d point3d;
		ZelPoint4d point4d;
		ZelColor color; // premultiplied
	} value;
} ZelShaderUniform;

struct _ZelShader
{
	ZelText name; // retained; the display name
	ZelShaderProgram pointProgram;
	ZelShaderProgram lineProgram;
	ZelShaderProgram triangleProgram;
	ZelShaderUniform *uniforms; // NULL while empty
	uint32_t uniformsCount;
	float objectScale;  // the fraction of the mesh the shader paints
	bool isTransparent; // drawn without depth writes and face culling
	ZelImage colorBuffer; // copies of the current frame, held from activation to deactivation
	ZelImage depthBuffer;
	ZelSemaphore lock; // serialises every use; held from a successful activation to the deactivation
};
/* A heap object (ZelRetain/ZelRelease); null means no shader. */
typedef struct _ZelShader *ZelShader;

/* A new empty shader, registered with the heap and not retained. */
ZelShader ZelShader_make(const char *name);
/* Sets the stages of the method's family; a NULL vertex source gives the default vertex stage, a
 * NULL geometry or fragment source leaves that stage as it was. Read only when the program is first
 * linked. */
void ZelShader_addSource(ZelShader shader, ZelMesh_ElementAssemblyMethod inputPrimitiveMode, const char *vertexSource,
						 const char *geometrySource, const char *fragmentSource);
void ZelShader_setExpectedOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod inputPrimitiveMode,
											   int count);
int ZelShader_getExpectedOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod inputPrimitiveMode);
void ZelShader_setMayChangeOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod inputPrimitiveMode,
												bool mayChange);
bool ZelShader_getMayChangeOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod inputPrimitiveMode);
/* True when no program has a compiled fragment stage (also before any was compiled). */
bool ZelShader_isTransformFeedback(ZelShader shader);

/* False for a null shader or one without a program for the method's family; otherwise compiles and
 * links that program on the context if needed and writes the locations of the attributes "position",
 * "normal", "tangent", "bitangent" and "textureCoordinate" to the non-null outputs (-1 if absent). */
bool ZelShader_getAttributeLocations(ZelShader shader, ZelMesh_ElementAssemblyMethod method, ZelGlContext context,
									 int *position, int *normal, int *tangent, int *bitangent,
									 int *textureCoordinate);
/* Makes the family's program current on the context (glUseProgram only when it is not already) with
 * every uniform set and every image bound, units in uniform order, then the noise textures and the
 * frame copies the program asks for, and writes that program out for the caller's own uniforms. It is
 * the context's own program, so values set on one context never stand in for another's (GL drivers
 * keep uniform values per program object). On success the shader stays locked until ZelShader_deactivate
 * with the same shader, method and context; the caller draws in between and calls nothing else of
 * the shader. On failure nothing stays held. */
bool ZelShader_activate(ZelShader shader, ZelMesh_ElementAssemblyMethod method, ZelGlContext context,
						ZelGlProgram *program);
void ZelShader_deactivate(ZelShader shader, ZelMesh_ElementAssemblyMethod method, ZelGlContext context);
/* Forgets the program last made current on the context and makes program 0 current there; for a
 * context its owner stops drawing with. */
void ZelShader_cleanupContext(ZelGlContext context);

/* Type interface. The JSON form is {"pointer": address}, read back only for a live shader of this
 * process (another address gives NULL); JSON without "pointer" gives the default shader. */
ZelShader ZelShader_makeFromJson(json_object *js);
json_object *ZelShader_getJson(ZelShader shader);
json_object *ZelShader_getInterprocessJson(ZelShader shader);
ZelShader ZelShader_makeFromString(const char *jsonText);
char *ZelShader_getString(ZelShader shader);
char *ZelShader_getInterprocessString(ZelShader shader);
/* The shader's name, or "(no shader)". */
char *ZelShader_getSummary(ZelShader shader);
void ZelShader_retain(ZelShader shader);
void ZelShader_release(ZelShader shader);

/* Uniform values (the shader must not be NULL). A name holds one value; setting another type under
 * it changes the uniform's type. Images are retained; colours are stored premultiplied. */
void ZelShader_setUniform_ZelImage(ZelShader shader, const char *name, ZelImage image);
void ZelShader_setUniform_ZelBoolean(ZelShader shader, const char *name, ZelBoolean value);
void ZelShader_setUniform_ZelInteger(ZelShader shader, const char *name, ZelInteger value);
void ZelShader_setUniform_ZelReal(ZelShader shader, const char *name, ZelReal value);
void ZelShader_setUniform_ZelPoint2d(ZelShader shader, const char *name, ZelPoint2d value);
void ZelShader_setUniform_ZelPoint3d(ZelShader shader, const char *name, ZelPoint3d value);
void ZelShader_setUniform_ZelPoint4d(ZelShader shader, const char *name, ZelPoint4d value);
void ZelShader_setUniform_ZelColor(ZelShader shader, const char *name, ZelColor value);
/* The image uniform of that name, or NULL; not retained for the caller. */
ZelImage ZelShader_getUniform_ZelImage(ZelShader shader, const char *name);

/* Built-in shaders, registered and not retained. Colours reach GL premultiplied. */
/* The one checkerboard shader of the process, never destroyed. */
ZelShader ZelShader_makeDefaultShader(void);
ZelShader ZelShader_makeDefaultShaderInternal(void);
ZelShader ZelShader_makeUnlitImageShader(ZelImage image, ZelReal alpha);
ZelShader ZelShader_makeUnlitAlphaPassthruImageShader(ZelImage image, bool flipped);
/* NULL for a NULL image, like the lit image makers below. */
ZelShader ZelShader_makeGlTextureRectangleShader(ZelImage image, ZelReal alpha);
ZelShader ZelShader_makeGlTextureRectangleAlphaPassthruShader(ZelImage image, bool flipped);
ZelShader ZelShader_makeUnlitColorShader(ZelColor color);
ZelShader ZelShader_makeUnlitCircleShader(ZelColor color, ZelReal sharpness);
ZelShader ZelShader_makeUnlitRoundedRectangleShader(ZelColor color, ZelReal sharpness, ZelReal roundness,
													ZelReal aspect);
ZelShader ZelShader_makeLitColorShader(ZelColor diffuseColor, ZelColor highlightColor, ZelReal shininess);
ZelShader ZelShader_makeLitImageShader(ZelImage image, ZelReal alpha, ZelColor highlightColor, ZelReal shininess);
ZelShader ZelShader_makeLitImageDetailsShader(ZelImage image, ZelReal alpha, ZelImage specularImage,
											  ZelImage normalImage);
ZelShader ZelShader_makeLinearGradientShader(void);
ZelShader ZelShader_makeRadialGradientShader(void);
ZelShader ZelShader_makeFrostedGlassShader(void);

/* "gradientStrip" (a premultiplied strip of 16 texels per pair of colours, NULL for no colours),
 * "inputColorCount" and "stripColorCount". */
void ZelShader_setGradientStrip(ZelShader shader, ZelList_ZelColor colors);
/* Points in scene coordinates (-1 to 1), as the gradient layers give them. */
void ZelShader_setLinearGradientShaderValues(ZelShader shader, ZelList_ZelColor colors, ZelPoint2d start,
											 ZelPoint2d end, ZelReal noiseAmount);
void ZelShader_setRadialGradientShaderValues(ZelShader shader, ZelList_ZelColor colors, ZelPoint2d center,
											 ZelReal radius, ZelReal width, ZelReal height, ZelReal noiseAmount);
void ZelShader_setFrostedGlassShaderValues(ZelShader shader, ZelColor color, ZelReal brightness, ZelReal noiseTime,
										   ZelReal noiseAmount, ZelReal noiseScale, ZelReal chromaticAberration,
										   ZelInteger levels, ZelReal roughness, ZelReal spacing,
										   ZelInteger iterations);

/* Conversions from the types a shader input port accepts. */
ZelShader ZelShader_make_ZelColor(ZelColor color);
ZelShader ZelShader_make_ZelImage(ZelImage image);
ZelShader ZelShader_make_ZelShader(ZelShader shader);

/* Scene sizes and points (x from -1 to 1 across the image) in texture coordinates, for the blur. */
float ZelShader_samplerSizeFromZelSize(double size);
ZelPoint2d ZelShader_samplerCoordinatesFromZelCoordinates(ZelPoint2d point, ZelImage image);

/* The two 256 x 256 noise textures ("perlinTexture", "gradTexture"), made once for the process on
 * the current context by the first activation of a program that samples them; 0 until then. */
extern GLuint ZelShader_perlinTexture;
extern GLuint ZelShader_gradTexture;
void ZelShader_initPerlinTexture(ZelGlContext context);
void ZelShader_initGradTexture(ZelGlContext context);

extern char *ZelShader__moduleDetails;

#ifdef __cplusplus
}

namespace zel
{
/* ZelShader_makeFromJson's shader, retained; a shader named by its address is retained while it
 * cannot be destroyed. */
ZelShader retainShaderFromJson(json_object *js);
} // namespace zel
#endif

#endif
