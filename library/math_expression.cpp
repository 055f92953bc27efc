/* Math expressions on muParser: the degree-based function library, variables created on first use
 * in a fixed array of 64, splitting an expression at its assignment, naming unnamed results, the
 * checks across several expressions, and errors that carry the numbers of the expressions at fault. */
#include "library/math_expression.h"

#include "library/noise.h"
#include "platform/heap/ZelHeap.h"
#include "type/type.h"

#include <muParser.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Turns expression text into a reusable muParser parser and runs it on named values. A text is
// first parsed on trial to find syntax errors, then split at its assignment so that trial parses
// of the two sides tell inputs from output; the parser that is kept is built last, over the whole
// text or several texts joined. muParser holds pointers into the parser's own value array, so a
// calculation writes the inputs there first and evaluates after. Making yields either a parser,
// registered with the heap, or an error object that the caller frees.
ZEL_MODULE_DETAILS(ZelMathExpressionParser,
	"{ \"title\" : \"ZelMathExpressionParser\", \"dependencies\" : [ \"ZelInteger\", \"ZelReal\", \"ZelText\", "
	"\"ZelList_ZelInteger\", \"ZelList_ZelReal\", \"ZelList_ZelText\", \"ZelDictionary_ZelText_ZelReal\", "
	"\"ZelGradientNoiseCommon\", \"muparser\" ] }")

struct ZelMathExpressionParserInternal : mu::Parser
{
	static constexpr uint64_t maximumVariableCount = 64;

	// The number of slots in use, and so the index of the next free one.
	uint64_t variableCount = 0;
	// muParser keeps the addresses of these slots, so the storage must not move while the parser
	// lives; a growing vector would leave it with dangling pointers.
	double variableValues[maximumVariableCount];
	std::map<std::string, uint64_t> variableNames; // name -> slot in variableValues
	std::vector<std::string> inputVariables;       // the variables that are no output, sorted
	std::vector<std::string> outputVariables;      // one result name per expression

	// Parses the expression (creating its variables); a parse error propagates as mu::ParserError.
	ZelMathExpressionParserInternal(const std::string &expression, const std::vector<std::string> &outputs);
	// Static because muParser's variable factory is a plain function pointer with a user pointer
	// beside it; the parser itself travels in that second argument.
	static double *addVariable(const char *name, void *parser);
	static std::string getExpressionSeparator();

	void setVariables(ZelDictionary_ZelText_ZelReal values);
	double *findVariable(const char *name);
	// muParser's results (at least one), or none when evaluation throws after all.
	const double *evaluate(int &count);
};

// Not registered with the heap: the makers release it to the caller, who ends it with
// ZelMathExpressionError_free. The indices stay empty when the error comes from the
// single-expression maker or from the parse of the joined text.
struct ZelMathExpressionErrorInternal
{
	std::string message;
	std::vector<uint64_t> expressionIndices; // 1-based, ascending where several

	explicit ZelMathExpressionErrorInternal(const char *message) : message(message) {}
	// muParser's message without its " at position N" tail: positions in a joined or split text
	// would mislead.
	explicit ZelMathExpressionErrorInternal(const mu::ParserError &error) : message(error.GetMsg())
	{
		size_t at = message.find(" at position ");
		if (at != std::string::npos)
			message.erase(at);
	}
};

