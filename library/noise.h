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
#endif

#endif
