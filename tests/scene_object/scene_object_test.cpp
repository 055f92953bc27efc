/* Scene objects made, copied, walked and reference-counted: the makers' defaults, the cube's faces,
 * deep copies, visiting order, world matrices in apply (own transform, then the parent's) and the
 * children written back into their lists, and the heap references a tree holds. */
#include "tests/scene_object/scene_test.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

using namespace scenetest;

namespace
{
// Rounded to float once, because the cube's face angles are compared with a tolerance of 0.
const float pi = (float)M_PI;
const ZelColor white = {1, 1, 1, 1};

// Any maker that starts from an empty object inherits these values, so a new field that should
// start at zero belongs in these checks too.
void expectEmptyFields(const ZelSceneObject &o)
{
	EXPECT_EQ(ZelSceneObjectSubType_Empty, o.type);
	// The casts give pointers of different types one common type, which the braced list needs.
	for (const void *part : {(const void *)o.name, (const void *)o.mesh, (const void *)o.shader,
							 (const void *)o.childObjects, (const void *)o.text, (const void *)o.font.fontName})
		EXPECT_EQ(nullptr, part);
	EXPECT_FALSE(o.isRealSize);
	EXPECT_FALSE(o.preservePhysicalSize);
	EXPECT_EQ(ZelBlendMode_Normal, o.blendMode);
	EXPECT_TRUE(ZelTransform_isIdentity(o.transform));
	// Walks the float fields through pointers to members, so one check serves them all.
	for (float ZelSceneObject::*number :
		 {&ZelSceneObject::cameraFieldOfView, &ZelSceneObject::cameraWidth, &ZelSceneObject::cameraDistanceMin,
		  &ZelSceneObject::cameraDistanceMax, &ZelSceneObject::cameraConfocalDistance,
		  &ZelSceneObject::cameraIntraocularDistance, &ZelSceneObject::cameraVignetteWidth,
		  &ZelSceneObject::cameraVignetteSharpness, &ZelSceneObject::lightBrightness, &ZelSceneObject::lightRange,
		  &ZelSceneObject::lightCone, &ZelSceneObject::lightSharpness})
		EXPECT_EQ(0.f, o.*number);
	EXPECT_TRUE(ZelColor_areEqual(ZelColor{0, 0, 0, 0}, o.lightColor));
	ZelFont zero = {};
	// Compares the font as a whole, which reaches beyond the fontName pointer checked above.
	EXPECT_TRUE(ZelFont_areEqual(zero, o.font));
}
} // namespace

TEST(SceneObjectMakers, EmptyGroupAndMeshObjects)
{
	ZelSceneObject empty = ZelSceneObject_makeEmpty();
	expectEmptyFields(empty);
	ZelSceneObject_retain(empty); // nothing to count, nothing to fail
	ZelSceneObject_release(empty);

	Held g(ZelSceneObject_makeGroup(ZelListCreate_ZelSceneObject(), translated(1, 2, 3)));
	EXPECT_EQ(ZelSceneObjectSubType_Group, g.object.type);
	// The one reference is Held's; making the group with the list does not add another.
	EXPECT_EQ(1, refs(g.object.childObjects));
	EXPECT_FLOAT_EQ(2, g.object.transform.translation.y);

	ZelMesh quad = ZelMesh_makeQuad();
	ZelSceneObject withMesh = ZelSceneObject_make(quad, nullptr, ZelTransform_makeIdentity(), nullptr);
	EXPECT_EQ(ZelSceneObjectSubType_Mesh, withMesh.type);
	// The object stores the mesh pointer it was given and makes no copy.
	EXPECT_EQ(quad, withMesh.mesh);
	// A null shader is replaced by the default one only when there is a mesh to draw. The next
	// check shows that without a mesh it stays null.
	EXPECT_EQ(ZelShader_makeDefaultShader(), withMesh.shader);
	EXPECT_EQ(nullptr, ZelSceneObject_make(nullptr, nullptr, ZelTransform_makeIdentity(), nullptr).shader);

	ZelSceneObject text = ZelSceneObject_makeText(ZelText_make("hi"), ZelFont{});
	Held heldText(text);
	EXPECT_EQ(ZelSceneObjectSubType_Text, text.type);
	EXPECT_STREQ("hi", text.text);
	EXPECT_EQ(nullptr, text.mesh);
}