namespace
{

using Error = std::unique_ptr<ZelMathExpressionErrorInternal>;

// Rounded to ten decimals, so 180 degrees becomes 3.14159265 and sin(180) comes out near 3.6e-9,
// not at zero.
constexpr double radiansPerDegree = 0.0174532925;
constexpr double degreesPerRadian = 57.2957795;

// The wrapped function is a template argument, so each use is a plain function of its own whose
// pointer muParser can store. The table applies it to the hyperbolic functions too: sinh(180) is
// the sinh of 3.14159265.
template <double (*f)(double)>
double ofDegrees(double x)
{
	return f(x * radiansPerDegree);
}

// The reverse wrapper, for functions whose result is an angle: atan(1) is 0.785398 radians and
// comes back as 45.
template <double (*f)(double)>
double inDegrees(double x)
{
	return f(x) * degreesPerRadian;
}

double degreesToRadians(double x) { return x * radiansPerDegree; }
double radiansToDegrees(double x) { return x * degreesPerRadian; }
double atan2InDegrees(double y, double x) { return std::atan2(y, x) * degreesPerRadian; }
// Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
double roundHalfUp(double x) { return std::floor(x + 0.5); }
// Measured from the floor, so -0.25 gives 0.75, not -0.25.
double fract(double x) { return x - std::floor(x); }
// The result takes the sign of the dividend, so -7 % 3 is -1; a zero divisor gives NaN.
double modulo(double a, double b) { return std::fmod(a, b); }
// An x equal to the edge counts as past it and gives 1.
double step(double edge, double x) { return edge > x ? 0 : 1; }
double randomBetween(double minimum, double maximum) { return ZelReal_random(minimum, maximum); }

// The maximum is applied last and so wins when the bounds are crossed: clamp(5, 10, 0) gives 0.
double clamp(double x, double minimum, double maximum)
{
	double m = x > minimum ? x : minimum;
	return m < maximum ? m : maximum;
}

// For edges 0 and 10, x = 2.5 gives t = 0.25 and 0.0625 * 2.5 = 0.15625.
double smoothstep(double edge0, double edge1, double x)
{
	double t = (x - edge0) / (edge1 - edge0);
	// Written as a negation so that NaN is caught as well: with equal edges and x on them, 0 / 0
	// is NaN, and t becomes 0.
	if (!(t > 0))
		t = 0;
	if (!(t < 1))
		t = 1;
	return t * t * (3 - 2 * t);
}

// t is not limited to 0..1, so mix(10, 20, 1.5) extrapolates to 25. For finite values this form
// returns exactly a at t = 0 and exactly b at t = 1.
double mix(double a, double b, double t)
{
	return b * t + (1 - t) * a;
}

// The noise kernels take their arguments in single precision.
double perlin2(double x, double y) { return ZelGradientNoise_perlin_ZelPoint2d_ZelReal({float(x), float(y)}); }
double perlin3(double x, double y, double z)
{
	return ZelGradientNoise_perlin_ZelPoint3d_ZelReal({float(x), float(y), float(z)});
}
double perlin4(double x, double y, double z, double w)
{
	return ZelGradientNoise_perlin_ZelPoint4d_ZelReal({float(x), float(y), float(z), float(w)});
}
double simplex2(double x, double y) { return ZelGradientNoise_simplex_ZelPoint2d_ZelReal({float(x), float(y)}); }
double simplex3(double x, double y, double z)
{
	return ZelGradientNoise_simplex_ZelPoint3d_ZelReal({float(x), float(y), float(z)});
}
double simplex4(double x, double y, double z, double w)
{
	return ZelGradientNoise_simplex_ZelPoint4d_ZelReal({float(x), float(y), float(z), float(w)});
}

// One table row for functions of whatever arity F has. The pointer type written in F is also what
// picks the double overload of names such as std::floor.
template <typename F>
struct Function
{
	const char *name;
	F function;
};

// Each replaces a built-in of the same name where there is one (the trigonometric functions).
const Function<double (*)(double)> functions1[] = {
	{"deg2rad", degreesToRadians},
	{"rad2deg", radiansToDegrees},
	{"sin", ofDegrees<std::sin>},
	{"cos", ofDegrees<std::cos>},
	{"tan", ofDegrees<std::tan>},
	{"asin", inDegrees<std::asin>},
	{"acos", inDegrees<std::acos>},
	{"atan", inDegrees<std::atan>},
	{"sinh", ofDegrees<std::sinh>},
	{"cosh", ofDegrees<std::cosh>},
	{"tanh", ofDegrees<std::tanh>},
	{"asinh", inDegrees<std::asinh>},
	{"acosh", inDegrees<std::acosh>},
	{"atanh", inDegrees<std::atanh>},
	{"round", roundHalfUp},
	{"floor", std::floor},
	{"ceil", std::ceil},
	{"trunc", std::trunc},
	{"fract", fract},
	{"perlin1d", ZelGradientNoise_perlin_ZelReal_ZelReal},
	{"simplex1d", ZelGradientNoise_simplex_ZelReal_ZelReal},
};
// Argument order matters to callers: atan2 takes y first, and step takes the edge before the
// value.
const Function<double (*)(double, double)> functions2[] = {
	{"atan2", atan2InDegrees},
	{"step", step},
	{"perlin2d", perlin2},
	{"simplex2d", simplex2},
};
// clamp takes the value first, smoothstep takes it last.
const Function<double (*)(double, double, double)> functions3[] = {
	{"clamp", clamp},
	{"smoothstep", smoothstep},
	{"mix", mix},
	{"perlin3d", perlin3},
	{"simplex3d", simplex3},
};
const Function<double (*)(double, double, double, double)> functions4[] = {
	{"perlin4d", perlin4},
	{"simplex4d", simplex4},
};

// The table's length is deduced, so a new row needs no other change. The last argument to
// DefineFun lets muParser compute calls with constant arguments while parsing, so a table may hold
// only functions whose result depends on nothing but their arguments.
template <typename F, size_t N>
void defineFunctions(mu::Parser &parser, const Function<F> (&table)[N])
{
	for (const Function<F> &f : table)
		parser.DefineFun(f.name, f.function, true);
}

// The pieces of an expression between its assignment operators, untrimmed. A '=' after '!', '<' or
// '>', and "==", belong to comparisons.
std::vector<std::string> splitSingleExpressionOnAssignmentOperators(const std::string &expression)
{
	// "y = x >= 2" gives "y " and " x >= 2"; "a == b" stays whole. There is at least one part, and
	// an expression with one assignment has two.
	std::vector<std::string> parts;
	size_t start = 0;
	for (size_t i = 0; i < expression.size(); ++i)
	{
		if (expression[i] != '=')
			continue;
		char before = i > 0 ? expression[i - 1] : '\0';
		if (before == '!' || before == '<' || before == '>')
			continue;
		if (i + 1 < expression.size() && expression[i + 1] == '=')
		{
			// Steps over the second character of "==", which would otherwise be taken for an
			// assignment on the next pass.
			++i;
			continue;
		}
		parts.push_back(expression.substr(start, i - start));
		start = i + 1;
	}
	parts.push_back(expression.substr(start));
	return parts;
}

// Returns null when the expression is fine. The trial parser gets no output names, which skips the
// naming of results, and is dropped on return.
Error checkSyntaxOfSingleExpression(const std::string &expression)
{
	try
	{
		ZelMathExpressionParserInternal parser(expression, {});
		// A separator outside a function call makes several results, as in "1, 2". One result per
		// expression is what lets the multiple-expression maker pair names with results by
		// position.
		if (parser.GetNumResults() > 1)
			return std::make_unique<ZelMathExpressionErrorInternal>(
				("Unexpected \"" + ZelMathExpressionParserInternal::getExpressionSeparator() + "\"").c_str());
	}
	catch (const mu::ParserError &e)
	{
		return std::make_unique<ZelMathExpressionErrorInternal>(e);
	}
	// "a = b = 2" has three parts and is turned down here even if muParser accepts it.
	if (splitSingleExpressionOnAssignmentOperators(expression).size() > 2)
		return std::make_unique<ZelMathExpressionErrorInternal>("Too many \"=\" operators");
	return nullptr;
}

Error bothSidesError(const std::string &name)
{
	return std::make_unique<ZelMathExpressionErrorInternal>(
		("Variable \"" + name + "\" can't be on both sides of the \"=\" operator").c_str());
}

// The variables the right side reads and the name the left side assigns (empty without an
// assignment). Run only on an expression that passed the syntax check.
Error parseVariablesFromSingleExpression(const std::string &expression, std::vector<std::string> &inputs,
										 std::string &output)
{
	// "y = a * 2 + b" yields the output "y" and the inputs "a" and "b". Without an assignment,
	// front and back are the same part and only the right-side parse runs.
	std::vector<std::string> parts = splitSingleExpressionOnAssignmentOperators(expression);
	output.clear();
	try
	{
		if (parts.size() >= 2)
		{
			// With no output names given, all variables of the left side land in inputVariables,
			// which is where the assigned name is picked up.
			ZelMathExpressionParserInternal left(parts.front(), {});
			if (!left.inputVariables.empty())
				output = left.inputVariables.front();
		}
		ZelMathExpressionParserInternal right(parts.back(), {});
		inputs = right.inputVariables;
	}
	catch (const mu::ParserError &e)
	{
		// A part alone may not parse where the whole did, as "(y = 2)" splits into "(y " and " 2)".
		return std::make_unique<ZelMathExpressionErrorInternal>(e);
	}
	// The binary search needs the sorted order that the constructor gives inputVariables. "x = x +
	// 1" ends here.
	if (!output.empty() && std::binary_search(inputs.begin(), inputs.end(), output))
		return bothSidesError(output);
	return nullptr;
}

// Gives the heap the void-pointer destructor it calls, and restores the type before deleting.
void freeParser(void *m)
{
	ZelMathExpressionParser_free(static_cast<ZelMathExpressionParser>(m));
}

// The parser over the whole text, registered; or the error of its parse.
ZelMathExpressionParser makeParser(const std::string &expression, const std::vector<std::string> &outputs,
								   Error &error)
{
	try
	{
		// If the constructor throws, new frees the memory itself and nothing has been registered;
		// registration must therefore come after it.
		ZelMathExpressionParser m = new ZelMathExpressionParserInternal(expression, outputs);
		ZelRegister(m, freeParser);
		return m;
	}
	catch (const mu::ParserError &e)
	{
		error = std::make_unique<ZelMathExpressionErrorInternal>(e);
		return nullptr;
	}
}

ZelList_ZelText makeTextList(const std::vector<std::string> &names)
{
	ZelList_ZelText list = ZelListCreate_ZelText();
	for (const std::string &name : names)
		ZelListAppendValue_ZelText(list, ZelText_make(name.c_str()));
	return list;
}

} // namespace

