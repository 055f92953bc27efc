/* Calculate: the results dictionary is the parser's fresh value, disposed of once read. */
#include "node/math_calculate.h"

#include "type/list/list.h"
#include "type/type.h"

// Evaluates the expressions against the named values and outputs a single number, the one stored
// under the first result key.
ZEL_MODULE_DETAILS(zel_math_calculate,
				   R"({ "title" : "Calculate", "keywords" : [ "math", "expression", "formula", "equation", )"
				   R"("arithmetic", "add", "subtract", "multiply", "divide" ], "version" : "1.0.0", )"
				   R"("node" : { "isInterface" : false } })")

extern "C" void zel_math_calculate__nodeEvent(ZelMathExpressionList expression, ZelDictionary_ZelText_ZelReal values,
											  ZelReal *result)
{
	// List positions count from 1; with no keys the lookup is skipped and the output is 0.
	ZelDictionary_ZelText_ZelReal results = ZelMathExpressionList_calculate(expression, values);
	*result = ZelListGetCount_ZelText(results.keys)
				  ? ZelDictionaryGetValueForKey_ZelText_ZelReal(results, ZelListGetValue_ZelText(results.keys, 1))
				  : 0;
	// Nothing holds the fresh dictionary yet, so this retain gives the release a reference to
	// drop; the number is read out before that.
	ZelDictionary_ZelText_ZelReal_retain(results);
	ZelDictionary_ZelText_ZelReal_release(results);
}
