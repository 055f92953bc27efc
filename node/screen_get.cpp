/* Get Screen Values: realizes the request against the shell's mirror of the attached screens, so it
 * runs on a worker thread without touching the window toolkit. */
#include "node/screen_get.h"

#include "type/type.h"

ZEL_MODULE_DETAILS(zel_screen_get,
				   R"({ "title" : "Get Screen Values", "keywords" : [ "display", "monitor", "resolution", )"
				   R"("size", "dpi", "name" ], "version" : "1.1.0", "node" : { "isInterface" : false } })")

extern "C" void zel_screen_get__nodeEvent(ZelScreen screen, ZelText *name, ZelPoint2d *topLeft, ZelInteger *width,
										  ZelInteger *height, ZelInteger *dpiHorizontal, ZelInteger *dpiVertical)
{
	ZelScreen realized;
	if (!ZelScreen_realize(screen, &realized))
		return;
	*name = realized.name;
	*topLeft = realized.topLeft;
	*width = realized.width;
	*height = realized.height;
	*dpiHorizontal = realized.dpiHorizontal;
	*dpiVertical = realized.dpiVertical;
}
