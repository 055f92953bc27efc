/* The two process-wide noise textures that activation binds for programs sampling "perlinTexture"
 * or "gradTexture": 256 x 256 texels of a permutation entry and its gradient, made once on the
 * first context that needs them. */
#include "type/shader.h"

#include <cstdlib>
#include <mutex>

extern "C" {
GLuint ZelShader_perlinTexture;
GLuint ZelShader_gradTexture;
}

namespace
{
/* The permutation of improved gradient noise. */
const unsigned char permutation[256] = {
	151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
	8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
	117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
	71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
	55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
	18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
	124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
	28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
	129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
	242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
	181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
	67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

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
