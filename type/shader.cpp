/* The shader object: its record and sources, the lazy upload of one program per primitive family
 * (linked once per context), activation and deactivation on a context (with the per-context record
 * of the current program), and the type functions. */
#include "type/shader.h"
#include "type/shader_internal.h"

#include "type/live_registry.h"
#include "type/type.h"

#include "platform/heap/ZelHeap.h"
#include "runtime/log.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

ZEL_MODULE_DETAILS(ZelShader,
	"{ \"title\" : \"Graphics Shader\", \"description\" : \"A graphics shader program, specifying how to render a "
	"3D object.\", \"keywords\" : [ \"glsl\", \"program\" ], \"version\" : \"1.0.0\", \"dependencies\" : [ "
	"\"ZelBoolean\", \"ZelColor\", \"ZelImage\", \"ZelInteger\", \"ZelMesh\", \"ZelPoint2d\", \"ZelPoint3d\", "
	"\"ZelPoint4d\", \"ZelReal\", \"ZelText\", \"ZelList_ZelColor\", \"ZelGlContext\", \"ZelGlPool\" ] }")

namespace
{
/* The program last made current on each context by an activation. Its mutex is never held across
 * GL calls. */
struct ShaderContexts
{
	std::mutex mutex;
	std::map<ZelGlContext, GLuint> currentProgram;
};
ShaderContexts &shaderContexts()
{
	static ShaderContexts *contexts = new ShaderContexts; // kept to the end, past every renderer
	return *contexts;
}

/* Addresses read from JSON are trusted only when they name a shader that is still alive. */
zel::LiveRegistry &liveShaders()
{
	static zel::LiveRegistry *live = new zel::LiveRegistry; // outlives every shader, also those freed at exit
	return *live;
}

// The address under "pointer"; null when there is none.
const void *addressIn(json_object *js)
{
	json_object *value;
	if (!json_object_object_get_ex(js, "pointer", &value))
		return nullptr;
	return reinterpret_cast<void *>(static_cast<intptr_t>(json_object_get_int64(value)));
}

void freeShader(void *pointer)
{
	ZelShader shader = static_cast<ZelShader>(pointer);
	liveShaders().remove(shader);
	ZelRelease(shader->name);
	// The compiled stages and linked programs belong to the pool library.
	for (ZelShaderProgram *program : {&shader->pointProgram, &shader->lineProgram, &shader->triangleProgram})
	{
		ZelRelease(program->vertexSource);
		ZelRelease(program->geometrySource);
		ZelRelease(program->fragmentSource);
	}
	for (uint32_t i = 0; i < shader->uniformsCount; ++i)
		zel::releaseUniform(shader->uniforms[i]);
	free(shader->uniforms);
	ZelSemaphore_release(shader->lock);
	free(shader);
}

/* Replaces a retained source text. */
void setSource(ZelText &field, const char *source)
{
	ZelText old = field;
	field = ZelText_make(source);
	ZelRetain(field);
	ZelRelease(old);
}

/* The family's program on the context, name 0 when there is none. The stages are compiled and first
 * linked once; every other context gets its own link of them. The shader's lock is held. */
ZelGlProgram ensureUploaded(ZelShader shader, ZelMesh_ElementAssemblyMethod mode, ZelGlContext context)
{
	ZelShaderProgram *p = zel::programFor(shader, mode);
	if (p->glProgram.programName)
		return ZelGlProgram_useOnContext(p->glProgram, context);
	if (!p->vertexSource)
		return {0, nullptr};
	p->vertexShaderName = ZelGlShader_use(context, GL_VERTEX_SHADER, p->vertexSource);
	if (p->geometrySource)
		p->geometryShaderName = ZelGlShader_use(context, GL_GEOMETRY_SHADER_EXT, p->geometrySource);
	if (p->fragmentSource)
		p->fragmentShaderName = ZelGlShader_use(context, GL_FRAGMENT_SHADER, p->fragmentSource);
	p->glProgram = ZelGlProgram_use(context, shader->name, p->vertexShaderName, p->geometryShaderName,
									p->fragmentShaderName, mode, p->expectedOutputPrimitiveCount);
	// A program that did not link (the pool library has logged why) is no program: drawing with
	// program 0 would draw with the fixed-function pipeline.
	return p->glProgram;
}

/* Records the program as current on the context; false when it already was. */
bool makeCurrent(ZelGlContext context, GLuint programName)
{
	ShaderContexts &contexts = shaderContexts();
	std::lock_guard lock(contexts.mutex);
	auto [entry, inserted] = contexts.currentProgram.try_emplace(context, programName);
	if (!inserted && entry->second == programName)
		return false;
	entry->second = programName;
	return true;
}

void logProgramInfo(GLuint programName)
{
	GLint length = 0;
	glGetProgramiv(programName, GL_INFO_LOG_LENGTH, &length);
	if (length <= 0)
		return;
	std::string log(length, '\0');
	glGetProgramInfoLog(programName, length, nullptr, log.data());
	ZEL_LOG("%s", log.c_str());
}

/* A copy of the current frame's colour or depth into a new pooled texture bound on the active unit. */
ZelImage copyFrame(ZelGlContext context, bool depth, GLint width, GLint height)
{
	GLenum internalFormat = depth ? GL_DEPTH_COMPONENT16 : GL_RGBA;
	GLuint texture = ZelGlTexturePool_use(context, internalFormat, width, height, depth ? GL_DEPTH_COMPONENT : GL_BGRA);
	if (!texture)
		return nullptr;
	glBindTexture(GL_TEXTURE_2D, texture);
	GLint sampleBuffers = 0, framebuffer = 0;
	if (!depth)
	{
		glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
	}
	if (sampleBuffers && framebuffer)
	{
		// A multisampled frame cannot be copied; resolve it into the texture instead.
		GLuint resolve;
		glGenFramebuffers(1, &resolve);
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve);
		glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
		glReadBuffer(GL_COLOR_ATTACHMENT0);
		glDrawBuffer(GL_COLOR_ATTACHMENT0);
		glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
		glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
		glDeleteFramebuffers(1, &resolve);
	}
	else
		glCopyTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 0, 0, width, height, 0);
	ZelImage image = ZelImage_make(texture, internalFormat, width, height);
	ZelImage_retain(image);
	return image;
}

