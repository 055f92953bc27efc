/* Meshes: the submesh and mesh records, their registry of live meshes, copies, bounds, boxes, the
 * destructor, and the type functions. Uploading and reading back are in mesh_upload.cpp. */
#include "type/mesh.h"
#include "type/mesh_internal.h"

#include "type/list/list.h"
#include "type/live_registry.h"
#include "type/text.h"
#include "type/type.h"

#include "platform/gl/ZelGlPool.h"
#include "platform/heap/ZelHeap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>

ZEL_MODULE_DETAILS(ZelMesh,
	"{ \"title\" : \"Mesh\", \"description\" : \"A 3D shape represented by a set of vertices with associated "
	"normals and other per-vertex data.\", \"keywords\" : [ \"mesh\", \"vertex\" ], \"version\" : \"1.0.0\", "
	"\"dependencies\" : [ \"ZelPoint2d\", \"ZelPoint3d\", \"ZelPoint4d\", \"ZelList_ZelPoint2d\", "
	"\"ZelList_ZelPoint3d\", \"ZelText\", \"ZelTransform\", \"ZelGlContext\", \"ZelGlPool\" ] }")

namespace
{
/* Addresses read from JSON are trusted only when they name a mesh that is still alive. */
zel::LiveRegistry &liveMeshes()
{
	static zel::LiveRegistry *live = new zel::LiveRegistry; // outlives every mesh, also those freed at exit
	return *live;
}

// The address under "pointer"; null when there is none.
const void *addressIn(json_object *js)
{
	json_object *value;
	// json_object_is_type answers false for a null js, so no JSON, JSON of another type and a
	// missing key all end in null.
	if (!json_object_is_type(js, json_type_object) || !json_object_object_get_ex(js, "pointer", &value))
		return nullptr;
	// Any number becomes an address here, so the result is only a key to look up in liveMeshes()
	// and must not be dereferenced before it is found there.
	return reinterpret_cast<void *>(static_cast<intptr_t>(json_object_get_int64(value)));
}

/* Never NULL, so that an array of no vertices still reads as present. */
ZelPoint4d *allocatePoints(uint32_t count)
{
	// malloc(0) may return null, so a count of 0 asks for room for one point. The contents are not
	// initialised.
	return static_cast<ZelPoint4d *>(malloc(std::max<size_t>(count, 1) * sizeof(ZelPoint4d)));
}

ZelPoint4d *copyOf(const ZelPoint4d *array, uint32_t count)
{
	// A null array means that the submesh lacks this attribute, and the copy must lack it too;
	// allocatePoints would make it look present.
	if (!array)
		return nullptr;
	ZelPoint4d *copy = allocatePoints(count);
	memcpy(copy, array, count * sizeof(ZelPoint4d));
	return copy;
}

// The common start of the submesh factories below. What is not set here is zero: free skips null
// arrays and the pool ignores buffer name 0, so a submesh can be destroyed however little of it
// was filled in.
ZelSubmesh submeshWith(uint32_t vertexCount, uint32_t elementCount, ZelMesh_ElementAssemblyMethod method)
{
	ZelSubmesh s{};
	s.vertexCount = vertexCount;
	s.elementCount = elementCount;
	s.elementAssemblyMethod = method;
	s.faceCullingMode = GL_BACK;
	return s;
}

// Builds a mesh of one submesh, numbering the points in list order: six points as individual
// triangles use elements 0 1 2 and 3 4 5. A count of 0 reads nothing from points and still gives a
// mesh, one without vertices. Both arrays made here pass to the mesh, whose destructor frees them.
template <typename Point>
ZelMesh makeFromPoints(uint64_t count, const Point *points, ZelMesh_ElementAssemblyMethod method,
					   double primitiveSize)
{
	// A submesh counts in 32 bits; more points than that are not drawn.
	uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, UINT32_MAX));
	ZelPoint4d *p = allocatePoints(n);
	auto *elements = static_cast<uint32_t *>(malloc(std::max<size_t>(n, 1) * sizeof(uint32_t)));
	for (uint32_t i = 0; i < n; ++i)
	{
		// Decided at compile time, because a plain if would have to compile the read of z for
		// ZelPoint2d as well.
		if constexpr (std::is_same_v<Point, ZelPoint3d>)
			p[i] = {points[i].x, points[i].y, points[i].z, 1};
		else
			p[i] = {points[i].x, points[i].y, 0, 1};
		elements[i] = i;
	}
	ZelSubmesh s = ZelSubmesh_makeFromBuffers(n, p, nullptr, nullptr, nullptr, nullptr, n, elements, method);
	// Has to come before the mesh is made, because the mesh stores its own copy of the submesh
	// struct.
	s.primitiveSize = primitiveSize;
	return ZelMesh_makeFromSingleSubmesh(s);
}
} // namespace

