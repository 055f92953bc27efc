/* What the scene renderer does inside a render: uploads a new tree (one vertex array per submesh,
 * cached per mesh and shader), makes text drawable, collects the lights, chooses the camera and its
 * projection, and draws the tree object by object with its uniforms, blending, depth and culling. */
#include "library/scene_renderer_internal.h"

#include "type/image_text.h"
#include "type/list/list.h"
#include "type/shader.h"

#include "platform/heap/ZelHeap.h"
#include "runtime/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
/* Lights of one kind beyond this many reach no uniform (the shaders' arrays hold 20). */
constexpr int maximumNamedLights = 20;

/* Each blend mode with a GL set-up of its own; every other mode but normal only turns the depth
 * test off. */
struct BlendSetup
{
	// The colour and alpha channels have separate factors and equations, because a mode may change
	// how colours mix while alpha still accumulates in the ordinary way.
	ZelBlendMode mode;
	GLenum sourceRgb, destinationRgb, sourceAlpha, destinationAlpha;
	GLenum equationRgb, equationAlpha;
};
const BlendSetup blendSetups[] = {
	{ZelBlendMode_Multiply, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD,
	 GL_FUNC_ADD},
	{ZelBlendMode_DarkerComponents, GL_ONE, GL_ONE, GL_ONE, GL_ONE, GL_MIN, GL_FUNC_ADD},
	{ZelBlendMode_LighterComponents, GL_ZERO, GL_ZERO, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_MAX, GL_FUNC_ADD},
	{ZelBlendMode_LinearDodge, GL_ONE, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_FUNC_ADD},
	{ZelBlendMode_Subtract, GL_ONE, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD},
};

// The program serves only to look up the location; glUniform writes to whichever program is in
// use, so the shader must be active before this or any of the setters below is called.
void setInt(ZelGlProgram program, const char *name, GLint value)
{
	GLint location = ZelGlProgram_getUniformLocation(program, name);
	if (location != -1)
		glUniform1i(location, value);
}

void setFloat(ZelGlProgram program, const char *name, GLfloat value)
{
	GLint location = ZelGlProgram_getUniformLocation(program, name);
	if (location != -1)
		glUniform1f(location, value);
}

void setMatrix(ZelGlProgram program, const char *name, const float *matrix)
{
	// GL_FALSE means that the array is already in column-major order, with the translation in
	// elements 12 to 14. A missing uniform gives -1, which GL ignores.
	glUniformMatrix4fv(ZelGlProgram_getUniformLocation(program, name), 1, GL_FALSE, matrix);
}

void setPremultiplied(GLint location, ZelColor c)
{
	// Matches the standing blend function, whose source factor is GL_ONE: (1, 0.5, 0) at alpha 0.5
	// is sent as (0.5, 0.25, 0, 0.5).
	glUniform4f(location, c.r * c.a, c.g * c.a, c.b * c.a, c.a);
}

/* The lights of one kind, named in one fixed buffer; set without looking at the locations (GL
 * ignores -1). */
