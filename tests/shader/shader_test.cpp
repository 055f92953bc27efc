/* The shader record: uniform values and their reference counts, the built-in shaders' names,
 * programs and uniforms, the gradient strip, the value setters, JSON and the default shader. */
#include "tests/shader/shader_fixture.h"

#include "type/list/list.h"

#include <cmath>
#include <cstdlib>
#include <string>

using shadertest::findUniform;

namespace
{
/* A 1 x 1 opaque image, retained. */
ZelImage makePixel()
{
	return gltest::makeBgra({10, 20, 30, 255}, 1, 1);
}

// Reads the count by adding a reference and taking it away again; the release returns what
// remains. The object must already be held by someone, or the probe's own release would be the
// last one and free it.
int referenceCount(const void *pointer)
{
	ZelRetain(pointer);
	return ZelRelease(pointer);
}

// The list comes back retained, so the caller owes one ZelRelease.
ZelList_ZelColor colorList(std::initializer_list<ZelColor> colors)
{
	ZelList_ZelColor list = ZelListCreate_ZelColor();
	for (ZelColor c : colors)
		ZelListAppendValue_ZelColor(list, c);
	ZelRetain(list);
	return list;
}

// The strip must be set, as its image is passed straight to the reader. The image stays the
// shader's and is not released here.
std::vector<unsigned char> stripBytes(ZelShader shader)
{
	return gltest::readBgra(ZelShader_getUniform_ZelImage(shader, "gradientStrip"));
}

// A missing uniform is reported and then read as NAN, which equals nothing, so the caller's
// comparison fails too instead of following a null pointer. The type isn't checked: the name must
// have been set as a real.
double realUniform(ZelShader shader, const char *name)
{
	const ZelShaderUniform *u = findUniform(shader, name);
	EXPECT_TRUE(u) << name;
	return u ? u->value.real : NAN;
}

ZelPoint2d pointUniform(ZelShader shader, const char *name)
{
	const ZelShaderUniform *u = findUniform(shader, name);
	EXPECT_TRUE(u) << name;
	return u ? u->value.point2d : ZelPoint2d{NAN, NAN};
}
} // namespace

