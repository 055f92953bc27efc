/* Scene objects as text: the exact JSON of every kind (only the keys the kind carries), reading it
 * back with each kind's maker (meshes and shaders only when their address is a live object), the
 * exact HTML summaries and the debugging dump. */
#include "tests/scene_object/scene_test.h"

#include <cstdio>
#include <string>

using namespace scenetest;

namespace
{
// Builds scene objects with their makers and compares the JSON, HTML summary or dump with the
// complete expected text, so an extra key or a changed order fails too. The reading tests go the
// other way: they make objects from text, check the fields that survive, and in several cases
// write the object again to compare the two texts. Meshes and shaders are written as memory
// addresses, so writing and reading back have to happen in one process while those objects are
// alive. The small helpers below turn results and pointers into strings for these comparisons.
const ZelColor white = {1, 1, 1, 1};

// The decimal form in which the JSON carries a mesh or shader address. The dump prints addresses
// differently; pointer() below covers that.
std::string address(const void *pointer)
{
	return std::to_string(reinterpret_cast<intptr_t>(pointer));
}

std::string json(ZelSceneObject o)
{
	return take(ZelSceneObject_getString(o));
}

std::string summary(ZelSceneObject o)
{
	return take(ZelSceneObject_getSummary(o));
}

// Formats with "%p" so that the expectation follows the C library's own style, including its text
// for a null pointer. A 64-bit address needs at most 18 characters, so the buffer is large enough.
std::string pointer(const void *p)
{
	char text[32];
	snprintf(text, sizeof text, "%p", p);
	return text;
}

// The font behind the expected texts of both the JSON and the summary tests. Changing a value here
// means changing "pointSize", "alignment" and the spacings there.
ZelFont sans()
{
	ZelFont font = ZelFont_make(ZelText_make("Sans"), 12, false, white, ZelHorizontalAlignment_Left, 1, 1);
	return font;
}

// How a summary shows opaque white: a coloured block with the hex value, then the four components
// with two decimals.
const std::string whiteSwatch =
	"<span style='background-color:#ffffff;'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</span> 1.00, 1.00, 1.00, 1.00";
} // namespace

