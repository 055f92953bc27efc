/* Math expressions: results of single and multiple expressions against variable values, the degree
 * functions, "%" and the rest of the library, naming of results, and each error with the numbers
 * of the expressions at fault. */
#include "library/math_expression.h"

#include "tests/services/helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Values = std::vector<std::pair<const char *, double>>;

// Owned copies of a result dictionary, so a test can compare them after the dictionary's lists are
// released. Position i of names belongs to position i of results.
struct Calculated
{
	std::vector<std::string> names;
	std::vector<double> results;
};

// Entries go in by the given order, and a null name is passed on as a NULL key. Nothing is
// retained here, so the caller must hold both the keys list and the values list of what it gets.
ZelDictionary_ZelText_ZelReal makeDictionary(const Values &values)
{
	ZelDictionary_ZelText_ZelReal dictionary = ZelDictionaryCreate_ZelText_ZelReal();
	for (const auto &[key, value] : values)
		ZelDictionarySetKeyValue_ZelText_ZelReal(dictionary, key ? ZelText_make(key) : nullptr, value);
	return dictionary;
}

// Runs one calculation from a fresh dictionary and drops everything it made. It retains nothing on
// the parser, so the caller must hold that for as long as it calculates.
Calculated calculate(ZelMathExpressionParser parser, const Values &values)
{
	ZelDictionary_ZelText_ZelReal in = makeDictionary(values);
	// A dictionary is held through its two lists, keys and values, each of which needs its own
	// reference.
	Held keys(in.keys), reals(in.values);
	ZelDictionary_ZelText_ZelReal out = ZelMathExpressionParser_calculate(parser, in);
	Held outKeys(out.keys), outReals(out.values);
	// The names are copied before outKeys and outReals let go of the lists at the end of the
	// scope.
	Calculated c{textsOf(out.keys), {}};
	for (uint64_t i = 1; i <= ZelListGetCount_ZelReal(out.values); ++i)
		c.results.push_back(ZelListGetValue_ZelReal(out.values, i));
	return c;
}

// A parser that must compile.
ZelMathExpressionParser single(const char *expression)
{
	ZelMathExpressionError error = nullptr;
	ZelMathExpressionParser parser = ZelMathExpressionParser_makeFromSingleExpression(expression, &error);
	// EXPECT and not ASSERT, because ASSERT's bare return does not compile in a function that
	// returns a value. After a failure the caller therefore still receives the parser, which may
	// be null. The message is read from the error, so the free has to come after this line.
	EXPECT_EQ(error, nullptr) << expression << ": " << (error ? ZelMathExpressionError_getMessage(error) : "");
	ZelMathExpressionError_free(error);
	return parser;
}

// The list is held only while the parser is being made, so the callers' later checks run on a
// parser whose source list has already been dropped here. The error is handed on untouched, and
// reading it is up to the caller.
ZelMathExpressionParser multiple(std::initializer_list<const char *> expressions, ZelMathExpressionError *error)
{
	ZelList_ZelText list = makeTexts(expressions);
	Held held(list);
	return ZelMathExpressionParser_makeFromMultipleExpressions(list, error);
}

std::vector<std::string> inputsOf(ZelMathExpressionParser parser)
{
	ZelList_ZelText list = ZelMathExpressionParser_getInputVariables(parser);
	Held held(list);
	return textsOf(list);
}

std::vector<std::string> outputsOf(ZelMathExpressionParser parser)
{
	ZelList_ZelText list = ZelMathExpressionParser_getOutputVariables(parser);
	Held held(list);
	return textsOf(list);
}

using Names = std::vector<std::string>;