// Angles are given in degrees and stored in radians, and width and height become the x and y scale
// of a shared unit quad. Depth keeps scale 1.
TEST(SceneObjectMakers, QuadsStoreRadiansAndSizeAsScale)
{
	ZelShader shader = ZelShader_makeUnlitColorShader(white);
	Held held(ZelSceneObject_makeQuad(shader, ZelPoint3d_make(1, 2, 3), ZelPoint3d_make(0, 0, 90), 2, 0.5));
	const ZelSceneObject &q = held.object;
	EXPECT_EQ(ZelSceneObjectSubType_Mesh, q.type);
	// Comparing pointers works because the built-in meshes are shared: each call gives the same
	// one.
	EXPECT_EQ(ZelMesh_makeQuadWithoutNormals(), q.mesh);
	EXPECT_EQ(shader, q.shader);
	EXPECT_EQ(ZelTransformType_Euler, q.transform.type);
	EXPECT_EQ(0.f, q.transform.euler.x);
	EXPECT_EQ(90 * (float)(M_PI / 180), q.transform.euler.z); // the degree factor rounded to float first
	EXPECT_TRUE(near3(q.transform.scale, ZelPoint3d_make(2, 0.5f, 1), 0));
	EXPECT_TRUE(near3(q.transform.translation, ZelPoint3d_make(1, 2, 3), 0));

	// The variant with normals differs in its mesh. A null shader falls back to the default here
	// as well.
	ZelSceneObject lit =
		ZelSceneObject_makeQuadWithNormals(nullptr, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 1, 1);
	EXPECT_EQ(ZelMesh_makeQuad(), lit.mesh);
	EXPECT_EQ(ZelShader_makeDefaultShader(), lit.shader);
}

TEST(SceneObjectMakers, ImagesTakeTheirAspectRatio)
{
	// A missing image gives an empty object, which a caller can still put in a tree, not a quad
	// without a texture.
	EXPECT_EQ(ZelSceneObjectSubType_Empty,
			  ZelSceneObject_makeImage(nullptr, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 1, 1).type);
	EXPECT_EQ(ZelSceneObjectSubType_Empty,
			  ZelSceneObject_makeLitImage(nullptr, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 1, 1, white, 0.5)
				  .type);

	// Four bytes for each pixel, 200 wide and 100 high, so height is half of width.
	ZelImage image = gltest::makeBgra(std::vector<unsigned char>(200 * 100 * 4, 255), 200, 100);
	ASSERT_TRUE(image);
	{
		// The inner block ends the life of both objects before the test gives up its own reference
		// on the image.
		Held unlit(ZelSceneObject_makeImage(image, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 1, 0.5));
		EXPECT_EQ(ZelMesh_makeQuadWithoutNormals(), unlit.object.mesh);
		EXPECT_TRUE(near3(unlit.object.transform.scale, ZelPoint3d_make(1, 0.5f, 1), 0));
		EXPECT_STREQ("Image Shader (Unlit)", unlit.object.shader->name);
		EXPECT_EQ(image, ZelShader_getUniform_ZelImage(unlit.object.shader, "texture"));

		Held lit(ZelSceneObject_makeLitImage(image, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 3, 1, white,
											 0.5));
		EXPECT_EQ(ZelMesh_makeQuad(), lit.object.mesh);
		// The height follows from the width and the image: 3 * 100 / 200 = 1.5. For the unlit quad
		// above it is 1 * 100 / 200 = 0.5.
		EXPECT_TRUE(near3(lit.object.transform.scale, ZelPoint3d_make(3, 1.5f, 1), 0));
		EXPECT_STREQ("Image Shader (Lit)", lit.object.shader->name);
	}
	ZelImage_release(image);
}

