/* Gradient noise: kernel values at sample points (worked out separately, in nested form, from the
 * algorithm's description), zeros on the lattice, the 256 period, and how the point members sample
 * their kernel. */
#include "library/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{

struct KernelCase
{
	// Becomes the last part of the test's name, so it must be unique and hold only letters, digits
	// and underscores.
	std::string name;
	// Wrapping the call lets one case type cover kernels that take a number or a point of two to
	// four coordinates.
	std::function<double()> noise;
	double expected;
};

class NoiseKernel : public testing::TestWithParam<KernelCase>
{
};

TEST_P(NoiseKernel, MatchesTheReferenceValue)
{
	EXPECT_NEAR(GetParam().noise(), GetParam().expected, 1e-12);
}

// The function names carry the input type and then the output type; kind is pasted in front of
// both. The lambdas capture nothing, so the coordinates must be constants.
#define P1(kind, x) [] { return ZelGradientNoise_##kind##_ZelReal_ZelReal(x); }
// Point coordinates are floats, so the expected values belong to the rounded coordinate, 1.3f and
// not 1.3.
#define P2(kind, x, y) [] { return ZelGradientNoise_##kind##_ZelPoint2d_ZelReal({x, y}); }
#define P3(kind, x, y, z) [] { return ZelGradientNoise_##kind##_ZelPoint3d_ZelReal({x, y, z}); }
#define P4(kind, x, y, z, w) [] { return ZelGradientNoise_##kind##_ZelPoint4d_ZelReal({x, y, z, w}); }

// The first row worked to its end: the two corners give 0.5 * 2 = 1 and -0.5 * 8 = -4, their
// middle is -1.5, and a quarter of that is -0.375. The closing lambda names each test after its
// case instead of its index.
INSTANTIATE_TEST_SUITE_P(
	Points, NoiseKernel,
	testing::Values(
		// 0.25 * lerp(0.5, 0.5 g(perm[151]), -0.5 g(perm[160])): perm[151] = 17 and perm[160] = 119 give
		// gradients 2 and 8.
		KernelCase{"perlin1_half", P1(perlin, 0.5), -0.375},
		KernelCase{"perlin1_b", P1(perlin, 1.25), 0.37060546875},
		KernelCase{"perlin1_negative", P1(perlin, -3.7), -0.22253699999999993},
		KernelCase{"perlin1_far", P1(perlin, 100.3), 0.005691000000000779},
		KernelCase{"simplex1_half", P1(simplex, 0.5), 0.43743165250634775},
		KernelCase{"simplex1_b", P1(simplex, 1.25), 0.0979890659244802},
		KernelCase{"simplex1_negative", P1(simplex, -3.7), 0.7623253478267045},
		KernelCase{"simplex1_far", P1(simplex, 100.3), 0.18122844845936234},
		KernelCase{"perlin2_centre", P2(perlin, 0.5f, 0.5f), -0.25},
		KernelCase{"perlin2_b", P2(perlin, 1.3f, -2.7f), -0.11912400432797804},
		KernelCase{"perlin2_c", P2(perlin, 10.1f, 4.6f), -0.11794429548737362},
		KernelCase{"simplex2_centre", P2(simplex, 0.5f, 0.5f), -0.6055371319647089},
		KernelCase{"simplex2_b", P2(simplex, 1.3f, -2.7f), -0.8288268848551558},
		KernelCase{"simplex2_c", P2(simplex, 10.1f, 4.6f), -0.49064526335013775},
		KernelCase{"perlin3_centre", P3(perlin, 0.5f, 0.5f, 0.5f), -0.25},
		KernelCase{"perlin3_b", P3(perlin, 1.3f, -2.7f, 3.9f), 0.06208143440651154},
		KernelCase{"perlin3_c", P3(perlin, 10.1f, 4.6f, -0.2f), -0.14196595626004999},
		KernelCase{"simplex3_centre", P3(simplex, 0.5f, 0.5f, 0.5f), -8.294401083777764e-09},
		KernelCase{"simplex3_b", P3(simplex, 1.3f, -2.7f, 3.9f), 0.09997723128953107},
		KernelCase{"simplex3_c", P3(simplex, 10.1f, 4.6f, -0.2f), -0.14502593636085598},
		KernelCase{"perlin4_centre", P4(perlin, 0.5f, 0.5f, 0.5f, 0.5f), -0.125},
		KernelCase{"perlin4_b", P4(perlin, 1.3f, -2.7f, 3.9f, 0.4f), 0.5474559750929925},
		KernelCase{"perlin4_c", P4(perlin, 10.1f, 4.6f, -0.2f, 7.7f), 0.3069461705314683},
		KernelCase{"simplex4_centre", P4(simplex, 0.5f, 0.5f, 0.5f, 0.5f), -0.17136319758184382},
		KernelCase{"simplex4_b", P4(simplex, 1.3f, -2.7f, 3.9f, 0.4f), -0.5500359126763534},
		KernelCase{"simplex4_c", P4(simplex, 10.1f, 4.6f, -0.2f, 7.7f), 0.1264677791599307}),
	[](const testing::TestParamInfo<KernelCase> &info) { return info.param.name; });

