/* The math-expression list type: its JSON byte for byte as the composition stores its Calculate
 * nodes' expressions, lists that do not compile, and calculating through the type. */
#include "type/math_expression_list.h"

#include "tests/services/helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// Holds a list value's references for a test.
class HeldList
{
public:
	explicit HeldList(ZelMathExpressionList value) : value_(value) { ZelMathExpressionList_retain(value_); }
	~HeldList() { ZelMathExpressionList_release(value_); }
	HeldList(const HeldList &) = delete;
	HeldList &operator=(const HeldList &) = delete;

private:
	ZelMathExpressionList value_;
};

struct JsonCase
{
	const char *stored;  // as read
	const char *written; // as written back
	bool compiles;
};

class MathExpressionListJson : public testing::TestWithParam<JsonCase>
{
};

TEST_P(MathExpressionListJson, RoundTripsByteForByte)
{
	ZelMathExpressionList value = ZelMathExpressionList_makeFromString(GetParam().stored);
	HeldList held(value);
	EXPECT_NE(value.expressions, nullptr);
	EXPECT_EQ(value.parser != nullptr, GetParam().compiles);
	EXPECT_EQ(take(ZelMathExpressionList_getString(value)), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
	Values, MathExpressionListJson,
	testing::Values(
		// The two Calculate nodes' initial values, as the composition stores them.
		JsonCase{R"({"expressions":["(2\/5)*3"],"inputVariables":[],"outputVariables":["result"]})",
				 R"({"expressions":["(2\/5)*3"],"inputVariables":[],"outputVariables":["result"]})", true},
		JsonCase{R"({"expressions":["PixW\/5"],"inputVariables":["PixW"],"outputVariables":["result"]})",
				 R"({"expressions":["PixW\/5"],"inputVariables":["PixW"],"outputVariables":["result"]})", true},
		// The variables are recomputed, never read.
		JsonCase{R"({"expressions":["y = b + a"]})",
				 R"({"expressions":["y = b + a"],"inputVariables":["a","b"],"outputVariables":["y"]})", true},
		JsonCase{R"({"outputVariables":["q"],"expressions":["1","2"],"inputVariables":["nope"]})",
				 R"({"expressions":["1","2"],"inputVariables":[],"outputVariables":["result1","result2"]})", true},
		// Empty or missing expressions: no parser and no variable members.
		JsonCase{R"({"expressions":[]})", R"({"expressions":[]})", false},
		JsonCase{R"({})", R"({"expressions":[]})", false}, JsonCase{"not json", R"({"expressions":[]})", false},
		// One that does not compile keeps its texts.
		JsonCase{R"({"expressions":["x = x + 1"]})", R"({"expressions":["x = x + 1"]})", false},
		JsonCase{R"({"expressions":["a = 1","b = a"],"inputVariables":["a"]})", R"({"expressions":["a = 1","b = a"]})",
				 false}));

TEST(MathExpressionList, CalculatesThroughItsParser)
{
	ZelMathExpressionList value = ZelMathExpressionList_makeFromString(R"({"expressions":["PixW\/5"]})");
	HeldList held(value);
	ZelDictionary_ZelText_ZelReal values = ZelDictionaryCreate_ZelText_ZelReal();
	ZelDictionarySetKeyValue_ZelText_ZelReal(values, ZelText_make("PixW"), 1920);
	Held keys(values.keys), reals(values.values);

	ZelDictionary_ZelText_ZelReal result = ZelMathExpressionList_calculate(value, values);
	Held resultKeys(result.keys), resultValues(result.values);
	EXPECT_EQ(ZelDictionaryGetValueForKey_ZelText_ZelReal(result, "result"), 384);
	EXPECT_EQ(ZelListGetCount_ZelText(result.keys), 1u);
}

TEST(MathExpressionList, WithoutAParserCalculatesToAnEmptyDictionary)
{
	ZelDictionary_ZelText_ZelReal values = ZelDictionaryCreate_ZelText_ZelReal();
	Held keys(values.keys), reals(values.values);
	for (const char *json : {R"({"expressions":["x = x + 1"]})", "{}"})
	{
		ZelMathExpressionList value = ZelMathExpressionList_makeFromString(json);
		HeldList held(value);
		EXPECT_EQ(value.parser, nullptr);
		ZelDictionary_ZelText_ZelReal result = ZelMathExpressionList_calculate(value, values);
		Held resultKeys(result.keys), resultValues(result.values);
		EXPECT_NE(result.keys, nullptr);
		EXPECT_EQ(ZelListGetCount_ZelText(result.keys), 0u);
		EXPECT_EQ(ZelListGetCount_ZelReal(result.values), 0u);
	}
}

// The given list is kept, not copied; a NULL list becomes an empty one.
TEST(MathExpressionList, MakeKeepsTheGivenList)
{
	ZelList_ZelText texts = makeTexts({"a + 1"});
	ZelMathExpressionList value = ZelMathExpressionList_make(texts);
	HeldList held(value);
	EXPECT_EQ(value.expressions, texts);
	EXPECT_NE(value.parser, nullptr);

	ZelMathExpressionList none = ZelMathExpressionList_make(nullptr);
	HeldList heldNone(none);
	EXPECT_NE(none.expressions, nullptr);
	EXPECT_EQ(none.parser, nullptr);
	EXPECT_EQ(take(ZelMathExpressionList_getString(none)), R"({"expressions":[]})");
}

} // namespace
