/* The list makers: one generic body, instantiated per item count and element type the composition
 * uses. The list retains what it holds (texts, layers, window properties), not the caller. */
#include "node/list_make.h"

#include "type/type.h"

namespace
{
template <typename List, typename T, typename... Items>
List makeList(List (*create)(void), [[maybe_unused]] void (*append)(List, T), Items... items)
{
	List list = create();
	(append(list, items), ...);
	return list;
}
}

#define ZEL_LIST_MAKE(count, T, parameters, ...)                                                 \
	extern "C" void zel_list_make_##count##_##T##__nodeEvent parameters                          \
	{                                                                                            \
		*list = makeList<ZelList_##T, T>(ZelListCreate_##T, ZelListAppendValue_##T, ##__VA_ARGS__); \
	}                                                                                            \
	ZEL_MODULE_DETAILS(zel_list_make_##count##_##T, "{}")

ZEL_LIST_MAKE(0, ZelReal, (ZelList_ZelReal * list))
ZEL_LIST_MAKE(0, ZelText, (ZelList_ZelText * list))
ZEL_LIST_MAKE(1, ZelReal, (ZelReal item1, ZelList_ZelReal *list), item1)
ZEL_LIST_MAKE(1, ZelText, (ZelText item1, ZelList_ZelText *list), item1)
ZEL_LIST_MAKE(1, ZelLayer, (ZelLayer item1, ZelList_ZelLayer *list), item1)
ZEL_LIST_MAKE(2, ZelWindowProperty,
			  (ZelWindowProperty item1, ZelWindowProperty item2, ZelList_ZelWindowProperty *list), item1, item2)
