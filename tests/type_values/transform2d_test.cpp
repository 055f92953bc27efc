/* The 2D transform: the identity test and its tolerance, the JSON forms read and written, and the
 * summary with the rotation in degrees. */
#include "type/transform.h"
#include "type/transform2d.h"

#include "helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Compares each field exactly, with no tolerance, so a value off by one bit fails. A NaN would
// fail too, since NaN equals nothing, which is why the NaN case below goes through the identity
// test and not through here.
void expectTransform(ZelTransform2d expected, ZelTransform2d actual, const char *what)
{
	EXPECT_EQ(expected.translation.x, actual.translation.x) << what;
	EXPECT_EQ(expected.translation.y, actual.translation.y) << what;
	EXPECT_EQ(expected.rotation, actual.rotation) << what;
	EXPECT_EQ(expected.scale.x, actual.scale.x) << what;
	EXPECT_EQ(expected.scale.y, actual.scale.y) << what;
}

// The translation and scale are floats while the rotation is a double, and the JSON cases depend
// on that difference: 0.1f is written as 0.10000000149011612, whereas M_PI keeps the digits of a
// double.
ZelTransform2d make(float tx, float ty, double rotation, float sx, float sy)
{
	return ZelTransform2d_make({tx, ty}, rotation, {sx, sy});
}
} // namespace