TEST(SceneObjectMakers, CamerasKeepTheirNumbers)
{
	// The arguments are doubles and the fields are floats, so the expected values below are cast
	// in the same way. 60.1 as a double would not equal the stored number.
	ZelSceneObject stereo = ZelSceneObject_makeStereoCamera(nullptr, ZelTransform_makeIdentity(), 60.1, 0.2, 20, 3, 0.4);
	EXPECT_EQ(ZelSceneObjectSubType_StereoCamera, stereo.type);
	EXPECT_EQ((float)60.1, stereo.cameraFieldOfView);
	EXPECT_EQ((float)0.2, stereo.cameraDistanceMin);
	EXPECT_EQ(20.f, stereo.cameraDistanceMax);
	EXPECT_EQ(3.f, stereo.cameraConfocalDistance);
	EXPECT_EQ((float)0.4, stereo.cameraIntraocularDistance);

	ZelSceneObject ortho = ZelSceneObject_makeOrthographicCamera(nullptr, ZelTransform_makeIdentity(), 4, 1, 9);
	EXPECT_EQ(ZelSceneObjectSubType_OrthographicCamera, ortho.type);
	EXPECT_EQ(4.f, ortho.cameraWidth);
	// A field that does not belong to this kind of camera keeps the zero of the empty object.
	EXPECT_EQ(0.f, ortho.cameraFieldOfView);

	ZelSceneObject fisheye = ZelSceneObject_makeFisheyeCamera(nullptr, ZelTransform_makeIdentity(), 180, 0.1, 0.9);
	// The fisheye maker takes no distances and fills in 0 and 1000 itself.
	EXPECT_EQ(0.f, fisheye.cameraDistanceMin);
	EXPECT_EQ(1000.f, fisheye.cameraDistanceMax);
	EXPECT_EQ((float)0.9, fisheye.cameraVignetteSharpness);

	// Held because the default camera has a name of its own to release, unlike the unnamed cameras
	// above.
	Held camera(ZelSceneObject_makeDefaultCamera());
	const ZelSceneObject &c = camera.object;
	EXPECT_EQ(ZelSceneObjectSubType_PerspectiveCamera, c.type);
	EXPECT_STREQ("default camera", c.name);
	EXPECT_TRUE(near3(c.transform.translation, ZelPoint3d_make(0, 0, 1), 0));
	EXPECT_TRUE(near3(c.transform.euler, ZelPoint3d_make(0, 0, 0), 0));
	EXPECT_EQ(90.f, c.cameraFieldOfView);
	EXPECT_EQ(0.1f, c.cameraDistanceMin);
	EXPECT_EQ(10.f, c.cameraDistanceMax);
}

TEST(SceneObjectMakers, LightsAreNamedAndClampTheirSharpness)
{
	// Values beyond 0 to 1 are moved to the nearer end, and those inside or on the edge are kept.
	// Both kinds of light follow the same rule.
	const struct
	{
		float given, stored;
	} sharpness[] = {{2, 1}, {-1, 0}, {0.25f, 0.25f}, {0, 0}};
	for (const auto &s : sharpness)
	{
		Held point(ZelSceneObject_makePointLight(white, 0.5f, ZelPoint3d_make(1, 2, 3), 4, s.given));
		EXPECT_EQ(s.stored, point.object.lightSharpness) << s.given;
		Held spot(ZelSceneObject_makeSpotlight(white, 0.5f, ZelTransform_makeIdentity(), 0.3f, 4, s.given));
		EXPECT_EQ(s.stored, spot.object.lightSharpness) << s.given;
	}

	Held point(ZelSceneObject_makePointLight(white, 0.5f, ZelPoint3d_make(1, 2, 3), 4, 0.5f));
	const ZelSceneObject &p = point.object;
	EXPECT_EQ(ZelSceneObjectSubType_PointLight, p.type);
	EXPECT_STREQ("Point Light", p.name);
	// A point light takes a position only, so its rotation must be zero and its scale one.
	EXPECT_TRUE(near3(p.transform.translation, ZelPoint3d_make(1, 2, 3), 0));
	EXPECT_TRUE(near3(p.transform.euler, ZelPoint3d_make(0, 0, 0), 0));
	EXPECT_TRUE(near3(p.transform.scale, ZelPoint3d_make(1, 1, 1), 0));
	EXPECT_EQ(4.f, p.lightRange);

	Held spot(ZelSceneObject_makeSpotlight(white, 0.5f, translated(0, 1, 0), 0.3f, 4, 0.5f));
	EXPECT_STREQ("Spot Light", spot.object.name);
	EXPECT_EQ(0.3f, spot.object.lightCone);
	EXPECT_EQ(4.f, spot.object.lightRange);

	Held ambient(ZelSceneObject_makeAmbientLight(white, 0.25f));
	EXPECT_STREQ("Ambient Light", ambient.object.name);
	EXPECT_TRUE(ZelTransform_isIdentity(ambient.object.transform));
	EXPECT_EQ(0.25f, ambient.object.lightBrightness);
}

