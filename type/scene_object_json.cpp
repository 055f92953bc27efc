/* Scene objects as text: the JSON form (meshes and shaders as addresses of live objects of this
 * process), the HTML summary with its tree statistics and shader names, and the debugging dump. */
#include "type/scene_object.h"

#include "type/boolean.h"
#include "type/list/list.h"
#include "type/type.h"

#include "platform/heap/ZelHeap.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
/* The JSON "type" keys, by kind. */
const char *const typeKeys[] = {
	"empty",
	"group",
	"mesh",
	"camera-perspective",
	"camera-stereo",
	"camera-orthographic",
	"camera-fisheye",
	"light-ambient",
	"light-point",
	"light-spot",
	"text",
};
// The position of a key in typeKeys is the value of its kind, because both lookups below convert
// between the two by index. A new kind needs its key at the matching place.
const int typeCount = sizeof typeKeys / sizeof *typeKeys;

// Searches the table in order and returns the matching index, so "mesh", at index 2, gives 2. A
// null or unknown key gives the empty kind, which readSceneObject turns into an empty object.
ZelSceneObjectSubType ZelSceneObject_typeFromCString(const char *key)
{
	if (key)
		for (int type = 0; type < typeCount; ++type)
			if (strcmp(key, typeKeys[type]) == 0)
				return type;
	return ZelSceneObjectSubType_Empty;
}

const char *ZelSceneObject_cStringForType(ZelSceneObjectSubType type)
{
	// The range test comes first because the kind indexes the table directly; a negative or too
	// large one is written as "empty".
	return type >= 0 && type < typeCount ? typeKeys[type] : typeKeys[ZelSceneObjectSubType_Empty];
}

/* Sets of kinds, as bits. */
constexpr unsigned kind(ZelSceneObjectSubType type)
{
	// Kind 2 gives 1 << 2 = 4. The shift is defined just for 0 to 31, so a kind from outside must
	// pass the range test in isKind first.
	return 1u << type;
}
constexpr unsigned visible = kind(ZelSceneObjectSubType_Group) | kind(ZelSceneObjectSubType_Mesh);
// The fisheye camera is left out, so its JSON carries no depth limits.
constexpr unsigned ranged = kind(ZelSceneObjectSubType_PerspectiveCamera) | kind(ZelSceneObjectSubType_StereoCamera) |
							kind(ZelSceneObjectSubType_OrthographicCamera);
// The orthographic camera is left out: it is described by a width in place of an angle.
constexpr unsigned angled = kind(ZelSceneObjectSubType_PerspectiveCamera) | kind(ZelSceneObjectSubType_StereoCamera) |
							kind(ZelSceneObjectSubType_FisheyeCamera);
constexpr unsigned cameras = ranged | angled;
constexpr unsigned positioned = kind(ZelSceneObjectSubType_PointLight) | kind(ZelSceneObjectSubType_SpotLight);
constexpr unsigned lights = kind(ZelSceneObjectSubType_AmbientLight) | positioned;
// With all bits set, isKind(type, everything) comes down to the range test alone, which is how
// ZelSceneObject_getJson recognizes an unknown kind.
constexpr unsigned everything = ~0u;

bool isKind(ZelSceneObjectSubType type, unsigned kinds)
{
	// The range is tested before kind() shifts, since shifting by a negative or oversized count is
	// undefined.
	return type >= 0 && type < typeCount && (kinds & kind(type));
}

/* The keys in the order they are written, with the kinds that carry them. A writer giving NULL
 * leaves its key out (a part that is null, a blend mode that is normal). */
