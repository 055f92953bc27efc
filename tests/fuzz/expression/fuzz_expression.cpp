/* Feeds arbitrary expressions to the math-expression parser as a runner's port change would: the
 * input's lines are the expressions of one Calculate node. What compiles is evaluated with a value
 * for every input variable, over a short list of x values, and written back as the port's JSON. */
#include "library/math_expression.h"
#include "type/math_expression_list.h"

#include "platform/heap/ZelHeap.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// Texts reach the parser NUL-terminated; an inner NUL ends an expression as it would there.
	std::string input(reinterpret_cast<const char *>(data), size);
	ZelList_ZelText expressions = ZelListCreate_ZelText();
	size_t start = 0;
	for (size_t end; (end = input.find('\n', start)) != std::string::npos; start = end + 1)
		ZelListAppendValue_ZelText(expressions, ZelText_make(input.substr(start, end - start).c_str()));
	ZelListAppendValue_ZelText(expressions, ZelText_make(input.substr(start).c_str()));

	ZelMathExpressionList value = ZelMathExpressionList_make(expressions);
	ZelMathExpressionList_retain(value);
	free(ZelMathExpressionList_getString(value));
	free(ZelMathExpressionList_getSummary(value));

	if (value.parser)
	{
		ZelList_ZelText inputs = ZelMathExpressionParser_getInputVariables(value.parser);
		ZelList_ZelReal reals = ZelListCreate_ZelReal();
		for (uint64_t i = 1; i <= ZelListGetCount_ZelText(inputs); ++i)
			ZelListAppendValue_ZelReal(reals, double(i) * 1.5 - 3);
		ZelDictionary_ZelText_ZelReal values = ZelDictionaryCreateWithLists_ZelText_ZelReal(inputs, reals);
		ZelDictionary_ZelText_ZelReal_retain(values);

		ZelDictionary_ZelText_ZelReal results = ZelMathExpressionList_calculate(value, values);
		ZelDictionary_ZelText_ZelReal_retain(results);
		// One name per expression, and every result named.
		if (ZelListGetCount_ZelText(results.keys) != ZelListGetCount_ZelText(expressions))
			abort();
		ZelDictionary_ZelText_ZelReal_release(results);

		ZelList_ZelReal xs = ZelListCreate_ZelReal();
		for (double x : {-1e300, -1.0, 0.0, 0.5, 1e300})
			ZelListAppendValue_ZelReal(xs, x);
		ZelRetain(xs);
		ZelList_ZelReal ys = ZelMathExpressionParser_calculateList(value.parser, xs, values);
		ZelRetain(ys);
		ZelRelease(ys);
		ZelRelease(xs);
		ZelDictionary_ZelText_ZelReal_release(values);
	}

	// The single-expression form on the whole input.
	ZelMathExpressionError error = nullptr;
	ZelMathExpressionParser single = ZelMathExpressionParser_makeFromSingleExpression(input.c_str(), &error);
	if (!single == !error)
		abort();
	ZelRetain(single);
	ZelRelease(single);
	ZelMathExpressionError_free(error);

	ZelMathExpressionList_release(value);
	return 0;
}