// The cube with one shader per side is a parent of type mesh that has no mesh itself; its six
// quads are children. The parent's transform places the whole cube, and the faces keep their
// places around the origin.
TEST(SceneObjectMakers, CubeHasSixUnnamedFacesAroundTheOrigin)
{
	ZelShader front = ZelShader_makeUnlitColorShader(white);
	Held cube(ZelSceneObject_makeCube(translated(5, 0, 0), front, nullptr, nullptr, nullptr, nullptr, nullptr));
	const ZelSceneObject &c = cube.object;
	EXPECT_EQ(ZelSceneObjectSubType_Mesh, c.type);
	EXPECT_EQ(nullptr, c.mesh);
	EXPECT_EQ(nullptr, c.shader);
	EXPECT_FLOAT_EQ(5, c.transform.translation.x);
	ASSERT_EQ(6u, ZelListGetCount_ZelSceneObject(c.childObjects));

	// In the order +z, -x, +x, -z, +y, -y, each face half a unit out. The rotation turns a quad
	// facing +z outwards: -pi / 2 about y points it to -x, and -pi / 2 about x points it to +y.
	const struct
	{
		ZelPoint3d translation, rotation;
	} faces[] = {
		{{0, 0, 0.5f}, {0, 0, 0}},	   {{-0.5f, 0, 0}, {0, -pi / 2, 0}}, {{0.5f, 0, 0}, {0, pi / 2, 0}},
		{{0, 0, -0.5f}, {0, pi, 0}}, {{0, 0.5f, 0}, {-pi / 2, 0, 0}}, {{0, -0.5f, 0}, {pi / 2, 0, 0}},
	};
	for (uint64_t i = 1; i <= 6; ++i)
	{
		ZelSceneObject face = child(c, i);
		EXPECT_EQ(nullptr, face.name) << i;
		EXPECT_EQ(ZelMesh_makeQuad(), face.mesh) << i;
		// Only the first face was given a shader; the five null ones fall back to the default.
		EXPECT_EQ(i == 1 ? front : ZelShader_makeDefaultShader(), face.shader) << i;
		EXPECT_TRUE(near3(face.transform.translation, faces[i - 1].translation, 0)) << i;
		EXPECT_TRUE(near3(face.transform.euler, faces[i - 1].rotation, 0)) << i;
	}

	// The variant with one shader is a single mesh without child faces. Six faces of 4 vertices
	// and 6 elements give the 24 and 36 below.
	ZelSceneObject one = ZelSceneObject_makeCube1(nullptr, ZelTransform_makeIdentity());
	EXPECT_EQ(ZelMesh_makeCube(), one.mesh);
	EXPECT_EQ(ZelShader_makeDefaultShader(), one.shader);
	EXPECT_EQ(24u, ZelSceneObject_getVertexCount(one));
	EXPECT_EQ(36u, ZelSceneObject_getElementCount(one));
	EXPECT_EQ(0u, ZelSceneObject_getVertexCount(c)); // children are not counted
	EXPECT_EQ(0u, ZelSceneObject_getElementCount(ZelSceneObject_makeEmpty()));
}