struct Key
{
	const char *key;
	unsigned kinds;
	// The value returned is handed to json_object_object_add, which takes over its reference, so a
	// writer must give one that nobody else will release.
	json_object *(*write)(const ZelSceneObject &o);
};
// #field makes the JSON key from the member's own name: lightCone gives the key "lightCone" and
// reads o.lightCone. Renaming such a member therefore changes the format. The lambda captures
// nothing, which lets it convert to the plain function pointer in Key.
#define ZEL_FLOAT_KEY(field, kinds) {#field, kinds, [](const ZelSceneObject &o) { return ZelJson_newDouble(o.field); }}
// "mesh" has two rows, one for the visible kinds and one for text. Their kinds must stay disjoint,
// or the later row would replace the value written by the earlier one.
const Key keys[] = {
	{"mesh", visible, [](const ZelSceneObject &o) { return ZelMesh_getJson(o.mesh); }},
	{"shader", visible, [](const ZelSceneObject &o) { return ZelShader_getJson(o.shader); }},
	{"isRealSize", visible, [](const ZelSceneObject &o) { return json_object_new_boolean(o.isRealSize); }},
	{"preservePhysicalSize", visible,
	 [](const ZelSceneObject &o) { return json_object_new_boolean(o.preservePhysicalSize); }},
	{"blendMode", visible,
	 [](const ZelSceneObject &o) {
		 // The reader puts the normal mode back when the key is absent, so leaving it out loses
		 // nothing.
		 return o.blendMode == ZelBlendMode_Normal ? nullptr : ZelBlendMode_getJson(o.blendMode);
	 }},
	{"childObjects", visible,
	 [](const ZelSceneObject &o) { return o.childObjects ? ZelList_ZelSceneObject_getJson(o.childObjects) : nullptr; }},
	ZEL_FLOAT_KEY(cameraDistanceMin, ranged),
	ZEL_FLOAT_KEY(cameraDistanceMax, ranged),
	ZEL_FLOAT_KEY(cameraFieldOfView, angled),
	ZEL_FLOAT_KEY(cameraConfocalDistance, kind(ZelSceneObjectSubType_StereoCamera)),
	ZEL_FLOAT_KEY(cameraIntraocularDistance, kind(ZelSceneObjectSubType_StereoCamera)),
	ZEL_FLOAT_KEY(cameraWidth, kind(ZelSceneObjectSubType_OrthographicCamera)),
	ZEL_FLOAT_KEY(cameraVignetteWidth, kind(ZelSceneObjectSubType_FisheyeCamera)),
	ZEL_FLOAT_KEY(cameraVignetteSharpness, kind(ZelSceneObjectSubType_FisheyeCamera)),
	{"lightColor", lights, [](const ZelSceneObject &o) { return ZelColor_getJson(o.lightColor); }},
	ZEL_FLOAT_KEY(lightBrightness, lights),
	ZEL_FLOAT_KEY(lightRange, positioned),
	ZEL_FLOAT_KEY(lightSharpness, positioned),
	ZEL_FLOAT_KEY(lightCone, kind(ZelSceneObjectSubType_SpotLight)),
	{"text", kind(ZelSceneObjectSubType_Text), [](const ZelSceneObject &o) { return ZelText_getJson(o.text); }},
	{"font", kind(ZelSceneObjectSubType_Text), [](const ZelSceneObject &o) { return ZelFont_getJson(o.font); }},
	{"mesh", kind(ZelSceneObjectSubType_Text), [](const ZelSceneObject &o) { return ZelMesh_getJson(o.mesh); }},
	{"name", everything, [](const ZelSceneObject &o) { return ZelText_getJson(o.name); }},
	{"transform", everything & ~kind(ZelSceneObjectSubType_AmbientLight),
	 [](const ZelSceneObject &o) { return ZelTransform_getJson(o.transform); }},
};
#undef ZEL_FLOAT_KEY

/* The keys of one JSON object, each read only when the kind being made uses it, so that nothing is
 * made only to be dropped. */