// A corner contributes its gradient times the distance to it, which is 0 at the corner itself, and
// the fade gives the other corners no weight. The loop moves i along a different axis for the
// points of two, three and four coordinates, with negative numbers and both sides of the wrap at
// 256.
TEST(PerlinNoise, IsZeroOnTheLattice)
{
	for (float i : {-300.f, -1.f, 0.f, 3.f, 255.f, 256.f, 1000.f})
	{
		EXPECT_EQ(ZelGradientNoise_perlin_ZelReal_ZelReal(i), 0) << i;
		EXPECT_EQ(ZelGradientNoise_perlin_ZelPoint2d_ZelReal({i, 7}), 0) << i;
		EXPECT_EQ(ZelGradientNoise_perlin_ZelPoint3d_ZelReal({-2, i, 5}), 0) << i;
		EXPECT_EQ(ZelGradientNoise_perlin_ZelPoint4d_ZelReal({1, 9, -4, i}), 0) << i;
	}
}

// The lattice wraps at 256 on every axis; simplex noise's skew mixes the axes, so it does not.
TEST(PerlinNoise, RepeatsEvery256AlongEachAxis)
{
	EXPECT_EQ(ZelGradientNoise_perlin_ZelReal_ZelReal(0.375), ZelGradientNoise_perlin_ZelReal_ZelReal(0.375 - 256));
	// Binary fractions, so that adding or subtracting 256 loses no bits in a float and the results
	// can be compared exactly. A coordinate like 0.1f would be rounded by the shift and land on a
	// slightly different point.
	ZelPoint4d p = {0.25f, 1.5f, 2.75f, 3.125f};
	double n = ZelGradientNoise_perlin_ZelPoint4d_ZelReal(p);
	EXPECT_EQ(n, ZelGradientNoise_perlin_ZelPoint4d_ZelReal({p.x + 256, p.y, p.z, p.w}));
	EXPECT_EQ(n, ZelGradientNoise_perlin_ZelPoint4d_ZelReal({p.x, p.y - 256, p.z, p.w}));
	EXPECT_EQ(n, ZelGradientNoise_perlin_ZelPoint4d_ZelReal({p.x, p.y, p.z + 256, p.w}));
	EXPECT_EQ(n, ZelGradientNoise_perlin_ZelPoint4d_ZelReal({p.x, p.y, p.z, p.w + 256}));
	EXPECT_EQ(ZelGradientNoise_perlin_ZelPoint2d_ZelReal({0.25f, 1.5f}),
			  ZelGradientNoise_perlin_ZelPoint2d_ZelReal({256.25f, 1.5f}));

	EXPECT_NE(ZelGradientNoise_simplex_ZelPoint2d_ZelReal({0.25f, 1.5f}),
			  ZelGradientNoise_simplex_ZelPoint2d_ZelReal({256.25f, 1.5f}));
	EXPECT_NE(ZelGradientNoise_simplex_ZelPoint3d_ZelReal({0.25f, 1.5f, 2.75f}),
			  ZelGradientNoise_simplex_ZelPoint3d_ZelReal({256.25f, 1.5f, 2.75f}));
}

// Non-finite and huge inputs stay defined (the lattice index is taken modulo 256 without
// overflowing an integer).
TEST(GradientNoise, OutOfRangeInputsStayDefined)
{
	// Infinity minus its own floor has no value, so NaN in the result is expected here, not an
	// error.
	EXPECT_TRUE(std::isnan(ZelGradientNoise_perlin_ZelReal_ZelReal(NAN)));
	EXPECT_TRUE(std::isnan(ZelGradientNoise_simplex_ZelReal_ZelReal(INFINITY)));
	// Far beyond the range of any integer type, so converting it directly to a lattice index would
	// be undefined. Only finiteness is checked, not a particular value.
	EXPECT_TRUE(std::isfinite(ZelGradientNoise_perlin_ZelReal_ZelReal(1e300)));
	EXPECT_TRUE(std::isfinite(ZelGradientNoise_simplex_ZelPoint4d_ZelReal({3e38f, -3e38f, 1e20f, 0})));
}

