/* Arrange Layers in Grid: cell centres are computed in double precision and rounded to the
 * transform's single precision once, so positions do not drift along a row. */
#include "node/layer_arrange_grid.h"

#include "type/type.h"

#include <cmath>

ZEL_MODULE_DETAILS(zel_layer_arrange_grid,
				   R"({ "title" : "Arrange Layers in Grid", "keywords" : [ "align", "layout", "table", "tile", )"
				   R"("matrix", "rows", "columns", "place" ], "version" : "1.1.0", )"
				   R"("node" : { "isInterface" : false } })")

namespace
{
/* The factor that fits the layer's bounds into the cell keeping its aspect ratio. An empty layer
 * (0 by 0) has no size to fit: it keeps its scale rather than becoming infinite or not-a-number. */
float fitFactor(ZelLayer layer, double cellWidth, double cellHeight)
{
	ZelBox bounds = ZelSceneObject_bounds(layer.sceneObject);
	double factor = bounds.size.x / bounds.size.y <= cellWidth / cellHeight ? cellHeight / bounds.size.y
																			 : cellWidth / bounds.size.x;
	return std::isfinite(factor) ? (float)factor : 1.0f;
}
}

extern "C" void zel_layer_arrange_grid__nodeEvent(ZelList_ZelLayer layers, ZelBoolean scaleToFit, ZelAnchor anchor,
												  ZelPoint2d center, ZelReal width, ZelInteger columns, ZelReal height,
												  ZelInteger rows, ZelLayer *griddedLayer)
{
	ZelList_ZelLayer placed = ZelListCreate_ZelLayer();
	ZelList_ZelLayer_retain(placed);
	uint64_t n = ZelListGetCount_ZelLayer(layers);
	uint64_t i = 1;
	// Without a cell no row can take a layer: with many rows and no columns the walk over the rows
	// would never end.
	if (rows < 1 || columns < 1)
		n = 0;
	double cellWidth = width / columns, cellHeight = height / rows;
	for (ZelInteger r = 0; r < rows && i <= n; ++r)
	{
		double y = center.y + height / 2 - cellHeight * (r + 0.5);
		for (ZelInteger c = 0; c < columns && i <= n; ++c, ++i)
		{
			double x = center.x - width / 2 + cellWidth * (c + 0.5);
			ZelLayer layer = ZelListGetValue_ZelLayer(layers, i);
			ZelTransform &transform = layer.sceneObject.transform;
			if (scaleToFit)
				transform.scale = ZelPoint3d_multiply(transform.scale, fitFactor(layer, cellWidth, cellHeight));
			transform.translation = ZelPoint3d_add(transform.translation, ZelPoint3d_make((float)x, (float)y, 0));
			ZelListAppendValue_ZelLayer(placed, layer);
		}
	}
	ZelLayer group = ZelLayer_makeGroup(placed, ZelTransform2d_makeIdentity());
	*griddedLayer = ZelLayer_setAnchor(group, anchor, -1, -1, -1.0f);
	ZelList_ZelLayer_release(placed);
}
