/* Colour mapping: each pixel's luminance picks a colour from a strip of the gradient's colours,
 * one texel each, so luminance 0 and 1 fall on the centres of the first and last texels. */
#include "library/image_map_colors.h"

#include "library/image_renderer.h"
#include "type/shader.h"
#include "type/type.h"

#include "platform/heap/ZelHeap.h"

#include <cstdlib>

ZEL_MODULE_DETAILS(ZelImageMapColors,
				   "{ \"title\" : \"ZelImageMapColors\", \"dependencies\" : [ \"ZelImageRenderer\" ] }")

namespace
{
// A fully transparent pixel has no colour to un-premultiply: it maps to black, and stays transparent.
const char mapColorsFragment[] = R"(#version 120
uniform float gradientCount;
uniform sampler2D image;
uniform sampler2D gradientStrip;
uniform float amount;
varying vec4 fragmentTextureCoordinate;
void main()
{
	vec4 orig = texture2D(image, fragmentTextureCoordinate.xy);
	vec3 straight = orig.a > 0.0 ? orig.rgb / orig.a : vec3(0.0);
	float lum = 0.299 * straight.r + 0.587 * straight.g + 0.114 * straight.b;
	float gradientWidth = (1.0 / gradientCount) / 2.0;
	lum = lum * (1.0 - gradientWidth * 2.0) + gradientWidth;
	vec4 color = texture2D(gradientStrip, vec2(clamp(lum, gradientWidth, 1.0 - gradientWidth), 0.5));
	gl_FragColor = mix(orig, color, amount) * orig.a;
}
)";

/* A premultiplied component byte, computed in single precision and truncated toward zero. */
unsigned char stripByte(float value)
{
	float scaled = value * 255;
	if (!(scaled > 0))
		return 0;
	return scaled >= 255 ? 255 : (unsigned char)scaled;
}

/* One BGRA texel per colour. */
ZelImage makeStrip(ZelList_ZelColor colors, uint64_t n)
{
	auto *strip = static_cast<unsigned char *>(malloc(n * 4));
	for (uint64_t i = 0; i < n; ++i)
	{
		ZelColor c = ZelListGetValue_ZelColor(colors, i + 1);
		unsigned char *texel = strip + i * 4;
		texel[0] = stripByte(c.a * c.b);
		texel[1] = stripByte(c.a * c.g);
		texel[2] = stripByte(c.a * c.r);
		texel[3] = stripByte(c.a);
	}
	return ZelImage_makeFromBuffer(strip, GL_BGRA, n, 1, ZelImageColorDepth_8bpc,
								   [](void *pixels, void *) { free(pixels); }, nullptr);
}
} // namespace

extern "C" ZelImage ZelImage_mapColors(ZelImage image, ZelList_ZelColor colors, ZelReal amount)
{
	if (!image)
		return nullptr;
	uint64_t n = ZelListGetCount_ZelColor(colors);
	if (!n)
		return image;
	// The program samples a 2D texture; a rectangle texture is mapped through a 2D copy.
	ZelImage input = image;
	if (image->glTextureTarget != GL_TEXTURE_2D)
	{
		input = ZelImage_makeCopy(image, false);
		if (!input)
			return nullptr;
		ZelImage_retain(input);
	}

	ZelGlContext context = ZelGlContext_use();
	ZelImageRenderer renderer = ZelImageRenderer_make(context);
	ZelRetain(renderer);
	ZelShader shader = ZelShader_make("Map Image Colors Shader");
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, mapColorsFragment);
	ZelShader_retain(shader);
	ZelShader_setUniform_ZelImage(shader, "gradientStrip", makeStrip(colors, n));
	ZelShader_setUniform_ZelImage(shader, "image", input);
	ZelShader_setUniform_ZelReal(shader, "gradientCount", n);
	ZelShader_setUniform_ZelReal(shader, "amount", amount);
	ZelImage mapped = ZelImageRenderer_draw(renderer, shader, input->pixelsWide, input->pixelsHigh,
											ZelImage_getColorDepth(input));
	ZelShader_release(shader);
	ZelRelease(renderer);
	ZelGlContext_disuse(context);
	if (input != image)
		ZelImage_release(input);
	return mapped;
}
