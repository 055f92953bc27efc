/* The 3D transform port type (scale, then rotation, then translation; the rotation given as Euler
 * angles, a quaternion or a target to look at) and the 4x4 matrix operations the graphics share.
 * Matrices are 16 floats in column-major order (element 4c + r is row r of column c). */
#ifndef ZEL_TYPE_TRANSFORM_H
#define ZEL_TYPE_TRANSFORM_H

#include "type/point.h"
#include "type/transform2d.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Which rotation source of a ZelTransform is valid. */
typedef uint32_t ZelTransformType;
enum
{
	ZelTransformType_Euler = 0,
	ZelTransformType_Quaternion = 1,
	ZelTransformType_Targeted = 2,
};

/* Field order is relied on by records that embed a transform. The rotation matrix is always valid
 * and consistent with the source that `type` names; the sources share six floats. */
typedef struct
{
	ZelPoint3d translation;
	float rotation[9]; /* column by column: images of the x, y and z axes */
	ZelPoint3d scale;
	ZelTransformType type;
	union
	{
		ZelPoint3d euler;      /* radians about x, y, z */
		ZelPoint4d quaternion; /* unit (x, y, z, w) */
		struct
		{
			ZelPoint3d target;
			ZelPoint3d upDirection;
		};
	};
} ZelTransform;

ZelTransform ZelTransform_makeIdentity(void);
/* rotation in radians: about x first, then y, then z. */
ZelTransform ZelTransform_makeEuler(ZelPoint3d translation, ZelPoint3d rotation, ZelPoint3d scale);
/* The quaternion is normalised first. */
ZelTransform ZelTransform_makeQuaternion(ZelPoint3d translation, ZelPoint4d rotation, ZelPoint3d scale);
/* Looks from position towards target (its -z axis points at the target), scale 1. */
ZelTransform ZelTransform_makeFromTarget(ZelPoint3d position, ZelPoint3d target, ZelPoint3d upDirection);
/* From a translate-rotate-scale matrix; type quaternion. */
ZelTransform ZelTransform_makeFromMatrix4x4(const float *matrix);
ZelTransform ZelTransform_makeFrom2d(ZelTransform2d transform2d);
/* Applies a, then b. */
ZelTransform ZelTransform_composite(ZelTransform a, ZelTransform b);

void ZelTransform_getMatrix(ZelTransform transform, float *outMatrix);
ZelTransform2d ZelTransform_get2d(ZelTransform transform);
ZelPoint3d ZelTransform_getEuler(ZelTransform transform);
/* For Euler and targeted transforms, the quaternion of the rotation matrix. */
ZelPoint4d ZelTransform_getQuaternion(ZelTransform transform);
/* Where the rotation points the x axis. */
ZelPoint3d ZelTransform_getDirection(ZelTransform transform);
bool ZelTransform_isIdentity(ZelTransform transform);

/* out is the matrix that applies a first and then b (b·a); out may be a or b. */
void ZelTransform_multiplyMatrices4x4(const float *a, const float *b, float *out);
void ZelTransform_copyMatrix4x4(const float *source, float *destination);
/* The inverse of a translate-rotate-scale matrix; out may be matrix. */
void ZelTransform_invertMatrix4x4(const float *matrix, float *out);
/* No perspective divide: the fourth row is ignored. */
ZelPoint3d ZelTransform_transformPoint(const float *matrix, ZelPoint3d point);
/* The axis-aligned bounds of the transformed corners. */
ZelRectangle ZelTransform_transformRectangle(const float *matrix, ZelRectangle rectangle);
/* The matrix that shows the unit square as an image at its pixel size, snapped to pixel boundaries. */
void ZelTransform_getBillboardMatrix(int64_t imageWidth, int64_t imageHeight, double imageScaleFactor,
									 bool preservePhysicalSize, double translationX, double translationY,
									 int64_t viewportWidth, int64_t viewportHeight, double backingScaleFactor,
									 float *outMatrix);
/* basis holds the rows of a rotation matrix. */
ZelPoint4d ZelTransform_quaternionFromBasis(const ZelPoint3d *basis);

/* Type interface. JSON: the string "identity", or an object of "translation", one rotation form and
 * (except for targeted transforms) "scale". */
ZelTransform ZelTransform_makeFromJson(json_object *js);
json_object *ZelTransform_getJson(ZelTransform transform);
char *ZelTransform_getSummary(ZelTransform transform);
ZelTransform ZelTransform_makeFromString(const char *jsonText);
char *ZelTransform_getString(ZelTransform transform);
void ZelTransform_retain(ZelTransform transform);
void ZelTransform_release(ZelTransform transform);

extern char *ZelTransform__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
