/* Rendered layers: layers found by name with their ancestors, corners and points carried into scene
 * coordinates and back, text and real-size images at their pixel size, rectangles of layer trees,
 * hit tests inside and outside the viewport, and the JSON, summary and references with and
 * without a live window. */
#include "tests/layer/layer_test.h"

#include "type/image_text.h"
#include "type/rendered_layers.h"
#include "type/list/list.h"

#include <limits>

using namespace layertest;
using scenetest::refs;
using scenetest::take;

namespace
{
const ZelColor white = {1, 1, 1, 1};

ZelText text(const char *s)
{
	return ZelText_make(s);
}

/* root
 *   "group" (translated by (0.25, 0))
 *     "photo" (an image layer of width 1 at (0.5, 0))
 *     "oval" (width 1, at (-0.5, 0.25))
 *   "label" (a text object, no mesh)
 *   "nothing" (a group without visible descendants) */
class RenderedScene : public testing::Test
{
protected:
	HeldImage image{4, 4};
	ZelFont font = ZelFont_make(text("DejaVu Sans"), 20, false, white, ZelHorizontalAlignment_Left, 1, 1);
	scenetest::Held root{scenetest::group(
		"root",
		{scenetest::group("group",
						  {ZelLayer_make(text("photo"), image.image, ZelPoint2d{0.5f, 0}, 0, 1, 1).sceneObject,
						   ZelLayer_makeOval(text("oval"), white, ZelPoint2d{-0.5f, 0.25f}, 0, 1, 1, 1).sceneObject},
						  scenetest::translated(0.25f, 0, 0)),
		 scenetest::named(ZelSceneObject_makeText(text("label"), font), "label"),
		 scenetest::group("nothing", {ZelSceneObject_makeEmpty()})})};
	ZelRenderedLayers rl = ZelRenderedLayers_make(root.object, 640, 480, 1);
	ZelList_ZelSceneObject ancestors = ZelListCreate_ZelSceneObject();

	void SetUp() override { ZelList_ZelSceneObject_retain(ancestors); }
	void TearDown() override { ZelList_ZelSceneObject_release(ancestors); }

	ZelSceneObject find(const char *name)
	{
		ZelListRemoveAll_ZelSceneObject(ancestors);
		ZelSceneObject found = ZelSceneObject_makeEmpty();
		EXPECT_TRUE(ZelRenderedLayers_findLayer(rl, text(name), ancestors, &found)) << name;
		return found;
	}
};
} // namespace

TEST_F(RenderedScene, FindsLayersWithTheirAncestors)
{
	ZelSceneObject photo = find("photo");
	EXPECT_STREQ("photo", photo.name);
	ASSERT_EQ(2u, ZelListGetCount_ZelSceneObject(ancestors));
	EXPECT_STREQ("root", ZelListGetValue_ZelSceneObject(ancestors, 1).name);
	EXPECT_STREQ("group", ZelListGetValue_ZelSceneObject(ancestors, 2).name);

	ZelListRemoveAll_ZelSceneObject(ancestors);
	ZelSceneObject untouched = ZelSceneObject_makeEmpty();
	EXPECT_FALSE(ZelRenderedLayers_findLayer(rl, text("missing"), ancestors, &untouched));
	EXPECT_EQ(0u, ZelListGetCount_ZelSceneObject(ancestors));
	EXPECT_EQ(nullptr, untouched.name);
}