TEST(ShaderUniforms, ANameHoldsOneValueWhoseTypeFollowsTheLastSetter)
{
	ZelShader shader = shadertest::makeShader("#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
	// The colour is premultiplied when it is set: red 1 at alpha 0.5 is stored as 0.5, while alpha
	// itself stays 0.5.
	ZelShader_setUniform_ZelColor(shader, "color", {1, 0, 0, 0.5});
	// This points into the shader's own uniform array, so it is read before more uniforms are set;
	// later checks look their uniform up again.
	const ZelShaderUniform *color = findUniform(shader, "color");
	ASSERT_TRUE(color);
	EXPECT_STREQ(color->type, "ZelColor");
	EXPECT_FLOAT_EQ(color->value.color.r, 0.5);
	EXPECT_FLOAT_EQ(color->value.color.g, 0);
	EXPECT_FLOAT_EQ(color->value.color.a, 0.5);

	ZelImage image = makePixel();
	ZelShader_setUniform_ZelReal(shader, "texture", 3);
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	// Two names, "color" and "texture": the second setter replaced the real instead of adding an
	// entry.
	EXPECT_EQ(shader->uniformsCount, 2u);
	EXPECT_STREQ(findUniform(shader, "texture")->type, "ZelImage");
	EXPECT_EQ(ZelShader_getUniform_ZelImage(shader, "texture"), image);
	EXPECT_EQ(referenceCount(image), 2); // the test's and the shader's

	// Setting the same image again keeps it; replacing it by another type releases it.
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	EXPECT_EQ(referenceCount(image), 2);
	ZelShader_setUniform_ZelInteger(shader, "texture", 7);
	EXPECT_EQ(referenceCount(image), 1);
	// The name exists but now holds an integer. The image getter answers null for a value of
	// another type just as it does for an unknown name.
	EXPECT_EQ(ZelShader_getUniform_ZelImage(shader, "texture"), nullptr);
	EXPECT_EQ(ZelShader_getUniform_ZelImage(shader, "missing"), nullptr);

	// A NULL image is a value too.
	ZelShader_setUniform_ZelImage(shader, "empty", nullptr);
	// The getter can't tell a null image from a missing name, so the entry itself is inspected.
	EXPECT_STREQ(findUniform(shader, "empty")->type, "ZelImage");

	// The last release of the shader releases the images it holds.
	ZelShader_setUniform_ZelImage(shader, "kept", image);
	EXPECT_EQ(referenceCount(image), 2);
	ZelShader_release(shader);
	EXPECT_EQ(referenceCount(image), 1);
	ZelImage_release(image);
}

/* The makers' names, programs (t: triangles, l: lines, p: points), object scales and uniforms. */
TEST(BuiltinShaders, NamesProgramsAndUniformsOfEachMaker)
{
	ZelImage image = makePixel();
	const ZelColor red = {1, 0, 0, 1};
	// The order of the rows matters: the checks after the loop pick rows 3, 6 and 8 by index, so a
	// row inserted before them shifts those numbers.
	const struct
	{
		ZelShader shader;
		const char *name;
		const char *programs;
		float objectScale;
		std::vector<std::string> uniforms;
	} cases[] = {
		{ZelShader_makeDefaultShader(), "Default Shader (Checkerboard)", "tlp", 1, {}},
		{ZelShader_makeUnlitImageShader(image, 1), "Image Shader (Unlit)", "tlp", 1, {"texture", "alpha"}},
		{ZelShader_makeUnlitAlphaPassthruImageShader(image, true), "Image Shader (Unlit, AlphaPassthru)", "t", 1,
		 {"texture"}},
		{ZelShader_makeGlTextureRectangleShader(image, 1), "Image Shader (GL_TEXTURE_RECTANGLE)", "t", 1,
		 {"texture", "alpha", "textureSize"}},
		{ZelShader_makeGlTextureRectangleAlphaPassthruShader(image, false),
		 "Image Shader (GL_TEXTURE_RECTANGLE, AlphaPassthru)", "t", 1, {"texture", "textureSize"}},
		{ZelShader_makeUnlitColorShader(red), "Color Shader (Unlit)", "tlp", 1, {"color"}},
		{ZelShader_makeUnlitCircleShader(red, 2), "Circle Shader", "tlp", 0.5, {"color", "sharpness"}},
		{ZelShader_makeUnlitRoundedRectangleShader(red, 0.5, -1, 2), "Rounded Rectangle Shader", "t", 0.5,
		 {"color", "sharpness", "roundness", "aspect"}},
		{ZelShader_makeLitColorShader(red, red, 0.5), "Color Shader (Lit)", "tlp", 1,
		 {"diffuseColor", "specularColor", "specularPower"}},
		{ZelShader_makeLitImageShader(image, 1, red, 0.5), "Image Shader (Lit)", "tlp", 1,
		 {"texture", "alpha", "specularColor", "specularPower"}},
		{ZelShader_makeLitImageDetailsShader(image, 1, image, image), "Image Details Shader (Lit)", "tlp", 1,
		 {"texture", "alpha", "specularImage", "normalImage"}},
		{ZelShader_makeLinearGradientShader(), "Linear Gradient Shader", "t", 1, {}},
		{ZelShader_makeRadialGradientShader(), "Radial Gradient Shader", "t", 1, {}},
		{ZelShader_makeFrostedGlassShader(), "Shade with Frosted Glass", "tlp", 1, {}},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(c.shader);
		EXPECT_STREQ(c.shader->name, c.name);
		// The summary is a string the caller owns and must free.
		char *summary = ZelShader_getSummary(c.shader);
		EXPECT_STREQ(summary, c.name);
		free(summary);
		EXPECT_FLOAT_EQ(c.shader->objectScale, c.objectScale);
		EXPECT_EQ(c.shader->isTransparent, std::string(c.name) == "Shade with Frosted Glass");
		EXPECT_TRUE(c.shader->triangleProgram.vertexSource);
		bool pointsAndLines = std::string(c.programs) == "tlp";
		EXPECT_EQ(bool(c.shader->lineProgram.vertexSource), pointsAndLines);
		EXPECT_EQ(bool(c.shader->pointProgram.vertexSource), pointsAndLines);
		// A family with its own program is expected to put out 2 primitives for each one drawn, a
		// family without one 1. Line strips are answered from the line program, like individual
		// lines.
		EXPECT_EQ(ZelShader_getExpectedOutputPrimitiveCount(c.shader, ZelMesh_Points), pointsAndLines ? 2 : 1);
		EXPECT_EQ(ZelShader_getExpectedOutputPrimitiveCount(c.shader, ZelMesh_LineStrip), pointsAndLines ? 2 : 1);
		EXPECT_EQ(ZelShader_getExpectedOutputPrimitiveCount(c.shader, ZelMesh_TriangleFan), 1);
		EXPECT_TRUE(ZelShader_isTransformFeedback(c.shader)); // nothing compiled yet
		std::vector<std::string> names;
		for (uint32_t i = 0; i < c.shader->uniformsCount; ++i)
			names.push_back(c.shader->uniforms[i].name);
		// Compares order as well as names: the uniforms are listed in the order in which the maker
		// first set them.
		EXPECT_EQ(names, c.uniforms);
	}
	const ZelShader circle = cases[6].shader;
	EXPECT_EQ(realUniform(circle, "sharpness"), 1); // clamped
	// The exponent is 1 / (1.0001 - power), about 2 for the 0.5 given. The extra 0.0001 keeps it
	// finite at a power of 1, where it reaches 10000.
	EXPECT_NEAR(realUniform(cases[8].shader, "specularPower"), 1 / 0.5001, 1e-9);
	ZelPoint2d size = pointUniform(cases[3].shader, "textureSize");
	EXPECT_EQ(size.x, 1);
	EXPECT_EQ(size.y, 1);
	for (const auto &c : cases)
	{
		// The makers return shaders without a reference for the caller, so a retain and release
		// pair disposes of each. The default shader is among them and has to survive this.
		ZelRetain(c.shader);
		ZelRelease(c.shader);
	}

	// These makers refuse a null image, and the details maker refuses even when only one of its
	// three images is null. The unlit alpha-passthru maker, by contrast, accepts null.
	EXPECT_EQ(ZelShader_makeGlTextureRectangleShader(nullptr, 1), nullptr);
	EXPECT_EQ(ZelShader_makeGlTextureRectangleAlphaPassthruShader(nullptr, true), nullptr);
	EXPECT_EQ(ZelShader_makeLitImageShader(nullptr, 1, red, 0.5), nullptr);
	EXPECT_EQ(ZelShader_makeLitImageDetailsShader(image, 1, nullptr, image), nullptr);
	EXPECT_EQ(ZelShader_make_ZelImage(nullptr), nullptr);
	ZelShader lit = ZelShader_make_ZelColor(red);
	EXPECT_STREQ(lit->name, "Color Shader (Lit)");
	// The shader made from a colour alone uses a specular power of 0.9, which gives an exponent of
	// about 9.99.
	EXPECT_NEAR(realUniform(lit, "specularPower"), 1 / (1.0001 - 0.9), 1e-9);
	// Making a shader from a shader hands back the same pointer, so the single retain and release
	// below covers both.
	EXPECT_EQ(ZelShader_make_ZelShader(lit), lit);
	ZelRetain(lit);
	ZelRelease(lit);
	ZelImage_release(image);
}

TEST(BuiltinShaders, TheDefaultShaderIsOneSingleton)
{
	ZelShader shader = ZelShader_makeDefaultShader();
	EXPECT_EQ(ZelShader_makeDefaultShader(), shader);
	// Nothing here has retained the shader, so these releases are surplus. They must not free it,
	// because other callers get the same pointer; the reads further down would touch freed memory
	// otherwise.
	for (int i = 0; i < 3; ++i)
		ZelShader_release(shader);
	ZelShader_retain(shader);
	ZelShader_release(shader);
	EXPECT_STREQ(shader->name, "Default Shader (Checkerboard)");
	EXPECT_TRUE(shader->triangleProgram.fragmentSource);
	json_object *empty = json_object_new_object();
	// An object without a "pointer" entry stands for the default shader.
	EXPECT_EQ(ZelShader_makeFromJson(empty), shader);
	json_object_put(empty);
}

TEST(GradientStrip, SixteenPremultipliedTexelsPerPairOfColours)
{
	ZelShader shader = ZelShader_makeLinearGradientShader();
	ZelShader_retain(shader);
	const ZelColor red = {1, 0, 0, 1}, clear = {0, 0, 0, 0}, blue = {0, 0, 1, 1};
	const struct
	{
		std::initializer_list<ZelColor> colors;
		size_t texels;
	} cases[] = {{{red}, 1}, {{red, clear}, 17}, {{red, clear, blue}, 33}};
	// One shader goes through all the cases, so each strip also replaces the one before it. The
	// lengths follow 16 * (colours - 1) + 1: 1, 17 and 33 texels.
	for (const auto &c : cases)
	{
		ZelList_ZelColor colors = colorList(c.colors);
		ZelShader_setGradientStrip(shader, colors);
		ZelRelease(colors);
		// Read after the list is released: the strip holds pixels of its own and doesn't depend on
		// the list.
		std::vector<unsigned char> bytes = stripBytes(shader);
		ASSERT_EQ(bytes.size(), 4 * c.texels);
		EXPECT_EQ(realUniform(shader, "inputColorCount"), c.colors.size());
		EXPECT_EQ(realUniform(shader, "stripColorCount"), c.texels);
		EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4),
				  (std::vector<unsigned char>{0, 0, 255, 255}));
		if (c.texels >= 17)
		{
			// Halfway to transparent black: premultiplied, 127.5 truncated.
			EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 32, bytes.begin() + 36),
					  (std::vector<unsigned char>{0, 0, 127, 127}));
			// Texel 16, at byte 64, is the second colour itself. With three colours it also starts
			// the next pair, which is why 33 texels are enough and not 34.
			EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 64, bytes.begin() + 68),
					  (std::vector<unsigned char>{0, 0, 0, 0}));
		}
		if (c.texels == 33)
		{
			EXPECT_EQ(std::vector<unsigned char>(bytes.end() - 4, bytes.end()),
					  (std::vector<unsigned char>{255, 0, 0, 255}));
		}
	}
	// Without colours the uniform stays in place as a null image and the colour count drops to 0,
	// so no old strip remains to be sampled.
	ZelShader_setGradientStrip(shader, nullptr);
	EXPECT_EQ(ZelShader_getUniform_ZelImage(shader, "gradientStrip"), nullptr);
	EXPECT_STREQ(findUniform(shader, "gradientStrip")->type, "ZelImage");
	EXPECT_EQ(realUniform(shader, "inputColorCount"), 0);
	ZelShader_release(shader);
}

