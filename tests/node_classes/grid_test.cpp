/* The layer grid: cell centres filled row by row from the top left, scale-to-fit (an empty layer
 * keeps its scale), layers beyond the cells left out, and counts of 0 or less giving no cells. */
#include "node/layer_arrange_grid.h"

#include "tests/image/gl_test.h"

#include "node_test.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// A layer of that size at the origin.
ZelLayer rectangle(double width, double height)
{
	// Width and height end up in the layer's scale, which the tests read back: a side of 2 gives
	// scale.x 2.
	return ZelLayer_makeColor(nullptr, ZelColor{0, 0, 1, 1}, ZelPoint2d{0, 0}, 0, width, height);
}

// Runs the grid node on a list of layers and keeps the input list, the resulting group and the
// group's child list, each under a reference of its own. That lets a test compare a layer before
// and after. Call arrange() before placed() or transform(), whose indexes run from 1 to placed().
struct Grid
{
	Held<ZelList_ZelLayer> layers{ZelList_ZelLayer_retain, ZelList_ZelLayer_release, ZelListCreate_ZelLayer()};
	Held<ZelLayer> gridded{ZelLayer_retain, ZelLayer_release};
	Held<ZelList_ZelLayer> children{ZelList_ZelLayer_retain, ZelList_ZelLayer_release};

	explicit Grid(std::vector<ZelLayer> items)
	{
		for (ZelLayer layer : items)
			ZelListAppendValue_ZelLayer(*layers, layer);
	}
	// The default area of 2 by 1.2 with 5 columns and 3 rows gives square cells of 0.4.
	void arrange(bool scaleToFit, ZelInteger columns, ZelInteger rows, double width = 2, double height = 1.2,
				 ZelPoint2d center = {0, 0})
	{
		ZelAnchor anchor = ZelAnchor_makeFromString(R"({"horizontalAlignment":"center","verticalAlignment":"center"})");
		gridded.store([&](ZelLayer *out) {
			// The node takes width before columns and height before rows, so the arguments are not
			// in arrange()'s order.
			zel_layer_arrange_grid__nodeEvent(*layers, scaleToFit, anchor, center, width, columns, height, rows, out);
		});
		// Fetched anew after each run, since the group has just been replaced.
		children.set(ZelLayer_getChildLayers(*gridded));
	}
	uint64_t placed() const { return ZelListGetCount_ZelLayer(*children); }
	ZelTransform transform(uint64_t i) const { return ZelListGetValue_ZelLayer(*children, i).sceneObject.transform; }
};

std::vector<ZelLayer> squares(int count, double side = 2)
{
	std::vector<ZelLayer> layers;
	for (int i = 0; i < count; ++i)
		layers.push_back(rectangle(side, side));
	return layers;
}

TEST(LayerGrid, FillsCellsRowByRowFromTheTopLeft)
{
	Grid grid(squares(15));
	grid.arrange(false, 5, 3);
	ASSERT_EQ(15u, grid.placed());
	for (uint64_t i = 1; i <= 15; ++i)
	{
		// Layer 7 is in column 1, row 1, so it belongs at x = -0.8 + 0.4 = -0.4 and y = 0.4 - 0.4
		// = 0.
		int column = int((i - 1) % 5), row = int((i - 1) / 5);
		ZelPoint3d t = grid.transform(i).translation;
		// The first centre is half a cell in from the top left corner: -1 + 0.2 and 0.6 - 0.2.
		EXPECT_NEAR(-0.8 + 0.4 * column, t.x, 1e-6) << "layer " << i;
		EXPECT_NEAR(0.4 - 0.4 * row, t.y, 1e-6) << "layer " << i;
		EXPECT_EQ(2.f, grid.transform(i).scale.x) << "no scaling asked for";
	}
	// The end of the first row and the last cell again as plain numbers, independent of the
	// formula above.
	EXPECT_NEAR(0.8, grid.transform(5).translation.x, 1e-6);
	EXPECT_NEAR(-0.4, grid.transform(15).translation.y, 1e-6);
	EXPECT_EQ(0.f, ZelListGetValue_ZelLayer(*grid.layers, 15).sceneObject.transform.translation.x)
		<< "the input layers stay where they were";
}