TEST_F(RenderedScene, CornersAndPointsGoThroughEveryAncestor)
{
	ZelSceneObject photo = find("photo");
	ZelPoint2d center, corners[4];
	ASSERT_TRUE(ZelRenderedLayers_getTransformedLayer(rl, ancestors, photo, &center, corners));
	EXPECT_TRUE(near2(center, ZelPoint2d{0.75f, 0}));
	const ZelPoint2d expected[4] = {{0.25f, -0.5f}, {1.25f, -0.5f}, {0.25f, 0.5f}, {1.25f, 0.5f}};
	for (int i = 0; i < 4; ++i)
		EXPECT_TRUE(near2(corners[i], expected[i])) << i;

	// The center is the transformed origin, and the inverse brings it back.
	ZelPoint2d point, back;
	ASSERT_TRUE(ZelRenderedLayers_getTransformedPoint(rl, ancestors, photo, ZelPoint2d{0, 0}, &point));
	EXPECT_TRUE(near2(point, center));
	ASSERT_TRUE(ZelRenderedLayers_getTransformedPoint(rl, ancestors, photo, ZelPoint2d{0.5f, 0.5f}, &point));
	EXPECT_TRUE(near2(point, corners[3]));
	ASSERT_TRUE(ZelRenderedLayers_getInverseTransformedPoint(rl, ancestors, photo, point, &back));
	EXPECT_TRUE(near2(back, ZelPoint2d{0.5f, 0.5f}));

	// The oval's doubled quad: its corners outline the visible shape, 1 apart; points are scaled too.
	ZelSceneObject oval = find("oval");
	ASSERT_TRUE(ZelRenderedLayers_getTransformedLayer(rl, ancestors, oval, &center, corners));
	EXPECT_TRUE(near2(center, ZelPoint2d{-0.25f, 0.25f}));
	EXPECT_FLOAT_EQ(1, corners[1].x - corners[0].x);
	EXPECT_FLOAT_EQ(1, corners[2].y - corners[0].y);
	ASSERT_TRUE(ZelRenderedLayers_getTransformedPoint(rl, ancestors, oval, ZelPoint2d{0.5f, 0.5f}, &point));
	EXPECT_TRUE(near2(point, corners[3]));
	ASSERT_TRUE(ZelRenderedLayers_getInverseTransformedPoint(rl, ancestors, oval, point, &back));
	EXPECT_TRUE(near2(back, ZelPoint2d{0.5f, 0.5f}));

	// A text object has no mesh: no corners, and no point without a shader; out stays untouched.
	ZelSceneObject label = find("label");
	ZelPoint2d untouched = {7, 7};
	EXPECT_FALSE(ZelRenderedLayers_getTransformedLayer(rl, ancestors, label, &untouched, corners));
	EXPECT_FALSE(ZelRenderedLayers_getTransformedPoint(rl, ancestors, label, ZelPoint2d{0, 0}, &untouched));
	EXPECT_TRUE(near2(untouched, ZelPoint2d{7, 7}));
}

