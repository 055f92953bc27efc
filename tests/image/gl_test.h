/* What the image tests share: a headless GL (no X server: DISPLAY unset before the first GL use),
 * a debug callback that fails the running test on any GL error not announced beforehand, and
 * helpers to make and read small images. */
#ifndef ZEL_TESTS_IMAGE_GL_TEST_H
#define ZEL_TESTS_IMAGE_GL_TEST_H

#include "type/image.h"

#include "platform/gl/ZelGlContext.h"
#include "platform/gl/ZelGlPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gltest
{
/* GL errors a test provokes on purpose: counted, not failed, while an ExpectGlErrors lives. */
inline std::atomic<int> expecting{0};
inline std::atomic<int> expectedSeen{0};

inline void GLAPIENTRY onDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
									  const GLchar *message, const void *)
{
	if (type != GL_DEBUG_TYPE_ERROR)
		return;
	if (expecting > 0)
		++expectedSeen;
	else
		ADD_FAILURE() << "GL error: " << message;
}

class Environment : public testing::Environment
{
public:
	void SetUp() override
	{
		unsetenv("DISPLAY");
		ZelGlContext_setDebugMessageCallback(onDebugMessage, nullptr);
	}
};
inline testing::Environment *const environment = testing::AddGlobalTestEnvironment(new Environment);

struct ExpectGlErrors
{
	ExpectGlErrors()
	{
		expectedSeen = 0;
		++expecting;
	}
	~ExpectGlErrors() { --expecting; }
	int seen() const { return expectedSeen; }
};

/* A buffer the image owns, with a record of how often it was freed. */
struct OwnedBuffer
{
	void *pixels;
	int frees = 0;
	explicit OwnedBuffer(const std::vector<unsigned char> &bytes) : pixels(malloc(bytes.size() ? bytes.size() : 1))
	{
		memcpy(pixels, bytes.data(), bytes.size());
	}
	static void free(void *pixels, void *context)
	{
		auto *self = static_cast<OwnedBuffer *>(context);
		EXPECT_EQ(pixels, self->pixels);
		++self->frees;
		::free(pixels);
	}
};

/* An 8-bit BGRA image of the pixels (rows bottom up), its buffer freed with the image. */
inline ZelImage makeBgra(const std::vector<unsigned char> &bgra, uint64_t width, uint64_t height)
{
	void *pixels = malloc(bgra.size());
	memcpy(pixels, bgra.data(), bgra.size());
	ZelImage image = ZelImage_makeFromBuffer(pixels, GL_BGRA, width, height, ZelImageColorDepth_8bpc,
											 [](void *p, void *) { free(p); }, nullptr);
	ZelImage_retain(image);
	return image;
}

inline std::vector<unsigned char> readBgra(ZelImage image)
{
	const unsigned char *pixels = ZelImage_getBuffer(image, GL_BGRA);
	if (!pixels)
		return {};
	return std::vector<unsigned char>(pixels, pixels + image->pixelsWide * image->pixelsHigh * 4);
}

/* Each byte within `tolerance` of the expected one. */
inline testing::AssertionResult bytesNear(const std::vector<unsigned char> &actual,
										  const std::vector<unsigned char> &expected, int tolerance)
{
	if (actual.size() != expected.size())
		return testing::AssertionFailure() << "size " << actual.size() << " vs " << expected.size();
	for (size_t i = 0; i < actual.size(); ++i)
		if (abs(actual[i] - expected[i]) > tolerance)
			return testing::AssertionFailure()
				   << "byte " << i << ": " << int(actual[i]) << " vs " << int(expected[i]);
	return testing::AssertionSuccess();
}
} // namespace gltest

#endif
