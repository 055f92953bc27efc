/* The dictionary of text to real: JSON round trips, byte-exact look-up of the first key, lists of
 * unequal length, shared lists and the references of both lists. */
#include "type/dictionary.h"
#include "type/list/list.h"

#include "helpers.h"

#include <gtest/gtest.h>

namespace
{
// Holds a dictionary that nobody else retained and disposes of it at the end.
struct Held
{
	ZelDictionary_ZelText_ZelReal d;
	explicit Held(ZelDictionary_ZelText_ZelReal dictionary) : d(dictionary) { ZelDictionary_ZelText_ZelReal_retain(d); }
	Held(const Held &) = delete;
	~Held() { ZelDictionary_ZelText_ZelReal_release(d); }
	double operator[](const char *key) const { return ZelDictionaryGetValueForKey_ZelText_ZelReal(d, key); }
};

Held fromString(const char *json)
{
	return Held(ZelDictionary_ZelText_ZelReal_makeFromString(json));
}
} // namespace

TEST(Dictionary, JsonRoundTripAndLookUps)
{
	const char *json = "{\"keys\":[\"a\",\"b\",\"a\"],\"values\":[1,2.5,3]}";
	Held d = fromString(json);
	EXPECT_EQ(json, take(ZelDictionary_ZelText_ZelReal_getString(d.d)));
	EXPECT_EQ(1, d["a"]); // the first of two equal keys
	EXPECT_EQ(2.5, d["b"]);
	EXPECT_EQ(0, d["c"]);
	EXPECT_EQ(0, d["A"]);
	EXPECT_EQ(0, d[""]);
	EXPECT_EQ(0, d[nullptr]);

	// Setting a key that is present adds a pair that look-up never reaches.
	ZelText a = ZelText_make("a");
	ZelDictionarySetKeyValue_ZelText_ZelReal(d.d, a, 9);
	EXPECT_EQ(4u, ZelListGetCount_ZelText(d.d.keys));
	EXPECT_EQ(1, d["a"]);
	ZelText z = ZelText_make("z");
	ZelDictionarySetKeyValue_ZelText_ZelReal(d.d, z, -4);
	EXPECT_EQ(-4, d["z"]);
	EXPECT_EQ("{\"keys\":[\"a\",\"b\",\"a\",\"a\",\"z\"],\"values\":[1,2.5,3,9,-4]}",
			  take(ZelDictionary_ZelText_ZelReal_getString(d.d)));
}

TEST(Dictionary, ListsOfUnequalLengthAndMissingMembers)
{
	struct Case
	{
		const char *json;
		const char *key;
		double value;
	} cases[] = {
		{"{\"keys\":[\"x\",\"y\",\"z\"],\"values\":[1,2]}", "z", 2}, // past the values: the last value
		{"{\"keys\":[\"x\",\"y\",\"z\"],\"values\":[]}", "x", 0},
		{"{\"keys\":[\"x\"]}", "x", 0},
		{"{\"values\":[5]}", "x", 0},
		{"{\"keys\":[1,null,\"x\"],\"values\":[1,2,3]}", "x", 3}, // entries that are no text match nothing
		{"[\"x\"]", "x", 0},
		{"not json", "x", 0},
		// Bytes, not text equality: a precomposed letter is not the letter with a combining mark.
		{"{\"keys\":[\"\\u00e9\"],\"values\":[7]}", "e\xcc\x81", 0},
		{"{\"keys\":[\"\\u00e9\"],\"values\":[7]}", "\xc3\xa9", 7},
	};
	for (const Case &c : cases)
	{
		Held d = fromString(c.json);
		EXPECT_EQ(c.value, d[c.key]) << c.json;
	}

	Held empty = fromString(nullptr);
	EXPECT_NE(nullptr, empty.d.keys);
	EXPECT_NE(nullptr, empty.d.values);
	EXPECT_EQ("{\"keys\":[],\"values\":[]}", take(ZelDictionary_ZelText_ZelReal_getString(empty.d)));
	EXPECT_EQ("<ul><li>Keys: (empty list)</li><li>Values: (empty list)</li></ul>",
			  take(ZelDictionary_ZelText_ZelReal_getSummary(empty.d)));
	EXPECT_EQ(0, ZelDictionaryGetValueForKey_ZelText_ZelReal(ZelDictionaryCreateWithLists_ZelText_ZelReal(nullptr, nullptr), "x"));
}

TEST(Dictionary, Summary)
{
	Held d = fromString("{\"keys\":[\"x\",\"y\"],\"values\":[1,0.5]}");
	std::string summary = take(ZelDictionary_ZelText_ZelReal_getSummary(d.d));
	EXPECT_EQ("<ul><li>Keys: " + take(ZelList_ZelText_getSummary(d.d.keys)) +
				  "</li><li>Values: " + take(ZelList_ZelReal_getSummary(d.d.values)) + "</li></ul>",
			  summary);
	EXPECT_NE(std::string::npos, summary.find("List containing 2 items")) << summary;
}

TEST(Dictionary, SharesAndCountsItsLists)
{
	ZelList_ZelText keys = ZelListCreate_ZelText();
	ZelList_ZelReal values = ZelListCreate_ZelReal();
	ZelDictionary_ZelText_ZelReal d = ZelDictionaryCreateWithLists_ZelText_ZelReal(keys, values);
	EXPECT_EQ(keys, d.keys);
	EXPECT_EQ(values, d.values);

	// Appending to the list afterwards is seen through the dictionary.
	ZelListAppendValue_ZelText(keys, ZelText_make("k"));
	ZelListAppendValue_ZelReal(values, 6);
	EXPECT_EQ(6, ZelDictionaryGetValueForKey_ZelText_ZelReal(d, "k"));

	// Retaining the dictionary retains both lists; setting a pair retains the key.
	ZelDictionary_ZelText_ZelReal_retain(d);
	EXPECT_EQ(2, ZelRetain(keys));
	EXPECT_EQ(2, ZelRetain(values));
	ZelRelease(keys);
	ZelRelease(values);
	ZelText key = ZelText_make("m");
	ZelDictionarySetKeyValue_ZelText_ZelReal(d, key, 1);
	EXPECT_EQ(2, ZelRetain(key));
	ZelRelease(key);
	ZelDictionary_ZelText_ZelReal_release(d); // the last release frees both lists and their keys

	Held made(ZelDictionaryCreate_ZelText_ZelReal());
	EXPECT_EQ(0u, ZelListGetCount_ZelText(made.d.keys));
	EXPECT_EQ(0u, ZelListGetCount_ZelReal(made.d.values));
	ZelDictionary_ZelText_ZelReal_retain({nullptr, nullptr});
	ZelDictionary_ZelText_ZelReal_release({nullptr, nullptr});
}
