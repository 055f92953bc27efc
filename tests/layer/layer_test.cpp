/* Layers made, grouped, shadowed, re-anchored and bounded: the scene object each maker produces
 * (mesh, shader, transform, name), child layers and the references they hold, the shadow's image,
 * offset and width, the anchor point staying put, bounding rectangles of shapes, groups, texts and
 * real-size images, and the JSON, summary and list forms, which are the scene object's. */
#include "tests/layer/layer_test.h"

#include "type/image_text.h"
#include "type/list/list.h"

#include <functional>

using namespace layertest;
using scenetest::near3;
using scenetest::refs;
using scenetest::str;
using scenetest::take;

namespace
{
// Makers take their rotation in degrees while a transform's Euler angles are in radians, so
// expected angles are multiplied by this: 90 becomes about 1.5708.
const float degrees = float(M_PI / 180);
// The coordinates differ in size and sign, so a maker that swapped or dropped one would be
// noticed, and both are exact in binary floating point.
const ZelPoint2d at = {0.25f, -0.5f};

// Carries a point of the layer's flat quad (z is 0) through a 4x4 matrix, so a test can ask where
// a corner or edge of the quad ends up.
ZelPoint3d worldPoint(const float *m, float x, float y)
{
	return ZelTransform_transformPoint(m, ZelPoint3d_make(x, y, 0));
}

/* A retained colour list, released when it goes. */
struct HeldColors
{
	ZelList_ZelColor list = ZelListCreate_ZelColor();
	HeldColors()
	{
		// A new list starts without references; this one belongs to the holder and is balanced in
		// the destructor, so the list outlives each gradient layer made from it.
		ZelList_ZelColor_retain(list);
		ZelListAppendValue_ZelColor(list, ZelColor{1, 0, 0, 1});
		ZelListAppendValue_ZelColor(list, ZelColor{0, 0, 1, 1});
	}
	~HeldColors() { ZelList_ZelColor_release(list); }
};

/* A retained list of layers, released when it goes. */
struct HeldLayers
{
	ZelList_ZelLayer list = ZelListCreate_ZelLayer();
	// The appended layers get their references from the list, so a layer made inline in the braces
	// needs no holder of its own.
	HeldLayers(std::initializer_list<ZelLayer> layers)
	{
		ZelList_ZelLayer_retain(list);
		for (ZelLayer l : layers)
			ZelListAppendValue_ZelLayer(list, l);
	}
	// Dropping the last reference to the list also drops the references it holds on its layers.
	~HeldLayers() { ZelList_ZelLayer_release(list); }
};
} // namespace

