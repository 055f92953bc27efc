/* The point port types ZelPoint2d, ZelPoint3d, ZelPoint4d (one body per member, walked over a table
 * of components) and the rectangle intersection and union that layer bounds use. */
#include "type/point.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "type/real.h"
#include "type/text.h"
#include "type/type.h"

// Templates read, write, summarise, compare and randomise a point by walking a list of member
// pointers, which a per-type traits struct supplies along with the reader, writer and equality for
// one component. A macro then stamps out the exported C functions of the three types from these
// templates, so a change in one body reaches all three. The rectangle functions stand apart: they
// turn center and size into edges, combine those, and turn the result back into center and size.
ZEL_MODULE_DETAILS(ZelPoint2d, R"({ "title" : "2D Point", )"
							   R"("description" : "A floating-point 2-dimensional Cartesian spatial location.", )"
							   R"("keywords" : [ "coordinate" ], "version" : "1.0.0", )"
							   R"("dependencies" : [ "ZelReal", "ZelText" ] })")
ZEL_MODULE_DETAILS(ZelPoint3d, R"({ "title" : "3D Point", )"
							   R"("description" : "A floating-point 3-dimensional Cartesian spatial location.", )"
							   R"("keywords" : [ "coordinate" ], "version" : "1.0.0", )"
							   R"("dependencies" : [ "ZelBoolean", "ZelReal", "ZelText" ] })")
ZEL_MODULE_DETAILS(ZelPoint4d, R"({ "title" : "4D Point", )"
							   R"("description" : "A floating-point 4-dimensional Cartesian spatial location.", )"
							   R"("keywords" : [ "coordinate" ], "version" : "1.0.0", )"
							   R"("dependencies" : [ "ZelReal", "ZelText" ] })")

namespace
{
// Paired by index with each components table, so those tables must list their members in x, y, z,
// w order.
const char *const keys[] = {"x", "y", "z", "w"};
// Indexed by the number of components; the first two entries only fill the places no point uses. A
// number is read from at most 20 characters, and its comma must follow it directly.
const char *const scanFormats[] = {"", "", "%20g, %20g", "%20g, %20g, %20g", "%20g, %20g, %20g, %20g"};

/* The 3D point reads and writes its components as plain JSON doubles (non-finite values unquoted);
 * the 2D and 4D points go through ZelReal, whose non-finite values are the strings "nan", "inf". */
double readPlain(json_object *js)
{
	return json_object_get_double(js);
}

/* The 2D point's equality is strict and in single precision: an infinite component never equals. */
bool singlePrecisionEqual(double a, double b)
{
	return std::fabs(float(a) - float(b)) < 0.00001;
}

// Left undefined on purpose of the lookup: a type without a specialisation below fails to compile.
template <typename P>
struct Point;

template <>
struct Point<ZelPoint2d>
{
	static constexpr float ZelPoint2d::*components[] = {&ZelPoint2d::x, &ZelPoint2d::y};
	static constexpr auto read = ZelReal_makeFromJson;
	static constexpr auto write = ZelReal_getJson;
	static constexpr auto equal = singlePrecisionEqual;
};

template <>
struct Point<ZelPoint3d>
{
	static constexpr float ZelPoint3d::*components[] = {&ZelPoint3d::x, &ZelPoint3d::y, &ZelPoint3d::z};
	static constexpr auto read = readPlain;
	static constexpr auto write = ZelJson_newDouble;
	static constexpr auto equal = ZelReal_areEqual;
};

template <>
struct Point<ZelPoint4d>
{
	static constexpr float ZelPoint4d::*components[] = {&ZelPoint4d::x, &ZelPoint4d::y, &ZelPoint4d::z,
														 &ZelPoint4d::w};
	static constexpr auto read = ZelReal_makeFromJson;
	static constexpr auto write = ZelReal_getJson;
	static constexpr auto equal = ZelReal_areEqual;
};

template <typename P>
P makeFromJson(json_object *js)
{
	// Starts at zero, so JSON that is neither a string nor an object, including NULL, gives the
	// zero point.
	P p = {};
	const auto &members = Point<P>::components;
	constexpr size_t n = std::size(Point<P>::components);
	if (json_object_is_type(js, json_type_string))
	{
		float v[4] = {};
		// All four targets are passed whatever the format; sscanf ignores the surplus ones.
		// Conversion stops at the first mismatch and the rest stay 0, so "3" read as a 2D point
		// gives (3, 0).
		sscanf(json_object_get_string(js), scanFormats[n], &v[0], &v[1], &v[2], &v[3]);
		for (size_t i = 0; i < n; ++i)
			p.*members[i] = v[i];
	}
	else if (json_object_is_type(js, json_type_object))
		for (size_t i = 0; i < n; ++i)
		{
			// Borrowed from js, so it is not released here. A missing key leaves its component at
			// 0.
			json_object *component;
			if (json_object_object_get_ex(js, keys[i], &component))
				p.*members[i] = float(Point<P>::read(component));
		}
	return p;
}

template <typename P>
json_object *getJson(P p)
{
	json_object *js = json_object_new_object();
	// The object takes over each written value; the caller owns the returned object.
	for (size_t i = 0; i < std::size(Point<P>::components); ++i)
		json_object_object_add(js, keys[i], Point<P>::write(p.*Point<P>::components[i]));
	return js;
}

template <typename P>
char *getSummary(P p)
{
	std::string summary;
	for (auto member : Point<P>::components)
	{
		// %g keeps six significant digits, so 0.1234567 shows as 0.123457 and the summary cannot
		// restore the exact point.
		char *number = ZelText_format("%g", double(p.*member));
		summary += (summary.empty() ? "" : ", ") + std::string(number);
		free(number);
	}
	// The copy outlives the local string; the caller frees it.
	return strdup(summary.c_str());
}

template <typename P>
bool areEqual(P a, P b)
{
	// Each component is compared by itself, so any tolerance applies per axis and not to the
	// distance between the points.
	for (auto member : Point<P>::components)
		if (!Point<P>::equal(a.*member, b.*member))
			return false;
	return true;
}

/* Components are drawn in order x, y, z, w, so a seeded state advances x first. */
template <typename P, typename Draw>
P random(P minimum, P maximum, Draw draw)
{
	P p = {};
	// Each component has its own range, taken from the same member of minimum and maximum.
	for (auto member : Point<P>::components)
		p.*member = float(draw(minimum.*member, maximum.*member));
	return p;
}
}

