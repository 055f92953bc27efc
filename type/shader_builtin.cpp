/* The built-in shaders: one table row per shader (name, stages, object scale), the makers that
 * set their uniforms, the shared default shader, the gradient strip and the value setters of the
 * gradient and frosted-glass shaders, and the conversions from other port types. */
#include "type/shader.h"
#include "type/shader_internal.h"

#include "type/list/list.h"

#include "platform/heap/ZelHeap.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace
{
using namespace zel::glsl;

// Keys the rows of builtinShaders. makeBuiltin finds a row by comparing this value, so the order
// here is free, but a new enumerator needs its own row, because the search result is read without
// a check for a miss.
enum class Builtin
{
	Checkerboard,
	UnlitImage,
	AlphaPassthru,
	AlphaPassthruFlipped,
	Rectangle,
	RectanglePassthru,
	RectanglePassthruFlipped,
	UnlitColor,
	Circle,
	RoundedRectangle,
	LitColor,
	LitImage,
	LitImageDetails,
	LinearGradient,
	RadialGradient,
	FrostedGlass,
};

/* A null triangle vertex stage is the default one; a null geometry vertex stage means the shader has
 * no point and line programs. */
struct BuiltinShader
{
	Builtin builtin;
	// Not unique: the flipped and unflipped passthru rows share a name, so a name cannot stand in
	// for the key.
	const char *name;
	const char *triangleVertex;
	const char *fragment;
	const char *geometryVertex;
	// 0.5 marks the circle and the rounded rectangle, whose sharp shapes fill only texture
	// coordinates 0.25 to 0.75 and leave the rest for a soft edge.
	float objectScale;
	bool isTransparent;
};
const BuiltinShader builtinShaders[] = {
	{Builtin::Checkerboard, "Default Shader (Checkerboard)", nullptr, checkerboardFragment, defaultVertexForGeometry, 1,
	 false},
	{Builtin::UnlitImage, "Image Shader (Unlit)", nullptr, unlitImageFragment, defaultVertexForGeometry, 1, false},
	{Builtin::AlphaPassthru, "Image Shader (Unlit, AlphaPassthru)", nullptr, alphaPassthruFragment, nullptr, 1, false},
	{Builtin::AlphaPassthruFlipped, "Image Shader (Unlit, AlphaPassthru)", nullptr, alphaPassthruFlippedFragment,
	 nullptr, 1, false},
	{Builtin::Rectangle, "Image Shader (GL_TEXTURE_RECTANGLE)", nullptr, rectangleFragment, nullptr, 1, false},
	{Builtin::RectanglePassthru, "Image Shader (GL_TEXTURE_RECTANGLE, AlphaPassthru)", nullptr,
	 rectanglePassthruFragment, nullptr, 1, false},
	{Builtin::RectanglePassthruFlipped, "Image Shader (GL_TEXTURE_RECTANGLE, AlphaPassthru)", nullptr,
	 rectanglePassthruFlippedFragment, nullptr, 1, false},
	{Builtin::UnlitColor, "Color Shader (Unlit)", positionOnlyVertex, unlitColorFragment, defaultVertexForGeometry, 1,
	 false},
	{Builtin::Circle, "Circle Shader", nullptr, circleFragment, defaultVertexForGeometry, 0.5, false},
	{Builtin::RoundedRectangle, "Rounded Rectangle Shader", nullptr, roundedRectangleFragment, nullptr, 0.5, false},
	{Builtin::LitColor, "Color Shader (Lit)", lightingVertexWithoutTextureCoordinate, litColorFragment,
	 lightingVertexForGeometry, 1, false},
	{Builtin::LitImage, "Image Shader (Lit)", lightingVertex, litImageFragment, lightingVertexForGeometry, 1, false},
	{Builtin::LitImageDetails, "Image Details Shader (Lit)", lightingVertex, litImageDetailsFragment,
	 lightingVertexForGeometry, 1, false},
	{Builtin::LinearGradient, "Linear Gradient Shader", nullptr, linearGradientFragment, nullptr, 1, false},
	{Builtin::RadialGradient, "Radial Gradient Shader", nullptr, radialGradientFragment, nullptr, 1, false},
	{Builtin::FrostedGlass, "Shade with Frosted Glass", nullptr, frostedGlassFragment, lightingVertexForGeometry, 1,
	 true},
};

// Builds a new shader on each call and copies the row's scale and transparency to it. Uniforms are
// left to the caller, since they differ from shader to shader.
ZelShader makeBuiltin(Builtin builtin)
{
	const BuiltinShader *b = std::find_if(std::begin(builtinShaders), std::end(builtinShaders),
										  [builtin](const BuiltinShader &row) { return row.builtin == builtin; });
	ZelShader shader = ZelShader_make(b->name);
	// The triangle program is added for every row and has no geometry stage; a null vertex text
	// selects defaultVertex.
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, b->triangleVertex, nullptr, b->fragment);
	if (b->geometryVertex)
	{
		// Each point becomes a quad, each line a strip: two triangles per input primitive.
		const struct
		{
			ZelMesh_ElementAssemblyMethod mode;
			const char *geometry;
		} families[] = {{ZelMesh_Points, trianglePointGeometry}, {ZelMesh_IndividualLines, triangleLineGeometry}};
		for (const auto &family : families)
		{
			ZelShader_addSource(shader, family.mode, b->geometryVertex, family.geometry, b->fragment);
			// The count has to agree with what the geometry stage emits: one point or line in, two
			// triangles out.
			ZelShader_setExpectedOutputPrimitiveCount(shader, family.mode, 2);
		}
	}
	shader->objectScale = b->objectScale;
	shader->isTransparent = b->isTransparent;
	return shader;
}

