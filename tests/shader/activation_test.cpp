/* Activation: programs shared by the modes of one family, a program of its own per context,
 * glUseProgram only when the context's current program changes, uniform values that reach the
 * context they were set for, texture units in uniform order, copies of the current frame, and the
 * failure for a missing program. */
#include "tests/shader/shader_fixture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <string>
#include <thread>

using shadertest::makeShader;
using shadertest::Rendering;
using shadertest::useProgramCalls;

extern "C" void __real_glUseProgram(GLuint program);
extern "C" void __wrap_glUseProgram(GLuint program)
{
	{
		std::lock_guard lock(useProgramCalls().mutex);
		useProgramCalls().calls.emplace_back(ZelGlContext_getCurrent(), program);
	}
	__real_glUseProgram(program);
}

shadertest::UseProgramCalls &shadertest::useProgramCalls()
{
	static UseProgramCalls calls;
	return calls;
}

namespace
{
const char *whiteSource = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";

/* Whether a texture is bound to either target on any of the first eight units. */
bool anyTextureBound()
{
	GLint bound = 0;
	for (int unit = 0; unit < 8 && !bound; ++unit)
	{
		glActiveTexture(GL_TEXTURE0 + unit);
		GLint texture2d = 0, rectangle = 0;
		glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture2d);
		glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &rectangle);
		bound = texture2d || rectangle;
	}
	glActiveTexture(GL_TEXTURE0);
	return bound;
}

/* A 4 x 4 framebuffer cleared to a colour (and depth), bound for the test's scope. */
struct Framebuffer
{
	GLuint framebuffer = 0, color = 0, depth = 0;
	Framebuffer(int samples, bool withDepth)
	{
		glGenFramebuffers(1, &framebuffer);
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
		glGenRenderbuffers(1, &color);
		glBindRenderbuffer(GL_RENDERBUFFER, color);
		glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, 4, 4);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
		if (withDepth)
		{
			glGenRenderbuffers(1, &depth);
			glBindRenderbuffer(GL_RENDERBUFFER, depth);
			glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, 4, 4);
			glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
		}
		EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
		glViewport(0, 0, 4, 4);
		glClearColor(0.2, 0.4, 0.6, 1);
		glClearDepth(0.5);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	}
	~Framebuffer()
	{
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glDeleteRenderbuffers(1, &color);
		glDeleteRenderbuffers(1, &depth);
		glDeleteFramebuffers(1, &framebuffer);
	}
};

/* Texel (0, 0) of a 2D texture as 8-bit BGRA. */
std::vector<unsigned char> firstTexel(ZelImage image)
{
	std::vector<unsigned char> texels(image->pixelsWide * image->pixelsHigh * 4);
	glActiveTexture(GL_TEXTURE15);
	glBindTexture(GL_TEXTURE_2D, image->glTextureId);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
	glBindTexture(GL_TEXTURE_2D, 0);
	glActiveTexture(GL_TEXTURE0);
	return {texels.begin(), texels.begin() + 4};
}
} // namespace

TEST_F(Rendering, GlUseProgramOncePerContextUntilCleanup)
{
	ZelShader shader = ZelShader_makeUnlitColorShader({1, 0, 0, 1});
	ZelShader_retain(shader);
	ZelShader other = makeShader(whiteSource);
	ZelShader_cleanupContext(context);
	auto &calls = useProgramCalls();
	calls.clear();

	draw(shader, 1, 1);
	draw(shader, 1, 1);
	GLuint program = shader->triangleProgram.glProgram.programName;
	ASSERT_NE(program, 0u);
	EXPECT_EQ(calls.count(context, program), 1);

	draw(other, 1, 1);
	draw(shader, 1, 1);
	EXPECT_EQ(calls.count(context, other->triangleProgram.glProgram.programName), 1);
	EXPECT_EQ(calls.count(context, program), 2);

	ZelShader_cleanupContext(context);
	EXPECT_EQ(calls.count(context, 0), 1);
	draw(shader, 1, 1);
	EXPECT_EQ(calls.count(context, program), 3);

	// Another context of the group links a program of its own from the same stages and makes it
	// current once; the first context's program is left alone.
	ZelGlContext second = ZelGlContext_use();
	ZelImageRenderer secondRenderer = ZelImageRenderer_make(second);
	ZelRetain(secondRenderer);
	shadertest::drawWith(secondRenderer, shader, 1, 1);
	shadertest::drawWith(secondRenderer, shader, 1, 1);
	GLuint secondProgram = ZelGlProgram_useOnContext(shader->triangleProgram.glProgram, second).programName;
	EXPECT_NE(secondProgram, 0u);
	EXPECT_NE(secondProgram, program);
	EXPECT_EQ(calls.count(second, secondProgram), 1);
	EXPECT_EQ(calls.count(second, program), 0);
	EXPECT_EQ(ZelGlProgram_useOnContext(shader->triangleProgram.glProgram, context).programName, program);
	ZelRelease(secondRenderer); // cleans its context up
	EXPECT_EQ(calls.count(second, 0), 1);
	ZelGlContext_disuse(second);

	draw(shader, 1, 1);
	EXPECT_EQ(calls.count(context, program), 3);
	ZelShader_release(shader);
	ZelShader_release(other);
}