ZelMathExpressionParserInternal::ZelMathExpressionParserInternal(const std::string &expression,
																 const std::vector<std::string> &outputs)
	: outputVariables(outputs)
{
	// The library must be in place before the parse: a constant not yet defined, such as pi, would
	// reach the factory and become a variable.
	ZelMathExpressionParser_defineStandardLibrary(this);
	SetVarFactory(addVariable, this);
	SetExpr(expression);
	GetUsedVar(); // parses, and so creates the variables

	// The trial parsers pass no names and skip this. Otherwise there is one entry per expression,
	// empty where it assigns nothing.
	if (!outputVariables.empty())
	{
		if (GetNumResults() == 1)
		{
			if (outputVariables[0].empty())
				outputVariables[0] = "result";
		}
		else
			for (std::string &name : outputVariables)
			{
				if (!name.empty())
					continue;
				// Takes the lowest number not in the list, counting names filled in so far. For
				// "", "result1", "" the first becomes "result2" and the last "result3".
				for (uint64_t n = 1;; ++n)
				{
					std::string candidate = "result" + std::to_string(n);
					if (std::find(outputVariables.begin(), outputVariables.end(), candidate) == outputVariables.end())
					{
						name = candidate;
						break;
					}
				}
			}
	}

	// Assigned names get slots too, so "y = x" has both y and x here; leaving out the outputs
	// leaves x.
	for (const auto &variable : variableNames)
		if (std::find(outputVariables.begin(), outputVariables.end(), variable.first) == outputVariables.end())
			inputVariables.push_back(variable.first);
	std::sort(inputVariables.begin(), inputVariables.end());
}