TEST(MathExpression, TileSizeFromTheScreenWidth)
{
	ZelMathExpressionParser parser = single("PixW/5");
	Held held(parser);
	EXPECT_EQ(inputsOf(parser), Names{"PixW"});
	EXPECT_EQ(outputsOf(parser), Names{"result"});
	Calculated c = calculate(parser, {{"PixW", 1920}});
	EXPECT_EQ(c.names, Names{"result"});
	// 1920 / 5 is exactly 384 in floating point, so comparing without a tolerance works.
	EXPECT_EQ(c.results, std::vector<double>{384});
}

TEST(MathExpression, ConstantExpressionNeedsNoValues)
{
	ZelMathExpressionParser parser = single("(2/5)*3");
	Held held(parser);
	EXPECT_TRUE(inputsOf(parser).empty());
	Calculated c = calculate(parser, {});
	ASSERT_EQ(c.results.size(), 1u);
	// 0.4 has no exact binary form, so 0.4 * 3 may differ from 1.2 in the last bit. The comparison
	// allows for a few such steps.
	EXPECT_DOUBLE_EQ(c.results[0], 1.2);
}

TEST(MathExpression, AssignmentNamesTheResult)
{
	ZelMathExpressionParser parser = single("y = x * 2");
	Held held(parser);
	// The assigned name y must appear among the outputs only, never as an input that wants a
	// value.
	EXPECT_EQ(inputsOf(parser), Names{"x"});
	EXPECT_EQ(outputsOf(parser), Names{"y"});
	Calculated c = calculate(parser, {{"x", 3.5}});
	EXPECT_EQ(c.names, Names{"y"});
	EXPECT_EQ(c.results, std::vector<double>{7});
}

// Variables without a key read 0, keys naming no variable are ignored, NULL keys name nothing, and
// a key beyond the end of the values takes the last value (the lists' clamped access).
TEST(MathExpression, ValuesAreTakenByKey)
{
	ZelMathExpressionParser parser = single("a * 100 + b * 10 + c");
	Held held(parser);
	// The extra parentheses keep the commas inside the braces from being taken as separators of
	// macro arguments.
	EXPECT_EQ(inputsOf(parser), (Names{"a", "b", "c"}));
	// a is 1, b has no key and reads 0, c is 3: 100 + 0 + 3 = 103. The 9 under "zz" and the 5
	// under the NULL key must not show up. The next call sets only b and gives 20, where a kept a
	// and c would have made it 123.
	EXPECT_EQ(calculate(parser, {{"zz", 9}, {nullptr, 5}, {"c", 3}, {"a", 1}}).results, std::vector<double>{103});
	// Each calculation starts from zero: nothing is left over from the last one.
	EXPECT_EQ(calculate(parser, {{"b", 2}}).results, std::vector<double>{20});

	ZelDictionary_ZelText_ZelReal d = makeDictionary({{"a", 4}});
	// Appending to the keys alone leaves two keys and one value. Key "b" at position 2 then takes
	// the last value, 4, so the result is 4 * 100 + 4 * 10 + 0 = 440.
	ZelListAppendValue_ZelText(d.keys, ZelText_make("b"));
	Held keys(d.keys), reals(d.values);
	ZelDictionary_ZelText_ZelReal out = ZelMathExpressionParser_calculate(parser, d);
	Held outKeys(out.keys), outReals(out.values);
	EXPECT_EQ(ZelListGetValue_ZelReal(out.values, 1), 440);
}

struct ValueCase
{
	// Evaluated with x = 0.5, so an expected value that depends on x has to be worked out for that
	// number.
	const char *expression;
	double expected;
};

class MathExpressionValue : public testing::TestWithParam<ValueCase>
{
};

TEST_P(MathExpressionValue, Evaluates)
{
	ZelMathExpressionParser parser = single(GetParam().expression);
	ASSERT_NE(parser, nullptr);
	Held held(parser);
	Calculated c = calculate(parser, {{"x", 0.5}});
	ASSERT_EQ(c.results.size(), 1u);
	// The tolerance is needed because the degree factors are rounded decimals: 90 * 0.0174532925
	// is slightly less than half of pi, so results such as sin(90) are only close to their ideal
	// values.
	EXPECT_NEAR(c.results[0], GetParam().expected, 1e-6) << GetParam().expression;
}

