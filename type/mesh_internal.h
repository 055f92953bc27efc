/* What the mesh modules share inside: making mesh records (ordinary or process-lifetime), and the
 * positions of a submesh, read back from GL when only its buffers exist. */
#ifndef ZEL_TYPE_MESH_INTERNAL_H
#define ZEL_TYPE_MESH_INTERNAL_H

#include "type/mesh.h"

namespace zel
{
/* A registered mesh of all-zero submeshes; a singleton is never freed. */
ZelMesh makeMesh(uint32_t submeshCount, bool singleton);
/* A registered mesh holding the submesh (and a reference on each GL buffer it comes with),
 * uploaded. */
ZelMesh makeMeshOf(const ZelSubmesh &submesh, bool singleton);
/* The submesh's positions, read back first when it has none in memory; NULL when there are none. */
const ZelPoint4d *positionsOf(ZelSubmesh *submesh);
} // namespace zel

#endif