// muParser asks for storage for every name that is neither a constant nor a function.
double *ZelMathExpressionParserInternal::addVariable(const char *name, void *parser)
{
	auto *self = static_cast<ZelMathExpressionParserInternal *>(parser);
	// The 64th variable takes slot 63 and the next one throws. The error passes out through
	// muParser's parse and is reported like a syntax error.
	if (self->variableCount == maximumVariableCount)
		throw mu::ParserError("Too many variables", -1, "");
	self->variableValues[self->variableCount] = 0;
	self->variableNames[name] = self->variableCount;
	return &self->variableValues[self->variableCount++];
}

std::string ZelMathExpressionParserInternal::getExpressionSeparator()
{
	// Asked of a default parser once, on the first call, so that joined texts use the character
	// muParser itself splits on.
	static const std::string separator(1, mu::Parser().GetArgSep());
	return separator;
}

// Every variable 0, then each dictionary key that names one sets it (the value at the key's position).
void ZelMathExpressionParserInternal::setVariables(ZelDictionary_ZelText_ZelReal values)
{
	// Without the reset, an input missing from this call's dictionary would keep its value from
	// the previous calculation.
	std::fill(std::begin(variableValues), std::end(variableValues), 0.0);
	uint64_t count = ZelListGetCount_ZelText(values.keys);
	// List positions start at 1. If a key occurs twice, the later value stands.
	for (uint64_t i = 1; i <= count; ++i)
		if (double *slot = findVariable(ZelListGetValue_ZelText(values.keys, i)))
			*slot = ZelListGetValue_ZelReal(values.values, i);
}

