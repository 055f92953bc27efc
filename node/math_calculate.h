/* Calculate: evaluates a compiled math-expression list against named values and outputs the first
 * result. */
#ifndef ZEL_NODE_MATH_CALCULATE_H
#define ZEL_NODE_MATH_CALCULATE_H

#include "type/math_expression_list.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The value of the first output variable; 0 when the list has no parser (empty or not compiling). */
void zel_math_calculate__nodeEvent(ZelMathExpressionList expression, ZelDictionary_ZelText_ZelReal values,
								   ZelReal *result);

extern char *zel_math_calculate__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
