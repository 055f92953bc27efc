/* The software renderer keeps textures, surfaces and render targets (multisampled ones of the
 * window's size are made for every frame) in the heap, and photos are decoded there too: blocks
 * of megabytes, freed on whichever thread. glibc would keep them in the arena of that thread, one
 * of up to eight per core, long after use. Blocks of 256 KiB and more are mapped on their own
 * instead, so a free gives them back at once, and two arenas serve the smaller ones. Set when
 * this library loads, before the driver or any thread of ours allocates. */
#include <malloc.h>

namespace
{
__attribute__((constructor)) void mapLargeBlocksOnTheirOwn()
{
	mallopt(M_MMAP_THRESHOLD, 256 * 1024);
	mallopt(M_ARENA_MAX, 2);
}
} // namespace