TEST(GradientStrip, ValueSettersMapSceneCoordinatesToTextureCoordinates)
{
	ZelList_ZelColor colors = colorList({{1, 0, 0, 1}, {0, 0, 1, 1}});
	ZelShader linear = ZelShader_makeLinearGradientShader();
	ZelShader_retain(linear);
	// Scene coordinates run from -1 to 1 and texture coordinates from 0 to 1, so each becomes (v +
	// 1) / 2: the start's y of 0.5 gives 0.75 and the end's y of -1 gives 0. The negative noise
	// amount is raised to 0.
	ZelShader_setLinearGradientShaderValues(linear, colors, {-1, 0.5}, {1, -1}, -3);
	EXPECT_FLOAT_EQ(pointUniform(linear, "start").x, 0);
	EXPECT_FLOAT_EQ(pointUniform(linear, "start").y, 0.75);
	EXPECT_FLOAT_EQ(pointUniform(linear, "end").x, 1);
	EXPECT_FLOAT_EQ(pointUniform(linear, "end").y, 0);
	EXPECT_EQ(realUniform(linear, "noiseAmount"), 0);
	EXPECT_TRUE(ZelShader_getUniform_ZelImage(linear, "gradientStrip"));

	ZelShader radial = ZelShader_makeRadialGradientShader();
	ZelShader_retain(radial);
	ZelShader_setRadialGradientShaderValues(radial, colors, {0, 0}, 1, 4, 2, 0.5);
	EXPECT_FLOAT_EQ(pointUniform(radial, "center").x, 0.5);
	// A radius is a length, so it is halved without the shift a position gets. The negative one
	// set below is stored as 0.
	EXPECT_EQ(realUniform(radial, "radius"), 0.5);
	EXPECT_FLOAT_EQ(pointUniform(radial, "scale").y, 0.5);
	EXPECT_EQ(realUniform(radial, "noiseAmount"), 0.05);
	ZelShader_setRadialGradientShaderValues(radial, colors, {0, 0}, -1, 4, 2, 0.5);
	EXPECT_EQ(realUniform(radial, "radius"), 0);

	ZelShader glass = ZelShader_makeFrostedGlassShader();
	ZelShader_retain(glass);
	// The glass colour is stored as a point and not as a ZelColor, which keeps it from being
	// premultiplied. The 2 after it scales red, green and blue only: 0.5 becomes 1 and 0.25
	// becomes 0.5, while alpha stays 0.5.
	ZelShader_setFrostedGlassShaderValues(glass, {0.5, 0.25, 1, 0.5}, 2, 3, 1, 0, 5, 0, 0.5, 2, -4);
	const ZelShaderUniform *color = findUniform(glass, "color");
	ASSERT_TRUE(color);
	EXPECT_STREQ(color->type, "ZelPoint4d");
	EXPECT_FLOAT_EQ(color->value.point4d.x, 1);
	EXPECT_FLOAT_EQ(color->value.point4d.y, 0.5);
	EXPECT_FLOAT_EQ(color->value.point4d.w, 0.5); // not premultiplied
	EXPECT_EQ(realUniform(glass, "noiseScale"), 1e6);
	EXPECT_EQ(realUniform(glass, "chromaticAberration"), 2);
	// The loop counts are integer uniforms, so they are read from the integer member and not
	// through realUniform.
	EXPECT_EQ(findUniform(glass, "iterations")->value.integer, 1);
	EXPECT_EQ(findUniform(glass, "levels")->value.integer, 1);
	for (ZelShader s : {linear, radial, glass})
		ZelShader_release(s);
	ZelRelease(colors);

	ZelImage image = ZelImage_makeColorImage({1, 1, 1, 1}, 200, 100);
	ZelImage_retain(image);
	// The image is 2 units wide in scene coordinates, so at 200 x 100 it is 1 unit high and y runs
	// from -0.5 to 0.5. That makes x (0.5 + 1) / 2 and y 0.25 + 0.5, both 0.75.
	ZelPoint2d p = ZelShader_samplerCoordinatesFromZelCoordinates({0.5, 0.25}, image);
	EXPECT_FLOAT_EQ(p.x, 0.75);
	EXPECT_FLOAT_EQ(p.y, 0.75);
	EXPECT_FLOAT_EQ(ZelShader_samplerSizeFromZelSize(0.5), 0.25);
	ZelImage_release(image);
}

