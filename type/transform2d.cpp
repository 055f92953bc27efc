/* The 2D transform port type: identity tests, the JSON form (the string "identity" or an object of
 * translation, rotation and scale) and the summary, which shows the rotation in degrees. */
#include "type/transform2d.h"

#include "type/text.h"
#include "type/type.h"

#include <cmath>

// Fills, tests and prints plain transform values, which hold no heap memory and are passed by
// copy. Reading starts from the identity and overwrites the parts the JSON object holds, so the
// string "identity", NULL and an empty object all come out as the identity. Writing asks
// ZelTransform2d_isIdentity first, as the summary does, so a transform inside the tolerance is
// stored as "identity" and its tiny offsets are gone after a round trip.
ZEL_MODULE_DETAILS(ZelTransform2d,
	"{ \"title\" : \"2D Transform\", \"description\" : \"A 2D transformation (scale, rotation, translation).\", "
	"\"keywords\" : [ ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelPoint2d\", \"ZelReal\", \"ZelText\" ] }")

extern "C" ZelTransform2d ZelTransform2d_makeIdentity(void)
{
	return {{0, 0}, 0, {1, 1}};
}

extern "C" ZelTransform2d ZelTransform2d_make(ZelPoint2d translation, double rotation, ZelPoint2d scale)
{
	return {translation, rotation, scale};
}

extern "C" bool ZelTransform2d_isIdentity(ZelTransform2d transform)
{
	// The comparisons are strict and a NaN in any part fails them, so such a transform is not the
	// identity. The rotation is not reduced by full turns: 2π counts as a change.
	const double tolerance = 1e-5f;
	return fabs(transform.translation.x) < tolerance && fabs(transform.translation.y) < tolerance &&
		   fabs(transform.scale.x - 1.) < tolerance && fabs(transform.scale.y - 1.) < tolerance &&
		   fabs(transform.rotation) < tolerance;
}

// A point held as a two-element array; a missing element reads 0. Anything but an array is taken
// as absent and leaves the point as it was.
static void readPoint(json_object *js, const char *key, ZelPoint2d *point)
{
	json_object *array;
	if (!json_object_object_get_ex(js, key, &array) || !json_object_is_type(array, json_type_array))
		return;
	// json-c returns NULL for an index past the end and reads NULL as 0, so a scale of [2] becomes
	// (2, 0), not (2, 1).
	point->x = (float)json_object_get_double(json_object_array_get_idx(array, 0));
	point->y = (float)json_object_get_double(json_object_array_get_idx(array, 1));
}

extern "C" ZelTransform2d ZelTransform2d_makeFromJson(json_object *js)
{
	ZelTransform2d transform = ZelTransform2d_makeIdentity();
	json_object *rotation;
	if (json_object_object_get_ex(js, "rotation", &rotation))
		transform.rotation = json_object_get_double(rotation);
	readPoint(js, "translation", &transform.translation);
	readPoint(js, "scale", &transform.scale);
	return transform;
}

static json_object *pointJson(ZelPoint2d point)
{
	json_object *array = json_object_new_array_ext(2);
	// Widening the float exposes its rounding: a coordinate read as 0.1 is written as
	// 0.10000000149011612.
	json_object_array_add(array, ZelJson_newDouble(point.x));
	json_object_array_add(array, ZelJson_newDouble(point.y));
	return array;
}

extern "C" json_object *ZelTransform2d_getJson(ZelTransform2d transform)
{
	if (ZelTransform2d_isIdentity(transform))
		return json_object_new_string("identity");
	json_object *js = json_object_new_object();
	json_object_object_add(js, "translation", pointJson(transform.translation));
	json_object_object_add(js, "rotation", ZelJson_newDouble(transform.rotation));
	json_object_object_add(js, "scale", pointJson(transform.scale));
	return js;
}

extern "C" char *ZelTransform2d_getSummary(ZelTransform2d transform)
{
	if (ZelTransform2d_isIdentity(transform))
		return ZelText_format("identity transform (no change)");
	// %g keeps six significant digits, so a translation of 1234567 shows as 1.23457e+06.
	return ZelText_format("translation (%g, %g)<br>rotation %g°<br>scale (%g, %g)", transform.translation.x,
						  transform.translation.y, transform.rotation * 180 / M_PI, transform.scale.x,
						  transform.scale.y);
}

ZEL_TYPE_STRING_MEMBERS(ZelTransform2d)
ZEL_TYPE_PLAIN_REFCOUNT(ZelTransform2d)