TEST_F(Rendering, ModesOfOneFamilyShareAProgramAndAMissingOneFails)
{
	ZelShader shader = ZelShader_makeUnlitColorShader({1, 1, 1, 1});
	ZelShader_retain(shader);
	GLuint programs[6];
	for (int mode = 0; mode < 6; ++mode)
	{
		ZelGlProgram program{};
		ASSERT_TRUE(ZelShader_activate(shader, mode, context, &program)) << mode;
		programs[mode] = program.programName;
		ZelShader_deactivate(shader, mode, context);
	}
	EXPECT_EQ(programs[1], programs[0]);
	EXPECT_EQ(programs[2], programs[0]);
	EXPECT_EQ(programs[4], programs[3]);
	EXPECT_NE(programs[3], programs[0]);
	EXPECT_NE(programs[5], programs[0]);
	EXPECT_NE(programs[5], programs[3]);
	EXPECT_FALSE(ZelShader_isTransformFeedback(shader));
	ZelShader_release(shader);

	ZelShader trianglesOnly = makeShader(whiteSource);
	testing::internal::CaptureStderr();
	ZelGlProgram program{};
	EXPECT_FALSE(ZelShader_activate(trianglesOnly, ZelMesh_Points, context, &program));
	int position = 0;
	EXPECT_FALSE(ZelShader_getAttributeLocations(trianglesOnly, ZelMesh_LineStrip, context, &position, nullptr,
												 nullptr, nullptr, nullptr));
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("Error: 'probe' doesn't have a program for inputPrimitiveMode 'points'."), std::string::npos)
		<< log;
	EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log; // the attribute look-up logs nothing
	// Nothing stays held: the shader can be changed and drawn.
	ZelShader_setUniform_ZelReal(trianglesOnly, "unused", 1);
	EXPECT_EQ(draw(trianglesOnly, 1, 1), (std::vector<unsigned char>{255, 255, 255, 255}));
	ZelShader_release(trianglesOnly);
}

TEST_F(Rendering, ImageUniformsTakeUnitsInOrderAndAreUnboundAfterwards)
{
	// "a" holds no image but still takes unit 0; "b" is on unit 1. Were "a" given no unit, it would
	// sample b's texture too and double the colour.
	ZelShader shader = makeShader(R"(#version 120
uniform sampler2D a;
uniform sampler2D b;
uniform float weight;
void main()
{
	gl_FragColor = texture2D(b, vec2(0.5)) + texture2D(a, vec2(0.5)) * weight;
}
)");
	ZelImage image = gltest::makeBgra({40, 60, 80, 128}, 1, 1);
	ZelShader_setUniform_ZelImage(shader, "a", nullptr);
	ZelShader_setUniform_ZelImage(shader, "b", image);
	ZelShader_setUniform_ZelReal(shader, "weight", 1);
	ZelShader_setUniform_ZelReal(shader, "notInTheProgram", 1);
	// An unbound unit samples opaque black.
	EXPECT_EQ(draw(shader, 1, 1), (std::vector<unsigned char>{40, 60, 80, 255}));
	EXPECT_FALSE(anyTextureBound());
	ZelShader_release(shader);
	ZelImage_release(image);
}