struct Reader
{
	json_object *js;
	// The value is borrowed from js and must not be released by the caller. An absent key and a
	// JSON null both come back as a null pointer; has() tells them apart.
	json_object *get(const char *key) const
	{
		json_object *value = nullptr;
		json_object_object_get_ex(js, key, &value);
		return value;
	}
	// True also for a key that is present with a JSON null, in which case get() still returns null
	// and the type's own reader receives it.
	bool has(const char *key) const { return json_object_object_get_ex(js, key, nullptr); }
	// An absent key gives 0, because json_object_get_double returns 0 for a null object.
	float real(const char *key) const { return (float)json_object_get_double(get(key)); }
	bool boolean(const char *key) const { return has(key) && ZelBoolean_makeFromJson(get(key)) != 0; }
	// There is no has() test here: for an absent key ZelText_makeFromJson is given null and
	// decides the result.
	ZelText text(const char *key) const { return ZelText_makeFromJson(get(key)); }
	ZelTransform transform() const
	{
		return has("transform") ? ZelTransform_makeFromJson(get("transform")) : ZelTransform_makeIdentity();
	}
	ZelList_ZelSceneObject children() const
	{
		// The children go through the list's own reader, so the functions in AddressedMembers
		// serve just the object at the top.
		return has("childObjects") ? ZelList_ZelSceneObject_makeFromJson(get("childObjects")) : nullptr;
	}
	// Without the key all components are zero, the alpha included.
	ZelColor color() const { return has("lightColor") ? ZelColor_makeFromJson(get("lightColor")) : ZelColor{}; }
	ZelFont font() const { return has("font") ? ZelFont_makeFromJson(get("font")) : ZelFont{}; }
};

/* A malloc'd text freed at the end of its scope. */
using Owned = std::unique_ptr<char, decltype(&free)>;
// Takes over the text, which must come from malloc because free ends it. A null text is allowed:
// unique_ptr does not call its deleter for null.
Owned own(char *text)
{
	return Owned(text, free);
}
// Passing null to a %s conversion is undefined, so names and texts that may be null go through
// here before formatting.
const char *orEmpty(const char *text)
{
	return text ? text : "";
}

// Adds to the three counters without clearing them, so the first caller must set them to zero. The
// object's own vertices and elements are included, but it isn't counted as a descendant: a root
// with two children, one of which has three, gives 2 + 3 = 5.
void ZelSceneObject_getStatistics(ZelSceneObject object, uint64_t *descendants, uint64_t *totalVertices,
								  uint64_t *totalElements)
{
	uint64_t count = ZelListGetCount_ZelSceneObject(object.childObjects);
	*descendants += count;
	*totalVertices += ZelSceneObject_getVertexCount(object);
	*totalElements += ZelSceneObject_getElementCount(object);
	// List positions start at 1, so the loop runs up to and including count.
	for (uint64_t i = 1; i <= count; ++i)
		ZelSceneObject_getStatistics(ZelListGetValue_ZelSceneObject(object.childObjects, i), descendants,
									 totalVertices, totalElements);
}

/* The names of the tree's shaders in the order of first use; registered, not retained. */
ZelList_ZelText ZelSceneObject_findShaderNames(ZelSceneObject object)
{
	// A vector searched from the front keeps the order of first use, which a sorted set would
	// lose.
	std::vector<std::string> names;
	zelSceneObjectVisit(object, [&names](ZelSceneObject o) {
		if (!o.shader || !o.shader->name)
			return;
		// Names are compared by content, so different shaders sharing a name are listed once. The
		// return leaves just the visitor for this object, not the whole search.
		for (const std::string &name : names)
			if (name == o.shader->name)
				return;
		names.emplace_back(o.shader->name);
	});
	ZelList_ZelText list = ZelListCreate_ZelText();
	for (const std::string &name : names)
		ZelListAppendValue_ZelText(list, ZelText_make(name.c_str()));
	return list;
}

const char *plural(uint64_t count)
{
	// Zero takes the plural too: "0 child objects", "1 child object".
	return count == 1 ? "" : "s";
}

// Like the other summary writers, returns malloc'd text that passes to the caller. The font's
// summary is a temporary and is freed on return, after the format has copied it.
char *textSummary(const ZelSceneObject &o)
{
	Owned font = own(ZelFont_getSummary(o.font));
	return ZelText_format("\"%s\"<br>%sat (%g,%g)", orEmpty(o.text), font.get(), o.transform.translation.x,
						  o.transform.translation.y);
}

