/* GPU blurs. The weights of a kernel are computed on the CPU once per call and read by the
 * fragment programs from a one-row texture; the line program serves the separable passes, the
 * directional blur and the zoom and rotation blurs, the disc program the disc kernel. */
#include "library/image_blur.h"

#include "library/image_renderer.h"
#include "type/shader.h"
#include "type/type.h"

#include "platform/gl/ZelGlContext.h"
#include "platform/heap/ZelHeap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// Turns an image, an optional mask, a kernel and a radius into a blurred image by running fragment
// programs through the blur object's renderer. The entry points taking a blur object first hand
// back the input for a negligible radius, then build a BlurPass, which computes the weights,
// derives the output size and holds any converted inputs until the call ends. Its ready() must be
// checked before uniforms are set and drawing starts. Uniforms stay in the blur object's shaders
// from one draw to the next: the separable blur's second pass changes only what differs from the
// first, so two calls must not use one blur object at once.
ZEL_MODULE_DETAILS(ZelImageBlur,
				   "{ \"title\" : \"ZelImageBlur\", \"dependencies\" : [ \"ZelImageRenderer\", \"ZelInteger\", "
				   "\"ZelReal\", ] }")

struct _ZelImageBlur
{
	ZelShader blurShader;     // weighted line sampling
	ZelShader discBlurShader;
	ZelGlContext blurContext; // ours until free; entered only around use (by the renderer)
	ZelImageRenderer blurRenderer;
};