TEST_F(Rendering, ActivationCopiesTheFrameTheProgramAsksFor)
{
	ZelShader shader = makeShader(R"(#version 120
uniform sampler2D colorBuffer;
uniform sampler2D depthBuffer;
void main()
{
	gl_FragColor = texture2D(colorBuffer, vec2(0.5)) + texture2D(depthBuffer, vec2(0.5));
}
)");
	const std::vector<unsigned char> cleared = {153, 102, 51, 255};
	{
		Framebuffer frame(0, true);
		ZelGlProgram program{};
		ASSERT_TRUE(ZelShader_activate(shader, ZelMesh_IndividualTriangles, context, &program));
		ASSERT_TRUE(shader->colorBuffer);
		ASSERT_TRUE(shader->depthBuffer);
		EXPECT_EQ(shader->colorBuffer->pixelsWide, 4u);
		EXPECT_EQ(shader->depthBuffer->glInternalFormat, (uint32_t)GL_DEPTH_COMPONENT16);
		EXPECT_EQ(firstTexel(shader->colorBuffer), cleared);
		ZelShader_deactivate(shader, ZelMesh_IndividualTriangles, context);
		EXPECT_FALSE(shader->colorBuffer);
		EXPECT_FALSE(shader->depthBuffer);
	}
	ZelShader_release(shader);

	// A multisampled frame is resolved into the copy (copying it directly is a GL error).
	shader = makeShader("#version 120\nuniform sampler2D colorBuffer;\nvoid main() { gl_FragColor = "
						"texture2D(colorBuffer, vec2(0.5)); }\n");
	{
		Framebuffer frame(std::min(4, ZelGlContext_getMaximumSupportedMultisampling(context)), false);
		GLint sampleBuffers = 0;
		glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
		EXPECT_EQ(sampleBuffers, 1);
		ZelGlProgram program{};
		ASSERT_TRUE(ZelShader_activate(shader, ZelMesh_IndividualTriangles, context, &program));
		ASSERT_TRUE(shader->colorBuffer);
		EXPECT_EQ(firstTexel(shader->colorBuffer), cleared);
		ZelShader_deactivate(shader, ZelMesh_IndividualTriangles, context);
	}

	// An image the caller sets as "colorBuffer" is used as it is.
	ZelImage supplied = gltest::makeBgra({1, 2, 3, 255}, 1, 1);
	ZelShader_setUniform_ZelImage(shader, "colorBuffer", supplied);
	EXPECT_EQ(draw(shader, 1, 1), (std::vector<unsigned char>{1, 2, 3, 255}));
	{
		Framebuffer frame(0, false);
		ZelGlProgram program{};
		ASSERT_TRUE(ZelShader_activate(shader, ZelMesh_IndividualTriangles, context, &program));
		EXPECT_FALSE(shader->colorBuffer);
		ZelShader_deactivate(shader, ZelMesh_IndividualTriangles, context);
	}
	ZelShader_release(shader);
	ZelImage_release(supplied);
}

