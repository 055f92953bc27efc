/* The single-precision point port types ZelPoint2d, ZelPoint3d and ZelPoint4d, the small vector
 * helpers that transforms, meshes and layers use, and ZelRectangle (2D bounds, not a port type). */
#ifndef ZEL_TYPE_POINT_H
#define ZEL_TYPE_POINT_H

#include <json-c/json.h>
#include <math.h>
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Points are plain float structs passed and returned by value, so the inline helpers leave their
   arguments unchanged and need no memory management. A macro declares the same set of functions
   for each point type: JSON, text, reference counts, comparison and random values. Rectangles are
   held as center and size, and the two rectangle functions take their input in that form too. The
   inline arithmetic checks nothing, so a zero length goes straight into the divisions of the
   normalize functions. */
typedef struct
{
	float x;
	float y;
} ZelPoint2d;

typedef struct
{
	float x;
	float y;
	float z;
} ZelPoint3d;

typedef struct
{
	float x;
	float y;
	float z;
	float w;
} ZelPoint4d;

/* Center and size (width, height). */
typedef struct
{
	ZelPoint2d center;
	ZelPoint2d size;
} ZelRectangle;

/* The type name is pasted in front of each function name, so ZelPoint2d yields
   ZelPoint2d_areEqual. The last declaration brings its own semicolon, which is why the uses below
   have none. */
#define ZEL_POINT_DECLARE(T)                                                     \
	T T##_makeFromJson(json_object *js);                                         \
	json_object *T##_getJson(T value);                                           \
	char *T##_getSummary(T value);                                               \
	T T##_makeFromString(const char *jsonText);                                  \
	char *T##_getString(T value);                                                \
	void T##_retain(T value);                                                    \
	void T##_release(T value);                                                   \
	bool T##_areEqual(T a, T b);                                                 \
	T T##_random(T minimum, T maximum);                                          \
	T T##_randomWithState(unsigned short state[3], T minimum, T maximum);        \
	extern char *T##__moduleDetails;

ZEL_POINT_DECLARE(ZelPoint2d)
ZEL_POINT_DECLARE(ZelPoint3d)
ZEL_POINT_DECLARE(ZelPoint4d)
#undef ZEL_POINT_DECLARE

/* Overlap of two rectangles; the zero rectangle when they overlap by less than 1e-5 on an axis. */
ZelRectangle ZelPoint2d_rectangleIntersection(ZelPoint2d center1, ZelPoint2d size1, ZelPoint2d center2,
											  ZelPoint2d size2);
/* The smallest rectangle holding both (a zero-size rectangle still counts with its center). */
ZelRectangle ZelPoint2d_rectangleUnion(ZelPoint2d center1, ZelPoint2d size1, ZelPoint2d center2,
									   ZelPoint2d size2);

static inline ZelPoint2d ZelPoint2d_make(float x, float y)
{
	ZelPoint2d p = {x, y};
	return p;
}
static inline ZelPoint3d ZelPoint3d_make(float x, float y, float z)
{
	ZelPoint3d p = {x, y, z};
	return p;
}
static inline ZelPoint4d ZelPoint4d_make(float x, float y, float z, float w)
{
	ZelPoint4d p = {x, y, z, w};
	return p;
}
/* The first two numbers are the middle, not a corner: (0, 0, 2, 1) covers x from -1 to 1 and y
   from -0.5 to 0.5. */
static inline ZelRectangle ZelRectangle_make(float centerX, float centerY, float width, float height)
{
	ZelRectangle r = {{centerX, centerY}, {width, height}};
	return r;
}
static inline ZelPoint2d ZelPoint2d_multiply(ZelPoint2d p, float scalar)
{
	return ZelPoint2d_make(p.x * scalar, p.y * scalar);
}
static inline ZelPoint3d ZelPoint3d_multiply(ZelPoint3d p, float scalar)
{
	return ZelPoint3d_make(p.x * scalar, p.y * scalar, p.z * scalar);
}
static inline ZelPoint3d ZelPoint3d_add(ZelPoint3d a, ZelPoint3d b)
{
	return ZelPoint3d_make(a.x + b.x, a.y + b.y, a.z + b.z);
}
static inline ZelPoint3d ZelPoint3d_subtract(ZelPoint3d a, ZelPoint3d b)
{
	return ZelPoint3d_make(a.x - b.x, a.y - b.y, a.z - b.z);
}
static inline float ZelPoint3d_magnitude(ZelPoint3d p)
{
	return sqrtf(p.x * p.x + p.y * p.y + p.z * p.z);
}
/* A zero point gives not-a-number components. */
static inline ZelPoint3d ZelPoint3d_normalize(ZelPoint3d p)
{
	float m = ZelPoint3d_magnitude(p);
	return ZelPoint3d_make(p.x / m, p.y / m, p.z / m);
}
static inline ZelPoint4d ZelPoint4d_normalize(ZelPoint4d p)
{
	/* w counts in the length like the other components: (0, 0, 0, 2) has length 2 and becomes (0,
	   0, 0, 1). */
	float m = sqrtf(p.x * p.x + p.y * p.y + p.z * p.z + p.w * p.w);
	return ZelPoint4d_make(p.x / m, p.y / m, p.z / m, p.w / m);
}
/* The argument order sets the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapped gives
   (0, 0, -1). */
static inline ZelPoint3d ZelPoint3d_crossProduct(ZelPoint3d a, ZelPoint3d b)
{
	return ZelPoint3d_make(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

#ifdef __cplusplus
}
#endif

#endif