void setLights(ZelGlProgram program, const char *prefix, const char *countName, ZelList_ZelSceneObject lights,
			   bool spot)
{
	// A shader without the count uniform is taken to use no lights of this kind, which saves the
	// look-ups for each light.
	GLint countLocation = ZelGlProgram_getUniformLocation(program, countName);
	if (countLocation == -1)
		return;
	int count = int(ZelListGetCount_ZelSceneObject(lights));
	glUniform1i(countLocation, count);
	char name[64];
	size_t prefixLength = strlen(prefix);
	memcpy(name, prefix, prefixLength);
	// Each look-up overwrites the text from here on, so the prefix is copied only once. The
	// longest name, "pointLights[19].brightness", takes 27 bytes with its terminator, well within
	// the buffer.
	char *suffixAt = name + prefixLength;
	for (int i = 0; i < count && i < maximumNamedLights; ++i)
	{
		// Lists count from 1 and the shader arrays from 0, so light 1 fills element 0.
		ZelSceneObject light = ZelListGetValue_ZelSceneObject(lights, i + 1);
		auto location = [&](const char *suffix)
		{
			ZelSceneRenderer_addUniformSuffix(suffixAt, i, suffix);
			return ZelGlProgram_getUniformLocation(program, name);
		};
		setPremultiplied(location("].color"), light.lightColor);
		glUniform1f(location("].brightness"), light.lightBrightness);
		ZelPoint3d position = light.transform.translation;
		glUniform3f(location("].position"), position.x, position.y, position.z);
		if (spot)
		{
			ZelPoint3d direction = ZelTransform_getDirection(light.transform);
			glUniform3f(location("].direction"), direction.x, direction.y, direction.z);
			glUniform1f(location("].cone"), light.lightCone);
		}
		glUniform1f(location("].range"), light.lightRange);
		glUniform1f(location("].sharpness"), light.lightSharpness);
	}
}

ZelText emptyName()
{
	// Made on the first call and retained for the life of the process, so callers neither retain
	// nor release it.
	static ZelText empty = []
	{
		ZelText text = ZelText_make("");
		ZelRetain(text);
		return text;
	}();
	return empty;
}
} // namespace

// Writes the index in decimal, then the suffix and its terminator, at uniformName. The caller must
// leave room for up to ten digits as well as the suffix. A negative index is written as 0.
void ZelSceneRenderer_addUniformSuffix(char *uniformName, int index, const char *suffix)
{
	char digits[12];
	int length = 0;
	unsigned int value = index < 0 ? 0 : unsigned(index);
	do
	{
		// Digits come out lowest first and are copied back in reverse: 17 is stored as '7', '1'
		// and written as "17". The do-while makes 0 yield one digit.
		digits[length++] = char('0' + value % 10);
		value /= 10;
	} while (value);
	while (length)
		*uniformName++ = digits[--length];
	strcpy(uniformName, suffix);
}

void ZelSceneRenderer_discardUpload(ZelSceneRenderer renderer)
{
	// Must come before the root is released, because the walk reads the tree's child lists
	// alongside the mirror. The vertex arrays themselves are deleted by the next call.
	// renderer->camera is left alone: it holds its own reference until the next projection update
	// replaces it.
	ZelSceneRenderer_cleanupSceneObjectsRecursively(renderer->rootSceneObject, renderer->rootSceneObjectInternal);
	ZelSceneRenderer_cleanupMeshShaderItems(renderer);
	ZelSceneObject_release(renderer->rootSceneObject);
	ZelRelease(renderer->pointLights);
	ZelRelease(renderer->spotLights);
	renderer->pointLights = renderer->spotLights = nullptr;
	renderer->rootSceneObject = ZelSceneObject{};
	renderer->rootSceneObjectValid = false;
}