// Each member against its kernel sampled as it should be: a number's second output is n(p + 1), a
// point's is n(-p); three and four outputs step from p - 1.
double kernel(double (*n)(ZelReal), ZelReal p, float k) { return n(p + k); }
// Shifts each coordinate by k, treating the point as an array of floats, so P must consist of
// floats and nothing else. p is a copy, and the caller's point stays as it was. Calls with a
// ZelReal go to the plain overload above, which wins over an equally good template.
template <typename P>
double kernel(double (*n)(P), P p, float k)
{
	float *c = reinterpret_cast<float *>(&p);
	for (size_t i = 0; i < sizeof p / sizeof(float); ++i)
		c[i] += k;
	return n(p);
}
// Mirrors the point through the origin, under the same all-floats condition as kernel. Used for
// points only.
template <typename P>
double negatedKernel(double (*n)(P), P p)
{
	float *c = reinterpret_cast<float *>(&p);
	for (size_t i = 0; i < sizeof p / sizeof(float); ++i)
		c[i] = -c[i];
	return n(p);
}

// Compares the members with two, three and four outputs to the one-output kernel n. The outputs
// are floats while n returns a double, so each expected value is rounded to float first and must
// then match exactly.
template <typename In>
void checkMembers(double (*n)(In), ZelPoint2d (*two)(In), ZelPoint3d (*three)(In), ZelPoint4d (*four)(In), In p)
{
	ZelPoint2d r2 = two(p);
	EXPECT_EQ(r2.x, float(n(p)));
	// The branch has to be chosen at compile time: p + 1 needs a number, and negatedKernel needs a
	// struct of floats. The branch not taken is never instantiated.
	if constexpr (std::is_same_v<In, ZelReal>)
		EXPECT_EQ(r2.y, float(n(p + 1)));
	else
		EXPECT_EQ(r2.y, float(negatedKernel(n, p)));
	ZelPoint3d r3 = three(p);
	EXPECT_EQ(r3.x, float(kernel(n, p, -1)));
	EXPECT_EQ(r3.y, float(n(p)));
	EXPECT_EQ(r3.z, float(kernel(n, p, 1)));
	ZelPoint4d r4 = four(p);
	EXPECT_EQ(r4.x, float(kernel(n, p, -1)));
	EXPECT_EQ(r4.y, float(n(p)));
	EXPECT_EQ(r4.z, float(kernel(n, p, 1)));
	// Four outputs extend the three by one more step, p - 1, p, p + 1, p + 2, and are not centred
	// on p.
	EXPECT_EQ(r4.w, float(kernel(n, p, 2)));
}

// Picks the four functions that differ only in their output type. A point argument must be wrapped
// in parentheses, or the commas in its braces would split it into several macro arguments.
#define CHECK_MEMBERS(kind, In, p)                                                                       \
	checkMembers<In>(ZelGradientNoise_##kind##_##In##_ZelReal, ZelGradientNoise_##kind##_##In##_ZelPoint2d, \
					 ZelGradientNoise_##kind##_##In##_ZelPoint3d, ZelGradientNoise_##kind##_##In##_ZelPoint4d, p)

TEST(GradientNoise, PointMembersSampleTheirKernel)
{
	CHECK_MEMBERS(perlin, ZelReal, 0.37);
	CHECK_MEMBERS(perlin, ZelPoint2d, (ZelPoint2d{0.37f, -1.2f}));
	CHECK_MEMBERS(perlin, ZelPoint3d, (ZelPoint3d{0.37f, -1.2f, 2.5f}));
	CHECK_MEMBERS(perlin, ZelPoint4d, (ZelPoint4d{0.37f, -1.2f, 2.5f, 9.9f}));
	CHECK_MEMBERS(simplex, ZelReal, 0.37);
	CHECK_MEMBERS(simplex, ZelPoint2d, (ZelPoint2d{0.37f, -1.2f}));
	CHECK_MEMBERS(simplex, ZelPoint3d, (ZelPoint3d{0.37f, -1.2f, 2.5f}));
	CHECK_MEMBERS(simplex, ZelPoint4d, (ZelPoint4d{0.37f, -1.2f, 2.5f, 9.9f}));
}

// A point's two outputs are the noise at p and at -p, not at an offset.
TEST(GradientNoise, TwoOutputsOfAPointAreAtPAndMinusP)
{
	// Checked without the helpers above: x against the same reference value as the simplex2_b
	// case, y against a point negated by hand. An offset of 1 would have sampled (2.3, -1.7)
	// instead.
	ZelPoint2d r = ZelGradientNoise_simplex_ZelPoint2d_ZelPoint2d({1.3f, -2.7f});
	EXPECT_FLOAT_EQ(r.x, float(-0.8288268848551558));
	EXPECT_EQ(r.y, float(ZelGradientNoise_simplex_ZelPoint2d_ZelReal({-1.3f, 2.7f})));
}

} // namespace
