/* Scene drawing: cameras and their projections, the blend modes and the transparent-shader path
 * against expected pixels, light uniforms, and the vertex-array cache. */
#include "tests/scene_renderer/scene_renderer_fixture.h"

#include "type/text.h"

namespace scenerender
{
namespace
{
ZelText text(const char *s)
{
	return ZelText_make(s);
}

Rgba scaled(float r, float g, float b, float a)
{
	auto byte = [](float v) { return int(std::min(1.f, std::max(0.f, v)) * 255 + 0.5f); };
	return {byte(r), byte(g), byte(b), byte(a)};
}
} // namespace

TEST_F(SceneRendererTest, ProjectionMatricesOfTheCameras)
{
	// No root: the default camera, 90 degrees, 0.1 to 10, at (0, 0, 1).
	ZelSceneRenderer_regenerateProjectionMatrix(renderer, 200, 100);
	const float *P = renderer->projectionMatrix;
	EXPECT_NEAR(P[0], 1, 1e-6);
	EXPECT_NEAR(P[5], 2, 1e-6);
	EXPECT_NEAR(P[10], 10.1f / -9.9f, 1e-6);
	EXPECT_EQ(P[11], -1);
	EXPECT_NEAR(P[14], 2 * 10 * 0.1f / -9.9f, 1e-6);
	EXPECT_EQ(P[15], 0);
	EXPECT_NEAR(renderer->cameraMatrixInverse[14], -1, 1e-6);

	ZelSceneObject perspective = ZelSceneObject_makePerspectiveCamera(text("main"), at(0, 0, 3), 60, 1, 100);
	ZelSceneObject orthographic = ZelSceneObject_makeOrthographicCamera(text("flat"), at(0, 0, 2), 4, 1, 11);
	ZelSceneObject stereo = ZelSceneObject_makeStereoCamera(text("eyes"), at(0, 0, 1), 90, 0.1, 10, 2, 0.2);
	ZelSceneObject root = groupOf({colorQuad({1, 1, 1, 1}, 0, 0, 0, 1, 1), orthographic, perspective, stereo});
	const struct
	{
		const char *name;
		ZelBoolean left;
		std::vector<std::pair<int, float>> elements;
	} cases[] = {
		{"main",
		 0,
		 {{0, 1.7320508f}, {5, 3.4641016f}, {8, 0}, {10, -101.f / 99}, {11, -1}, {14, -200.f / 99}, {15, 0}}},
		{"flat", 0, {{0, 0.5f}, {5, 1}, {10, -0.2f}, {11, 0}, {14, -1.2f}, {15, 1}}},
		// The first camera with a name stands in for one that is missing.
		{"missing", 0, {{0, 0.5f}, {5, 1}, {15, 1}}},
		{"eyes", 1, {{0, 1}, {5, 2}, {8, 2 * 0.005f / 0.2f}, {11, -1}, {12, 0.1f}, {15, 0}}},
		{"eyes", 0, {{0, 1}, {5, 2}, {8, -2 * 0.005f / 0.2f}, {11, -1}, {12, -0.1f}, {15, 0}}},
	};
	ZelSceneRenderer_setRootSceneObject(renderer, root);
	for (const auto &c : cases)
	{
		ZelSceneRenderer_setCameraName(renderer, text(c.name), c.left);
		ASSERT_FALSE(renderCurrent(200, 100).empty());
		for (auto [index, value] : c.elements)
			EXPECT_NEAR(P[index], value, 1e-5) << c.name << " P[" << index << "]";
	}
	ZelSceneRenderer_setCameraName(renderer, text("main"), 0);
	renderCurrent(200, 100);
	EXPECT_NEAR(renderer->cameraMatrixInverse[14], -3, 1e-6);
	EXPECT_EQ(renderer->camera.type, ZelSceneObjectSubType_PerspectiveCamera);
}

TEST_F(SceneRendererTest, BlendModesAgainstExpectedPixels)
{
	// Over an opaque background, a half-transparent colour (premultiplied S = 0.25, 0.125, 0.4,
	// 0.5) drawn behind it, which only a mode with the depth test off shows; then an object behind
	// both, which the depth test, on again, hides.
	const ZelColor background = {0.2f, 0.4f, 0.6f, 1}, source = {0.5f, 0.25f, 0.8f, 0.5f};
	const struct
	{
		ZelBlendMode mode;
		Rgba expected;
	} cases[] = {
		{ZelBlendMode_Multiply, scaled(0.15f, 0.25f, 0.54f, 1)},
		{ZelBlendMode_DarkerComponents, scaled(0.2f, 0.125f, 0.4f, 1)},
		{ZelBlendMode_LighterComponents, scaled(0.25f, 0.4f, 0.6f, 1)},
		{ZelBlendMode_LinearDodge, scaled(0.45f, 0.525f, 1, 1)},
		{ZelBlendMode_Subtract, scaled(0, 0.275f, 0.2f, 1)},
		{ZelBlendMode_Screen, scaled(0.35f, 0.325f, 0.7f, 1)},
		{ZelBlendMode_Normal, scaled(0.2f, 0.4f, 0.6f, 1)},
	};
	for (const auto &c : cases)
	{
		ZelSceneObject root =
			groupOf({colorQuad(background, 0, 0, 0, 4, 4), colorQuad(source, 0, 0, -0.1f, 4, 4, c.mode),
					 colorQuad({0, 1, 0, 1}, 0, 0, -0.2f, 4, 4)});
		std::vector<unsigned char> pixels = render(root, 20, 20, ZelMultisample_Off, true);
		ASSERT_FALSE(pixels.empty());
		EXPECT_TRUE(near(pixelAt(pixels, 20, 10, 10), c.expected)) << "blend mode " << c.mode;
	}
}

TEST_F(SceneRendererTest, TransparentShaderDrawsWithoutCullingOrDepthWrites)
{
	// Left: a quad turned away from the camera (culled as GL_BACK). Right: a quad in front, then an
	// opaque one behind it.
	const Rgba front = {255, 0, 0, 255}, behind = {0, 0, 255, 255}, none = {0, 0, 0, 0};
	for (bool transparent : {true, false})
	{
		ZelShader turnedShader = ZelShader_makeUnlitColorShader({1, 0, 0, 1});
		ZelShader frontShader = ZelShader_makeUnlitColorShader({1, 0, 0, 1});
		turnedShader->isTransparent = frontShader->isTransparent = transparent;
		ZelSceneObject turned =
			ZelSceneObject_makeQuad(turnedShader, ZelPoint3d_make(-0.5f, 0, 0), ZelPoint3d_make(0, 180, 0), 0.8, 0.8);
		ZelSceneObject inFront =
			ZelSceneObject_makeQuad(frontShader, ZelPoint3d_make(0.5f, 0, 0.1f), ZelPoint3d_make(0, 0, 0), 0.8, 0.8);
		ZelSceneObject root = groupOf({turned, inFront, colorQuad({0, 0, 1, 1}, 0.5f, 0, 0, 0.8f, 0.8f)});
		std::vector<unsigned char> pixels = render(root, 200, 100, ZelMultisample_Off, true);
		ASSERT_FALSE(pixels.empty());
		EXPECT_TRUE(near(pixelAt(pixels, 200, 50, 50), transparent ? front : none)) << transparent;
		EXPECT_TRUE(near(pixelAt(pixels, 200, 150, 50), transparent ? behind : front)) << transparent;
	}
	// Depth writes are back on after a transparent object: this opaque quad hides what follows.
	ZelShader glass = ZelShader_makeUnlitColorShader({1, 0, 0, 1});
	glass->isTransparent = true;
	ZelSceneObject root =
		groupOf({ZelSceneObject_makeQuad(glass, ZelPoint3d_make(0, 0, 0.2f), ZelPoint3d_make(0, 0, 0), 0.1, 0.1),
				 colorQuad({0, 0, 1, 1}, 0, 0, 0, 4, 4), colorQuad({0, 1, 0, 1}, 0, 0, -0.2f, 4, 4)});
	std::vector<unsigned char> pixels = render(root, 200, 100, ZelMultisample_Off, true);
	EXPECT_TRUE(near(pixelAt(pixels, 200, 10, 10), behind));
}

// Another user of the renderer's context (the window recorder draws on the view's) leaves depth
// testing and depth writes off and every face culled: the scene still hides what lies behind.
TEST_F(SceneRendererTest, DrawsWithItsOwnStateAfterAnotherUserOfItsContext)
{
	const Rgba front = {255, 0, 0, 255};
	ZelSceneObject root =
		groupOf({colorQuad({1, 0, 0, 1}, 0, 0, 0.1f, 4, 4), colorQuad({0, 0, 1, 1}, 0, 0, -0.1f, 4, 4)});
	{
		ZelGlContextScope entered(context);
		glEnable(GL_CULL_FACE);
		glCullFace(GL_FRONT_AND_BACK);
		glDisable(GL_DEPTH_TEST);
		glDepthMask(GL_FALSE);
	}
	std::vector<unsigned char> pixels = render(root, 20, 10, ZelMultisample_Off, true);
	ASSERT_FALSE(pixels.empty());
	EXPECT_TRUE(near(pixelAt(pixels, 20, 10, 5), front));
}

TEST_F(SceneRendererTest, TwentyFiveLightsCountAllAndNameTwenty)
{
	// The shader declares room for 25 lights: red carries the count (/ 50), green the sum of the
	// brightnesses that reached it (light i has brightness i + 1), blue the sum of the spot lights'.
	const char *fragment = R"(#version 120
struct PointLight { vec4 color; float brightness; vec3 position; float range; float sharpness; };
uniform PointLight pointLights[25];
uniform int pointLightCount;
uniform int spotLightCount;
void main()
{
	float sum = 0.;
	for (int i = 0; i < 25; ++i)
		sum += pointLights[i].brightness + 0. * pointLights[i].position.x;
	gl_FragColor = vec4(float(pointLightCount) / 50., sum / 255., float(spotLightCount) / 255., 1.);
}
)";
	ZelShader shader = ZelShader_make("lights");
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, fragment);
	ZelList_ZelSceneObject objects = ZelListCreate_ZelSceneObject();
	ZelListAppendValue_ZelSceneObject(
		objects, ZelSceneObject_makeQuad(shader, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 4, 4));
	for (int i = 0; i < 25; ++i)
		ZelListAppendValue_ZelSceneObject(
			objects, ZelSceneObject_makePointLight({1, 1, 1, 1}, i + 1, ZelPoint3d_make(i, 0, 1), 5, 0.5f));
	std::vector<unsigned char> pixels = render(ZelSceneObject_makeGroup(objects, ZelTransform_makeIdentity()), 8, 8);
	ASSERT_FALSE(pixels.empty());
	// 25 / 50 of 255; 1 + ... + 20 = 210; no spot lights.
	EXPECT_TRUE(near(pixelAt(pixels, 8, 4, 4), {128, 210, 0, 255}, 1));
}

