/* GPU blurs: a separable two-pass blur with a Gaussian, linear, box or disc kernel, a one-pass blur
 * along an angle and a one-pass zoom or rotation blur around a centre, each with an optional mask
 * scaling the blur per pixel, a quality trading samples for noise, and optional growth of the image
 * by the blur's reach. Kernel weights reach the GPU as a one-row texture. */
#ifndef ZEL_LIBRARY_IMAGE_BLUR_H
#define ZEL_LIBRARY_IMAGE_BLUR_H

#include "type/boolean.h"
#include "type/image.h"
#include "type/integer.h"
#include "type/point.h"
#include "type/real.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t ZelBlurKernel;
enum
{
	ZelBlurKernel_Gaussian = 0,
	ZelBlurKernel_Linear = 1,
	ZelBlurKernel_Box = 2,
	ZelBlurKernel_Disc = 3,
};

/* Keeps a GL context, a renderer and two shaders for its lifetime. A heap object (registered, not
 * retained), used by one thread at a time; different blur objects may run at once. */
typedef struct _ZelImageBlur *ZelImageBlur;

ZelImageBlur ZelImageBlur_make(void);
/* The destructor the heap calls at the last release. */
void ZelImageBlur_free(void *blur);

/* A one-row GL_LUMINANCE16F_ARB image of n weights (1 <= n <= 16384), weight i for the sample i
 * pixels from the centre; registered, not retained. */
ZelImage ZelImageBlur_calculateWeights(ZelBlurKernel kernel, ZelReal radius);

/* Each blur gives null for a null image and the input itself for a radius below 0.0001 (or not a
 * number); otherwise a new GL_TEXTURE_2D image at the input's colour depth with the input's wrap
 * mode, grown by the kernel's reach on every side with `expandBounds`. `mask` may be null. */
ZelImage ZelImageBlur_blur(ZelImageBlur blur, ZelImage image, ZelImage mask, ZelBlurKernel kernel,
						   ZelBoolean expandBounds, ZelReal radius, ZelReal quality);
/* One pass along `angle` degrees; `symmetric` samples both ways. */
ZelImage ZelImageBlur_blurDirectionally(ZelImageBlur blur, ZelImage image, ZelImage mask, ZelBlurKernel kernel,
										ZelBoolean symmetric, ZelBoolean expandBounds, ZelReal radius,
										ZelReal quality, ZelReal angle);
/* One pass relative to `center` (scene coordinates): `dispersion` 0 zooms, 1 rotates; `symmetry`
 * 0 forward only, 1 backward only, 2 both. */
ZelImage ZelImageBlur_blurRadially(ZelImageBlur blur, ZelImage image, ZelImage mask, ZelBlurKernel kernel,
								   ZelInteger dispersion, ZelInteger symmetry, ZelBoolean expandBounds,
								   ZelPoint2d center, ZelReal radius, ZelReal quality);

/* A Gaussian blur without mask or growth at quality 1, through a blur object of its own. */
ZelImage ZelImage_blur(ZelImage image, ZelReal radius);

extern char *ZelImageBlur__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