// A copy gets its own names, lists and mesh data, so changing one tree leaves the other alone.
// Shaders and uploaded GL buffers are shared between the two.
TEST(SceneObjectCopy, IsDeepForMeshesChildrenAndNames)
{
	ZelShader shader = ZelShader_makeUnlitColorShader(white);
	ZelSceneObject leaf = ZelSceneObject_make(ZelMesh_makeQuad(), shader, translated(1, 0, 0), nullptr);
	Held original(group("root", {leaf}));
	Held copied(ZelSceneObject_copy(original.object));
	const ZelSceneObject &c = copied.object;

	EXPECT_NE(original.object.name, c.name);
	EXPECT_STREQ("root", c.name);
	EXPECT_NE(original.object.childObjects, c.childObjects);
	ASSERT_EQ(1u, ZelListGetCount_ZelSceneObject(c.childObjects));

	ZelSceneObject copiedLeaf = child(c, 1);
	EXPECT_STREQ("", copiedLeaf.name); // an unnamed object's copy is named with the empty text
	EXPECT_EQ(shader, copiedLeaf.shader);
	EXPECT_EQ(2, refs(shader)); // held by both trees
	EXPECT_FLOAT_EQ(1, copiedLeaf.transform.translation.x);

	ZelMesh a = leaf.mesh, b = copiedLeaf.mesh;
	ASSERT_NE(a, b);
	ASSERT_EQ(a->submeshCount, b->submeshCount);
	const ZelSubmesh &sa = a->submeshes[0], &sb = b->submeshes[0];
	ASSERT_EQ(sa.vertexCount, sb.vertexCount);
	// Separate memory with the same content: the pointers differ while the bytes agree.
	EXPECT_NE(sa.positions, sb.positions);
	EXPECT_EQ(0, memcmp(sa.positions, sb.positions, sa.vertexCount * sizeof(ZelPoint4d)));
	EXPECT_EQ(0, memcmp(sa.normals, sb.normals, sa.vertexCount * sizeof(ZelPoint4d)));
	// Zero would mean no buffer, and two zeros would pass the comparison below without proving
	// that an upload is shared.
	EXPECT_NE(0u, sb.glUpload.combinedBuffer);
	EXPECT_EQ(sa.glUpload.combinedBuffer, sb.glUpload.combinedBuffer);
	EXPECT_EQ(sa.glUpload.elementBuffer, sb.glUpload.elementBuffer);

	// Null parts stay null in the copy; no empty list or mesh is made for them.
	ZelSceneObject nullChildren = ZelSceneObject_copy(ZelSceneObject_makeEmpty());
	Held heldNull(nullChildren);
	EXPECT_EQ(nullptr, nullChildren.childObjects);
	EXPECT_EQ(nullptr, nullChildren.mesh);
}

TEST(SceneObjectWalks, VisitGoesDepthFirstParentsBeforeChildren)
{
	Held tree(group("A", {group("B", {group("C", {})}), group("D", {group("E", {})})}));
	std::vector<std::string> order;
	// The visitor gets each object by value, so it can read the tree but not change its fields.
	// Each object here needs a name, since a std::string cannot be made from null.
	zelSceneObjectVisit(tree.object, [&order](ZelSceneObject o) { order.push_back(o.name); });
	EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D", "E"}), order);
}

TEST(SceneObjectWalks, ApplyPassesOwnTransformThenParents)
{
	// The parent doubles and rotates a quarter turn about z; its child sits one unit along x. With
	// the child's transform applied first the child lands at (0, 2) + the parent's (10, 0).
	ZelTransform parent =
		ZelTransform_makeEuler(ZelPoint3d_make(10, 0, 0), ZelPoint3d_make(0, 0, pi / 2), ZelPoint3d_make(2, 2, 2));
	Held tree(group("parent", {group("child", {group("grandchild", {}, translated(0, 0, 1))}, translated(1, 0, 0))},
					parent));
	std::vector<std::pair<std::string, ZelPoint3d>> seen;
	// Sending the origin through the world matrix gives the object's place in the world.
	zelSceneObjectApply(&tree.object, [&seen](ZelSceneObject *o, const float *world) {
		seen.push_back({o->name, ZelTransform_transformPoint(world, ZelPoint3d_make(0, 0, 0))});
	});
	ASSERT_EQ(3u, seen.size());
	EXPECT_EQ("parent", seen[0].first);
	EXPECT_TRUE(near3(seen[0].second, ZelPoint3d_make(10, 0, 0)));
	EXPECT_EQ("child", seen[1].first);
	// (1, 0, 0) is doubled to (2, 0, 0), turned to (0, 2, 0) and moved to (10, 2, 0). The
	// grandchild starts at (1, 0, 1) in the parent's space and ends at (10, 2, 2) in the same way.
	EXPECT_TRUE(near3(seen[1].second, ZelPoint3d_make(10, 2, 0)));
	EXPECT_EQ("grandchild", seen[2].first);
	EXPECT_TRUE(near3(seen[2].second, ZelPoint3d_make(10, 2, 2)));
}