// Reads the scene object straight from each maker. An image maker given only a width derives the
// height from the pixels, one given a transform takes both scales from it, and the real-size one
// leaves the scale at zero.
TEST(LayerMakers, ImageLayersKeepTheImagesProportionsOrTheTransformsScale)
{
	HeldImage wide(4, 2);
	ZelText name = ZelText_make("photo");
	HeldLayer image(ZelLayer_make(name, wide.image, ZelPoint2d{0.5f, 0.25f}, 90, 2, 0.5));
	const ZelSceneObject &o = image.object();
	EXPECT_EQ(ZelSceneObjectSubType_Mesh, o.type);
	EXPECT_EQ(name, o.name); // borrowed, then held with the layer
	// The text was made with no references, so the single one counted here is the held layer's.
	EXPECT_EQ(1, refs(name));
	// A pointer comparison: the maker must use the shared built-in quad, not an equal copy.
	EXPECT_EQ(ZelMesh_makeQuadWithoutNormals(), o.mesh);
	EXPECT_STREQ("Image Shader (Unlit)", o.shader->name);
	EXPECT_EQ(wide.image, textureOf(o));
	ASSERT_NE(nullptr, uniform(o.shader, "alpha"));
	EXPECT_DOUBLE_EQ(0.5, uniform(o.shader, "alpha")->value.real);
	EXPECT_TRUE(near3(o.transform.translation, ZelPoint3d_make(0.5f, 0.25f, 0)));
	EXPECT_FLOAT_EQ(90 * degrees, o.transform.euler.z);
	// Width 2 times the pixel proportions 2 / 4 gives height 1.
	EXPECT_TRUE(near3(o.transform.scale, ZelPoint3d_make(2, 1, 1)));

	// The transform's scale, not the image's proportions, sizes the quad; its rotation is in radians.
	ZelTransform2d placement = ZelTransform2d_make(ZelPoint2d{0.1f, 0.2f}, M_PI / 4, ZelPoint2d{1, 1});
	HeldLayer square(ZelLayer_makeWithTransform(nullptr, wide.image, 1, placement));
	EXPECT_TRUE(near3(square.object().transform.scale, ZelPoint3d_make(1, 1, 1)));
	EXPECT_NEAR(M_PI / 4, square.object().transform.euler.z, 1e-6);
	EXPECT_TRUE(near3(square.object().transform.translation, ZelPoint3d_make(0.1f, 0.2f, 0)));

	HeldLayer real(ZelLayer_makeRealSize(name, wide.image, at, 1, true));
	EXPECT_TRUE(real.object().isRealSize);
	EXPECT_TRUE(real.object().preservePhysicalSize);
	// Width and height are zero because a real-size image is sized from its pixels and the
	// viewport, not from its scale.
	EXPECT_TRUE(near3(real.object().transform.scale, ZelPoint3d_make(0, 0, 1)));

	// Without an image: the empty object, still carrying what the maker stores on it.
	ZelLayer none = ZelLayer_make(name, nullptr, at, 0, 1, 1);
	EXPECT_EQ(ZelSceneObjectSubType_Empty, none.sceneObject.type);
	EXPECT_EQ(name, none.sceneObject.name);
	ZelLayer noneScaled = ZelLayer_makeWithTransform(name, nullptr, 1,
													 ZelTransform2d_make(at, 0, ZelPoint2d{3, 2}));
	EXPECT_TRUE(near3(noneScaled.sceneObject.transform.scale, ZelPoint3d_make(3, 2, 1)));
	ZelLayer noneReal = ZelLayer_makeRealSize(name, nullptr, at, 1, false);
	EXPECT_TRUE(noneReal.sceneObject.isRealSize);
	EXPECT_FALSE(noneReal.sceneObject.preservePhysicalSize);
}

