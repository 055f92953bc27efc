/* The 3D transform: its constructors, the matrix operations the graphics share, its JSON form and
 * summary. Each step keeps the precision it is defined with (single unless noted), so results match
 * bit for bit wherever they are compared; the build keeps the compiler from fusing operations. */
#include "type/transform.h"

#include "type/text.h"
#include "type/type.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

ZEL_MODULE_DETAILS(ZelTransform,
	"{ \"title\" : \"3D Transform\", \"description\" : \"A 3D transformation (scale, rotation, translation).\", "
	"\"keywords\" : [ ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelInteger\", \"ZelPoint3d\", "
	"\"ZelPoint4d\", \"ZelText\", \"ZelTransform2d\" ] }")

namespace
{
const ZelPoint3d zero3 = {0, 0, 0};
const ZelPoint3d one3 = {1, 1, 1};

// The rotation matrix of a unit quaternion (products single, the factor 2 and 1 - ... double).
void rotationFromQuaternion(ZelPoint4d q, float *r)
{
	// The result holds three axes in a row: r[0..2] is where the x axis goes, then y, then z. For
	// q = (0, 0, 0.7071, 0.7071), r[0] = 1 - 2 * 0.5 = 0 and r[1] = 2 * 0.5 = 1, so x turns onto
	// y.
	float x = q.x, y = q.y, z = q.z, w = q.w;
	r[0] = float(1. - 2. * (y * y + z * z));
	r[1] = float(2. * (x * y + w * z));
	r[2] = float(2. * (x * z - w * y));
	r[3] = float(2. * (x * y - w * z));
	r[4] = float(1. - 2. * (x * x + z * z));
	r[5] = float(2. * (y * z + w * x));
	r[6] = float(2. * (x * z + w * y));
	r[7] = float(2. * (y * z - w * x));
	r[8] = float(1. - 2. * (x * x + y * y));
}

// The quaternion of a rotation matrix: each component's magnitude from the diagonal (sums single,
// root double), the signs of x, y and z copied from the off-diagonal differences.
ZelPoint4d quaternionFromRotation(const float *r)
{
	// Rounding can push a sum that should be 0 slightly below it, and its root would be
	// not-a-number. The order of the arguments also matters: std::max keeps its first one when the
	// comparison fails, so a not-a-number sum gives 0.
	auto half = [](float sum) { return float(std::sqrt(std::max(0., double(sum))) / 2); };
	ZelPoint4d q;
	q.w = half(1 + r[0] + r[4] + r[8]);
	// By the formulas of rotationFromQuaternion, r[5] - r[7] is 4wx, so with w taken as
	// non-negative it has the sign of x; y and z follow alike. A quaternion with negative w
	// therefore comes back negated, which is the same rotation.
	q.x = std::copysign(half(1 + r[0] - r[4] - r[8]), r[5] - r[7]);
	q.y = std::copysign(half(1 - r[0] + r[4] - r[8]), r[6] - r[2]);
	q.z = std::copysign(half(1 - r[0] - r[4] + r[8]), r[1] - r[3]);
	return q;
}

float columnLength(const float *m, int column)
{
	// Skips the fourth element of the column. A length has no sign, so callers that divide by it
	// leave the sign of a negative scale in the rotation part.
	return ZelPoint3d_magnitude(ZelPoint3d_make(m[column * 4], m[column * 4 + 1], m[column * 4 + 2]));
}

// A number for "near" comparisons: the tolerance is the single-precision 1e-5, compared in double.
bool near(float value, double target)
{
	// Not-a-number is near nothing, because its comparison is false.
	const double tolerance = 1e-5f;
	return std::fabs(value - target) < tolerance;
}

// A point held as a JSON array (missing elements read 0), or nothing when the key is absent or
// holds something other than an array.
bool readArray(json_object *js, const char *key, float *values, int count)
{
	// On false the values are untouched, which lets callers set defaults beforehand or try another
	// key.
	json_object *array;
	if (!json_object_object_get_ex(js, key, &array) || !json_object_is_type(array, json_type_array))
		return false;
	// Elements beyond count are ignored.
	for (int i = 0; i < count; ++i)
		values[i] = float(json_object_get_double(json_object_array_get_idx(array, i)));
	return true;
}

bool readPoint(json_object *js, const char *key, ZelPoint3d *point)
{
	// Reads into a local array first, so that a failed read leaves the caller's point, and with it
	// the default, as it was.
	float v[3];
	if (!readArray(js, key, v, 3))
		return false;
	*point = ZelPoint3d_make(v[0], v[1], v[2]);
	return true;
}

// Values within single-precision epsilon of zero are written as 0.
json_object *arrayJson(const float *values, int count)
{
	// About 1.19e-7: 1e-8 is written as 0, and so is a negative zero. The array takes over each
	// number added to it, and the caller owns the array.
	const float epsilon = std::numeric_limits<float>::epsilon();
	json_object *array = json_object_new_array_ext(count);
	for (int i = 0; i < count; ++i)
		json_object_array_add(array, ZelJson_newDouble(std::fabs(values[i]) < epsilon ? 0. : values[i]));
	return array;
}

json_object *pointJson(ZelPoint3d p)
{
	const float v[] = {p.x, p.y, p.z};
	return arrayJson(v, 3);
}

// Image sizes come from outside: a size that is not a number reads 0, one past the range saturates.
int64_t truncateToInt64(double value)
{
	// Must come first: not-a-number fails both range tests below and would reach the cast, which
	// is undefined for it.
	if (std::isnan(value))
		return 0;
	// Compared with 2^63 itself, since INT64_MAX has no exact double and would round up to it.
	if (value >= 0x1p63)
		return INT64_MAX;
	// Strictly less, because -2^63 is itself a valid int64_t.
	if (value < -0x1p63)
		return INT64_MIN;
	return int64_t(value);
}
} // namespace

