/* The mesh type: reference-counted sets of submeshes whose vertex attributes stay in memory and are
 * uploaded once into pooled GL buffers (one interleaved vertex buffer and one element buffer per
 * submesh); the element-assembly methods, the four shared built-in meshes, and ZelBox bounds. */
#ifndef ZEL_TYPE_MESH_H
#define ZEL_TYPE_MESH_H

#include "type/point.h"
#include "type/list/instances.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t ZelMesh_ElementAssemblyMethod;
enum
{
	ZelMesh_IndividualTriangles = 0,
	ZelMesh_TriangleStrip = 1,
	ZelMesh_TriangleFan = 2,
	ZelMesh_IndividualLines = 3,
	ZelMesh_LineStrip = 4,
	ZelMesh_Points = 5,
};

/* The method's key text; another value gives "(unknown element assembly method)". */
const char *ZelMesh_cStringForElementAssemblyMethod(ZelMesh_ElementAssemblyMethod method);
/* The method with that key text; any other text (or NULL) gives ZelMesh_IndividualTriangles. */
ZelMesh_ElementAssemblyMethod ZelMesh_elementAssemblyMethodFromCString(const char *key);
/* The first method of its family: triangles, lines, or points (also for any other value). */
ZelMesh_ElementAssemblyMethod ZelMesh_getExpandedPrimitiveMode(ZelMesh_ElementAssemblyMethod method);

/* The GL buffers of an uploaded submesh. Offsets are bytes within one vertex; 0 means absent
 * (the position is always at 0). */
typedef struct
{
	uint32_t combinedBuffer; // interleaved vertices; 0 before upload
	uint32_t combinedBufferSize;
	uint32_t combinedBufferStride; // 0: derived by ZelSubmesh_getStride
	uint64_t normalOffset;
	uint64_t tangentOffset;
	uint64_t bitangentOffset;
	uint64_t textureCoordinateOffset;
	uint32_t elementBuffer; // 0 when there are no elements
	uint32_t elementBufferSize;
} ZelSubmeshGlUpload;

/* One drawable piece of a mesh. The arrays are malloc'd and belong to the mesh holding the
 * submesh; the GL buffers are references held in the buffer pool. */
typedef struct
{
	uint32_t vertexCount;
	ZelPoint4d *positions;          // w is 1 in every mesh the system makes
	ZelPoint4d *normals;            // or NULL
	ZelPoint4d *tangents;           // or NULL
	ZelPoint4d *bitangents;         // or NULL
	ZelPoint4d *textureCoordinates; // x = s, y = t; or NULL
	uint32_t elementCount;          // 0: the vertices are drawn in order
	uint32_t *elements;
	ZelMesh_ElementAssemblyMethod elementAssemblyMethod;
	double primitiveSize;     // line width and point size when drawn
	uint32_t faceCullingMode; // the face culled (GL_BACK from every maker); 0 culls none
	ZelSubmeshGlUpload glUpload;
} ZelSubmesh;

/* A heap object (reference-counted); NULL is no mesh. */
typedef struct ZelMeshRecord
{
	uint32_t submeshCount;
	ZelSubmesh *submeshes; // in drawing order
} *ZelMesh;

/* An axis-aligned box: it spans center ± size / 2. */
typedef struct
{
	ZelPoint3d center;
	ZelPoint3d size;
} ZelBox;

extern char *ZelMesh__moduleDetails;

/* Submesh records; none uploads anything. */
/* Every attribute array allocated for vertexCount vertices, elements for elementCount (contents
 * unset); individual triangles. */
ZelSubmesh ZelSubmesh_make(uint32_t vertexCount, uint32_t elementCount);
/* Takes over the given malloc'd arrays (any of the four optional ones may be NULL). */
ZelSubmesh ZelSubmesh_makeFromBuffers(uint32_t vertexCount, ZelPoint4d *positions, ZelPoint4d *normals,
									  ZelPoint4d *tangents, ZelPoint4d *bitangents, ZelPoint4d *textureCoordinates,
									  uint32_t elementCount, uint32_t *elements,
									  ZelMesh_ElementAssemblyMethod elementAssemblyMethod);
/* Describes existing pooled GL buffers only (every array NULL). A mesh that takes it holds a
 * reference of its own on both buffers. */