// Runs one table of shapes through the same checks. Some shaders draw inside a larger quad, so the
// table gives both the quad's size and the visible size, and the bounding rectangle has to report
// the visible one.
TEST(LayerMakers, ShapesAndGradientsSizeAndTurnTheirQuads)
{
	HeldColors colors;
	const ZelColor red = {1, 0, 0, 1};
	ZelText name = ZelText_make("shape");
	// Each pass of the loop releases its layer and with it that layer's reference to the name.
	// Without this reference the first pass would free the text that the later cases use.
	ZelText_retain(name);
	struct Case
	{
		const char *label;
		// Deferred so that each layer is made inside its own pass and held at once.
		std::function<ZelLayer()> make;
		const char *shader;
		// The visible size is the quad times objectScale: the oval's 2 by 4 quad at 0.5 shows 1 by
		// 2. A portrait rounded rectangle is a landscape one turned a further 90 degrees, hence a
		// 4 by 2 quad, a rotation of 30 + 90 = 120 and an aspect of 2.
		float objectScale, quadWidth, quadHeight, rotation, aspect; // aspect 0: none
		float width, height;
	} cases[] = {
		{"color", [&] { return ZelLayer_makeColor(name, red, at, 30, 1, 2); }, "Color Shader (Unlit)",
		 1, 1, 2, 30, 0, 1, 2},
		{"oval", [&] { return ZelLayer_makeOval(name, red, at, 30, 1, 2, 0.5); }, "Circle Shader",
		 0.5, 2, 4, 30, 0, 1, 2},
		{"square", [&] { return ZelLayer_makeRoundedRectangle(name, red, at, 30, 1, 1, 0.5, 0.5); },
		 "Rounded Rectangle Shader", 0.5, 2, 2, 30, 1, 1, 1},
		{"landscape", [&] { return ZelLayer_makeRoundedRectangle(name, red, at, 30, 2, 1, 0.5, 0.5); },
		 "Rounded Rectangle Shader", 0.5, 4, 2, 30, 2, 2, 1},
		{"portrait", [&] { return ZelLayer_makeRoundedRectangle(name, red, at, 30, 1, 2, 0.5, 0.5); },
		 "Rounded Rectangle Shader", 0.5, 4, 2, 120, 2, 1, 2},
		{"linear",
		 [&] {
			 return ZelLayer_makeLinearGradient(name, colors.list, ZelPoint2d{-1, 0}, ZelPoint2d{1, 0}, at, 30, 1, 2,
												0);
		 },
		 "Linear Gradient Shader", 1, 1, 2, 30, 0, 1, 2},
		{"radial",
		 [&] { return ZelLayer_makeRadialGradient(name, colors.list, ZelPoint2d{0, 0}, 1, at, 30, 1, 2, 0); },
		 "Radial Gradient Shader", 1, 1, 2, 30, 0, 1, 2},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.label);
		HeldLayer layer(c.make());
		const ZelSceneObject &o = layer.object();
		EXPECT_EQ(ZelSceneObjectSubType_Mesh, o.type);
		EXPECT_EQ(name, o.name);
		EXPECT_EQ(ZelMesh_makeQuadWithoutNormals(), o.mesh);
		EXPECT_STREQ(c.shader, o.shader->name);
		EXPECT_FLOAT_EQ(c.objectScale, o.shader->objectScale);
		EXPECT_TRUE(near3(o.transform.translation, ZelPoint3d_make(at.x, at.y, 0)));
		EXPECT_TRUE(near3(o.transform.scale, ZelPoint3d_make(c.quadWidth, c.quadHeight, 1)));
		EXPECT_NEAR(c.rotation * degrees, o.transform.euler.z, 1e-6);
		if (c.aspect)
		{
			ASSERT_NE(nullptr, uniform(o.shader, "aspect"));
			EXPECT_DOUBLE_EQ(c.aspect, uniform(o.shader, "aspect")->value.real);
		}
		// Unturned by the caller's rotation, the visible shape is width by height whatever the quad.
		ZelLayer unturned = layer.layer;
		// Taking off the caller's 30 degrees leaves 0 for every case but the portrait, which keeps
		// its own 90: its 4 by 2 quad at 0.5 is 2 by 1, and turned it is 1 by 2. The copy borrows
		// its parts from the held layer.
		unturned.sceneObject.transform = ZelTransform_makeEuler(
			o.transform.translation, ZelPoint3d_make(0, 0, (c.rotation - 30) * degrees), o.transform.scale);
		// The -1 arguments take the place of the viewport's width, height and backing scale, which
		// the bounds of these shapes do not depend on.
		EXPECT_TRUE(nearRect(ZelLayer_getBoundingRectangle(unturned, -1, -1, -1),
							 ZelRectangle_make(at.x, at.y, c.width, c.height)));
		ZelRectangle r = ZelLayer_getBoundingRectangle(layer.layer, -1, -1, -1);
		// The quad is symmetric about its centre, so the rotation changes the size of the bounds
		// but not their centre.
		EXPECT_TRUE(near2(r.center, at));
	}
	ZelText_release(name);
}

