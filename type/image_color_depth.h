/* The image colour depth port type: bits per channel of an image (8-bit integer, 16- or 32-bit
 * float), and the internal format a texture of a GL base format takes at that depth. */
#ifndef ZEL_TYPE_IMAGE_COLOR_DEPTH_H
#define ZEL_TYPE_IMAGE_COLOR_DEPTH_H

#include "type/enumerations.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t ZelImageColorDepth;
enum
{
	ZelImageColorDepth_8bpc = 0,
	ZelImageColorDepth_16bpc = 1,
	ZelImageColorDepth_32bpc = 2,
};

ZEL_ENUMERATION_DECLARE(ZelImageColorDepth)

/* GL_RGB, GL_BGR, GL_YCBCR_422_APPLE, GL_RGBA, GL_BGRA, GL_LUMINANCE or GL_LUMINANCE_ALPHA at the
 * depth; any number other than 1 or 2 means 8 bits. Another base format logs and gives GL_RGB. */
uint32_t ZelImageColorDepth_getGlInternalFormat(uint32_t baseFormat, ZelImageColorDepth colorDepth);

#ifdef __cplusplus
}
#endif

#endif