// Lists hold children by value, so a change made to a child during the walk would be lost unless
// it is stored back in the list.
TEST(SceneObjectWalks, ApplyWritesChangedChildrenBackIntoTheSharedList)
{
	ZelSceneObject a = ZelSceneObject_make(ZelMesh_makeQuad(), nullptr, ZelTransform_makeIdentity(), nullptr);
	ZelSceneObject b = named(a, "b");
	Held g(group(nullptr, {a, b}));
	// Copying the struct copies the pointer to the list, not the children, so changes to the
	// children are visible through both.
	ZelSceneObject alias = g.object; // another holder of the same child list

	ZelSceneObject_setBlendMode(&g.object, ZelBlendMode_Multiply);
	EXPECT_EQ(ZelBlendMode_Multiply, g.object.blendMode);
	EXPECT_EQ(ZelBlendMode_Multiply, child(alias, 1).blendMode);
	EXPECT_EQ(ZelBlendMode_Multiply, child(alias, 2).blendMode);

	// A part the walk replaces is released by the list, the new one retained.
	ZelText oldName = child(g.object, 2).name;
	// Without this extra reference the old name would be freed when it is replaced, and its count
	// could no longer show who let go. The two are the list's and the test's.
	ZelRetain(oldName);
	ASSERT_EQ(2, refs(oldName));
	zelSceneObjectApply(&g.object, [](ZelSceneObject *o, const float *) {
		// The group and the first child have no name, and strcmp must not be given null.
		if (o->name && strcmp(o->name, "b") == 0)
			o->name = ZelText_make("renamed");
	});
	// Only the test's reference is left, so the list has let go of the old name.
	EXPECT_EQ(1, refs(oldName));
	ZelRelease(oldName);
	EXPECT_STREQ("renamed", child(alias, 2).name);
	EXPECT_EQ(1, refs(child(alias, 2).name));
}

TEST(SceneObjectWalks, FaceCullingReachesEverySubmeshInTheTree)
{
	// Culling is stored in the submesh, and the built-in meshes are shared by all their users, so
	// the test works on copies. The group "g" in the tree has no mesh and has to be passed over.
	ZelMesh own = ZelMesh_copy(ZelMesh_makeQuad());
	ZelMesh inChild = ZelMesh_copy(ZelMesh_makeCube());
	ZelSceneObject leaf = ZelSceneObject_make(inChild, nullptr, ZelTransform_makeIdentity(), nullptr);
	Held tree(ZelSceneObject_make(own, nullptr, ZelTransform_makeIdentity(), listOf({leaf, group("g", {})})));
	// Makes sure the starting mode is a different one, so the change below is a real one.
	ASSERT_EQ((uint32_t)GL_BACK, own->submeshes[0].faceCullingMode);
	ZelSceneObject_setFaceCullingMode(&tree.object, GL_FRONT);
	EXPECT_EQ((uint32_t)GL_FRONT, own->submeshes[0].faceCullingMode);
	EXPECT_EQ((uint32_t)GL_FRONT, inChild->submeshes[0].faceCullingMode);
	EXPECT_EQ((uint32_t)GL_BACK, ZelMesh_makeCube()->submeshes[0].faceCullingMode); // the copies were changed
}

