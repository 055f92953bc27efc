/* Integer, real and boolean: JSON readings, wrapping and clamping, the real tolerance, and both
 * random generators (ranges, and seeded sequences against a reference rand48). */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <set>

#include "helpers.h"
#include "type/boolean.h"
#include "type/integer.h"
#include "type/list/list.h"
#include "type/real.h"

namespace
{
/* The POSIX rand48 recurrence and jrand48's result, as the seeded generator must follow them. */
struct Rand48
{
	uint64_t x;
	explicit Rand48(int64_t seed) : x(uint64_t(seed) & 0xFFFFFFFFFFFFull) {}
	int32_t next()
	{
		// The product may wrap at 2^64 without harm: 2^48 divides 2^64, so the low 48 bits that
		// the mask keeps are still exact.
		x = (0x5DEECE66Dull * x + 0xB) & 0xFFFFFFFFFFFFull;
		// Bits 16 to 47 are read as a signed number, so a draw can be negative and callers that
		// need a range must reject those.
		return int32_t(uint32_t(x >> 16));
	}
};
}

TEST(IntegerJson, Readings)
{
	struct Case
	{
		// Entries with inner quotes are JSON strings, the rest are bare; abc is no JSON at all and
		// gives 0. A string is read up to the first character that does not fit, so "12abc" gives
		// 12, and 0x1A after a blank gives 16 + 10 = 26.
		const char *json;
		ZelInteger value;
	} cases[] = {
		{"42", 42},         {"\"42\"", 42},        {"-3.7", -3},         {"\"2.9\"", 2},  {"2.9", 2},
		{"\"12abc\"", 12},  {"true", 0},           {"null", 0},          {"abc", 0},      {"\" 0x1A\"", 26},
		{"\"1e3\"", 1000},  {"[1]", 0},            {"{\"a\":1}", 0},     {"\"\"", 0},
		{"9223372036854775807", INT64_MAX},        {"-9223372036854775808", INT64_MIN},
		// Out of range and not-a-number saturate rather than being undefined.
		{"18446744073709551615", INT64_MAX},       {"1e30", INT64_MAX}, {"-1e30", INT64_MIN},
		{"\"inf\"", INT64_MAX},                    {"\"-inf\"", INT64_MIN}, {"\"nan\"", 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelInteger_makeFromString(c.json), c.value) << c.json;
	EXPECT_EQ(take(ZelInteger_getString(INT64_MIN)), "-9223372036854775808");
	EXPECT_EQ(take(ZelInteger_getSummary(-17)), "-17");
}

TEST(IntegerArithmetic, WrapClampMinMaxHex)
{
	struct Wrap
	{
		// The results follow minimum + (value - minimum) mod (maximum - minimum + 1) with a
		// non-negative remainder, after reversed bounds are swapped. For 17 in 1..15 the span is
		// 15, 16 mod 15 is 1, and the result is 2; for -1, -2 mod 15 is 13, giving 14.
		ZelInteger value, minimum, maximum, result;
	} wraps[] = {
		{16, 1, 15, 1},  {17, 1, 15, 2},  {0, 1, 15, 15},  {-1, 1, 15, 14}, {0, 15, 1, 15}, {31, 1, 15, 1},
		{-29, 1, 15, 1}, {5, 1, 15, 5},   {7, 3, 3, 3},    {-7, 3, 3, 3},
		// Extreme bounds must not overflow.
		{INT64_MAX, INT64_MIN, INT64_MAX, INT64_MAX}, {INT64_MIN, INT64_MIN + 1, INT64_MAX, INT64_MAX},
		{INT64_MAX, INT64_MIN, INT64_MAX - 1, INT64_MIN}, {INT64_MIN, 0, 9, 2}, {INT64_MAX, -10, -1, -3},
	};
	for (const Wrap &c : wraps)
		EXPECT_EQ(ZelInteger_wrap(c.value, c.minimum, c.maximum), c.result)
			<< c.value << " in " << c.minimum << ".." << c.maximum;

	EXPECT_EQ(ZelInteger_clamp(5, 1, 3), 3);
	EXPECT_EQ(ZelInteger_clamp(-5, 1, 3), 1);
	EXPECT_EQ(ZelInteger_clamp(2, 1, 3), 2);
	const ZelInteger values[] = {3, -8, 12, 0};
	EXPECT_EQ(ZelInteger_min(values, 4), -8);
	EXPECT_EQ(ZelInteger_max(values, 4), 12);
	EXPECT_EQ(ZelInteger_min(values, 0), 0);
	EXPECT_EQ(ZelInteger_max(nullptr, 0), 0);

	const char *digits = "0123456789abcdefABCDEF";
	for (int i = 0; digits[i]; ++i)
		EXPECT_EQ(ZelInteger_makeFromHexByte(digits[i]), i < 16 ? i : i - 6);
	// A character that is no digit gives 0, the same as '0'. The last two are negative where char
	// is signed, and would be negative indices in a table lookup.
	for (char c : {'g', 'G', ' ', '\0', char(0xFF), char(0x80)})
		EXPECT_EQ(ZelInteger_makeFromHexByte(c), 0);
}

TEST(IntegerRandom, UnseededStaysInRangeAndCoversIt)
{
	std::set<ZelInteger> seen;
	for (int i = 0; i < 2000; ++i)
	{
		ZelInteger v = ZelInteger_random(6, 1);
		ASSERT_GE(v, 1);
		ASSERT_LE(v, 6);
		seen.insert(v);
	}
	EXPECT_EQ(seen.size(), 6u);
	EXPECT_EQ(ZelInteger_random(9, 9), 9);
	for (int i = 0; i < 100; ++i)
	{
		ZelInteger v = ZelInteger_random(-3, INT64_MAX); // a span past 32 bits
		ASSERT_GE(v, -3);
		// This range has 2^64 values, a count that wraps to 0 in 64 bits. Every result is legal,
		// so the test only asks that the call returns.
		ZelInteger full = ZelInteger_random(INT64_MIN, INT64_MAX);
		(void)full;
	}
	EXPECT_EQ(ZelInteger_arc4random_uniform(0), 0u);
	EXPECT_EQ(ZelInteger_arc4random_uniform(1), 0u);
	for (int i = 0; i < 100; ++i)
		ASSERT_LT(ZelInteger_arc4random_uniform(3), 3u);
}

TEST(IntegerRandom, SeededFollowsRand48)
{
	unsigned short state[3];
	ZelInteger_setRandomState(state, 0x123456789ABCLL);
	EXPECT_EQ(state[0], 0x9ABC);
	EXPECT_EQ(state[1], 0x5678);
	EXPECT_EQ(state[2], 0x1234);

	// Known sequence for seed 42 and a die.
	ZelInteger_setRandomState(state, 42);
	// The first state after 42 is 42 * 0x5DEECE66D + 0xB = 1059025964525; shifted right by 16 it
	// is 16159453, whose remainder by 6 is 1, and 1 + 1 = 2.
	const ZelInteger die[] = {2, 5, 3, 3, 5, 2, 4, 4, 5, 5};
	for (ZelInteger expected : die)
		EXPECT_EQ(ZelInteger_randomWithState(state, 1, 6), expected);

	// Against the reference recurrence, with rejection of negative and biased draws.
	for (int64_t seed : {int64_t(0), int64_t(-1), int64_t(7), int64_t(1) << 47})
	{
		Rand48 reference(seed);
		ZelInteger_setRandomState(state, seed);
		for (int i = 0; i < 200; ++i)
		{
			// The span counts both ends: 1000 - (-1000) + 1. The limit is 1073205 * 2001 =
			// 2147483205; without rejecting the 443 draws from there to 2^31 - 1, the lowest 443
			// results would come up slightly more often.
			const int64_t span = 2001, limit = ((int64_t(1) << 31) / span) * span;
			int64_t draw;
			do
				draw = reference.next();
			while (draw < 0 || draw >= limit);
			ASSERT_EQ(ZelInteger_randomWithState(state, 1000, -1000), -1000 + draw % span) << seed << " #" << i;
		}
	}

	// Equal bounds draw nothing; equal seeds give equal sequences.
	unsigned short a[3], b[3];
	ZelInteger_setRandomState(a, 99);
	ZelInteger_setRandomState(b, 99);
	EXPECT_EQ(ZelInteger_randomWithState(a, 4, 4), 4);
	// A step from 99 would change the low word to 7218, so comparing that word alone shows that
	// the call above left the state as it was.
	EXPECT_EQ(a[0], b[0]);
	for (int i = 0; i < 50; ++i)
		ASSERT_EQ(ZelInteger_randomWithState(a, 0, 1 << 20), ZelInteger_randomWithState(b, 0, 1 << 20));
}

TEST(IntegerRandom, SeededSpansPast31BitsEnd)
{
	unsigned short state[3];
	ZelInteger_setRandomState(state, 5);
	for (int i = 0; i < 100; ++i)
	{
		ZelInteger v = ZelInteger_randomWithState(state, 0, (int64_t(1) << 31)); // span 2^31 + 1
		ASSERT_GE(v, 0);
		ASSERT_LE(v, int64_t(1) << 31);
		ZelInteger_randomWithState(state, INT64_MIN, INT64_MAX);
	}
	// Exactly 2^31 is the largest one-draw span: every non-negative draw is taken.
	Rand48 reference(5);
	ZelInteger_setRandomState(state, 5);
	int64_t draw;
	do
		draw = reference.next();
	while (draw < 0);
	// With a span of 2^31 the remainder leaves the draw unchanged and the minimum is 0, so the
	// result is the draw itself.
	EXPECT_EQ(ZelInteger_randomWithState(state, 0, 2147483647), draw);
}

TEST(RealJson, ReadingsAndNonFiniteStrings)
{
	struct Case
	{
		const char *json;
		double value;
	} cases[] = {
		{"1.5", 1.5}, {"\"1.5\"", 1.5}, {"3", 3}, {"true", 0}, {"null", 0}, {"abc", 0}, {"\"inf\"", INFINITY},
		{"\"-inf\"", -INFINITY}, {"[2]", 0}, {"\"2.5x\"", 2.5},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelReal_makeFromString(c.json), c.value) << c.json;
	EXPECT_TRUE(std::isnan(ZelReal_makeFromString("\"nan\"")));

	struct Write
	{
		double value;
		// Non-finite values become strings because JSON has no literal for them. Finite ones get
		// up to 17 significant digits, enough for a double to read back unchanged, which the 1/3
		// check below relies on.
		const char *text;
	} writes[] = {{NAN, "\"nan\""}, {INFINITY, "\"inf\""}, {-INFINITY, "\"-inf\""}, {1.0, "1"}, {0.1, "0.10000000000000001"},
				  {-2.5e-7, "-2.4999999999999999e-07"}};
	for (const Write &c : writes)
		EXPECT_EQ(take(ZelReal_getString(c.value)), c.text);
	EXPECT_TRUE(std::isnan(ZelReal_makeFromString(take(ZelReal_getString(NAN)).c_str())));
	double third = 1.0 / 3;
	EXPECT_EQ(ZelReal_makeFromString(take(ZelReal_getString(third)).c_str()), third);
	EXPECT_EQ(take(ZelReal_getSummary(1.0 / 3)), "0.333333");
	EXPECT_EQ(take(ZelReal_getSummary(1e20)), "1e+20");
}

TEST(RealCompare, ToleranceTable)
{
	struct Case
	{
		// The tolerance is an absolute 0.00001, edge included, so 1e300 and a neighbour some 1e285
		// away differ. Equal infinities cannot be judged by their difference, which is
		// not-a-number.
		double a, b;
		bool equal;
	} cases[] = {
		{1.0, 1.000009, true},      {1.0, 1.0000101, false}, {0.0, 0.00001, true}, {INFINITY, INFINITY, true},
		{INFINITY, -INFINITY, false}, {INFINITY, DBL_MAX, false}, {NAN, NAN, false}, {NAN, 1, false},
		{-0.0, 0.0, true},          {1e300, 1e300 * (1 + 1e-15), false},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(ZelReal_areEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
		EXPECT_EQ(ZelReal_areEqual(c.b, c.a), c.equal);
	}
	EXPECT_TRUE(ZelReal_isLessThan(1, 2));
	EXPECT_FALSE(ZelReal_isLessThan(NAN, 2));
	EXPECT_FALSE(ZelReal_isLessThan(2, NAN));
}

TEST(RealArithmetic, MinMaxWrapClampNonzeroAverage)
{
	const double values[] = {3, -8, 12};
	EXPECT_EQ(ZelReal_min(values, 3), -8);
	EXPECT_EQ(ZelReal_max(values, 3), 12);
	EXPECT_EQ(ZelReal_min(values, 0), 0);
	EXPECT_EQ(ZelReal_max(values, 0), 0);
	const double withNan[] = {1, NAN, 5};
	// 1 is smaller, but once NAN has displaced it that value is gone, so the result depends on
	// where NAN stands.
	EXPECT_EQ(ZelReal_min(withNan, 3), 5); // not-a-number is taken, then replaced by what follows
	const double single[] = {DBL_MAX * 2};
	EXPECT_EQ(ZelReal_max(single, 1), INFINITY);

	struct Wrap
	{
		// Unlike for integers, the span is maximum - minimum with no 1 added: 25 in 0..10 gives 25
		// - 2 * 10 = 5, and 10, though a whole span above 0, stays 10.
		double value, minimum, maximum, result;
	} wraps[] = {{12, 0, 10, 2}, {-3, 0, 10, 7}, {5, 0, 10, 5}, {10, 0, 10, 10}, {25, 0, 10, 5}, {7, 2, 2, 2}, {-7, 2, 2, 2}};
	for (const Wrap &c : wraps)
		EXPECT_DOUBLE_EQ(ZelReal_wrap(c.value, c.minimum, c.maximum), c.result) << c.value;
	EXPECT_TRUE(std::isnan(ZelReal_wrap(NAN, 0, 1)));

	EXPECT_EQ(ZelReal_clamp(5, 0, 1), 1);
	EXPECT_EQ(ZelReal_clamp(-5, 0, 1), 0);
	EXPECT_EQ(ZelReal_clamp(NAN, 0, 1), 0);

	EXPECT_EQ(ZelReal_makeNonzero(0), 0.000001);
	// -0.0 compares equal to 0, so the sign has to come from the sign bit, not from a comparison.
	EXPECT_EQ(ZelReal_makeNonzero(-0.0), -0.000001);
	EXPECT_EQ(ZelReal_makeNonzero(-0.0000005), -0.000001);
	EXPECT_EQ(ZelReal_makeNonzero(2), 2);

	EXPECT_EQ(ZelReal_average(nullptr), 0);
	ZelList_ZelReal list = ZelListCreate_ZelReal();
	ZelRetain(list);
	EXPECT_EQ(ZelReal_average(list), 0);
	for (double v : {1.0, 2.0, 6.0})
		ZelListAppendValue_ZelReal(list, v);
	EXPECT_EQ(ZelReal_average(list), 3);
	ZelRelease(list);
}

TEST(RealRandom, RangesAndSeededSequence)
{
	for (int i = 0; i < 1000; ++i)
	{
		double v = ZelReal_random(5, 1);
		ASSERT_GE(v, 1);
		ASSERT_LE(v, 5);
	}
	unsigned short state[3];
	ZelInteger_setRandomState(state, 42);
	// The first draw after seed 42 is 16159453, and 10 * 16159453 / (2^31 - 1) is 0.0752483169.
	// The comparison below is exact, so reordering the floating-point steps can break it.
	const double expected[] = {0.07524831689672931, 8.24221092660083, 4.730720596728251, 8.556469226515139};
	for (double e : expected)
		EXPECT_EQ(ZelReal_randomWithState(state, 0, 10), e);
}

TEST(Boolean, ReadingsAndAllowedValues)
{
	struct Case
	{
		// The string "0" is true while the number 0 is false: strings are judged by their wording,
		// not converted to numbers. Numbers are tested against zero without truncation, so 0.5 is
		// true.
		const char *json;
		ZelBoolean value;
	} cases[] = {
		{"\"no\"", 0},  {"\"False\"", 0}, {"\"f\"", 0},  {"\"N\"", 0}, {"\"yes\"", 1}, {"\"0\"", 1},
		{"\"\"", 0},    {"true", 1},      {"false", 0},  {"0", 0},     {"3", 1},       {"0.0", 0},
		{"0.5", 1},     {"null", 0},      {"{}", 0},     {"[1]", 0},   {"abc", 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelBoolean_makeFromString(c.json), c.value) << c.json;
	EXPECT_EQ(ZelBoolean_makeFromJson(nullptr), 0u);
	EXPECT_EQ(take(ZelBoolean_getSummary(0)), "false");
	EXPECT_EQ(take(ZelBoolean_getSummary(2)), "true");

	ZelList_ZelBoolean allowed = ZelBoolean_getAllowedValues();
	ZelRetain(allowed);
	ASSERT_EQ(ZelListGetCount_ZelBoolean(allowed), 2u);
	// List positions start at 1, so false comes first and true second.
	EXPECT_EQ(ZelListGetValue_ZelBoolean(allowed, 1), 0u);
	EXPECT_EQ(ZelListGetValue_ZelBoolean(allowed, 2), 1u);
	ZelRelease(allowed);
}
