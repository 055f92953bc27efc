/* libZelGlPool: GL resources shared by every context of the group (libZelGlContext): the global
 * GL semaphore, pools of buffers, textures and surfaces, shader compilation with named GLSL
 * snippets, programs (one per context) with their locks and uniform locations, and names of GL
 * constants.
 *
 * Functions that take a context enter it for their GL work; the others use the context current
 * on the calling thread, or borrow one for the call. Pool functions leave the caller's bindings
 * as they found them. */
#ifndef ZEL_PLATFORM_GL_POOL_H
#define ZEL_PLATFORM_GL_POOL_H

#include "platform/dispatch/dispatch.h"
#include "platform/gl/ZelGlContext.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Count 1, waited for without time-out around shared GL work (image-renderer set-up and draws,
 * mesh upload and read-back, scene-renderer draws). Lock order: borrow or enter the context first,
 * then wait; signal before the context is given back, and never return to a caller holding it. */
extern ZelSemaphore ZelGlSemaphore;

/* Buffers with `size` bytes of storage, pooled by kind and size. A size of 0 gives name 0, which
 * retain and release ignore. A buffer from use holds no reference: retain follows at once (and
 * once more per copy); the last release pools it again. */
typedef enum
{
	ZelGlPool_ArrayBuffer = 0,
	ZelGlPool_ElementArrayBuffer = 1,
} ZelGlPool_BufferType;
GLuint ZelGlPool_use(ZelGlPool_BufferType kind, unsigned int size);
void ZelGlPool_retainF(GLuint buffer, const char *file, unsigned int line, const char *function);
void ZelGlPool_releaseF(ZelGlPool_BufferType kind, unsigned int size, GLuint buffer, const char *file,
						unsigned int line, const char *function);
#define ZelGlPool_retain(buffer) ZelGlPool_retainF(buffer, __FILE__, __LINE__, __func__)
#define ZelGlPool_release(kind, size, buffer) ZelGlPool_releaseF(kind, size, buffer, __FILE__, __LINE__, __func__)

/* The pools take 16-bit sizes: a larger size must be refused before it reaches them, or it would be
 * cut to another size. */
static inline bool ZelGlPool_fitsSize(uint64_t width, uint64_t height)
{
	return width <= UINT16_MAX && height <= UINT16_MAX;
}

/* A GL_TEXTURE_2D texture with storage of that internal format and size (level 0, no mipmaps),
 * or 0. Every texture handed out, new or reused, has the pool's parameters: GL_LINEAR filters,
 * GL_CLAMP_TO_EDGE wrapping, a transparent border, no depth comparison, levels 0 to 0. It holds
 * no reference until ZelGlTexture_retain. `format` is the base format of the data that will be
 * uploaded (GL_BGRA, GL_LUMINANCE, GL_DEPTH_COMPONENT, ...). */
GLuint ZelGlTexturePool_use(ZelGlContext context, GLenum internalFormat, unsigned short width,
							unsigned short height, GLenum format);
/* The record a client-owned texture's free callback receives. */
typedef struct
{
	GLuint texture;
	GLenum target;
	GLenum internalFormat;
	unsigned short width, height;
	void *freeContext;
} ZelGlTextureFreeRecord;
typedef void (*ZelGlTexture_freeCallback)(void *record);
/* Adds a reference. A non-null callback makes the texture client-owned: at its last release the
 * callback runs with a ZelGlTextureFreeRecord (on the releasing thread, no context entered)
 * instead of the texture going back to the pool. Retain with NULLs and release returns an unused
 * pool texture. */
void ZelGlTexture_retain(GLuint texture, ZelGlTexture_freeCallback freeCallback, void *freeContext);
void ZelGlTexture_release(GLenum internalFormat, unsigned short width, unsigned short height, GLuint texture,
						  GLenum target);
/* Type of 8-bit client data of that base format: GL_UNSIGNED_INT_8_8_8_8_REV for GL_BGRA,
 * GL_UNSIGNED_BYTE otherwise. */
GLenum ZelGlTexture_getType(GLenum format);
/* Channels of a base or internal format: 1 luminance, red, alpha, depth; 2 luminance-alpha, rg;
 * 3 rgb, bgr; 4 rgba, bgra; 0 for an unknown format. */
