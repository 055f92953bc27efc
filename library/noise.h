/* Perlin and simplex gradient noise of one to four dimensions with one to four outputs. The members
 * with a ZelReal result are the kernels; the others sample the kernel of their kind and input at
 * shifted or negated inputs (see noise.cpp). Pure functions, callable from any thread. */
#ifndef ZEL_LIBRARY_NOISE_H
#define ZEL_LIBRARY_NOISE_H

#include "type/point.h"
#include "type/real.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZEL_GRADIENT_NOISE_DECLARE(kind, In, Out) Out ZelGradientNoise_##kind##_##In##_##Out(In p);

/* X(kind, In, Out) for the 32 members. */
#define ZEL_GRADIENT_NOISE_OUTPUTS(X, kind, In) X(kind, In, ZelReal) X(kind, In, ZelPoint2d) X(kind, In, ZelPoint3d) X(kind, In, ZelPoint4d)
#define ZEL_GRADIENT_NOISE_INPUTS(X, kind)                                                          \
	ZEL_GRADIENT_NOISE_OUTPUTS(X, kind, ZelReal) ZEL_GRADIENT_NOISE_OUTPUTS(X, kind, ZelPoint2d)      \
	ZEL_GRADIENT_NOISE_OUTPUTS(X, kind, ZelPoint3d) ZEL_GRADIENT_NOISE_OUTPUTS(X, kind, ZelPoint4d)
#define ZEL_GRADIENT_NOISE_MEMBERS(X) ZEL_GRADIENT_NOISE_INPUTS(X, perlin) ZEL_GRADIENT_NOISE_INPUTS(X, simplex)

ZEL_GRADIENT_NOISE_MEMBERS(ZEL_GRADIENT_NOISE_DECLARE)

extern char *ZelGradientNoiseCommon__moduleDetails;

#ifdef __cplusplus
}

#include <cstdint>

namespace zel
{
// Perlin's reference permutation of 0 to 255, shared by the noise functions and the shaders'
// noise textures.
inline constexpr uint8_t gradientNoisePermutation[256] = {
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
	67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};
}
#endif

#endif