// Follows the reference count of the first child's shader to see who holds the children: one
// reference for each list that contains the layer, given back when that list goes.
TEST(LayerGroups, GroupsHoldTheirChildrenAndHandThemBack)
{
	HeldImage image(2, 2);
	ZelLayer a = ZelLayer_make(ZelText_make("a"), image.image, at, 0, 1, 1);
	ZelLayer b = ZelLayer_makeColor(ZelText_make("b"), ZelColor{0, 1, 0, 1}, at, 0, 1, 1);
	// The two layers above are plain values; this list is what keeps their parts alive for the
	// test.
	HeldLayers layers{a, b};
	ZelTransform2d placement = ZelTransform2d_make(ZelPoint2d{1, 2}, 0.5, ZelPoint2d{2, 3});
	HeldLayer group(ZelLayer_makeGroup(layers.list, placement));
	const ZelSceneObject &g = group.object();
	EXPECT_EQ(ZelSceneObjectSubType_Group, g.type);
	EXPECT_EQ(nullptr, g.name);
	EXPECT_EQ(nullptr, g.mesh);
	EXPECT_EQ(nullptr, g.shader);
	float expected[16], actual[16];
	ZelTransform_getMatrix(ZelTransform_makeFrom2d(placement), expected);
	ZelTransform_getMatrix(g.transform, actual);
	// Comparing whole matrices covers translation, rotation and scale together.
	for (int i = 0; i < 16; ++i)
		EXPECT_FLOAT_EQ(expected[i], actual[i]) << i;
	ASSERT_EQ(2u, ZelListGetCount_ZelSceneObject(g.childObjects));
	// Zel lists count from 1, so the first child is at index 1.
	EXPECT_EQ(a.sceneObject.shader, scenetest::child(g, 1).shader);
	EXPECT_EQ(b.sceneObject.shader, scenetest::child(g, 2).shader);
	EXPECT_EQ(2, refs(a.sceneObject.shader)); // the layer list and the group's child list

	ZelList_ZelLayer children = ZelLayer_getChildLayers(group.layer);
	ASSERT_EQ(2u, ZelListGetCount_ZelLayer(children));
	EXPECT_STREQ("a", ZelListGetValue_ZelLayer(children, 1).sceneObject.name);
	EXPECT_STREQ("b", ZelListGetValue_ZelLayer(children, 2).sceneObject.name);
	// The list of child layers is a new one with references of its own, the third on this shader.
	EXPECT_EQ(3, refs(a.sceneObject.shader));
	// The returned list has no references yet, so one retain and release frees it, and the count
	// below falls back to 2.
	ZelRetain(children);
	ZelRelease(children);
	EXPECT_EQ(2, refs(a.sceneObject.shader));

	// An image layer is not a group and so has no child list; a group made without a list gives
	// null as well.
	EXPECT_EQ(nullptr, ZelLayer_getChildLayers(a));
	HeldLayer childless(ZelLayer_makeGroup(nullptr, placement));
	EXPECT_EQ(nullptr, ZelLayer_getChildLayers(childless.layer));
	EXPECT_TRUE(ZelLayer_isPopulated(group.layer));
	// Populated means not the empty object, so a group without children still counts.
	EXPECT_TRUE(ZelLayer_isPopulated(childless.layer));
	EXPECT_FALSE(ZelLayer_isPopulated(ZelLayer_makeEmpty()));
}

