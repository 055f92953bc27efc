/* Gradient noise: Perlin's improved noise and simplex noise of one to four dimensions on one
 * permutation table, and the members that sample a kernel several times to fill a point. Point
 * components are read as floats; everything after that is double arithmetic. */
#include "library/noise.h"
#include "type/type.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

ZEL_MODULE_DETAILS(ZelGradientNoiseCommon,
	"{ \"title\" : \"ZelGradientNoiseCommon\", \"dependencies\" : [ \"ZelReal\", \"ZelPoint2d\", \"ZelPoint3d\", "
	"\"ZelPoint4d\" ] }")

namespace
{

constexpr const uint8_t (&permutation)[256] = zel::gradientNoisePermutation;

constexpr bool isPermutation()
{
	bool seen[256] = {};
	for (uint8_t v : permutation)
		seen[v] = true;
	for (bool s : seen)
		if (!s)
			return false;
	return true;
}
static_assert(isPermutation(), "every byte value appears once");

// Stored twice in a row so that a lattice index plus an offset or another table value (at most
// 511) needs no wrap.
struct DoubledTable
{
	uint8_t p[512];
	constexpr DoubledTable() : p()
	{
		for (int i = 0; i < 512; ++i)
			p[i] = permutation[i & 255];
	}
};
constexpr DoubledTable table;

inline int perm(int i)
{
	return table.p[i];
}

// floor(v) modulo 256, as a table index. Beyond the integers (or not a number) the fraction is
// meaningless anyway; index 0 keeps the look-up defined.
int lattice(double floored)
{
	if (!std::isfinite(floored))
		return 0;
	double m = std::fmod(floored, 256.0);
	return int(m < 0 ? m + 256.0 : m);
}

double fade(double t)
{
	return t * t * t * (t * (t * 6 - 15) + 10);
}

double lerp(double t, double a, double b)
{
	return a + t * (b - a);
}

// One-dimensional gradient: 1 to 8, negative when bit 3 is set.
double gradient1(int h)
{
	double g = (h & 7) + 1;
	return (h & 8) ? -g : g;
}

// Perlin's 2D/3D gradient (2D passes z = 0); simplex 3D uses it too.
double gradient3(int h, const double *d)
{
	h &= 15;
	double u = h < 8 ? d[0] : d[1];
	double v = h < 4 ? d[1] : (h == 12 || h == 14 ? d[0] : d[2]);
	return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

double perlinGradient4(int h, const double *d)
{
	const double x = d[0], y = d[1], z = d[2], w = d[3];
	int s = (h >> 3) & 3;
	double a = s == 1 ? w : s == 2 ? z : y;
	double b = s == 1 ? x : s == 2 ? w : z;
	double c = s == 1 ? y : s == 2 ? x : w;
	return ((h & 4) ? a : -a) + ((h & 2) ? b : -b) + ((h & 1) ? c : -c);
}

double simplexGradient2(int h, const double *d)
{
	h &= 7;
	double u = h < 4 ? d[0] : d[1];
	double v = h < 4 ? d[1] : d[0];
	return ((h & 1) ? -u : u) + ((h & 2) ? -2.0 * v : 2.0 * v);
}

double simplexGradient4(int h, const double *d)
{
	h &= 31;
	double u = h < 24 ? d[0] : d[1];
	double v = h < 16 ? d[1] : d[2];
	double w = h < 8 ? d[2] : d[3];
	return ((h & 1) ? -u : u) + ((h & 2) ? -v : v) + ((h & 4) ? -w : w);
}

double perlin1(double x)
{
	double floored = std::floor(x);
	int X = lattice(floored);
	double f = x - floored;
	return 0.25 * lerp(fade(f), f * gradient1(perm(perm(X))), (f - 1) * gradient1(perm(perm(X + 1))));
}

// Improved noise with the hash chain extended one look-up per axis. Corner k has offset
// (k >> axis) & 1 on each axis; 2D hashes as 3D with z = 0.
template <int D>
double perlin(const float (&coordinates)[D])
{
	int cell[D];
	double fraction[D], faded[D];
	for (int a = 0; a < D; ++a)
	{
		double floored = std::floor(double(coordinates[a]));
		cell[a] = lattice(floored);
		fraction[a] = double(coordinates[a]) - floored;
		faded[a] = fade(fraction[a]);
	}
	double corner[1 << D];
	for (int k = 0; k < (1 << D); ++k)
	{
		int h = cell[0] + (k & 1);
		for (int a = 1; a < std::max(D, 3); ++a)
			h = perm(h) + (a < D ? cell[a] + ((k >> a) & 1) : 0);
		h = perm(h);
		double distance[4] = {};
		for (int a = 0; a < D; ++a)
			distance[a] = fraction[a] - ((k >> a) & 1);
		corner[k] = D == 4 ? perlinGradient4(h, distance) : gradient3(h, distance);
	}
	// Interpolate along x, then y, then z, then w.
	for (int a = 0, n = 1 << D; a < D; ++a)
	{
		n /= 2;
		for (int m = 0; m < n; ++m)
			corner[m] = lerp(faded[a], corner[2 * m], corner[2 * m + 1]);
	}
	return corner[0];
}

double simplex1(double x)
{
	double i = std::floor(x);
	int X = lattice(i);
	double x0 = x - i, x1 = x0 - 1;
	// The falloff is taken in single precision.
	auto contribution = [](double d, int h) {
		float t = float(1 - d * d);
		float t2 = t * t;
		float t4 = t2 * t2;
		return double(t4) * d * gradient1(h);
	};
	return double(0.395f) * (contribution(x0, perm(X)) + contribution(x1, perm(X + 1)));
}

struct SimplexShape
{
	double F;
	double G[5]; // 0, G, 2G, 3G, 4G as listed constants, not products
	double r;
	double scale;
	bool tiesToEarlierAxis; // 3D orders equal distances the other way round from 2D and 4D
	double (*gradient)(int h, const double *distance);
};

constexpr SimplexShape simplexShapes[3] = {
	{0.366025403, {0, 0.211324865, 0.42264973}, 0.5, 46, false, simplexGradient2},
	{0.333333333, {0, 0.166666667, 0.333333334, 0.500000001}, double(0.6f), 32, true, gradient3},
	{0.309016994, {0, 0.138196601, 0.276393202, 0.414589803, 0.552786404}, double(0.6f), 27, false, simplexGradient4},
};

// Simplex noise on the skewed grid. The corners of the cell's simplex are walked from the origin
// (k = 0) to the far corner (k = D): corner k has offset 1 on the k axes of highest rank, an axis's
// rank being how many of its pairwise distance comparisons it wins. Each pair is decided one way
// (ties to one fixed side), so the ranks are always a permutation of 0 to D - 1.
template <int D>
double simplex(const float (&coordinates)[D])
{
	const SimplexShape &shape = simplexShapes[D - 2];
	double p[D], sum = 0;
	for (int a = 0; a < D; ++a)
		sum += p[a] = coordinates[a];
	double skew = sum * shape.F;
	double cell[D], cellSum = 0;
	for (int a = 0; a < D; ++a)
		cellSum += cell[a] = std::floor(p[a] + skew);
	double unskew = cellSum * shape.G[1];
	double origin[D];
	int rank[D] = {}, latticeCell[D];
	for (int a = 0; a < D; ++a)
	{
		origin[a] = p[a] - (cell[a] - unskew);
		latticeCell[a] = lattice(cell[a]);
	}
	for (int a = 0; a < D; ++a)
		for (int b = a + 1; b < D; ++b)
			++rank[(shape.tiesToEarlierAxis ? origin[a] >= origin[b] : origin[a] > origin[b]) ? a : b];

	double total = 0;
	for (int k = 0; k <= D; ++k)
	{
		int offset[D];
		double distance[4] = {}, squared = 0;
		for (int a = 0; a < D; ++a)
		{
			offset[a] = rank[a] >= D - k;
			distance[a] = origin[a] - offset[a] + shape.G[k];
			squared += distance[a] * distance[a];
		}
		int h = 0;
		for (int a = D - 1; a >= 0; --a)
			h = perm(latticeCell[a] + offset[a] + h);
		double t = shape.r - squared;
		if (t >= 0)
		{
			t *= t;
			total += t * t * shape.gradient(h, distance);
		}
	}
	return shape.scale * total;
}

// The eight kernels, by kind and input type.
double perlinKernel(ZelReal x) { return perlin1(x); }
double perlinKernel(ZelPoint2d p) { return perlin<2>({p.x, p.y}); }
double perlinKernel(ZelPoint3d p) { return perlin<3>({p.x, p.y, p.z}); }
double perlinKernel(ZelPoint4d p) { return perlin<4>({p.x, p.y, p.z, p.w}); }
double simplexKernel(ZelReal x) { return simplex1(x); }
double simplexKernel(ZelPoint2d p) { return simplex<2>({p.x, p.y}); }
double simplexKernel(ZelPoint3d p) { return simplex<3>({p.x, p.y, p.z}); }
double simplexKernel(ZelPoint4d p) { return simplex<4>({p.x, p.y, p.z, p.w}); }

// p + k: for a point, k added to every component.
ZelReal shifted(ZelReal p, float k) { return p + k; }
ZelPoint2d shifted(ZelPoint2d p, float k) { return {p.x + k, p.y + k}; }
ZelPoint3d shifted(ZelPoint3d p, float k) { return {p.x + k, p.y + k, p.z + k}; }
ZelPoint4d shifted(ZelPoint4d p, float k) { return {p.x + k, p.y + k, p.z + k, p.w + k}; }
ZelPoint2d negated(ZelPoint2d p) { return {-p.x, -p.y}; }
ZelPoint3d negated(ZelPoint3d p) { return {-p.x, -p.y, -p.z}; }
ZelPoint4d negated(ZelPoint4d p) { return {-p.x, -p.y, -p.z, -p.w}; }

// One kernel sampled into an output type: two outputs are n(p), n(p + 1) for a number and
// n(p), n(-p) for a point; three and four outputs step p by 1 from p - 1.
template <typename Out, typename In>
Out sample(double (*n)(In), In p)
{
	if constexpr (std::is_same_v<Out, ZelReal>)
		return n(p);
	else if constexpr (std::is_same_v<Out, ZelPoint2d>)
	{
		if constexpr (std::is_same_v<In, ZelReal>)
			return {float(n(p)), float(n(shifted(p, 1)))};
		else
			return {float(n(p)), float(n(negated(p)))};
	}
	else if constexpr (std::is_same_v<Out, ZelPoint3d>)
		return {float(n(shifted(p, -1))), float(n(p)), float(n(shifted(p, 1)))};
	else
		return {float(n(shifted(p, -1))), float(n(p)), float(n(shifted(p, 1))), float(n(shifted(p, 2)))};
}

} // namespace

#define ZEL_GRADIENT_NOISE_DEFINE(kind, In, Out)               \
	extern "C" Out ZelGradientNoise_##kind##_##In##_##Out(In p) \
	{                                                           \
		return sample<Out, In>(kind##Kernel, p);                \
	}
ZEL_GRADIENT_NOISE_MEMBERS(ZEL_GRADIENT_NOISE_DEFINE)
