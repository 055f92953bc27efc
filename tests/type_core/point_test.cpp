/* Points (2D, 3D, 4D) and rectangles: JSON forms, the two equality rules, random points, and the
 * intersection and union of rectangles. */
#include <gtest/gtest.h>

#include <cmath>

#include "helpers.h"
#include "type/integer.h"
#include "type/point.h"
#include "type/real.h"

TEST(PointJson, ReadingsOfEachDimension)
{
	struct Case
	{
		const char *json;
		// A string holds comma-separated components, an object holds named ones. Missing
		// components read as 0 and surplus ones are ignored, so "1,2,3,4" gives the 2D type just 1
		// and 2; a bare number or an array gives the zero point.
		ZelPoint4d p2, p3, p4; // what the 2D, 3D and 4D types read (unused components 0)
	} cases[] = {
		{"\"1.5, -2\"", {1.5, -2}, {1.5, -2}, {1.5, -2}},
		{"\"1,2,3,4\"", {1, 2}, {1, 2, 3}, {1, 2, 3, 4}},
		{"\"1, 2\"", {1, 2}, {1, 2}, {1, 2, 0, 0}},
		{"{\"x\":3}", {3}, {3}, {3}},
		{"{\"x\":1,\"y\":2,\"z\":3,\"w\":4}", {1, 2}, {1, 2, 3}, {1, 2, 3, 4}},
		{"{\"x\":\"2.5\",\"y\":true}", {2.5, 0}, {2.5, 1}, {2.5, 0}}, // ZelReal reads true as 0, json-c as 1
		{"7", {}, {}, {}},
		{"[1,2]", {}, {}, {}},
		{"abc", {}, {}, {}},
		{"\"x, y\"", {}, {}, {}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.json);
		ZelPoint2d p2 = ZelPoint2d_makeFromString(c.json);
		ZelPoint3d p3 = ZelPoint3d_makeFromString(c.json);
		ZelPoint4d p4 = ZelPoint4d_makeFromString(c.json);
		// Exact comparison works here because the inputs, such as 1.5 and 2.5, have exact
		// single-precision values.
		EXPECT_EQ(p2.x, c.p2.x);
		EXPECT_EQ(p2.y, c.p2.y);
		EXPECT_EQ(p3.x, c.p3.x);
		EXPECT_EQ(p3.y, c.p3.y);
		EXPECT_EQ(p3.z, c.p3.z);
		EXPECT_EQ(p4.x, c.p4.x);
		EXPECT_EQ(p4.y, c.p4.y);
		EXPECT_EQ(p4.z, c.p4.z);
		EXPECT_EQ(p4.w, c.p4.w);
	}
	// "nan" and "inf" strings read back in the 2D and 4D objects, and as plain doubles in 3D.
	ZelPoint2d nan2 = ZelPoint2d_makeFromString("{\"x\":\"nan\",\"y\":\"-inf\"}");
	EXPECT_TRUE(std::isnan(nan2.x));
	EXPECT_EQ(nan2.y, -INFINITY);
	ZelPoint3d nan3 = ZelPoint3d_makeFromString("{\"x\":\"nan\"}");
	EXPECT_TRUE(std::isnan(nan3.x));
}