/* The sampler uniforms that activation fills itself, after the shader's own image uniforms. */
struct NoiseTexture
{
	const char *uniform;
	GLuint &texture;
	void (*init)(ZelGlContext);
};
const NoiseTexture noiseTextures[] = {
	{"perlinTexture", ZelShader_perlinTexture, ZelShader_initPerlinTexture},
	{"gradTexture", ZelShader_gradTexture, ZelShader_initGradTexture},
};

/* The shader's lock as a scope; `keep` leaves it held past the scope. */
class ShaderLock
{
public:
	explicit ShaderLock(ZelShader shader) : shader_(shader) { ZelSemaphore_wait(shader->lock, ZelDispatchTime_Forever); }
	~ShaderLock()
	{
		if (!kept_)
			ZelSemaphore_signal(shader_->lock);
	}
	void keep() { kept_ = true; }
	ShaderLock(const ShaderLock &) = delete;
	ShaderLock &operator=(const ShaderLock &) = delete;

private:
	ZelShader shader_;
	bool kept_ = false;
};
} // namespace

namespace zel
{
ZelShaderProgram *programFor(ZelShader shader, ZelMesh_ElementAssemblyMethod mode)
{
	switch (ZelMesh_getExpandedPrimitiveMode(mode))
	{
	case ZelMesh_IndividualTriangles: return &shader->triangleProgram;
	case ZelMesh_IndividualLines: return &shader->lineProgram;
	default: return &shader->pointProgram;
	}
}

void lockShader(ZelShader shader)
{
	ZelSemaphore_wait(shader->lock, ZelDispatchTime_Forever);
}

void unlockShader(ZelShader shader)
{
	ZelSemaphore_signal(shader->lock);
}
} // namespace zel

extern "C" {

/* Made before main, so that any thread may activate shaders. */
__attribute__((constructor)) void ZelShaderContext_init(void)
{
	shaderContexts();
}

ZelShader ZelShader_make(const char *name)
{
	ZelShader shader = static_cast<ZelShader>(calloc(1, sizeof(_ZelShader)));
	ZelRegister(shader, freeShader);
	shader->name = ZelText_make(name);
	ZelRetain(shader->name);
	for (ZelShaderProgram *program : {&shader->pointProgram, &shader->lineProgram, &shader->triangleProgram})
		program->expectedOutputPrimitiveCount = 1;
	shader->objectScale = 1;
	shader->lock = ZelSemaphore_create(1);
	liveShaders().add(shader);
	return shader;
}

void ZelShader_addSource(ZelShader shader, ZelMesh_ElementAssemblyMethod inputPrimitiveMode, const char *vertexSource,
						 const char *geometrySource, const char *fragmentSource)
{
	if (!shader)
		return;
	ShaderLock lock(shader);
	ZelShaderProgram *p = zel::programFor(shader, inputPrimitiveMode);
	setSource(p->vertexSource, vertexSource ? vertexSource : zel::glsl::defaultVertex);
	if (geometrySource)
		setSource(p->geometrySource, geometrySource);
	if (fragmentSource)
		setSource(p->fragmentSource, fragmentSource);
}

void ZelShader_setExpectedOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod inputPrimitiveMode,
											   int count)
{
	if (!shader)
		return;
	ShaderLock lock(shader);
	zel::programFor(shader, inputPrimitiveMode)->expectedOutputPrimitiveCount = count;
}