TEST(ShaderType, JsonNamesOnlyLiveShaders)
{
	// Null JSON and text that doesn't parse give no shader, unlike an empty object, which gives
	// the default one.
	EXPECT_EQ(ZelShader_makeFromJson(nullptr), nullptr);
	EXPECT_EQ(ZelShader_makeFromString("{}"), ZelShader_makeDefaultShader());
	EXPECT_EQ(ZelShader_makeFromString("not json"), nullptr);
	EXPECT_EQ(ZelShader_getJson(nullptr), nullptr);
	char *summary = ZelShader_getSummary(nullptr);
	EXPECT_STREQ(summary, "(no shader)");
	free(summary);

	ZelShader shader = ZelShader_make("a shader");
	ZelShader_retain(shader);
	char *text = ZelShader_getString(shader);
	EXPECT_EQ(std::string(text), "{\"pointer\":" + std::to_string(reinterpret_cast<intptr_t>(shader)) + "}");
	char *interprocess = ZelShader_getInterprocessString(shader);
	EXPECT_STREQ(interprocess, text);
	// The look-up adds no reference: the one release that follows is enough to free the shader.
	EXPECT_EQ(ZelShader_makeFromString(text), shader);
	ZelShader_release(shader);
	// The text still holds the old address. It has to be checked against the live objects before
	// anything is read through it, since the memory behind it is gone.
	EXPECT_EQ(ZelShader_makeFromString(text), nullptr); // freed since
	int notAShader = 0;
	// The address of a local variable is readable memory but no heap object, so it must be turned
	// down as well.
	std::string stray = "{\"pointer\":" + std::to_string(reinterpret_cast<intptr_t>(&notAShader)) + "}";
	EXPECT_EQ(ZelShader_makeFromString(stray.c_str()), nullptr);
	free(text);
	free(interprocess);
}