void ZelSceneRenderer_draw(ZelSceneRenderer renderer)
{
	if (!renderer->rootSceneObjectPendingValid && !renderer->rootSceneObjectValid)
		return;
	// Taken after the early return and signalled at the end with no return in between, so each
	// wait has its signal. All GL work of the draw, uploads included, happens while it is held.
	ZelSemaphore_wait(ZelGlSemaphore, ZelDispatchTime_Forever);
	if (renderer->rootSceneObjectPendingUpdated)
	{
		if (renderer->rootSceneObjectValid)
			ZelSceneRenderer_discardUpload(renderer);
		renderer->rootSceneObject = renderer->rootSceneObjectPending;
		ZelSceneObject_retain(renderer->rootSceneObject);
		ZelSceneRenderer_uploadSceneObjectsRecursively(renderer, renderer->rootSceneObjectInternal, renderer->glContext,
													   renderer->rootSceneObject);
		ZelSceneObject_findLights(renderer->rootSceneObject, &renderer->ambientColor, &renderer->ambientBrightness,
								  &renderer->pointLights, &renderer->spotLights);
		// The renderer keeps both lists from one draw to the next, so it holds a reference to each
		// until ZelSceneRenderer_discardUpload releases them.
		ZelRetain(renderer->pointLights);
		ZelRetain(renderer->spotLights);
		// Must be set before the projection is regenerated: the camera search looks into the tree
		// only when this flag is set, and would otherwise settle for the default camera.
		renderer->rootSceneObjectValid = true;
		renderer->rootSceneObjectPendingUpdated = false;
		ZelSceneRenderer_regenerateProjectionMatrixInternal(renderer);
		renderer->needToRegenerateProjectionMatrix = false;
	}
	else if (renderer->needToRegenerateProjectionMatrix)
	{
		ZelSceneRenderer_regenerateProjectionMatrixInternal(renderer);
		renderer->needToRegenerateProjectionMatrix = false;
	}

	// The root has no parent, so the walk starts from identity. The camera does not enter these
	// matrices; shaders receive it separately as cameraMatrixInverse.
	float identity[16];
	ZelTransform_getMatrix(ZelTransform_makeIdentity(), identity);
	ZelSceneRenderer_drawSceneObjectsRecursively(renderer->rootSceneObject, renderer->rootSceneObjectInternal,
												 renderer->projectionMatrix, identity, renderer);
	// Shared resources were read: pass the work on before others may touch them.
	ZelGlContext_flush(renderer->glContext);
	ZelSemaphore_signal(ZelGlSemaphore);
}

// Builds the mirror in the shape of the tree: mirror child i belongs to list child i + 1, and both
// drawing and clean-up rely on that pairing. Children are appended, so the mirror must have none
// on entry.
void ZelSceneRenderer_uploadSceneObjectsRecursively(ZelSceneRenderer renderer, ZelSceneRendererInternal_object &mirror,
													ZelGlContext glContext, ZelSceneObject sceneObject)
{
	ZelSceneRenderer_uploadSceneObject(renderer, mirror, glContext, true, sceneObject);
	uint64_t count = ZelListGetCount_ZelSceneObject(sceneObject.childObjects);
	mirror.childObjects.reserve(count);
	for (uint64_t i = 1; i <= count; ++i)
	{
		mirror.childObjects.emplace_back();
		ZelSceneRenderer_uploadSceneObjectsRecursively(renderer, mirror.childObjects.back(), glContext,
													   ZelListGetValue_ZelSceneObject(sceneObject.childObjects, i));
	}
}