TEST(PointJson, ExactTexts)
{
	struct Case
	{
		char *text;
		// The 3D form writes bare NaN and -Infinity, which standard JSON does not allow, while 2D
		// and 4D write quoted strings. Components are single precision widened to double, so 0.1f
		// prints as 0.10000000149011612.
		const char *expected;
	} cases[] = {
		{ZelPoint2d_getString(ZelPoint2d_make(0.5, 1)), "{\"x\":0.5,\"y\":1}"},
		{ZelPoint2d_getString(ZelPoint2d_make(NAN, 1)), "{\"x\":\"nan\",\"y\":1}"},
		{ZelPoint2d_getString(ZelPoint2d_make(INFINITY, -INFINITY)), "{\"x\":\"inf\",\"y\":\"-inf\"}"},
		{ZelPoint3d_getString(ZelPoint3d_make(NAN, 1, -INFINITY)), "{\"x\":NaN,\"y\":1,\"z\":-Infinity}"},
		{ZelPoint3d_getString(ZelPoint3d_make(0.1f, 0, -2)), "{\"x\":0.10000000149011612,\"y\":0,\"z\":-2}"},
		{ZelPoint4d_getString(ZelPoint4d_make(1, 2, 3, NAN)), "{\"x\":1,\"y\":2,\"z\":3,\"w\":\"nan\"}"},
		{ZelPoint2d_getSummary(ZelPoint2d_make(1.5, -2)), "1.5, -2"},
		{ZelPoint3d_getSummary(ZelPoint3d_make(1, 2, 1e7)), "1, 2, 1e+07"},
		{ZelPoint4d_getSummary(ZelPoint4d_make(0.25, 0, 0, 1)), "0.25, 0, 0, 1"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(take(c.text), c.expected);
	// The bare literals must be readable too, or a 3D point with such a component would not
	// survive being written and read.
	ZelPoint3d back = ZelPoint3d_makeFromString("{\"x\":NaN,\"y\":1,\"z\":-Infinity}");
	EXPECT_TRUE(std::isnan(back.x));
	EXPECT_EQ(back.z, -INFINITY);
}

TEST(PointCompare, StrictSinglePrecisionIn2dToleranceIn3dAnd4d)
{
	struct Case
	{
		// Single-precision neighbours just above 1 are about 0.00000012 apart, fine enough for
		// 1.000009f and 1.000011f to fall on either side of the 0.00001 tolerance after rounding.
		float a, b;
		bool equal2, equal34;
	} cases[] = {
		{1.0f, 1.000009f, true, true},
		{1.0f, 1.000011f, false, false},
		{0, 0.000009f, true, true},
		{0, 0.000011f, false, false},
		{INFINITY, INFINITY, false, true}, // in 2D the difference is not-a-number
		{NAN, NAN, false, false},
		{-0.0f, 0, true, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
		// The pair is placed in x and then in y, with the other component equal, so a comparison
		// that skipped either would fail; for 3D and 4D just the last component is varied.
		EXPECT_EQ(ZelPoint2d_areEqual(ZelPoint2d_make(c.a, 0), ZelPoint2d_make(c.b, 0)), c.equal2);
		EXPECT_EQ(ZelPoint2d_areEqual(ZelPoint2d_make(0, c.a), ZelPoint2d_make(0, c.b)), c.equal2);
		EXPECT_EQ(ZelPoint3d_areEqual(ZelPoint3d_make(0, 0, c.a), ZelPoint3d_make(0, 0, c.b)), c.equal34);
		EXPECT_EQ(ZelPoint4d_areEqual(ZelPoint4d_make(0, 0, 0, c.a), ZelPoint4d_make(0, 0, 0, c.b)), c.equal34);
	}
}

TEST(PointRandom, PerComponentRangesAndSeededOrder)
{
	for (int i = 0; i < 200; ++i)
	{
		ZelPoint3d p = ZelPoint3d_random(ZelPoint3d_make(0, 10, 5), ZelPoint3d_make(1, 20, 5));
		ASSERT_GE(p.x, 0);
		ASSERT_LE(p.x, 1);
		ASSERT_GE(p.y, 10);
		ASSERT_LE(p.y, 20);
		ASSERT_EQ(p.z, 5);
	}
	unsigned short a[3], b[3], c[3];
	ZelInteger_setRandomState(a, 1234);
	ZelInteger_setRandomState(b, 1234);
	ZelInteger_setRandomState(c, 1234);
	ZelPoint2d p = ZelPoint2d_randomWithState(a, ZelPoint2d_make(0, 0), ZelPoint2d_make(1, 1));
	ZelPoint2d q = ZelPoint2d_randomWithState(b, ZelPoint2d_make(0, 0), ZelPoint2d_make(1, 1));
	EXPECT_EQ(p.x, q.x);
	EXPECT_EQ(p.y, q.y);
	// x is drawn first, then y; each draw is ZelReal_randomWithState's.
	EXPECT_EQ(p.x, float(ZelReal_randomWithState(c, 0, 1)));
	// This second draw from c has to follow the one above, which moved the state on. The cast
	// matters because the component has lost the double's extra digits.
	EXPECT_EQ(p.y, float(ZelReal_randomWithState(c, 0, 1)));

	// Equal bounds give the bound, and the state still advances once per component.
	unsigned short d[3], e[3];
	ZelInteger_setRandomState(d, 77);
	ZelInteger_setRandomState(e, 77);
	// ZelInteger_randomWithState leaves the state alone when its bounds are equal; this call does
	// not, so a fixed component still shifts the numbers that later draws receive.
	ZelPoint4d fixed = ZelPoint4d_randomWithState(d, ZelPoint4d_make(1, 2, 3, 4), ZelPoint4d_make(1, 2, 3, 4));
	EXPECT_EQ(fixed.x, 1);
	EXPECT_EQ(fixed.w, 4);
	for (int i = 0; i < 4; ++i)
		ZelReal_randomWithState(e, 0, 1);
	// The next draws agree because the call above moved d on by as much as the four draws in the
	// loop moved e.
	EXPECT_EQ(ZelReal_randomWithState(d, 0, 1), ZelReal_randomWithState(e, 0, 1));
}

TEST(Rectangle, IntersectionAndUnion)
{
	struct Case
	{
		// Rectangles are a centre and a full size. In the first row a covers x from -0.5 to 0.5
		// and b from 0 to 1: the overlap 0..0.5 has centre 0.25 and width 0.5, the union -0.5..1
		// has centre 0.25 and width 1.5. Touching edges give the zero rectangle, yet a rectangle
		// of zero size still stretches the union to its centre, as in the third row.
		ZelRectangle a, b, intersection, unionRect;
	} cases[] = {
		{ZelRectangle_make(0, 0, 1, 1), ZelRectangle_make(0.5, 0, 1, 1), ZelRectangle_make(0.25, 0, 0.5, 1),
		 ZelRectangle_make(0.25, 0, 1.5, 1)},
		{ZelRectangle_make(0, 0, 1, 1), ZelRectangle_make(1, 0, 1, 1), ZelRectangle{}, ZelRectangle_make(0.5, 0, 2, 1)},
		{ZelRectangle_make(0, 0, 1, 1), ZelRectangle_make(2, 0, 0, 0), ZelRectangle{}, ZelRectangle_make(0.75, 0, 2.5, 1)},
		{ZelRectangle_make(0, 0, 4, 4), ZelRectangle_make(1, 1, 1, 1), ZelRectangle_make(1, 1, 1, 1),
		 ZelRectangle_make(0, 0, 4, 4)},
		{ZelRectangle_make(0, 0, 1, 1), ZelRectangle_make(0, 0.999995, 1, 1), ZelRectangle{},
		 ZelRectangle_make(0, 0.4999975, 1, 1.999995)}, // overlap below the tolerance
	};
	auto expectRect = [](ZelRectangle got, ZelRectangle want) {
		EXPECT_FLOAT_EQ(got.center.x, want.center.x);
		EXPECT_FLOAT_EQ(got.center.y, want.center.y);
		EXPECT_FLOAT_EQ(got.size.x, want.size.x);
		EXPECT_FLOAT_EQ(got.size.y, want.size.y);
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.b.center.x << ", " << c.b.center.y);
		expectRect(ZelPoint2d_rectangleIntersection(c.a.center, c.a.size, c.b.center, c.b.size), c.intersection);
		// The intersection must not depend on the argument order; the union is checked in one
		// order.
		expectRect(ZelPoint2d_rectangleIntersection(c.b.center, c.b.size, c.a.center, c.a.size), c.intersection);
		expectRect(ZelPoint2d_rectangleUnion(c.a.center, c.a.size, c.b.center, c.b.size), c.unionRect);
	}
}

TEST(Vector, Helpers)
{
	ZelPoint3d x = ZelPoint3d_make(1, 0, 0), y = ZelPoint3d_make(0, 1, 0);
	ZelPoint3d z = ZelPoint3d_crossProduct(x, y);
	EXPECT_EQ(z.z, 1);
	EXPECT_EQ(ZelPoint3d_magnitude(ZelPoint3d_make(3, 4, 12)), 13);
	ZelPoint3d n = ZelPoint3d_normalize(ZelPoint3d_make(0, 0, -5));
	EXPECT_EQ(n.z, -1);
	// A zero vector has no direction and its normal is not-a-number rather than zero, so callers
	// must deal with zero length themselves.
	EXPECT_TRUE(std::isnan(ZelPoint3d_normalize(ZelPoint3d_make(0, 0, 0)).x));
	ZelPoint4d q = ZelPoint4d_normalize(ZelPoint4d_make(1, 1, 1, 1));
	EXPECT_EQ(q.w, 0.5);
	// (1, 0, 0) + (0, 1, 0) - (0, 2, 0) is (1, -1, 0).
	ZelPoint3d s = ZelPoint3d_subtract(ZelPoint3d_add(x, y), ZelPoint3d_multiply(y, 2));
	EXPECT_EQ(s.y, -1);
	EXPECT_EQ(ZelPoint2d_multiply(ZelPoint2d_make(1, -2), 3).y, -6);
}
