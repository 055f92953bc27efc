/* The matrix operations the graphics share: the matrix of a transform, the order of products,
 * inverses that undo their matrix, points and rectangles through matrices, composites, and the
 * billboard matrix that shows an image at its pixel size on the pixel grid. */
#include "type/transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const ZelPoint3d zero = {0, 0, 0};
const ZelPoint3d one = {1, 1, 1};

void expectPoint(ZelPoint3d p, float x, float y, float z, float tolerance = 1e-6f)
{
	EXPECT_NEAR(p.x, x, tolerance);
	EXPECT_NEAR(p.y, y, tolerance);
	EXPECT_NEAR(p.z, z, tolerance);
}

void matrixOf(ZelTransform t, float *m)
{
	ZelTransform_getMatrix(t, m);
}
} // namespace

TEST(TransformMatrix, ColumnsCarryScaleAndTranslation)
{
	float m[16];
	matrixOf(ZelTransform_makeEuler({7, 8, 9}, zero, {2, 3, 4}), m);
	const float expected[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 7, 8, 9, 1};
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(m[i], expected[i]) << "element " << i;

	// A rotation's columns are the images of the axes, times that axis's scale.
	ZelTransform turned = ZelTransform_makeEuler(zero, {0, 0, float(M_PI / 2)}, {2, 3, 1});
	matrixOf(turned, m);
	for (int c = 0; c < 3; ++c)
		for (int r = 0; r < 3; ++r)
			EXPECT_EQ(m[c * 4 + r], turned.rotation[c * 3 + r] * (c == 0 ? 2.f : c == 1 ? 3.f : 1.f));
	expectPoint(ZelTransform_transformPoint(m, {1, 0, 0}), 0, 2, 0);
}

TEST(TransformMatrix, ProductAppliesTheFirstThenTheSecond)
{
	float move[16], turn[16], moveThenTurn[16], turnThenMove[16];
	matrixOf(ZelTransform_makeEuler({1, 0, 0}, zero, one), move);
	matrixOf(ZelTransform_makeEuler(zero, {0, 0, float(M_PI / 2)}, one), turn);
	ZelTransform_multiplyMatrices4x4(move, turn, moveThenTurn);
	ZelTransform_multiplyMatrices4x4(turn, move, turnThenMove);
	expectPoint(ZelTransform_transformPoint(moveThenTurn, zero), 0, 1, 0);
	expectPoint(ZelTransform_transformPoint(turnThenMove, zero), 1, 0, 0);

	// In general: transforming by the product is transforming by a, then by b.
	float a[16], b[16], ab[16];
	matrixOf(ZelTransform_makeEuler({1, 2, 3}, {0.3f, -0.7f, 1.1f}, {2, 0.5f, 3}), a);
	matrixOf(ZelTransform_makeQuaternion({-4, 0, 2}, {0.2f, 0.4f, -0.1f, 0.9f}, {1, 2, 1}), b);
	ZelTransform_multiplyMatrices4x4(a, b, ab);
	for (ZelPoint3d p : {ZelPoint3d{0, 0, 0}, ZelPoint3d{1, -2, 0.5f}, ZelPoint3d{10, 3, -7}})
	{
		ZelPoint3d viaBoth = ZelTransform_transformPoint(b, ZelTransform_transformPoint(a, p));
		expectPoint(ZelTransform_transformPoint(ab, p), viaBoth.x, viaBoth.y, viaBoth.z, 1e-4f);
	}

	// Elements as column-major sums in single precision; the output may be either input.
	float c[16], d[16];
	for (int i = 0; i < 16; ++i)
	{
		c[i] = float(i + 1);
		d[i] = float(16 - i) / 4;
	}
	float product[16];
	ZelTransform_multiplyMatrices4x4(c, d, product);
	for (int col = 0; col < 4; ++col)
		for (int row = 0; row < 4; ++row)
		{
			float sum = 0;
			for (int k = 0; k < 4; ++k)
				sum += c[col * 4 + k] * d[k * 4 + row];
			EXPECT_EQ(product[col * 4 + row], sum);
		}
	ZelTransform_multiplyMatrices4x4(c, d, c);
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(c[i], product[i]);
	float copy[16];
	ZelTransform_copyMatrix4x4(product, copy);
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(copy[i], product[i]);
}

TEST(TransformMatrix, InverseTimesMatrixIsNearTheIdentity)
{
	const ZelTransform transforms[] = {
		ZelTransform_makeEuler({1, 2, 3}, {0.3f, 0.2f, 0.1f}, {2, 2, 0.5f}),
		ZelTransform_makeQuaternion({-5, 0.25f, 8}, {0.5f, -0.1f, 0.3f, 0.8f}, {0.1f, 4, 1}),
		ZelTransform_makeFromTarget({3, 1, 4}, {0, 0, 0}, {0, 1, 0}),
	};
	for (const ZelTransform &t : transforms)
	{
		float m[16], inverse[16], product[16];
		matrixOf(t, m);
		ZelTransform_invertMatrix4x4(m, inverse);
		for (const float *first : {(const float *)m, (const float *)inverse})
		{
			ZelTransform_multiplyMatrices4x4(first, first == m ? inverse : m, product);
			// The translation column sums products as large as translation times scale.
			for (int i = 0; i < 16; ++i)
				EXPECT_NEAR(product[i], i % 5 == 0 ? 1 : 0, i >= 12 ? 1e-5f : 2e-6f) << "element " << i;
		}
		// In place, the same.
		ZelTransform_invertMatrix4x4(m, m);
		for (int i = 0; i < 16; ++i)
			EXPECT_EQ(m[i], inverse[i]);
	}

	// A zero scale column gives non-finite elements, not a crash.
	float flat[16], inverse[16];
	matrixOf(ZelTransform_makeEuler(zero, zero, {0, 1, 1}), flat);
	ZelTransform_invertMatrix4x4(flat, inverse);
	EXPECT_FALSE(std::isfinite(inverse[0]));
}

