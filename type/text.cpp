/* ZelText: the string port type and the string operations the rest of the system uses. Work is done
 * on UTF-16 copies (text_unicode.h) so that lengths and positions count UTF-16 units from 1. */
#include "type/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <endian.h>

#include <unicode/utf16.h>

#include "platform/heap/ZelHeap.h"
#include "type/integer.h"
#include "type/text_unicode.h"
#include "type/list/list.h"
#include "type/type.h"

using namespace zel::text;

ZEL_MODULE_DETAILS(ZelText,
				   R"({ "title" : "Text", "description" : "A Unicode (UTF-8) text string.", )"
				   R"("keywords" : [ "char *", "character" ], "version" : "1.0.0", )"
				   R"("dependencies" : [ "Carbon.framework", "ZelInteger", "ZelTextCase", "ZelList_ZelInteger" ] })")

namespace
{
/* The text's UTF-16 units; false for NULL or invalid UTF-8. */
bool units(ZelText text, std::u16string &out)
{
	// After a false result out is not usable: it is untouched for NULL and holds the units before
	// the bad sequence for invalid UTF-8.
	return text && toUtf16(text, out);
}

// begin counts from 0, unlike the public positions. A count past the end is cut to what is there,
// but a begin past the end throws. The view is valid while s is alive and unchanged.
std::u16string_view slice(const std::u16string &s, size_t begin, size_t count)
{
	return std::u16string_view(s).substr(begin, count);
}

/* Every occurrence of what in s replaced by with (byte-wise; what is ASCII). */
std::string replaceAll(std::string s, std::string_view what, std::string_view with)
{
	// The search goes on behind the inserted text, so a replacement that contains what is not
	// replaced again.
	for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
		s.replace(at, what.size(), with);
	return s;
}

/* 1-based positions from first to last (inclusive) where substring matches, as areEqual does. */
template <typename Found>
void forEachMatch(const std::u16string &text, const std::u16string &substring, size_t first, size_t last,
				  Found found)
{
	// Where neither side has anything to fold or decompose, keys are the units themselves.
	bool literal = isPlain(text) && isPlain(substring);
	std::u16string key = comparisonKey(substring);
	// A start of 0 is taken as 1. Callers pass text size - substring size + 1 as last, so each
	// window is full: 5 units searched for 2 give positions 1 to 4. The windows overlap, and found
	// returns false to stop.
	for (size_t i = std::max<size_t>(first, 1); i <= last; ++i)
	{
		std::u16string_view candidate = slice(text, i - 1, substring.size());
		if ((literal ? candidate == std::u16string_view(key) : comparisonKey(candidate) == key) && !found(i))
			return;
	}
}
}

/* Type interface */

extern "C" ZelText ZelText_makeFromJson(json_object *js)
{
	if (!json_object_is_type(js, json_type_string))
		return nullptr;
	return ZelText_make(json_object_get_string(js));
}

extern "C" json_object *ZelText_getJson(ZelText text)
{
	return text ? json_object_new_string(text) : nullptr;
}

extern "C" char *ZelText_getSummary(ZelText text)
{
	if (ZelText_isEmpty(text))
		return strdup("<code>&#0;</code>");
	// Cut before escaping, so the limit counts visible characters and cannot split an entity such
	// as "&lt;".
	ZelText cut = ZelText_truncateWithEllipsis(text, 50, ZelTextTruncation_End);
	std::string escaped = replaceAll(cut, "<", "&lt;");
	// A new text has no owner. Retaining and releasing it takes its count from 0 to 1 and back,
	// which frees it; escaped already holds its own copy.
	ZelRetain(cut);
	ZelRelease(cut);
	return ZelText_format("<code>%s</code>", escaped.c_str());
}

ZEL_TYPE_STRING_MEMBERS(ZelText)

extern "C" void ZelText_retain(ZelText text)
{
	ZelRetain(text);
}

extern "C" void ZelText_release(ZelText text)
{
	ZelRelease(text);
}

extern "C" bool ZelText_areEqual(ZelText a, ZelText b)
{
	// NULL equals NULL but not the empty text.
	if (!a || !b)
		return !a && !b;
	std::u16string ua, ub;
	return toUtf16(a, ua) && toUtf16(b, ub) && comparisonKey(ua) == comparisonKey(ub);
}