double *ZelMathExpressionParserInternal::findVariable(const char *name)
{
	// The map lookup builds a std::string, which must not be made from a null pointer.
	if (!name)
		return nullptr;
	auto found = variableNames.find(name);
	return found == variableNames.end() ? nullptr : &variableValues[found->second];
}

// Evaluation re-runs muParser's parse of a text that already parsed, so it should not throw; if
// it does, the exception must not cross the C boundary, and the calculation has no results.
const double *ZelMathExpressionParserInternal::evaluate(int &count)
{
	try
	{
		// The results lie in a buffer owned by muParser, so they must be read before the next
		// evaluation.
		const double *results = Eval(count);
		// One name per result; never read past the names.
		count = std::min<int>(count, int(outputVariables.size()));
		return results;
	}
	catch (const mu::ParserError &)
	{
		// A zero count keeps callers from touching the null pointer.
		count = 0;
		return nullptr;
	}
}

extern "C" void ZelMathExpressionParser_defineStandardLibrary(mu::Parser *parser)
{
	// Both spellings are defined because muParser's names are case-sensitive.
	parser->DefineConst("pi", 3.14159265359);
	parser->DefineConst("PI", 3.14159265359);
	// Same precedence as * and /, grouping from the left: 10 - 7 % 4 is 7, and 20 % 7 % 4 is 6 % 4
	// = 2.
	parser->DefineOprt("%", modulo, mu::prMUL_DIV, mu::oaLEFT, true);
	defineFunctions(*parser, functions1);
	defineFunctions(*parser, functions2);
	defineFunctions(*parser, functions3);
	defineFunctions(*parser, functions4);
	// Kept out of the tables and marked as not optimizable: otherwise random(0, 1) would be drawn
	// once during the parse and repeat that number at every evaluation.
	parser->DefineFun("random", randomBetween, false);
}

