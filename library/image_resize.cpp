/* Image resizing: one fragment program maps output coordinates onto the input by a scale and an
 * offset chosen from the sizing mode, leaving transparent black outside the input. */
#include "library/image_resize.h"

#include "type/shader.h"
#include "type/type.h"

#include "platform/heap/ZelHeap.h"
#include "runtime/log.h"

#include <cstdlib>

// Resizes an image by drawing it through a shader at the new size. ZelImageResize_resize has place
// turn the sizing mode into a scale and an offset, sets them on the shader that fits the input's
// texture target and hands over to ZelImageRenderer_draw. Both shaders are made once and kept in
// the ZelImageResize, and their uniforms are overwritten by later calls, so calls sharing one
// object must not overlap.
ZEL_MODULE_DETAILS(ZelImageResize, "{ \"title\" : \"ZelImageResize\", \"dependencies\" : [ \"ZelImageRenderer\" ] }")

struct _ZelImageResize
{
	ZelShader shader2d;   // GL_TEXTURE_2D inputs
	ZelShader shaderRect; // GL_TEXTURE_RECTANGLE inputs
};

namespace
{
#define ZEL_RESIZE_FRAGMENT(samplerDeclarations, sample)                        \
	"#version 120\n"                                                            \
	"include(ZelGlslAlpha)\n" samplerDeclarations                               \
	"uniform vec2 scale;\n"                                                     \
	"uniform vec2 offset;\n"                                                    \
	"varying vec4 fragmentTextureCoordinate;\n"                                 \
	"void main()\n"                                                             \
	"{\n"                                                                       \
	"	vec2 uv = (fragmentTextureCoordinate.xy - offset) * scale;\n"           \
	"	if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0)\n"            \
	"		gl_FragColor = vec4(0.0);\n"                                        \
	"	else\n"                                                                 \
	"		gl_FragColor = " sample ";\n"                                       \
	"}\n"

const char resize2dFragment[] = ZEL_RESIZE_FRAGMENT("uniform sampler2D texture;\n", "ZelGlsl_sample(texture, uv)");
// Rectangle textures are addressed in pixels, so uv is multiplied by the size: 0.5 on an input 400
// pixels wide is 200.
const char resizeRectFragment[] = ZEL_RESIZE_FRAGMENT("uniform sampler2DRect texture;\nuniform vec2 textureSize;\n",
													  "ZelGlsl_sampleRect(texture, uv * textureSize)");

ZelShader makeShader(const char *name, const char *fragment)
{
	ZelShader shader = ZelShader_make(name);
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, fragment);
	ZelShader_retain(shader);
	return shader;
}

struct Placement
{
	ZelPoint2d scale;
	ZelPoint2d offset;
};

/* Where the input lands in the output, in single precision. */
Placement place(ZelSizingMode sizingMode, float W, float H, float w, float h)
{
	// Scale is output size over scaled input size; offset is the leading margin as a fraction of
	// the output, negative when the input overflows. A 400 by 200 input in a 100 by 100 output,
	// matched by height, becomes 200 wide: scale 0.5, offset -0.5, so uv.x runs from 0.25 to 0.75
	// and the sides are cropped.
	Placement heightMatching = {{W / (w * (H / h)), 1}, {(W - w * (H / h)) * 0.5f / W, 0}};
	// The same input matched by width becomes 50 high: scale 2, offset 0.25, so only y from 0.25
	// to 0.75 shows the image.
	Placement widthMatching = {{1, H / ((W / w) * h)}, {0, (H - (W / w) * h) * 0.5f / H}};
	switch (sizingMode)
	{
	case ZelSizingMode_Fit:
		// Takes the match that keeps the whole input visible: in the example 0.5 > 0.25 and 100 >
		// 50, so width.
		return (H / h > W / w && H > (W / w) * h) ? widthMatching : heightMatching;
	case ZelSizingMode_Fill:
		// Takes the match that leaves no bars: 0.25 > 0.5 is false, so height.
		return W / w > H / h ? widthMatching : heightMatching;
	default:
		// Any other mode stretches the input over the whole output, whatever its proportions.
		return {{1, 1}, {0, 0}};
	}
}
} // namespace

extern "C" ZelImageResize ZelImageResize_make(void)
{
	auto *ir = static_cast<ZelImageResize>(calloc(1, sizeof(_ZelImageResize)));
	ZelRegister(ir, ZelImageResize_free);
	ir->shader2d = makeShader("Resize Image Shader", resize2dFragment);
	ir->shaderRect = makeShader("Resize Image Shader (Rect)", resizeRectFragment);
	return ir;
}

extern "C" void ZelImageResize_free(void *pointer)
{
	auto *resize = static_cast<ZelImageResize>(pointer);
	ZelShader_release(resize->shader2d);
	ZelShader_release(resize->shaderRect);
	free(resize);
}

extern "C" ZelImage ZelImageResize_resize(ZelImage image, ZelImageResize resize, ZelImageRenderer renderer,
										  ZelSizingMode sizingMode, ZelInteger width, ZelInteger height)
{
	// The casts to 32 bits below are reached only for sizes the pool check accepts.
	if (!image || !resize || !ZelGlPool_fitsSize(width, height))
		return nullptr;
	uint32_t W = (uint32_t)width, H = (uint32_t)height;
	Placement p = place(sizingMode, W, H, image->pixelsWide, image->pixelsHigh);

	ZelShader shader;
	if (image->glTextureTarget == GL_TEXTURE_RECTANGLE)
	{
		shader = resize->shaderRect;
		ZelShader_setUniform_ZelPoint2d(shader, "textureSize",
										ZelPoint2d{(float)image->pixelsWide, (float)image->pixelsHigh});
	}
	else if (image->glTextureTarget == GL_TEXTURE_2D)
		shader = resize->shader2d;
	else
	{
		char *name = ZelGl_stringForConstant(image->glTextureTarget);
		ZEL_LOG("Error: Unknown texture target %s.", name);
		free(name);
		return nullptr;
	}
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	ZelShader_setUniform_ZelPoint2d(shader, "scale", p.scale);
	ZelShader_setUniform_ZelPoint2d(shader, "offset", p.offset);
	return ZelImageRenderer_draw(renderer, shader, W, H, ZelImage_getColorDepth(image));
}