extern "C" bool ZelText_isLessThan(ZelText a, ZelText b)
{
	if (!a || !b)
		return !a && b;
	std::u16string ua, ub;
	return toUtf16(a, ua) && toUtf16(b, ub) && comparisonKey(ua) < comparisonKey(ub);
}

/* Construction and conversion */

extern "C" ZelText ZelText_make(const char *utf8)
{
	// The bytes are not checked here, so a ZelText may hold invalid UTF-8. That is why the
	// operations below test the result of decoding.
	return makeRegistered(std::string_view(utf8 ? utf8 : ""));
}

extern "C" ZelText ZelText_makeWithMaxLength(const void *data, size_t maxLength)
{
	if (!data)
		return ZelText_make(nullptr);
	// strnlen reads at most maxLength bytes, so data needs no terminating NUL. The limit is in
	// bytes and may fall inside a multi-byte character.
	return makeRegistered(std::string_view(static_cast<const char *>(data), strnlen(static_cast<const char *>(data), maxLength)));
}

extern "C" ZelText ZelText_makeFromUtf16(const uint16_t *units, size_t count)
{
	if (!units)
		return ZelText_make(nullptr);
	return makeRegistered(std::u16string_view(reinterpret_cast<const char16_t *>(units), count));
}

extern "C" ZelText ZelText_makeFromData(const unsigned char *data, size_t size)
{
	if (!data || !size)
		return nullptr;
	std::string_view bytes(reinterpret_cast<const char *>(data), size);
	// Dropped before the check, so data that is just a byte-order mark gives "" and not NULL.
	if (bytes.starts_with("\xEF\xBB\xBF"))
		bytes.remove_prefix(3);
	// The length is used purely as a validity test. A NUL byte passes it, but makeRegistered ends
	// the text there.
	if (utf16Length(bytes) < 0)
		return nullptr;
	return makeRegistered(bytes);
}

extern "C" ZelText ZelText_makeFromMacRoman(const char *macRoman)
{
	// Mac OS Roman 0x80 to 0xFF; below that it is ASCII.
	static const char16_t high[128] = {
		0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
		0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
		0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
		0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
		0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
		0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
		0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
		0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
		0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
		0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
	};
	if (!macRoman)
		return nullptr;
	std::u16string u;
	for (const unsigned char *b = reinterpret_cast<const unsigned char *>(macRoman); *b; ++b)
		u += *b < 0x80 ? char16_t(*b) : high[*b - 0x80];
	return makeRegistered(u);
}

extern "C" ZelText ZelText_makeFromUtf32(const uint32_t *values, size_t count)
{
	std::u16string u;
	// A zero value ends the text before count is reached, and a NULL array gives "".
	for (size_t i = 0; values && i < count && values[i]; ++i)
	{
		// The values are taken as little-endian whatever the host's byte order.
		uint32_t c = le32toh(values[i]);
		// Surrogate values are no characters of their own and become "?" like those past 0x10FFFF.
		// Above 0xFFFF a value takes two units: 0x1F600 becomes 0xD83D 0xDE00.
		if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
			u += u'?';
		else if (c >= 0x10000)
			u += char16_t(U16_LEAD(c)), u += char16_t(U16_TRAIL(c));
		else
			u += char16_t(c);
	}
	return makeRegistered(u);
}

extern "C" uint32_t *ZelText_getUtf32Values(ZelText text, size_t *count)
{
	*count = 0;
	std::u16string u;
	if (!units(text, u) || u.empty())
		return nullptr;
	// One slot per UTF-16 unit is enough, since a surrogate pair fills one slot and leaves one
	// spare.
	uint32_t *values = static_cast<uint32_t *>(malloc(u.size() * sizeof *values));
	for (size_t i = 0; i < u.size(); ++i)
	{
		uint32_t c = u[i];
		// The units come from valid UTF-8, so a lead surrogate is followed by its trail. The index
		// moves on here to skip that trail.
		if (U16_IS_LEAD(c) && i + 1 < u.size())
			c = U16_GET_SUPPLEMENTARY(c, u[++i]);
		values[(*count)++] = c;
	}
	return values;
}

