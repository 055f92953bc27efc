/* The image colour depth enumeration and the one mapping from a GL base format and a depth to the
 * internal format of every texture the graphics library makes. */
#include "type/image_color_depth.h"
#include "type/enumerations_table.h"
#include "type/list/list.h"
#include "type/text.h"

#include "platform/gl/ZelGlPool.h"
#include "runtime/log.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>

using zel::Enumeration;
using zel::EnumerationValue;

static const EnumerationValue colorDepthValues[] = {
	{ZelImageColorDepth_8bpc, "8bpc", "8 bits per channel"},
	{ZelImageColorDepth_16bpc, "16bpc", "16 bits per channel"},
	{ZelImageColorDepth_32bpc, "32bpc", "32 bits per channel"},
};
static const Enumeration colorDepth = {colorDepthValues, ZelImageColorDepth_8bpc, false};
ZEL_ENUMERATION_DEFINE_WITHOUT_SUMMARY(ZelImageColorDepth, colorDepth)
ZEL_MODULE_DETAILS(ZelImageColorDepth,
	"{ \"title\" : \"Image Color Depth\", \"description\" : \"An image's color bit-depth\", \"keywords\" : [ ], "
	"\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelList_ZelImageColorDepth\", \"ZelText\", \"ZelGlPool\" ] }")

// A value that is none of the depths still reads as a number of bits: 0.
extern "C" char *ZelImageColorDepth_getSummary(ZelImageColorDepth value)
{
	for (const EnumerationValue &v : colorDepthValues)
		if (v.value == value)
			return ZelText_format("%s", v.displayName);
	return ZelText_format("%d bits per channel", 0);
}

namespace
{
struct InternalFormats
{
	GLenum baseFormats[3]; // the base formats of one row, 0 where a row has fewer
	GLenum byDepth[3];     // 8, 16 and 32 bits per channel
};
const InternalFormats internalFormats[] = {
	{{GL_RGB, GL_BGR, GL_YCBCR_422_APPLE}, {GL_RGB, GL_RGB16F_ARB, GL_RGB32F_ARB}},
	{{GL_RGBA, GL_BGRA, 0}, {GL_RGBA, GL_RGBA16F_ARB, GL_RGBA32F_ARB}},
	{{GL_LUMINANCE, 0, 0}, {GL_LUMINANCE8, GL_LUMINANCE16F_ARB, GL_LUMINANCE32F_ARB}},
	{{GL_LUMINANCE_ALPHA, 0, 0}, {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA16F_ARB, GL_LUMINANCE_ALPHA32F_ARB}},
};
} // namespace

extern "C" uint32_t ZelImageColorDepth_getGlInternalFormat(uint32_t baseFormat, ZelImageColorDepth depth)
{
	unsigned column = depth == ZelImageColorDepth_16bpc ? 1 : depth == ZelImageColorDepth_32bpc ? 2 : 0;
	for (const InternalFormats &row : internalFormats)
		for (GLenum format : row.baseFormats)
			if (format != 0 && format == baseFormat)
				return row.byDepth[column];
	char *name = ZelGl_stringForConstant(baseFormat);
	ZEL_LOG("Error: Unknown baseFormat %x (%s)", baseFormat, name);
	free(name);
	return GL_RGB;
}