TEST(Transform2d, Identity)
{
	ZelTransform2d identity = ZelTransform2d_makeIdentity();
	expectTransform(make(0, 0, 0, 1, 1), identity, "identity");
	EXPECT_TRUE(ZelTransform2d_isIdentity(identity));
	struct Case
	{
		// The cases close in on the tolerance from both sides: a translation or rotation off by
		// 0.000009 still counts as identity, one off by 0.00002 does not. Scale is measured from
		// 1, so 0.999991 passes and 0.9999 fails. NaN must give false, which a check of the form
		// "differs by more than the tolerance" would miss, because comparisons with NaN are false.
		ZelTransform2d transform;
		bool isIdentity;
	} cases[] = {
		{make(0, 0, 0.000001, 1, 1), true},
		{make(0.000009f, -0.000009f, -0.000009, 1.000009f, 0.999991f), true},
		{make(0.00002f, 0, 0, 1, 1), false},
		{make(0, 0, 0.00002, 1, 1), false},
		{make(0, 0, 0, 1, 0.9999f), false},
		{make(0, 0, NAN, 1, 1), false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.isIdentity, ZelTransform2d_isIdentity(c.transform)) << c.transform.rotation;
}

TEST(Transform2d, JsonText)
{
	struct Written
	{
		// The short form is chosen by the tolerant identity test, so a rotation of 0.000001 is
		// written as "identity" and lost.
		ZelTransform2d transform;
		const char *json;
	} written[] = {
		{ZelTransform2d_makeIdentity(), "\"identity\""},
		{make(0, 0, 0.000001, 1, 1), "\"identity\""},
		{make(1, 2, 0.5, 1, 1), "{\"translation\":[1,2],\"rotation\":0.5,\"scale\":[1,1]}"},
		// Single-precision points widen exactly; tiny values are written as they are.
		{make(0.1f, -3, M_PI, 2, 1e-7f),
		 "{\"translation\":[0.10000000149011612,-3],\"rotation\":3.1415926535897931,\"scale\":[2,"
		 "1.0000000116860974e-07]}"},
	};
	for (const Written &w : written)
	{
		EXPECT_EQ(w.json, take(ZelTransform2d_getString(w.transform)));
		// Only transforms written in full are read back. The near-identity case would return with
		// rotation 0 instead of 0.000001 and fail the exact comparison.
		if (!ZelTransform2d_isIdentity(w.transform))
			expectTransform(w.transform, ZelTransform2d_makeFromString(w.json), w.json);
	}

	struct Read
	{
		// An absent or unusable key takes its identity value, 0 for translation and rotation and 1
		// for scale. An array that is present but short is different: its missing element reads 0.
		// Elements past the second are ignored, so [2,3,4] gives (2, 3).
		const char *json;
		ZelTransform2d expected;
	} read[] = {
		{"{\"rotation\":1}", make(0, 0, 1, 1, 1)},
		{"{\"translation\":[5]}", make(5, 0, 0, 1, 1)}, // a missing element reads 0
		{"{\"scale\":[2,3,4]}", make(0, 0, 0, 2, 3)},
		{"{\"scale\":[\"2\",true]}", make(0, 0, 0, 2, 1)}, // the JSON library's number conversion
		{"{\"translation\":\"1, 2\",\"scale\":7}", make(0, 0, 0, 1, 1)}, // not an array: absent
		{"{\"rotation\":\"0.25\"}", make(0, 0, 0.25, 1, 1)},
		{"\"identity\"", ZelTransform2d_makeIdentity()},
		{"null", ZelTransform2d_makeIdentity()},
		{"[1,2]", ZelTransform2d_makeIdentity()},
		{"not json", ZelTransform2d_makeIdentity()},
	};
	for (const Read &r : read)
		expectTransform(r.expected, ZelTransform2d_makeFromString(r.json), r.json);
	expectTransform(ZelTransform2d_makeIdentity(), ZelTransform2d_makeFromString(nullptr), "NULL");
}

TEST(Transform2d, Summary)
{
	EXPECT_EQ("identity transform (no change)", take(ZelTransform2d_getSummary(ZelTransform2d_makeIdentity())));
	// Once anything differs from identity all three parts are listed, even the zero translation
	// here. M_PI / 2 * 180 / M_PI gives 90, printed without decimals.
	EXPECT_EQ("translation (0, 0)<br>rotation 90°<br>scale (2, 2)",
			  take(ZelTransform2d_getSummary(make(0, 0, M_PI / 2, 2, 2))));
	EXPECT_EQ("translation (1.5, -2)<br>rotation -45°<br>scale (1, 0.5)",
			  take(ZelTransform2d_getSummary(make(1.5f, -2, -M_PI / 4, 1, 0.5f))));
}

// A 2D transform reaches the GPU as the 4x4 matrix of its 3D form: scale first, then rotate about
// z, then translate, in column-major order.
TEST(Transform2d, Matrices)
{
	struct Case
	{
		// In the second case the x axis is scaled to (2, 0) and turned to (0, 2), which fills
		// elements 0 and 1. The y axis goes from (0, 3) to (-3, 0) in elements 4 and 5, and the
		// translation lands in elements 12 and 13.
		ZelTransform2d transform;
		float matrix[16];
	} cases[] = {
		{ZelTransform2d_makeIdentity(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
		{make(1, 2, M_PI / 2, 2, 3), {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 1, 0, 1, 2, 0, 1}},
		{make(-1, 0.5f, M_PI, 1, 1), {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, -1, 0.5f, 0, 1}},
		{make(0, 0, 0, 4, 0.5f), {4, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
	};
	for (const Case &c : cases)
	{
		float matrix[16];
		ZelTransform_getMatrix(ZelTransform_makeFrom2d(c.transform), matrix);
		// A tolerance is needed because the cosine of the nearest double to a quarter turn is tiny
		// but not 0.
		for (int i = 0; i < 16; ++i)
			EXPECT_NEAR(c.matrix[i], matrix[i], 1e-6) << "rotation " << c.transform.rotation << " element " << i;

		ZelTransform2d back = ZelTransform_get2d(ZelTransform_makeFrom2d(c.transform));
		EXPECT_NEAR(c.transform.translation.x, back.translation.x, 1e-6);
		EXPECT_NEAR(c.transform.translation.y, back.translation.y, 1e-6);
		// Angles are compared modulo a full turn, as M_PI may come back as -M_PI. std::remainder
		// rounds to the nearest multiple, so a difference just below 2 * M_PI also ends up near 0.
		EXPECT_NEAR(std::remainder(c.transform.rotation - back.rotation, 2 * M_PI), 0, 1e-6);
		EXPECT_NEAR(c.transform.scale.x, back.scale.x, 1e-6);
		EXPECT_NEAR(c.transform.scale.y, back.scale.y, 1e-6);
	}

	// The point (1, 1) scaled by (2, 3), turned a quarter counter-clockwise and moved by (1, 2).
	float m[16];
	ZelTransform_getMatrix(ZelTransform_makeFrom2d(make(1, 2, M_PI / 2, 2, 3)), m);
	// With z = 0 and w = 1, the sum of elements 0, 4 and 12 is the new x: 0 - 3 + 1 = -2. The next
	// line does the same for y: 2 + 0 + 2 = 4.
	EXPECT_NEAR(-2, m[0] + m[4] + m[12], 1e-6);
	EXPECT_NEAR(4, m[1] + m[5] + m[13], 1e-6);
}

TEST(Transform2d, ModuleDetails)
{
	json_object *details = json_tokener_parse(ZelTransform2d__moduleDetails);
	ASSERT_NE(nullptr, details);
	json_object *title;
	// The title is borrowed from details, so it is compared before the put below and not released
	// itself.
	ASSERT_TRUE(json_object_object_get_ex(details, "title", &title));
	EXPECT_STREQ("2D Transform", json_object_get_string(title));
	json_object_put(details);
}