extern "C" char *ZelText_format(const char *format, ...)
{
	va_list args, measure;
	va_start(args, format);
	// vsnprintf uses up the list it is given, so the measuring pass works on a copy and the
	// writing pass keeps args.
	va_copy(measure, args);
	int length = vsnprintf(nullptr, 0, format, measure);
	va_end(measure);
	char *out = static_cast<char *>(malloc(size_t(std::max(length, 0)) + 1));
	// A formatting error gives an empty string, which the caller frees like any other result.
	if (length < 0)
		*out = 0;
	else
		vsnprintf(out, size_t(length) + 1, format, args);
	va_end(args);
	return out;
}

/* Measuring, cutting and joining */

extern "C" size_t ZelText_length(ZelText text)
{
	// utf16Length reports invalid UTF-8 as -1, which must not turn into a huge size_t.
	return text ? size_t(std::max<int64_t>(utf16Length(text), 0)) : 0;
}

extern "C" bool ZelText_isEmpty(ZelText text)
{
	return !text || !*text;
}

extern "C" ZelText ZelText_substring(ZelText text, int startIndex, int length)
{
	std::u16string u;
	if (!units(text, u))
		return ZelText_make(nullptr);
	// 64-bit arithmetic keeps start + count from overflowing when a caller passes INT_MAX to mean
	// the rest of the text.
	int64_t n = int64_t(u.size()), start = startIndex, count = length;
	if (start > n)
		return ZelText_make(nullptr);
	// Positions before the text use up part of the length: start -1 with length 5 loses 2, leaving
	// units 1 to 3.
	if (start < 1)
		count -= 1 - start, start = 1;
	if (count < 0)
		return ZelText_make(nullptr);
	if (start + count - 1 > n)
		count = n - start + 1;
	return makeRegistered(slice(u, size_t(start - 1), size_t(count)));
}

// NULL and invalid entries are left out. The others are joined as bytes, since valid UTF-8 strings
// joined end to end stay valid.
extern "C" ZelText ZelText_append(ZelText *texts, size_t count)
{
	std::string joined;
	for (size_t i = 0; i < count; ++i)
		if (texts[i] && utf16Length(texts[i]) >= 0)
			joined += texts[i];
	return makeRegistered(joined);
}

// newText begins at position: "X" at 3 in "abcd" gives "abXcd". When one argument is NULL the
// other itself comes back, not a copy.
extern "C" ZelText ZelText_insert(ZelText text, int position, ZelText newText)
{
	if (!newText)
		return text;
	if (!text)
		return newText;
	std::u16string u, inserted;
	units(text, u);
	int64_t n = int64_t(u.size());
	// Past the last unit means append. Position n is still inside the text and puts newText before
	// the last unit.
	if (position > n)
	{
		ZelText parts[] = {text, newText};
		return ZelText_append(parts, 2);
	}
	if (position <= 1)
	{
		ZelText parts[] = {newText, text};
		return ZelText_append(parts, 2);
	}
	if (!units(newText, inserted))
		return makeRegistered(u);
	return makeRegistered(std::u16string(slice(u, 0, position - 1)) + inserted + std::u16string(slice(u, position - 1, n)));
}

extern "C" ZelText ZelText_removeAt(ZelText text, int startIndex, int length)
{
	std::u16string u;
	units(text, u);
	int64_t n = int64_t(u.size()), start = startIndex, count = length;
	// As in ZelText_substring, positions before 1 count against the length: start 0 with length 3
	// removes two units, so "abcdef" becomes "cdef".
	if (start < 1)
		count -= 1 - start, start = 1;
	if (start > n || count < 1)
		return ZelText_make(text);
	std::u16string kept(slice(u, 0, size_t(start - 1)));
	// Skipped when the removed range reaches the end, because slice would throw for a begin past
	// the end.
	if (start - 1 + count < n)
		kept += slice(u, size_t(start - 1 + count), size_t(n));
	return makeRegistered(kept);
}