int ZelShader_getExpectedOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod inputPrimitiveMode)
{
	if (!shader)
		return 0;
	ShaderLock lock(shader);
	return zel::programFor(shader, inputPrimitiveMode)->expectedOutputPrimitiveCount;
}

void ZelShader_setMayChangeOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod inputPrimitiveMode,
												bool mayChange)
{
	if (!shader)
		return;
	ShaderLock lock(shader);
	zel::programFor(shader, inputPrimitiveMode)->mayChangeOutputPrimitiveCount = mayChange;
}

bool ZelShader_getMayChangeOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod inputPrimitiveMode)
{
	if (!shader)
		return false;
	ShaderLock lock(shader);
	return zel::programFor(shader, inputPrimitiveMode)->mayChangeOutputPrimitiveCount;
}

bool ZelShader_isTransformFeedback(ZelShader shader)
{
	if (!shader)
		return false;
	ShaderLock lock(shader);
	return !shader->pointProgram.fragmentShaderName && !shader->lineProgram.fragmentShaderName &&
		   !shader->triangleProgram.fragmentShaderName;
}

bool ZelShader_getAttributeLocations(ZelShader shader, ZelMesh_ElementAssemblyMethod method, ZelGlContext context,
									 int *position, int *normal, int *tangent, int *bitangent,
									 int *textureCoordinate)
{
	if (!shader)
		return false;
	ShaderLock lock(shader);
	ZelGlContextScope entered(context);
	if (!entered)
		return false;
	GLuint program = ensureUploaded(shader, method, context).programName;
	if (!program)
		return false;
	const std::pair<int *, const char *> outputs[] = {
		{position, "position"}, {normal, "normal"}, {tangent, "tangent"}, {bitangent, "bitangent"},
		{textureCoordinate, "textureCoordinate"}};
	for (auto [output, name] : outputs)
		if (output)
			*output = glGetAttribLocation(program, name);
	return true;
}

/* The global GL semaphore, if any, is the caller's. */
bool ZelShader_activate(ZelShader shader, ZelMesh_ElementAssemblyMethod method, ZelGlContext context,
						ZelGlProgram *outputProgram)
{
	if (!shader)
		return false;
	ShaderLock lock(shader);
	ZelGlContextScope entered(context);
	if (!entered)
		return false;
	ZelGlProgram program = ensureUploaded(shader, method, context);
	if (!program.programName)
	{
		ZEL_LOG("Error: '%s' doesn't have a program for inputPrimitiveMode '%s'.", shader->name,
				ZelMesh_cStringForElementAssemblyMethod(method));
		return false;
	}
	// Lock order: shader lock, then the pool's programs (briefly), program lock, context map (briefly).
	ZelGlProgram_lock(program.programName);
	if (makeCurrent(context, program.programName))
	{
		if (ZelIsDebugEnabled())
			logProgramInfo(program.programName);
		glUseProgram(program.programName);
	}

	GLint unit = 0;
	bool colorBufferSupplied = false;
	for (uint32_t i = 0; i < shader->uniformsCount; ++i)
	{
		const ZelShaderUniform &uniform = shader->uniforms[i];
		GLint location = ZelGlProgram_getUniformLocation(program, uniform.name);
		if (location == -1)
		{
			if (ZelIsDebugEnabled())
				ZEL_LOG("Warning: Shader '%s' has a value for '%s', but the linked program has no uniform by that "
						"name.",
						shader->name, uniform.name);
			continue;
		}
		if (zel::bindUniform(uniform, location, unit) && strcmp(uniform.name, "colorBuffer") == 0)
			colorBufferSupplied = true;
	}

	for (const NoiseTexture &noise : noiseTextures)
	{
		GLint location = ZelGlProgram_getUniformLocation(program, noise.uniform);
		if (location == -1)
			continue;
		glActiveTexture(GL_TEXTURE0 + unit);
		noise.init(context);
		glBindTexture(GL_TEXTURE_2D, noise.texture);
		glUniform1i(location, unit++);
	}

	GLint colorLocation = ZelGlProgram_getUniformLocation(program, "colorBuffer");
	GLint depthLocation = ZelGlProgram_getUniformLocation(program, "depthBuffer");
	bool wantsColor = colorLocation != -1 && !colorBufferSupplied;
	bool wantsDepth = depthLocation != -1;
	if (wantsColor || wantsDepth)
	{
		GLint viewport[4];
		glGetIntegerv(GL_VIEWPORT, viewport);
		const struct
		{
			bool wanted;
			bool depth;
			GLint location;
			ZelImage &buffer;
		} copies[] = {{wantsColor, false, colorLocation, shader->colorBuffer},
					  {wantsDepth, true, depthLocation, shader->depthBuffer}};
		for (const auto &copy : copies)
		{
			if (!copy.wanted)
				continue;
			glActiveTexture(GL_TEXTURE0 + unit);
			copy.buffer = copyFrame(context, copy.depth, viewport[2], viewport[3]);
			if (copy.buffer)
				glUniform1i(copy.location, unit++);
		}
	}
	glActiveTexture(GL_TEXTURE0);

	if (outputProgram)
		*outputProgram = program;
	lock.keep();
	return true;
}

