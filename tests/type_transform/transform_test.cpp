/* The 3D transform value: exact JSON texts of each rotation form (and the forms the JSON reader
 * pins: targets that print as identity, rotations without "scale"), summaries, identity tests,
 * quaternions and Euler angles in and out, directions, and the 2D round trip. */
#include "type/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
const ZelPoint3d zero = {0, 0, 0};
const ZelPoint3d one = {1, 1, 1};

std::string take(char *text)
{
	std::string s = text ? text : "(null)";
	free(text);
	return s;
}

std::string json(ZelTransform t)
{
	return take(ZelTransform_getString(t));
}

std::string summary(ZelTransform t)
{
	return take(ZelTransform_getSummary(t));
}

void expectRotation(const ZelTransform &t, const float (&expected)[9], float tolerance = 1e-6f)
{
	for (int i = 0; i < 9; ++i)
		EXPECT_NEAR(t.rotation[i], expected[i], tolerance) << "rotation element " << i;
}

void expectPoint(ZelPoint3d p, float x, float y, float z, float tolerance = 1e-6f)
{
	EXPECT_NEAR(p.x, x, tolerance);
	EXPECT_NEAR(p.y, y, tolerance);
	EXPECT_NEAR(p.z, z, tolerance);
}

void expectQuaternion(ZelPoint4d q, float x, float y, float z, float w, float tolerance = 1e-6f)
{
	EXPECT_NEAR(q.x, x, tolerance);
	EXPECT_NEAR(q.y, y, tolerance);
	EXPECT_NEAR(q.z, z, tolerance);
	EXPECT_NEAR(q.w, w, tolerance);
}

const float identityRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
} // namespace

TEST(TransformLayout, FieldsInTheirOrder)
{
	// Records that embed a transform, and code written against the field order, rely on this.
	EXPECT_EQ(offsetof(ZelTransform, translation), 0u);
	EXPECT_EQ(offsetof(ZelTransform, rotation), 12u);
	EXPECT_EQ(offsetof(ZelTransform, scale), 48u);
	EXPECT_EQ(offsetof(ZelTransform, type), 60u);
	EXPECT_EQ(offsetof(ZelTransform, euler), 64u);
	EXPECT_EQ(offsetof(ZelTransform, quaternion), 64u);
	EXPECT_EQ(offsetof(ZelTransform, target), 64u);
	EXPECT_EQ(offsetof(ZelTransform, upDirection), 76u);
	EXPECT_EQ(sizeof(ZelTransform), 88u);
}