unsigned char ZelGlTexture_getChannelCount(GLenum format);
/* Bytes per pixel of a texture of that internal format (`format` decides for unknown ones). */
unsigned char ZelGlTexture_getBytesPerPixel(GLenum internalFormat, GLenum format);
/* Memory the renderer offers for textures (dedicated video memory, or main memory for a
 * software renderer), 0 when unknown: callers then check nothing. */
uint64_t ZelGlTexture_getMaximumTextureBytes(ZelGlContext context);

/* Compiles a GL_VERTEX_SHADER, GL_GEOMETRY_SHADER_EXT or GL_FRAGMENT_SHADER after replacing each
 * line `include(name)` by that snippet (snippets may include others; each is pulled in once per
 * stage). Equal sources give the same shader. 0 on failure; compile errors are logged with the
 * expanded source. Geometry stages are written as "#version 120" stages of EXT_geometry_shader4:
 * they are compiled when a program links them, as "#version 150 compatibility" with the input
 * and output layouts of that program.
 *
 * Snippets, by name, and what each defines:
 * - ZelGlslProjection: uniforms mat4 projectionMatrix, int useFisheyeProjection,
 *   mat4 cameraMatrixInverse; vec4 ZelGlsl_projectPosition(vec4 worldPosition): the clip
 *   position of projectionMatrix * cameraMatrixInverse * position; with useFisheyeProjection 1 an
 *   equidistant fisheye: a direction at angle a from the view axis lands a * P[0] (x) and
 *   a * P[5] (y) from the centre in normalised device coordinates, its depth that of a
 *   perspective matrix (P[10], P[14]) at the point's distance (P = projectionMatrix, column-major).
 * - ZelGlslAlpha: vec4 ZelGlsl_sample(sampler2D, vec2), vec4 ZelGlsl_sampleRect(sampler2DRect,
 *   vec2) (premultiplied texels), void ZelGlsl_discardInvisible(float alpha).
 * - ZelGlslRandom: vec2 ZelGlsl_random2D2D(vec2), vec3 ZelGlsl_random2D3D(vec2), values in 0..1.
 * - hsl: vec3 rgbToHsl(vec3) (hue, saturation, lightness in 0..1).
 * - lighting: void calculateLighting(float specularPower, vec3 normal, inout vec3 ambient,
 *   inout vec3 diffuse, inout vec3 specular), for a plane-space normal, from the varyings it
 *   declares, vertexPosition (vec4, world space) and vertexPlaneToWorld (mat3), and the renderer's
 *   uniforms ambientColor, ambientBrightness, cameraPosition, pointLightCount, pointLights[20],
 *   spotLightCount, spotLights[20] (members color, brightness, position, range, sharpness, and
 *   for spot lights direction and cone).
 * - noise3D: float ZelGlsl_snoise3D(vec3) (simplex noise, -1..1) and vec2 snoise3D2DFractal(vec3
 *   coordinate, int levels, float roughness, float spacing), read from the uniform sampler2D
 *   perlinTexture (the shader layer binds its Perlin texture there).
 * - trianglePoint, triangleLine: geometry stages turning each point into a camera-facing quad,
 *   each line into a strip of two triangles, of half size primitiveHalfSize (float uniform), from
 *   the vertex stage's positionForGeometry and textureCoordinateForGeometry (vec4); they emit
 *   vertexPosition, vertexPlaneToWorld and fragmentTextureCoordinate (generated across the
 *   primitive when the int uniform hasTextureCoordinates is 0). */
GLuint ZelGlShader_use(ZelGlContext context, GLenum type, const char *source);
/* The text of a snippet, or NULL. */
const char *ZelGlsl_getSnippet(const char *name);

/* A linked program: its name (0 when it did not link) and the handle its uniform locations are
 * cached in. */
typedef struct
{
	GLuint programName;
	struct ZelGlProgramRecord *handle;
} ZelGlProgram;
/* Links once per context (`context`, else the current one) and set of stages, input primitive mode
 * and output count, and reuses it on that context. Each context draws with programs of its own:
 * uniform values belong to the program object, and a value set on one context need not reach
 * another that has the program bound (with Mesa it does not, even after rebinding it).
 * `inputPrimitiveMode` is an element-assembly method (0 triangles, 1 triangle strip, 2 triangle
 * fan, 3 lines, 4 line strip, 5 points); with a geometry stage it chooses the stage's input layout,
 * and `expectedOutputPrimitiveCount` triangles per input primitive its output. Link errors are
 * logged with `shaderName`. */