namespace
{
// Shared head of both programs. Here width and height are the output's, so an input 100 wide with
// inset 10 has width 120: output coordinate 10/120 maps to 0 and 110/120 to 1. With an inset,
// samples outside the input are transparent; without one, the texture's wrap mode decides. The
// mask's HSL lightness scales the blur, so black leaves a pixel unblurred.
#define ZEL_BLUR_COMMON                                                                      \
	"#version 120\n"                                                                         \
	"include(ZelGlslAlpha)\n"                                                                \
	"include(ZelGlslRandom)\n"                                                               \
	"include(hsl)\n"                                                                         \
	"uniform sampler2D texture;\n"                                                           \
	"uniform sampler2D mask;\n"                                                              \
	"uniform bool hasMask;\n"                                                                \
	"uniform float inset;\n"                                                                 \
	"uniform float width;\n"                                                                 \
	"uniform float height;\n"                                                                \
	"uniform float quality;\n"                                                               \
	"varying vec4 fragmentTextureCoordinate;\n"                                              \
	"vec4 sampleInset(vec2 uv)\n"                                                            \
	"{\n"                                                                                    \
	"	if (inset > 0.0 && (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0))\n"       \
	"		return vec4(0.0);\n"                                                             \
	"	return ZelGlsl_sample(texture, uv);\n"                                               \
	"}\n"                                                                                    \
	"// Output pixels map back onto the unexpanded input.\n"                                 \
	"vec2 inputCoordinate(vec2 uv)\n"                                                        \
	"{\n"                                                                                    \
	"	uv.x = (uv.x - inset / width) * width / (width - 2.0 * inset);\n"                   \
	"	uv.y = (uv.y - inset / height) * height / (height - 2.0 * inset);\n"                \
	"	return uv;\n"                                                                        \
	"}\n"                                                                                    \
	"float maskScale(vec2 uv)\n"                                                             \
	"{\n"                                                                                    \
	"	return hasMask ? rgbToHsl(ZelGlsl_sample(mask, uv).rgb).z : 1.0;\n"                 \
	"}\n"

// Sums weighted samples along a line, or along an arc when radial, and divides by the weights
// actually used, so the weights need not add up to 1 and skipped ones do not darken the result.
// Quality thins the samples: 9 weights at quality 0.5 give 5 iterations, the centre and then
// weights 2, 4, 6 and 8. At quality 0 the loop never runs, so i / quality is not evaluated. Below
// 0.75 a random offset hides the gaps between samples as noise.
const char blurFragment[] = ZEL_BLUR_COMMON R"(uniform sampler2D gaussianWeights;
uniform float gaussianWeightCount;
uniform bool radial;
uniform int symmetry;
uniform bool zoom;
uniform vec2 center;
uniform vec2 direction;
uniform float aspectRatio;
float weight(float x)
{
	return texture2D(gaussianWeights, vec2((x + 0.5) / gaussianWeightCount, 0.5)).r;
}
vec2 rotate(vec2 d, float angle)
{
	return vec2(d.x * cos(angle) - d.y * sin(angle), d.x * sin(angle) + d.y * cos(angle));
}
void main()
{
	vec2 uv = inputCoordinate(fragmentTextureCoordinate.xy);
	vec2 dir = direction;
	if (zoom)
		dir *= uv - center;
	float scale = maskScale(uv);
	dir *= scale;
	int iterations = int(ceil(gaussianWeightCount * quality));
	vec2 fuzz = vec2(0.0);
	if (quality < 0.75)
	{
		fuzz = ZelGlsl_random2D2D(uv);
		if (symmetry == 0)
			fuzz *= 0.5;
		if (symmetry == 1)
			fuzz *= -0.5;
		else if (symmetry == 2)
			fuzz -= vec2(0.5);
		fuzz *= dir * gaussianWeightCount * 2.0 / (1.0 + float(iterations));
	}
	float mixSum = weight(0.0);
	vec4 colorSum = sampleInset(uv + fuzz) * mixSum;
	vec2 d = uv - center;
	d.y /= aspectRatio;
	float dist = distance(uv, center) * direction.x * scale;
	for (int i = 1; i < iterations; ++i)
	{
		float s = float(int(float(i) / quality));
		float gw = weight(s);
		if (!radial)
		{
			if (symmetry == 0 || symmetry == 2)
			{
				colorSum += sampleInset(uv + dir * s + fuzz) * gw;
				mixSum += gw;
			}
			if (symmetry == 1 || symmetry == 2)
			{
				colorSum += sampleInset(uv - dir * s + fuzz) * gw;
				mixSum += gw;
			}
		}
		else
		{
			if (symmetry == 0 || symmetry == 2)
			{
				vec2 v = rotate(d, s * dist);
				v.y *= aspectRatio;
				colorSum += sampleInset(v + center + fuzz) * gw;
				mixSum += gw;
			}
			if (symmetry == 1 || symmetry == 2)
			{
				vec2 v = rotate(d, -s * dist);
				v.y *= aspectRatio;
				colorSum += sampleInset(v + center + fuzz) * gw;
				mixSum += gw;
			}
		}
	}
	gl_FragColor = colorSum / mixSum;
}
)";

// Walks one quadrant of the disc and mirrors each sample into the other three. The x > 0 and y > 0
// tests keep samples on an axis from being counted twice. Steps are 1 / quality pixels apart:
// radius 10 at quality 0.5 gives pixelRadius 5, so offsets 0, 2, up to 10 and 121 samples instead
// of 441. Cost therefore grows with the square of the radius.
const char discBlurFragment[] = ZEL_BLUR_COMMON R"(uniform float radius;
void main()
{
	float delta = fwidth(fragmentTextureCoordinate.x) * width / 2.0;
	vec2 uv = inputCoordinate(fragmentTextureCoordinate.xy);
	float maskedRadius = radius * maskScale(uv);
	vec2 fuzz = vec2(0.0);
	if (quality < 0.75)
		fuzz = (ZelGlsl_random2D2D(uv) - vec2(0.5)) * (0.75 - quality) * maskedRadius / vec2(width, height) / 0.75;
	int pixelRadius = int(ceil(maskedRadius * quality));
	vec4 colorSum = vec4(0.0);
	float mixSum = 0.0;
	for (int x = 0; x <= pixelRadius; ++x)
		for (int y = 0; y <= pixelRadius; ++y)
		{
			float dist = length(vec2(float(x), float(y)) / quality);
			float f = smoothstep(maskedRadius + delta, maskedRadius - delta, dist);
			float sx = (float(x) / quality) / width;
			float sy = (float(y) / quality) / height;
			vec4 sum = sampleInset(uv + vec2(sx, sy) + fuzz);
			mixSum += f;
			if (x > 0)
			{
				sum += sampleInset(uv + vec2(-sx, sy) + fuzz);
				mixSum += f;
			}
			if (y > 0)
			{
				sum += sampleInset(uv + vec2(sx, -sy) + fuzz);
				mixSum += f;
			}
			if (x > 0 && y > 0)
			{
				sum += sampleInset(uv + vec2(-sx, -sy) + fuzz);
				mixSum += f;
			}
			colorSum += sum * f;
		}
	gl_FragColor = colorSum / mixSum;
}
)";