void ZelShader_deactivate(ZelShader shader, ZelMesh_ElementAssemblyMethod method, ZelGlContext context)
{
	if (!shader)
		return;
	ZelGlContextScope entered(context);
	// The activation linked it on this context: a look-up.
	ZelGlProgram program = ZelGlProgram_useOnContext(zel::programFor(shader, method)->glProgram, context);
	// The units are counted exactly as activation counted them.
	GLint unit = 0;
	for (uint32_t i = 0; i < shader->uniformsCount; ++i)
	{
		const ZelShaderUniform &uniform = shader->uniforms[i];
		if (!zel::isImageUniform(uniform) || ZelGlProgram_getUniformLocation(program, uniform.name) == -1)
			continue;
		if (uniform.value.image)
		{
			glActiveTexture(GL_TEXTURE0 + unit);
			glBindTexture(uniform.value.image->glTextureTarget, 0);
		}
		++unit;
	}
	for (const NoiseTexture &noise : noiseTextures)
	{
		if (ZelGlProgram_getUniformLocation(program, noise.uniform) == -1)
			continue;
		glActiveTexture(GL_TEXTURE0 + unit++);
		glBindTexture(GL_TEXTURE_2D, 0);
	}
	// The draws that sample the frame copies may still be pending; back in the pool, a copy can be
	// taken and drawn into by another context at once, so it goes back only once they are done.
	if (shader->colorBuffer || shader->depthBuffer)
		ZelGlContext_flush(context);
	for (ZelImage *buffer : {&shader->colorBuffer, &shader->depthBuffer})
	{
		if (!*buffer)
			continue;
		glActiveTexture(GL_TEXTURE0 + unit++);
		glBindTexture(GL_TEXTURE_2D, 0);
		ZelImage_release(*buffer); // its texture goes back to the pool
		*buffer = nullptr;
	}
	glActiveTexture(GL_TEXTURE0);
	// The program stays current, so the next activation of it on this context skips glUseProgram.
	ZelGlProgram_unlock(program.programName);
	ZelSemaphore_signal(shader->lock);
}

void ZelShader_cleanupContext(ZelGlContext context)
{
	{
		ShaderContexts &contexts = shaderContexts();
		std::lock_guard lock(contexts.mutex);
		contexts.currentProgram.erase(context);
	}
	ZelGlContextScope entered(context);
	if (entered)
		glUseProgram(0);
}

json_object *ZelShader_getJson(ZelShader shader)
{
	if (!shader)
		return nullptr;
	json_object *js = json_object_new_object();
	json_object_object_add(js, "pointer", json_object_new_int64(reinterpret_cast<intptr_t>(shader)));
	return js;
}

/* Shaders do not cross processes: the interprocess form is the in-process one. */
json_object *ZelShader_getInterprocessJson(ZelShader shader)
{
	return ZelShader_getJson(shader);
}

ZelShader ZelShader_makeFromJson(json_object *js)
{
	if (!js)
		return nullptr;
	if (!json_object_object_get_ex(js, "pointer", nullptr))
		return ZelShader_makeDefaultShader();
	const void *address = addressIn(js);
	return liveShaders().contains(address) ? static_cast<ZelShader>(const_cast<void *>(address)) : nullptr;
}

} // extern "C"

ZelShader zel::retainShaderFromJson(json_object *js)
{
	if (js && json_object_object_get_ex(js, "pointer", nullptr))
		return static_cast<ZelShader>(liveShaders().retain(addressIn(js)));
	ZelShader shader = ZelShader_makeFromJson(js);
	ZelRetain(shader);
	return shader;
}

ZEL_TYPE_STRING_MEMBERS(ZelShader)

extern "C" {

char *ZelShader_getInterprocessString(ZelShader shader)
{
	return ZelJson_takePlainString(ZelShader_getInterprocessJson(shader));
}

char *ZelShader_getSummary(ZelShader shader)
{
	return strdup(shader ? shader->name : "(no shader)");
}

void ZelShader_retain(ZelShader shader)
{
	ZelRetain(shader);
}

void ZelShader_release(ZelShader shader)
{
	ZelRelease(shader);
}

} // extern "C"
