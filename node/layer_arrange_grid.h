/* Arrange Layers in Grid: places a list's layers on the cells of a grid of columns by rows inside
 * a rectangle, row by row from the top left, as one group layer. */
#ifndef ZEL_NODE_LAYER_ARRANGE_GRID_H
#define ZEL_NODE_LAYER_ARRANGE_GRID_H

#include "type/list/list.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Each layer's translation is moved by its cell's centre and, with scaleToFit, its scale multiplied
 * so that it fills the cell in one direction (an empty layer keeps its scale). Layers beyond
 * columns x rows are left out; rows or columns below 1 give a group without children. */
void zel_layer_arrange_grid__nodeEvent(ZelList_ZelLayer layers, ZelBoolean scaleToFit, ZelAnchor anchor,
									   ZelPoint2d center, ZelReal width, ZelInteger columns, ZelReal height,
									   ZelInteger rows, ZelLayer *griddedLayer);

extern char *zel_layer_arrange_grid__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