INSTANTIATE_TEST_SUITE_P(
	Library, MathExpressionValue,
	testing::Values(
		// Angles in degrees, with the library's own degree factors.
		ValueCase{"sin(90)", 1}, ValueCase{"cos(180)", -1}, ValueCase{"tan(45)", 1}, ValueCase{"asin(1)", 90},
		ValueCase{"acos(0)", 90}, ValueCase{"atan(1)", 45}, ValueCase{"atan2(1, 1)", 45},
		ValueCase{"atan2(-1, 0)", -90}, ValueCase{"deg2rad(180)", 180 * 0.0174532925},
		ValueCase{"rad2deg(1)", 57.2957795}, ValueCase{"sinh(90)", std::sinh(90 * 0.0174532925)},
		ValueCase{"tanh(45)", std::tanh(45 * 0.0174532925)}, ValueCase{"asinh(1)", std::asinh(1) * 57.2957795},
		ValueCase{"atanh(0.5)", std::atanh(0.5) * 57.2957795},
		// "%" is fmod at the level of * and /, left-associative.
		ValueCase{"5 % 3", 2}, ValueCase{"7.5 % 2", 1.5}, ValueCase{"(-7) % 3", -1}, ValueCase{"2 + 7 % 4 * 2", 8},
		ValueCase{"2 * 7 % 4", 2}, ValueCase{"2 ^ 3 % 5", 3}, ValueCase{"100 % 7 % 4", 2},
		ValueCase{"round(-2.5)", -2}, ValueCase{"round(2.5)", 3}, ValueCase{"floor(-1.5)", -2},
		ValueCase{"ceil(-1.5)", -1}, ValueCase{"trunc(-1.5)", -1}, ValueCase{"fract(-1.25)", 0.75},
		ValueCase{"clamp(5, 0, 3)", 3}, ValueCase{"clamp(-5, 0, 3)", 0}, ValueCase{"step(1, 1)", 1},
		ValueCase{"step(2, 1)", 0}, ValueCase{"smoothstep(0, 2, 1)", 0.5}, ValueCase{"smoothstep(0, 2, 5)", 1},
		ValueCase{"smoothstep(0, 2, -5)", 0}, ValueCase{"mix(2, 4, 0.25)", 2.5}, ValueCase{"pi", 3.14159265359},
		ValueCase{"PI * 2", 6.28318530718}, ValueCase{"random(2, 2)", 2},
		ValueCase{"perlin1d(x)", -0.375}, ValueCase{"perlin2d(x, x)", -0.25}, ValueCase{"perlin3d(x, x, x)", -0.25},
		ValueCase{"perlin4d(x, x, x, x)", -0.125}, ValueCase{"simplex1d(x)", 0.43743165250634775},
		ValueCase{"simplex2d(1.3, -2.7)", -0.8288268848551558}, ValueCase{"simplex3d(1.3, -2.7, 3.9)", 0.09997723128953107},
		ValueCase{"simplex4d(x, x, x, x)", -0.17136319758184382},
		// Comparisons hold no assignment.
		ValueCase{"x != 1", 1}, ValueCase{"x <= 1", 1}, ValueCase{"x >= 1", 0}, ValueCase{"x == 0.5", 1}));

// Fifty further draws are compared with the first one. A single different value is enough, while a
// call evaluated once at compile time would repeat the same number every time.
TEST(MathExpression, RandomStaysWithinItsBounds)
{
	ZelMathExpressionParser parser = single("random(10, 20)");
	Held held(parser);
	double first = calculate(parser, {}).results.at(0);
	bool changed = false;
	for (int i = 0; i < 50; ++i)
	{
		double r = calculate(parser, {}).results.at(0);
		EXPECT_GE(r, 10);
		EXPECT_LE(r, 20);
		changed |= r != first;
	}
	EXPECT_TRUE(changed) << "random must not be folded into a constant";
}

