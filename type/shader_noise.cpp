/* The two process-wide noise textures that activation binds for programs sampling "perlinTexture"
 * or "gradTexture": 256 x 256 texels of a permutation entry and its gradient, made once on the
 * first context that needs them. */
#include "library/noise.h"
#include "type/shader.h"

#include <cstdlib>
#include <mutex>

extern "C" {
GLuint ZelShader_perlinTexture;
GLuint ZelShader_gradTexture;
}

namespace
{
const uint8_t (&permutation)[256] = zel::gradientNoisePermutation;

/* The twelve edge directions of a cube, four of them twice, so that p mod 16 picks one. */
const signed char gradients3[16][3] = {
	{0, 1, 1},  {0, 1, -1}, {0, -1, 1}, {0, -1, -1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, 1}, {-1, 0, -1},
	{1, 1, 0},  {1, -1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, 0, -1}, {-1, 0, -1}, {0, -1, 1}, {0, 1, 1},
};

/* Gradient 0..31 in four dimensions: one zero component (first, second, third, fourth in turn) and
 * +1 or -1 elsewhere, counted in binary with + before - and the last component fastest. */
void gradient4(int index, signed char out[4])
{
	int zero = index / 8, signs = index % 8, bit = 2;
	for (int c = 0; c < 4; ++c)
		out[c] = c == zero ? 0 : (signs >> bit--) & 1 ? -1 : 1;
}

unsigned char gradientByte(int g)
{
	return 64 * g + 64;
}

/* Fills a texel's blue, green, red and alpha bytes from its permutation entry p. */
typedef void (*TexelFunction)(int p, unsigned char *bgra);

void perlinTexel(int p, unsigned char *bgra)
{
	const signed char *g = gradients3[p % 16];
	bgra[0] = gradientByte(g[2]);
	bgra[1] = gradientByte(g[1]);
	bgra[2] = gradientByte(g[0]);
	bgra[3] = p;
}

void gradTexel(int p, unsigned char *bgra)
{
	signed char g[4];
	gradient4(p % 32, g);
	bgra[0] = gradientByte(g[2]);
	bgra[1] = gradientByte(g[1]);
	bgra[2] = gradientByte(g[0]);
	bgra[3] = gradientByte(g[3]);
}

/* Texel (x, y) holds p = P[(x + P[y]) mod 256]. Made on the current context, which is then
 * flushed, so every context of the group sees the texture. */
void makeNoiseTexture(ZelGlContext context, GLuint &texture, TexelFunction fill)
{
	auto *buffer = static_cast<unsigned char *>(malloc(256 * 256 * 4));
	for (int y = 0; y < 256; ++y)
		for (int x = 0; x < 256; ++x)
			fill(permutation[(x + permutation[y]) % 256], buffer + 4 * (256 * y + x));
	glGenTextures(1, &texture);
	glBindTexture(GL_TEXTURE_2D, texture);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, buffer);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	free(buffer);
	ZelGlContext_flush(context);
}

std::once_flag perlinOnce, gradOnce;
} // namespace

extern "C" {

void ZelShader_initPerlinTexture(ZelGlContext context)
{
	std::call_once(perlinOnce, [context] { makeNoiseTexture(context, ZelShader_perlinTexture, perlinTexel); });
}

void ZelShader_initGradTexture(ZelGlContext context)
{
	std::call_once(gradOnce, [context] { makeNoiseTexture(context, ZelShader_gradTexture, gradTexel); });
}

} // extern "C"
