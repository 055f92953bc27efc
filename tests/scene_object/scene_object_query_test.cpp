/* Questions about scene trees: objects found with their ancestors (and the list's references), the
 * camera with its world transform, the lights with the default lighting, populated trees, and the
 * bounds that centre and normalise a tree, all in world space (own transform, then the parent's). */
#include "tests/scene_object/scene_test.h"

#include <vector>

using namespace scenetest;

namespace
{
const ZelColor white = {1, 1, 1, 1};

// List positions run from 1 to the count inclusive, so the loop starts at 1 and ends with <=. The
// names come back in list order, which lets a test compare a whole chain of ancestors at once.
std::vector<std::string> namesIn(ZelList_ZelSceneObject list)
{
	std::vector<std::string> names;
	for (uint64_t i = 1; i <= ZelListGetCount_ZelSceneObject(list); ++i)
		names.push_back(str(ZelListGetValue_ZelSceneObject(list, i).name));
	return names;
}

// The rotation is zero, so an untransformed parent leaves a box of width by height with no depth
// around the centre. The shader is a parameter because it can change the bounds, as the circle
// shader below does.
ZelSceneObject quad(ZelShader shader, ZelPoint3d center, double width, double height)
{
	return ZelSceneObject_makeQuad(shader, center, ZelPoint3d_make(0, 0, 0), width, height);
}

// The size is the full extent along each axis, not half of it: a quad of width 2 has size.x = 2.
void expectBox(ZelBox box, ZelPoint3d center, ZelPoint3d size)
{
	EXPECT_TRUE(near3(box.center, center)) << "center";
	EXPECT_TRUE(near3(box.size, size)) << "size";
}
} // namespace

// Holds one tree and one list that is already in use when a search starts. The tests rely on the
// list being back to its single entry before the next search, so they remove what a successful
// search added.
class SceneFind : public testing::Test
{
protected:
	// A(B(C, unnamed), D)
	Held tree{group("A", {group("B", {group("C", {}), group(nullptr, {})}), group("D", {})})};
	ZelList_ZelSceneObject ancestors = nullptr;
	void SetUp() override
	{
		ancestors = ZelListCreate_ZelSceneObject();
		// This reference belongs to the fixture and is given back in TearDown.
		ZelList_ZelSceneObject_retain(ancestors);
		// An entry that was there first shows that a search appends to the list without clearing
		// it, and that a failed search takes away only its own entries.
		ZelListAppendValue_ZelSceneObject(ancestors, named(ZelSceneObject_makeEmpty(), "before"));
	}
	void TearDown() override { ZelList_ZelSceneObject_release(ancestors); }
};

// The rows share one tree and one list. The chain runs from the root down and leaves out the
// object found: "C" gives A, B, while the root "A" adds nothing. "D" gives only A, so B, entered
// and left before it, must not stay on the list. "X" walks the whole tree and leaves the list as
// it was.
TEST_F(SceneFind, ByNameRecordsTheChainOfAncestors)
{
	const struct
	{
		const char *name; // nullptr: the first unnamed object
		bool found;
		std::vector<std::string> ancestors;
	} cases[] = {
		{"C", true, {"before", "A", "B"}},
		{"A", true, {"before"}},
		{"D", true, {"before", "A"}},
		{nullptr, true, {"before", "A", "B"}},
		{"X", false, {"before"}},
	};
	// The root's name serves as a probe for references. The tree holds one, and a list entry for A
	// adds a second: after "C" the list has three entries and the count is 2, after "A" it has one
	// entry and the count is 1.
	ZelText aName = tree.object.name;
	for (const auto &c : cases)
	{
		ZelSceneObject found = ZelSceneObject_makeEmpty();
		ZelText name = c.name ? ZelText_make(c.name) : nullptr;
		// Keeps the text alive for the whole row, since the failure messages read it too. In the
		// unnamed row both this call and the release get null.
		ZelRetain(name);
		EXPECT_EQ(c.found, ZelSceneObject_find(tree.object, name, ancestors, &found)) << str(name);
		EXPECT_EQ(c.ancestors, namesIn(ancestors)) << str(name);
		if (c.found)
		{
			EXPECT_TRUE(ZelText_areEqual(name, found.name)) << str(name);
			// Each object in the tree is a group, while found started as an empty object. For the
			// unnamed row this is the check that matters, because an empty object has a null name
			// as well.
			EXPECT_EQ(ZelSceneObjectSubType_Group, found.type);
		}
		// The list holds one reference on each ancestor it keeps.
		EXPECT_EQ(c.ancestors.size() > 1 ? 2 : 1, refs(aName)) << str(name);
		ZelRelease(name);
		// Cuts the list back to "before". This also drops the list's reference on A, so the next
		// row counts from 1 again.
		while (ZelListGetCount_ZelSceneObject(ancestors) > 1)
			ZelListRemoveLastValue_ZelSceneObject(ancestors);
	}

	ZelSceneObject found;
	ZelText c = ZelText_make("C");
	ZelRetain(c);
	// The list is optional: with null the object is still found and no ancestors are recorded.
	EXPECT_TRUE(ZelSceneObject_find(tree.object, c, nullptr, &found));
	EXPECT_STREQ("C", found.name);
	ZelRelease(c);
}