// Fills one mirror node with a vertex array per submesh. An object without a mesh, submeshes or a
// shader gets none, and drawing then skips it. With cache false the names are stored in the mirror
// alone, out of reach of ZelSceneRenderer_cleanupMeshShaderItems.
void ZelSceneRenderer_uploadSceneObject(ZelSceneRenderer renderer, ZelSceneRendererInternal_object &mirror,
										ZelGlContext glContext, bool cache, ZelSceneObject sceneObject)
{
	mirror.overrideIsRealSize = false;
	mirror.overrideShader = nullptr;
	ZelShader shader = sceneObject.shader;
	if (sceneObject.type == ZelSceneObjectSubType_Text && sceneObject.text && sceneObject.text[0])
	{
		mirror.overrideIsRealSize = true;
		ZelImage image = ZelImage_makeText(sceneObject.text, sceneObject.font, renderer->backingScaleFactor);
		mirror.overrideShader = ZelShader_makeUnlitImageShader(image, 1);
		// The mirror owns this reference; ZelSceneRenderer_cleanupSceneObjectsRecursively gives it
		// back.
		ZelShader_retain(mirror.overrideShader);
		shader = mirror.overrideShader;
	}
	ZelMesh mesh = sceneObject.mesh;
	if (!mesh || mesh->submeshCount == 0 || !shader)
		return;
	// The shader is part of the key because a vertex array records attribute locations, which can
	// differ between shaders even for the same mesh.
	auto key = std::make_pair(mesh, shader);
	if (cache)
	{
		auto found = renderer->meshShaderItems.find(key);
		if (found != renderer->meshShaderItems.end())
		{
			mirror.vertexArrays = found->second;
			return;
		}
	}

	// -1 stands for an attribute the shader does not have. The locations are asked for once, with
	// the first submesh's assembly method, the same one that drawing passes to ZelShader_activate.
	int position = -1, normal = -1, tangent = -1, bitangent = -1, textureCoordinate = -1;
	ZelShader_getAttributeLocations(shader, mesh->submeshes[0].elementAssemblyMethod, glContext, &position, &normal,
									&tangent, &bitangent, &textureCoordinate);
	for (uint32_t i = 0; i < mesh->submeshCount; ++i)
	{
		const ZelSubmesh &submesh = mesh->submeshes[i];
		GLuint vertexArray = 0;
		glGenVertexArrays(1, &vertexArray);
		glBindVertexArray(vertexArray);
		glBindBuffer(GL_ARRAY_BUFFER, submesh.glUpload.combinedBuffer);
		GLsizei stride = GLsizei(ZelSubmesh_getStride(submesh));
		// Only a submesh with a vertex buffer gets attribute pointers: without one they would
		// point into client memory at address 0.
		if (submesh.glUpload.combinedBuffer)
		{
			if (position != -1)
			{
				glEnableVertexAttribArray(position);
				glVertexAttribPointer(position, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
			}
			const struct
			{
				int location;
				uint64_t offset;
			} optional[] = {
				{normal, submesh.glUpload.normalOffset},
				{tangent, submesh.glUpload.tangentOffset},
				{bitangent, submesh.glUpload.bitangentOffset},
				{textureCoordinate, submesh.glUpload.textureCoordinateOffset},
			};
			// Positions start at offset 0 of the combined buffer, so an offset of 0 can mark an
			// attribute the submesh lacks.
			for (const auto &attribute : optional)
				if (attribute.offset != 0 && attribute.location != -1)
				{
					glEnableVertexAttribArray(attribute.location);
					glVertexAttribPointer(attribute.location, 4, GL_FLOAT, GL_FALSE, stride,
										  reinterpret_cast<const void *>(attribute.offset));
				}
		}
		// The element buffer binding is stored in the vertex array, so it has to be made while
		// that array is bound. GL_ARRAY_BUFFER is not stored; each glVertexAttribPointer call
		// captures it instead.
		if (submesh.elementCount && submesh.glUpload.elementBuffer)
			glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, submesh.glUpload.elementBuffer);
		glBindVertexArray(0);
		// Stored even for a submesh without a vertex buffer, so that index i here remains the
		// index of the submesh.
		mirror.vertexArrays.push_back(vertexArray);
	}
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	if (cache)
		renderer->meshShaderItems[key] = mirror.vertexArrays;
}

void ZelSceneRenderer_cleanupSceneObjectsRecursively(ZelSceneObject sceneObject,
													 ZelSceneRendererInternal_object &mirror)
{
	for (size_t i = 0; i < mirror.childObjects.size(); ++i)
		ZelSceneRenderer_cleanupSceneObjectsRecursively(ZelListGetValue_ZelSceneObject(sceneObject.childObjects, i + 1),
														mirror.childObjects[i]);
	// Only forgets the names. Several mirrors may share the same arrays through the cache, so
	// deleting them here could delete them more than once.
	mirror.vertexArrays.clear();
	ZelShader_release(mirror.overrideShader);
	mirror.overrideShader = nullptr;
	mirror.childObjects.clear();
}

void ZelSceneRenderer_cleanupMeshShaderItems(ZelSceneRenderer renderer)
{
	for (auto &item : renderer->meshShaderItems)
		glDeleteVertexArrays(GLsizei(item.second.size()), item.second.data());
	renderer->meshShaderItems.clear();
}