TEST_F(RenderedScene, TextAndRealSizeImagesKeepTheirPixelSize)
{
	ZelText hello = text("Hello ");
	ZelText_retain(hello);
	ZelRenderedLayers one = ZelRenderedLayers_make(root.object, 1000, 500, 1);
	ZelRenderedLayers two = ZelRenderedLayers_make(root.object, 1000, 500, 2);
	ZelPoint2d size1 = ZelRenderedLayers_getTextSize(one, hello, font, true);
	ZelPoint2d size2 = ZelRenderedLayers_getTextSize(two, hello, font, true);
	ZelRectangle pixels = ZelImage_getTextRectangle(hello, font, true);
	EXPECT_FLOAT_EQ(pixels.size.x / 1000 * 2, size1.x);
	EXPECT_FLOAT_EQ(size1.x * pixels.size.y / pixels.size.x, size1.y);
	EXPECT_FLOAT_EQ(2 * size1.x, size2.x);
	EXPECT_FLOAT_EQ(2 * size1.y, size2.y);
	EXPECT_TRUE(near2(ZelRenderedLayers_getTextSize(ZelRenderedLayers_make(root.object, 0, 500, 1), hello, font, true),
					  ZelPoint2d{0, 0}));
	EXPECT_TRUE(near2(ZelRenderedLayers_getTextSize(one, text(""), font, true), ZelPoint2d{0, 0}));

	// A text object given the quad: corners of its text size around its transformed center.
	ZelSceneObject quadText = ZelSceneObject_makeText(hello, font);
	quadText.mesh = ZelMesh_makeQuadWithoutNormals();
	quadText.transform = ZelTransform_makeEuler(ZelPoint3d_make(0.5f, 0, 0), ZelPoint3d_make(0, 0, 1),
												ZelPoint3d_make(3, 3, 1));
	ZelPoint2d center, corners[4];
	ASSERT_TRUE(ZelRenderedLayers_getTransformedLayer(one, nullptr, quadText, &center, corners));
	EXPECT_TRUE(near2(center, ZelPoint2d{0.5f, 0}));
	EXPECT_TRUE(near2(corners[0], ZelPoint2d{0.5f - size1.x / 2, -size1.y / 2}));
	EXPECT_TRUE(near2(corners[3], ZelPoint2d{0.5f + size1.x / 2, size1.y / 2}));
	ZelText_release(hello);

	// A real-size image: 100 pixels of a 1000-pixel viewport are 0.2 units, whatever the scale;
	// with preservePhysicalSize times backing over image scale factor.
	HeldImage photo(100, 50);
	HeldLayer held(ZelLayer_makeRealSize(nullptr, photo.image, ZelPoint2d{0.1f, 0.2f}, 1, false));
	ZelLayer real = held.layer;
	ASSERT_TRUE(ZelRenderedLayers_getTransformedLayer(one, nullptr, real.sceneObject, &center, corners));
	EXPECT_TRUE(near2(center, ZelPoint2d{0.1f, 0.2f}));
	EXPECT_TRUE(near2(corners[0], ZelPoint2d{0.0f, 0.15f}));
	EXPECT_TRUE(near2(corners[3], ZelPoint2d{0.2f, 0.25f}));
	real.sceneObject.preservePhysicalSize = true;
	ZelRectangle rect;
	ASSERT_TRUE(ZelRenderedLayers_getRect(two, real, &rect));
	EXPECT_TRUE(nearRect(rect, ZelRectangle_make(0.1f, 0.2f, 0.4f, 0.2f)));
}

TEST_F(RenderedScene, RectanglesUnionEveryVisibleDescendant)
{
	ZelRectangle rect = ZelRectangle_make(9, 9, 9, 9);
	ZelLayer whole = {root.object};
	ASSERT_TRUE(ZelRenderedLayers_getRect(rl, whole, &rect));
	// The photo spans x 0.25 to 1.25, y -0.5 to 0.5; the oval x -0.75 to 0.25, y -0.25 to 0.75.
	EXPECT_TRUE(nearRect(rect, ZelRectangle_make(0.25f, 0.125f, 2, 1.25f)));

	ZelLayer nothing = {find("nothing")};
	ZelRectangle untouched = ZelRectangle_make(9, 9, 9, 9);
	EXPECT_FALSE(ZelRenderedLayers_getRect(rl, nothing, &untouched));
	EXPECT_TRUE(nearRect(untouched, ZelRectangle_make(9, 9, 9, 9)));

	// Not-a-number coordinates are skipped.
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const ZelPoint2d points[4] = {{0, 0}, {nan, 4}, {2, nan}, {1, 1}};
	EXPECT_TRUE(nearRect(ZelRenderedLayers_getBoundingBox(points), ZelRectangle_make(1, 2, 2, 4)));
}

