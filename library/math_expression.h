/* Math expressions: one or more texts such as "PixW/5" or "y = sin(x) * 2" compiled into a parser
 * that knows the variables they read (inputs) and the names of their results (outputs), and
 * evaluates them against a dictionary of variable values. Angles are in degrees. */
#ifndef ZEL_LIBRARY_MATH_EXPRESSION_H
#define ZEL_LIBRARY_MATH_EXPRESSION_H

#include "type/dictionary.h"
#include "type/list/list.h"

#ifdef __cplusplus
namespace mu
{
class Parser;
}
extern "C" {
#endif

/* A registered heap object, handed out not retained. One calculation at a time per parser: it
 * evaluates through its own variable storage. */
typedef struct ZelMathExpressionParserInternal *ZelMathExpressionParser;
/* A plain allocation (not registered), freed with ZelMathExpressionError_free. */
typedef struct ZelMathExpressionErrorInternal *ZelMathExpressionError;

/* *error must be NULL on entry; on failure it is set and the result is NULL. In the multiple form
 * the error names the 1-based numbers of the expressions at fault. */
ZelMathExpressionParser ZelMathExpressionParser_makeFromSingleExpression(const char *expression,
																		 ZelMathExpressionError *error);
ZelMathExpressionParser ZelMathExpressionParser_makeFromMultipleExpressions(ZelList_ZelText expressions,
																			ZelMathExpressionError *error);
/* New lists: the inputs sorted by bytes, the outputs in expression order. */
ZelList_ZelText ZelMathExpressionParser_getInputVariables(ZelMathExpressionParser parser);
ZelList_ZelText ZelMathExpressionParser_getOutputVariables(ZelMathExpressionParser parser);
/* Output name -> result. Variables without a key read 0; keys that name no variable are ignored. */
ZelDictionary_ZelText_ZelReal ZelMathExpressionParser_calculate(ZelMathExpressionParser parser,
																ZelDictionary_ZelText_ZelReal values);
/* The first result once per element of xs, stored in the variables "x" and "X"; NULL for a NULL
 * parser or xs. */
ZelList_ZelReal ZelMathExpressionParser_calculateList(ZelMathExpressionParser parser, ZelList_ZelReal xs,
													  ZelDictionary_ZelText_ZelReal values);
/* The heap destructor. */
void ZelMathExpressionParser_free(ZelMathExpressionParser parser);

/* The message is owned by the error. */
const char *ZelMathExpressionError_getMessage(ZelMathExpressionError error);
ZelList_ZelInteger ZelMathExpressionError_getExpressionIndices(ZelMathExpressionError error);
void ZelMathExpressionError_free(ZelMathExpressionError error); /* NULL accepted */

extern char *ZelMathExpressionParser__moduleDetails;

#ifdef __cplusplus
}

/* Defines the degree-based functions, "%", the constants pi and PI and the noise functions on top
 * of the parser's own built-ins. */
extern "C" void ZelMathExpressionParser_defineStandardLibrary(mu::Parser *parser);
#endif

#endif
