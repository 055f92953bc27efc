/* ZelInteger: the signed 64-bit port type, with ordering, wrapping and the two random generators
 * (unseeded from arc4random, seeded from a caller-owned rand48 state) that reals, points and list
 * shuffling build on. */
#ifndef ZEL_TYPE_INTEGER_H
#define ZEL_TYPE_INTEGER_H

#include <json-c/json.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int64_t ZelInteger;

ZelInteger ZelInteger_makeFromJson(json_object *js);
json_object *ZelInteger_getJson(ZelInteger value);
char *ZelInteger_getSummary(ZelInteger value);
ZelInteger ZelInteger_makeFromString(const char *jsonText);
char *ZelInteger_getString(ZelInteger value);
void ZelInteger_retain(ZelInteger value);
void ZelInteger_release(ZelInteger value);
bool ZelInteger_areEqual(ZelInteger a, ZelInteger b);
bool ZelInteger_isLessThan(ZelInteger a, ZelInteger b);

/* Smallest / largest of count values; 0 for none. */
ZelInteger ZelInteger_min(const ZelInteger *values, size_t count);
ZelInteger ZelInteger_max(const ZelInteger *values, size_t count);
/* Wraps value into [lo, hi] (the bounds in either order): with 1 and 15, 16 gives 1 and 0 gives 15. */
ZelInteger ZelInteger_wrap(ZelInteger value, ZelInteger minimum, ZelInteger maximum);
ZelInteger ZelInteger_clamp(ZelInteger value, ZelInteger minimum, ZelInteger maximum);
/* One hexadecimal digit's value; 0 for any other byte. */
ZelInteger ZelInteger_makeFromHexByte(char c);

/* Uniform in [0, span) without modulo bias; 0 for a span below 2. */
uint32_t ZelInteger_arc4random_uniform(uint32_t span);
/* Uniform between the bounds (either order, both included), unseeded and thread-safe. */
ZelInteger ZelInteger_random(ZelInteger minimum, ZelInteger maximum);
/* state (rand48 layout, least significant word first) = the low 48 bits of seed. */
void ZelInteger_setRandomState(unsigned short state[3], ZelInteger seed);
/* As ZelInteger_random from the caller's state, which each draw advances; equal bounds draw nothing. */
ZelInteger ZelInteger_randomWithState(unsigned short state[3], ZelInteger minimum, ZelInteger maximum);

extern char *ZelInteger__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