// The last three arguments of the shadow makers are the blur, the angle in degrees and the
// distance as a fraction of the width. The first case sets all three to zero so that only the
// recolouring is left to check.
TEST(LayerShadows, TheShadowIsTheRecolouredImageFirstInAGroup)
{
	HeldImage image(8, 8);
	const ZelColor shadowColor = {0, 0, 1, 0.5};
	ZelText name = ZelText_make("shadowed");

	HeldLayer sharp(ZelLayer_makeWithShadow(name, image.image, at, 0, 1, 1, shadowColor, 0, 0, 0));
	ASSERT_EQ(ZelSceneObjectSubType_Group, sharp.object().type);
	EXPECT_EQ(nullptr, sharp.object().name);
	ASSERT_EQ(2u, ZelListGetCount_ZelSceneObject(sharp.object().childObjects));
	ZelSceneObject shadow = scenetest::child(sharp.object(), 1), photo = scenetest::child(sharp.object(), 2);
	EXPECT_EQ(nullptr, shadow.name);
	EXPECT_EQ(name, photo.name);
	EXPECT_EQ(image.image, textureOf(photo));
	ZelImage shadowImage = textureOf(shadow);
	ASSERT_NE(nullptr, shadowImage);
	EXPECT_NE(image.image, shadowImage);
	EXPECT_EQ(8u, shadowImage->pixelsWide); // not blurred: the mapped image at the image's own width
	EXPECT_FLOAT_EQ(1, shadow.transform.scale.x);
	EXPECT_TRUE(near3(shadow.transform.translation, photo.transform.translation)); // no distance
	// Recoloured wherever the image covers: premultiplied half-transparent blue, BGRA.
	std::vector<unsigned char> expected;
	// One entry for each of the 8 x 8 pixels. Blue 1 times alpha 0.5 is 127.5 of 255, so 128, and
	// the tolerance of 2 allows for rounding on the GPU.
	for (int i = 0; i < 64; ++i)
		expected.insert(expected.end(), {128, 0, 0, 128});
	EXPECT_TRUE(gltest::bytesNear(gltest::readBgra(shadowImage), expected, 2));

	// The offset scales with the width and turns with the rotation; the blurred image grows and
	// the shadow widens with it.
	HeldLayer turned(ZelLayer_makeWithShadow(name, image.image, at, 90, 2, 1, shadowColor, 2, 0, 0.5));
	ZelSceneObject turnedShadow = scenetest::child(turned.object(), 1);
	ZelImage blurred = textureOf(turnedShadow);
	ASSERT_NE(nullptr, blurred);
	EXPECT_GT(blurred->pixelsWide, 8u);
	// The blurred image has a margin around the original 8 pixels, so the quad widens in
	// proportion and the picture inside keeps its size: 12 pixels would give a width of 2 * 12 / 8
	// = 3.
	EXPECT_FLOAT_EQ(float(2.0 * blurred->pixelsWide / 8), turnedShadow.transform.scale.x);
	// Distance 0.5 times width 2 is 1 unit, and angle 0 plus the layer's rotation of 90 degrees
	// points it straight up, so only y changes.
	EXPECT_TRUE(near3(turnedShadow.transform.translation, ZelPoint3d_make(at.x, at.y + 1, 0)));
	EXPECT_NEAR(90 * degrees, turnedShadow.transform.euler.z, 1e-6);
	EXPECT_TRUE(near3(scenetest::child(turned.object(), 2).transform.translation, ZelPoint3d_make(at.x, at.y, 0)));

	HeldLayer real(ZelLayer_makeRealSizeWithShadow(name, image.image, at, 1, true, shadowColor, 0, 45, 0.1));
	// Shadow and photo both need the flags, or the two would be sized by different rules.
	for (uint64_t i = 1; i <= 2; ++i)
	{
		EXPECT_TRUE(scenetest::child(real.object(), i).isRealSize) << i;
		EXPECT_TRUE(scenetest::child(real.object(), i).preservePhysicalSize) << i;
	}

	ZelLayer none = ZelLayer_makeWithShadow(name, nullptr, at, 0, 1, 1, shadowColor, 2, 0, 0.5);
	EXPECT_EQ(ZelSceneObjectSubType_Empty, none.sceneObject.type);
	// Unlike the makers without a shadow, this one stores nothing on the empty layer, not even the
	// name.
	EXPECT_EQ(nullptr, none.sceneObject.name);
}

/* When no shadow image can be made there is no width to give the shadow: it is the empty layer
 * beside the image layer. */
TEST(LayerShadows, AShadowThatCannotBeMadeIsEmpty)
{
	// An image record wider than any texture: colouring it gives no image.
	_ZelImage tooWide = {};
	tooWide.glInternalFormat = GL_RGBA8;
	tooWide.glTextureTarget = GL_TEXTURE_2D;
	// The cast comes before the shift because shifting a 32-bit int by 32 is undefined. The
	// result, 4294967296, does not fit the signed 32-bit sizes that OpenGL takes.
	tooWide.pixelsWide = uint64_t(1) << 32;
	tooWide.pixelsHigh = 1;
	tooWide.scaleFactor = 1;
	ZelLayer layer =
		ZelLayer_makeWithShadow(ZelText_make("wide"), &tooWide, at, 0, 1, 1, ZelColor{0, 0, 0, 1}, 2, 0, 0.1);
	ASSERT_EQ(ZelSceneObjectSubType_Group, layer.sceneObject.type);
	ASSERT_EQ(2u, ZelListGetCount_ZelSceneObject(layer.sceneObject.childObjects));
	EXPECT_EQ(ZelSceneObjectSubType_Empty, scenetest::child(layer.sceneObject, 1).type);
	EXPECT_EQ(&tooWide, textureOf(scenetest::child(layer.sceneObject, 2)));
	// The layer was made without references, so this pair frees the group, its child list and the
	// shader once the checks are done.
	ZelLayer_retain(layer);
	ZelLayer_release(layer);
}