// The copy of the frame goes back to the pool at deactivation, while the draw that samples it may
// still be pending: another context that takes it from the pool and draws into it at once must not
// change what that draw shows.
TEST_F(Rendering, FrameCopiesGoBackOnlyAfterTheDrawsThatSampleThem)
{
	ZelShader shader = makeShader("#version 120\nuniform sampler2D colorBuffer;\nvoid main() { gl_FragColor = "
								  "texture2D(colorBuffer, gl_FragCoord.xy / 4.0); }\n",
								  "#version 120\nattribute vec4 position;\nvoid main() { gl_Position = position; }\n");
	const std::vector<unsigned char> cleared = {153, 102, 51, 255};
	Framebuffer frame(0, false);
	GLint position = -1;
	ASSERT_TRUE(ZelShader_getAttributeLocations(shader, ZelMesh_IndividualTriangles, context, &position, nullptr,
												nullptr, nullptr, nullptr));
	ZelGlProgram program{};
	ASSERT_TRUE(ZelShader_activate(shader, ZelMesh_IndividualTriangles, context, &program));
	ASSERT_TRUE(shader->colorBuffer);
	const GLuint copy = shader->colorBuffer->glTextureId;
	glFlush(); // the copy is made; the draw below stays pending until the read
	static const GLfloat triangle[] = {-1, -1, 3, -1, -1, 3};
	glBindVertexArray(0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glEnableVertexAttribArray(position);
	glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 0, triangle);
	glDrawArrays(GL_TRIANGLES, 0, 3);
	glDisableVertexAttribArray(position);
	ZelShader_deactivate(shader, ZelMesh_IndividualTriangles, context);

	// Another thread takes a texture of the copy's kind on its own context and paints it red
	// (switching contexts on this thread would flush the pending draw first).
	GLuint taken = 0;
	std::thread([&taken] {
		ZelGlContext other = ZelGlContext_use();
		taken = ZelGlTexturePool_use(other, GL_RGBA, 4, 4, GL_BGRA);
		GLuint paint = 0;
		glGenFramebuffers(1, &paint);
		glBindFramebuffer(GL_FRAMEBUFFER, paint);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, taken, 0);
		glClearColor(1, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glDeleteFramebuffers(1, &paint);
		ZelGlContext_flush(other);
		ZelGlTexture_retain(taken, nullptr, nullptr);
		ZelGlTexture_release(GL_RGBA, 4, 4, taken, GL_TEXTURE_2D);
		ZelGlContext_disuse(other);
	}).join();
	ASSERT_TRUE(taken);

	std::vector<unsigned char> pixels(4 * 4 * 4);
	glReadPixels(0, 0, 4, 4, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
	for (size_t i = 0; i < pixels.size(); i += 4)
		ASSERT_EQ(std::vector<unsigned char>(pixels.begin() + i, pixels.begin() + i + 4), cleared)
			<< "pixel " << i / 4 << (taken == copy ? " (the copy was taken)" : "");
	ZelShader_release(shader);
}

// Both stages compile, but the fragment stage calls a function nothing defines: the link fails.
// It is tried once, logged once, and every later draw, on any context, fails without a new link.
TEST_F(Rendering, AProgramThatFailedToLinkIsLoggedOnce)
{
	ZelShader shader = makeShader("#version 120\nvec4 undefinedColour();\nvoid main() { gl_FragColor = "
								  "undefinedColour(); }\n");
	testing::internal::CaptureStderr();
	for (int draw = 0; draw < 3; ++draw)
		EXPECT_FALSE(ZelImageRenderer_draw(renderer, shader, 2, 2, ZelImageColorDepth_8bpc));
	std::thread([shader] {
		ZelGlContext other = ZelGlContext_use();
		ZelImageRenderer renderer = ZelImageRenderer_make(other);
		ZelRetain(renderer);
		EXPECT_FALSE(ZelImageRenderer_draw(renderer, shader, 2, 2, ZelImageColorDepth_8bpc));
		ZelRelease(renderer);
		ZelGlContext_disuse(other);
	}).join();
	const std::string log = testing::internal::GetCapturedStderr();
	int links = 0;
	const std::string linkError = "Couldn't link 'probe'";
	for (size_t at = log.find(linkError); at != std::string::npos; at = log.find(linkError, at + 1))
		++links;
	EXPECT_EQ(links, 1) << log;
	ZelShader_release(shader);
}

TEST(Activation, ThreadsDrawOneShaderOnContextsOfTheirOwn)
{
	ZelShader shader = ZelShader_makeUnlitColorShader({0, 1, 0, 1});
	ZelShader_retain(shader);
	std::vector<std::thread> threads;
	std::atomic<int> correct{0};
	for (int t = 0; t < 4; ++t)
		threads.emplace_back([&] {
			ZelGlContext context = ZelGlContext_use();
			ZelImageRenderer renderer = ZelImageRenderer_make(context);
			ZelRetain(renderer);
			for (int i = 0; i < 5; ++i)
				correct += shadertest::drawWith(renderer, shader, 2, 2) == std::vector<unsigned char>{
																			 0, 255, 0, 255, 0, 255, 0, 255,
																			 0, 255, 0, 255, 0, 255, 0, 255};
			ZelRelease(renderer);
			ZelGlContext_disuse(context);
		});
	for (std::thread &thread : threads)
		thread.join();
	EXPECT_EQ(correct, 20);
	ZelShader_release(shader);
}

TEST(Activation, ThreadsTakingTurnsDrawWithTheValueOfTheirTurn)
{
	ZelShader shader =
		makeShader("#version 120\nuniform float level;\nvoid main() { gl_FragColor = vec4(level, 0., 0., 1.); }\n");
	// 0.2, 0.8, 0.8, 0.2, 0.8, 0.8, ...: every third draw repeats, on one context, the value the
	// other thread's context drew last, which a program shared by both would skip as already set.
	const auto levelOf = [](int turn) { return turn % 3 == 0 ? 0.2 : 0.8; };
	constexpr int turns = 24;
	std::vector<int> red(turns, -1);
	std::mutex mutex;
	std::condition_variable turnTaken;
	int turn = 0;
	auto drawer = [&](int me) {
		ZelGlContext context = ZelGlContext_use();
		ZelImageRenderer renderer = ZelImageRenderer_make(context);
		ZelRetain(renderer);
		std::unique_lock lock(mutex);
		while (true)
		{
			turnTaken.wait(lock, [&] { return turn >= turns || turn % 2 == me; });
			if (turn >= turns)
				break;
			ZelShader_setUniform_ZelReal(shader, "level", levelOf(turn));
			std::vector<unsigned char> pixels = shadertest::drawWith(renderer, shader, 1, 1);
			red[turn] = pixels.size() == 4 ? pixels[2] : -1;
			++turn;
			turnTaken.notify_all();
		}
		lock.unlock();
		ZelRelease(renderer);
		ZelGlContext_disuse(context);
	};
	std::thread first(drawer, 0), second(drawer, 1);
	first.join();
	second.join();
	for (int t = 0; t < turns; ++t)
		EXPECT_NEAR(red[t], std::lround(levelOf(t) * 255), 1) << "turn " << t;
	ZelShader_release(shader);
}