extern "C" ZelTransform ZelTransform_makeIdentity(void)
{
	// The identity is thus of the Euler type, with zero angles, and ZelTransform_isIdentity judges
	// it by those.
	return ZelTransform_makeEuler(zero3, zero3, one3);
}

// Angles are in radians. A point is turned about x first, then y, then z. For (0, 0, pi/2), r[1] =
// 1 and r[3] = -1, with r[0] and r[4] about 0, so x goes to y and y to -x.
extern "C" ZelTransform ZelTransform_makeEuler(ZelPoint3d translation, ZelPoint3d rotation, ZelPoint3d scale)
{
	ZelTransform t = {};
	t.translation = translation;
	t.scale = scale;
	// The type tells which source fields may be read: euler, quaternion, or target with
	// upDirection. The rotation matrix is filled by every constructor, so ZelTransform_getMatrix
	// need not look at the type.
	t.type = ZelTransformType_Euler;
	t.euler = rotation;
	double cx = std::cos(double(rotation.x)), sx = std::sin(double(rotation.x));
	double cy = std::cos(double(rotation.y)), sy = std::sin(double(rotation.y));
	double cz = std::cos(double(rotation.z)), sz = std::sin(double(rotation.z));
	float *r = t.rotation;
	r[0] = float(cy * cz);
	r[1] = float(cy * sz);
	r[2] = float(-sy);
	r[3] = float(cz * sx * sy - cx * sz);
	r[4] = float(cx * cz + sx * sy * sz);
	r[5] = float(cy * sx);
	r[6] = float(cx * cz * sy + sx * sz);
	r[7] = float(-cz * sx + cx * sy * sz);
	r[8] = float(cx * cy);
	return t;
}