TEST_F(SceneRendererTest, ObjectsWithOneMeshAndShaderShareVertexArrays)
{
	ZelShader shared = ZelShader_makeUnlitColorShader({1, 0, 0, 1});
	ZelSceneObject a =
		ZelSceneObject_makeQuad(shared, ZelPoint3d_make(-0.5f, 0, 0), ZelPoint3d_make(0, 0, 0), 0.5, 0.5);
	ZelSceneObject b = ZelSceneObject_makeQuad(shared, ZelPoint3d_make(0.5f, 0, 0), ZelPoint3d_make(0, 0, 0), 0.5, 0.5);
	ZelSceneObject other = colorQuad({0, 1, 0, 1}, 0, 0.3f, 0, 0.2f, 0.2f);
	ASSERT_FALSE(render(groupOf({a, b, other}), 20, 20).empty());
	const auto &children = renderer->rootSceneObjectInternal.childObjects;
	ASSERT_EQ(children.size(), 3u);
	ASSERT_EQ(children[0].vertexArrays.size(), 1u);
	EXPECT_EQ(children[0].vertexArrays, children[1].vertexArrays);
	EXPECT_NE(children[0].vertexArrays, children[2].vertexArrays);
	EXPECT_EQ(renderer->meshShaderItems.size(), 2u);
	GLuint sharedArray = children[0].vertexArrays[0];

	// A new root discards the whole upload, the shared vertex array with it.
	ASSERT_FALSE(render(groupOf({a}), 20, 20).empty());
	ZelGlContextScope entered(context);
	GLuint current = renderer->rootSceneObjectInternal.childObjects[0].vertexArrays[0];
	if (current != sharedArray)
	{
		EXPECT_FALSE(glIsVertexArray(sharedArray));
	}
	EXPECT_EQ(renderer->meshShaderItems.size(), 1u);
}