struct NamingCase
{
	// Goes through the multiple-expression form even when there is just one, unlike in ErrorCase.
	std::vector<const char *> expressions;
	// In the order of the expressions, not sorted: "z" stands before "result1".
	Names outputs;
	std::vector<double> results;
};

class MathExpressionNaming : public testing::TestWithParam<NamingCase>
{
};

TEST_P(MathExpressionNaming, NamesEveryResult)
{
	ZelList_ZelText list = ZelListCreate_ZelText();
	for (const char *e : GetParam().expressions)
		ZelListAppendValue_ZelText(list, ZelText_make(e));
	Held heldList(list);
	ZelMathExpressionError error = nullptr;
	ZelMathExpressionParser parser = ZelMathExpressionParser_makeFromMultipleExpressions(list, &error);
	// The streamed message is evaluated only when the assertion fails, which is when there is an
	// error to read.
	ASSERT_EQ(error, nullptr) << ZelMathExpressionError_getMessage(error);
	Held held(parser);
	EXPECT_EQ(outputsOf(parser), GetParam().outputs);
	// These values fix the expected results below: with x = 1 and y = 3, "x + 1" is 2, "y * 2" is
	// 6 and "x * y" is 3.
	Calculated c = calculate(parser, {{"x", 1}, {"y", 3}});
	EXPECT_EQ(c.names, GetParam().outputs);
	EXPECT_EQ(c.results, GetParam().results);
}

// A lone unnamed expression is called "result" without a number, and numbering starts once there
// are several expressions. An explicit name uses up its number: "result1 = 5" pushes the unnamed
// "7" on to "result2".
INSTANTIATE_TEST_SUITE_P(
	Multiple, MathExpressionNaming,
	testing::Values(NamingCase{{"1"}, {"result"}, {1}}, NamingCase{{"1", "2"}, {"result1", "result2"}, {1, 2}},
					NamingCase{{"result1 = 5", "7"}, {"result1", "result2"}, {5, 7}},
					// The smallest free number, whatever the position.
					NamingCase{{"z = 1", "8"}, {"z", "result1"}, {1, 8}},
					NamingCase{{"a = x + 1", "b = y * 2", "x * y"}, {"a", "b", "result1"}, {2, 6, 3}}));

TEST(MathExpression, InputsOfSeveralExpressionsAreSortedByBytes)
{
	ZelMathExpressionError error = nullptr;
	ZelMathExpressionParser parser = multiple({"out = b + a", "Z * c"}, &error);
	ASSERT_EQ(error, nullptr);
	Held held(parser);
	// Upper-case letters come before lower-case ones in byte order, so Z leads; a sort that
	// ignores case would put it last. The inputs of both expressions are merged into one list.
	EXPECT_EQ(inputsOf(parser), (Names{"Z", "a", "b", "c"}));
	EXPECT_EQ(outputsOf(parser), (Names{"out", "result1"}));
}

struct ErrorCase
{
	std::vector<const char *> expressions; // one: the single-expression form
	std::string message;
	// Counted from 1, in ascending order. Empty for the single form and for faults that no one
	// expression causes.
	std::vector<ZelInteger> indices;
};

class MathExpressionError : public testing::TestWithParam<ErrorCase>
{
};