extern "C" ZelTransform ZelTransform_makeQuaternion(ZelPoint3d translation, ZelPoint4d rotation, ZelPoint3d scale)
{
	ZelTransform t = {};
	t.translation = translation;
	t.scale = scale;
	t.type = ZelTransformType_Quaternion;
	// The matrix formula holds only for a unit quaternion. The normalised value is what is stored,
	// so ZelTransform_getQuaternion may return other numbers than were passed in.
	t.quaternion = ZelPoint4d_normalize(rotation);
	rotationFromQuaternion(t.quaternion, t.rotation);
	return t;
}

extern "C" ZelTransform ZelTransform_makeFromTarget(ZelPoint3d position, ZelPoint3d target, ZelPoint3d upDirection)
{
	ZelTransform t = {};
	t.translation = position;
	t.scale = one3;
	t.type = ZelTransformType_Targeted;
	t.target = target;
	t.upDirection = upDirection;
	// The z axis points from the target back to the position, so -z looks at the target.
	ZelPoint3d l = ZelPoint3d_normalize(ZelPoint3d_subtract(position, target));
	// upDirection needs no unit length, but it must not be parallel to the line of sight, where
	// the cross product vanishes. From (0, 0, 5) towards the origin with up (0, 1, 0), l is (0, 0,
	// 1) and a is (1, 0, 0).
	ZelPoint3d a = ZelPoint3d_normalize(ZelPoint3d_crossProduct(upDirection, l));
	// No normalising is needed: l and a are perpendicular unit vectors, so their cross product has
	// length 1 already.
	ZelPoint3d u = ZelPoint3d_crossProduct(l, a);
	const ZelPoint3d axes[] = {a, u, l};
	for (int i = 0; i < 3; ++i)
	{
		t.rotation[i * 3] = axes[i].x;
		t.rotation[i * 3 + 1] = axes[i].y;
		t.rotation[i * 3 + 2] = axes[i].z;
	}
	return t;
}

// Expects the layout ZelTransform_getMatrix writes: the axes in elements 0, 4 and 8 onwards, the
// translation from 12. No axis may have length 0, because each is divided by its length to part
// scale from rotation.
extern "C" ZelTransform ZelTransform_makeFromMatrix4x4(const float *m)
{
	ZelTransform t = {};
	t.translation = ZelPoint3d_make(m[12], m[13], m[14]);
	t.scale = ZelPoint3d_make(columnLength(m, 0), columnLength(m, 1), columnLength(m, 2));
	const float scales[] = {t.scale.x, t.scale.y, t.scale.z};
	for (int c = 0; c < 3; ++c)
		for (int r = 0; r < 3; ++r)
			t.rotation[c * 3 + r] = m[c * 4 + r] / scales[c];
	// Whatever the matrix was made from, the result is of the quaternion type, so compositing two
	// Euler transforms does not give Euler angles back.
	t.type = ZelTransformType_Quaternion;
	t.quaternion = quaternionFromRotation(t.rotation);
	return t;
}

extern "C" ZelTransform ZelTransform_makeFrom2d(ZelTransform2d t)
{
	// The flat rotation becomes a turn about z, and z keeps translation 0 and scale 1.
	return ZelTransform_makeEuler(ZelPoint3d_make(t.translation.x, t.translation.y, 0),
								  ZelPoint3d_make(0, 0, float(t.rotation)), ZelPoint3d_make(t.scale.x, t.scale.y, 1));
}

extern "C" ZelTransform ZelTransform_composite(ZelTransform a, ZelTransform b)
{
	float ma[16], mb[16], product[16];
	ZelTransform_getMatrix(a, ma);
	ZelTransform_getMatrix(b, mb);
	// Points pass through a first, then b: if a doubles and b moves x by 1, the point x = 1 ends
	// at 3, not at 4.
	ZelTransform_multiplyMatrices4x4(ma, mb, product);
	return ZelTransform_makeFromMatrix4x4(product);
}