// Follows the counts through a whole life: entering a list, a holder for the root, a second holder
// for one child, and the releases in turn. Retaining an object counts its own parts and its list,
// not the parts of its children.
TEST(SceneObjectReferences, TheHolderKeepsEveryPartAndTheListEveryChild)
{
	ZelShader shader = ZelShader_makeUnlitColorShader(white);
	// A copy, because a built-in mesh stays alive whatever is released and would not show the last
	// release.
	ZelMesh mesh = ZelMesh_copy(ZelMesh_makeQuad());
	ZelSceneObject leaf = named(ZelSceneObject_make(mesh, shader, ZelTransform_makeIdentity(), nullptr), "leaf");
	ZelFont font = {};
	font.fontName = ZelText_make("Sans");
	ZelSceneObject text = ZelSceneObject_makeText(ZelText_make("words"), font);
	ZelSceneObject root = named(ZelSceneObject_makeGroup(listOf({leaf, text}), ZelTransform_makeIdentity()), "root");

	// Entering the list took one reference on each child part.
	for (const void *part : {(const void *)leaf.name, (const void *)mesh, (const void *)shader, (const void *)text.text,
							 (const void *)font.fontName})
		EXPECT_EQ(1, refs(part));

	ZelSceneObject_retain(root);
	// The root's parts had no holder until now. The children's parts stay at one, held by the
	// list.
	EXPECT_EQ(1, refs(root.name));
	EXPECT_EQ(1, refs(root.childObjects));
	ZelSceneObject_retain(leaf); // a second holder of one child
	EXPECT_EQ(2, refs(mesh));

	ZelSceneObject_release(root); // the last release of the list releases its children
	// refs gives -1 for a part that has been freed. The name, the list and the text object's parts
	// had no other holder.
	EXPECT_EQ(-1, refs(root.name));
	EXPECT_EQ(-1, refs(root.childObjects));
	EXPECT_EQ(-1, refs(text.text));
	EXPECT_EQ(-1, refs(font.fontName));
	// The leaf's parts outlive the tree through the second holder and are freed by its release.
	EXPECT_EQ(1, refs(mesh));
	EXPECT_EQ(1, refs(shader));
	EXPECT_EQ(1, refs(leaf.name));
	ZelSceneObject_release(leaf);
	EXPECT_EQ(-1, refs(mesh));
	EXPECT_EQ(-1, refs(shader));

	// Built-in parts outlive every release.
	ZelSceneObject quad = ZelSceneObject_make(ZelMesh_makeQuad(), nullptr, ZelTransform_makeIdentity(), nullptr);
	ZelSceneObject_retain(quad);
	ZelSceneObject_release(quad);
	// One release more than there were retains; the shared mesh must still be usable afterwards.
	ZelSceneObject_release(quad);
	EXPECT_EQ(ZelMesh_makeQuad(), quad.mesh);
	EXPECT_EQ(4u, ZelSceneObject_getVertexCount(quad));
	EXPECT_EQ(6u, ZelSceneObject_getElementCount(quad));
}

TEST(SceneObjectReferences, ReleasingATreeAndItsCopyFreesEverything)
{
	ZelMesh_makeQuad(); // the shared parts exist before counting
	ZelShader_makeDefaultShader();
	// The starting point for the balance. Anything made for the first time later and kept for good
	// would look like a leak.
	size_t before = heapLiveObjects();
	{
		ZelFont font = {};
		font.fontName = ZelText_make("Sans");
		ZelSceneObject mesh = named(ZelSceneObject_make(ZelMesh_copy(ZelMesh_makeQuad()),
														ZelShader_makeUnlitColorShader(white), translated(1, 0, 0),
														nullptr),
									"leaf");
		Held tree(group("root", {mesh, ZelSceneObject_makeText(ZelText_make("t"), font),
								 group(nullptr, {ZelSceneObject_makeDefaultCamera(),
												 ZelSceneObject_makePointLight(white, 1, ZelPoint3d_make(0, 0, 0), 1, 1)})}));
		// Releasing both trees has to work although they share the shader and the GL buffers.
		Held copy(ZelSceneObject_copy(tree.object));
		// Writes each changed child back into the copy's lists, so a retain or release missing
		// from that step would upset the final count.
		ZelSceneObject_setBlendMode(&copy.object, ZelBlendMode_Screen);
		// Shows that the counter sees these objects; otherwise the equality at the end would prove
		// nothing.
		EXPECT_LT(before, heapLiveObjects());
	}
	// Both Held objects have gone at the end of the block, the copy before the tree.
	EXPECT_EQ(before, heapLiveObjects());
}