// The zeroed submeshes let ZelMesh_free run on a mesh that was never filled. Only the
// non-singleton registration names ZelMesh_free as the destructor.
ZelMesh zel::makeMesh(uint32_t submeshCount, bool singleton)
{
	ZelMesh m = static_cast<ZelMesh>(calloc(1, sizeof(ZelMeshRecord)));
	m->submeshCount = submeshCount;
	m->submeshes = static_cast<ZelSubmesh *>(calloc(submeshCount, sizeof(ZelSubmesh)));
	if (singleton)
		ZelRegisterSingletonF(m, __FILE__, __LINE__, __func__, "m");
	else
		ZelRegisterF(m, ZelMesh_free, __FILE__, __LINE__, __func__, "m");
	// Comes last, so that JSON can lead to the address only once the heap knows it and ZelRetain
	// can count it.
	liveMeshes().add(m);
	return m;
}

ZelMesh zel::makeMeshOf(const ZelSubmesh &submesh, bool singleton)
{
	ZelMesh m = makeMesh(1, singleton);
	// Copies the struct but not its arrays, which now belong to the mesh: the caller must not free
	// them or make a second mesh from the same submesh.
	m->submeshes[0] = submesh;
	// Buffers that come with the submesh (one made over GL buffers) are someone else's upload: the
	// mesh takes references of its own, which its destructor gives back.
	ZelGlPool_retain(submesh.glUpload.combinedBuffer);
	ZelGlPool_retain(submesh.glUpload.elementBuffer);
	ZelMesh_upload(m);
	return m;
}

// Gives room for every attribute, with contents undefined until the caller fills them.
extern "C" ZelSubmesh ZelSubmesh_make(uint32_t vertexCount, uint32_t elementCount)
{
	ZelSubmesh s = submeshWith(vertexCount, elementCount, ZelMesh_IndividualTriangles);
	for (ZelPoint4d **array : {&s.positions, &s.normals, &s.tangents, &s.bitangents, &s.textureCoordinates})
		*array = allocatePoints(vertexCount);
	s.elements = static_cast<uint32_t *>(malloc(std::max<size_t>(elementCount, 1) * sizeof(uint32_t)));
	return s;
}

// Takes over the arrays as they are, so they must come from malloc: ZelMesh_free passes them to
// free. Null marks an absent attribute.
extern "C" ZelSubmesh ZelSubmesh_makeFromBuffers(uint32_t vertexCount, ZelPoint4d *positions, ZelPoint4d *normals,
												 ZelPoint4d *tangents, ZelPoint4d *bitangents,
												 ZelPoint4d *textureCoordinates, uint32_t elementCount,
												 uint32_t *elements, ZelMesh_ElementAssemblyMethod elementAssemblyMethod)
{
	ZelSubmesh s = submeshWith(vertexCount, elementCount, elementAssemblyMethod);
	s.positions = positions;
	s.normals = normals;
	s.tangents = tangents;
	s.bitangents = bitangents;
	s.textureCoordinates = textureCoordinates;
	s.elements = elements;
	return s;
}

// Describes vertices that live in GL buffers and leaves the arrays null. The two sizes must be
// right, as ZelMesh_free hands them to the pool together with the buffer names. No reference is
// taken here; makeMeshOf does that.
extern "C" ZelSubmesh ZelSubmesh_makeGl(uint32_t vertexCount, uint32_t combinedBuffer, uint32_t combinedBufferSize,
										uint32_t combinedBufferStride, uint64_t normalOffset, uint64_t tangentOffset,
										uint64_t bitangentOffset, uint64_t textureCoordinateOffset,
										uint32_t elementCount, uint32_t elementBuffer, uint32_t elementBufferSize,
										ZelMesh_ElementAssemblyMethod elementAssemblyMethod)
{
	ZelSubmesh s = submeshWith(vertexCount, elementCount, elementAssemblyMethod);
	s.glUpload = {combinedBuffer, combinedBufferSize, combinedBufferStride, normalOffset, tangentOffset,
				  bitangentOffset, textureCoordinateOffset, elementBuffer, elementBufferSize};
	return s;
}

extern "C" ZelMesh ZelMesh_make(uint32_t submeshCount)
{
	return submeshCount ? zel::makeMesh(submeshCount, false) : nullptr;
}

extern "C" ZelMesh ZelMesh_makeFromSingleSubmesh(ZelSubmesh submesh)
{
	return zel::makeMeshOf(submesh, false);
}

// A null list reads as empty and gives a mesh without vertices, not null.
extern "C" ZelMesh ZelMesh_make_ZelPoint2d(ZelList_ZelPoint2d positions,
										   ZelMesh_ElementAssemblyMethod elementAssemblyMethod, double primitiveSize)
{
	return makeFromPoints(ZelListGetCount_ZelPoint2d(positions), ZelListGetData_ZelPoint2d(positions),
						  elementAssemblyMethod, primitiveSize);
}

