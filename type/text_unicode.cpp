/* Unicode machinery of the text module (see text_unicode.h): our own UTF-8/UTF-16 code, and ICU for
 * normalisation, width folding, case mapping and sentence boundaries. */
#include "type/text_unicode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "platform/heap/ZelHeap.h"

namespace zel::text
{
namespace
{
/* Decodes one code point at s[i], advancing i; -1 for a malformed sequence. */
int32_t decodeUtf8(std::string_view s, size_t &i)
{
	unsigned char b = s[i];
	if (b < 0x80)
	{
		++i;
		return b;
	}
	int extra;
	int32_t c, minimum;
	// 0xC0 and 0xC1 could only begin overlong forms, and 0x80 to 0xBF are continuation bytes, so
	// none of them may start a sequence. minimum is the smallest code point that needs the given
	// length.
	if (b >= 0xC2 && b <= 0xDF)
		extra = 1, c = b & 0x1F, minimum = 0x80;
	else if (b >= 0xE0 && b <= 0xEF)
		extra = 2, c = b & 0x0F, minimum = 0x800;
	else if (b >= 0xF0 && b <= 0xF4)
		extra = 3, c = b & 0x07, minimum = 0x10000;
	else
		return -1;
	// i + extra is the index of the last byte needed, so a sequence cut off by the end of the
	// string is malformed.
	if (i + extra >= s.size())
		return -1;
	for (int k = 1; k <= extra; ++k)
	{
		unsigned char t = s[i + k];
		if ((t & 0xC0) != 0x80)
			return -1;
		// Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
		c = (c << 6) | (t & 0x3F);
	}
	// Refuses overlong forms (E0 80 80 would give 0, below 0x800), values past the Unicode range,
	// and encoded surrogates. i has not moved yet, so callers must stop on -1 or they would loop
	// on the same byte.
	if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
		return -1;
	i += extra + 1;
	return c;
}

// The shifts bind tighter than the |, so 0xE9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
void appendUtf8(std::string &out, uint32_t c)
{
	if (c < 0x80)
		out += char(c);
	else if (c < 0x800)
		out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
	else if (c < 0x10000)
		out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3F)), out += char(0x80 | (c & 0x3F));
	else
		out += char(0xF0 | c >> 18), out += char(0x80 | (c >> 12 & 0x3F)), out += char(0x80 | (c >> 6 & 0x3F)),
			out += char(0x80 | (c & 0x3F));
}

// The instance belongs to ICU and must not be deleted. It is fetched on the first call and kept.
const icu::Normalizer2 *nfd()
{
	UErrorCode status = U_ZERO_ERROR;
	static const icu::Normalizer2 *instance = icu::Normalizer2::getNFDInstance(status);
	return instance;
}

const icu::Normalizer2 *nfkc()
{
	UErrorCode status = U_ZERO_ERROR;
	static const icu::Normalizer2 *instance = icu::Normalizer2::getNFKCInstance(status);
	return instance;
}

std::u16string fromIcu(const icu::UnicodeString &s)
{
	return std::u16string(reinterpret_cast<const char16_t *>(s.getBuffer()), s.length());
}

icu::UnicodeString toIcu(std::u16string_view s)
{
	return icu::UnicodeString(s.data(), int32_t(s.size()));
}
}

bool toUtf16(std::string_view utf8, std::u16string &out)
{
	out.clear();
	// Enough without regrowing, since no code point takes more UTF-16 units than UTF-8 bytes.
	out.reserve(utf8.size());
	for (size_t i = 0; i < utf8.size();)
	{
		int32_t c = decodeUtf8(utf8, i);
		if (c < 0)
			return false;
		if (c >= 0x10000)
			out += char16_t(U16_LEAD(c)), out += char16_t(U16_TRAIL(c));
		else
			out += char16_t(c);
	}
	return true;
}

// Uses the same decoder as toUtf16, so both accept the same input. The -1 for invalid bytes stays
// distinct from the 0 of an empty string.
int64_t utf16Length(std::string_view utf8)
{
	int64_t n = 0;
	for (size_t i = 0; i < utf8.size();)
	{
		int32_t c = decodeUtf8(utf8, i);
		if (c < 0)
			return -1;
		n += c >= 0x10000 ? 2 : 1;
	}
	return n;
}