TEST(TransformJson, ExactTexts)
{
	struct Case
	{
		ZelTransform transform;
		const char *text;
	};
	const Case cases[] = {
		{ZelTransform_makeIdentity(), "\"identity\""},
		{ZelTransform_makeEuler({1, 2, 3}, zero, one),
		 "{\"translation\":[1,2,3],\"eulerRotation\":[0,0,0],\"scale\":[1,1,1]}"},
		// Floats are written as the doubles they are; magnitudes below single epsilon as 0.
		{ZelTransform_makeEuler({0.1f, 1e-8f, -1e-7f}, {0, 0.5f, 0}, {2, 1, 1}),
		 "{\"translation\":[0.10000000149011612,0,0],\"eulerRotation\":[0,0.5,0],\"scale\":[2,1,1]}"},
		{ZelTransform_makeQuaternion({0, 0, 5}, {0, 0, 0, 2}, one),
		 "{\"translation\":[0,0,5],\"quaternionRotation\":[0,0,0,1],\"scale\":[1,1,1]}"},
		{ZelTransform_makeFromTarget({0, 0, 0}, {0, 0, -1}, {0, 1, 0}),
		 "{\"translation\":[0,0,0],\"target\":[0,0,-1],\"upDirection\":[0,1,0]}"},
		{ZelTransform_makeEuler(zero, zero, {1, 1, NAN}),
		 "{\"translation\":[0,0,0],\"eulerRotation\":[0,0,0],\"scale\":[1,1,NaN]}"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(json(c.transform), c.text);
}

TEST(TransformJson, ReadingTheForms)
{
	// Not an object, or not JSON: the identity.
	for (const char *text : {"\"identity\"", "null", "not json", "[1,2,3]", "{}"})
	{
		SCOPED_TRACE(text);
		ZelTransform t = ZelTransform_makeFromString(text);
		EXPECT_TRUE(ZelTransform_isIdentity(t));
		EXPECT_EQ(t.type, ZelTransformType_Euler);
		expectPoint(t.scale, 1, 1, 1, 0);
		expectRotation(t, identityRotation, 0);
	}

	// A rotation form without "scale" keeps the scale it starts from, 0; a translation alone keeps 1.
	ZelTransform euler = ZelTransform_makeFromString("{\"eulerRotation\":[0,0,1.5707963]}");
	EXPECT_EQ(euler.type, ZelTransformType_Euler);
	expectPoint(euler.scale, 0, 0, 0, 0);
	expectRotation(euler, {0, 1, 0, -1, 0, 0, 0, 0, 1});
	ZelTransform quaternion = ZelTransform_makeFromString("{\"quaternionRotation\":[0,0,0,3]}");
	EXPECT_EQ(quaternion.type, ZelTransformType_Quaternion);
	expectPoint(quaternion.scale, 0, 0, 0, 0);
	expectQuaternion(quaternion.quaternion, 0, 0, 0, 1, 0);
	expectPoint(ZelTransform_makeFromString("{\"translation\":[1,0,0]}").scale, 1, 1, 1, 0);
	ZelTransform full = ZelTransform_makeFromString(
		"{\"translation\":[1,\"2\",true],\"eulerRotation\":[0.5],\"scale\":[3,4,5,6]}");
	expectPoint(full.translation, 1, 2, 1, 0);
	expectPoint(full.euler, 0.5f, 0, 0, 0);
	expectPoint(full.scale, 3, 4, 5, 0);
	// A quaternion wins over Euler angles; a value that is not an array counts as absent.
	EXPECT_EQ(ZelTransform_makeFromString("{\"eulerRotation\":[1,0,0],\"quaternionRotation\":[0,0,0,1]}").type,
			  ZelTransformType_Quaternion);
	EXPECT_EQ(ZelTransform_makeFromString("{\"eulerRotation\":[1,0,0],\"quaternionRotation\":7}").type,
			  ZelTransformType_Euler);
	EXPECT_TRUE(ZelTransform_isIdentity(ZelTransform_makeFromString("{\"translation\":\"far\",\"scale\":{}}")));

	// The targeted form: translation 0, up (0, 1, 0), no scale, and it prints back without one.
	ZelTransform target = ZelTransform_makeFromString("{\"target\":[0,0,-1],\"scale\":[9,9,9]}");
	EXPECT_EQ(target.type, ZelTransformType_Targeted);
	expectPoint(target.translation, 0, 0, 0, 0);
	expectPoint(target.upDirection, 0, 1, 0, 0);
	expectPoint(target.scale, 1, 1, 1, 0);
	expectRotation(target, identityRotation, 0);
	EXPECT_EQ(json(target), "{\"translation\":[0,0,0],\"target\":[0,0,-1],\"upDirection\":[0,1,0]}");

	// A target of (1, 0, 0) counts as the identity, so it prints as one, although its rotation is
	// a quarter turn about y.
	ZelTransform side = ZelTransform_makeFromString("{\"target\":[1,0,0]}");
	expectRotation(side, {0, 0, 1, 0, 1, 0, -1, 0, 0});
	EXPECT_EQ(json(side), "\"identity\"");
}

TEST(TransformJson, RoundTripsEachForm)
{
	const ZelTransform transforms[] = {
		ZelTransform_makeEuler({1, -2, 3.5f}, {0.3f, -0.2f, 0.1f}, {2, 2, 0.5f}),
		ZelTransform_makeQuaternion({0, 1, 0}, {0.1f, 0.2f, 0.3f, 0.9f}, {1, 3, 1}),
		ZelTransform_makeFromTarget({0, 0, 5}, {1, 2, 0}, {0, 0, 1}),
	};
	for (const ZelTransform &t : transforms)
	{
		std::string text = json(t);
		SCOPED_TRACE(text);
		ZelTransform back = ZelTransform_makeFromString(text.c_str());
		EXPECT_EQ(back.type, t.type);
		expectPoint(back.translation, t.translation.x, t.translation.y, t.translation.z, 0);
		expectPoint(back.scale, t.scale.x, t.scale.y, t.scale.z, 0);
		// A quaternion read back is normalised again, which may move its last bits.
		if (t.type == ZelTransformType_Quaternion)
			expectQuaternion(back.quaternion, t.quaternion.x, t.quaternion.y, t.quaternion.z, t.quaternion.w, 1e-7f);
		else
			EXPECT_EQ(json(back), text);
		expectRotation(back, t.rotation);
	}
}

TEST(TransformSummary, EachForm)
{
	EXPECT_EQ(summary(ZelTransform_makeIdentity()), "identity transform (no change)");
	EXPECT_EQ(summary(ZelTransform_makeEuler({0, 0, 1}, {0, 0, 3.1415927f}, one)),
			  "translation (0, 0, 1)<br>rotation (0°, 0°, 180°) euler<br>scale (1, 1, 1)");
	EXPECT_EQ(summary(ZelTransform_makeQuaternion({1, 2, 3}, {0, 0, 1, 1}, {2, 2, 2})),
			  "translation (1, 2, 3)<br>rotation (0, 0, 0.707107, 0.707107) quaternion<br>scale (2, 2, 2)");
	EXPECT_EQ(summary(ZelTransform_makeFromTarget({0, 0, 5}, {0, 0, 0}, {0, 1, 0})),
			  "position (0, 0, 5)<br>target (0, 0, 0)<br>up (0, 1, 0)");
}

TEST(TransformIdentity, WithinTolerancePerForm)
{
	struct Case
	{
		ZelTransform transform;
		bool identity;
	};
	const Case cases[] = {
		{ZelTransform_makeEuler({9e-6f, 0, 0}, zero, {1.000009f, 1, 1}), true},
		{ZelTransform_makeEuler({1e-5f, 0, 0}, zero, one), false},
		{ZelTransform_makeEuler(zero, zero, {1, 1, 1.00002f}), false},
		{ZelTransform_makeEuler(zero, {0, 0, 2e-5f}, one), false},
		{ZelTransform_makeQuaternion(zero, {0, 0, 0, 1}, one), true},
		{ZelTransform_makeQuaternion(zero, {0, 0, 0, -1}, one), true},
		{ZelTransform_makeQuaternion(zero, {0, 0, 0.001f, 1}, one), false},
		// Only a targeted transform's target counts, not its up direction.
		{ZelTransform_makeFromTarget(zero, {1, 0, 0}, {0, 0, 1}), true},
		{ZelTransform_makeFromTarget(zero, {0, 0, -1}, {0, 1, 0}), false},
	};
	for (size_t i = 0; i < std::size(cases); ++i)
		EXPECT_EQ(ZelTransform_isIdentity(cases[i].transform), cases[i].identity) << "case " << i;
	ZelTransform unknown = ZelTransform_makeIdentity();
	unknown.type = 7;
	EXPECT_FALSE(ZelTransform_isIdentity(unknown));
}

TEST(TransformQuaternion, FromMatricesAndBack)
{
	float m[16];
	// 30° about x and -30°: the signs come from the off-diagonal elements.
	ZelTransform_getMatrix(ZelTransform_makeEuler(zero, {0.5235988f, 0, 0}, one), m);
	ZelTransform fromMatrix = ZelTransform_makeFromMatrix4x4(m);
	EXPECT_EQ(fromMatrix.type, ZelTransformType_Quaternion);
	expectQuaternion(fromMatrix.quaternion, 0.258819f, 0, 0, 0.965926f);
	ZelTransform_getMatrix(ZelTransform_makeEuler(zero, {-0.5235988f, 0, 0}, one), m);
	expectQuaternion(ZelTransform_makeFromMatrix4x4(m).quaternion, -0.258819f, 0, 0, 0.965926f);

	// The sign bit is copied: a difference of -0 gives -0.
	float negativeZero[16] = {1, 0, 0, 0, 0, 1, -0.f, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	ZelPoint4d q = ZelTransform_makeFromMatrix4x4(negativeZero).quaternion;
	EXPECT_TRUE(std::signbit(q.x));
	EXPECT_FALSE(std::signbit(q.y));
	EXPECT_EQ(q.w, 1);

	// Normalised on the way in; its rotation matrix is that of the unit quaternion.
	ZelTransform quarterTurn = ZelTransform_makeQuaternion(zero, {0, 0, 3, 3}, one);
	expectQuaternion(quarterTurn.quaternion, 0, 0, 0.70710678f, 0.70710678f);
	expectRotation(quarterTurn, {0, 1, 0, -1, 0, 0, 0, 0, 1});

	// Scale and translation come out of the matrix, the rotation without the scale.
	ZelTransform_getMatrix(ZelTransform_makeQuaternion({4, 5, 6}, {0, 0, 1, 1}, {2, 3, 4}), m);
	ZelTransform back = ZelTransform_makeFromMatrix4x4(m);
	expectPoint(back.translation, 4, 5, 6, 0);
	expectPoint(back.scale, 2, 3, 4, 1e-6f);
	expectRotation(back, quarterTurn.rotation);
	expectQuaternion(back.quaternion, 0, 0, 0.70710678f, 0.70710678f);
}

TEST(TransformQuaternion, OfEulerAndTargetedTransformsIsTheirRotation)
{
	ZelTransform euler = ZelTransform_makeEuler({1, 2, 3}, {0.3f, 0.2f, 0.1f}, one);
	ZelTransform rebuilt = ZelTransform_makeQuaternion(zero, ZelTransform_getQuaternion(euler), one);
	expectRotation(rebuilt, euler.rotation);
	expectQuaternion(ZelTransform_getQuaternion(ZelTransform_makeEuler(zero, {0.5235988f, 0, 0}, one)), 0.258819f, 0,
					 0, 0.965926f);
	ZelTransform targeted = ZelTransform_makeFromTarget({0, 0, 5}, {1, 2, 0}, {0, 1, 0});
	expectRotation(ZelTransform_makeQuaternion(zero, ZelTransform_getQuaternion(targeted), one), targeted.rotation);

	// From the rows of a rotation matrix: a quarter turn about z.
	const ZelPoint3d rows[] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
	expectQuaternion(ZelTransform_quaternionFromBasis(rows), 0, 0, 0.70710678f, 0.70710678f);
	const ZelPoint3d identityRows[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
	expectQuaternion(ZelTransform_quaternionFromBasis(identityRows), 0, 0, 0, 1, 0);
}

TEST(TransformEuler, AnglesFromRotationMatrices)
{
	float m[16];
	ZelTransform_getMatrix(ZelTransform_makeEuler(zero, {0.1f, 0.2f, 0.3f}, one), m);
	expectPoint(ZelTransform_getEuler(ZelTransform_makeFromMatrix4x4(m)), 0.1f, 0.2f, 0.3f);
	ZelTransform_getMatrix(ZelTransform_makeEuler(zero, {0, 0, float(M_PI / 2)}, one), m);
	expectPoint(ZelTransform_getEuler(ZelTransform_makeFromMatrix4x4(m)), 0, 0, float(M_PI / 2));
	// Near gimbal lock (a quarter turn about y) z is 0 and x carries the rest.
	ZelTransform locked = ZelTransform_makeFromTarget(zero, {1, 0, 0}, {0, 1, 0});
	ZelPoint3d angles = ZelTransform_getEuler(locked);
	EXPECT_EQ(angles.z, 0);
	expectRotation(ZelTransform_makeEuler(zero, angles, one), locked.rotation);
	// Euler transforms give their stored angles.
	expectPoint(ZelTransform_getEuler(ZelTransform_makeEuler(zero, {4, 5, 6}, one)), 4, 5, 6, 0);
}

TEST(TransformDirection, WhereTheXAxisPoints)
{
	expectPoint(ZelTransform_getDirection(ZelTransform_makeEuler({5, 5, 5}, {0, 0, float(M_PI / 2)}, {3, 3, 3})), 0, 1, 0);
	expectPoint(ZelTransform_getDirection(ZelTransform_makeQuaternion(zero, {0, 1, 0, 1}, one)), 0, 0, -1);
	ZelTransform targeted = ZelTransform_makeFromTarget({0, 0, 5}, {1, 2, 0}, {0, 1, 0});
	expectPoint(ZelTransform_getDirection(targeted), targeted.rotation[0], targeted.rotation[1], targeted.rotation[2], 0);
}

TEST(Transform2d, ThroughThreeDimensionsAndBack)
{
	ZelTransform2d flat = ZelTransform2d_make({1, 2}, 0.5, {3, 4});
	ZelTransform t = ZelTransform_makeFrom2d(flat);
	expectPoint(t.translation, 1, 2, 0, 0);
	expectPoint(t.scale, 3, 4, 1, 0);
	expectPoint(t.euler, 0, 0, 0.5f, 0);
	ZelTransform2d back = ZelTransform_get2d(t);
	EXPECT_EQ(back.translation.x, 1);
	EXPECT_EQ(back.translation.y, 2);
	EXPECT_EQ(back.rotation, 0.5);
	EXPECT_EQ(back.scale.x, 3);
	EXPECT_EQ(back.scale.y, 4);
	// A transform of another rotation type gives its z angle from the matrix.
	float m[16];
	ZelTransform_getMatrix(t, m);
	EXPECT_NEAR(ZelTransform_get2d(ZelTransform_makeFromMatrix4x4(m)).rotation, 0.5, 1e-6);
}