// Bounds the width of the weight texture and, with it, the iterations of the line program's loop.
const uint64_t maximumWeightCount = 16384;
// About 0.00039, a tenth of one 8-bit level; the Gaussian's tail ends at the first weight that is
// not above it.
const double gaussianCutoff = 0.1 / 255;

// The shader comes back retained, so whoever stores it must release it, as ZelImageBlur_free does.
ZelShader makeShader(const char *name, const char *fragment)
{
	ZelShader shader = ZelShader_make(name);
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, fragment);
	ZelShader_retain(shader);
	return shader;
}

/* ceil(value), 0 below 1, at most the largest weight count. */
uint64_t weightCount(double value)
{
	// Written as a negation so that a value that is not a number also gives 0.
	if (!(value >= 1))
		return 0;
	// The bound is tested before the cast, because converting a double too large for uint64_t is
	// undefined.
	return value >= maximumWeightCount ? maximumWeightCount : (uint64_t)std::ceil(value);
}

// Half of a symmetric kernel: index 0 is the centre and the programs mirror the rest. Radius 1
// gives four weights, about 0.595, 0.196, 0.006 and 0.00002, the last being the one that ends the
// loop.
std::vector<float> gaussianWeights(double radius)
{
	std::vector<float> weights;
	// The standard deviation is 0.6 times the radius; the factor sqrt(2) turns it into the scale
	// erf expects.
	double c = 1 / (radius * 0.6 * std::sqrt(2.0));
	// Starts above the cut-off so that the loop runs at least once and the result is never empty.
	double previous = 1;
	// The share of the normal distribution on each pixel, up to and including the first one not above
	// the cut-off. A radius so large that even the centre's share is below it keeps that one weight.
	for (int i = 0; previous > gaussianCutoff && weights.size() < maximumWeightCount; ++i)
	{
		// The integral of the normal distribution from half a pixel before i to half a pixel after
		// it, rather than its height at i, which keeps small radii accurate.
		previous = (std::erf(c * (i + 0.5)) - std::erf(c * (i - 0.5))) / 2;
		weights.push_back((float)previous);
	}
	return weights;
}

std::vector<float> calculate(ZelBlurKernel kernel, double radius)
{
	switch (kernel)
	{
	case ZelBlurKernel_Gaussian:
		return gaussianWeights(radius);
	case ZelBlurKernel_Linear:
	{
		// Radius 5 gives width 8 and the weights 1, 0.875, down to 0.125. The last index is always
		// below width, so no weight reaches zero or turns negative.
		double width = radius * 1.4 + 1;
		std::vector<float> weights(weightCount(width));
		for (size_t i = 0; i < weights.size(); ++i)
			weights[i] = 1 - i / width;
		return weights;
	}
	default: // box and disc
	{
		// Radius 2 gives three full weights; radius 2.25 gives 1, 1, 1 and 0.25, so the box grows
		// smoothly between whole radii. A kernel value outside the enum also ends up here.
		uint64_t n = weightCount(radius + 1);
		std::vector<float> weights(n, 1.f);
		double fraction = radius - std::floor(radius);
		// A count cut at the maximum ends on a full weight.
		if (n && n < maximumWeightCount && fraction != 0)
			weights[n - 1] = fraction;
		return weights;
	}
	}
}