const ZelColor white = {1, 1, 1, 1};

// A negative input gives 0 and one above 1 gives 1, so sharpness and roundness stay in the range
// that the fragment stages' edge formulas assume.
double clamp01(double value)
{
	return std::clamp(value, 0.0, 1.0);
}

/* The specular exponent of a shininess from 0 to 1. */
double specularPower(double shininess)
{
	// The extra 0.0001 keeps the divisor above zero at full shininess: 0 gives about 1, 0.9 about
	// 10 and 1 about 10000.
	return 1 / (1.0001 - shininess);
}

/* Scene coordinates (-1 to 1) to texture coordinates (0 to 1). */
ZelPoint2d toTextureCoordinates(ZelPoint2d point)
{
	return {(point.x + 1) / 2, (point.y + 1) / 2};
}

// Scales the port value down to texture coordinate or colour units, so 0.5 becomes 0.05; negative
// amounts become 0.
double noiseAmountUniform(double noiseAmount)
{
	return std::max(noiseAmount / 10, 0.0);
}

/* A strip byte: the component weighted by alpha, truncated and clamped. */
unsigned char stripByte(float component, float alpha)
{
	float value = component * alpha * 255;
	// Written as a negated comparison so that NaN also ends up as 0; converting NaN or an
	// out-of-range float to a byte is undefined in C++.
	if (!(value > 0))
		return 0;
	return value >= 255 ? 255 : (unsigned char)value;
}
} // namespace