ZelGlProgram ZelGlProgram_use(ZelGlContext context, const char *shaderName, GLuint vertexShader,
							  GLuint geometryShader, GLuint fragmentShader, int inputPrimitiveMode,
							  int expectedOutputPrimitiveCount);
/* The program linked from the same stages and layouts for `context` (else the current one): the
 * program itself on its own context; name 0 for a program that did not link. */
ZelGlProgram ZelGlProgram_useOnContext(ZelGlProgram program, ZelGlContext context);
/* One drawer at a time per program. */
void ZelGlProgram_lock(GLuint programName);
void ZelGlProgram_unlock(GLuint programName);
GLint ZelGlProgram_getUniformLocation(ZelGlProgram program, const char *uniformName);

/* Surfaces: pooled 8-bit BGRA GL_TEXTURE_RECTANGLE textures with an id unique among live
 * processes. A producer takes one, renders into its texture and hands it on; the consumer shows
 * or copies it, signals it and gives it back. A surface given back is handed out again only once
 * it was signalled, or after the reclaim delay (a consumer that vanished never signals).
 * A consumer gives back the last surface it holds signalled, like every other. */
typedef struct ZelIoSurfaceRecord *ZelIoSurface;
/* The surface object itself (IOSurfaceRef's counterpart): a pooled surface of this process, or
 * one of another process found by id. */
typedef struct ZelIOSurface *ZelIOSurfaceRef;

/* A surface of that size with its texture's name written to `texture`; NULL on failure. */
ZelIoSurface ZelIoSurfacePool_use(ZelGlContext context, unsigned short width, unsigned short height,
								  GLuint *texture);
/* Gives a surface back; with one of our contexts current, fences the work issued so far on it,
 * which readers of the surface wait for. */
void ZelIoSurfacePool_disuse(ZelIoSurface surface);
/* Its consumer has read it. Accepts local surfaces and ones found by id. */
void ZelIoSurfacePool_signal(ZelIOSurfaceRef surface);
uint32_t ZelIoSurfacePool_getId(ZelIoSurface surface);
/* Not retained: valid while the surface is. */
ZelIOSurfaceRef ZelIoSurfacePool_getIOSurfaceRef(ZelIoSurface surface);
unsigned short ZelIoSurfacePool_getWidth(ZelIoSurface surface);
unsigned short ZelIoSurfacePool_getHeight(ZelIoSurface surface);
GLuint ZelIoSurfacePool_getTexture(ZelIoSurface surface);
/* Seconds after which a surface given back but never signalled is reused anyway (default 30). */
void ZelIoSurfacePool_setReclaimDelay(double seconds);

/* The interprocess path. The sender, once it has the id of a surface it rendered (and usually
 * gave back), publishes it: the pixels are copied, after the producer's fence, to POSIX shared
 * memory "/zel-iosurface-<id>", created exclusively with mode 0600. The receiver, in any process
 * of the same user, looks the id up (its own pool first, then shared memory owned by its user),
 * copies the pixels into a texture of its own with ZelIoSurface_bindToTexture, signals the
 * surface and releases it; the sender's pool then reuses it and removes the shared memory. */
bool ZelIoSurfacePool_publish(uint32_t id);
/* A reference the caller releases, or NULL when no surface has that id. */
ZelIOSurfaceRef ZelIoSurface_lookup(uint32_t id);
void ZelIoSurface_release(ZelIOSurfaceRef surface);
unsigned short ZelIoSurface_getWidth(ZelIOSurfaceRef surface);
unsigned short ZelIoSurface_getHeight(ZelIOSurfaceRef surface);
/* Copies the surface's pixels into level 0 of the texture bound to `target` on the current
 * context: glTexImage2D(target, 0, internalFormat, width, height, 0, format, type, pixels), the
 * pixels being 8-bit BGRA rows from the bottom up (so format GL_BGRA with
 * GL_UNSIGNED_INT_8_8_8_8_REV reads them as they are). False, logged, when the size is not the
 * surface's or the pixels cannot be read. */
bool ZelIoSurface_bindToTexture(ZelIOSurfaceRef surface, GLenum target, GLenum internalFormat, GLsizei width,
								GLsizei height, GLenum format, GLenum type);

/* The name of a GL constant ("GL_RGBA"), or "0x<hex>" for one without a name here; the caller
 * frees it. */
char *ZelGl_stringForConstant(GLenum constant);

#ifdef __cplusplus
}
#endif

#endif
