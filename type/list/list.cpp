/* Every list instance of the table in instances.h: its record, its traits and its exported C names,
 * all forwarding to the one body in generic.h. */
#include "type/list/list.h"

#include "type/list/generic.h"
#include "type/type.h"

/* How an instance holds references on its elements (see instances.h). */
#define ZEL_LIST_REFERENCES_None(T)            \
	static void retain(T) {}                   \
	static void release(T) {}
// For element types that are themselves pointers to counted heap blocks, such as ZelText.
// ZEL_LIST_DEFINE picks this macro by pasting the table's second column onto ZEL_LIST_REFERENCES_,
// and the two functions become static members of the instance's traits. Choosing None for such a
// type would still compile, but the list would then hold elements without keeping them alive.
#define ZEL_LIST_REFERENCES_Heap(T)                    \
	static void retain(T value) { ZelRetain(value); }  \
	static void release(T value) { ZelRelease(value); }
// For element types with retain and release functions of their own: with T as ZelUrl this calls
// ZelUrl_retain and ZelUrl_release. Unlike the Heap form it does not require the element to be a
// single heap pointer. Both functions must be declared through type/list/list.h, or the instance
// does not compile.
#define ZEL_LIST_REFERENCES_Member(T)                      \
	static void retain(T value) { T##_retain(value); }     \
	static void release(T value) { T##_release(value); }

// Adds the comparisons to the traits of an Ordered instance, forwarding to the element type: for
// ZelInteger, ZelInteger_areEqual and ZelInteger_isLessThan. Sorting needs isLessThan to be a
// strict ordering, false for two equal elements.
#define ZEL_LIST_ORDER_Ordered(T)                                         \
	static bool areEqual(T a, T b) { return T##_areEqual(a, b); }        \
	static bool isLessThan(T a, T b) { return T##_isLessThan(a, b); }
// Expands to nothing but has to exist, since an undefined name would be left standing in the
// middle of the traits struct. The traits then lack both comparisons, which does not matter while
// nothing uses the zel::List functions that need them: members of a class template are compiled
// only on use.
#define ZEL_LIST_ORDER_Unordered(T)

// Kept apart from the traits half because these functions need T_List, which is defined only after
// the traits. Their C linkage comes from the earlier declarations in ZEL_LIST_DECLARE_Ordered; a
// parameter list that differs from those would define a separate C++ overload and leave the C name
// without a body.
#define ZEL_LIST_EXPORT_Ordered(T)                                                                   \
	void ZelListSort_##T(ZelList_##T list) { T##_List::sort(list); }                                \
	bool ZelList_##T##_areEqual(ZelList_##T a, ZelList_##T b) { return T##_List::areEqual(a, b); }  \
	bool ZelList_##T##_isLessThan(ZelList_##T a, ZelList_##T b) { return T##_List::isLessThan(a, b); }
// Must stay in step with ZEL_LIST_DECLARE_Unordered in the header, or a declared function would
// have no definition.
#define ZEL_LIST_EXPORT_Unordered(T)

// Defines one instance. ZelListDestroy_T is declared before the traits because they hold its
// address, while its body needs T_List, which is built from those same traits. The record stays
// outside the unnamed namespace because the public handle type points to it. Prepending is an
// insertion with index 0. In the seeded shuffle the lambda captures the pointer to the caller's
// state, not a copy of the three numbers, so the generator works on the caller's array. Each line
// of the macro but the last must end in a backslash, and a line comment inside would swallow the
// rest.
#define ZEL_LIST_DEFINE(T, refs, order)                                                                   \
	struct ZelList_##T##_struct                                                                           \
	{                                                                                                     \
		std::vector<T> items;                                                                             \
	};                                                                                                    \
	extern "C" void ZelListDestroy_##T(void *list);                                                       \
	namespace                                                                                             \
	{                                                                                                     \
	struct T##_ListTraits                                                                                 \
	{                                                                                                     \
		using Element = T;                                                                                \
		using Record = ZelList_##T##_struct;                                                              \
		static constexpr const char *source = "ZelList_" #T;                                              \
		static constexpr ZelDeallocateFunction destructor = ZelListDestroy_##T;                           \
		static T fromJson(json_object *js) { return T##_makeFromJson(js); }                               \
		static json_object *toJson(T value) { return T##_getJson(value); }                                \
		static char *summary(T value) { return T##_getSummary(value); }                                   \
		ZEL_LIST_REFERENCES_##refs(T) ZEL_LIST_ORDER_##order(T)                                           \
	};                                                                                                    \
	using T##_List = zel::List<T##_ListTraits>;                                                           \
	}                                                                                                     \
	extern "C" void ZelListDestroy_##T(void *list) { T##_List::destroy(list); }                           \
	ZelList_##T ZelListCreate_##T(void) { return T##_List::make("ZelListCreate_" #T, "l"); }              \
	ZelList_##T ZelListCreateWithCount_##T(uint64_t count, T value)                                       \
	{                                                                                                     \
		return T##_List::makeWithCount("ZelListCreateWithCount_" #T, count);                              \
	}                                                                                                     \
	ZelList_##T ZelListCopy_##T(ZelList_##T list) { return T##_List::copy("ZelListCopy_" #T, list); }     \
	uint64_t ZelListGetCount_##T(ZelList_##T list) { return T##_List::count(list); }                      \
	T ZelListGetValue_##T(ZelList_##T list, uint64_t index) { return T##_List::get(list, index); }        \
	T *ZelListGetData_##T(ZelList_##T list) { return T##_List::data(list); }                              \
	void ZelListAppendValue_##T(ZelList_##T list, T value) { T##_List::append(list, value); }             \
	void ZelListPrependValue_##T(ZelList_##T list, T value) { T##_List::insert(list, value, 0); }         \
	void ZelListInsertValue_##T(ZelList_##T list, T value, uint64_t index)                                \
	{                                                                                                     \
		T##_List::insert(list, value, index);                                                             \
	}                                                                                                     \
	void ZelListSetValue_##T(ZelList_##T list, T value, uint64_t index, bool grow)                        \
	{                                                                                                     \
		T##_List::set(list, value, index, grow);                                                          \
	}                                                                                                     \
	void ZelListExchangeValues_##T(ZelList_##T list, uint64_t index1, uint64_t index2)                    \
	{                                                                                                     \
		T##_List::exchange(list, index1, index2);                                                         \
	}                                                                                                     \
	void ZelListShuffle_##T(ZelList_##T list, double chaos) { T##_List::shuffle(list, chaos, ZelInteger_random); } \
	void ZelListShuffleWithState_##T(ZelList_##T list, double chaos, unsigned short state[3])             \
	{                                                                                                     \
		T##_List::shuffle(list, chaos, [state](ZelInteger low, ZelInteger high) {                         \
			return ZelInteger_randomWithState(state, low, high);                                          \
		});                                                                                               \
	}                                                                                                     \
	void ZelListReverse_##T(ZelList_##T list) { T##_List::reverse(list); }                                \
	ZelList_##T ZelListSubset_##T(ZelList_##T list, ZelInteger startIndex, ZelInteger itemCount)          \
	{                                                                                                     \
		return T##_List::subset("ZelListSubset_" #T, list, startIndex, itemCount);                        \
	}                                                                                                     \
	void ZelListRemoveFirstValue_##T(ZelList_##T list) { T##_List::removeFirst(list); }                   \
	void ZelListRemoveLastValue_##T(ZelList_##T list) { T##_List::removeLast(list); }                     \
	void ZelListRemoveAll_##T(ZelList_##T list) { T##_List::removeAll(list); }                            \
	void ZelListRemoveValue_##T(ZelList_##T list, uint64_t index) { T##_List::removeAt(list, index); }    \
	ZelList_##T ZelList_##T##_makeFromJson(json_object *js)                                               \
	{                                                                                                     \
		return T##_List::fromJson("ZelListCreate_" #T, js);                                               \
	}                                                                                                     \
	json_object *ZelList_##T##_getJson(ZelList_##T list) { return T##_List::toJson(list); }               \
	char *ZelList_##T##_getSummary(ZelList_##T list) { return T##_List::summary(list); }                  \
	ZEL_TYPE_STRING_MEMBERS(ZelList_##T)                                                                  \
	void ZelList_##T##_retain(ZelList_##T list) { ZelRetain(list); }                                      \
	void ZelList_##T##_release(ZelList_##T list) { ZelRelease(list); }                                    \
	ZEL_LIST_EXPORT_##order(T)                                                                            \
	ZEL_MODULE_DETAILS(ZelList_##T, "{ \"title\" : \"List of " #T " elements\", \"description\" : \"\", "  \
									"\"keywords\" : [ ], \"version\" : \"1.0.0\", \"dependencies\" : [ " \
									"\"ZelInteger\" ] }")

// The table line X(ZelText, Heap, Ordered) becomes the record ZelList_ZelText_struct, the traits
// ZelText_ListTraits with ZelRetain and ZelRelease, and the functions from ZelListCreate_ZelText
// to ZelListSort_ZelText. A new instance needs its line in the table and its element header in
// type/list/list.h, and the element type must supply _makeFromJson, _getJson and _getSummary
// besides what its two columns ask for.
ZEL_LIST_INSTANCES(ZEL_LIST_DEFINE)
