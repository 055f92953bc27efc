/* Fetch Image: the image loader does the work and the logging; a failure travels on as a null
 * image. */
#include "node/image_fetch.h"

#include "library/image_get.h"
#include "type/type.h"

ZEL_MODULE_DETAILS(zel_image_fetch,
				   R"({ "title" : "Fetch Image", "keywords" : [ "download", "open", "load", "url", "file", )"
				   R"("png", "jpeg", "tiff" ], "version" : "2.0.0", "dependencies" : [ "ZelImageGet" ], )"
				   R"("node" : { "isInterface" : false } })")

extern "C" void zel_image_fetch__nodeEvent(ZelText url, ZelImage *image)
{
	*image = ZelImage_get(url);
}