TEST_F(RenderedScene, HitTestsFollowTheQuadsInsideTheViewport)
{
	const ZelPoint2d unit[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const struct
	{
		ZelPoint2d point;
		bool inside;
	} quadCases[] = {{{0.5f, 0}, true},   {{0.5f, 0.5f}, true}, {{-0.5f, -0.5f}, true},
					 {{0, 0}, true},      {{0.5001f, 0}, false}, {{0, -0.6f}, false},
					 {{nan, 0}, false}};
	for (const auto &c : quadCases)
		EXPECT_EQ(c.inside, ZelRenderedLayers_isPointInQuad(unit, c.point)) << c.point.x << ", " << c.point.y;

	const struct
	{
		const char *layer;
		ZelPoint2d point;
		bool hit;
	} hits[] = {
		{"photo", {1.0f, 0.4f}, true},  // inside the moved photo
		{"photo", {0.1f, 0.4f}, false}, // where it would be without the group's move
		{"group", {-0.5f, 0.5f}, true}, // through a child, the oval
		{"group", {-0.9f, 0.5f}, false},
		{"root", {1.0f, 0.4f}, true},
		{"label", {0, 0}, false}, // no mesh: never hit
		{"missing", {0, 0}, false},
		{"photo", {1.1f, 0.4f}, false}, // outside the viewport though inside the quad
	};
	for (const auto &h : hits)
		EXPECT_EQ(h.hit, ZelRenderedLayers_isPointInLayer(rl, text(h.layer), h.point)) << h.layer;

	// 640 by 480: y beyond 0.75 is outside before any lookup.
	HeldLayer big(ZelLayer_makeColor(text("big"), white, ZelPoint2d{0, 0}, 0, 4, 4));
	ZelRenderedLayers bigScene = ZelRenderedLayers_make(big.object(), 640, 480, 1);
	EXPECT_TRUE(ZelRenderedLayers_isPointInLayer(bigScene, text("big"), ZelPoint2d{0, 0.74f}));
	EXPECT_FALSE(ZelRenderedLayers_isPointInLayer(bigScene, text("big"), ZelPoint2d{0, 0.76f}));
	EXPECT_EQ(0u, ZelListGetCount_ZelSceneObject(ancestors));
}

/* Ancestors apply from the innermost out: a dot in a group moved by (0.1, 0) inside a root scaled
 * by 2 sits at (0.2, 0), not at (0.1, 0). */
TEST(RenderedLayersChain, NestedTransformsApplyInnermostFirst)
{
	HeldLayer dot(ZelLayer_makeColor(text("dot"), white, ZelPoint2d{0, 0}, 0, 0.05, 0.05));
	scenetest::Held root(scenetest::group(
		"root", {scenetest::group("inner", {dot.object()}, scenetest::translated(0.1f, 0, 0))},
		ZelTransform_makeEuler(ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(2, 2, 1))));
	ZelRenderedLayers rl = ZelRenderedLayers_make(root.object, 1000, 1000, 1);

	ZelList_ZelSceneObject ancestors = ZelListCreate_ZelSceneObject();
	ZelList_ZelSceneObject_retain(ancestors);
	ZelSceneObject found;
	ASSERT_TRUE(ZelRenderedLayers_findLayer(rl, text("dot"), ancestors, &found));
	ZelPoint2d center, corners[4], back;
	ASSERT_TRUE(ZelRenderedLayers_getTransformedLayer(rl, ancestors, found, &center, corners));
	EXPECT_TRUE(near2(center, ZelPoint2d{0.2f, 0}));
	EXPECT_TRUE(near2(corners[0], ZelPoint2d{0.15f, -0.05f}));
	ASSERT_TRUE(ZelRenderedLayers_getInverseTransformedPoint(rl, ancestors, found, corners[3], &back));
	EXPECT_TRUE(near2(back, ZelPoint2d{0.5f, 0.5f}));
	ZelList_ZelSceneObject_release(ancestors);

	EXPECT_TRUE(ZelRenderedLayers_isPointInLayer(rl, text("dot"), ZelPoint2d{0.2f, 0}));
	EXPECT_FALSE(ZelRenderedLayers_isPointInLayer(rl, text("dot"), ZelPoint2d{0.1f, 0}));
	ZelRectangle rect;
	ASSERT_TRUE(ZelRenderedLayers_getRect(rl, ZelLayer{root.object}, &rect));
	EXPECT_TRUE(nearRect(rect, ZelRectangle_make(0.2f, 0, 0.1f, 0.1f)));
}

TEST(RenderedLayersForms, JsonSummaryAndReferencesWithAndWithoutAWindow)
{
	ZelRenderedLayers empty = ZelRenderedLayers_makeEmpty();
	EXPECT_EQ(ZelSceneObjectSubType_Empty, empty.rootSceneObject.type);
	EXPECT_EQ(0u, empty.pixelsWide);
	EXPECT_EQ(0u, empty.pixelsHigh);
	EXPECT_FLOAT_EQ(1, empty.backingScaleFactor);
	EXPECT_EQ(nullptr, empty.window);

	HeldLayer layer(ZelLayer_makeColor(text("c"), white, ZelPoint2d{0, 0}, 0, 1, 1));
	ZelRenderedLayers rl = ZelRenderedLayers_make(layer.object(), 640, 480, 2);
	std::string json = take(ZelRenderedLayers_getString(rl));
	EXPECT_EQ("{\"rootSceneObject\":" + take(ZelSceneObject_getString(layer.object())) +
				  ",\"pixelsWide\":640,\"pixelsHigh\":480,\"window\":null,\"backingScaleFactor\":2}",
			  json);
	ZelRenderedLayers back = ZelRenderedLayers_makeFromString(json.c_str());
	EXPECT_EQ(layer.object().shader, back.rootSceneObject.shader);
	EXPECT_EQ(640u, back.pixelsWide);
	EXPECT_EQ(480u, back.pixelsHigh);
	EXPECT_FLOAT_EQ(2, back.backingScaleFactor);
	EXPECT_EQ(nullptr, back.window);
	EXPECT_FLOAT_EQ(1, ZelRenderedLayers_makeFromString("{\"pixelsWide\":3}").backingScaleFactor);
	EXPECT_EQ(0u, ZelRenderedLayers_makeFromJson(nullptr).pixelsWide);

	EXPECT_EQ("640x480<br>(no window)<br>" + take(ZelSceneObject_getSummary(layer.object())),
			  take(ZelRenderedLayers_getSummary(rl)));

	// A window: a heap object that registers itself as live while it exists.
	void *window = malloc(1);
	ZelRegisterF(window, free, __FILE__, __LINE__, __func__, "window");
	ZelRetain(window);
	ZelWindowReference_registerWindow(window);
	ZelRenderedLayers withWindow = ZelRenderedLayers_makeWithWindow(layer.object(), 640, 480, 1, window);
	std::string windowJson = take(ZelRenderedLayers_getString(withWindow));
	EXPECT_EQ(window, ZelRenderedLayers_makeFromString(windowJson.c_str()).window);
	char address[32];
	snprintf(address, sizeof address, "%p", window);
	EXPECT_EQ("640x480<br>window ID " + std::string(address) + "<br>" + take(ZelSceneObject_getSummary(layer.object())),
			  take(ZelRenderedLayers_getSummary(withWindow)));

	// Retaining the value retains the scene object's parts and the window.
	ZelRenderedLayers_retain(withWindow);
	EXPECT_EQ(2, refs(window));
	EXPECT_EQ(2, refs(layer.object().shader));
	ZelRenderedLayers_release(withWindow);
	EXPECT_EQ(1, refs(window));
	EXPECT_EQ(1, refs(layer.object().shader));

	// An address that is no longer a live window reads as no window.
	ZelWindowReference_unregisterWindow(window);
	EXPECT_EQ(nullptr, ZelRenderedLayers_makeFromString(windowJson.c_str()).window);
	EXPECT_EQ(nullptr, ZelWindowReference_makeFromString("{\"pointer\":12345}"));
	EXPECT_EQ(nullptr, ZelWindowReference_getJson(nullptr));
	ZelRelease(window);
}