std::string toUtf8(std::u16string_view u)
{
	std::string out;
	out.reserve(u.size());
	for (size_t i = 0; i < u.size(); ++i)
	{
		uint32_t c = u[i];
		// A lead with its trail is one code point. A surrogate left alone has no UTF-8 form and is
		// replaced.
		if (U16_IS_LEAD(c) && i + 1 < u.size() && U16_IS_TRAIL(u[i + 1]))
			c = U16_GET_SUPPLEMENTARY(c, u[++i]);
		else if (U16_IS_SURROGATE(c))
			c = 0xFFFD;
		appendUtf8(out, c);
	}
	return out;
}

ZelText makeRegistered(std::string_view bytes)
{
	// A ZelText ends at its first NUL, so anything behind one is dropped here. Bytes are copied
	// unchecked, and free is registered to match the malloc.
	size_t n = strnlen(bytes.data(), bytes.size());
	char *copy = static_cast<char *>(malloc(n + 1));
	memcpy(copy, bytes.data(), n);
	copy[n] = 0;
	ZelRegister(copy, free);
	return copy;
}

ZelText makeRegistered(std::u16string_view utf16)
{
	return makeRegistered(toUtf8(utf16));
}

std::u16string decompose(std::u16string_view s)
{
	UErrorCode status = U_ZERO_ERROR;
	icu::UnicodeString out = nfd()->normalize(toIcu(s), status);
	// If ICU fails the input stands in for its decomposition, so callers compare the units as they
	// are.
	return U_SUCCESS(status) ? fromIcu(out) : std::u16string(s);
}

// No character below U+00C0 has a canonical decomposition or is a full-width or half-width form,
// so decompose and comparisonKey leave such text as it is.
bool isPlain(std::u16string_view s)
{
	return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0xC0; });
}

std::u16string comparisonKey(std::u16string_view s)
{
	if (isPlain(s))
		return std::u16string(s);

	// Width folding: full-width and half-width forms become their ordinary counterparts.
	icu::UnicodeString folded;
	for (int32_t i = 0; i < int32_t(s.size());)
	{
		UChar32 c;
		U16_NEXT(s.data(), i, int32_t(s.size()), c);
		int type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
		icu::UnicodeString mapped;
		// Just the wide and narrow kinds are folded: U+FF21 becomes "A", while the ligature "ﬁ"
		// and the superscript "²" stay distinct from their plain letters and digits.
		if ((type == U_DT_WIDE || type == U_DT_NARROW) && nfkc()->getRawDecomposition(c, mapped))
			folded += mapped;
		else
			folded.append(c);
	}
	UErrorCode status = U_ZERO_ERROR;
	// Normalised after folding, because folding can yield a base and its mark: half-width U+FF76
	// U+FF9E folds to U+30AB U+3099, which is also the decomposition of U+30AC.
	icu::UnicodeString key = nfd()->normalize(folded, status);
	return U_SUCCESS(status) ? fromIcu(key) : fromIcu(folded);
}

// The segments cover s in order without gaps, and begin and end are unit offsets into s. "e",
// U+0301, "x" gives the segments 0 to 2 and 2 to 3.
std::vector<Segment> canonicalSegments(std::u16string_view s)
{
	std::vector<Segment> segments;
	const icu::Normalizer2 *n = nfd();
	for (int32_t i = 0; i < int32_t(s.size());)
	{
		int32_t begin = i;
		UChar32 c;
		U16_NEXT(s.data(), i, int32_t(s.size()), c);
		while (i < int32_t(s.size()))
		{
			int32_t next = i;
			UChar32 d;
			U16_NEXT(s.data(), next, int32_t(s.size()), d);
			// A character without a boundary before it can combine or reorder with what precedes
			// it, so it joins the current segment.
			if (n->hasBoundaryBefore(d))
				break;
			i = next;
		}
		std::u16string_view piece = s.substr(begin, i - begin);
		icu::UnicodeString single;
		std::u16string decomposed;
		if (piece.size() == 1 && piece[0] < 0xC0)
			decomposed = piece;
		else if (i - begin == U16_LENGTH(c) && !n->getDecomposition(c, single))
			decomposed = piece;
		else
			decomposed = decompose(piece);
		segments.push_back({size_t(begin), size_t(i), std::move(decomposed)});
	}
	return segments;
}