extern "C" void ZelTransform_getMatrix(ZelTransform t, float *out)
{
	// Each rotation axis is multiplied by its own factor, so a point is scaled along the
	// transform's own axes, then rotated, then moved. out must have room for 16 floats.
	const float scales[] = {t.scale.x, t.scale.y, t.scale.z};
	for (int c = 0; c < 3; ++c)
	{
		for (int r = 0; r < 3; ++r)
			out[c * 4 + r] = t.rotation[c * 3 + r] * scales[c];
		out[c * 4 + 3] = 0;
	}
	out[12] = t.translation.x;
	out[13] = t.translation.y;
	out[14] = t.translation.z;
	out[15] = 1;
}

extern "C" ZelTransform2d ZelTransform_get2d(ZelTransform t)
{
	// Depth is dropped, and only the z angle is kept of the rotation, even if the transform also
	// turns about x or y.
	return ZelTransform2d_make(ZelPoint2d_make(t.translation.x, t.translation.y), ZelTransform_getEuler(t).z,
							   ZelPoint2d_make(t.scale.x, t.scale.y));
}

extern "C" ZelPoint3d ZelTransform_getEuler(ZelTransform t)
{
	// Stored angles are returned as given, even beyond a full turn; the computed ones below lie in
	// the ranges of atan2.
	if (t.type == ZelTransformType_Euler)
		return t.euler;
	// Angles from which makeEuler rebuilds the same matrix; near gimbal lock z is taken as 0.
	double r[9];
	std::copy(t.rotation, t.rotation + 9, r);
	// h is the size of cos(y). Near 0, x and z turn about the same axis and cannot be told apart.
	// With z as 0, r[7] is -sin(x) and r[4] is cos(x), which the last return uses.
	double h = std::sqrt(double(t.rotation[0] * t.rotation[0] + t.rotation[1] * t.rotation[1]));
	if (h > 0x1p-19)
		return ZelPoint3d_make(float(std::atan2(r[5], r[8])), float(std::atan2(-r[2], h)),
							   float(std::atan2(r[1], r[0])));
	return ZelPoint3d_make(float(std::atan2(-r[7], r[4])), float(std::atan2(-r[2], h)), 0);
}

extern "C" ZelPoint4d ZelTransform_getQuaternion(ZelTransform t)
{
	if (t.type == ZelTransformType_Quaternion)
		return t.quaternion;
	// A computed quaternion has a w that is not negative.
	return quaternionFromRotation(t.rotation);
}

extern "C" ZelPoint3d ZelTransform_getDirection(ZelTransform t)
{
	// Gives where the x axis points. The translation is cleared because
	// ZelTransform_transformPoint would add it, and the scale is set to 1 so that it does not
	// stretch the result. A quarter turn about z gives about (0, 1, 0).
	ZelTransform rotationOnly;
	if (t.type == ZelTransformType_Euler)
		rotationOnly = ZelTransform_makeEuler(zero3, t.euler, one3);
	else if (t.type == ZelTransformType_Quaternion)
		rotationOnly = ZelTransform_makeQuaternion(zero3, t.quaternion, one3);
	else
	{
		// A targeted transform's rotation matrix is its only rotation source.
		rotationOnly = t;
		rotationOnly.translation = zero3;
		rotationOnly.scale = one3;
	}
	float m[16];
	ZelTransform_getMatrix(rotationOnly, m);
	return ZelTransform_transformPoint(m, ZelPoint3d_make(1, 0, 0));
}

extern "C" bool ZelTransform_isIdentity(ZelTransform t)
{
	// The test reads the source fields, not the matrix: an Euler angle of a full turn is not an
	// identity, although its matrix is nearly one.
	if (!near(t.translation.x, 0) || !near(t.translation.y, 0) || !near(t.translation.z, 0) ||
		!near(t.scale.x, 1) || !near(t.scale.y, 1) || !near(t.scale.z, 1))
		return false;
	switch (t.type)
	{
	case ZelTransformType_Euler:
		return near(t.euler.x, 0) && near(t.euler.y, 0) && near(t.euler.z, 0);
	case ZelTransformType_Quaternion:
		// w may be 1 or -1, since a quaternion and its negative are the same rotation.
		return near(t.quaternion.x, 0) && near(t.quaternion.y, 0) && near(t.quaternion.z, 0) &&
			   (near(t.quaternion.w, 1) || near(t.quaternion.w, -1));
	case ZelTransformType_Targeted:
		// Only the target is looked at.
		return near(t.target.x, 1) && near(t.target.y, 0) && near(t.target.z, 0);
	default:
		return false;
	}
}

