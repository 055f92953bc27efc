/* Shared by the GL tests: every test runs on EGL surfaceless (DISPLAY is removed before any GL
 * use) with a debug callback that fails the test on any GL error, and can render a known pattern
 * into a texture and compare it. */
#ifndef ZEL_TESTS_GL_GL_TEST_H
#define ZEL_TESTS_GL_GL_TEST_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl/ZelGlPool.h"

namespace gl_test
{
/* RGBA bytes of the pattern at pixel (x, y). */
void patternPixel(int x, int y, unsigned char rgba[4]);
/* Renders the pattern into level 0 of `texture` (GL_TEXTURE_2D or GL_TEXTURE_RECTANGLE) on the
 * current context and flushes it for other contexts. */
void renderPattern(ZelGlContext context, GLenum target, GLuint texture, int width, int height);
/* Reads level 0 of `texture` back as RGBA bytes on the current context. */
std::vector<unsigned char> readRgba(GLenum target, GLuint texture, int width, int height);
/* "" when `rgba` holds the pattern, else where it first differs. */
std::string differenceFromPattern(const std::vector<unsigned char> &rgba, int width, int height);
/* The text ZelLog writes while `work` runs. */
template <typename Work> std::string capturedLog(Work work);
std::string stopCapture();
void startCapture();
} // namespace gl_test

template <typename Work> std::string gl_test::capturedLog(Work work)
{
	startCapture();
	work();
	return stopCapture();
}

#endif
