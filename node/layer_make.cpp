/* Make Image Layer (Scaled): anchored without a viewport, since the layer's size is in scene units. */
#include "node/layer_make.h"

#include "type/type.h"

ZEL_MODULE_DETAILS(zel_layer_make,
				   R"x({ "title" : "Make Image Layer (Scaled)", "keywords" : [ "image", "picture", "photo", )x"
				   R"("sprite", "billboard", "2D", "scale" ], "version" : "2.1.0", )"
				   R"("node" : { "isInterface" : false } })")

extern "C" void zel_layer_make__nodeEvent(ZelText name, ZelImage image, ZelAnchor anchor, ZelPoint2d center,
										  ZelReal rotation, ZelReal width, ZelReal opacity, ZelLayer *layer)
{
	*layer = ZelLayer_setAnchor(ZelLayer_make(name, image, center, rotation, width, opacity), anchor, -1, -1, -1.0f);
}
