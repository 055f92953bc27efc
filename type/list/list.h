/* The typed lists ZelList_<T>: one set of operations per element type, declared for every instance
 * of the table in type/list/instances.h. Positions are 1-based; a null list reads as empty and is
 * left alone by every changing operation. */
#ifndef ZEL_TYPE_LIST_LIST_H
#define ZEL_TYPE_LIST_LIST_H

#include <stdbool.h>
#include <stdint.h>

#include <json-c/json.h>

#include "type/anchor.h"
#include "type/boolean.h"
#include "type/color.h"
#include "type/enumerations.h"
#include "type/image.h"
#include "type/image_color_depth.h"
#include "type/integer.h"
#include "type/layer.h"
#include "type/point.h"
#include "type/real.h"
#include "type/rss_item.h"
#include "type/scene_object.h"
#include "type/screen.h"
#include "type/text.h"
#include "type/time.h"
#include "type/time_unit.h"
#include "type/url.h"
#include "type/window_property.h"

#include "type/list/instances.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Must match ZEL_LIST_EXPORT_Ordered in list.cpp name for name and parameter for parameter. The
   sort returns nothing because it rearranges the given list itself. The two comparisons take whole
   lists, giving a list type the same pair of functions that the table asks of an Ordered element
   type. */
#define ZEL_LIST_DECLARE_Ordered(T)                        \
	void ZelListSort_##T(ZelList_##T list);                \
	bool ZelList_##T##_areEqual(ZelList_##T a, ZelList_##T b); \
	bool ZelList_##T##_isLessThan(ZelList_##T a, ZelList_##T b);
/* Left empty so that code which sorts or compares a list of, say, ZelImage meets an undeclared
   name where it is written, not a failure when linking. */
#define ZEL_LIST_DECLARE_Unordered(T)

/* What an instance offers whatever its columns say; refs is unused here, since how references are
   held concerns only the definitions. ZelListGetData gives a plain pointer, to be read together
   with ZelListGetCount. The elements sit in a std::vector, which may move them when it grows, so
   fetch the pointer again after changing the list. The 3 on state is not enforced by the language:
   the caller must see to it that three values are there. */
#define ZEL_LIST_DECLARE(T, refs, order)                                                          \
	ZelList_##T ZelListCreate_##T(void);                                                          \
	ZelList_##T ZelListCreateWithCount_##T(uint64_t count, T value);                              \
	ZelList_##T ZelListCopy_##T(ZelList_##T list);                                                \
	uint64_t ZelListGetCount_##T(ZelList_##T list);                                               \
	T ZelListGetValue_##T(ZelList_##T list, uint64_t index);                                      \
	T *ZelListGetData_##T(ZelList_##T list);                                                      \
	void ZelListAppendValue_##T(ZelList_##T list, T value);                                       \
	void ZelListPrependValue_##T(ZelList_##T list, T value);                                      \
	void ZelListInsertValue_##T(ZelList_##T list, T value, uint64_t index);                       \
	void ZelListSetValue_##T(ZelList_##T list, T value, uint64_t index, bool grow);               \
	void ZelListExchangeValues_##T(ZelList_##T list, uint64_t index1, uint64_t index2);           \
	void ZelListShuffle_##T(ZelList_##T list, double chaos);                                      \
	void ZelListShuffleWithState_##T(ZelList_##T list, double chaos, unsigned short state[3]);    \
	void ZelListReverse_##T(ZelList_##T list);                                                    \
	ZelList_##T ZelListSubset_##T(ZelList_##T list, ZelInteger startIndex, ZelInteger itemCount); \
	void ZelListRemoveFirstValue_##T(ZelList_##T list);                                           \
	void ZelListRemoveLastValue_##T(ZelList_##T list);                                            \
	void ZelListRemoveAll_##T(ZelList_##T list);                                                  \
	void ZelListRemoveValue_##T(ZelList_##T list, uint64_t index);                                \
	ZelList_##T ZelList_##T##_makeFromJson(json_object *js);                                      \
	json_object *ZelList_##T##_getJson(ZelList_##T list);                                         \
	char *ZelList_##T##_getSummary(ZelList_##T list);                                             \
	ZelList_##T ZelList_##T##_makeFromString(const char *jsonText);                               \
	char *ZelList_##T##_getString(ZelList_##T list);                                              \
	void ZelList_##T##_retain(ZelList_##T list);                                                  \
	void ZelList_##T##_release(ZelList_##T list);                                                 \
	extern char *ZelList_##T##__moduleDetails;                                                    \
	ZEL_LIST_DECLARE_##order(T)

/* Expanded inside the extern "C" block, which gives the definitions in list.cpp their C names, as
   they rely on these declarations for it. The element types must already be declared by the
   includes above, because the functions use T itself; the handles in instances.h need only its
   name. */
ZEL_LIST_INSTANCES(ZEL_LIST_DECLARE)

#ifdef __cplusplus
}
#endif

#endif