/* The input as the programs sample it: a 2D texture. A rectangle texture goes through a 2D copy,
 * which the caller releases. */
ZelImage asTexture2d(ZelImage image)
{
	// A null mask passes through as null, which ready() tells apart from a copy that failed.
	if (!image || image->glTextureTarget == GL_TEXTURE_2D)
		return image;
	ZelImage copy = ZelImage_makeCopy(image, false);
	ZelImage_retain(copy);
	return copy;
}

/* What every blur shares: the weights, the output size and the uniforms that depend on them. */
class BlurPass
{
public:
	// The initialisers run in the order the fields are declared. The image must not be null, since
	// its size is read here; the entry points check that first.
	BlurPass(ZelImageBlur blur, ZelImage image, ZelImage mask, ZelBlurKernel kernel, bool expandBounds, double radius,
			 double quality)
		: blur_(blur), original_(image), image_(asTexture2d(image)), maskOriginal_(mask), mask_(asTexture2d(mask)),
		  weights_(ZelImageBlur_calculateWeights(kernel, radius))
	{
		ZelImage_retain(weights_);
		count_ = weights_ ? weights_->pixelsWide : 0;
		// Weight 0 sits on the pixel itself, so the reach is one less than the count: box radius 2
		// has three weights and an inset of 2, and 100x50 becomes 104x54. Testing count_ keeps 0 -
		// 1 from wrapping around.
		uint32_t inset = expandBounds && count_ ? count_ - 1 : 0;
		inset_ = inset;
		width_ = image->pixelsWide + 2 * inset;
		height_ = image->pixelsHigh + 2 * inset;
		quality_ = quality > 0 ? std::min(quality, 1.0) : 0; // not a number counts as 0
	}
	~BlurPass()
	{
		ZelImage_release(weights_);
		// A pointer that differs from the caller's is a copy retained by asTexture2d; the caller's
		// own image is not ours to release.
		if (image_ != original_)
			ZelImage_release(image_);
		if (mask_ != maskOriginal_)
			ZelImage_release(mask_);
	}
	// A copied pass would release the same weights and texture copies a second time.
	BlurPass(const BlurPass &) = delete;
	BlurPass &operator=(const BlurPass &) = delete;

	/* False when the input or the weights could not be made. */
	bool ready() const { return image_ && weights_ && (mask_ || !maskOriginal_); }
	void setCommonUniforms(ZelShader shader) const
	{
		ZelShader_setUniform_ZelReal(shader, "inset", inset_);
		ZelShader_setUniform_ZelReal(shader, "width", width_);
		ZelShader_setUniform_ZelReal(shader, "height", height_);
		ZelShader_setUniform_ZelImage(shader, "texture", image_);
		ZelShader_setUniform_ZelImage(shader, "mask", mask_);
		ZelShader_setUniform_ZelBoolean(shader, "hasMask", mask_ != nullptr);
		ZelShader_setUniform_ZelReal(shader, "quality", quality_);
	}
	/* The line program's uniforms for one pass. */
	void setLineUniforms(bool radial, ZelInteger symmetry, bool zoom, ZelPoint2d direction) const
	{
		ZelShader shader = blur_->blurShader;
		setCommonUniforms(shader);
		ZelShader_setUniform_ZelImage(shader, "gaussianWeights", weights_);
		ZelShader_setUniform_ZelReal(shader, "gaussianWeightCount", count_);
		ZelShader_setUniform_ZelBoolean(shader, "radial", radial);
		ZelShader_setUniform_ZelInteger(shader, "symmetry", symmetry);
		ZelShader_setUniform_ZelBoolean(shader, "zoom", zoom);
		ZelShader_setUniform_ZelPoint2d(shader, "direction", direction);
	}
	/* A pass at the output size and the input's colour depth, with the input's wrap mode. */
	ZelImage draw(ZelShader shader) const
	{
		ZelImage result = ZelImageRenderer_draw(blur_->blurRenderer, shader, width_, height_,
												ZelImage_getColorDepth(original_));
		// Also matters between the two separable passes: the second samples the first's result,
		// whose edges must behave as the input's do.
		ZelImage_setWrapMode(result, ZelImage_getWrapMode(original_));
		return result;
	}
	uint32_t height() const { return height_; }

private:
	ZelImageBlur blur_;
	ZelImage original_;
	ZelImage image_;
	ZelImage maskOriginal_;
	ZelImage mask_;
	ZelImage weights_;
	// Number of weights, 0 when none could be made.
	uint64_t count_;
	uint32_t inset_, width_, height_;
	double quality_;
};

} // namespace