ZelSubmesh ZelSubmesh_makeGl(uint32_t vertexCount, uint32_t combinedBuffer, uint32_t combinedBufferSize,
							 uint32_t combinedBufferStride, uint64_t normalOffset, uint64_t tangentOffset,
							 uint64_t bitangentOffset, uint64_t textureCoordinateOffset, uint32_t elementCount,
							 uint32_t elementBuffer, uint32_t elementBufferSize,
							 ZelMesh_ElementAssemblyMethod elementAssemblyMethod);

/* Submesh queries. */
uint32_t ZelSubmesh_getGlMode(ZelSubmesh submesh);
/* Primitives drawn from the elements (or vertices), and the vertices they would need if each had
 * its own; 0 when there are too few for one primitive. */
uint64_t ZelSubmesh_getSplitPrimitiveCount(ZelSubmesh submesh);
uint64_t ZelSubmesh_getSplitVertexCount(ZelSubmesh submesh);
/* The count to draw, rounded down to whole primitives; logs a warning when it rounds. */
uint64_t ZelSubmesh_getCompleteElementCount(ZelSubmesh submesh);
/* Bytes from one vertex to the next in the combined buffer. */
uint32_t ZelSubmesh_getStride(ZelSubmesh submesh);
/* Malloc'd HTML text. */
char *ZelSubmesh_getSummary(ZelSubmesh submesh);
/* Fills in, from the GL combined buffer, each attribute array the submesh lacks (positions, and
 * the others the buffer holds); holds the GL semaphore for its GL work. */
void ZelSubmeshMesh_download(ZelSubmesh *submesh);

/* Meshes. Makers register the mesh and return it unretained. */
/* NULL for 0; otherwise all-zero submeshes, not uploaded. */
ZelMesh ZelMesh_make(uint32_t submeshCount);
/* A mesh of that one submesh, uploaded. */
ZelMesh ZelMesh_makeFromSingleSubmesh(ZelSubmesh submesh);
/* One submesh of the points (z 0, w 1) drawn in order with that method; uploaded. */
ZelMesh ZelMesh_make_ZelPoint2d(ZelList_ZelPoint2d positions, ZelMesh_ElementAssemblyMethod elementAssemblyMethod,
								double primitiveSize);
ZelMesh ZelMesh_make_ZelPoint3d(ZelList_ZelPoint3d positions, ZelMesh_ElementAssemblyMethod elementAssemblyMethod,
								double primitiveSize);
/* Uploads each submesh that has positions in memory and no GL buffer yet, holding the GL
 * semaphore for the whole GL sequence. */
void ZelMesh_upload(ZelMesh mesh);
/* New arrays, shared GL buffers (retained). */
ZelMesh ZelMesh_copy(ZelMesh mesh);
/* The box of the positions transformed by the column-major matrix; zero when there are none. */
ZelBox ZelMesh_bounds(ZelMesh mesh, const float *matrix);
bool ZelMesh_isPopulated(ZelMesh mesh);
/* The destructor the heap runs at the last release. */
void ZelMesh_free(void *mesh);

/* The built-in meshes: made once per process, shared, never destroyed. */
ZelMesh ZelMesh_makeQuad(void);
ZelMesh ZelMesh_makeQuadWithoutNormals(void);
ZelMesh ZelMesh_makeEquilateralTriangle(void);
ZelMesh ZelMesh_makeCube(void);

/* Type interface. The JSON form is {"pointer": address}, read back only for a live mesh of this
 * process; nothing is retained. */
ZelMesh ZelMesh_makeFromJson(json_object *js);
json_object *ZelMesh_getJson(ZelMesh mesh);
json_object *ZelMesh_getInterprocessJson(ZelMesh mesh);
char *ZelMesh_getSummary(ZelMesh mesh);
ZelMesh ZelMesh_makeFromString(const char *jsonText);
char *ZelMesh_getString(ZelMesh mesh);
char *ZelMesh_getInterprocessString(ZelMesh mesh);
void ZelMesh_retain(ZelMesh mesh);
void ZelMesh_release(ZelMesh mesh);

/* Boxes. */
ZelBox ZelBox_make(ZelPoint3d center, ZelPoint3d size);
ZelBox ZelBox_makeWithPoints(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
/* The smallest box holding both. */
ZelBox ZelBox_encapsulate(ZelBox a, ZelBox b);

#ifdef __cplusplus
}

namespace zel
{
/* The live mesh named by the JSON, retained while it cannot be destroyed; NULL for none. */
ZelMesh retainMeshFromJson(json_object *js);
} // namespace zel
#endif

#endif