TEST_F(SceneRendererTest, TextObjectsDrawTheirTextAtPixelSize)
{
	ZelFont font = ZelFont_make(ZelText_make("DejaVu Sans"), 40, 0, {1, 1, 1, 1}, ZelHorizontalAlignment_Center, 0, 1);
	ZelSceneObject label = ZelSceneObject_makeText(ZelText_make("HH"), font);
	label.mesh = ZelMesh_makeQuadWithoutNormals();
	label.shader = ZelShader_makeUnlitColorShader({1, 0, 0, 1}); // replaced by the text's own
	ZelSceneObject empty = ZelSceneObject_makeText(ZelText_make(""), font);
	empty.mesh = ZelMesh_makeQuadWithoutNormals();
	empty.shader = ZelShader_makeUnlitColorShader({0, 0, 1, 1});
	// The empty text is drawn like any mesh: a blue quad below the label.
	empty.transform = ZelTransform_makeEuler(ZelPoint3d_make(0, -0.4f, -0.5f), ZelPoint3d_make(0, 0, 0),
											 ZelPoint3d_make(0.2f, 0.2f, 1));
	std::vector<unsigned char> pixels = render(groupOf({label, empty}), 200, 100);
	ASSERT_FALSE(pixels.empty());
	const auto &mirrors = renderer->rootSceneObjectInternal.childObjects;
	ASSERT_EQ(mirrors.size(), 2u);
	EXPECT_TRUE(mirrors[0].overrideIsRealSize);
	EXPECT_NE(mirrors[0].overrideShader, nullptr);
	EXPECT_FALSE(mirrors[1].overrideIsRealSize);
	EXPECT_EQ(mirrors[1].overrideShader, nullptr);

	// White glyphs around the centre, a few dozen pixels wide (not the 200-pixel unit quad), and
	// nothing red.
	int white = 0, red = 0, left = 200, right = -1;
	for (int y = 0; y < 100; ++y)
		for (int x = 0; x < 200; ++x)
		{
			Rgba p = pixelAt(pixels, 200, x, y);
			if (p[0] > 200 && p[1] > 200 && p[2] > 200)
			{
				++white;
				left = std::min(left, x);
				right = std::max(right, x);
			}
			if (p[0] > 200 && p[1] < 50)
				++red;
		}
	EXPECT_GT(white, 20);
	EXPECT_EQ(red, 0);
	EXPECT_GT(left, 40);
	EXPECT_LT(right, 160);
	EXPECT_TRUE(near(pixelAt(pixels, 200, 100, 20), {0, 0, 255, 255}));
}

TEST_F(SceneRendererTest, ObjectsThatCannotBeDrawnAreSkipped)
{
	// A shader without programs fails to activate; a real-size object without a "texture" image
	// is skipped silently; the rest of the tree is drawn.
	ZelSceneObject noProgram = ZelSceneObject_makeQuad(ZelShader_make("no program"), ZelPoint3d_make(0, 0, 0.1f),
													   ZelPoint3d_make(0, 0, 0), 4, 4);
	ZelSceneObject realSize = colorQuad({1, 0, 0, 1}, 0, 0, 0.2f, 4, 4);
	realSize.isRealSize = true;
	testing::internal::CaptureStderr();
	std::vector<unsigned char> pixels =
		render(groupOf({noProgram, realSize, colorQuad({0, 1, 0, 1}, 0, 0, 0, 4, 4)}), 8, 8);
	std::string log = testing::internal::GetCapturedStderr();
	ASSERT_FALSE(pixels.empty());
	EXPECT_TRUE(near(pixelAt(pixels, 8, 4, 4), {0, 255, 0, 255}));
	EXPECT_NE(log.find("Shader activation failed."), std::string::npos) << log;
}
} // namespace scenerender