extern "C" {

// Gives a separate checkerboard shader on each call, unlike ZelShader_makeDefaultShader, which
// hands out one shared object.
ZelShader ZelShader_makeDefaultShaderInternal(void)
{
	return makeBuiltin(Builtin::Checkerboard);
}

// Returns the same shader to every caller, so a uniform set on it would show up wherever the
// default shader is used.
ZelShader ZelShader_makeDefaultShader(void)
{
	static ZelShader shader;
	static std::once_flag once;
	// call_once lets threads race to the first call: one builds and registers the shader while the
	// others wait until it is complete.
	std::call_once(once, [] {
		shader = ZelShader_makeDefaultShaderInternal();
		ZelRegisterSingleton(shader);
		ZelRegisterSingleton(shader->name);
		// The name and the stage texts are separate heap objects, so they are registered besides
		// the shader itself. The null test matters because the triangle program was given no
		// geometry text.
		for (ZelShaderProgram *program : {&shader->pointProgram, &shader->lineProgram, &shader->triangleProgram})
			for (ZelText source : {program->vertexSource, program->geometrySource, program->fragmentSource})
				if (source)
					ZelRegisterSingleton(source);
	});
	return shader;
}

ZelShader ZelShader_makeUnlitImageShader(ZelImage image, ZelReal alpha)
{
	ZelShader shader = makeBuiltin(Builtin::UnlitImage);
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	ZelShader_setUniform_ZelReal(shader, "alpha", alpha);
	return shader;
}

// Takes no alpha argument because these two stages declare no such uniform; `flipped` selects a
// different fragment text rather than setting a value.
ZelShader ZelShader_makeUnlitAlphaPassthruImageShader(ZelImage image, bool flipped)
{
	ZelShader shader = makeBuiltin(flipped ? Builtin::AlphaPassthruFlipped : Builtin::AlphaPassthru);
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	return shader;
}

ZelShader ZelShader_makeGlTextureRectangleShader(ZelImage image, ZelReal alpha)
{
	// The pixel size is read from the image below, so a null image has to end the call here,
	// before a shader is made.
	if (!image)
		return nullptr;
	ZelShader shader = makeBuiltin(Builtin::Rectangle);
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	ZelShader_setUniform_ZelReal(shader, "alpha", alpha);
	// Rectangle textures are addressed in pixels, so the stage needs the size to scale its 0 to 1
	// coordinates.
	ZelShader_setUniform_ZelPoint2d(shader, "textureSize", {(float)image->pixelsWide, (float)image->pixelsHigh});
	return shader;
}

ZelShader ZelShader_makeGlTextureRectangleAlphaPassthruShader(ZelImage image, bool flipped)
{
	if (!image)
		return nullptr;
	ZelShader shader = makeBuiltin(flipped ? Builtin::RectanglePassthruFlipped : Builtin::RectanglePassthru);
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	ZelShader_setUniform_ZelPoint2d(shader, "textureSize", {(float)image->pixelsWide, (float)image->pixelsHigh});
	return shader;
}

ZelShader ZelShader_makeUnlitColorShader(ZelColor color)
{
	ZelShader shader = makeBuiltin(Builtin::UnlitColor);
	ZelShader_setUniform_ZelColor(shader, "color", color);
	return shader;
}

// Sharpness 1 gives a crisp edge and 0 a fade that runs from the centre to the border of the
// texture square.
ZelShader ZelShader_makeUnlitCircleShader(ZelColor color, ZelReal sharpness)
{
	ZelShader shader = makeBuiltin(Builtin::Circle);
	ZelShader_setUniform_ZelColor(shader, "color", color);
	ZelShader_setUniform_ZelReal(shader, "sharpness", clamp01(sharpness));
	return shader;
}

// Sharpness and roundness are clamped, but aspect is a ratio that may exceed 1 and passes
// unchanged; the stage divides by it, so it must not be zero.
ZelShader ZelShader_makeUnlitRoundedRectangleShader(ZelColor color, ZelReal sharpness, ZelReal roundness,
													ZelReal aspect)
{
	ZelShader shader = makeBuiltin(Builtin::RoundedRectangle);
	ZelShader_setUniform_ZelColor(shader, "color", color);
	ZelShader_setUniform_ZelReal(shader, "sharpness", clamp01(sharpness));
	ZelShader_setUniform_ZelReal(shader, "roundness", clamp01(roundness));
	ZelShader_setUniform_ZelReal(shader, "aspect", aspect);
	return shader;
}

ZelShader ZelShader_makeLitColorShader(ZelColor diffuseColor, ZelColor highlightColor, ZelReal shininess)
{
	ZelShader shader = makeBuiltin(Builtin::LitColor);
	ZelShader_setUniform_ZelColor(shader, "diffuseColor", diffuseColor);
	ZelShader_setUniform_ZelColor(shader, "specularColor", highlightColor);
	ZelShader_setUniform_ZelReal(shader, "specularPower", specularPower(shininess));
	return shader;
}

// A null image gives a null shader, which callers such as ZelShader_make_ZelImage pass on.
ZelShader ZelShader_makeLitImageShader(ZelImage image, ZelReal alpha, ZelColor highlightColor, ZelReal shininess)
{
	if (!image)
		return nullptr;
	ZelShader shader = makeBuiltin(Builtin::LitImage);
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	ZelShader_setUniform_ZelReal(shader, "alpha", alpha);
	ZelShader_setUniform_ZelColor(shader, "specularColor", highlightColor);
	ZelShader_setUniform_ZelReal(shader, "specularPower", specularPower(shininess));
	return shader;
}

// Takes no highlight colour or shininess: the fragment stage reads both per pixel from
// specularImage. All three images are required.
ZelShader ZelShader_makeLitImageDetailsShader(ZelImage image, ZelReal alpha, ZelImage specularImage,
											  ZelImage normalImage)
{
	if (!image || !specularImage || !normalImage)
		return nullptr;
	ZelShader shader = makeBuiltin(Builtin::LitImageDetails);
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	ZelShader_setUniform_ZelReal(shader, "alpha", alpha);
	ZelShader_setUniform_ZelImage(shader, "specularImage", specularImage);
	ZelShader_setUniform_ZelImage(shader, "normalImage", normalImage);
	return shader;
}

ZelShader ZelShader_makeLinearGradientShader(void)
{
	return makeBuiltin(Builtin::LinearGradient);
}

ZelShader ZelShader_makeRadialGradientShader(void)
{
	return makeBuiltin(Builtin::RadialGradient);
}

ZelShader ZelShader_makeFrostedGlassShader(void)
{
	return makeBuiltin(Builtin::FrostedGlass);
}

// Renders the colour list into a one-texel-high image and sets it together with the two counts the
// gradient stages compute with. The three uniforms belong together: a strip paired with another
// list's counts would be sampled at the wrong places.
void ZelShader_setGradientStrip(ZelShader shader, ZelList_ZelColor colors)
{
	uint64_t count = ZelListGetCount_ZelColor(colors);
	// Sixteen steps per pair of neighbours plus one texel for the last colour: 3 colours give 33
	// texels, 1 colour gives 1. The zero case is separate because count - 1 would wrap around in
	// unsigned arithmetic.
	uint64_t texels = count ? 16 * (count - 1) + 1 : 0;
	ZelImage strip = nullptr;
	if (count)
	{
		auto *bytes = static_cast<unsigned char *>(malloc(texels * 4));
		for (uint64_t i = 0; i < texels; ++i)
		{
			// List positions are 1-based, and reads past the end give the last colour.
			uint64_t segment = 1 + i / 16;
			// With 3 colours, texel 20 lies in segment 2 at weight 4/16, a quarter of the way from
			// colour 2 to colour 3. Texel 32 has segment 3 and weight 0, so it is exactly colour
			// 3. Blending comes before the alpha weighting in stripByte.
			ZelColor c = ZelColor_lerp(ZelListGetValue_ZelColor(colors, segment),
									   ZelListGetValue_ZelColor(colors, segment + 1), (float)(i % 16) / 16);
			unsigned char *texel = bytes + 4 * i;
			texel[0] = stripByte(c.b, c.a);
			texel[1] = stripByte(c.g, c.a);
			texel[2] = stripByte(c.r, c.a);
			texel[3] = stripByte(1, c.a);
		}
		// The image takes over the buffer and frees it through the callback, so it must not be
		// freed here.
		strip = ZelImage_makeFromBuffer(bytes, GL_BGRA, texels, 1, ZelImageColorDepth_8bpc,
										[](void *pixels, void *) { free(pixels); }, nullptr);
	}
	// For an empty list the strip is null and both counts are 0.
	ZelShader_setUniform_ZelImage(shader, "gradientStrip", strip);
	ZelShader_setUniform_ZelReal(shader, "inputColorCount", count);
	ZelShader_setUniform_ZelReal(shader, "stripColorCount", texels);
}

void ZelShader_setLinearGradientShaderValues(ZelShader shader, ZelList_ZelColor colors, ZelPoint2d start,
											 ZelPoint2d end, ZelReal noiseAmount)
{
	ZelShader_setGradientStrip(shader, colors);
	ZelShader_setUniform_ZelPoint2d(shader, "start", toTextureCoordinates(start));
	ZelShader_setUniform_ZelPoint2d(shader, "end", toTextureCoordinates(end));
	ZelShader_setUniform_ZelReal(shader, "noiseAmount", noiseAmountUniform(noiseAmount));
}

void ZelShader_setRadialGradientShaderValues(ZelShader shader, ZelList_ZelColor colors, ZelPoint2d center,
											 ZelReal radius, ZelReal width, ZelReal height, ZelReal noiseAmount)
{
	ZelShader_setGradientStrip(shader, colors);
	ZelShader_setUniform_ZelPoint2d(shader, "center", toTextureCoordinates(center));
	// Scene coordinates span 2 units where texture coordinates span 1, hence the half; a radius of
	// 1 becomes 0.5.
	ZelShader_setUniform_ZelReal(shader, "radius", radius > 0 ? radius / 2 : 0);
	// Measures vertical distances in units of the width, so the gradient stays round on a surface
	// that is not square: 1920 by 1080 gives 0.5625.
	ZelShader_setUniform_ZelPoint2d(shader, "scale", {1, (float)(height / (float)width)});
	ZelShader_setUniform_ZelReal(shader, "noiseAmount", noiseAmountUniform(noiseAmount));
}

void ZelShader_setFrostedGlassShaderValues(ZelShader shader, ZelColor color, ZelReal brightness, ZelReal noiseTime,
										   ZelReal noiseAmount, ZelReal noiseScale, ZelReal chromaticAberration,
										   ZelInteger levels, ZelReal roughness, ZelReal spacing,
										   ZelInteger iterations)
{
	// Not premultiplied: the shader multiplies the un-premultiplied frame by it.
	ZelShader_setUniform_ZelPoint4d(shader, "color",
									{(float)(color.r * brightness), (float)(color.g * brightness),
									 (float)(color.b * brightness), color.a});
	ZelShader_setUniform_ZelReal(shader, "noiseTime", noiseTime);
	ZelShader_setUniform_ZelReal(shader, "noiseAmount", noiseAmountUniform(noiseAmount));
	// The stage multiplies its noise coordinates by this value, so the reciprocal makes a larger
	// scale give larger features; ZelReal_makeNonzero keeps the division defined at zero.
	ZelShader_setUniform_ZelReal(shader, "noiseScale", 1 / ZelReal_makeNonzero(noiseScale));
	// The stage displaces red by 1 - c/3 and blue by 1 + c/3 of the noise. The limit of 2 keeps
	// the red factor at 1/3 or more, so it cannot reach zero or change sign.
	ZelShader_setUniform_ZelReal(shader, "chromaticAberration", std::clamp(chromaticAberration, 0.0, 2.0));
	// The stage divides its sum by this count, so at least one pass is needed.
	ZelShader_setUniform_ZelInteger(shader, "iterations", std::max<ZelInteger>(iterations, 1));
	ZelShader_setUniform_ZelInteger(shader, "levels", std::max<ZelInteger>(levels, 1));
	ZelShader_setUniform_ZelReal(shader, "roughness", roughness);
	ZelShader_setUniform_ZelReal(shader, "spacing", spacing);
}

// Converts a colour to a lit shader with a white highlight; shininess 0.9 makes the specular
// exponent about 10.
ZelShader ZelShader_make_ZelColor(ZelColor color)
{
	return ZelShader_makeLitColorShader(color, white, 0.9);
}

ZelShader ZelShader_make_ZelImage(ZelImage image)
{
	return ZelShader_makeLitImageShader(image, 1, white, 0.9);
}

// Hands back the same object, not a copy, so uniforms set on the result also change the input.
ZelShader ZelShader_make_ZelShader(ZelShader shader)
{
	return shader;
}

// A scene width of 2 covers the whole texture, so 2 becomes 1.
float ZelShader_samplerSizeFromZelSize(double size)
{
	return size / 2;
}

// Scene x runs from -1 to 1 over the image's width and y uses the same unit, so y is divided by
// the aspect. On a 200 by 100 image, (1, 0.5) becomes (1, 1). The image must not be null.
ZelPoint2d ZelShader_samplerCoordinatesFromZelCoordinates(ZelPoint2d point, ZelImage image)
{
	// The cast comes before the division, as dividing whole numbers would cut 100 / 200 down to 0.
	double aspect = (double)image->pixelsHigh / image->pixelsWide;
	return {(float)(point.x / 2. + 0.5), (float)((point.y / 2.) / aspect + 0.5)};
}

} // extern "C"
