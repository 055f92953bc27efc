/* ZelText: the system's string value, a registered, reference-counted, never-changed UTF-8 string
 * (NULL means no text). Lengths and positions count UTF-16 units from 1, so a character outside the
 * Basic Multilingual Plane counts 2. Also ZelText_format, with which every summary is made. */
#ifndef ZEL_TYPE_TEXT_H
#define ZEL_TYPE_TEXT_H

#include <json-c/json.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "type/enumerations.h"
#include "type/list/instances.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef const char *ZelText;

typedef uint32_t ZelTextTruncation;
enum
{
	ZelTextTruncation_Beginning = 0, /* keep the end, ellipsis first */
	ZelTextTruncation_End = 1,       /* keep the start, ellipsis last */
};

/* Type interface. A JSON string gives a copy; any other JSON gives NULL, which writes as JSON null. */
ZelText ZelText_makeFromJson(json_object *js);
json_object *ZelText_getJson(ZelText text);
/* "<code>…</code>": cut to 50 units with an ellipsis, line breaks as "⏎", "<" as "&lt;". */
char *ZelText_getSummary(ZelText text);
ZelText ZelText_makeFromString(const char *jsonText);
char *ZelText_getString(ZelText text);
void ZelText_retain(ZelText text);
void ZelText_release(ZelText text);
/* Canonically equivalent and width-insensitive, case-sensitive, ordered by UTF-16 units; NULL first.
 * A text that is not valid UTF-8 equals nothing and orders against nothing. */
bool ZelText_areEqual(ZelText a, ZelText b);
bool ZelText_isLessThan(ZelText a, ZelText b);

/* Construction. Each returns a new registered text nobody has retained. */
ZelText ZelText_make(const char *utf8);                            /* NULL gives "" */
ZelText ZelText_makeWithMaxLength(const void *data, size_t maxLength); /* stops at a NUL */
/* From UTF-16 units (the platform-string form); an unpaired surrogate becomes U+FFFD. */
ZelText ZelText_makeFromUtf16(const uint16_t *units, size_t count);
/* Bytes as UTF-8 (a byte-order mark is dropped); NULL, size 0 or invalid UTF-8 give NULL. */
ZelText ZelText_makeFromData(const unsigned char *data, size_t size);
ZelText ZelText_makeFromMacRoman(const char *macRoman); /* NULL gives NULL */
/* Code points, "?" for values that are no Unicode scalar value; count 0 gives "". */
ZelText ZelText_makeFromUtf32(const uint32_t *values, size_t count);
/* malloc'd code points (caller frees); NULL and count 0 for an empty or invalid text. */
uint32_t *ZelText_getUtf32Values(ZelText text, size_t *count);
/* printf-style into an exactly sized malloc'd buffer, not registered; the caller frees it. */
char *ZelText_format(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* Measuring, cutting, joining. */
size_t ZelText_length(ZelText text); /* NULL or invalid UTF-8: 0 */
bool ZelText_isEmpty(ZelText text);
ZelText ZelText_substring(ZelText text, int startIndex, int length);
ZelText ZelText_append(ZelText *texts, size_t count);
ZelText ZelText_insert(ZelText text, int position, ZelText newText);
ZelText ZelText_removeAt(ZelText text, int startIndex, int length);
/* A malloc'd array (caller frees) of registered parts; NULL and partCount 0 for a NULL or invalid
 * text or separator. An empty separator splits into single units. */
ZelText *ZelText_split(ZelText text, ZelText separator, bool includeEmptyParts, size_t *partCount);
ZelText ZelText_trim(ZelText text);
/* Never cuts a surrogate pair apart: a cut that would falls one unit further in. */
ZelText ZelText_truncateWithEllipsis(ZelText text, int maxLength, ZelTextTruncation where);

/* Searching and replacing; positions 1-based, 0 for none. */
size_t ZelText_findFirstOccurrence(ZelText text, ZelText substring, size_t startIndex);
size_t ZelText_findLastOccurrence(ZelText text, ZelText substring);
ZelList_ZelInteger ZelText_findOccurrences(ZelText text, ZelText substring);
ZelText ZelText_replace(ZelText text, const char *find, const char *replacement);
/* In the user's current locale (read from the environment at each call). */
ZelText ZelText_changeCase(ZelText text, ZelTextCase textCase);

extern char *ZelText__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
