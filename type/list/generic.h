/* The one body of every typed-list operation, over a traits struct per instance that names the
 * element type, its list record and its element functions (JSON, summary, references, order).
 * Only list.cpp includes it; it emits the exported names from the instance table. */
#ifndef ZEL_TYPE_LIST_GENERIC_H
#define ZEL_TYPE_LIST_GENERIC_H

#include "platform/heap/ZelHeap.h"
#include "type/retained_json.h"

#include <json-c/json.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace zel
{
/* Traits provides: Element; Record (a struct holding `std::vector<Element> items`); source (the
 * module name the heap records); destructor; fromJson, toJson, summary, retain, release; and, for
 * ordered element types, areEqual and isLessThan. Elements are C values copied bitwise: moving one
 * inside a list takes no reference, entering and leaving the list does. */
template <typename Traits>
struct List
{
	using T = typename Traits::Element;
	using Record = typename Traits::Record;

	static constexpr uint64_t summaryItemLimit = 20;
	static constexpr uint64_t summaryByteLimit = 400;

	/* False, with the list as it was, when memory cannot hold `count` elements: no exception
	 * leaves a C function. */
	static bool tryToResize(std::vector<T> &items, uint64_t count)
	{
		try
		{
			items.resize(count);
			return true;
		}
		catch (const std::bad_alloc &)
		{
			return false;
		}
	}

	static Record *make(const char *function, const char *variable)
	{
		Record *list = new Record;
		ZelRegisterF(list, Traits::destructor, Traits::source, __LINE__, function, variable);
		return list;
	}

	static void destroy(void *pointer)
	{
		Record *list = static_cast<Record *>(pointer);
		removeAll(list);
		delete list;
	}

	static Record *makeWithCount(const char *function, uint64_t count)
	{
		Record *list = make(function, "l");
		// The caller fills every element in place and retains what it stores, so these are zero
		// elements, never counted. A count no allocation can hold gives an empty list.
		if (count <= list->items.max_size())
			tryToResize(list->items, count);
		return list;
	}

	static Record *copy(const char *function, const Record *list)
	{
		if (!list)
			return nullptr;
		Record *copied = make(function, "newList");
		copied->items = list->items;
		for (T value : copied->items)
			Traits::retain(value);
		return copied;
	}

	static uint64_t count(const Record *list) { return list ? list->items.size() : 0; }

	/* Reading, setting and exchanging clamp: 0 is the first element, past the end the last. */
	static size_t clamped(const Record *list, uint64_t index)
	{
		if (index == 0)
			return 0;
		return std::min<uint64_t>(index, list->items.size()) - 1;
	}

	/* Made once and kept: an element type whose default holds a heap part (a URL's empty text)
	 * would otherwise leave a new unowned object behind on every read of an empty list. */
	static T defaultValue()
	{
		static const T value = [] {
			T made = Traits::fromJson(nullptr);
			Traits::retain(made);
			return made;
		}();
		return value;
	}

	static T get(const Record *list, uint64_t index)
	{
		if (!list || list->items.empty())
			return defaultValue();
		return list->items[clamped(list, index)];
	}

	static T *data(Record *list) { return list && !list->items.empty() ? list->items.data() : nullptr; }

	static void insert(Record *list, T value, uint64_t index)
	{
		if (!list)
			return;
		size_t position = index == 0 ? 0 : std::min<uint64_t>(index - 1, list->items.size());
		list->items.insert(list->items.begin() + position, value);
		Traits::retain(value);
	}

	static void append(Record *list, T value)
	{
		if (!list)
			return;
		list->items.push_back(value);
		Traits::retain(value);
	}

	static void set(Record *list, T value, uint64_t index, bool grow)
	{
		if (!list || (list->items.empty() && !grow))
			return;
		uint64_t target = index == 0 ? 0 : index - 1;
		std::vector<T> &items = list->items;
		if (grow && target >= items.size())
		{
			// target + 1 cannot overflow: target is at most UINT64_MAX - 1.
			if (target + 1 > items.max_size() || !tryToResize(items, target + 1))
				return;
			items[target] = value;
			Traits::retain(value);
			return;
		}
		target = std::min<uint64_t>(target, items.size() - 1);
		// The new value is retained before the old one is released, so setting an element to
		// itself keeps it alive.
		T old = items[target];
		items[target] = value;
		Traits::retain(value);
		Traits::release(old);
	}

	static void exchange(Record *list, uint64_t index1, uint64_t index2)
	{
		if (!list || list->items.empty())
			return;
		std::swap(list->items[clamped(list, index1)], list->items[clamped(list, index2)]);
	}

	/* pick(lo, hi) gives a uniformly distributed integer from lo to hi inclusive. */
	template <typename Pick>
	static void shuffle(Record *list, double chaos, Pick pick)
	{
		if (!list || list->items.empty())
			return;
		if (!(chaos > 0)) // also not-a-number
			chaos = 0;
		chaos = std::min(chaos, 1.0);
		std::vector<T> &items = list->items;
		const uint64_t n = items.size();
		for (uint64_t i = 0; static_cast<double>(i) < static_cast<double>(n) * chaos; ++i)
		{
			// Kept inside the list whatever the generator gives.
			int64_t j = std::clamp<int64_t>(pick(int64_t(i), int64_t(n - 1)), int64_t(i), int64_t(n - 1));
			std::swap(items[i], items[j]);
		}
	}

	static void reverse(Record *list)
	{
		if (list)
			std::reverse(list->items.begin(), list->items.end());
	}

	/* A bottom-up merge sort: it only ever moves elements between two buffers of the list's
	 * length, so a comparison that is not a strict weak order (not-a-number, text that does not
	 * decode) can misplace elements but never loses, duplicates or overruns any. */
	static void sort(Record *list)
	{
		if (!list || list->items.size() < 2)
			return;
		const size_t n = list->items.size();
		std::vector<T> buffer(n);
		T *from = list->items.data();
		T *to = buffer.data();
		for (size_t width = 1; width < n; width *= 2)
		{
			for (size_t low = 0; low < n; low += 2 * width)
			{
				size_t middle = std::min(low + width, n), high = std::min(low + 2 * width, n);
				size_t i = low, j = middle, k = low;
				while (i < middle && j < high)
					to[k++] = Traits::isLessThan(from[j], from[i]) ? from[j++] : from[i++];
				while (i < middle)
					to[k++] = from[i++];
				while (j < high)
					to[k++] = from[j++];
			}
			std::swap(from, to);
		}
		if (from != list->items.data())
			std::copy(from, from + n, list->items.data());
	}

	static Record *subset(const char *function, const Record *list, int64_t startIndex, int64_t itemCount)
	{
		if (!list || list->items.empty())
			return nullptr;
		// Wide arithmetic: startIndex + itemCount may not fit 64 bits.
		__int128 first = __int128(startIndex) - 1;
		__int128 last = __int128(startIndex) + itemCount - 2;
		const __int128 n = list->items.size();
		first = std::max<__int128>(first, 0);
		last = std::min<__int128>(last, n - 1);
		if (first > last)
			return nullptr;
		Record *run = make(function, "newList");
		run->items.assign(list->items.begin() + size_t(first), list->items.begin() + size_t(last) + 1);
		for (T value : run->items)
			Traits::retain(value);
		return run;
	}

	/* Removing does not clamp: a position out of range leaves the list alone. */
	static void removeAt(Record *list, uint64_t index)
	{
		if (!list || index == 0 || index > list->items.size())
			return;
		T removed = list->items[index - 1];
		list->items.erase(list->items.begin() + (index - 1));
		Traits::release(removed);
	}

	static void removeFirst(Record *list) { removeAt(list, 1); }

	static void removeLast(Record *list) { removeAt(list, count(list)); }

	static void removeAll(Record *list)
	{
		while (count(list))
			removeLast(list);
	}

	static Record *fromJson(const char *function, json_object *js)
	{
		Record *list = make(function, "l");
		if (!json_object_is_type(js, json_type_array))
			return list;
		size_t length = json_object_array_length(js);
		list->items.reserve(length);
		// An item that does not convert still takes its position, holding the element default.
		for (size_t i = 0; i < length; ++i)
			list->items.push_back(
				retainFromJson(json_object_array_get_idx(js, i), Traits::fromJson, Traits::retain));
		return list;
	}

	static json_object *toJson(const Record *list)
	{
		json_object *array = json_object_new_array();
		for (uint64_t i = 0; i < count(list); ++i)
			json_object_array_add(array, Traits::toJson(list->items[i]));
		return array;
	}

	static char *summary(const Record *list)
	{
		const uint64_t n = count(list);
		if (n == 0)
			return strdup("(empty list)");
		std::string text = "List containing " + std::to_string(n) + (n == 1 ? " item" : " items") + ": <ul>";
		uint64_t summed = 0;
		// An item is shown whole once the items before it add up to at most the byte limit.
		for (uint64_t i = 0; i < n && i < summaryItemLimit && summed <= summaryByteLimit; ++i)
		{
			char *item = Traits::summary(list->items[i]);
			size_t length = strlen(item);
			if (strspn(item, " ") == length)
				text += "<li>&nbsp;</li>";
			else
				text += std::string("<li>") + item + "</li>";
			summed += length;
			free(item);
		}
		if (n > summaryItemLimit || summed > summaryByteLimit)
			text += "<li>…</li>";
		text += "</ul>";
		return strdup(text.c_str());
	}

	/* A null list equals only a null list, not an empty one. */
	static bool areEqual(const Record *a, const Record *b)
	{
		if (!a || !b)
			return !a && !b;
		if (a->items.size() != b->items.size())
			return false;
		for (size_t i = 0; i < a->items.size(); ++i)
			if (!Traits::areEqual(a->items[i], b->items[i]))
				return false;
		return true;
	}

	/* Null first, then shorter before longer, then the first element pair that orders. */
	static bool isLessThan(const Record *a, const Record *b)
	{
		if (!a || !b)
			return !a && b;
		if (a->items.size() != b->items.size())
			return a->items.size() < b->items.size();
		for (size_t i = 0; i < a->items.size(); ++i)
		{
			if (Traits::isLessThan(a->items[i], b->items[i]))
				return true;
			if (Traits::isLessThan(b->items[i], a->items[i]))
				return false;
		}
		return false;
	}
};
} // namespace zel

#endif