extern "C" ZelMesh ZelMesh_make_ZelPoint3d(ZelList_ZelPoint3d positions,
										   ZelMesh_ElementAssemblyMethod elementAssemblyMethod, double primitiveSize)
{
	return makeFromPoints(ZelListGetCount_ZelPoint3d(positions), ZelListGetData_ZelPoint3d(positions),
						  elementAssemblyMethod, primitiveSize);
}

// Duplicates the arrays but shares the uploaded GL buffers, adding a reference to each for the
// copy's own destructor to give back.
extern "C" ZelMesh ZelMesh_copy(ZelMesh mesh)
{
	if (!mesh)
		return nullptr;
	ZelMesh copy = ZelMesh_make(mesh->submeshCount);
	// Also the way out for a mesh of 0 submeshes, for which ZelMesh_make returns null.
	if (!copy)
		return nullptr;
	for (uint32_t i = 0; i < mesh->submeshCount; ++i)
	{
		const ZelSubmesh &s = mesh->submeshes[i];
		ZelSubmesh &c = copy->submeshes[i];
		// Brings over the counts, settings and upload fields. The array pointers it copies as well
		// are replaced below, since both destructors would otherwise free the same memory.
		c = s;
		c.positions = copyOf(s.positions, s.vertexCount);
		c.normals = copyOf(s.normals, s.vertexCount);
		c.tangents = copyOf(s.tangents, s.vertexCount);
		c.bitangents = copyOf(s.bitangents, s.vertexCount);
		c.textureCoordinates = copyOf(s.textureCoordinates, s.vertexCount);
		if (s.elements)
		{
			c.elements = static_cast<uint32_t *>(malloc(std::max<size_t>(s.elementCount, 1) * sizeof(uint32_t)));
			memcpy(c.elements, s.elements, s.elementCount * sizeof(uint32_t));
		}
		ZelGlPool_retain(c.glUpload.combinedBuffer);
		ZelGlPool_retain(c.glUpload.elementBuffer);
	}
	return copy;
}

extern "C" void ZelMesh_free(void *pointer)
{
	ZelMesh mesh = static_cast<ZelMesh>(pointer);
	// Done first, so that no JSON lookup finds the address once its memory starts to go; a later
	// allocation may reuse it.
	liveMeshes().remove(mesh);
	for (uint32_t i = 0; i < mesh->submeshCount; ++i)
	{
		ZelSubmesh &s = mesh->submeshes[i];
		for (ZelPoint4d *array : {s.positions, s.normals, s.tangents, s.bitangents, s.textureCoordinates})
			free(array);
		free(s.elements);
		// The pool gives name 0 for 0 bytes and ignores it, so every buffer a submesh holds goes back,
		// the element buffer of a submesh without elements included.
		const ZelSubmeshGlUpload &g = s.glUpload;
		ZelGlPool_release(ZelGlPool_ArrayBuffer, g.combinedBufferSize, g.combinedBuffer);
		ZelGlPool_release(ZelGlPool_ElementArrayBuffer, g.elementBufferSize, g.elementBuffer);
	}
	free(mesh->submeshes);
	free(mesh);
}

// Looks at vertex counts only, so a submesh whose vertices live solely in GL buffers counts too.
extern "C" bool ZelMesh_isPopulated(ZelMesh mesh)
{
	if (!mesh)
		return false;
	for (uint32_t i = 0; i < mesh->submeshCount; ++i)
		if (mesh->submeshes[i].vertexCount)
			return true;
	return false;
}

