/* The 2D transform port type: scale first, then a counter-clockwise rotation in radians, then a
 * translation. It becomes a 3D transform through the 3D transform module. */
#ifndef ZEL_TYPE_TRANSFORM2D_H
#define ZEL_TYPE_TRANSFORM2D_H

#include "type/point.h"

#include <json-c/json.h>
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The rotation is double precision while the points are single precision. */
typedef struct
{
	ZelPoint2d translation;
	double rotation;
	ZelPoint2d scale;
} ZelTransform2d;

ZelTransform2d ZelTransform2d_makeIdentity(void);
ZelTransform2d ZelTransform2d_make(ZelPoint2d translation, double rotation, ZelPoint2d scale);
/* Every part within 1e-5 of the identity's. */
bool ZelTransform2d_isIdentity(ZelTransform2d transform);

ZelTransform2d ZelTransform2d_makeFromJson(json_object *js);
/* The JSON string "identity", or {"translation":[x,y],"rotation":r,"scale":[x,y]}. */
json_object *ZelTransform2d_getJson(ZelTransform2d transform);
char *ZelTransform2d_getSummary(ZelTransform2d transform);
ZelTransform2d ZelTransform2d_makeFromString(const char *jsonText);
char *ZelTransform2d_getString(ZelTransform2d transform);
void ZelTransform2d_retain(ZelTransform2d transform);
void ZelTransform2d_release(ZelTransform2d transform);

extern char *ZelTransform2d__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