// Searching by type follows the same rules for the list as searching by name. The empty object
// ahead of the camera has to be passed over without leaving a trace in the chain.
TEST_F(SceneFind, ByKind)
{
	ZelSceneObject camera = named(ZelSceneObject_makeDefaultCamera(), "cam");
	Held scene(group("root", {group("g", {ZelSceneObject_makeEmpty(), camera})}));
	ZelSceneObject found;
	EXPECT_TRUE(ZelSceneObject_findWithType(scene.object, ZelSceneObjectSubType_PerspectiveCamera, ancestors, &found));
	EXPECT_STREQ("cam", found.name);
	EXPECT_EQ((std::vector<std::string>{"before", "root", "g"}), namesIn(ancestors));
	// Two removals take off "g" and "root", so the failing search below starts with "before"
	// alone.
	ZelListRemoveLastValue_ZelSceneObject(ancestors);
	ZelListRemoveLastValue_ZelSceneObject(ancestors);
	EXPECT_FALSE(ZelSceneObject_findWithType(scene.object, ZelSceneObjectSubType_SpotLight, ancestors, &found));
	EXPECT_EQ((std::vector<std::string>{"before"}), namesIn(ancestors));
}

TEST(SceneCamera, FirstMatchingCameraInWorldSpace)
{
	ZelSceneObject left = ZelSceneObject_makeStereoCamera(ZelText_make("stereo left eye"), translated(1, 0, 0), 60, 0.1,
														  10, 1, 0.1);
	// Stands before the named camera in the group, so that a null name and an empty name give
	// different answers below.
	ZelSceneObject unnamed = ZelSceneObject_makePerspectiveCamera(nullptr, translated(0, 0, 1), 90, 0.1f, 10);
	Held scene(group("root", {group("moved", {unnamed, left}, translated(0, 0, 5))}));

	ZelSceneObject found;
	ZelText leftName = ZelText_make("left");
	ZelRetain(leftName);
	// Asserted, not just expected, because found has no value until a search succeeds and the
	// lines below read it. "left" matches as a part of "stereo left eye".
	ASSERT_TRUE(ZelSceneObject_findCamera(scene.object, leftName, &found));
	ZelRelease(leftName);
	EXPECT_STREQ("stereo left eye", found.name);
	// The result carries the world transform in place of the camera's own: (1, 0, 0) moved by the
	// group's (0, 0, 5) gives (1, 0, 5).
	EXPECT_EQ(ZelTransformType_Quaternion, found.transform.type);
	EXPECT_TRUE(near3(found.transform.translation, ZelPoint3d_make(1, 0, 5)));

	ASSERT_TRUE(ZelSceneObject_findCamera(scene.object, nullptr, &found)); // the first camera, named or not
	EXPECT_EQ(nullptr, found.name);
	EXPECT_TRUE(near3(found.transform.translation, ZelPoint3d_make(0, 0, 6)));

	ZelText empty = ZelText_make("");
	ZelRetain(empty);
	ASSERT_TRUE(ZelSceneObject_findCamera(scene.object, empty, &found)); // every named camera
	// The unnamed camera comes first in the tree but is skipped here: an empty text matches any
	// name, yet a name must exist.
	EXPECT_STREQ("stereo left eye", found.name);
	ZelRelease(empty);

	ZelText none = ZelText_make("right");
	ZelRetain(none);
	EXPECT_FALSE(ZelSceneObject_findCamera(scene.object, none, &found));
	// Even the null name, which accepts any camera, finds nothing in a tree that has none.
	EXPECT_FALSE(ZelSceneObject_findCamera(ZelSceneObject_makeEmpty(), nullptr, &found));
	ZelRelease(none);
}