// Transforms each vertex by the 16 floats of m and returns the centre and size of the axis-aligned
// box around them. With the identity, points (1,0,0) and (3,4,0) give centre (2,2,0) and size
// (2,4,0). A null mesh, or one without readable positions, gives the zero box.
extern "C" ZelBox ZelMesh_bounds(ZelMesh mesh, const float *m)
{
	bool seen = false;
	float minimum[3] = {0, 0, 0}, maximum[3] = {0, 0, 0};
	for (uint32_t i = 0; mesh && i < mesh->submeshCount; ++i)
	{
		ZelSubmesh *s = &mesh->submeshes[i];
		if (!s->vertexCount)
			continue;
		const ZelPoint4d *positions = zel::positionsOf(s);
		if (!positions)
			continue;
		for (uint32_t v = 0; v < s->vertexCount; ++v)
		{
			const ZelPoint4d &p = positions[v];
			// Column-major, w not used.
			const float t[3] = {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
								m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
								m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
			for (int a = 0; a < 3; ++a)
			{
				if (!seen || t[a] < minimum[a])
					minimum[a] = t[a];
				if (!seen || t[a] > maximum[a])
					maximum[a] = t[a];
			}
			// Set only after all three axes: the first vertex must replace the starting zeros in
			// x, y and z alike, or the box would wrongly stretch to 0 on some of them.
			seen = true;
		}
	}
	if (!seen)
		return ZelBox{};
	return ZelBox{{(float)((minimum[0] + maximum[0]) * 0.5), (float)((minimum[1] + maximum[1]) * 0.5),
				   (float)((minimum[2] + maximum[2]) * 0.5)},
				  {maximum[0] - minimum[0], maximum[1] - minimum[1], maximum[2] - minimum[2]}};
}

extern "C" ZelBox ZelBox_make(ZelPoint3d center, ZelPoint3d size)
{
	return ZelBox{center, size};
}

extern "C" ZelBox ZelBox_makeWithPoints(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax)
{
	return ZelBox{{(xMin + xMax) / 2, (yMin + yMax) / 2, (zMin + zMax) / 2}, {xMax - xMin, yMax - yMin, zMax - zMin}};
}

// Turns both boxes into ranges and takes the outer limits. In x, centre 0 size 2 and centre 3 size
// 2 span -1 to 1 and 2 to 4, so the result runs from -1 to 4: centre 1.5, size 5. A zero box is
// not treated as empty; it counts as a point at the origin.
extern "C" ZelBox ZelBox_encapsulate(ZelBox a, ZelBox b)
{
	auto lower = [](float center, float size) { return (double)center - (double)size / 2; };
	auto upper = [](float center, float size) { return (double)center + (double)size / 2; };
	return ZelBox_makeWithPoints(
		std::min(lower(a.center.x, a.size.x), lower(b.center.x, b.size.x)),
		std::max(upper(a.center.x, a.size.x), upper(b.center.x, b.size.x)),
		std::min(lower(a.center.y, a.size.y), lower(b.center.y, b.size.y)),
		std::max(upper(a.center.y, a.size.y), upper(b.center.y, b.size.y)),
		std::min(lower(a.center.z, a.size.z), lower(b.center.z, b.size.z)),
		std::max(upper(a.center.z, a.size.z), upper(b.center.z, b.size.z)));
}

// Writes the address, not the shape, and takes no reference: the JSON leads back to the mesh only
// while something else keeps it alive.
extern "C" json_object *ZelMesh_getJson(ZelMesh mesh)
{
	if (!mesh)
		return nullptr;
	json_object *js = json_object_new_object();
	json_object_object_add(js, "pointer", json_object_new_int64(reinterpret_cast<intptr_t>(mesh)));
	return js;
}

// Checks that the address is live but does not retain, so the caller needs another reference that
// keeps the mesh alive; without one, use retainMeshFromJson.
extern "C" ZelMesh ZelMesh_makeFromJson(json_object *js)
{
	const void *address = addressIn(js);
	return liveMeshes().contains(address) ? static_cast<ZelMesh>(const_cast<void *>(address)) : nullptr;
}

// Checks and retains under one lock of the registry, so the mesh cannot be destroyed between the
// two steps. The caller owes a release.
ZelMesh zel::retainMeshFromJson(json_object *js)
{
	return static_cast<ZelMesh>(liveMeshes().retain(addressIn(js)));
}

ZEL_TYPE_STRING_MEMBERS(ZelMesh)

extern "C" json_object *ZelMesh_getInterprocessJson(ZelMesh mesh)
{
	return ZelMesh_getJson(mesh);
}

extern "C" char *ZelMesh_getInterprocessString(ZelMesh mesh)
{
	return ZelJson_takePlainString(ZelMesh_getInterprocessJson(mesh));
}

// Lists at most 20 submeshes: a mesh of 25 shows the first 20 and then an item of three dots.
extern "C" char *ZelMesh_getSummary(ZelMesh mesh)
{
	if (!mesh || !mesh->submeshCount)
		return ZelText_format("(empty mesh)");
	const uint32_t shown = std::min<uint32_t>(mesh->submeshCount, 20);
	std::string summary = "Mesh containing: <ul>";
	for (uint32_t i = 0; i < shown; ++i)
	{
		char *one = ZelSubmesh_getSummary(mesh->submeshes[i]);
		summary += "<li>";
		summary += one;
		summary += "</li>";
		free(one);
	}
	summary += mesh->submeshCount > shown ? "<li>...</li></ul>" : "</ul>";
	// Passed as an argument and not as the format, so that a percent sign in the summary is
	// printed as it stands.
	return ZelText_format("%s", summary.c_str());
}

extern "C" void ZelMesh_retain(ZelMesh mesh)
{
	ZelRetain(mesh);
}

// The last release of a mesh registered with ZelMesh_free runs that destructor, which also frees
// the arrays and returns the GL buffers.
extern "C" void ZelMesh_release(ZelMesh mesh)
{
	ZelRelease(mesh);
}