// A failure must show on both channels: no parser, and an error that the caller then owns and
// frees. The message and the indices are read before that free.
TEST_P(MathExpressionError, FailsWithItsMessage)
{
	const ErrorCase &c = GetParam();
	ZelMathExpressionError error = nullptr;
	ZelMathExpressionParser parser;
	if (c.expressions.size() == 1)
		parser = ZelMathExpressionParser_makeFromSingleExpression(c.expressions[0], &error);
	else
	{
		ZelList_ZelText list = ZelListCreate_ZelText();
		for (const char *e : c.expressions)
			ZelListAppendValue_ZelText(list, ZelText_make(e));
		Held held(list);
		parser = ZelMathExpressionParser_makeFromMultipleExpressions(list, &error);
	}
	EXPECT_EQ(parser, nullptr);
	ASSERT_NE(error, nullptr);
	// Compares characters and not addresses, because the expected message is a std::string.
	EXPECT_EQ(ZelMathExpressionError_getMessage(error), c.message);
	ZelList_ZelInteger indices = ZelMathExpressionError_getExpressionIndices(error);
	Held held(indices);
	std::vector<ZelInteger> got;
	for (uint64_t i = 1; i <= ZelListGetCount_ZelInteger(indices); ++i)
		got.push_back(ZelListGetValue_ZelInteger(indices, i));
	EXPECT_EQ(got, c.indices);
	ZelMathExpressionError_free(error);
}

// Builds a sum of count distinct variables: (3, 3) gives "v3+v4+v5". The start number lets two
// sums have no variable in common.
std::string manyVariables(int first, int count)
{
	std::string e;
	for (int i = first; i < first + count; ++i)
		e += (e.empty() ? "v" : "+v") + std::to_string(i);
	return e;
}
// One variable over the limit of 64. The cases keep only the c_str() pointers, so these strings
// must outlive the tests and stay unchanged.
const std::string sixtyFive = manyVariables(0, 65);
// v0 to v39 here and v40 to v69 in the next one: each is within the limit, but together they are
// 70 different variables.
const std::string firstForty = manyVariables(0, 40);
const std::string nextThirty = manyVariables(40, 30);
// 8000 characters: each fits muParser's limit of 20000, three joined do not.
const std::string longSum = [] {
	// The length grows 1, 3, 5 and so on, so the loop stops at 8001 characters. Three of them make
	// at least 24003, over the limit, while two would still fit. Without variables, the sum can't
	// trip the variable limit first.
	std::string e = "1";
	while (e.size() < 8000)
		e += "+1";
	return e;
}();

const char bothX[] = "Variable \"x\" can't be on both sides of the \"=\" operator";
const char bothA[] = "Variable \"a\" can't be on both sides of the \"=\" operator";

// The single form reports no expression numbers, so the indices are empty in each row. In "(y =
// 2)" the left side taken alone is "(y", which never closes its parenthesis.
INSTANTIATE_TEST_SUITE_P(
	Single, MathExpressionError,
	testing::Values(ErrorCase{{"x = x + 1"}, bothX, {}}, ErrorCase{{"1, 2"}, "Unexpected \",\"", {}},
					ErrorCase{{"a = (b = c)"}, "Too many \"=\" operators", {}},
					// This muParser refuses a chained assignment itself, before the count of "=".
					ErrorCase{{"a = b = c"}, "Unexpected operator \"=\" found", {}},
					// muParser's own messages, without their position.
					ErrorCase{{"1 +"}, "Unexpected end of expression", {}},
					ErrorCase{{"sin(1"}, "Missing parenthesis", {}}, ErrorCase{{""}, "Expression is empty.", {}},
					// Only " at position N" is cut; muParser words some positions differently.
					ErrorCase{{"sin(1, 2)"}, "Too many parameters for function \"sin\" at expression position 8", {}},
					// A side alone need not parse where the whole did.
					ErrorCase{{"(y = 2)"}, "Missing parenthesis", {}},
					ErrorCase{{sixtyFive.c_str()}, "Too many variables", {}}));