// Each test calls find once and then reads the four results. The two lists are kept alive by the
// fixture until TearDown, so lights read from them stay valid for the length of the test.
class SceneLights : public testing::Test
{
protected:
	ZelColor ambient = {};
	// No test expects a negative brightness, so a value that was not written would show up.
	float brightness = -1;
	ZelList_ZelSceneObject points = nullptr, spots = nullptr;
	void find(ZelSceneObject tree)
	{
		ZelSceneObject_findLights(tree, &ambient, &brightness, &points, &spots);
		// One reference on each list, matched by the releases in TearDown.
		ZelList_ZelSceneObject_retain(points);
		ZelList_ZelSceneObject_retain(spots);
	}
	void TearDown() override
	{
		ZelList_ZelSceneObject_release(points);
		ZelList_ZelSceneObject_release(spots);
	}
};

TEST_F(SceneLights, ATreeWithoutLightsGetsTheDefaultLighting)
{
	Held scene(group("root", {ZelSceneObject_makeDefaultCamera()}));
	find(scene.object);
	EXPECT_TRUE(ZelColor_areEqual(white, ambient));
	EXPECT_EQ(0.05f, brightness);
	EXPECT_EQ(0u, ZelListGetCount_ZelSceneObject(spots));
	ASSERT_EQ(3u, ZelListGetCount_ZelSceneObject(points));
	// In list order, and compared exactly. List positions start at 1 and the array at 0, hence the
	// i - 1 below.
	const struct
	{
		float brightness;
		ZelPoint3d position;
		float sharpness;
	} expected[] = {{0.7f, {-1, 1, 1}, 0.5f}, {0.2f, {0.5f, 0, 1}, 0}, {0.15f, {1, 0.75f, -0.5f}, 0}};
	for (uint64_t i = 1; i <= 3; ++i)
	{
		ZelSceneObject light = ZelListGetValue_ZelSceneObject(points, i);
		EXPECT_EQ(ZelSceneObjectSubType_PointLight, light.type);
		EXPECT_TRUE(ZelColor_areEqual(white, light.lightColor));
		EXPECT_EQ(5.f, light.lightRange);
		EXPECT_EQ(expected[i - 1].brightness, light.lightBrightness) << i;
		EXPECT_EQ(expected[i - 1].sharpness, light.lightSharpness) << i;
		EXPECT_TRUE(near3(light.transform.translation, expected[i - 1].position, 0)) << i;
		EXPECT_EQ(1, refs(light.name)); // held by the list alone
	}
}

TEST_F(SceneLights, LightsOfTheTreeInWorldSpace)
{
	// A light's children are not lights of the scene.
	ZelSceneObject spot = ZelSceneObject_makeSpotlight(white, 1, translated(0, 1, 0), 0.5f, 3, 1);
	// If the search went on below the spotlight, points would have two entries instead of one.
	spot.childObjects = listOf({ZelSceneObject_makePointLight(white, 1, ZelPoint3d_make(0, 0, 0), 1, 1)});
	// Half brightness tells this light from the one under the spotlight, which has brightness 1.
	ZelSceneObject point = ZelSceneObject_makePointLight(white, 0.5f, ZelPoint3d_make(1, 0, 0), 2, 0.5f);
	Held scene(group("root", {group("moved", {point, spot}, translated(0, 0, 5))}));
	find(scene.object);
	// Lights of the tree's own switch the default lighting off completely. Without an ambient
	// light among them, the ambient colour and brightness are zero.
	EXPECT_TRUE(ZelColor_areEqual(ZelColor{0, 0, 0, 0}, ambient));
	EXPECT_EQ(0.f, brightness);
	ASSERT_EQ(1u, ZelListGetCount_ZelSceneObject(points));
	ASSERT_EQ(1u, ZelListGetCount_ZelSceneObject(spots));
	ZelSceneObject foundPoint = ZelListGetValue_ZelSceneObject(points, 1);
	EXPECT_EQ(0.5f, foundPoint.lightBrightness);
	EXPECT_EQ(ZelTransformType_Quaternion, foundPoint.transform.type);
	EXPECT_TRUE(near3(foundPoint.transform.translation, ZelPoint3d_make(1, 0, 5)));
	EXPECT_TRUE(near3(ZelListGetValue_ZelSceneObject(spots, 1).transform.translation, ZelPoint3d_make(0, 1, 5)));
	EXPECT_EQ(2, refs(point.name)); // the tree's list and the found list
}