extern "C" ZelImageBlur ZelImageBlur_make(void)
{
	auto *bi = static_cast<ZelImageBlur>(calloc(1, sizeof(_ZelImageBlur)));
	// From here the heap runs ZelImageBlur_free at the last release, so everything stored below
	// must be something that function gives back.
	ZelRegister(bi, ZelImageBlur_free);
	bi->blurShader = makeShader("Blur Shader", blurFragment);
	bi->discBlurShader = makeShader("Disc Blur Shader", discBlurFragment);
	bi->blurContext = ZelGlContext_use();
	// Kept for the object's lifetime, which may pass from thread to thread: current nowhere between uses.
	ZelGlContext_leave(bi->blurContext);
	bi->blurRenderer = ZelImageRenderer_make(bi->blurContext);
	ZelRetain(bi->blurRenderer);
	return bi;
}

extern "C" void ZelImageBlur_free(void *pointer)
{
	auto *blur = static_cast<ZelImageBlur>(pointer);
	ZelShader_release(blur->blurShader);
	ZelShader_release(blur->discBlurShader);
	// The renderer was made on blurContext, so it is released before the context is given up.
	ZelRelease(blur->blurRenderer);
	ZelGlContext_disuse(blur->blurContext);
	free(blur);
}

// Gives null when the kernel yields no weights, as box does for a negative radius.
extern "C" ZelImage ZelImageBlur_calculateWeights(ZelBlurKernel kernel, ZelReal radius)
{
	std::vector<float> weights = calculate(kernel, radius);
	if (weights.empty())
		return nullptr;
	// The image keeps using this buffer after the vector is gone, so the weights are copied to the
	// heap and freed by the callback passed below.
	auto *floats = static_cast<float *>(malloc(weights.size() * sizeof(float)));
	std::copy(weights.begin(), weights.end(), floats);
	return ZelImage_makeFromBuffer(floats, GL_LUMINANCE, weights.size(), 1, ZelImageColorDepth_16bpc,
								   [](void *pixels, void *) { free(pixels); }, nullptr);
}

extern "C" ZelImage ZelImageBlur_blur(ZelImageBlur blur, ZelImage image, ZelImage mask, ZelBlurKernel kernel,
									  ZelBoolean expandBounds, ZelReal radius, ZelReal quality)
{
	// The negated test also catches a radius that is not a number. The input itself is returned,
	// not a copy, and this comes before the check for a null blur.
	if (!image || !(radius >= 0.0001))
		return image;
	if (!blur)
		return nullptr;
	BlurPass pass(blur, image, mask, kernel, expandBounds, radius, quality);
	if (!pass.ready())
		return nullptr;
	// A disc cannot be split into a horizontal and a vertical pass, so it is drawn in one. Its
	// weights serve only to size the inset.
	if (kernel == ZelBlurKernel_Disc)
	{
		pass.setCommonUniforms(blur->discBlurShader);
		ZelShader_setUniform_ZelReal(blur->discBlurShader, "radius", radius);
		return pass.draw(blur->discBlurShader);
	}

	ZelShader shader = blur->blurShader;
	// The horizontal pass steps one input pixel at a time, both ways. It also does any growing, in
	// both dimensions.
	pass.setLineUniforms(false, 2, false, ZelPoint2d{1.f / image->pixelsWide, 0});
	ZelImage first = pass.draw(shader);
	if (!first)
		return nullptr;
	// Held across the second draw, which reads it as its texture.
	ZelImage_retain(first);
	// The second pass reads the first, already at the output size.
	ZelShader_setUniform_ZelReal(shader, "inset", 0);
	ZelShader_setUniform_ZelImage(shader, "texture", first);
	// One pixel of the first result, whose height includes the inset; the input's height would
	// make the steps too long once the image has grown.
	ZelShader_setUniform_ZelPoint2d(shader, "direction", ZelPoint2d{0, 1.f / pass.height()});
	ZelImage second = pass.draw(shader);
	ZelImage_release(first);
	return second;
}