char *cameraSummary(const ZelSceneObject &o)
{
	Owned position = own(ZelPoint3d_getSummary(o.transform.translation));
	// Chooses both the numbers and the word before them. An Euler angle of 0.5236 radians is shown
	// as about -30 under "rotated"; any other transform shows its three floats unscaled under
	// "target".
	bool euler = o.transform.type == ZelTransformType_Euler;
	// Euler angles are shown negated, in degrees; other rotations by the first three floats of their
	// source (a targeted transform's target).
	Owned rotation =
		own(ZelPoint3d_getSummary(euler ? ZelPoint3d_multiply(o.transform.euler, -57.29578f) : o.transform.euler));
	// The orthographic camera has no angle, so its width takes the same place in the text; the
	// unit chosen below must follow the same split.
	float value = o.type == ZelSceneObjectSubType_OrthographicCamera ? o.cameraWidth : o.cameraFieldOfView;
	// The last branch can stand for the fisheye camera without a test because
	// ZelSceneObject_getSummary sends just the four camera kinds here.
	const char *unit = o.type == ZelSceneObjectSubType_PerspectiveCamera	? "° field of view"
					   : o.type == ZelSceneObjectSubType_StereoCamera		? "° field of view (stereoscopic)"
					   : o.type == ZelSceneObjectSubType_OrthographicCamera ? " unit width"
																			: "° field of view (fisheye)";
	return ZelText_format("%s named \"%s\"<br>at (%s)<br>%s (%s)<br>%g%s<br>shows objects between depth %g and %g",
						  ZelSceneObject_cStringForType(o.type), orEmpty(o.name), position.get(),
						  euler ? "rotated" : "target", rotation.get(), value, unit, o.cameraDistanceMin,
						  o.cameraDistanceMax);
}

char *lightSummary(const ZelSceneObject &o)
{
	Owned color = own(ZelColor_getShortSummary(o.lightColor));
	// Both parts start as empty strings so that the final format has text for each %s whatever the
	// kind. They are allocated with strdup because Owned will free them.
	Owned position = own(strdup(""));
	Owned direction = own(strdup(""));
	if (o.type != ZelSceneObjectSubType_AmbientLight)
	{
		Owned translation = own(ZelPoint3d_getSummary(o.transform.translation));
		position = own(ZelText_format("<br>position (%s)<br>range %g units (%g sharpness)", translation.get(),
									  o.lightRange, o.lightSharpness));
	}
	if (o.type == ZelSceneObjectSubType_SpotLight)
	{
		Owned pointing = own(ZelPoint3d_getSummary(ZelTransform_getDirection(o.transform)));
		// The cone is held in radians and shown in degrees: 0.7854 * 180 / pi is about 45.
		direction = own(ZelText_format("<br>direction (%s)<br>cone %g°", pointing.get(), o.lightCone * 180. / M_PI));
	}
	return ZelText_format("%s<br>color %s<br>brightness %g%s%s", ZelSceneObject_cStringForType(o.type), color.get(),
						  o.lightBrightness, position.get(), direction.get());
}

// Serves the kinds that are not text, camera or light: empty, group and mesh, and also values
// outside the table.
char *objectSummary(const ZelSceneObject &o)
{
	Owned transform = own(ZelTransform_getSummary(o.transform));
	uint64_t children = ZelListGetCount_ZelSceneObject(o.childObjects);

	// Stays empty for an object without children, whose totals would just repeat its own counts.
	Owned descendantsPart = own(strdup(""));
	if (children)
	{
		// These must start at zero because ZelSceneObject_getStatistics adds to them.
		uint64_t descendants = 0, vertices = 0, elements = 0;
		ZelSceneObject_getStatistics(o, &descendants, &vertices, &elements);
		descendantsPart = own(ZelText_format("<br>%" PRIu64 " descendant%s<br><br>total, including descendants:"
											 "<br>%" PRIu64 " vertices, %" PRIu64 " elements",
											 descendants, plural(descendants), vertices, elements));
	}

	ZelList_ZelText names = ZelSceneObject_findShaderNames(o);
	// The list arrives registered but not retained. It is held while its names are copied into
	// shadersPart and released after that, since the format below no longer needs it.
	ZelList_ZelText_retain(names);
	std::string shadersPart;
	// With no named shader in the tree, the heading and the list tags are left out as well.
	if (uint64_t count = ZelListGetCount_ZelText(names))
	{
		shadersPart = "<br><br>shaders:<ul>";
		for (uint64_t i = 1; i <= count; ++i)
			shadersPart += std::string("<li>") + ZelListGetValue_ZelText(names, i) + "</li>";
		shadersPart += "</ul>";
	}
	ZelList_ZelText_release(names);

	return ZelText_format("object named \"%s\"<br>%" PRIu64 " vertices, %" PRIu64 " elements<br><br>%s<br><br>%" PRIu64
						  " child object%s%s%s",
						  orEmpty(o.name), ZelSceneObject_getVertexCount(o), ZelSceneObject_getElementCount(o),
						  transform.get(), children, plural(children), descendantsPart.get(), shadersPart.c_str());
}