TEST_F(SceneLights, AmbientLightsAverageTheirColoursAndSumTheirBrightness)
{
	Held scene(group("root", {ZelSceneObject_makeAmbientLight(ZelColor{1, 0, 0, 1}, 0.3f),
							  group(nullptr, {ZelSceneObject_makeAmbientLight(ZelColor{0, 0, 1, 1}, 0.2f)})}));
	find(scene.object);
	EXPECT_FLOAT_EQ(0.5f, brightness);
	// A plain mean of red and blue, not weighted by brightness: weights of 0.3 and 0.2 would give
	// 0.6 red and 0.4 blue.
	EXPECT_TRUE(ZelColor_areEqual(ZelColor{0.5f, 0, 0.5f, 1}, ambient));
	// Ambient lights alone are enough to keep the three default point lights away.
	EXPECT_EQ(0u, ZelListGetCount_ZelSceneObject(points));
	EXPECT_EQ(0u, ZelListGetCount_ZelSceneObject(spots));
}

// An empty object counts only through what lies below it, at any type other than empty. A group
// counts by itself, even without children.
TEST(SceneQueries, PopulatedTrees)
{
	Held emptyHoldingGroup(ZelSceneObject_makeEmpty());
	emptyHoldingGroup.object.childObjects = listOf({ZelSceneObject_makeEmpty(), group(nullptr, {})});
	// The children are attached after Held took the object, so the list's reference is taken by
	// hand to match the release at the end of the scope.
	ZelList_ZelSceneObject_retain(emptyHoldingGroup.object.childObjects);
	Held emptyHoldingEmpty(ZelSceneObject_makeEmpty());
	emptyHoldingEmpty.object.childObjects = listOf({ZelSceneObject_makeEmpty()});
	ZelList_ZelSceneObject_retain(emptyHoldingEmpty.object.childObjects);

	EXPECT_FALSE(ZelSceneObject_isPopulated(ZelSceneObject_makeEmpty()));
	EXPECT_FALSE(ZelSceneObject_isPopulated(emptyHoldingEmpty.object));
	EXPECT_TRUE(ZelSceneObject_isPopulated(emptyHoldingGroup.object));
	EXPECT_TRUE(ZelSceneObject_isPopulated(ZelSceneObject_makeGroup(nullptr, ZelTransform_makeIdentity())));
	EXPECT_TRUE(ZelSceneObject_isPopulated(ZelSceneObject_makeAmbientLight(white, 1)));
}

TEST(SceneBounds, MeshesUnderTheirWorldMatrices)
{
	ZelShader color = ZelShader_makeUnlitColorShader(white);
	ZelShader circle = ZelShader_makeUnlitCircleShader(white, 1); // paints half the quad's side
	Held plain(quad(color, ZelPoint3d_make(1, 0, 0), 2, 1));
	expectBox(ZelSceneObject_bounds(plain.object), ZelPoint3d_make(1, 0, 0), ZelPoint3d_make(2, 1, 0));
	Held disc(quad(circle, ZelPoint3d_make(1, 0, 0), 2, 1));
	// Half of 2 by 1 around the same centre.
	expectBox(ZelSceneObject_bounds(disc.object), ZelPoint3d_make(1, 0, 0), ZelPoint3d_make(1, 0.5f, 0));

	// No mesh anywhere: the zero box. A real-size object: its world position alone.
	Held bare(group("g", {ZelSceneObject_makeDefaultCamera(), ZelSceneObject_makeText(nullptr, ZelFont{})}));
	expectBox(ZelSceneObject_bounds(bare.object), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0));
	// Its 5 by 5 size must not show in the box. Only the position is left: (1, 2, 3) moved by the
	// group's (1, 0, 0).
	ZelSceneObject real = quad(color, ZelPoint3d_make(1, 2, 3), 5, 5);
	real.isRealSize = true;
	Held realInGroup(group(nullptr, {real}, translated(1, 0, 0)));
	expectBox(ZelSceneObject_bounds(realInGroup.object), ZelPoint3d_make(2, 2, 3), ZelPoint3d_make(0, 0, 0));
	// Values no result would produce by chance. With no mesh in the tree, meshBounds returns false
	// and must leave the caller's box alone.
	ZelBox untouched = ZelBox_make(ZelPoint3d_make(7, 7, 7), ZelPoint3d_make(7, 7, 7));
	float identity[16];
	ZelTransform_getMatrix(ZelTransform_makeIdentity(), identity);
	EXPECT_FALSE(ZelSceneObject_meshBounds(bare.object, &untouched, identity));
	expectBox(untouched, ZelPoint3d_make(7, 7, 7), ZelPoint3d_make(7, 7, 7));

	// Children's boxes merge with the parent's in the parent's parent space: a group doubled and
	// moved by (10, 0, 0) holding quads at x = -1 and x = 1 (unit width) spans 8 to 12.
	ZelTransform doubled =
		ZelTransform_makeEuler(ZelPoint3d_make(10, 0, 0), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(2, 2, 2));
	Held pair(group(nullptr, {quad(color, ZelPoint3d_make(-1, 0, 0), 1, 1), quad(color, ZelPoint3d_make(1, 0, 0), 1, 1)},
					doubled));
	// The quads' centres land at x = 8 and x = 12, and each is 2 wide after doubling, so the outer
	// edges are at 7 and 13: centre 10, size 6.
	expectBox(ZelSceneObject_bounds(pair.object), ZelPoint3d_make(10, 0, 0), ZelPoint3d_make(6, 2, 0));

	// Order of the world matrix: the child's own transform first. A child translated by (1, 0, 0)
	// under a quarter turn about z sits at (0, 1, 0), not (1, 0, 0).
	ZelTransform turned =
		ZelTransform_makeEuler(ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, (float)M_PI / 2), ZelPoint3d_make(1, 1, 1));
	Held rotated(group(nullptr, {quad(color, ZelPoint3d_make(1, 0, 0), 2, 1)}, turned));
	// The quarter turn also swaps the sides: 2 wide and 1 high becomes 1 wide and 2 high.
	expectBox(ZelSceneObject_bounds(rotated.object), ZelPoint3d_make(0, 1, 0), ZelPoint3d_make(1, 2, 0));
}

