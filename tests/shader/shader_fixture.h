/* What the shader tests share: a context with an image renderer on it, shaders made from one
 * fragment stage, and the record of glUseProgram calls (the test executable wraps glUseProgram). */
#ifndef ZEL_TESTS_SHADER_FIXTURE_H
#define ZEL_TESTS_SHADER_FIXTURE_H

#include "tests/image/gl_test.h"
#include "type/shader.h"

#include "library/image_renderer.h"
#include "platform/heap/ZelHeap.h"

#include <mutex>
#include <utility>
#include <vector>

namespace shadertest
{
/* Every glUseProgram issued by code linked into the test, with the context it was issued on. */
struct UseProgramCalls
{
	std::mutex mutex;
	std::vector<std::pair<ZelGlContext, GLuint>> calls;
	/* How many calls made `program` current on `context`. */
	int count(ZelGlContext context, GLuint program)
	{
		std::lock_guard lock(mutex);
		int n = 0;
		for (auto [c, p] : calls)
			n += c == context && p == program;
		return n;
	}
	void clear()
	{
		std::lock_guard lock(mutex);
		calls.clear();
	}
};
UseProgramCalls &useProgramCalls();

/* The shader's uniform of that name, or null. */
inline const ZelShaderUniform *findUniform(ZelShader shader, const char *name)
{
	for (uint32_t i = 0; i < shader->uniformsCount; ++i)
		if (strcmp(shader->uniforms[i].name, name) == 0)
			return &shader->uniforms[i];
	return nullptr;
}

/* Whether the shader has a program for the family of `mode` (0, 3 or 5). */
inline bool programExists(ZelShader shader, ZelMesh_ElementAssemblyMethod mode)
{
	const ZelShaderProgram &program = mode == ZelMesh_Points			 ? shader->pointProgram
									  : mode == ZelMesh_IndividualLines ? shader->lineProgram
																		 : shader->triangleProgram;
	return program.vertexSource != nullptr;
}

/* A shader of one triangle program; a null vertex source means the default one. Retained. */
inline ZelShader makeShader(const char *fragmentSource, const char *vertexSource = nullptr)
{
	ZelShader shader = ZelShader_make("probe");
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, vertexSource, nullptr, fragmentSource);
	ZelShader_retain(shader);
	return shader;
}

/* The shader drawn by the renderer over a new width x height image, read back as 8-bit BGRA rows
 * bottom up; the shader is released. */
inline std::vector<unsigned char> drawWith(ZelImageRenderer renderer, ZelShader shader, int width, int height)
{
	ZelShader_retain(shader);
	ZelImage image = ZelImageRenderer_draw(renderer, shader, width, height, ZelImageColorDepth_8bpc);
	ZelShader_release(shader);
	EXPECT_TRUE(image);
	ZelImage_retain(image);
	std::vector<unsigned char> pixels = gltest::readBgra(image);
	ZelImage_release(image);
	return pixels;
}

/* A context current on the test's thread and a renderer bound to it. */
class Rendering : public testing::Test
{
protected:
	void SetUp() override
	{
		context = ZelGlContext_use();
		ASSERT_TRUE(context);
		renderer = ZelImageRenderer_make(context);
		ASSERT_TRUE(renderer);
		ZelRetain(renderer);
	}
	void TearDown() override
	{
		ZelRelease(renderer);
		ZelGlContext_disuse(context);
	}
	std::vector<unsigned char> draw(ZelShader shader, int width, int height)
	{
		return drawWith(renderer, shader, width, height);
	}
	ZelGlContext context = nullptr;
	ZelImageRenderer renderer = nullptr;
};
} // namespace shadertest

#endif