void ZelSceneObject_dump_internal(ZelSceneObject object, int depth)
{
	// One tab per level, with the root at depth 0, so the indentation shows the tree.
	fprintf(stderr, "%s%s: ", std::string(depth, '\t').c_str(), ZelSceneObject_cStringForType(object.type));
	if (object.type == ZelSceneObjectSubType_Mesh)
		fprintf(stderr, "%" PRIu64 " vertices, %" PRIu64 " elements, shader '%s' (%p)",
				ZelSceneObject_getVertexCount(object), ZelSceneObject_getElementCount(object),
				object.shader ? orEmpty(object.shader->name) : "", (void *)object.shader);
	// Ends the line for all kinds; the vertex and shader details above are added for meshes alone.
	fputc('\n', stderr);
	uint64_t count = ZelListGetCount_ZelSceneObject(object.childObjects);
	for (uint64_t i = 1; i <= count; ++i)
		ZelSceneObject_dump_internal(ZelListGetValue_ZelSceneObject(object.childObjects, i), depth + 1);
}
} // namespace

extern "C" {

// Returns a new JSON object whose reference belongs to the caller. "type" is added first, then the
// rows of keys that apply, in table order; children are nested through the list writer in that
// table.
json_object *ZelSceneObject_getJson(ZelSceneObject object)
{
	json_object *js = json_object_new_object();
	json_object_object_add(js, "type", json_object_new_string(ZelSceneObject_cStringForType(object.type)));
	// An unknown kind writes as the empty object does.
	ZelSceneObjectSubType type = isKind(object.type, everything) ? object.type : ZelSceneObjectSubType_Empty;
	for (const Key &key : keys)
		if (isKind(type, key.kinds))
			if (json_object *value = key.write(object))
				json_object_object_add(js, key.key, value);
	return js;
}

} // extern "C"