extern "C" ZelText *ZelText_split(ZelText text, ZelText separator, bool includeEmptyParts, size_t *partCount)
{
	*partCount = 0;
	std::u16string u, sep;
	if (!units(text, u) || !units(separator, sep))
		return nullptr;
	std::vector<ZelText> parts;
	if (sep.empty())
	{
		// One part per unit, a surrogate pair kept together as the one character it is.
		for (size_t i = 0; i < u.size();)
		{
			size_t width = U16_IS_LEAD(u[i]) && i + 1 < u.size() ? 2 : 1;
			parts.push_back(makeRegistered(slice(u, i, width)));
			i += width;
		}
	}
	else
	{
		// start and next are 1-based: next is where the following separator begins, or length + 1
		// when there is none. "a,,b" gives "a", "" and "b", or "a" and "b" without empty parts.
		size_t length = u.size(), start = 1, next = 0;
		while (start <= length)
		{
			// Units are compared literally here, without the canonical and width folding that the
			// find functions apply.
			size_t found = u.find(sep, start - 1);
			next = found == std::u16string::npos ? length + 1 : found + 1;
			if (next > start || includeEmptyParts)
				parts.push_back(makeRegistered(slice(u, start - 1, next - start)));
			start = next + sep.size();
		}
		// A separator at the very end stops the loop before the empty part behind it. For "a,"
		// next is 2, and 2 + 1 - 1 equals the length 2, so "" is added. Without a separator there,
		// next is length + 1 and the test fails.
		if (includeEmptyParts && length > 0 && next + sep.size() - 1 == length)
			parts.push_back(ZelText_make(nullptr));
	}
	// At least one slot is requested, as malloc(0) may return NULL, which would look like the
	// failure result. Freeing the array does not release the parts.
	ZelText *array = static_cast<ZelText *>(malloc(std::max<size_t>(parts.size(), 1) * sizeof *array));
	std::copy(parts.begin(), parts.end(), array);
	*partCount = parts.size();
	return array;
}

extern "C" ZelText ZelText_trim(ZelText text)
{
	if (!text)
		return nullptr;
	// These are all ASCII, and the bytes of a multi-byte UTF-8 character are 0x80 or above, so
	// trimming by bytes cannot cut a character. Blanks outside ASCII, such as the no-break space,
	// stay.
	auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
	const char *begin = text, *end = text + strlen(text);
	while (begin < end && blank(*begin))
		++begin;
	while (end > begin && blank(end[-1]))
		--end;
	return ZelText_makeWithMaxLength(begin, size_t(end - begin));
}

extern "C" ZelText ZelText_truncateWithEllipsis(ZelText text, int maxLength, ZelTextTruncation where)
{
	if (!text)
		return ZelText_make(nullptr);
	// Done even when nothing is cut. Both signs are one UTF-16 unit, so the length compared with
	// maxLength does not change.
	std::string t = replaceAll(text, "\n", "⏎");
	std::u16string u;
	// Compared as unsigned, so a negative maxLength never cuts.
	if (!toUtf16(t, u) || uint64_t(int64_t(maxLength)) >= u.size())
		return makeRegistered(t);
	size_t keep = size_t(maxLength), n = u.size();
	if (where == ZelTextTruncation_End)
	{
		// A lead surrogate as the last kept unit would lose its trail. With maxLength 3, "ab" and
		// a pair keep just "ab". The ellipsis comes on top of the kept units.
		if (keep > 0 && U16_IS_LEAD(u[keep - 1]))
			--keep;
		return makeRegistered(std::u16string(slice(u, 0, keep)) + u"…");
	}
	size_t start = n - keep;
	// Starting on a trail surrogate would leave it without its lead, so one unit fewer is kept.
	// With maxLength 0 start equals n, and the bound check avoids reading past the end.
	if (start < n && U16_IS_TRAIL(u[start]))
		++start;
	return makeRegistered(u"…" + std::u16string(slice(u, start, n)));
}

/* Searching and replacing */

extern "C" size_t ZelText_findFirstOccurrence(ZelText text, ZelText substring, size_t startIndex)
{
	// An empty or NULL substring counts as found at the first position, even in an empty text and
	// whatever startIndex is.
	if (ZelText_isEmpty(substring))
		return 1;
	std::u16string u, sub;
	// The size test keeps the unsigned subtraction below from wrapping around.
	if (!units(text, u) || !units(substring, sub) || sub.size() > u.size())
		return 0;
	size_t match = 0;
	forEachMatch(u, sub, startIndex, u.size() - sub.size() + 1, [&](size_t i) { return match = i, false; });
	return match;
}