// Compares the number of live heap objects before and after a complete make and release, so a
// temporary image or shader left behind shows as a difference.
TEST(LayerShadows, TheTemporariesAreReleased)
{
	HeldImage image(8, 8);
	{
		// The first run makes what later runs reuse (programs, built-in meshes).
		HeldLayer warm(ZelLayer_makeWithShadow(nullptr, image.image, at, 0, 1, 1, ZelColor{0, 0, 0, 1}, 2, 45, 0.1));
	}
	// Counted after the block above has closed, so the warm-up layer itself is already gone.
	size_t before = heapLiveObjects();
	{
		// The name is created inside the counted part too and has to go with the layer.
		HeldLayer shadowed(
			ZelLayer_makeWithShadow(ZelText_make("s"), image.image, at, 0, 1, 1, ZelColor{0, 0, 0, 1}, 2, 45, 0.1));
	}
	EXPECT_EQ(before, heapLiveObjects());
}

// Anchoring wraps the layer in a group that takes over its scale and rotation, with the child
// shifted so that the chosen point of the quad lies on the group's origin. The test multiplies
// both transforms and checks that this point lands on the layer's old centre.
TEST(LayerAnchors, TheAnchorPointStaysWhereTheLayerWas)
{
	HeldImage wide(4, 2);
	ZelText name = ZelText_make("photo");
	ZelText_retain(name);
	const ZelPoint2d center = {0.5f, 0.25f};
	HeldLayer held(ZelLayer_make(name, wide.image, center, 30, 2, 1));
	ZelLayer layer = held.layer;

	ZelAnchor middle = ZelAnchor_make(ZelHorizontalAlignment_Center, ZelVerticalAlignment_Center);
	// A centred anchor moves nothing, so the layer comes back as the mesh it was, with its own
	// name and no group around it.
	ZelLayer same = ZelLayer_setAnchor(layer, middle, -1, -1, -1);
	EXPECT_EQ(name, same.sceneObject.name);
	EXPECT_EQ(ZelSceneObjectSubType_Mesh, same.sceneObject.type);
	EXPECT_TRUE(near3(same.sceneObject.transform.translation, ZelPoint3d_make(center.x, center.y, 0)));

	const struct
	{
		ZelHorizontalAlignment h;
		ZelVerticalAlignment v;
		float x, y; // the anchor point on the unit quad
	} anchors[] = {
		{ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top, -0.5f, 0.5f},
		{ZelHorizontalAlignment_Center, ZelVerticalAlignment_Top, 0, 0.5f},
		{ZelHorizontalAlignment_Right, ZelVerticalAlignment_Top, 0.5f, 0.5f},
		{ZelHorizontalAlignment_Left, ZelVerticalAlignment_Center, -0.5f, 0},
		{ZelHorizontalAlignment_Right, ZelVerticalAlignment_Center, 0.5f, 0},
		{ZelHorizontalAlignment_Left, ZelVerticalAlignment_Bottom, -0.5f, -0.5f},
		{ZelHorizontalAlignment_Center, ZelVerticalAlignment_Bottom, 0, -0.5f},
		{ZelHorizontalAlignment_Right, ZelVerticalAlignment_Bottom, 0.5f, -0.5f},
	};
	for (const auto &a : anchors)
	{
		SCOPED_TRACE(testing::Message() << a.h << "/" << a.v);
		HeldLayer anchored(ZelLayer_setAnchor(layer, ZelAnchor_make(a.h, a.v), -1, -1, -1));
		const ZelSceneObject &g = anchored.object();
		EXPECT_EQ(ZelSceneObjectSubType_Group, g.type);
		EXPECT_EQ(nullptr, g.name);
		ASSERT_EQ(1u, ZelListGetCount_ZelSceneObject(g.childObjects));
		ZelSceneObject c = scenetest::child(g, 1);
		EXPECT_EQ("photo (Child)", str(c.name));
		// Scale and rotation must sit on the group alone; if the child kept them as well, they
		// would apply twice.
		EXPECT_TRUE(near3(c.transform.scale, ZelPoint3d_make(1, 1, 1)));
		EXPECT_FLOAT_EQ(0, c.transform.euler.z);
		EXPECT_TRUE(near3(g.transform.scale, ZelPoint3d_make(2, 1, 1)));
		EXPECT_FLOAT_EQ(30 * degrees, g.transform.euler.z);
		float gm[16], cm[16], world[16];
		ZelTransform_getMatrix(g.transform, gm);
		ZelTransform_getMatrix(c.transform, cm);
		// The child's matrix goes first: a point passes through the child's shift and then through
		// the group's scale, rotation and translation.
		ZelTransform_multiplyMatrices4x4(cm, gm, world);
		EXPECT_TRUE(near3(worldPoint(world, a.x, a.y), ZelPoint3d_make(center.x, center.y, 0)));
	}

	// The example of a top-left anchor without rotation, and an unnamed layer's child name.
	HeldLayer flat(ZelLayer_make(name, wide.image, center, 0, 2, 1));
	ZelAnchor topLeftAnchor = ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top);
	HeldLayer topLeft(ZelLayer_setAnchor(flat.layer, topLeftAnchor, -1, -1, -1));
	EXPECT_TRUE(near3(topLeft.object().transform.translation, ZelPoint3d_make(0.5f, 0.25f, 0)));
	// The top-left point (-0.5, 0.5) plus this shift is (0, 0), the group's origin, which the
	// group puts at (0.5, 0.25). The shift is in units of the quad, before the group scales it by
	// 2 and 1.
	EXPECT_TRUE(near3(scenetest::child(topLeft.object(), 1).transform.translation, ZelPoint3d_make(0.5f, -0.5f, 0)));
	HeldLayer unnamed(ZelLayer_setAnchor(ZelLayer_makeColor(nullptr, ZelColor{1, 1, 1, 1}, at, 0, 1, 1),
										 ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Center),
										 -1, -1, -1));
	EXPECT_EQ("(null) (Child)", str(scenetest::child(unnamed.object(), 1).name));
	ZelText_release(name);
}

