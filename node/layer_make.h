/* Make Image Layer (Scaled): a layer showing an image at a width in scene units. */
#ifndef ZEL_NODE_LAYER_MAKE_H
#define ZEL_NODE_LAYER_MAKE_H

#include "type/layer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Rotation in degrees; the anchor names which point of the layer sits at center. A null image
 * gives the empty (named) layer. */
void zel_layer_make__nodeEvent(ZelText name, ZelImage image, ZelAnchor anchor, ZelPoint2d center, ZelReal rotation,
							   ZelReal width, ZelReal opacity, ZelLayer *layer);

extern char *zel_layer_make__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
