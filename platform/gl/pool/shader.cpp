/* Shader stages from GLSL text: `include(name)` lines are replaced by the named snippets, and
 * equal texts give the same stage. Geometry stages wait for the program that links them, which
 * alone knows their input and output layouts. */
#include "platform/gl/pool/shader.h"

#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/gl/pool/scope.h"
#include "runtime/log.h"

namespace
{
std::mutex stagesMutex;
// Guarded by stagesMutex; stages live as long as the process.
std::map<std::pair<GLenum, std::string>, GLuint> &stages = *new std::map<std::pair<GLenum, std::string>, GLuint>;
std::map<GLuint, std::string> &geometrySources = *new std::map<GLuint, std::string>; // placeholder name -> text

const char *stageName(GLenum type)
{
	switch (type)
	{
	case GL_VERTEX_SHADER: return "vertex";
	case GL_GEOMETRY_SHADER_EXT: return "geometry";
	case GL_FRAGMENT_SHADER: return "fragment";
	default: return "unknown";
	}
}

/* The snippet name of a line `include(name)`, or "" for any other line. */
std::string includedName(const std::string &line)
{
	size_t start = line.find_first_not_of(" \t");
	if (start == std::string::npos || line.compare(start, 8, "include(") != 0)
		return "";
	size_t close = line.find(')', start + 8);
	if (close == std::string::npos || line.find_first_not_of(" \t\r", close + 1) != std::string::npos)
		return "";
	std::string name = line.substr(start + 8, close - start - 8);
	while (!name.empty() && isspace((unsigned char)name.back()))
		name.pop_back();
	while (!name.empty() && isspace((unsigned char)name.front()))
		name.erase(name.begin());
	return name;
}

/* Appends `source` with its includes expanded; each snippet comes in once. */
bool expand(const char *source, std::string &out, std::set<std::string> &included)
{
	std::istringstream lines(source);
	for (std::string line; std::getline(lines, line);)
	{
		std::string name = includedName(line);
		if (name.empty())
		{
			out += line;
			out += '\n';
			continue;
		}
		if (!included.insert(name).second)
			continue;
		const char *snippet = ZelGlsl_getSnippet(name.c_str());
		if (!snippet)
		{
			ZEL_LOG("Error: GLSL include '%s' is unknown.", name.c_str());
			return false;
		}
		if (!expand(snippet, out, included))
			return false;
	}
	return true;
}

std::string numbered(const std::string &source)
{
	std::istringstream lines(source);
	std::string out;
	int number = 1;
	char prefix[16];
	for (std::string line; std::getline(lines, line); ++number)
	{
		snprintf(prefix, sizeof prefix, "%4d  ", number);
		out += prefix + line + '\n';
	}
	return out;
}
} // namespace

namespace zel_gl
{
GLuint compileStage(GLenum type, const std::string &source)
{
	GLuint shader = glCreateShader(type);
	const char *text = source.c_str();
	glShaderSource(shader, 1, &text, nullptr);
	glCompileShader(shader);
	GLint compiled = GL_FALSE;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
	if (compiled)
		return shader;
	GLint length = 0;
	glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
	std::string log(length > 0 ? length : 1, '\0');
	glGetShaderInfoLog(shader, log.size(), nullptr, log.data());
	ZEL_LOG("Error: Couldn't compile the %s shader:\n%s\n%s", stageName(type), log.c_str(), numbered(source).c_str());
	glDeleteShader(shader);
	return 0;
}

bool findGeometrySource(GLuint name, std::string &source)
{
	std::lock_guard<std::mutex> lock(stagesMutex);
	auto found = geometrySources.find(name);
	if (found == geometrySources.end())
		return false;
	source = found->second;
	return true;
}
} // namespace zel_gl

extern "C" GLuint ZelGlShader_use(ZelGlContext context, GLenum type, const char *source)
{
	if (!source || (type != GL_VERTEX_SHADER && type != GL_GEOMETRY_SHADER_EXT && type != GL_FRAGMENT_SHADER))
	{
		ZEL_LOG("Error: No source, or an unknown shader type 0x%x.", type);
		return 0;
	}
	std::string expanded;
	std::set<std::string> included;
	if (!expand(source, expanded, included))
		return 0;
	std::lock_guard<std::mutex> lock(stagesMutex);
	auto found = stages.find({type, expanded});
	if (found != stages.end())
		return found->second;
	zel_gl::GlScope scope(context);
	if (!scope)
		return 0;
	GLuint shader;
	if (type == GL_GEOMETRY_SHADER_EXT)
	{
		// A name of its own now; compiled per layout when linked.
		shader = glCreateShader(GL_GEOMETRY_SHADER);
		geometrySources[shader] = expanded;
	}
	else if (!(shader = zel_gl::compileStage(type, expanded)))
		return 0;
	stages[{type, expanded}] = shader;
	return shader;
}