// The seeded variant wraps its generator in a lambda because the template calls draw with just the
// two bounds; state is a pointer to the caller's array.
#define ZEL_POINT_DEFINE(T)                                                                                \
	extern "C" T T##_makeFromJson(json_object *js) { return makeFromJson<T>(js); }                           \
	extern "C" json_object *T##_getJson(T value) { return getJson(value); }                                 \
	extern "C" char *T##_getSummary(T value) { return getSummary(value); }                                  \
	ZEL_TYPE_STRING_MEMBERS(T)                                                                             \
	ZEL_TYPE_PLAIN_REFCOUNT(T)                                                                             \
	extern "C" bool T##_areEqual(T a, T b) { return areEqual(a, b); }                                      \
	extern "C" T T##_random(T minimum, T maximum) { return random(minimum, maximum, ZelReal_random); }     \
	extern "C" T T##_randomWithState(unsigned short state[3], T minimum, T maximum)                        \
	{                                                                                                      \
		return random(minimum, maximum, [&](double lo, double hi) { return ZelReal_randomWithState(state, lo, hi); }); \
	}

ZEL_POINT_DEFINE(ZelPoint2d)
ZEL_POINT_DEFINE(ZelPoint3d)
ZEL_POINT_DEFINE(ZelPoint4d)

namespace
{
struct Edges
{
	float left, right, bottom, top;
};

Edges edges(ZelPoint2d center, ZelPoint2d size)
{
	// Halving in double and narrowing once rounds each edge a single time. Center 10 with size 4
	// gives the edges 8 and 12.
	return {float(center.x - size.x / 2.), float(center.x + size.x / 2.), float(center.y - size.y / 2.),
			float(center.y + size.y / 2.)};
}
}

extern "C" ZelRectangle ZelPoint2d_rectangleIntersection(ZelPoint2d center1, ZelPoint2d size1, ZelPoint2d center2,
														  ZelPoint2d size2)
{
	Edges a = edges(center1, size1), b = edges(center2, size2);
	const float e = 0.00001f;
	// An overlap thinner than e on either axis counts as none: spans 0 to 4 and 4 to 6 only touch,
	// and 4.00001 > 4 returns the zero rectangle.
	if (b.left + e > a.right || a.left + e > b.right || b.bottom + e > a.top || a.bottom + e > b.top)
		return ZelRectangle{};
	// The inner edges bound the overlap: spans 0 to 4 and 3 to 7 give left 3 and right 4, hence
	// center 3.5 and width 1.
	float left = fmaxf(a.left, b.left), right = fminf(a.right, b.right);
	float bottom = fmaxf(a.bottom, b.bottom), top = fminf(a.top, b.top);
	return ZelRectangle_make((left + right) / 2, (bottom + top) / 2, right - left, top - bottom);
}

extern "C" ZelRectangle ZelPoint2d_rectangleUnion(ZelPoint2d center1, ZelPoint2d size1, ZelPoint2d center2,
												   ZelPoint2d size2)
{
	// Edges stay in double until the result is made. A rectangle of size zero still counts as a
	// point to enclose: center 0 with size 2 and center 10 with size 0 span -1 to 10, giving
	// center 4.5 and width 11.
	double left = fmin(center1.x - size1.x / 2., center2.x - size2.x / 2.);
	double right = fmax(center1.x + size1.x / 2., center2.x + size2.x / 2.);
	double bottom = fmin(center1.y - size1.y / 2., center2.y - size2.y / 2.);
	double top = fmax(center1.y + size1.y / 2., center2.y + size2.y / 2.);
	return ZelRectangle_make(float((left + right) / 2), float((bottom + top) / 2), float(right - left),
							 float(top - bottom));
}