TEST(TransformMatrix, CompositeAppliesAThenB)
{
	ZelTransform a = ZelTransform_makeEuler({1, 0, 0}, zero, {2, 2, 2});
	ZelTransform b = ZelTransform_makeEuler(zero, {0, 0, float(M_PI / 2)}, one);
	ZelTransform ab = ZelTransform_composite(a, b);
	EXPECT_EQ(ab.type, ZelTransformType_Quaternion);
	expectPoint(ab.translation, 0, 1, 0);
	expectPoint(ab.scale, 2, 2, 2);
	float m[16];
	matrixOf(ab, m);
	expectPoint(ZelTransform_transformPoint(m, {1, 0, 0}), 0, 3, 0, 1e-5f);
}

TEST(TransformMatrix, PointsIgnoreTheFourthRow)
{
	float m[16];
	matrixOf(ZelTransform_makeEuler({1, 2, 3}, zero, {2, 2, 2}), m);
	m[3] = m[7] = m[11] = 5;
	m[15] = 9;
	expectPoint(ZelTransform_transformPoint(m, {1, 1, 1}), 3, 4, 5, 0);
}

TEST(TransformMatrix, RectangleBounds)
{
	float m[16];
	matrixOf(ZelTransform_makeEuler(zero, {0, 0, float(M_PI / 4)}, one), m);
	ZelRectangle r = ZelTransform_transformRectangle(m, ZelRectangle_make(0, 0, 1, 1));
	EXPECT_NEAR(r.center.x, 0, 1e-6);
	EXPECT_NEAR(r.center.y, 0, 1e-6);
	EXPECT_NEAR(r.size.x, M_SQRT2, 1e-6);
	EXPECT_NEAR(r.size.y, M_SQRT2, 1e-6);

	matrixOf(ZelTransform_makeEuler({1, -1, 7}, zero, {2, -3, 1}), m);
	r = ZelTransform_transformRectangle(m, ZelRectangle_make(0.5f, 0.5f, 1, 2));
	EXPECT_FLOAT_EQ(r.center.x, 2);
	EXPECT_FLOAT_EQ(r.center.y, -2.5f);
	EXPECT_FLOAT_EQ(r.size.x, 2);
	EXPECT_FLOAT_EQ(r.size.y, 6);
}

TEST(TransformBillboard, ImagesAtTheirPixelSizeOnThePixelGrid)
{
	float m[16];
	// An odd image width moves half a pixel right.
	ZelTransform_getBillboardMatrix(101, 50, 1, false, 0, 0, 200, 100, 1, m);
	EXPECT_FLOAT_EQ(m[0], 1.01f);
	EXPECT_FLOAT_EQ(m[5], 0.5f);
	EXPECT_FLOAT_EQ(m[12], 0.005f);
	EXPECT_EQ(m[13], 0);
	EXPECT_EQ(m[10], 1);
	EXPECT_EQ(m[15], 1);
	EXPECT_EQ(m[1], 0);
	EXPECT_EQ(m[14], 0);

	// Positions snap to whole pixels, vertically in width units too.
	ZelTransform_getBillboardMatrix(100, 50, 1, false, 0.3333, -0.5, 200, 100, 1, m);
	EXPECT_FLOAT_EQ(m[12], float(std::floor(1.3333 / 2 * 200) / 200 * 2 - 1));
	EXPECT_FLOAT_EQ(m[13], -0.5f);

	// Odd heights and odd viewport sides move y by half a pixel each.
	ZelTransform_getBillboardMatrix(100, 51, 1, false, 0, 0, 201, 101, 1, m);
	EXPECT_NEAR(m[0], 200. / 201, 1e-7);
	EXPECT_NEAR(m[5], 200. / 201 * 51 / 100, 1e-7);
	EXPECT_NEAR(m[12], -1. / 201, 1e-7);
	EXPECT_NEAR(m[13], -2. / 201, 1e-7);

	// Physical size: twice the pixels on a backing store of scale 2 for an image of scale 1.
	ZelTransform_getBillboardMatrix(100, 50, 1, true, 0, 0, 400, 200, 2, m);
	EXPECT_FLOAT_EQ(m[0], 1);
	EXPECT_FLOAT_EQ(m[5], 0.5f);
	ZelTransform_getBillboardMatrix(100, 50, 2, true, 0, 0, 400, 200, 1, m);
	EXPECT_FLOAT_EQ(m[0], 0.25f);

	// A scale factor of 0 or not-a-number gives a degenerate matrix, not undefined conversions.
	ZelTransform_getBillboardMatrix(100, 50, 0, true, 0, 0, 400, 200, 2, m);
	EXPECT_EQ(m[15], 1);
	ZelTransform_getBillboardMatrix(100, 50, NAN, true, 0, 0, 400, 200, 2, m);
	EXPECT_EQ(m[0], 0);
}
