/* Programs linked once per context and set of stages (and, with a geometry stage, per input
 * primitive and output count); each with a lock for its one drawer and a cache of uniform
 * locations. Geometry stages become "#version 150 compatibility" with injected layouts. */
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/gl/pool/scope.h"
#include "platform/gl/pool/shader.h"
#include "runtime/log.h"

// context (null: none named or current), vertex, geometry, fragment, input layout, output count
using ProgramKey = std::tuple<ZelGlContext, GLuint, GLuint, GLuint, const char *, int>;
// The same without the context: stages that failed to link once fail on every context.
using StagesKey = std::tuple<GLuint, GLuint, GLuint, const char *, int>;

struct ZelGlProgramRecord
{
	GLuint name = 0;
	ProgramKey key;
	std::string shaderName; // for the log of a link on another context
	ZelSemaphore lock = ZelSemaphore_create(1);
	std::mutex uniformsMutex;
	std::unordered_map<std::string, GLint> uniforms; // guarded by uniformsMutex
};

namespace
{
std::mutex programsMutex;
// Guarded by programsMutex; programs live as long as the process. A context destroyed leaves its
// programs here, where a later context at its address takes them over: they are still only ever
// used by one context.
std::map<ProgramKey, ZelGlProgramRecord *> &programs = *new std::map<ProgramKey, ZelGlProgramRecord *>;
std::unordered_map<GLuint, ZelGlProgramRecord *> &programsByName = *new std::unordered_map<GLuint, ZelGlProgramRecord *>;
// Stages whose link failed (logged then), so that they are not linked and logged again on every draw.
std::set<StagesKey> &failedLinks = *new std::set<StagesKey>;
using VariantKey = std::tuple<GLuint, const char *, int>;
std::map<VariantKey, GLuint> &geometryVariants = *new std::map<VariantKey, GLuint>;

const char *inputLayout(int inputPrimitiveMode)
{
	switch (inputPrimitiveMode)
	{
	case 0: case 1: case 2: return "triangles";
	case 3: case 4: return "lines";
	default: return "points";
	}
}

/* The geometry stage as GLSL 1.50 with the layouts that EXT_geometry_shader4 set at link time. */
GLuint geometryVariant(GLuint placeholder, const char *layout, int outputCount)
{
	auto key = std::make_tuple(placeholder, layout, outputCount);
	auto found = geometryVariants.find(key);
	if (found != geometryVariants.end())
		return found->second;
	std::string source;
	if (!zel_gl::findGeometrySource(placeholder, source))
	{
		ZEL_LOG("Error: %u is not a geometry shader.", placeholder);
		return 0;
	}
	size_t body = 0;
	size_t version = source.find("#version");
	if (version != std::string::npos && source.find_first_not_of(" \t\r\n") == version)
		body = source.find('\n', version) + 1;
	char header[160];
	snprintf(header, sizeof header,
			 "#version 150 compatibility\nlayout(%s) in;\nlayout(triangle_strip, max_vertices = %d) out;\n", layout,
			 3 * (outputCount > 0 ? outputCount : 1));
	GLuint shader = zel_gl::compileStage(GL_GEOMETRY_SHADER, header + source.substr(body));
	if (shader)
		geometryVariants[key] = shader;
	return shader;
}

std::string programLog(GLuint program)
{
	GLint length = 0;
	glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
	std::string log(length > 0 ? length : 1, '\0');
	glGetProgramInfoLog(program, log.size(), nullptr, log.data());
	return log;
}

ZelGlProgramRecord *byName(GLuint programName)
{
	std::lock_guard<std::mutex> lock(programsMutex);
	auto found = programsByName.find(programName);
	return found == programsByName.end() ? nullptr : found->second;
}

/* The program of the key, linked on first use; programsMutex is held. */
ZelGlProgram useLocked(const ProgramKey &key, const char *shaderName)
{
	auto found = programs.find(key);
	if (found != programs.end())
		return {found->second->name, found->second};
	auto [context, vertexShader, geometryShader, fragmentShader, layout, outputCount] = key;
	const StagesKey stages{vertexShader, geometryShader, fragmentShader, layout, outputCount};
	if (failedLinks.count(stages))
		return {0, nullptr};
	zel_gl::GlScope scope(context);
	if (!scope)
		return {0, nullptr};
	GLuint geometry = geometryShader ? geometryVariant(geometryShader, layout, outputCount) : 0;
	if (geometryShader && !geometry)
		return {0, nullptr};
	GLuint program = glCreateProgram();
	for (GLuint stage : {vertexShader, geometry, fragmentShader})
		if (stage)
			glAttachShader(program, stage);
	glLinkProgram(program);
	GLint linked = GL_FALSE;
	glGetProgramiv(program, GL_LINK_STATUS, &linked);
	if (!linked)
	{
		ZEL_LOG("Error: Couldn't link '%s':\n%s", shaderName, programLog(program).c_str());
		glDeleteProgram(program);
		failedLinks.insert(stages);
		return {0, nullptr};
	}
	auto *record = new ZelGlProgramRecord;
	record->name = program;
	record->key = key;
	record->shaderName = shaderName;
	programs[key] = record;
	programsByName[program] = record;
	return {program, record};
}
} // namespace

extern "C" {

ZelGlProgram ZelGlProgram_use(ZelGlContext context, const char *shaderName, GLuint vertexShader,
							  GLuint geometryShader, GLuint fragmentShader, int inputPrimitiveMode,
							  int expectedOutputPrimitiveCount)
{
	if (!vertexShader)
	{
		ZEL_LOG("Error: '%s' has no vertex shader to link.", shaderName ? shaderName : "");
		return {0, nullptr};
	}
	const char *layout = geometryShader ? inputLayout(inputPrimitiveMode) : nullptr;
	int outputCount = geometryShader ? expectedOutputPrimitiveCount : 0;
	ProgramKey key{context ? context : ZelGlContext_getCurrent(), vertexShader, geometryShader, fragmentShader,
				   layout, outputCount};
	std::lock_guard<std::mutex> lock(programsMutex);
	return useLocked(key, shaderName ? shaderName : "");
}

ZelGlProgram ZelGlProgram_useOnContext(ZelGlProgram program, ZelGlContext context)
{
	ZelGlProgramRecord *record = program.handle;
	if (!record || !record->name)
		return {0, nullptr};
	ProgramKey key = record->key;
	std::get<0>(key) = context ? context : ZelGlContext_getCurrent();
	std::lock_guard<std::mutex> lock(programsMutex);
	return useLocked(key, record->shaderName.c_str());
}

void ZelGlProgram_lock(GLuint programName)
{
	if (ZelGlProgramRecord *record = byName(programName))
		ZelSemaphore_wait(record->lock, ZelDispatchTime_Forever);
}

void ZelGlProgram_unlock(GLuint programName)
{
	if (ZelGlProgramRecord *record = byName(programName))
		ZelSemaphore_signal(record->lock);
}

GLint ZelGlProgram_getUniformLocation(ZelGlProgram program, const char *uniformName)
{
	ZelGlProgramRecord *record = program.handle;
	if (!record || !record->name || !uniformName)
		return -1;
	std::lock_guard<std::mutex> lock(record->uniformsMutex);
	auto found = record->uniforms.find(uniformName);
	if (found != record->uniforms.end())
		return found->second;
	zel_gl::GlScope scope;
	if (!scope)
		return -1;
	GLint location = glGetUniformLocation(record->name, uniformName);
	record->uniforms.emplace(uniformName, location);
	return location;
}

} // extern "C"