extern "C" void ZelTransform_multiplyMatrices4x4(const float *a, const float *b, float *out)
{
	// Collected locally so that out may be a or b, as ZelTransform_invertMatrix4x4 does when it
	// multiplies out in place.
	float product[16];
	for (int c = 0; c < 4; ++c)
		for (int r = 0; r < 4; ++r)
		{
			float sum = 0;
			for (int k = 0; k < 4; ++k)
				sum += a[c * 4 + k] * b[k * 4 + r];
			// Column c of a is carried through b, which is why a acts on points first.
			product[c * 4 + r] = sum;
		}
	memcpy(out, product, sizeof product);
}

extern "C" void ZelTransform_copyMatrix4x4(const float *source, float *destination)
{
	// memmove, so the two matrices may overlap.
	memmove(destination, source, 16 * sizeof(float));
}

// A shortcut for matrices made of scale, rotation and translation: the three axes must be
// perpendicular and none of length 0. Elements 3, 7, 11 and 15 are not read.
extern "C" void ZelTransform_invertMatrix4x4(const float *matrix, float *out)
{
	float m[16];
	memcpy(m, matrix, sizeof m);

	float translate[16];
	ZelTransform_getMatrix(ZelTransform_makeEuler(ZelPoint3d_make(-m[12], -m[13], -m[14]), zero3, one3), translate);

	float transposed[16] = {};
	// For a pure rotation the transpose is the inverse, so no general elimination is needed.
	for (int c = 0; c < 3; ++c)
		for (int r = 0; r < 3; ++r)
			transposed[c * 4 + r] = m[r * 4 + c];
	transposed[15] = 1;

	float inverseScale[16];
	ZelPoint3d reciprocals =
		ZelPoint3d_make(1 / columnLength(m, 0), 1 / columnLength(m, 1), 1 / columnLength(m, 2));
	ZelTransform_getMatrix(ZelTransform_makeEuler(zero3, zero3, reciprocals), inverseScale);

	// The transposed block still carries the input's scale once, so the reciprocal scale is applied
	// twice: inverse translation, inverse rotation, inverse scale.
	ZelTransform_multiplyMatrices4x4(translate, transposed, out);
	ZelTransform_multiplyMatrices4x4(out, inverseScale, out);
	ZelTransform_multiplyMatrices4x4(out, inverseScale, out);
}