TEST(LayerGrid, KeepsEachLayersOffsetAndMultipliesItsScale)
{
	ZelLayer moved = ZelLayer_makeColor(nullptr, ZelColor{1, 1, 1, 1}, ZelPoint2d{0.1f, -0.05f}, 0, 1, 1);
	Grid grid({moved});
	grid.arrange(false, 5, 3, 2, 1.2, ZelPoint2d{0.5f, 0.25f});
	ZelPoint3d t = grid.transform(1).translation;
	// Grid centre, first cell and the layer's own offset add up: x = 0.5 - 0.8 + 0.1 = -0.2 and y
	// = 0.25 + 0.4 - 0.05 = 0.6.
	EXPECT_NEAR(0.5 - 0.8 + 0.1, t.x, 1e-6);
	EXPECT_NEAR(0.25 + 0.4 - 0.05, t.y, 1e-6);
}

TEST(LayerGrid, ScalesToFitTheCellKeepingTheAspectRatio)
{
	// Cells of 0.4 x 0.4: a square 2 wide gets 0.2, a 2:1 rectangle 0.4 / its width, a 1:2 one 0.4 / its
	// height, and an empty layer (no size to fit) keeps its scale.
	Grid grid({rectangle(2, 2), rectangle(1.6, 0.8), rectangle(0.1, 0.2), ZelLayer_makeEmpty()});
	grid.arrange(true, 5, 3, 2, 1.2);
	ASSERT_EQ(4u, grid.placed());
	// Each factor is the smaller of cell width / layer width and cell height / layer height; z is
	// scaled by it too.
	const float factors[] = {0.2f, 0.4f / 1.6f, 0.4f / 0.2f, 1.f};
	for (uint64_t i = 1; i <= 4; ++i)
	{
		ZelPoint3d before = ZelListGetValue_ZelLayer(*grid.layers, i).sceneObject.transform.scale;
		ZelPoint3d after = grid.transform(i).scale;
		EXPECT_NEAR(factors[i - 1] * before.x, after.x, 1e-5) << "layer " << i;
		EXPECT_NEAR(factors[i - 1] * before.y, after.y, 1e-5) << "layer " << i;
		EXPECT_NEAR(factors[i - 1] * before.z, after.z, 1e-5) << "layer " << i;
		// Dividing by the empty layer's missing size would show up here as infinity or NaN.
		EXPECT_TRUE(std::isfinite(grid.transform(i).translation.x));
	}
	// The square's side of 2 times 0.2 fills the cell exactly.
	ZelBox fitted = ZelSceneObject_bounds(ZelListGetValue_ZelLayer(*grid.children, 1).sceneObject);
	EXPECT_NEAR(0.4, fitted.size.x, 1e-5);
	EXPECT_NEAR(0.4, fitted.size.y, 1e-5);
}

TEST(LayerGrid, LeavesOutLayersBeyondTheCellsAndFillsFewerFromTheStart)
{
	Grid many(squares(20));
	many.arrange(false, 5, 3);
	EXPECT_EQ(15u, many.placed());

	Grid few(squares(3));
	few.arrange(false, 5, 3);
	ASSERT_EQ(3u, few.placed());
	// Three layers take the first three cells of the top row and are not centred in it.
	for (uint64_t i = 1; i <= 3; ++i)
	{
		EXPECT_NEAR(-0.8 + 0.4 * (i - 1), few.transform(i).translation.x, 1e-6);
		EXPECT_NEAR(0.4, few.transform(i).translation.y, 1e-6);
	}
}

TEST(LayerGrid, NoCellsGiveAGroupWithoutChildren)
{
	// Two negative counts have a positive product, so each count has to be checked by itself
	// before they are multiplied.
	const struct
	{
		ZelInteger columns, rows;
	} counts[] = {{0, 3}, {5, 0}, {-1, 3}, {5, -3}, {INT64_MIN, INT64_MIN}, {INT64_MAX, INT64_MIN}, {INT64_MIN, INT64_MAX}};
	for (const auto &c : counts)
	{
		Grid grid(squares(2));
		grid.arrange(true, c.columns, c.rows);
		EXPECT_EQ(0u, grid.placed()) << c.columns << " x " << c.rows;
	}
	// Walking through the cells instead of the layers would practically never end here.
	Grid empty({});
	empty.arrange(true, INT64_MAX, INT64_MAX);
	EXPECT_EQ(0u, empty.placed()) << "an empty list with huge counts returns at once";
	// INT64_MAX squared, cut to 64 bits, is 1, so a wrapped cell count would place one layer
	// instead of two.
	Grid huge(squares(2));
	huge.arrange(true, INT64_MAX, INT64_MAX);
	EXPECT_EQ(2u, huge.placed());
}
} // namespace
