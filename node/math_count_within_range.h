/* Count within Range: an integer counter kept between events, moved by increments, decrements and
 * sets, and kept within bounds by saturating or wrapping. */
#ifndef ZEL_NODE_MATH_COUNT_WITHIN_RANGE_H
#define ZEL_NODE_MATH_COUNT_WITHIN_RANGE_H

#include "type/enumerations.h"
#include "type/integer.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The count starts at setCount as given (not clamped). */
void *zel_math_countWithinRange_ZelInteger__nodeInstanceInit(ZelInteger setCount);
/* Clamp, then increment, decrement and set as their events say, then saturate or wrap into the
 * bounds (in either order). Sums beyond the 64-bit range stop at its ends. */
void zel_math_countWithinRange_ZelInteger__nodeInstanceEvent(void **instance, ZelInteger increment,
															 bool incrementEvent, ZelInteger decrement,
															 bool decrementEvent, ZelInteger setCount,
															 bool setCountEvent, ZelInteger minimum,
															 ZelInteger maximum, ZelWrapMode wrapMode,
															 ZelInteger *count);
void zel_math_countWithinRange_ZelInteger__nodeInstanceFini(void **instance);

extern char *zel_math_countWithinRange_ZelInteger__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
