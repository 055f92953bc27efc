/* ZelReal: the double-precision port type. It fixes the floating-point tolerance (1e-5) that other
 * types' equality uses; not-a-number and the infinities travel as the JSON strings "nan", "inf", "-inf". */
#ifndef ZEL_TYPE_REAL_H
#define ZEL_TYPE_REAL_H

#include <json-c/json.h>
#include <stdbool.h>
#include <stddef.h>

#include "type/list/instances.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef double ZelReal;

ZelReal ZelReal_makeFromJson(json_object *js);
json_object *ZelReal_getJson(ZelReal value);
char *ZelReal_getSummary(ZelReal value);
ZelReal ZelReal_makeFromString(const char *jsonText);
char *ZelReal_getString(ZelReal value);
void ZelReal_retain(ZelReal value);
void ZelReal_release(ZelReal value);
/* Finite values at most 1e-5 apart; never for not-a-number; infinities only when equal. */
bool ZelReal_areEqual(ZelReal a, ZelReal b);
bool ZelReal_isLessThan(ZelReal a, ZelReal b);

ZelReal ZelReal_min(const ZelReal *values, size_t count);
ZelReal ZelReal_max(const ZelReal *values, size_t count);
ZelReal ZelReal_average(ZelList_ZelReal values);
ZelReal ZelReal_wrap(ZelReal value, ZelReal minimum, ZelReal maximum);
ZelReal ZelReal_clamp(ZelReal value, ZelReal minimum, ZelReal maximum);
/* A magnitude below 1e-6 becomes 1e-6 with the value's sign; used before dividing. */
ZelReal ZelReal_makeNonzero(ZelReal value);
/* Between the bounds (in either order), both ends included. */
ZelReal ZelReal_random(ZelReal minimum, ZelReal maximum);
ZelReal ZelReal_randomWithState(unsigned short state[3], ZelReal minimum, ZelReal maximum);

extern char *ZelReal__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
