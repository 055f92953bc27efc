/* The math-expression list type: the uniform functions over the expressions' texts, compiling
 * them on every make so that the variables in its JSON are always the parser's own. */
#include "type/math_expression_list.h"

#include "platform/heap/ZelHeap.h"
#include "type/list/list.h"
#include "type/type.h"

ZEL_MODULE_DETAILS(ZelMathExpressionList,
	"{ \"title\" : \"Math Expression List\", \"description\" : \"A list of mathematical expressions that can be "
	"used for calculations.\", \"keywords\" : [ ], \"version\" : \"1.0.0\", \"dependencies\" : [ "
	"\"ZelDictionary_ZelText_ZelReal\", \"ZelMathExpressionParser\" ] }")

extern "C" ZelMathExpressionList ZelMathExpressionList_make(ZelList_ZelText expressions)
{
	// An empty list is kept as it came: replacing it would strand the caller's unretained list.
	if (!expressions)
		return {ZelListCreate_ZelText(), nullptr};
	if (ZelListGetCount_ZelText(expressions) == 0)
		return {expressions, nullptr};
	// What does not compile has no parser; the error is of no use to a port value.
	ZelMathExpressionError error = nullptr;
	ZelMathExpressionParser parser = ZelMathExpressionParser_makeFromMultipleExpressions(expressions, &error);
	ZelMathExpressionError_free(error);
	return {expressions, parser};
}

extern "C" ZelMathExpressionList ZelMathExpressionList_makeFromJson(json_object *js)
{
	json_object *expressions = nullptr;
	json_object_object_get_ex(js, "expressions", &expressions);
	return ZelMathExpressionList_make(ZelList_ZelText_makeFromJson(expressions));
}

// The variable lists are made only to be written out.
static void addVariables(json_object *js, const char *key, ZelList_ZelText names)
{
	ZelRetain(names);
	json_object_object_add(js, key, ZelList_ZelText_getJson(names));
	ZelRelease(names);
}

extern "C" json_object *ZelMathExpressionList_getJson(ZelMathExpressionList value)
{
	json_object *js = json_object_new_object();
	json_object_object_add(js, "expressions", ZelList_ZelText_getJson(value.expressions));
	if (value.parser)
	{
		addVariables(js, "inputVariables", ZelMathExpressionParser_getInputVariables(value.parser));
		addVariables(js, "outputVariables", ZelMathExpressionParser_getOutputVariables(value.parser));
	}
	return js;
}

extern "C" char *ZelMathExpressionList_getSummary(ZelMathExpressionList value)
{
	return ZelList_ZelText_getSummary(value.expressions);
}

ZEL_TYPE_STRING_MEMBERS(ZelMathExpressionList)

extern "C" void ZelMathExpressionList_retain(ZelMathExpressionList value)
{
	ZelRetain(value.expressions);
	ZelRetain(value.parser);
}

extern "C" void ZelMathExpressionList_release(ZelMathExpressionList value)
{
	ZelRelease(value.expressions);
	ZelRelease(value.parser);
}

extern "C" ZelDictionary_ZelText_ZelReal ZelMathExpressionList_calculate(ZelMathExpressionList value,
																		  ZelDictionary_ZelText_ZelReal values)
{
	if (!value.parser)
		return ZelDictionaryCreate_ZelText_ZelReal();
	return ZelMathExpressionParser_calculate(value.parser, values);
}
