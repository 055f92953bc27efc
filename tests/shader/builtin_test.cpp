/* The built-in shaders drawn through the image renderer: the expected pixels of each, the noise
 * textures' texels, and every program of every maker compiling and linking. */
#include "tests/shader/shader_fixture.h"

#include "type/list/list.h"

#include <algorithm>
#include <cmath>

using gltest::bytesNear;
using shadertest::makeShader;
using shadertest::Rendering;

namespace
{
// Matches GLSL's function of the same name: clamp to 0..1, then ease with 3t² - 2t³, so an x of
// 0.25 between edges 0 and 1 gives 0.15625. The edges must differ, since their distance is the
// divisor.
double smoothstep(double edge0, double edge1, double x)
{
	double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
	return t * t * (3 - 2 * t);
}

// Rounds to the nearest byte, halves upwards: 0.5 is 127.5 and becomes 128. The clamp matters
// because the darker checker colour goes below zero near some edges of the image.
unsigned char unorm(double value)
{
	return (unsigned char)std::lround(std::clamp(value, 0.0, 1.0) * 255);
}

/* The checkerboard at pixel centres, as the default shader defines it (fwidth(uv) is 1 / size). */
std::vector<unsigned char> checkerboard(int width, int height)
{
	std::vector<unsigned char> bgra;
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
		{
			// One image side holds 8 checks, so a pixel spans 8 / size of a check: 0.125 at width
			// 64, 0.25 at height 32. That span is the width of the blurred edge.
			double uv[2] = {(x + 0.5) / width, (y + 0.5) / height}, filterWidth[2] = {8.0 / width, 8.0 / height}, p[2];
			for (int i = 0; i < 2; ++i)
			{
				double checkPos = uv[i] * 8 - std::floor(uv[i] * 8);
				// p is 1 in the second half of a check and 0 in the first, with a ramp after each
				// edge. At width 64 the first pixel has checkPos 0.0625, halfway down the ramp, so
				// p is 0.5. The two terms don't overlap while the filter width is at most 0.5,
				// that is, for sides of 16 pixels or more.
				p[i] = smoothstep(0.5, filterWidth[i] + 0.5, checkPos) + (1 - smoothstep(0, filterWidth[i], checkPos));
			}
			// A soft equality: 1 where both axes are in the same half of their check, 0 where they
			// differ, and 0.5 wherever either p is 0.5.
			double m = p[0] * p[1] + (1 - p[0]) * (1 - p[1]);
			double color0[3] = {1 - uv[0], uv[1], 1}, color1[3] = {0.75 - uv[0], uv[1] - 0.25, 0.75}, rgb[3];
			for (int i = 0; i < 3; ++i)
				rgb[i] = color0[i] * (1 - m) + color1[i] * m;
			bgra.insert(bgra.end(), {unorm(rgb[2]), unorm(rgb[1]), unorm(rgb[0]), 255});
		}
	return bgra;
}

// The width is the row length in pixels and y counts from the bottom row, as the read-back does.
// The coordinates must lie inside the image; nothing checks them.
std::vector<unsigned char> pixelAt(const std::vector<unsigned char> &bgra, int width, int x, int y)
{
	auto at = bgra.begin() + 4 * (y * width + x);
	return {at, at + 4};
}

/* A 2 x 2 premultiplied pattern, rows bottom up, one texel transparent. */
const std::vector<unsigned char> pattern = {10, 20, 30, 255, 0, 0, 0, 0, 100, 50, 0, 128, 90, 80, 70, 200};
} // namespace

TEST_F(Rendering, DefaultShaderDrawsTheCheckerboard)
{
	EXPECT_TRUE(bytesNear(draw(ZelShader_makeDefaultShader(), 64, 32), checkerboard(64, 32), 2));
}

TEST_F(Rendering, UnlitColourIsPremultiplied)
{
	// Red 1 and green 0.5 are multiplied by alpha 0.5, giving 0.5 and 0.25, or bytes 128 and 64 in
	// BGRA order.
	EXPECT_TRUE(bytesNear(draw(ZelShader_makeUnlitColorShader({1, 0.5, 0, 0.5}), 2, 1),
						  {0, 64, 128, 128, 0, 64, 128, 128}, 1));
}