TEST(LayerBounds, GroupsIncludeTheirOriginTextsAndRealSizeImagesKeepTheirPixelSize)
{
	const ZelColor white = {1, 1, 1, 1};
	// A group starts from its frame's origin.
	HeldLayers one{ZelLayer_makeColor(nullptr, white, ZelPoint2d{5, 5}, 0, 1, 1)};
	HeldLayer group(ZelLayer_makeGroup(one.list, ZelTransform2d_makeIdentity()));
	// The child covers 4.5 to 5.5 on both axes. Joined with the origin that becomes 0 to 5.5,
	// centre 2.75.
	EXPECT_TRUE(nearRect(ZelLayer_getBoundingRectangle(group.layer, -1, -1, -1),
						 ZelRectangle_make(2.75f, 2.75f, 5.5f, 5.5f)));
	// The group's transform moves its children's bounds but not that origin.
	HeldLayer moved(ZelLayer_makeGroup(one.list, ZelTransform2d_make(ZelPoint2d{1, 0}, 0, ZelPoint2d{2, 2})));
	// Scaled by 2 and moved by 1, the child covers x 10 to 12 and y 9 to 11. Joined with (0, 0)
	// that is 12 by 11; had the origin moved too, x would start at 1.
	EXPECT_TRUE(nearRect(ZelLayer_getBoundingRectangle(moved.layer, -1, -1, -1), ZelRectangle_make(6, 5.5f, 12, 11)));
	// A turned square's axis-aligned bounds.
	HeldLayer turned(ZelLayer_makeColor(nullptr, white, ZelPoint2d{0, 0}, 45, 1, 1));
	// At 45 degrees the unit square's diagonal, about 1.414, lies along each axis.
	EXPECT_TRUE(nearRect(ZelLayer_getBoundingRectangle(turned.layer, -1, -1, -1),
						 ZelRectangle_make(0, 0, float(M_SQRT2), float(M_SQRT2))));

	// A text is measured at its pixel size, centred on the origin whatever its translation.
	ZelFont font = ZelFont_make(ZelText_make("DejaVu Sans"), 20, false, white, ZelHorizontalAlignment_Left, 1, 1);
	// The text layer below is never retained, so the test holds the font and the text itself.
	ZelFont_retain(font);
	ZelText text = ZelText_make("Hi ");
	ZelText_retain(text);
	ZelLayer textLayer = {ZelSceneObject_makeText(text, font)};
	textLayer.sceneObject.transform = scenetest::translated(3, 3, 0);
	ZelRectangle pixels = ZelImage_getTextRectangle(text, font, true);
	// With an empty measurement the comparison below would hold for zero sizes and show nothing.
	ASSERT_GT(pixels.size.x, 0);
	// The viewport is 2 units wide, so a pixel is 2 / 1000 units, doubled by the backing scale of
	// 2: 50 pixels would be 0.2 units.
	float k = 2.f * 2 / 1000;
	EXPECT_TRUE(nearRect(ZelLayer_getBoundingRectangle(textLayer, 1000, 500, 2),
						 ZelRectangle_make(0, 0, pixels.size.x * k, pixels.size.y * k)));
	ZelText_release(text);
	ZelFont_release(font);

	// A real-size image: its pixel size in scene units, at its translation (within a pixel).
	HeldImage image(100, 50);
	HeldLayer held(ZelLayer_makeRealSize(nullptr, image.image, ZelPoint2d{0.1f, 0.2f}, 1, false));
	ZelLayer real = held.layer;
	ZelRectangle r = ZelLayer_getBoundingRectangle(real, 1000, 500, 1);
	// 100 * 2 / 1000 = 0.2 and 50 * 2 / 1000 = 0.1: both axes are divided by the viewport's width,
	// not its height.
	EXPECT_TRUE(near2(r.size, ZelPoint2d{0.2f, 0.1f}));
	EXPECT_TRUE(near2(r.center, ZelPoint2d{0.1f, 0.2f}, 0.002f));
	// Changes only the local copy; the held layer still releases exactly what it retained. With
	// the flag set the backing scale of 2 counts, so the size doubles to 0.4 by 0.2.
	real.sceneObject.preservePhysicalSize = true;
	EXPECT_TRUE(near2(ZelLayer_getBoundingRectangle(real, 1000, 500, 2).size, ZelPoint2d{0.4f, 0.2f}));
}

