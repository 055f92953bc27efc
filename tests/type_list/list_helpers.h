/* Small helpers for the list tests: owning handles and conversions between lists and vectors. */
#ifndef ZEL_TESTS_TYPE_LIST_HELPERS_H
#define ZEL_TESTS_TYPE_LIST_HELPERS_H

#include "type/list/list.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/* A list the test holds one reference on. */
template <typename L, void (*Release)(L)>
struct HeldList
{
	L list = nullptr;
	HeldList() = default;
	explicit HeldList(L l, void (*retain)(L)) : list(l) { retain(l); }
	HeldList(const HeldList &) = delete;
	HeldList &operator=(const HeldList &) = delete;
	~HeldList() { Release(list); }
	operator L() const { return list; }
};

using IntegerList = HeldList<ZelList_ZelInteger, ZelList_ZelInteger_release>;
using TextList = HeldList<ZelList_ZelText, ZelList_ZelText_release>;
using RealList = HeldList<ZelList_ZelReal, ZelList_ZelReal_release>;

/* A retained integer list, or a null one for std::nullopt. */
inline std::unique_ptr<IntegerList> integers(std::optional<std::vector<ZelInteger>> values)
{
	if (!values)
		return std::make_unique<IntegerList>();
	ZelList_ZelInteger l = ZelListCreate_ZelInteger();
	for (ZelInteger v : *values)
		ZelListAppendValue_ZelInteger(l, v);
	return std::make_unique<IntegerList>(l, ZelList_ZelInteger_retain);
}

inline std::vector<ZelInteger> values(ZelList_ZelInteger l)
{
	std::vector<ZelInteger> out;
	for (uint64_t i = 1; i <= ZelListGetCount_ZelInteger(l); ++i)
		out.push_back(ZelListGetValue_ZelInteger(l, i));
	return out;
}

/* Takes a malloc'd C string. */
inline std::string taken(char *text)
{
	std::string s = text ? text : "(null)";
	free(text);
	return s;
}

#endif
