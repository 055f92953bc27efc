/* Times the typed lists of reals and texts against a plain std::vector doing the same work (the
 * floor): reading and writing a 10,000-element JSON text, appending and reading elements. Prints
 * nanoseconds per element, the best of several rounds; nothing is asserted. */
#include "platform/heap/ZelHeap.h"
#include "type/list/list.h"
#include "type/type.h"

#include <json-c/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr size_t elementCount = 10000;
constexpr int rounds = 20;

volatile size_t sink; // keeps the work from being optimised away

/* The best of `rounds` runs of `work`, in nanoseconds per element; `prepare` runs before each round
 * and `finish` after it, both untimed. */
double bestTime(const std::function<void()> &work, const std::function<void()> &prepare = [] {},
				const std::function<void()> &finish = [] {})
{
	double best = 1e300;
	for (int i = 0; i < rounds; ++i)
	{
		prepare();
		auto start = std::chrono::steady_clock::now();
		work();
		auto end = std::chrono::steady_clock::now();
		finish();
		best = std::min(best, std::chrono::duration<double, std::nano>(end - start).count());
	}
	return best / elementCount;
}

/* One list type: its functions, and Plain, what the vector holds when it reads and writes the same
 * JSON (its own copies, as the list makes its own elements). For appending and reading, the vector
 * holds the list's element type. */
struct RealList
{
	using List = ZelList_ZelReal;
	using Element = ZelReal;
	using Plain = double;
	static constexpr const char *name = "real list";
	static constexpr auto makeFromString = ZelList_ZelReal_makeFromString;
	static constexpr auto getString = ZelList_ZelReal_getString;
	static constexpr auto create = ZelListCreate_ZelReal;
	static constexpr auto append = ZelListAppendValue_ZelReal;
	static constexpr auto get = ZelListGetValue_ZelReal;
	static constexpr auto retain = ZelReal_retain;
	static constexpr auto release = ZelReal_release;
	static Plain readPlain(json_object *js) { return json_object_get_double(js); }
	static json_object *writePlain(const Plain &value) { return ZelJson_newDouble(value); }
	static size_t use(Element value) { return size_t(value); }
	static Plain plain(size_t i) { return double(i) / 7; }
	static Element element(const Plain &value) { return value; }
};

struct TextList
{
	using List = ZelList_ZelText;
	using Element = ZelText;
	using Plain = std::string;
	static constexpr const char *name = "text list";
	static constexpr auto makeFromString = ZelList_ZelText_makeFromString;
	static constexpr auto getString = ZelList_ZelText_getString;
	static constexpr auto create = ZelListCreate_ZelText;
	static constexpr auto append = ZelListAppendValue_ZelText;
	static constexpr auto get = ZelListGetValue_ZelText;
	static constexpr auto retain = ZelText_retain;
	static constexpr auto release = ZelText_release;
	static Plain readPlain(json_object *js) { return json_object_get_string(js); }
	static json_object *writePlain(const Plain &value) { return json_object_new_string(value.c_str()); }
	static size_t use(Element value) { return size_t(value[0]); }
	static Plain plain(size_t i) { return "element " + std::to_string(i) + " \u00e9t\u00e9"; }
	static Element element(const Plain &value) { return ZelText_make(value.c_str()); }
};

/* The floor of the string readers and writers: json-c between the text and a vector. */
template <typename Case>
std::vector<typename Case::Plain> vectorFromString(const std::string &text)
{
	json_object *js = json_tokener_parse(text.c_str());
	std::vector<typename Case::Plain> values;
	size_t length = json_object_array_length(js);
	values.reserve(length);
	for (size_t i = 0; i < length; ++i)
		values.push_back(Case::readPlain(json_object_array_get_idx(js, i)));
	json_object_put(js);
	return values;
}

template <typename Case>
std::string vectorToString(const std::vector<typename Case::Plain> &values)
{
	json_object *array = json_object_new_array_ext(values.size());
	for (const auto &value : values)
		json_object_array_add(array, Case::writePlain(value));
	std::string text = json_object_to_json_string_ext(array, JSON_C_TO_STRING_PLAIN);
	json_object_put(array);
	return text;
}

template <typename Case>
void measure()
{
	using List = typename Case::List;
	using Element = typename Case::Element;
	std::vector<typename Case::Plain> plain;
	std::vector<Element> elements;
	for (size_t i = 0; i < elementCount; ++i)
	{
		plain.push_back(Case::plain(i));
		elements.push_back(Case::element(plain.back()));
		Case::retain(elements.back());
	}
	std::string text = vectorToString<Case>(plain);

	List parsed = nullptr;
	auto dropParsed = [&] {
		ZelRetain(parsed);
		ZelRelease(parsed);
	};
	double makeList = bestTime([&] { parsed = Case::makeFromString(text.c_str()); }, [] {}, dropParsed);
	double makeVector = bestTime([&] { sink = vectorFromString<Case>(text).size(); });

	List full = Case::makeFromString(text.c_str());
	ZelRetain(full);
	double getStringList = bestTime([&] { free(Case::getString(full)); });
	double getStringVector = bestTime([&] { sink = vectorToString<Case>(plain).size(); });

	List appended = nullptr;
	double appendList = bestTime([&] { for (Element e : elements) Case::append(appended, e); },
								 [&] { ZelRetain(appended = Case::create()); }, [&] { ZelRelease(appended); });
	std::vector<Element> appendedVector;
	double appendVector = bestTime([&] { for (Element e : elements) appendedVector.push_back(e); },
								   [&] { appendedVector = {}; });

	double getList = bestTime([&] {
		size_t s = 0;
		for (uint64_t i = 1; i <= elementCount; ++i)
			s += Case::use(Case::get(full, i));
		sink = s;
	});
	double getVector = bestTime([&] {
		size_t s = 0;
		for (size_t i = 0; i < elementCount; ++i)
			s += Case::use(elements[i]);
		sink = s;
	});
	ZelRelease(full);
	for (Element e : elements)
		Case::release(e);

	const struct
	{
		const char *operation;
		double list, vector;
	} rows[] = {{"make from string", makeList, makeVector},
				{"get string", getStringList, getStringVector},
				{"append", appendList, appendVector},
				{"get", getList, getVector}};
	for (const auto &row : rows)
		printf("%-10s %-18s %10.1f %14.1f %8.2f\n", Case::name, row.operation, row.list, row.vector,
			   row.list / row.vector);
}

}

int main()
{
	printf("%zu elements, best of %d rounds, ns per element\n", elementCount, rounds);
	printf("%-29s %10s %14s %8s\n", "", "list", "std::vector", "ratio");
	measure<RealList>();
	measure<TextList>();
	return 0;
}