extern "C" ZelMathExpressionParser ZelMathExpressionParser_makeFromSingleExpression(const char *expression,
																					ZelMathExpressionError *error)
{
	// A null expression is read as an empty text.
	std::string text = expression ? expression : "";
	std::vector<std::string> inputs;
	std::string output;
	// Each step runs only while no error is set, so in the end either the parser or the error is
	// non-null. The error pointer is written in both cases and must be valid.
	Error e = checkSyntaxOfSingleExpression(text);
	if (!e)
		e = parseVariablesFromSingleExpression(text, inputs, output);
	ZelMathExpressionParser parser = e ? nullptr : makeParser(text, {output}, e);
	*error = e.release();
	return parser;
}

extern "C" ZelMathExpressionParser ZelMathExpressionParser_makeFromMultipleExpressions(ZelList_ZelText expressions,
																					   ZelMathExpressionError *error)
{
	uint64_t count = ZelListGetCount_ZelText(expressions);
	std::vector<std::string> texts;
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelText text = ZelListGetValue_ZelText(expressions, i);
		texts.push_back(text ? text : "");
	}
	// Attaches the 1-based expression numbers, hands the error to the caller and returns the null
	// parser, so a check can end the function in one statement.
	auto fail = [error](Error e, std::vector<uint64_t> indices) -> ZelMathExpressionParser {
		e->expressionIndices = std::move(indices);
		*error = e.release();
		return nullptr;
	};

	// All texts pass the syntax check before variables are compared, so a syntax error in the
	// third is reported ahead of a variable conflict in the first two.
	for (uint64_t i = 0; i < count; ++i)
		if (Error e = checkSyntaxOfSingleExpression(texts[i]))
			return fail(std::move(e), {i + 1});

	std::map<std::string, std::vector<uint64_t>> inputMap, outputMap; // name -> expression numbers
	// outputs keeps an entry for every expression, empty ones included, since names are matched to
	// results by position.
	std::vector<std::string> allInputs, outputs;
	for (uint64_t i = 0; i < count; ++i)
	{
		std::vector<std::string> inputs;
		std::string output;
		if (Error e = parseVariablesFromSingleExpression(texts[i], inputs, output))
			return fail(std::move(e), {i + 1});
		for (const std::string &input : inputs)
			inputMap[input].push_back(i + 1);
		// Recorded before the duplicate check so that the current expression is among the numbers
		// reported: for "y = 1", "x = 2", "y = 3" they are 1 and 3.
		outputMap[output].push_back(i + 1);
		allInputs.insert(allInputs.end(), inputs.begin(), inputs.end());
		if (!output.empty() && std::find(outputs.begin(), outputs.end(), output) != outputs.end())
			return fail(std::make_unique<ZelMathExpressionErrorInternal>(
							("Variable \"" + output +
							 "\" can't be on the left side of the \"=\" operator in multiple expressions")
								.c_str()),
						outputMap[output]);
		outputs.push_back(output);
	}

	// A name assigned in one expression may not be read in another, so "y = 2" with "z = y + 1"
	// fails on y with numbers 1 and 2. The set is sorted, so of several conflicts the first by
	// name is reported.
	std::set<std::string> names(allInputs.begin(), allInputs.end());
	names.insert(outputs.begin(), outputs.end());
	for (const std::string &name : names)
		if (std::find(allInputs.begin(), allInputs.end(), name) != allInputs.end() &&
			std::find(outputs.begin(), outputs.end(), name) != outputs.end())
		{
			// Merging through a set gives the numbers in ascending order without repeats.
			std::set<uint64_t> indices(inputMap[name].begin(), inputMap[name].end());
			indices.insert(outputMap[name].begin(), outputMap[name].end());
			return fail(bothSidesError(name), {indices.begin(), indices.end()});
		}

	// "y = a" and "b * 2" become "y = a,b * 2", one parser with the results y and result1.
	// Variables are shared across the texts, so the limit of 64 applies to all of them together.
	std::string joined;
	for (uint64_t i = 0; i < count; ++i)
		joined += (i ? ZelMathExpressionParserInternal::getExpressionSeparator() : "") + texts[i];
	// The joined text can still fail where each part passed (it may be too long for muParser); that
	// error concerns no one expression.
	Error e;
	ZelMathExpressionParser parser = makeParser(joined, outputs, e);
	*error = e.release();
	return parser;
}