extern "C" ZelPoint3d ZelTransform_transformPoint(const float *m, ZelPoint3d p)
{
	// The point counts as having a fourth coordinate of 1, so the translation applies; there is no
	// perspective division.
	return ZelPoint3d_make(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
						   p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
}

extern "C" ZelRectangle ZelTransform_transformRectangle(const float *matrix, ZelRectangle rectangle)
{
	// The result is the upright box around the four transformed corners, so a 4 by 2 rectangle
	// turned by a quarter becomes 2 by 4. Their depth is dropped.
	double halfWidth = double(rectangle.size.x) / 2, halfHeight = double(rectangle.size.y) / 2;
	float minX = 0, maxX = 0, minY = 0, maxY = 0;
	for (int i = 0; i < 4; ++i)
	{
		// Bit 0 of i chooses the side in x and bit 1 the side in y, which visits each corner once.
		double x = rectangle.center.x + (i & 1 ? halfWidth : -halfWidth);
		double y = rectangle.center.y + (i & 2 ? halfHeight : -halfHeight);
		ZelPoint3d p = ZelTransform_transformPoint(matrix, ZelPoint3d_make(float(x), float(y), 0));
		// The first corner sets all four bounds. Starting from the zeros instead would stretch a
		// box lying between 10 and 14 back to 0.
		if (i == 0 || p.x < minX)
			minX = p.x;
		if (i == 0 || p.x > maxX)
			maxX = p.x;
		if (i == 0 || p.y < minY)
			minY = p.y;
		if (i == 0 || p.y > maxY)
			maxY = p.y;
	}
	return ZelRectangle_make((minX + maxX) / 2, (minY + maxY) / 2, maxX - minX, maxY - minY);
}

extern "C" void ZelTransform_getBillboardMatrix(int64_t imageWidth, int64_t imageHeight, double imageScaleFactor,
												bool preservePhysicalSize, double translationX, double translationY,
												int64_t viewportWidth, int64_t viewportHeight,
												double backingScaleFactor, float *out)
{
	double s = preservePhysicalSize ? backingScaleFactor / imageScaleFactor : 1;
	// Sizes are cut to whole pixels, since the odd and even tests below need integers: 101 pixels
	// at factor 0.5 count as 50.
	int64_t w = truncateToInt64(double(imageWidth) * s);
	int64_t h = truncateToInt64(double(imageHeight) * s);
	double vw = double(viewportWidth);
	// Fills all 16 elements; only 0, 5, 12 and 13 are replaced afterwards.
	ZelTransform_getMatrix(ZelTransform_makeIdentity(), out);
	// The viewport spans 2 units, so 100 pixels in a width of 400 give 0.5. The height below
	// follows from it by the image's aspect ratio.
	out[0] = float(2. * double(w) / vw);
	out[5] = out[0] * float(h) / float(w);
	// Both axes snap in width units: the viewport is 2 units wide and 2 * height / width high.
	out[12] = float(std::floor((translationX + 1) / 2 * vw) / vw * 2 - 1);
	// With a width of 400, a translation of 0.003 lies at pixel 200.6, is floored to 200 and
	// becomes 0.
	out[13] = float(std::floor((translationY + 1) / 2 * vw) / vw * 2 - 1);
	// A pixel is 2 / vw units wide, so this is half of one.
	double halfPixel = 1 / vw;
	auto nudge = [](float &element, double by) { element = float(double(element) + by); };
	// An image 101 pixels wide centred on pixel edge 200 would span 149.5 to 250.5; half a pixel
	// more gives 150 to 251. The test is against 0 because an odd negative number leaves -1.
	if (w % 2 != 0)
		nudge(out[12], halfPixel);
	if (h % 2 != 0)
		nudge(out[13], -halfPixel);
	// The snapped y counts from -1 in width units; the pixel grid counts from the bottom edge.
	if (viewportWidth % 2 != 0)
		nudge(out[13], halfPixel);
	// The viewport height matters only by being odd or even, as y is measured in width units.
	if (viewportHeight % 2 != 0)
		nudge(out[13], -halfPixel);
}

extern "C" ZelPoint4d ZelTransform_quaternionFromBasis(const ZelPoint3d *basis)
{
	const float b[] = {basis[0].x, basis[0].y, basis[0].z, basis[1].x, basis[1].y,
					   basis[1].z, basis[2].x, basis[2].y, basis[2].z};
	// The diagonal of a rotation matrix plus 1 is 4w², hence the root halved. The rotation must
	// stay short of a half turn, because the other components are divided by 4w.
	float w = float(std::sqrt(double(b[0] + 1 + b[4] + b[8])) / 2);
	float w4 = 4 * w;
	// These differences have the opposite sign to those in quaternionFromRotation: the same three
	// vectors passed here give the inverse rotation.
	return ZelPoint4d_make((b[7] - b[5]) / w4, (b[2] - b[6]) / w4, (b[3] - b[1]) / w4, w);
}

extern "C" ZelTransform ZelTransform_makeFromJson(json_object *js)
{
	// What is returned if no known key is found, which is how the string "identity" written by
	// ZelTransform_getJson reads back.
	ZelTransform t = ZelTransform_makeIdentity();
	ZelPoint3d target;
	// "target" wins over both rotation keys, and below the quaternion wins over the Euler angles.
	if (readPoint(js, "target", &target))
	{
		// This form has no scale.
		ZelPoint3d position = zero3, up = ZelPoint3d_make(0, 1, 0);
		// The results are ignored on purpose: a missing key leaves the default set above.
		readPoint(js, "translation", &position);
		readPoint(js, "upDirection", &up);
		return ZelTransform_makeFromTarget(position, target, up);
	}
	float q[4];
	ZelPoint3d angles;
	// The rotation forms start from scale 0: only "scale" gives them one.
	if (readArray(js, "quaternionRotation", q, 4))
		t = ZelTransform_makeQuaternion(zero3, ZelPoint4d_make(q[0], q[1], q[2], q[3]), zero3);
	else if (readPoint(js, "eulerRotation", &angles))
		t = ZelTransform_makeEuler(zero3, angles, zero3);
	// Set directly, as neither affects the stored rotation matrix. Without a rotation key, a
	// missing "scale" leaves the identity's 1.
	readPoint(js, "translation", &t.translation);
	readPoint(js, "scale", &t.scale);
	return t;
}

extern "C" json_object *ZelTransform_getJson(ZelTransform t)
{
	if (ZelTransform_isIdentity(t))
		return json_object_new_string("identity");
	json_object *js = json_object_new_object();
	// The object takes over each value added to it; the caller owns the object.
	json_object_object_add(js, "translation", pointJson(t.translation));
	switch (t.type)
	{
	case ZelTransformType_Quaternion:
	{
		const float q[] = {t.quaternion.x, t.quaternion.y, t.quaternion.z, t.quaternion.w};
		json_object_object_add(js, "quaternionRotation", arrayJson(q, 4));
		break;
	}
	case ZelTransformType_Targeted:
		json_object_object_add(js, "target", pointJson(t.target));
		json_object_object_add(js, "upDirection", pointJson(t.upDirection));
		// Returns before "scale" is added, since ZelTransform_makeFromJson reads none in this
		// form.
		return js;
	default:
		json_object_object_add(js, "eulerRotation", pointJson(t.euler));
		break;
	}
	json_object_object_add(js, "scale", pointJson(t.scale));
	return js;
}

extern "C" char *ZelTransform_getSummary(ZelTransform t)
{
	if (ZelTransform_isIdentity(t))
		return ZelText_format("identity transform (no change)");
	if (t.type == ZelTransformType_Targeted)
		return ZelText_format("position (%g, %g, %g)<br>target (%g, %g, %g)<br>up (%g, %g, %g)", t.translation.x,
							  t.translation.y, t.translation.z, t.target.x, t.target.y, t.target.z, t.upDirection.x,
							  t.upDirection.y, t.upDirection.z);
	char *rotation;
	if (t.type == ZelTransformType_Quaternion)
		rotation = ZelText_format("(%g, %g, %g, %g) quaternion", t.quaternion.x, t.quaternion.y, t.quaternion.z,
								  t.quaternion.w);
	else
	{
		// 180 / pi: the angles are stored in radians but shown in degrees, so 1.5708 reads as
		// about 90.
		const float degrees = 57.29578f;
		rotation = ZelText_format("(%g°, %g°, %g°) euler", t.euler.x * degrees, t.euler.y * degrees,
								  t.euler.z * degrees);
	}
	char *summary = ZelText_format("translation (%g, %g, %g)<br>rotation %s<br>scale (%g, %g, %g)", t.translation.x,
								   t.translation.y, t.translation.z, rotation, t.scale.x, t.scale.y, t.scale.z);
	// The rotation text has been copied into the summary by now; only the summary passes to the
	// caller.
	free(rotation);
	return summary;
}

ZEL_TYPE_STRING_MEMBERS(ZelTransform)
ZEL_TYPE_PLAIN_REFCOUNT(ZelTransform)