TEST(SceneBounds, CenterAndNormalizeChangeTheRootTransform)
{
	ZelShader color = ZelShader_makeUnlitColorShader(white);
	Held centred(quad(color, ZelPoint3d_make(3, 0, 0), 1, 1));
	ZelSceneObject_center(&centred.object);
	EXPECT_TRUE(near3(centred.object.transform.translation, ZelPoint3d_make(0, 0, 0)));

	// A child off-centre: the root moves by the tree's centre.
	Held offset(group(nullptr, {quad(color, ZelPoint3d_make(2, 1, 0), 1, 1)}, translated(1, 0, 0)));
	ZelSceneObject_center(&offset.object);
	// The tree's centre is (2, 1, 0) + (1, 0, 0) = (3, 1, 0). Taking it from the root's (1, 0, 0)
	// gives (-2, -1, 0); the child's own transform is not touched.
	EXPECT_TRUE(near3(offset.object.transform.translation, ZelPoint3d_make(-2, -1, 0)));
	expectBox(ZelSceneObject_bounds(offset.object), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(1, 1, 0));

	ZelTransform box =
		ZelTransform_makeEuler(ZelPoint3d_make(4, 2, 0), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(2, 1, 0.5f));
	Held cube(ZelSceneObject_makeCube1(color, box));
	expectBox(ZelSceneObject_bounds(cube.object), ZelPoint3d_make(4, 2, 0), ZelPoint3d_make(2, 1, 0.5f));
	ZelSceneObject_normalize(&cube.object);
	// The longest side, 2, becomes 1, so scale and translation are both halved. Normalizing does
	// not centre: the cube moves from (4, 2, 0) to (2, 1, 0), not to the origin.
	EXPECT_TRUE(near3(cube.object.transform.scale, ZelPoint3d_make(1, 0.5f, 0.25f), 0));
	EXPECT_TRUE(near3(cube.object.transform.translation, ZelPoint3d_make(2, 1, 0), 0));

	// Without a mesh the box has no size to divide by and no centre to move to, so both calls must
	// leave the root's transform as it is.
	Held nothing(group(nullptr, {ZelSceneObject_makeDefaultCamera()}, translated(3, 0, 0)));
	ZelSceneObject_normalize(&nothing.object);
	ZelSceneObject_center(&nothing.object);
	EXPECT_TRUE(near3(nothing.object.transform.translation, ZelPoint3d_make(3, 0, 0), 0));
	EXPECT_TRUE(near3(nothing.object.transform.scale, ZelPoint3d_make(1, 1, 1), 0));
}