extern "C" ZelList_ZelText ZelMathExpressionParser_getInputVariables(ZelMathExpressionParser parser)
{
	return makeTextList(parser->inputVariables);
}

extern "C" ZelList_ZelText ZelMathExpressionParser_getOutputVariables(ZelMathExpressionParser parser)
{
	return makeTextList(parser->outputVariables);
}

// "y = x * 2" with x = 3 gives y = 6. Names and values are appended in step, as the dictionary
// pairs them by position; a failed evaluation gives an empty dictionary. The parser must not be
// null.
extern "C" ZelDictionary_ZelText_ZelReal ZelMathExpressionParser_calculate(ZelMathExpressionParser parser,
																		   ZelDictionary_ZelText_ZelReal values)
{
	parser->setVariables(values);
	int count = 0;
	const double *results = parser->evaluate(count);
	ZelList_ZelText names = ZelListCreate_ZelText();
	ZelList_ZelReal reals = ZelListCreate_ZelReal();
	for (int i = 0; i < count; ++i)
	{
		ZelListAppendValue_ZelText(names, ZelText_make(parser->outputVariables[i].c_str()));
		ZelListAppendValue_ZelReal(reals, results[i]);
	}
	return ZelDictionaryCreateWithLists_ZelText_ZelReal(names, reals);
}

// Evaluates once per element of xs and keeps the first result: "x * 2" over 1, 2 gives 2, 4. A
// null parser or list gives null.
extern "C" ZelList_ZelReal ZelMathExpressionParser_calculateList(ZelMathExpressionParser parser, ZelList_ZelReal xs,
																 ZelDictionary_ZelText_ZelReal values)
{
	if (!parser || !xs)
		return nullptr;
	parser->setVariables(values);
	// Looked up once, as the slots stay put; null where the expression does not use that spelling.
	// The writes in the loop come after setVariables, so xs overrides an x given in values.
	double *x = parser->findVariable("x");
	double *X = parser->findVariable("X");
	uint64_t count = ZelListGetCount_ZelReal(xs);
	ZelList_ZelReal ys = ZelListCreateWithCount_ZelReal(count, 0);
	const ZelReal *in = ZelListGetData_ZelReal(xs);
	ZelReal *out = ZelListGetData_ZelReal(ys);
	for (uint64_t i = 0; i < count; ++i)
	{
		if (x)
			*x = in[i];
		if (X)
			*X = in[i];
		int resultCount = 0;
		const double *results = parser->evaluate(resultCount);
		// An element whose evaluation fails gets 0, so the output keeps the length of xs.
		out[i] = resultCount > 0 ? results[0] : 0;
	}
	return ys;
}

extern "C" void ZelMathExpressionParser_free(ZelMathExpressionParser parser)
{
	delete parser;
}

// The text belongs to the error object and is valid until that is freed.
extern "C" const char *ZelMathExpressionError_getMessage(ZelMathExpressionError error)
{
	return error->message.c_str();
}

extern "C" ZelList_ZelInteger ZelMathExpressionError_getExpressionIndices(ZelMathExpressionError error)
{
	ZelList_ZelInteger list = ZelListCreate_ZelInteger();
	for (uint64_t index : error->expressionIndices)
		ZelListAppendValue_ZelInteger(list, ZelInteger(index));
	return list;
}

extern "C" void ZelMathExpressionError_free(ZelMathExpressionError error)
{
	delete error;
}