// Picks the camera in three steps: the one with the requested name, then a search with the empty
// name, then the default camera. It then rebuilds the projection, the inverse camera matrix and
// the retained camera that drawing reads.
void ZelSceneRenderer_regenerateProjectionMatrixInternal(ZelSceneRenderer renderer)
{
	ZelSceneObject camera{};
	bool found = false;
	if (renderer->rootSceneObjectValid)
	{
		found = ZelSceneObject_findCamera(renderer->rootSceneObject, renderer->cameraName, &camera);
		if (!found && renderer->cameraName && renderer->cameraName[0])
			found = ZelSceneObject_findCamera(renderer->rootSceneObject, emptyName(), &camera);
	}
	if (!found)
		camera = ZelSceneObject_makeDefaultCamera();

	float aspect = float(renderer->viewportWidth) / float(renderer->viewportHeight);
	float fov = camera.cameraFieldOfView, near = camera.cameraDistanceMin, far = camera.cameraDistanceMax;
	float *P = renderer->projectionMatrix;
	auto clear = [P] { std::fill(P, P + 16, 0.f); };
	switch (camera.type)
	{
	case ZelSceneObjectSubType_PerspectiveCamera:
	case ZelSceneObjectSubType_StereoCamera:
	{
		// The field of view is horizontal: 90 degrees gives t = 1, so P[0] = 1, and a 1920 by 1080
		// viewport gives P[5] = 1.78. With near 1 and far 3, P[10] = -2 and P[14] = -3, which puts
		// z = -1 at depth -1 and z = -3 at depth 1.
		float t = tanf(fov * 3.1415927f / 180.f * 0.5f);
		clear();
		P[0] = 1 / t;
		P[5] = aspect / t;
		P[10] = (far + near) / (near - far);
		P[11] = -1;
		P[14] = 2 * far * near / (near - far);
		if (camera.type == ZelSceneObjectSubType_StereoCamera)
		{
			float top = aspect * near * t;
			float halfDistance = camera.cameraIntraocularDistance * 0.5f;
			float shift = near * halfDistance / camera.cameraConfocalDistance;
			// The eyes use mirrored values: an intraocular distance of 0.06 gives a halfDistance
			// of 0.03 for the left and -0.03 for the other, and P[8] changes sign with it.
			if (!renderer->useLeftCamera)
			{
				shift = -shift;
				halfDistance = -halfDistance;
			}
			P[8] = 2 * shift / top;
			P[12] = halfDistance;
		}
		break;
	}
	case ZelSceneObjectSubType_OrthographicCamera:
	{
		// A width of 4 gives h = 2 and P[0] = 0.5, so x = 2 lands on the right edge. P[15] = 1
		// keeps w at 1, hence no foreshortening.
		float h = camera.cameraWidth * 0.5f;
		clear();
		P[0] = 1 / h;
		P[5] = aspect / h;
		P[10] = -2 / (far - near);
		P[14] = -(far + near) / (far - near);
		P[15] = 1;
		break;
	}
	case ZelSceneObjectSubType_FisheyeCamera:
	{
		// An equidistant fisheye (the projection snippet's warp): the half field of view lands on
		// the left and right edges; depth as a perspective camera's, near kept off zero.
		float halfAngle = fov * 3.1415927f / 180.f * 0.5f;
		// With near at 0, P[10] would be -1 and P[14] 0, giving every point depth 1. A far
		// distance of 100 yields 0.01 instead.
		float fisheyeNear = near > 0 ? near : far * 1e-4f;
		clear();
		P[0] = 1 / halfAngle;
		P[5] = aspect / halfAngle;
		P[10] = (far + fisheyeNear) / (fisheyeNear - far);
		P[11] = -1;
		P[14] = 2 * far * fisheyeNear / (fisheyeNear - far);
		break;
	}
	default:
		// The matrix is cleared only inside the cases above, so an unknown type leaves the
		// previous projection in place.
		ZEL_LOG("Unknown type %d", int(camera.type));
		break;
	}

	float cameraMatrix[16];
	ZelTransform_getMatrix(camera.transform, cameraMatrix);
	ZelTransform_invertMatrix4x4(cameraMatrix, renderer->cameraMatrixInverse);

	// Retain before release: the new camera may be the one already held, and releasing first could
	// drop its last reference.
	ZelSceneObject_retain(camera);
	ZelSceneObject_release(renderer->camera);
	renderer->camera = camera;
}