TEST(SceneObjectJson, EachKindWritesOnlyItsKeys)
{
	// A transform that only moves is still written with its three parts. The short form "identity"
	// is for a transform that changes nothing.
	const std::string at123 = "{\"translation\":[1,2,3],\"eulerRotation\":[0,0,0],\"scale\":[1,1,1]}";
	ZelSceneObject unknown = ZelSceneObject_makeEmpty();
	// A type number with no kind of its own is written as "empty". The name is kept, but the
	// brightness set below must not show up, because the kind and not the field's value decides
	// which keys are written.
	unknown.type = 42;
	unknown.name = ZelText_make("x");
	unknown.lightBrightness = 3;
	Held heldUnknown(unknown);

	Held stereo(ZelSceneObject_makeStereoCamera(ZelText_make("eyes"), ZelTransform_makeIdentity(), 60, 0.5, 20, 3, 0.25));
	Held ortho(ZelSceneObject_makeOrthographicCamera(nullptr, ZelTransform_makeIdentity(), 4, 1, 9));
	// A fisheye camera's JSON has no distance keys, which matters when it is read back: see
	// CamerasReadBackTheirNumbers.
	Held fisheye(ZelSceneObject_makeFisheyeCamera(nullptr, ZelTransform_makeIdentity(), 180, 0.5, 0.75));
	// The expected 0.10000000149011612 is the float nearest to 0.1 written out as a double. The
	// fractions used for the other objects, such as 0.5 and 0.25, are exact in binary and so stay
	// short.
	Held camera(ZelSceneObject_makeDefaultCamera());
	// An ambient light has no place in space, so its expected text has no "transform" key at all.
	Held ambient(ZelSceneObject_makeAmbientLight(ZelColor{1, 0.5f, 0, 1}, 0.25f));
	Held point(ZelSceneObject_makePointLight(white, 0.5f, ZelPoint3d_make(1, 2, 3), 4, 0.5f));
	Held spot(ZelSceneObject_makeSpotlight(white, 0.5f, ZelTransform_makeIdentity(), 0.25f, 4, 0.5f));
	Held text(named(ZelSceneObject_makeText(ZelText_make("hi"), sans()), "label"));
	Held bare(ZelSceneObject_makeGroup(nullptr, ZelTransform_makeIdentity()));

	const struct
	{
		ZelSceneObject object;
		std::string json;
	} cases[] = {
		{ZelSceneObject_makeEmpty(), "{\"type\":\"empty\",\"transform\":\"identity\"}"},
		{unknown, "{\"type\":\"empty\",\"name\":\"x\",\"transform\":\"identity\"}"},
		{bare.object, "{\"type\":\"group\",\"isRealSize\":false,\"preservePhysicalSize\":false,\"transform\":\"identity\"}"},
		{camera.object, "{\"type\":\"camera-perspective\",\"cameraDistanceMin\":0.10000000149011612,\"cameraDistanceMax\":10,"
						"\"cameraFieldOfView\":90,\"name\":\"default camera\",\"transform\":{\"translation\":[0,0,1],"
						"\"eulerRotation\":[0,0,0],\"scale\":[1,1,1]}}"},
		{stereo.object, "{\"type\":\"camera-stereo\",\"cameraDistanceMin\":0.5,\"cameraDistanceMax\":20,\"cameraFieldOfView\":60,"
						"\"cameraConfocalDistance\":3,\"cameraIntraocularDistance\":0.25,\"name\":\"eyes\",\"transform\":\"identity\"}"},
		{ortho.object, "{\"type\":\"camera-orthographic\",\"cameraDistanceMin\":1,\"cameraDistanceMax\":9,\"cameraWidth\":4,"
					   "\"transform\":\"identity\"}"},
		{fisheye.object, "{\"type\":\"camera-fisheye\",\"cameraFieldOfView\":180,\"cameraVignetteWidth\":0.5,"
						 "\"cameraVignetteSharpness\":0.75,\"transform\":\"identity\"}"},
		{ambient.object, "{\"type\":\"light-ambient\",\"lightColor\":{\"r\":1,\"g\":0.5,\"b\":0,\"a\":1},\"lightBrightness\":0.25,"
						 "\"name\":\"Ambient Light\"}"},
		{point.object, "{\"type\":\"light-point\",\"lightColor\":{\"r\":1,\"g\":1,\"b\":1,\"a\":1},\"lightBrightness\":0.5,"
					   "\"lightRange\":4,\"lightSharpness\":0.5,\"name\":\"Point Light\",\"transform\":" + at123 + "}"},
		{spot.object, "{\"type\":\"light-spot\",\"lightColor\":{\"r\":1,\"g\":1,\"b\":1,\"a\":1},\"lightBrightness\":0.5,"
					  "\"lightRange\":4,\"lightSharpness\":0.5,\"lightCone\":0.25,\"name\":\"Spot Light\",\"transform\":\"identity\"}"},
		{text.object, "{\"type\":\"text\",\"text\":\"hi\",\"font\":{\"fontName\":\"Sans\",\"pointSize\":12,\"underline\":false,"
					  "\"color\":{\"r\":1,\"g\":1,\"b\":1,\"a\":1},\"alignment\":\"left\",\"characterSpacing\":1,"
					  "\"lineSpacing\":1},\"name\":\"label\",\"transform\":\"identity\"}"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(c.json, json(c.object));
}

TEST(SceneObjectJson, MeshObjectsWriteAddressesFlagsBlendModeAndChildren)
{
	ZelShader shader = ZelShader_makeUnlitColorShader(white);
	// The slash in the name is there to show that it is written escaped, as "\/".
	ZelSceneObject m = named(ZelSceneObject_make(ZelMesh_makeQuad(), shader, translated(1, 2, 3),
												 listOf({ZelSceneObject_makeEmpty()})),
							 "m/1");
	m.isRealSize = true;
	Held held(m);
	// The expected text is split where "blendMode" belongs, between the flags and the children.
	// With the default mode the key is left out, so the two halves join directly; with multiply it
	// goes in between.
	const std::string body = "{\"type\":\"mesh\",\"mesh\":{\"pointer\":" + address(m.mesh) + "},\"shader\":{\"pointer\":" +
							 address(shader) + "},\"isRealSize\":true,\"preservePhysicalSize\":false";
	const std::string tail = ",\"childObjects\":[{\"type\":\"empty\",\"transform\":\"identity\"}],\"name\":\"m\\/1\","
							 "\"transform\":{\"translation\":[1,2,3],\"eulerRotation\":[0,0,0],\"scale\":[1,1,1]}}";
	EXPECT_EQ(body + tail, json(held.object));
	held.object.blendMode = ZelBlendMode_Multiply;
	EXPECT_EQ(body + ",\"blendMode\":\"multiply\"" + tail, json(held.object));

	// Read back in this process: the same mesh, shader, flags, mode, name and children.
	Held back(ZelSceneObject_makeFromString(json(held.object).c_str()));
	// Equal text covers the flags, mode, name and children. The pointer checks below add that the
	// very same mesh and shader were found, not copies of them.
	EXPECT_EQ(json(held.object), json(back.object));
	EXPECT_EQ(m.mesh, back.object.mesh);
	EXPECT_EQ(shader, back.object.shader);
}

TEST(SceneObjectJson, ReadingUsesEachKindsMaker)
{
	// Each of these texts ends up as an empty object: no usable type, a type that isn't known,
	// text that isn't an object, or the empty type itself. "Group" shows that type names are
	// case-sensitive, and the last text shows that an empty object keeps neither name nor children
	// when read.
	for (const char *text : {"null", "{}", "{\"type\":\"nothing\"}", "{\"type\":null}", "{\"type\":\"Group\"}", "[1]",
							 "not json", "{\"type\":\"empty\",\"name\":\"e\",\"childObjects\":[{\"type\":\"group\"}]}"})
	{
		ZelSceneObject o = ZelSceneObject_makeFromString(text);
		EXPECT_EQ(ZelSceneObjectSubType_Empty, o.type) << text;
		EXPECT_EQ(nullptr, o.name) << text;
		EXPECT_EQ(nullptr, o.childObjects) << text;
	}

	Held g(ZelSceneObject_makeFromString("{\"type\":\"group\",\"name\":\"g\",\"shader\":{},\"childObjects\":[{\"type\":"
										 "\"text\",\"text\":\"t\",\"name\":\"dropped\"}]}"));
	EXPECT_EQ(ZelSceneObjectSubType_Group, g.object.type);
	// Reading a group drops the name and the shader although both keys are present. The child's
	// name is dropped in the same way, while its text is kept.
	EXPECT_EQ(nullptr, g.object.name);
	EXPECT_EQ(nullptr, g.object.shader);
	// An ASSERT, because the lines below access the first child; list positions start at 1.
	ASSERT_EQ(1u, ZelListGetCount_ZelSceneObject(g.object.childObjects));
	EXPECT_EQ(1, refs(child(g.object, 1).text)); // held by the list
	EXPECT_STREQ("t", child(g.object, 1).text);
	EXPECT_EQ(nullptr, child(g.object, 1).name);

	Held lamp(ZelSceneObject_makeFromString("{\"type\":\"light-point\",\"name\":\"lamp\",\"lightSharpness\":3,\"transform\":"
											"{\"translation\":[1,2,3],\"eulerRotation\":[1,0,0],\"scale\":[2,2,2]}}"));
	// A point light gets its fixed name whatever the text says, and the sharpness of 3 comes back
	// as 1. Of the transform only the translation is taken: the rotation reads as 0 and the scale
	// as 1.
	EXPECT_STREQ("Point Light", lamp.object.name);
	EXPECT_EQ(1.f, lamp.object.lightSharpness);
	EXPECT_TRUE(near3(lamp.object.transform.translation, ZelPoint3d_make(1, 2, 3), 0));
	EXPECT_TRUE(near3(lamp.object.transform.euler, ZelPoint3d_make(0, 0, 0), 0));
	EXPECT_TRUE(near3(lamp.object.transform.scale, ZelPoint3d_make(1, 1, 1), 0));

	// A mesh without a shader, or with one of no address, gets the default shader.
	std::string quad = "{\"pointer\":" + address(ZelMesh_makeQuad()) + "}";
	// The first text has a shader entry without an address, the second has no shader entry. The
	// comparison by pointer works because the default shader is one shared object.
	for (std::string text : {std::string("{\"type\":\"mesh\",\"shader\":{}}"), "{\"type\":\"mesh\",\"mesh\":" + quad + "}"})
		EXPECT_EQ(ZelShader_makeDefaultShader(), ZelSceneObject_makeFromString(text.c_str()).shader) << text;

	// Addresses that are no live object read as none.
	ZelSceneObject stale = ZelSceneObject_makeFromString(
		"{\"type\":\"mesh\",\"mesh\":{\"pointer\":4096},\"shader\":{\"pointer\":8192},\"blendMode\":\"screen\"}");
	EXPECT_EQ(ZelSceneObjectSubType_Mesh, stale.type);
	EXPECT_EQ(nullptr, stale.mesh);
	// Differs from the case above: an address that is given but matches no live shader yields
	// null, not the default shader.
	EXPECT_EQ(nullptr, stale.shader);
	EXPECT_EQ(ZelBlendMode_Screen, stale.blendMode);

	Held text(ZelSceneObject_makeFromString("{\"type\":\"text\",\"text\":\"hi\",\"name\":\"n\",\"transform\":{\"translation\":"
											"[0,1,0],\"eulerRotation\":[0,0,0],\"scale\":[1,1,1]}}"));
	EXPECT_STREQ("hi", text.object.text);
	// A text object writes its name but doesn't take it back when read, unlike the transform,
	// which survives.
	EXPECT_EQ(nullptr, text.object.name);
	EXPECT_FLOAT_EQ(1, text.object.transform.translation.y);
	ZelFont zeroFont = {};
	EXPECT_TRUE(ZelFont_areEqual(zeroFont, text.object.font)); // no "font": the all-zero font
}

TEST(SceneObjectJson, ReadingMakesNothingThatItDrops)
{
	ZelMesh_makeQuad(); // the shared parts exist before counting
	ZelShader_makeDefaultShader();
	std::string quad = "{\"pointer\":" + address(ZelMesh_makeQuad()) + "}";
	// The rows carry keys that their kind doesn't keep, such as a font on a group or children on a
	// spotlight. A part that was created for such a key and then forgotten would stay on the heap.
	for (std::string text :
		 {std::string("{\"type\":\"group\",\"name\":\"g\",\"text\":\"t\",\"font\":{\"fontName\":\"Sans\"}}"),
		  std::string("{\"type\":\"empty\",\"name\":\"e\",\"childObjects\":[{\"type\":\"group\",\"name\":\"x\"}]}"),
		  std::string("{\"type\":\"light-spot\",\"name\":\"lamp\",\"childObjects\":[{\"type\":\"empty\"}]}"),
		  std::string("{\"type\":\"text\",\"name\":\"n\",\"text\":\"t\",\"font\":{\"fontName\":\"Sans\"},"
					  "\"childObjects\":[]}"),
		  std::string("{\"type\":\"camera-perspective\",\"name\":\"c\",\"text\":\"t\",\"childObjects\":[]}"),
		  "{\"type\":\"mesh\",\"name\":\"m\",\"mesh\":" + quad + ",\"text\":\"t\",\"childObjects\":[{\"type\":\"mesh\"}]}"})
	{
		size_t before = heapLiveObjects();
		ZelSceneObject o = ZelSceneObject_makeFromString(text.c_str());
		// Retaining and then releasing frees what the object itself owns. Anything still counted
		// above `before` was made during reading but never attached to the object.
		ZelSceneObject_retain(o);
		ZelSceneObject_release(o);
		EXPECT_EQ(before, heapLiveObjects()) << text;
	}
}

TEST(SceneObjectJson, ValuesOfTheWrongKindReadAsDefaults)
{
	// These texts have known keys with values of the wrong JSON type, also inside a child list.
	// The test doesn't spell out each default; it requires that the result can be written, and
	// that reading and writing it once more gives the same text.
	for (const char *text :
		 {"{\"type\":\"mesh\",\"mesh\":\"x\",\"shader\":5,\"childObjects\":5,\"transform\":[],\"blendMode\":{}}",
		  "{\"type\":\"text\",\"text\":7,\"font\":\"x\",\"mesh\":[1],\"transform\":\"identity\"}",
		  "{\"type\":\"light-spot\",\"lightColor\":\"#fff\",\"lightCone\":\"wide\",\"transform\":{\"translation\":1}}",
		  "{\"type\":\"group\",\"childObjects\":[null,1,{\"type\":\"camera-stereo\",\"name\":[]}]}", "{\"type\":2}"})
	{
		ZelSceneObject o = ZelSceneObject_makeFromString(text);
		// Held from here until the release below, so that addresses in `written` still belong to
		// live objects when they are read back.
		ZelSceneObject_retain(o);
		std::string written = json(o);
		Held back(ZelSceneObject_makeFromString(written.c_str()));
		EXPECT_EQ(written, json(back.object)) << text;
		// Only shows that a summary can be made from such an object; the text isn't compared, and
		// the caller has to free it.
		free(ZelSceneObject_getSummary(o));
		ZelSceneObject_release(o);
	}
	ZelSceneObject odd = ZelSceneObject_makeFromString("{\"type\":\"mesh\",\"mesh\":\"x\",\"shader\":5,\"childObjects\":5}");
	EXPECT_EQ(nullptr, odd.mesh);
	// A plain number as "shader" counts as no address given, so the default shader is used. That
	// differs from {"pointer":8192} in the test above, which names an address and gives null.
	EXPECT_EQ(ZelShader_makeDefaultShader(), odd.shader); // not an object with an address
	EXPECT_EQ(0u, ZelListGetCount_ZelSceneObject(odd.childObjects));
	ZelSceneObject_retain(odd);
	ZelSceneObject_release(odd);
}

TEST(SceneObjectJson, CamerasReadBackTheirNumbers)
{
	// 0.3 has no exact binary form, so the exact comparison of cameraDistanceMin below shows that
	// enough digits are written to restore the same float.
	Held stereo(ZelSceneObject_makeStereoCamera(ZelText_make("s"), translated(0, 0, 2), 61, 0.3, 30, 4, 0.125));
	Held back(ZelSceneObject_makeFromString(json(stereo.object).c_str()));
	EXPECT_EQ(json(stereo.object), json(back.object));
	EXPECT_EQ(stereo.object.cameraIntraocularDistance, back.object.cameraIntraocularDistance);
	EXPECT_EQ(stereo.object.cameraDistanceMin, back.object.cameraDistanceMin);

	ZelSceneObject fisheye = ZelSceneObject_makeFisheyeCamera(nullptr, ZelTransform_makeIdentity(), 180, 0.5, 0.75);
	// These two values are not written for a fisheye camera, so they can't come back. The reader
	// ends up with 0 and 1000, the same range that the summary of a newly made fisheye camera
	// shows.
	fisheye.cameraDistanceMin = 5;
	fisheye.cameraDistanceMax = 6;
	ZelSceneObject fisheyeBack = ZelSceneObject_makeFromString(json(fisheye).c_str());
	EXPECT_EQ(0.f, fisheyeBack.cameraDistanceMin);
	EXPECT_EQ(1000.f, fisheyeBack.cameraDistanceMax);
	EXPECT_EQ(0.75f, fisheyeBack.cameraVignetteSharpness);
}

TEST(SceneObjectSummary, CamerasAndLights)
{
	Held camera(ZelSceneObject_makeDefaultCamera());
	// The summary shows rotation angles with their sign reversed, which turns zero into "-0".
	EXPECT_EQ("camera-perspective named \"default camera\"<br>at (0, 0, 1)<br>rotated (-0, -0, -0)<br>90° field of "
			  "view<br>shows objects between depth 0.1 and 10",
			  summary(camera.object));

	ZelTransform aimed = ZelTransform_makeFromTarget(ZelPoint3d_make(0, 0, 5), ZelPoint3d_make(1, 2, 3),
													 ZelPoint3d_make(0, 1, 0));
	// A transform made from a target is described by that target instead of by rotation angles.
	EXPECT_EQ("camera-orthographic named \"\"<br>at (0, 0, 5)<br>target (1, 2, 3)<br>4 unit width<br>shows objects "
			  "between depth 1 and 9",
			  summary(ZelSceneObject_makeOrthographicCamera(nullptr, aimed, 4, 1, 9)));
	ZelTransform turned =
		ZelTransform_makeEuler(ZelPoint3d_make(0, 0, 0), ZelPoint3d_make((float)M_PI / 2, 0, 0), ZelPoint3d_make(1, 1, 1));
	// The rotation of pi/2 about x is 90 degrees and appears as -90, because of the reversed sign.
	EXPECT_EQ("camera-stereo named \"\"<br>at (0, 0, 0)<br>rotated (-90, -0, -0)<br>60° field of view "
			  "(stereoscopic)<br>shows objects between depth 0.5 and 20",
			  summary(ZelSceneObject_makeStereoCamera(nullptr, turned, 60, 0.5, 20, 3, 0.25)));
	EXPECT_EQ("camera-fisheye named \"\"<br>at (0, 0, 0)<br>rotated (-0, -0, -0)<br>180° field of view "
			  "(fisheye)<br>shows objects between depth 0 and 1000",
			  summary(ZelSceneObject_makeFisheyeCamera(nullptr, ZelTransform_makeIdentity(), 180, 0.5, 0.75)));

	Held ambient(ZelSceneObject_makeAmbientLight(white, 0.25f));
	EXPECT_EQ("light-ambient<br>color " + whiteSwatch + "<br>brightness 0.25", summary(ambient.object));
	Held point(ZelSceneObject_makePointLight(white, 0.5f, ZelPoint3d_make(1, 2, 3), 4, 0.5f));
	EXPECT_EQ("light-point<br>color " + whiteSwatch + "<br>brightness 0.5<br>position (1, 2, 3)<br>range 4 units (0.5 "
			  "sharpness)",
			  summary(point.object));
	Held spot(ZelSceneObject_makeSpotlight(white, 0.5f, ZelTransform_makeIdentity(), 0.25f, 4, 0.5f));
	// The cone is stored in radians and shown in degrees: 0.25 * 180 / pi = 14.3239. With the
	// identity transform the spotlight points along the positive x axis.
	EXPECT_EQ("light-spot<br>color " + whiteSwatch + "<br>brightness 0.5<br>position (0, 0, 0)<br>range 4 units (0.5 "
			  "sharpness)<br>direction (1, 0, 0)<br>cone 14.3239°",
			  summary(spot.object));
}

TEST(SceneObjectSummary, TextsShowTheirFontAndPlace)
{
	const std::string font = "Sans 12pt<ul><li>color " + whiteSwatch +
							 "</li><li>left-aligned</li><li>character spacing: 1</li><li>line spacing: 1</li></ul>";
	ZelSceneObject text = ZelSceneObject_makeText(ZelText_make("hi"), sans());
	// The depth of 7 is expected to be missing from the summary, which gives only x and y for a
	// text.
	text.transform = translated(0.5f, -2, 7);
	Held held(text);
	EXPECT_EQ("\"hi\"<br>" + font + "at (0.5,-2)", summary(text));
	// A null text is shown as an empty pair of quotes, with the rest unchanged.
	text.text = nullptr;
	EXPECT_EQ("\"\"<br>" + font + "at (0.5,-2)", summary(text));
}

TEST(SceneObjectSummary, ObjectsCountTheirTreeAndListShadersInOrderOfUse)
{
	EXPECT_EQ("object named \"\"<br>0 vertices, 0 elements<br><br>identity transform (no change)<br><br>0 child objects",
			  summary(ZelSceneObject_makeEmpty()));

	ZelShader s = ZelShader_make("S");
	ZelSceneObject mesh = ZelSceneObject_make(ZelMesh_makeQuad(), s, ZelTransform_makeIdentity(), nullptr);
	// The same mesh object is in the group twice and counts twice: 2 * 4 vertices and 2 * 6
	// elements make the totals of 8 and 12. Its shader is listed once.
	Held pair(group(nullptr, {mesh, mesh}));
	EXPECT_EQ("object named \"\"<br>0 vertices, 0 elements<br><br>identity transform (no change)<br><br>2 child "
			  "objects<br>2 descendants<br><br>total, including descendants:<br>8 vertices, 12 elements<br><br>shaders:"
			  "<ul><li>S</li></ul>",
			  summary(pair.object));

	// The root's own mesh counts in its line and in the totals; names are listed once, first use first.
	ZelShader t = ZelShader_make("T");
	ZelSceneObject inner = ZelSceneObject_make(ZelMesh_makeCube(), t, ZelTransform_makeIdentity(), listOf({mesh}));
	// The totals add the root's quad, the cube and the inner quad: 4 + 24 + 4 = 32 vertices and 6
	// + 36 + 6 = 48 elements. T comes before S because the root and the cube use it before the
	// innermost mesh brings in S. There is one direct child but two descendants, so the two counts
	// can't be mixed up unnoticed.
	Held root(named(ZelSceneObject_make(ZelMesh_makeQuad(), t, ZelTransform_makeIdentity(), listOf({inner})), "root"));
	EXPECT_EQ("object named \"root\"<br>4 vertices, 6 elements<br><br>identity transform (no change)<br><br>1 child "
			  "object<br>2 descendants<br><br>total, including descendants:<br>32 vertices, 48 elements<br><br>shaders:"
			  "<ul><li>T</li><li>S</li></ul>",
			  summary(root.object));
}

TEST(SceneObjectSummary, DumpWritesOneLinePerObject)
{
	ZelShader s = ZelShader_make("S");
	ZelSceneObject mesh = ZelSceneObject_make(ZelMesh_makeQuad(), s, ZelTransform_makeIdentity(), nullptr);
	// The nested group makes a second level of indentation, and its child has neither mesh nor
	// shader, so the dump has to cope with both being null.
	Held pair(group(nullptr, {mesh, group(nullptr, {ZelSceneObject_make(nullptr, nullptr, ZelTransform_makeIdentity(), nullptr)})}));
	// The dump goes to standard error, so capturing has to start before the call; fetching the
	// text ends it.
	testing::internal::CaptureStderr();
	ZelSceneObject_dump(pair.object);
	std::string dumped = testing::internal::GetCapturedStderr();
	// One tab is added per level. A missing mesh counts as 0 vertices and 0 elements, and a
	// missing shader shows an empty name with the null address.
	EXPECT_EQ("group: \n\tmesh: 4 vertices, 6 elements, shader 'S' (" + pointer(s) + ")\n\tgroup: \n\t\tmesh: 0 vertices, "
			  "0 elements, shader '' (" + pointer(nullptr) + ")\n",
			  dumped);
}