extern "C" ZelImage ZelImageBlur_blurDirectionally(ZelImageBlur blur, ZelImage image, ZelImage mask,
												   ZelBlurKernel kernel, ZelBoolean symmetric,
												   ZelBoolean expandBounds, ZelReal radius, ZelReal quality,
												   ZelReal angle)
{
	if (!image || !(radius >= 0.0001))
		return image;
	if (!blur)
		return nullptr;
	BlurPass pass(blur, image, mask, kernel, expandBounds, radius, quality);
	if (!pass.ready())
		return nullptr;
	double theta = angle * M_PI / 180;
	// One-sided blurs sample backwards, against the angle, so the picture smears towards it.
	// Dividing cosine and sine by their own dimension keeps a step one pixel long on images that
	// are not square: angle 0 gives (1/width, 0).
	pass.setLineUniforms(false, symmetric ? 2 : 1, false,
						 ZelPoint2d{(float)(std::cos(theta) / image->pixelsWide),
									(float)(std::sin(theta) / image->pixelsHigh)});
	return pass.draw(blur->blurShader);
}

extern "C" ZelImage ZelImageBlur_blurRadially(ZelImageBlur blur, ZelImage image, ZelImage mask, ZelBlurKernel kernel,
											  ZelInteger dispersion, ZelInteger symmetry, ZelBoolean expandBounds,
											  ZelPoint2d center, ZelReal radius, ZelReal quality)
{
	if (!image || !(radius >= 0.0001))
		return image;
	if (!blur)
		return nullptr;
	bool rotation = dispersion == 1;
	// Rotation doubles the radius the kernel is built from: a box of radius 5 gets 11 weights
	// instead of 6, and an expanded result grows by 10 pixels a side instead of 5.
	BlurPass pass(blur, image, mask, kernel, expandBounds, rotation ? radius * 2 : radius, quality);
	if (!pass.ready())
		return nullptr;
	// Both components use the width, so zooming moves a sample by the same fraction of its
	// distance from the centre on either axis: on an image 100 wide, sample 10 moves by a tenth.
	// When rotating, the x component scales the angle, and zoom then affects only the noise
	// offset.
	pass.setLineUniforms(rotation, symmetry, true, ZelPoint2d{1.f / image->pixelsWide, 1.f / image->pixelsWide});
	// Only this function sets the centre. A value left from an earlier call does not affect the
	// other blurs, which pass false for both radial and zoom.
	ZelShader_setUniform_ZelPoint2d(blur->blurShader, "center",
									ZelShader_samplerCoordinatesFromZelCoordinates(center, image));
	return pass.draw(blur->blurShader);
}

extern "C" ZelImage ZelImage_blur(ZelImage image, ZelReal radius)
{
	// Repeats the check in ZelImageBlur_blur so that no context or shaders are built when there is
	// nothing to blur.
	if (!image || !(radius >= 0.0001))
		return image;
	ZelImageBlur blur = ZelImageBlur_make();
	// The new object is registered but not retained; this pairs with the release below, which
	// destroys it once the result is drawn.
	ZelRetain(blur);
	ZelImage blurred = ZelImageBlur_blur(blur, image, nullptr, ZelBlurKernel_Gaussian, false, radius, 1);
	ZelRelease(blur);
	return blurred;
}
