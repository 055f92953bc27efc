/* Image loading: a URL fetched, decoded by FreeImage from memory, converted into a pixel layout GL
 * takes as it is, premultiplied, and uploaded into a GPU image with the scale factor its file name
 * names ("@2x"). Called from worker threads, several at once. */
#ifndef ZEL_LIBRARY_IMAGE_GET_H
#define ZEL_LIBRARY_IMAGE_GET_H

#include "type/image.h"
#include "type/url.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A registered, unretained image of the decoded file with its scale factor, or null (logged) when
 * the URL cannot be fetched, the bytes are no image FreeImage reads, or GL refuses the pixels. A
 * null or empty url gives null without a message. */
ZelImage ZelImage_get(ZelUrl url);
/* N when the file name ends "@Nx" (one digit 1 to 9) before its extension, else 1. */
float ZelImage_getScaleFactor(ZelUrl url);
/* Load-time initialiser: FreeImage's plug-ins. */
void ZelImageGet_init(void);

extern char *ZelImageGet__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