namespace
{
/* The members whose JSON names an object by address, and how they are read: the readers decide
 * whether they come retained. */
struct AddressedMembers
{
	// Called with null when the "mesh" key is absent.
	ZelMesh (*readMesh)(json_object *);
	ZelShader (*readShader)(json_object *);
	// Keeps what the reader returned, so that the caller of readSceneObject can drop that
	// reference later. Stays null for kinds that read no mesh.
	ZelMesh mesh = nullptr;
	ZelShader shader = nullptr;
};

// Builds the object with the maker for its kind and records the mesh and shader in members. It
// retains nothing itself, so ownership depends on the reader functions the caller chose.
ZelSceneObject readSceneObject(json_object *js, AddressedMembers &members)
{
	Reader in{js};
	// A missing "type" passes through as null at each step, ends as the empty kind and so reaches
	// the default case.
	ZelSceneObjectSubType type = ZelSceneObject_typeFromCString(json_object_get_string(in.get("type")));
	switch (type)
	{
	case ZelSceneObjectSubType_Group:
		return ZelSceneObject_makeGroup(in.children(), in.transform());
	case ZelSceneObjectSubType_Mesh:
	{
		members.mesh = members.readMesh(in.get("mesh"));
		members.shader = members.readShader(in.get("shader"));
		// The maker takes mesh, shader, transform and children; the remaining members are set one
		// by one afterwards and replace whatever it put there.
		ZelSceneObject o = ZelSceneObject_make(members.mesh, members.shader, in.transform(), in.children());
		o.isRealSize = in.boolean("isRealSize");
		o.preservePhysicalSize = in.boolean("preservePhysicalSize");
		o.blendMode =
			in.has("blendMode") ? ZelBlendMode_makeFromJson(in.get("blendMode")) : ZelBlendMode(ZelBlendMode_Normal);
		o.name = in.text("name");
		return o;
	}
	case ZelSceneObjectSubType_PerspectiveCamera:
		// The arguments may be evaluated in any order, which is harmless because Reader's lookups
		// change no state.
		return ZelSceneObject_makePerspectiveCamera(in.text("name"), in.transform(), in.real("cameraFieldOfView"),
													in.real("cameraDistanceMin"), in.real("cameraDistanceMax"));
	case ZelSceneObjectSubType_StereoCamera:
		return ZelSceneObject_makeStereoCamera(in.text("name"), in.transform(), in.real("cameraFieldOfView"),
											   in.real("cameraDistanceMin"), in.real("cameraDistanceMax"),
											   in.real("cameraConfocalDistance"),
											   in.real("cameraIntraocularDistance"));
	case ZelSceneObjectSubType_OrthographicCamera:
		return ZelSceneObject_makeOrthographicCamera(in.text("name"), in.transform(), in.real("cameraWidth"),
													 in.real("cameraDistanceMin"), in.real("cameraDistanceMax"));
	case ZelSceneObjectSubType_FisheyeCamera:
		return ZelSceneObject_makeFisheyeCamera(in.text("name"), in.transform(), in.real("cameraFieldOfView"),
												in.real("cameraVignetteWidth"), in.real("cameraVignetteSharpness"));
	case ZelSceneObjectSubType_AmbientLight:
		return ZelSceneObject_makeAmbientLight(in.color(), in.real("lightBrightness"));
	case ZelSceneObjectSubType_PointLight:
		// A point light shines without a direction, so just the translation of the transform is
		// used.
		return ZelSceneObject_makePointLight(in.color(), in.real("lightBrightness"), in.transform().translation,
											 in.real("lightRange"), in.real("lightSharpness"));
	case ZelSceneObjectSubType_SpotLight:
		// The cone comes before range and sharpness here, unlike in the key table. All three are
		// floats, so swapping them would still compile.
		return ZelSceneObject_makeSpotlight(in.color(), in.real("lightBrightness"), in.transform(),
											in.real("lightCone"), in.real("lightRange"), in.real("lightSharpness"));
	case ZelSceneObjectSubType_Text:
	{
		ZelSceneObject o = ZelSceneObject_makeText(in.text("text"), in.font());
		o.transform = in.transform();
		// The mesh is stored in both places: in the object for use, and in members so that a
		// retaining caller can release the reader's reference.
		o.mesh = members.mesh = members.readMesh(in.get("mesh"));
		return o;
	}
	default:
		return ZelSceneObject_makeEmpty();
	}
}
} // namespace

ZelSceneObject zel::retainSceneObjectFromJson(json_object *js)
{
	AddressedMembers members{zel::retainMeshFromJson, zel::retainShaderFromJson};
	// With these readers the mesh and shader arrive already holding a reference for this function.
	ZelSceneObject object = readSceneObject(js, members);
	// The whole is retained, so the mesh's and shader's own references from the read are never their last.
	ZelSceneObject_retain(object);
	// Must come after the retain above. In the other order a mesh referenced by nothing else could
	// be freed before the object holds it.
	ZelRelease(members.mesh);
	ZelRelease(members.shader);
	return object;
}

extern "C" {

ZelSceneObject ZelSceneObject_makeFromJson(json_object *js)
{
	// These readers do not retain, so nothing is released here and a caller that keeps the object
	// must retain it.
	AddressedMembers members{ZelMesh_makeFromJson, ZelShader_makeFromJson};
	return readSceneObject(js, members);
}

char *ZelSceneObject_getSummary(ZelSceneObject object)
{
	// Text, cameras and lights are disjoint sets, so the order of these tests does not matter;
	// whatever is left gets the general object summary.
	if (object.type == ZelSceneObjectSubType_Text)
		return textSummary(object);
	if (isKind(object.type, cameras))
		return cameraSummary(object);
	if (isKind(object.type, lights))
		return lightSummary(object);
	return objectSummary(object);
}

void ZelSceneObject_dump(ZelSceneObject object)
{
	ZelSceneObject_dump_internal(object, 0);
}

} // extern "C"

ZEL_TYPE_STRING_MEMBERS(ZelSceneObject)