extern "C" size_t ZelText_findLastOccurrence(ZelText text, ZelText substring)
{
	if (ZelText_isEmpty(substring))
		return ZelText_length(text) + 1;
	std::u16string u, sub;
	if (!units(text, u) || !units(substring, sub) || sub.size() > u.size())
		return 0;
	size_t match = 0;
	// Goes through every match from the front, and the last one stored remains.
	forEachMatch(u, sub, 1, u.size() - sub.size() + 1, [&](size_t i) { return match = i, true; });
	return match;
}

extern "C" ZelList_ZelInteger ZelText_findOccurrences(ZelText text, ZelText substring)
{
	std::u16string u, sub;
	if (ZelText_isEmpty(text) || ZelText_isEmpty(substring) || !units(text, u) || !units(substring, sub) ||
		sub.size() > u.size())
		return nullptr;
	// From here on no match gives an empty list, while unusable input gave NULL above. Overlapping
	// matches count: "aa" in "aaa" is found at 1 and 2.
	ZelList_ZelInteger found = ZelListCreate_ZelInteger();
	forEachMatch(u, sub, 1, u.size() - sub.size() + 1, [&](size_t i) {
		ZelListAppendValue_ZelInteger(found, ZelInteger(i));
		return true;
	});
	return found;
}

/* Non-literal: a match is a run of whole canonical segments whose decomposition equals find's, so a
 * precomposed letter matches the letter followed by its combining mark. */
extern "C" ZelText ZelText_replace(ZelText text, const char *find, const char *replacement)
{
	if (!text)
		return nullptr;
	std::u16string u, f, r;
	// An unusable find or replacement gives back text itself, not a copy. A NULL replacement is
	// accepted and deletes the matches.
	if (!find || !toUtf16(find, f) || (replacement && !toUtf16(replacement, r)))
		return text;
	if (!units(text, u) || f.empty())
		return ZelText_make(text);
	// Canonical decomposition without width folding, so unlike in the find functions a full-width
	// letter does not match its ordinary form.
	std::u16string key = decompose(f), out;
	if (isPlain(u) && isPlain(f))
	{
		// Nothing to decompose on either side: a literal search finds the same matches.
		size_t from = 0;
		// Matches do not overlap and the replacement is not searched again: "aa" to "b" turns
		// "aaa" into "ba".
		for (size_t at = u.find(f); at != std::u16string::npos; from = at + f.size(), at = u.find(f, from))
			out.append(u, from, at - from).append(r);
		return makeRegistered(out.append(u, from));
	}
	std::vector<Segment> segments = canonicalSegments(u);
	for (size_t a = 0; a < segments.size();)
	{
		std::u16string run;
		size_t b = a;
		// Adds whole segments until the run is as long as the key or departs from it. A run that
		// overshoots also fails: finding "e" in a precomposed "é" gives a run of two units against
		// a key of one, so the letter is left whole.
		while (b < segments.size() && run.size() < key.size())
		{
			run += segments[b++].decomposed;
			if (key.compare(0, run.size(), run) != 0)
				break;
		}
		if (run == key)
		{
			out += r;
			a = b;
		}
		else
		{
			// Copies the original units, not the decomposed ones, so text that does not match
			// keeps its form.
			out += slice(u, segments[a].begin, segments[a].end - segments[a].begin);
			++a;
		}
	}
	return makeRegistered(out);
}

extern "C" ZelText ZelText_changeCase(ZelText text, ZelTextCase textCase)
{
	if (!text)
		return nullptr;
	std::u16string u;
	// Invalid text or a case value out of range gives an unchanged copy.
	if (!units(text, u) || textCase > ZelTextCase_Sentence)
		return ZelText_make(text);
	std::string locale = currentLocale();
	switch (textCase)
	{
	case ZelTextCase_Lower:
		return makeRegistered(mapCase(u, Mapping::Lower, locale));
	case ZelTextCase_Upper:
		return makeRegistered(mapCase(u, Mapping::Upper, locale));
	case ZelTextCase_Word:
		return makeRegistered(mapCase(u, Mapping::Title, locale));
	default:
		return makeRegistered(sentenceCase(u, locale));
	}
}
