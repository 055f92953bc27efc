/* Round: a real number to the nearest integer, halves away from zero. */
#ifndef ZEL_NODE_MATH_ROUND_H
#define ZEL_NODE_MATH_ROUND_H

#include "type/integer.h"
#include "type/real.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Not-a-number gives 0; values beyond the integer range (infinities included) give the nearest end
 * of it. */
void zel_math_round__nodeEvent(ZelReal real, ZelInteger *rounded);

extern char *zel_math_round__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