void ZelSceneRenderer_drawSceneObjectsRecursively(ZelSceneObject sceneObject,
												  const ZelSceneRendererInternal_object &mirror,
												  const float *projectionMatrix, const float *modelviewMatrix,
												  ZelSceneRenderer renderer)
{
	// The object's own transform applies first, then its parent's.
	float local[16], composed[16];
	ZelTransform_getMatrix(sceneObject.transform, local);
	ZelTransform_multiplyMatrices4x4(local, modelviewMatrix, composed);
	ZelSceneRenderer_drawSceneObject(sceneObject, mirror, projectionMatrix, composed, renderer);
	// A parent is drawn before its children, and siblings in list order. That order shows in the
	// picture wherever blending is on or the depth test is off.
	for (size_t i = 0; i < mirror.childObjects.size(); ++i)
		ZelSceneRenderer_drawSceneObjectsRecursively(ZelListGetValue_ZelSceneObject(sceneObject.childObjects, i + 1),
													 mirror.childObjects[i], projectionMatrix, composed, renderer);
}

void ZelSceneRenderer_drawSceneObject(ZelSceneObject sceneObject, const ZelSceneRendererInternal_object &mirror,
									  const float *projectionMatrix, const float *modelviewMatrix,
									  ZelSceneRenderer renderer)
{
	bool isRealSize = sceneObject.isRealSize || mirror.overrideIsRealSize;
	ZelShader shader = mirror.overrideShader ? mirror.overrideShader : sceneObject.shader;
	ZelMesh mesh = sceneObject.mesh;
	if (!mesh || mesh->submeshCount == 0 || !shader)
		return;
	ZelImage texture = ZelShader_getUniform_ZelImage(shader, "texture");
	// A real-size object takes its dimensions from the texture's pixels, so without a texture
	// there is no size to draw it at.
	if (isRealSize && !texture)
		return;
	ZelGlContext context = renderer->glContext;
	ZelMesh_ElementAssemblyMethod method = mesh->submeshes[0].elementAssemblyMethod;
	ZelGlProgram program;
	// Comes before any change to blending, depth or culling, so a failure can return with nothing
	// to restore.
	if (!ZelShader_activate(shader, method, context, &program))
	{
		ZEL_LOG("Shader activation failed.");
		return;
	}

	setMatrix(program, "projectionMatrix", projectionMatrix);
	setInt(program, "useFisheyeProjection", renderer->camera.type == ZelSceneObjectSubType_FisheyeCamera);
	float billboard[16];
	if (isRealSize)
		ZelTransform_getBillboardMatrix(texture->pixelsWide, texture->pixelsHigh, texture->scaleFactor,
										sceneObject.preservePhysicalSize, modelviewMatrix[12], modelviewMatrix[13],
										renderer->viewportWidth, renderer->viewportHeight, renderer->backingScaleFactor,
										billboard);
	setMatrix(program, "modelviewMatrix", isRealSize ? billboard : modelviewMatrix);
	setMatrix(program, "cameraMatrixInverse", renderer->cameraMatrixInverse);
	GLint location = ZelGlProgram_getUniformLocation(program, "cameraPosition");
	if (location != -1)
	{
		ZelPoint3d p = renderer->camera.transform.translation;
		glUniform3f(location, p.x, p.y, p.z);
	}
	setFloat(program, "aspectRatio", float(renderer->viewportWidth) / float(renderer->viewportHeight));
	location = ZelGlProgram_getUniformLocation(program, "viewportSize");
	if (location != -1)
		glUniform2f(location, renderer->viewportWidth, renderer->viewportHeight);
	location = ZelGlProgram_getUniformLocation(program, "ambientColor");
	if (location != -1)
		setPremultiplied(location, renderer->ambientColor);
	setFloat(program, "ambientBrightness", renderer->ambientBrightness);
	setLights(program, "pointLights[", "pointLightCount", renderer->pointLights, false);
	setLights(program, "spotLights[", "spotLightCount", renderer->spotLights, true);

	// Transparent surfaces are still tested against depth but do not write it, so they cannot hide
	// objects drawn later behind them.
	if (shader->isTransparent)
		glDepthMask(GL_FALSE);
	bool blended = sceneObject.blendMode != ZelBlendMode_Normal;
	if (blended)
	{
		// With the depth test disabled GL writes no depth either, so a blended object covers
		// whatever was drawn earlier, regardless of distance.
		glDisable(GL_DEPTH_TEST);
		for (const BlendSetup &setup : blendSetups)
			if (setup.mode == sceneObject.blendMode)
			{
				glBlendFuncSeparate(setup.sourceRgb, setup.destinationRgb, setup.sourceAlpha, setup.destinationAlpha);
				glBlendEquationSeparate(setup.equationRgb, setup.equationAlpha);
			}
	}

	GLint hasTextureCoordinates = ZelGlProgram_getUniformLocation(program, "hasTextureCoordinates");
	GLint primitiveHalfSize = ZelGlProgram_getUniformLocation(program, "primitiveHalfSize");
	for (size_t i = 0; i < mirror.vertexArrays.size() && i < mesh->submeshCount; ++i)
	{
		const ZelSubmesh &submesh = mesh->submeshes[i];
		if (!submesh.glUpload.combinedBuffer)
			continue;
		glBindVertexArray(mirror.vertexArrays[i]);
		GLenum mode = ZelSubmesh_getGlMode(submesh);
		if (hasTextureCoordinates != -1)
			glUniform1i(hasTextureCoordinates, submesh.glUpload.textureCoordinateOffset != 0);
		if (primitiveHalfSize != -1)
			glUniform1f(primitiveHalfSize, float(submesh.primitiveSize / 2));
		// Transparent objects show their back faces too, whatever culling the submesh asks for.
		if (submesh.faceCullingMode == GL_NONE || shader->isTransparent)
			glDisable(GL_CULL_FACE);
		else
		{
			glEnable(GL_CULL_FACE);
			glCullFace(submesh.faceCullingMode);
		}
		GLsizei count = GLsizei(ZelSubmesh_getCompleteElementCount(submesh));
		// Same condition as in the upload, so the vertex array holds an element buffer here and
		// the null pointer means offset 0 within it.
		if (submesh.elementCount && submesh.glUpload.elementBuffer)
			glDrawElements(mode, count, GL_UNSIGNED_INT, nullptr);
		else if (submesh.vertexCount)
			glDrawArrays(mode, 0, count);
		glBindVertexArray(0);
	}

	if (blended)
	{
		glEnable(GL_DEPTH_TEST);
		// Restores the state the other objects expect, premultiplied alpha: a source of 0.5 at
		// alpha 0.5 over 1 gives 0.5 + 1 * 0.5 = 1. glBlendFunc and glBlendEquation set colour and
		// alpha together, undoing the separate settings.
		glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
		glBlendEquation(GL_FUNC_ADD);
	}
	// Left off, the mask would stop later opaque objects from writing depth, and would also keep
	// glClear from clearing the depth buffer.
	if (shader->isTransparent)
		glDepthMask(GL_TRUE);
	ZelShader_deactivate(shader, method, context);
}
