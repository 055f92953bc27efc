/* The enumeration types: each one's keys, display names, allowed values, the unrecognised-key and
 * out-of-range rules, the extra members, and the by-name look-ups the runtime's menus use. */
#include "type/enumerations.h"
#include "type/list/list.h"

#include "helpers.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cctype>
#include <vector>

namespace
{
// One allowed value. The number is spelled out because a type may leave gaps, as ZelMultisample
// does with 0, 2, 4, 8.
struct Value
{
	uint32_t value;
	const char *key;
	const char *displayName;
};

// One enumeration seen through plain function pointers, so that the same loops can test each type.
// The pointers are filled without casts, which means a type whose functions do not use uint32_t,
// const char * and char * exactly will not compile here. The ENUMERATION macro supplies the
// members up to moduleDetails in this order.
struct Enumeration
{
	const char *type;
	uint32_t (*makeFromString)(const char *);
	char *(*getString)(uint32_t);
	char *(*getSummary)(uint32_t);
	std::vector<uint32_t> (*allowedValues)();
	char **moduleDetails;
	const char *title;
	// Must be in the order in which getAllowedValues lists them, because the tests compare
	// position by position.
	std::vector<Value> values;
	uint32_t unrecognisedKey;
	const char *otherNumberKey; // JSON key and display name of a number that is no value
	const char *otherNumberName;
};

// Expands to the first six members of a row. The lambda captures nothing, so it converts to the
// plain pointer allowedValues. It retains the list while reading it, counts from 1 because list
// indexes start there, and copies the numbers out before the release, so the vector does not
// depend on the list.
#define ENUMERATION(E)                                            \
	#E, E##_makeFromString, E##_getString, E##_getSummary, [] {   \
		ZelList_##E list = E##_getAllowedValues();               \
		ZelRetain(list);                                          \
		std::vector<uint32_t> values;                             \
		for (uint64_t i = 1; i <= ZelListGetCount_##E(list); ++i) \
			values.push_back(ZelListGetValue_##E(list, i));       \
		ZelRelease(list);                                         \
		return values;                                            \
	}, &E##__moduleDetails

// A new row is picked up by the three tests that loop over this table. The last two texts are what
// a number outside the values writes: ZelMultisample falls back to "off", while ZelSizingMode
// writes an empty key and name.
const Enumeration enumerations[] = {
	{ENUMERATION(ZelSizingMode), "Sizing Mode",
	 {{0, "stretch", "Stretch"}, {1, "fit", "Fit"}, {2, "fill", "Fill"}}, 0, "", ""},
	{ENUMERATION(ZelMultisample), "Multisampling",
	 {{0, "off", "Off"}, {2, "2", "2x"}, {4, "4", "4x"}, {8, "8", "8x"}}, 0, "off", "Off"},
	{ENUMERATION(ZelBlendMode), "Blend Mode",
	 {{0, "normal", "Normal — Alpha"},
	  {1, "multiply", "Multiply — b•f"},
	  {2, "darker-components", "Darker Components — min(b,f)"},
	  {3, "darker-color", "Darker Color — min(b,f)"},
	  {4, "linear-burn", "Linear Burn — b+f-1"},
	  {5, "color-burn", "Color Burn — 1-(1-b)/f"},
	  {6, "screen", "Screen — 1-(1-b)•(1-f)"},
	  {7, "lighter-components", "Lighter Components — max(b,f)"},
	  {8, "lighter-color", "Lighter Color — max(b,f)"},
	  {9, "linear-dodge", "Linear Dodge (Add) — b+f"},
	  {10, "color-dodge", "Color Dodge — b/(1-f)"},
	  {11, "overlay", "Overlay"},
	  {12, "soft-light", "Soft Light"},
	  {13, "hard-light", "Hard Light"},
	  {14, "vivid-light", "Vivid Light"},
	  {15, "linear-light", "Linear Light"},
	  {16, "pin-light", "Pin Light"},
	  {17, "hard-mix", "Hard Mix"},
	  {18, "difference", "Difference — abs(b-f)"},
	  {19, "exclusion", "Exclusion — b+f-2•b•f"},
	  {20, "subtract", "Subtract — b-f"},
	  {21, "divide", "Divide — b/f"},
	  {22, "hue", "Hue"},
	  {23, "saturation", "Saturation"},
	  {24, "color", "Color"},
	  {25, "luminosity", "Luminosity"},
	  {26, "power", "Power — b^f"}},
	 0, "", ""},
	{ENUMERATION(ZelCoordinateUnit), "Coordinate Unit", {{0, "points", "Points"}, {1, "pixels", "Pixels"}}, 0,
	 "points", "Points"},
	{ENUMERATION(ZelCursor), "Cursor",
	 {{0, "none", "(no cursor)"},
	  {1, "pointer", "Pointer"},
	  {2, "crosshair", "Crosshair"},
	  {3, "hand-open", "Hand (open)"},
	  {4, "hand-closed", "Hand (closed)"},
	  {5, "i-beam", "I-beam"},
	  {6, "circle", "Circle"}},
	 0, "none", "(no cursor)"},
	{ENUMERATION(ZelHorizontalAlignment), "Horizontal Alignment",
	 {{0, "left", "Left"}, {1, "center", "Center"}, {2, "right", "Right"}}, 0, "left", "Left"},
	{ENUMERATION(ZelVerticalAlignment), "Vertical Alignment",
	 {{0, "top", "Top"}, {1, "center", "Center"}, {2, "bottom", "Bottom"}}, 0, "top", "Top"},
	{ENUMERATION(ZelImageWrapMode), "Image Wrap Mode",
	 {{0, "none", "None"}, {1, "clamp", "Clamp Edge"}, {2, "repeat", "Repeat"}, {3, "mirror", "Mirror Repeat"}}, 0,
	 "", ""},
	{ENUMERATION(ZelModifierKey), "Modifier Key",
	 {{0, "any", "Any"},
	  {1, "command", "Command"},
	  {2, "option", "Option"},
	  {3, "control", "Control"},
	  {4, "shift", "Shift"},
	  {5, "none", "None"}},
	 0, "", ""},
	{ENUMERATION(ZelTextCase), "Text Case",
	 {{0, "lower", "Lowercase all"},
	  {1, "upper", "Uppercase all"},
	  {2, "word", "Uppercase first letter of each word"},
	  {3, "sentence", "Uppercase first letter of each sentence"}},
	 3, "sentence", "Uppercase first letter of each sentence"},
	{ENUMERATION(ZelWrapMode), "Wrap Mode", {{0, "wrap", "Wrap"}, {1, "saturate", "Saturate"}}, 0, "", ""},
	{ENUMERATION(ZelMouseButton), "Mouse Button",
	 {{0, "left", "Left"}, {1, "middle", "Middle"}, {2, "right", "Right"}, {3, "any", "Any"}}, 0, "", ""},
};

std::string quoted(const std::string &text)
{
	return "\"" + text + "\"";
}

std::string upper(std::string text)
{
	// The cast matters because toupper is undefined for a negative char other than EOF; digits and
	// hyphens come back unchanged, so "2" equals its own capitals.
	for (char &c : text)
		c = (char)toupper((unsigned char)c);
	return text;
}
} // namespace

TEST(Enumerations, KeysDisplayNamesAndAllowedValues)
{
	for (const Enumeration &e : enumerations)
	{
		SCOPED_TRACE(e.type);
		std::vector<uint32_t> expected;
		for (const Value &v : e.values)
		{
			expected.push_back(v.value);
			EXPECT_EQ(quoted(v.key), take(e.getString(v.value)));
			EXPECT_EQ(v.displayName, take(e.getSummary(v.value)));
			EXPECT_EQ(v.value, e.makeFromString(quoted(v.key).c_str())) << v.key;
		}
		EXPECT_EQ(expected, e.allowedValues());
	}
}

TEST(Enumerations, UnrecognisedKeysAndOtherNumbers)
{
	for (const Enumeration &e : enumerations)
	{
		SCOPED_TRACE(e.type);
		// Keys match byte for byte; every other kind of JSON is the empty key.
		// A key in capitals, taken from a value other than the fallback so that a match would show.
		std::string capitals = "\"BOGUS\"";
		// Stops at the first usable key: ZelSizingMode skips "stretch", the fallback, and takes
		// "FIT". ZelMultisample has none, since "off" is the fallback and digits have no capitals,
		// so it keeps "BOGUS".
		for (const Value &v : e.values)
			if (v.value != e.unrecognisedKey && upper(v.key) != v.key)
			{
				capitals = quoted(upper(v.key));
				break;
			}
		// The bare 1 and 8 are JSON numbers, not strings, so even ZelMultisample, which has the
		// key "8", must read them as unrecognised.
		for (const char *text : {"\"bogus\"", "\"\"", capitals.c_str(), "1", "8", "true", "null", "{}", "[\"left\"]",
								 "abc", "\"left\\u0000x\""})
			EXPECT_EQ(e.unrecognisedKey, e.makeFromString(text)) << text;
		EXPECT_EQ(e.unrecognisedKey, e.makeFromString(nullptr));

		// Both lie above the largest value in the table, 26; the second would be -1 if a function
		// treated the number as signed.
		for (uint32_t number : {99u, 0xffffffffu})
		{
			EXPECT_EQ(quoted(e.otherNumberKey), take(e.getString(number))) << number;
			EXPECT_EQ(e.otherNumberName, take(e.getSummary(number))) << number;
			// What an out-of-range number writes reads back as the unrecognised-key value.
			char *written = e.getString(number);
			// For example, 99 as ZelTextCase writes "sentence", which reads as 3, and as
			// ZelSizingMode writes an empty key, which reads as 0.
			EXPECT_EQ(e.unrecognisedKey, e.makeFromString(written));
			free(written);
		}

		json_object *details = json_tokener_parse(*e.moduleDetails);
		// A fatal assertion here leaves the test, so the types after this one go unchecked.
		ASSERT_NE(nullptr, details) << *e.moduleDetails;
		json_object *title = nullptr;
		ASSERT_TRUE(json_object_object_get_ex(details, "title", &title));
		EXPECT_STREQ(e.title, json_object_get_string(title));
		json_object_put(details);
	}
}

TEST(Enumerations, TypeSpecificReadings)
{
	EXPECT_EQ(ZelTextCase_Upper, ZelTextCase_makeFromString("\"upper\""));
	EXPECT_EQ(ZelTextCase_Sentence, ZelTextCase_makeFromString("\"UPPER\""));
	EXPECT_EQ(ZelTextCase_Sentence, ZelTextCase_makeFromString("1"));
	EXPECT_EQ(ZelCoordinateUnit_Points, ZelCoordinateUnit_makeFromString("\"Pixels\""));
	EXPECT_EQ(ZelMultisample_8, ZelMultisample_makeFromString("\"8\""));
	EXPECT_EQ(ZelMultisample_Off, ZelMultisample_makeFromString("8"));
	// 3 lies between the values 2 and 4 but is none of them, so a gap is treated like a number
	// past the end.
	EXPECT_EQ("Off", take(ZelMultisample_getSummary(3)));
	EXPECT_EQ("Top", take(ZelVerticalAlignment_getSummary(5)));
	EXPECT_EQ("Uppercase first letter of each sentence", take(ZelTextCase_getSummary(7)));
	EXPECT_EQ("\"none\"", take(ZelCursor_getString(9)));

	// Two singular spellings read as the plural keys, which are what is written.
	EXPECT_EQ(ZelBlendMode_LighterComponents, ZelBlendMode_makeFromString("\"lighter-component\""));
	EXPECT_EQ(ZelBlendMode_DarkerComponents, ZelBlendMode_makeFromString("\"darker-component\""));
	EXPECT_EQ("\"lighter-components\"", take(ZelBlendMode_getString(ZelBlendMode_LighterComponents)));

	// An out-of-range sizing mode writes the empty key, which reads back as stretch.
	EXPECT_EQ("\"\"", take(ZelSizingMode_getString(3)));
	EXPECT_EQ(ZelSizingMode_Stretch, ZelSizingMode_makeFromString("\"\""));
}

TEST(Enumerations, ComparisonsAndExtraMembers)
{
	EXPECT_FALSE(ZelHorizontalAlignment_isLessThan(2, 0));
	EXPECT_TRUE(ZelHorizontalAlignment_isLessThan(0, 2));
	EXPECT_TRUE(ZelVerticalAlignment_areEqual(1, 1));
	EXPECT_FALSE(ZelCoordinateUnit_areEqual(0, 1));
	// Unsigned order: a huge number is not below a small one.
	EXPECT_FALSE(ZelMultisample_isLessThan(0xffffffffu, 2));
	EXPECT_TRUE(ZelMultisample_isLessThan(4, 8));

	EXPECT_FALSE(ZelCursor_isPopulated(ZelCursor_None));
	EXPECT_TRUE(ZelCursor_isPopulated(ZelCursor_Circle));

	const uint64_t shift = 0x20000, control = 0x40000, option = 0x80000, command = 0x100000;
	struct Case
	{
		uint64_t flags;
		// The index is the ZelModifierKey number, so the columns must keep that order; key 6 is no
		// value and matches nothing. Command with shift, 0x120000, matches any, command and shift:
		// a modifier's key looks at its own bit and ignores the others, while none needs all four
		// bits clear.
		std::vector<bool> matches; // any, command, option, control, shift, none, 6
	} cases[] = {
		{command | shift, {true, true, false, false, true, false, false}},
		{0, {true, false, false, false, false, true, false}},
		{option | control, {true, false, true, true, false, false, false}},
		// Bits other than the four modifiers are not read.
		{0xffffffff00000000ull | 0x1ffff, {true, false, false, false, false, true, false}},
		{command | option | control | shift, {true, true, true, true, true, false, false}},
	};
	for (const Case &c : cases)
		for (ZelModifierKey key = 0; key <= 6; ++key)
			EXPECT_EQ(c.matches[key], ZelModifierKey_doMacEventFlagsMatch(c.flags, key))
				<< std::hex << c.flags << " key " << key;
}

// As the runtime lists the values of an enumeration-typed published port: five members looked up
// by name in the program's own image, one menu item per value whose JSON is a string.
TEST(Enumerations, ByNameLookUpBuildsMenus)
{
	// A null name gives a handle on the running program. dlsym finds a function there by its exact
	// name, so the members must have C linkage and be exported, or the look-up returns null.
	void *self = dlopen(nullptr, RTLD_LAZY);
	ASSERT_NE(nullptr, self);
	for (const Enumeration &e : enumerations)
	{
		SCOPED_TRACE(e.type);
		std::string type = e.type;
		// Reports a missing name without ending the test: a fatal gtest assertion cannot be used
		// in a lambda that returns a value.
		auto find = [&](const std::string &name) {
			void *symbol = dlsym(self, name.c_str());
			EXPECT_NE(nullptr, symbol) << name;
			return symbol;
		};
		// dlsym returns an untyped pointer, so the compiler cannot check these casts; each must
		// match the real signature. Lists travel as void *, since one loop handles the list types
		// of all rows.
		auto getAllowedValues = (void *(*)(void))find(type + "_getAllowedValues");
		auto getJson = (json_object * (*)(uint32_t)) find(type + "_getJson");
		auto getSummary = (char *(*)(uint32_t))find(type + "_getSummary");
		auto getCount = (uint64_t(*)(void *))find("ZelListGetCount_" + type);
		auto getValue = (uint32_t(*)(void *, uint64_t))find("ZelListGetValue_" + type);
		// The missing name has already been reported; skipping the type avoids a call through a
		// null pointer.
		if (!getAllowedValues || !getJson || !getSummary || !getCount || !getValue)
			continue;

		void *list = getAllowedValues();
		ZelRetain(list);
		std::vector<std::pair<std::string, std::string>> menu;
		for (uint64_t i = 1; i <= getCount(list); ++i)
		{
			uint32_t value = getValue(list, i);
			json_object *js = getJson(value);
			if (json_object_is_type(js, json_type_string))
				menu.emplace_back(json_object_get_string(js), take(getSummary(value)));
			// The menu pair already holds copies, so the key text that belongs to js may go with
			// it.
			json_object_put(js);
		}
		ZelRelease(list);

		// Fatal, because the loop below indexes e.values by the menu's size.
		ASSERT_EQ(e.values.size(), menu.size());
		for (size_t i = 0; i < menu.size(); ++i)
		{
			EXPECT_EQ(e.values[i].key, menu[i].first);
			EXPECT_EQ(e.values[i].displayName, menu[i].second);
		}
	}
	dlclose(self);
}
