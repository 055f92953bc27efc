/* Readable texts for platform status codes, for log messages. */
#ifndef ZEL_TYPE_OS_STATUS_H
#define ZEL_TYPE_OS_STATUS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A few known codes by name, a four-character code between single quotes when its four bytes are
 * printable, else the decimal number. malloc'd; the caller frees it. */
char *ZelOsStatus_getText(int32_t status);

extern char *ZelOsStatus__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