// Both the expression that assigns a variable and those that read it are at fault, whichever comes
// first: "b = a", "c = a * 2", "a = 1" gives 1, 2, 3. An expression is listed once even if it
// reads the variable twice, as "c = a + a" does. When several do not parse, only the first is
// reported: "2, 3" hides the broken "1 +" after it.
INSTANTIATE_TEST_SUITE_P(
	Multiple, MathExpressionError,
	testing::Values(ErrorCase{{"a = 1", "b = a"}, bothA, {1, 2}},
					ErrorCase{{"a = 1", "a = 2"},
							  "Variable \"a\" can't be on the left side of the \"=\" operator in multiple expressions",
							  {1, 2}},
					ErrorCase{{"y = 1", "z = 2", "y = 3"},
							  "Variable \"y\" can't be on the left side of the \"=\" operator in multiple expressions",
							  {1, 3}},
					ErrorCase{{"b = a", "c = a * 2", "a = 1"}, bothA, {1, 2, 3}},
					ErrorCase{{"q = 1", "a = 2", "c = a + a"}, bothA, {2, 3}}, ErrorCase{{"2", "x = x"}, bothX, {2}},
					ErrorCase{{"1", "2, 3", "1 +"}, "Unexpected \",\"", {2}},
					ErrorCase{{"x", "y", "1 +"}, "Unexpected end of expression", {3}},
					ErrorCase{{"1", sixtyFive.c_str()}, "Too many variables", {2}},
					// Each expression passes alone; together they pass 64 variables, and no one
					// expression is at fault.
					ErrorCase{{firstForty.c_str(), nextThirty.c_str()}, "Too many variables", {}},
					ErrorCase{{longSum.c_str(), longSum.c_str(), longSum.c_str()}, "Expression too long.", {}}));

// The upper edge of the variable limit. Values go to the first and the last variable only and the
// other 62 read 0, so 1 + 2 = 3 shows that both ends are reached.
TEST(MathExpression, SixtyFourVariablesFit)
{
	std::string e = manyVariables(0, 64);
	ZelMathExpressionParser parser = single(e.c_str());
	Held held(parser);
	EXPECT_EQ(inputsOf(parser).size(), 64u);
	EXPECT_EQ(calculate(parser, {{"v0", 1}, {"v63", 2}}).results, std::vector<double>{3});
}

TEST(MathExpression, CalculatesOverAList)
{
	ZelList_ZelReal xs = ZelListCreate_ZelReal();
	Held heldXs(xs);
	for (double x : {1.0, 2.0, 3.0})
		ZelListAppendValue_ZelReal(xs, x);
	// The x = 100 is there to be overridden: the list's element replaces it for both x and X, so
	// "x * 2" starts with 2 and not 200. y is taken from the dictionary for each element.
	ZelDictionary_ZelText_ZelReal values = makeDictionary({{"y", 10}, {"x", 100}});
	Held keys(values.keys), reals(values.values);

	struct
	{
		const char *expression;
		// One result per list element, even for "y", which does not use the element at all.
		std::vector<double> expected;
	} cases[] = {{"x * 2", {2, 4, 6}}, {"X + y", {11, 12, 13}}, {"x + X", {2, 4, 6}}, {"y", {10, 10, 10}}};
	for (const auto &c : cases)
	{
		ZelMathExpressionParser parser = single(c.expression);
		Held held(parser);
		ZelList_ZelReal ys = ZelMathExpressionParser_calculateList(parser, xs, values);
		Held heldYs(ys);
		std::vector<double> got(ZelListGetData_ZelReal(ys), ZelListGetData_ZelReal(ys) + ZelListGetCount_ZelReal(ys));
		EXPECT_EQ(got, c.expected) << c.expression;
	}
	// A valid parser, so that in the second check below the missing list is the only reason for
	// the null result.
	ZelMathExpressionParser parser = single("x");
	Held held(parser);
	EXPECT_EQ(ZelMathExpressionParser_calculateList(nullptr, xs, values), nullptr);
	EXPECT_EQ(ZelMathExpressionParser_calculateList(parser, nullptr, values), nullptr);
}

// The helper single relies on this, as it frees its error without checking whether there was one.
TEST(MathExpression, FreeingANullErrorDoesNothing)
{
	ZelMathExpressionError_free(nullptr);
}

} // namespace