std::string currentLocale()
{
	const char *names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
	std::string id;
	// The first variable that is set and not empty wins, the usual order of precedence for locale
	// settings.
	for (const char *name : names)
	{
		const char *value = getenv(name);
		if (value && *value)
		{
			id = value;
			break;
		}
	}
	// Drops the encoding and modifier: "de_DE.UTF-8" becomes "de_DE", and "C.UTF-8" becomes "C",
	// which then maps to root.
	id = id.substr(0, id.find_first_of(".@"));
	if (id.empty() || id == "C" || id == "POSIX")
		return "root";
	return id;
}

std::u16string mapCase(std::u16string_view s, Mapping mapping, const std::string &locale)
{
	const UChar *source = s.data();
	int32_t length = int32_t(s.size());
	auto run = [&](UChar *dest, int32_t capacity, UErrorCode &status) {
		switch (mapping)
		{
		case Mapping::Lower:
			return u_strToLower(dest, capacity, source, length, locale.c_str(), &status);
		case Mapping::Upper:
			return u_strToUpper(dest, capacity, source, length, locale.c_str(), &status);
		case Mapping::Title:
			return u_strToTitle(dest, capacity, source, length, nullptr, locale.c_str(), &status);
		}
		return int32_t(0);
	};
	UErrorCode status = U_ZERO_ERROR;
	// A measuring pass without a buffer. The overflow error is the expected answer, as the result
	// may be longer than the source; other failures return the input.
	int32_t needed = run(nullptr, 0, status);
	if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
		return std::u16string(s);
	std::u16string out(needed, u'\0');
	// ICU functions do nothing when entered with a failure code, so the overflow from measuring
	// must be cleared.
	status = U_ZERO_ERROR;
	run(out.data(), needed, status);
	if (U_FAILURE(status))
		return std::u16string(s);
	return out;
}

/* Sentence boundaries are found in an upper-cased copy (the tokenizer takes a lower-case letter after
 * a full stop as the same sentence going on). Upper-casing may change the length (ß gives SS), so the
 * copy is made one code point at a time and keeps where each of its units came from. */
std::u16string sentenceCase(std::u16string_view s, const std::string &locale)
{
	std::u16string lower = mapCase(s, Mapping::Lower, locale);
	std::u16string upper;
	std::vector<size_t> origin;
	for (size_t i = 0; i < lower.size();)
	{
		size_t width = U16_IS_LEAD(lower[i]) && i + 1 < lower.size() && U16_IS_TRAIL(lower[i + 1]) ? 2 : 1;
		std::u16string piece = mapCase(std::u16string_view(lower).substr(i, width), Mapping::Upper, locale);
		upper += piece;
		// One entry for each unit of piece: "ßa" gives the upper-case copy "SSA" with origins 0,
		// 0, 1.
		origin.insert(origin.end(), piece.size(), i);
		i += width;
	}

	std::vector<size_t> starts;
	UErrorCode status = U_ZERO_ERROR;
	std::unique_ptr<icu::BreakIterator> sentences(
		icu::BreakIterator::createSentenceInstance(icu::Locale(locale.c_str()), status));
	// Without a usable iterator the text is still returned in lower case.
	if (U_FAILURE(status) || upper.empty())
		return lower;
	icu::UnicodeString text(upper.data(), int32_t(upper.size()));
	sentences->setText(text);
	for (int32_t start = sentences->first(), end = sentences->next(); end != icu::BreakIterator::DONE;
		 start = end, end = sentences->next())
		if (end > start && (starts.empty() || starts.back() != origin[start]))
			starts.push_back(origin[start]);

	// From the last sentence back, so a capital of another length leaves earlier positions alone.
	for (auto at = starts.rbegin(); at != starts.rend(); ++at)
	{
		size_t i = *at;
		size_t width = U16_IS_LEAD(lower[i]) && i + 1 < lower.size() && U16_IS_TRAIL(lower[i + 1]) ? 2 : 1;
		// Title case rather than upper case, so an initial "ß" becomes "Ss" and not "SS".
		std::u16string capital = mapCase(std::u16string_view(lower).substr(i, width), Mapping::Title, locale);
		lower.replace(i, width, capital);
	}
	return lower;
}
}