TEST(ShaderType, NullShaderDoesNothing)
{
	ZelGlProgram program{};
	// A value no call here would produce by accident, used to show that a failed look-up leaves
	// the caller's variable untouched.
	int position = 5;
	// The context is null too, so the shader has to be tested before the context is used.
	EXPECT_FALSE(ZelShader_activate(nullptr, ZelMesh_IndividualTriangles, nullptr, &program));
	EXPECT_FALSE(ZelShader_getAttributeLocations(nullptr, ZelMesh_Points, nullptr, &position, nullptr, nullptr,
												 nullptr, nullptr));
	EXPECT_EQ(position, 5);
	EXPECT_EQ(ZelShader_getExpectedOutputPrimitiveCount(nullptr, ZelMesh_Points), 0);
	EXPECT_FALSE(ZelShader_getMayChangeOutputPrimitiveCount(nullptr, ZelMesh_Points));
	EXPECT_FALSE(ZelShader_isTransformFeedback(nullptr));
	// These two return nothing to check; the test passes if they come back without touching the
	// null shader.
	ZelShader_deactivate(nullptr, ZelMesh_Points, nullptr);
	ZelShader_addSource(nullptr, ZelMesh_Points, nullptr, nullptr, nullptr);
	char *text = ZelShader_getString(nullptr);
	EXPECT_STREQ(text, "null");
	free(text);

	ZelShader shader = ZelShader_make("flags");
	ZelShader_retain(shader);
	// The flag belongs to the program family and not to the single mode: set through line strips,
	// it is seen by individual lines, while points keep their own.
	ZelShader_setMayChangeOutputPrimitiveCount(shader, ZelMesh_LineStrip, true);
	EXPECT_TRUE(ZelShader_getMayChangeOutputPrimitiveCount(shader, ZelMesh_IndividualLines));
	EXPECT_FALSE(ZelShader_getMayChangeOutputPrimitiveCount(shader, ZelMesh_Points));
	ZelShader_release(shader);
}
