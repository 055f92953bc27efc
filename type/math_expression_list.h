/* ZelMathExpressionList: the Calculate node's expressions with the parser compiled from them, so
 * that a port value is compiled once when it is set and evaluated on every event. A list that does
 * not compile is still a value: it keeps its texts, has no parser and calculates to nothing. */
#ifndef ZEL_TYPE_MATH_EXPRESSION_LIST_H
#define ZEL_TYPE_MATH_EXPRESSION_LIST_H

#include "library/math_expression.h"
#include "type/dictionary.h"

#include <json-c/json.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct
{
	ZelList_ZelText expressions;     /* never NULL once made */
	ZelMathExpressionParser parser;  /* NULL when empty or not compiling */
} ZelMathExpressionList;

/* Keeps the given list (NULL is replaced by a new empty list) and compiles it when it is not empty;
 * retains neither member. */
ZelMathExpressionList ZelMathExpressionList_make(ZelList_ZelText expressions);
/* Reads "expressions" only; the variable members are always recomputed. */
ZelMathExpressionList ZelMathExpressionList_makeFromJson(json_object *js);
/* {"expressions":[...]} plus "inputVariables" and "outputVariables" when there is a parser. */
json_object *ZelMathExpressionList_getJson(ZelMathExpressionList value);
char *ZelMathExpressionList_getSummary(ZelMathExpressionList value);
ZelMathExpressionList ZelMathExpressionList_makeFromString(const char *jsonText);
char *ZelMathExpressionList_getString(ZelMathExpressionList value);
void ZelMathExpressionList_retain(ZelMathExpressionList value);
void ZelMathExpressionList_release(ZelMathExpressionList value);
/* Output name -> result; a new empty dictionary without a parser. */
ZelDictionary_ZelText_ZelReal ZelMathExpressionList_calculate(ZelMathExpressionList value,
															   ZelDictionary_ZelText_ZelReal values);

extern char *ZelMathExpressionList__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