TEST_F(Rendering, ImageShadersSampleTheirImage)
{
	ZelImage image = gltest::makeBgra(pattern, 2, 2);
	std::vector<unsigned char> half;
	// Integer division truncates where the GPU may round, hence the tolerance of 1 in the
	// comparisons with this.
	for (unsigned char byte : pattern)
		half.push_back(byte / 2);
	EXPECT_TRUE(bytesNear(draw(ZelShader_makeUnlitImageShader(image, 0.5), 2, 2), half, 1));
	EXPECT_EQ(draw(ZelShader_makeUnlitAlphaPassthruImageShader(image, false), 2, 2), pattern);
	// A row is two texels of 4 bytes, so swapping the 8-byte halves turns the image upside down.
	std::vector<unsigned char> flipped(pattern.begin() + 8, pattern.end());
	flipped.insert(flipped.end(), pattern.begin(), pattern.begin() + 8);
	EXPECT_EQ(draw(ZelShader_makeUnlitAlphaPassthruImageShader(image, true), 2, 2), flipped);

	ZelImage rectangle = ZelImage_makeGlTextureRectangleCopy(image);
	ASSERT_TRUE(rectangle);
	ZelImage_retain(rectangle);
	EXPECT_EQ(rectangle->glTextureTarget, (uint64_t)GL_TEXTURE_RECTANGLE);
	EXPECT_EQ(draw(ZelShader_makeGlTextureRectangleAlphaPassthruShader(rectangle, false), 2, 2), pattern);
	EXPECT_EQ(draw(ZelShader_makeGlTextureRectangleAlphaPassthruShader(rectangle, true), 2, 2), flipped);
	EXPECT_TRUE(bytesNear(draw(ZelShader_makeGlTextureRectangleShader(rectangle, 0.5), 2, 2), half, 1));
	ZelImage_release(rectangle);

	// A NULL image samples nothing.
	EXPECT_EQ(draw(ZelShader_makeUnlitAlphaPassthruImageShader(nullptr, false), 1, 1),
			  (std::vector<unsigned char>{0, 0, 0, 255}));
	ZelImage_release(image);
}

TEST_F(Rendering, CircleAndRoundedRectangleFillTheMiddleOfTheQuad)
{
	const ZelColor white = {1, 1, 1, 1};
	const struct
	{
		// The shaders carry no reference of the test's own: draw() retains and releases each one,
		// so a case's shader must not be touched after its draw.
		ZelShader shader;
		int insideX, insideY, outsideX, outsideY; // of a 64 x 64 image
	} cases[] = {
		{ZelShader_makeUnlitCircleShader(white, 1), 32, 32 + 14, 32 + 14, 32 + 14}, // radius 16
		{ZelShader_makeUnlitRoundedRectangleShader(white, 1, 0, 1), 20, 32, 14, 40}, // 0.25 to 0.75
		{ZelShader_makeUnlitRoundedRectangleShader(white, 1, 1, 1), 32, 18, 18, 18}, // corners rounded
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.shader->name);
		std::vector<unsigned char> pixels = draw(c.shader, 64, 64);
		EXPECT_EQ(pixelAt(pixels, 64, c.insideX, c.insideY), (std::vector<unsigned char>{255, 255, 255, 255}));
		EXPECT_EQ(pixelAt(pixels, 64, c.outsideX, c.outsideY), (std::vector<unsigned char>{0, 0, 0, 0}));
	}
}

TEST_F(Rendering, LinearGradientFollowsItsStrip)
{
	ZelList_ZelColor colors = ZelListCreate_ZelColor();
	ZelListAppendValue_ZelColor(colors, {1, 0, 0, 1});
	ZelListAppendValue_ZelColor(colors, {0, 0, 1, 1});
	ZelRetain(colors);
	ZelShader shader = ZelShader_makeLinearGradientShader();
	// The end points span the whole width of the image, and no noise is asked for, so each pixel
	// can be predicted.
	ZelShader_setLinearGradientShaderValues(shader, colors, {-1, 0}, {1, 0}, 0);
	ZelRelease(colors);
	// Eased between the two colours along x; the strip's bytes are truncated.
	std::vector<unsigned char> expected;
	for (int x = 0; x < 32; ++x)
	{
		// s is the position in texels along the 17-texel strip. For x = 16 it is about 8.375, so k
		// is 8 and t is 0.375: blue mixes 127 and 143 to 133, red mixes 127 and 111 to 121.
		double s = smoothstep(0, 1, (x + 0.5) / 32) * 16, k = std::floor(s), t = s - k;
		// Texel i holds blue i / 16 and red (16 - i) / 16, each truncated to bytes.
		auto strip = [](double i) { return std::floor(std::clamp(i, 0.0, 16.0) / 16 * 255); };
		double blue = strip(k) * (1 - t) + strip(k + 1) * t, red = strip(16 - k) * (1 - t) + strip(15 - k) * t;
		expected.insert(expected.end(), {(unsigned char)std::lround(blue), 0, (unsigned char)std::lround(red), 255});
	}
	EXPECT_TRUE(bytesNear(draw(shader, 32, 1), expected, 2));
}