TEST(LayerForms, JsonAndSummaryAreTheSceneObjects)
{
	HeldImage image(4, 2);
	HeldLayer photo(ZelLayer_make(ZelText_make("photo"), image.image, at, 0, 1, 1));
	HeldLayers both{photo.layer, ZelLayer_makeOval(nullptr, ZelColor{1, 0, 0, 1}, at, 0, 1, 1, 1)};
	HeldLayer group(ZelLayer_makeGroup(both.list, ZelTransform2d_makeIdentity()));
	// Goes by pointer because a held layer cannot be copied.
	for (const HeldLayer *l : {&photo, &group})
	{
		EXPECT_EQ(take(ZelSceneObject_getString(l->object())), take(ZelLayer_getString(l->layer)));
		EXPECT_EQ(take(ZelSceneObject_getSummary(l->object())), take(ZelLayer_getSummary(l->layer)));
	}

	// Read back in the process that wrote it: the same mesh and shader.
	HeldLayer back(ZelLayer_makeFromString(take(ZelLayer_getString(photo.layer)).c_str()));
	// Pointer equality: reading back finds the existing mesh and shader instead of building equal
	// ones.
	EXPECT_EQ(photo.object().mesh, back.object().mesh);
	EXPECT_EQ(photo.object().shader, back.object().shader);
	EXPECT_EQ("photo", str(back.object().name));
	EXPECT_TRUE(near3(back.object().transform.translation, photo.object().transform.translation));

	EXPECT_EQ(ZelSceneObjectSubType_Empty, ZelLayer_makeFromJson(nullptr).sceneObject.type);
	EXPECT_EQ("{\"type\":\"empty\",\"transform\":\"identity\"}", take(ZelLayer_getString(ZelLayer_makeEmpty())));

	// A list of layers writes each as its scene object.
	json_object *js = ZelList_ZelLayer_getJson(both.list);
	// An assertion, since the element is read next; json-c arrays count from 0, unlike Zel lists.
	ASSERT_EQ(2u, json_object_array_length(js));
	EXPECT_EQ(take(ZelLayer_getString(photo.layer)),
			  json_object_to_json_string_ext(json_object_array_get_idx(js, 0), JSON_C_TO_STRING_PLAIN));
	// The array owns its elements and the text printed from them, so it is released only after the
	// comparison.
	json_object_put(js);
}
