/* Internal Unicode machinery of the text module: strict UTF-8 <-> UTF-16 conversion, the key under
 * which texts compare (width-folded, canonically decomposed), canonical segments for non-literal
 * replacing, and case mapping in the user's current locale on ICU. */
#ifndef ZEL_TYPE_TEXT_UNICODE_H
#define ZEL_TYPE_TEXT_UNICODE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "type/text.h"

namespace zel::text
{
/* Strict UTF-8 (no overlongs, no surrogates, nothing past U+10FFFF); false leaves out unspecified. */
bool toUtf16(std::string_view utf8, std::u16string &out);
/* The number of UTF-16 units of valid UTF-8, or -1. */
int64_t utf16Length(std::string_view utf8);
/* An unpaired surrogate becomes U+FFFD, so the result is always valid UTF-8. */
std::string toUtf8(std::u16string_view utf16);

/* A new registered text holding these bytes (up to a NUL among them). */
ZelText makeRegistered(std::string_view bytes);
ZelText makeRegistered(std::u16string_view utf16);

/* Nothing below U+00C0 decomposes or has a width form: such units are their own comparison key. */
bool isPlain(std::u16string_view utf16);
/* Equal keys mean equal texts; keys order as the texts do. */
std::u16string comparisonKey(std::u16string_view utf16);

/* A run of units from one canonical-combining boundary to the next, with its decomposition. */
struct Segment
{
	size_t begin, end;
	std::u16string decomposed;
};
std::vector<Segment> canonicalSegments(std::u16string_view utf16);
std::u16string decompose(std::u16string_view utf16);

/* The ICU locale id of the user's current locale ("root" for C and POSIX), read at each call. */
std::string currentLocale();
enum class Mapping
{
	Lower,
	Upper,
	Title,
};
std::u16string mapCase(std::u16string_view utf16, Mapping mapping, const std::string &locale);
std::u16string sentenceCase(std::u16string_view utf16, const std::string &locale);
}

#endif
