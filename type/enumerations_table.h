/* The one body behind every enumeration type: a table of values (number, JSON key, display name)
 * walked by the functions below, and a macro that emits a type's exported family from its table.
 * Any module that defines an enumeration (time units, colour depths) describes it the same way. */
#ifndef ZEL_TYPE_ENUMERATIONS_TABLE_H
#define ZEL_TYPE_ENUMERATIONS_TABLE_H

#include "type/type.h"

#include <json-c/json.h>
#include <cstdint>
#include <span>

namespace zel
{
struct EnumerationValue
{
	uint32_t value;
	const char *key;
	const char *displayName;
};

/* A further spelling that reads as a value but is never written. */
struct EnumerationAlias
{
	const char *key;
	uint32_t value;
};

struct Enumeration
{
	std::span<const EnumerationValue> values; // in menu order
	uint32_t unrecognisedKey;                 // what a key that matches nothing reads as
	// A number that is none of the values prints as the unrecognised-key value when set, and as
	// the empty text otherwise.
	bool otherNumberAsUnrecognised;
	std::span<const EnumerationAlias> aliases = {};
};

uint32_t enumerationMakeFromJson(const Enumeration &type, json_object *js);
json_object *enumerationGetJson(const Enumeration &type, uint32_t value);
char *enumerationGetSummary(const Enumeration &type, uint32_t value);
} // namespace zel

/* Defines E_makeFromJson, E_getJson, E_getSummary, E_makeFromString, E_getString, E_retain,
 * E_release and E_getAllowedValues from the table `table`; the list instance of E must be declared.
 * A type whose summary is not its display name uses the _WITHOUT_SUMMARY form and writes its own. */
#define ZEL_ENUMERATION_DEFINE(E, table)                                                                 \
	ZEL_ENUMERATION_DEFINE_WITHOUT_SUMMARY(E, table)                                                    \
	extern "C" char *E##_getSummary(E value) { return zel::enumerationGetSummary(table, value); }
#define ZEL_ENUMERATION_DEFINE_WITHOUT_SUMMARY(E, table)                                                 \
	extern "C" E E##_makeFromJson(json_object *js) { return zel::enumerationMakeFromJson(table, js); }  \
	extern "C" json_object *E##_getJson(E value) { return zel::enumerationGetJson(table, value); }      \
	ZEL_TYPE_STRING_MEMBERS(E)                                                                          \
	ZEL_TYPE_PLAIN_REFCOUNT(E)                                                                          \
	extern "C" ZelList_##E E##_getAllowedValues(void)                                                   \
	{                                                                                                   \
		ZelList_##E list = ZelListCreate_##E();                                                         \
		for (const zel::EnumerationValue &v : (table).values)                                           \
			ZelListAppendValue_##E(list, v.value);                                                      \
		return list;                                                                                    \
	}

/* E_areEqual and E_isLessThan, for the enumerations that order as unsigned numbers. */
#define ZEL_ENUMERATION_DEFINE_ORDER(E)                                \
	extern "C" bool E##_areEqual(E a, E b) { return a == b; }        \
	extern "C" bool E##_isLessThan(E a, E b) { return a < b; }

#endif