TEST_F(Rendering, NoiseTexturesHoldThePermutationAndItsGradients)
{
	// Texel (x, 0) holds p = P[x + P[0]]: P[151] = 17 and P[152] = 182.
	ZelShader perlin = makeShader(R"(#version 120
uniform sampler2D perlinTexture;
varying vec4 fragmentTextureCoordinate;
void main()
{
	gl_FragColor = texture2D(perlinTexture, vec2(floor(fragmentTextureCoordinate.x * 2.0) + 0.5, 0.5) / 256.0);
}
)");
	// G3[17 mod 16] = (0, 1, -1) and G3[182 mod 16] = (-1, 0, 1), stored as 64 g + 64.
	EXPECT_EQ(draw(perlin, 2, 1), (std::vector<unsigned char>{0, 128, 64, 17, 128, 64, 0, 182}));
	// Checked after the draw, when the program sampling the texture has already been used.
	EXPECT_NE(ZelShader_perlinTexture, 0u);
	ZelShader_release(perlin);

	// In this texture alpha carries a fourth gradient component instead of the permutation value,
	// with the same encoding: 1 is stored as 128, 0 as 64 and -1 as 0.
	ZelShader grad = makeShader(R"(#version 120
uniform sampler2D gradTexture;
void main()
{
	gl_FragColor = texture2D(gradTexture, vec2(0.5, 0.5) / 256.0);
}
)");
	// G4[17] = (1, 1, 0, -1).
	EXPECT_EQ(draw(grad, 1, 1), (std::vector<unsigned char>{64, 128, 128, 0}));
	ZelShader_release(grad);
}

TEST_F(Rendering, LitAndFrostedShadersDrawWithTheirDefaults)
{
	// With no lights set, lit colour is black at the diffuse colour's alpha; frosted glass over a
	// cleared frame is transparent.
	EXPECT_EQ(draw(ZelShader_makeLitColorShader({1, 1, 1, 1}, {1, 1, 1, 1}, 0.5), 1, 1),
			  (std::vector<unsigned char>{0, 0, 0, 255}));
	ZelShader glass = ZelShader_makeFrostedGlassShader();
	ZelShader_setFrostedGlassShaderValues(glass, {1, 1, 1, 1}, 1, 0, 1, 1, 1, 2, 0.5, 2, 2);
	EXPECT_EQ(draw(glass, 2, 2), std::vector<unsigned char>(16, 0));
}

/* Every program of every maker compiles and links (compile errors are logged, not GL errors). */
TEST_F(Rendering, EveryProgramOfEveryMakerLinks)
{
	ZelImage image = gltest::makeBgra({0, 0, 0, 255}, 1, 1);
	const ZelColor c = {1, 1, 1, 1};
	// The rectangle makers are given an ordinary image here, which is enough because the programs
	// are only linked and nothing is drawn.
	ZelShader shaders[] = {
		ZelShader_makeDefaultShader(),
		ZelShader_makeUnlitImageShader(image, 1),
		ZelShader_makeUnlitAlphaPassthruImageShader(image, false),
		ZelShader_makeUnlitAlphaPassthruImageShader(image, true),
		ZelShader_makeGlTextureRectangleShader(image, 1),
		ZelShader_makeGlTextureRectangleAlphaPassthruShader(image, false),
		ZelShader_makeGlTextureRectangleAlphaPassthruShader(image, true),
		ZelShader_makeUnlitColorShader(c),
		ZelShader_makeUnlitCircleShader(c, 0.5),
		ZelShader_makeUnlitRoundedRectangleShader(c, 0.5, 0.5, 2),
		ZelShader_makeLitColorShader(c, c, 0.5),
		ZelShader_makeLitImageShader(image, 1, c, 0.5),
		ZelShader_makeLitImageDetailsShader(image, 1, image, image),
		ZelShader_makeLinearGradientShader(),
		ZelShader_makeRadialGradientShader(),
		ZelShader_makeFrostedGlassShader(),
	};
	testing::internal::CaptureStderr();
	for (ZelShader shader : shaders)
	{
		ZelShader_retain(shader);
		// One mode for each program family, so each of a shader's three possible programs is
		// looked up once.
		for (ZelMesh_ElementAssemblyMethod mode : {ZelMesh_IndividualTriangles, ZelMesh_IndividualLines, ZelMesh_Points})
		{
			SCOPED_TRACE(std::string(shader->name) + " " + ZelMesh_cStringForElementAssemblyMethod(mode));
			bool exists = shadertest::programExists(shader, mode);
			int position = -2, textureCoordinate = -2;
			// Asking for attribute locations is what gets the program built. The call must succeed
			// exactly when the family has a program, and the starting value of -2 can't pass for a
			// location that was found.
			EXPECT_EQ(ZelShader_getAttributeLocations(shader, mode, context, &position, nullptr, nullptr, nullptr,
													  &textureCoordinate),
					  exists);
			if (exists)
			{
				EXPECT_GE(position, 0);
			}
		}
		ZelShader_release(shader);
	}
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(log, "");
	ZelImage_release(image);
}
