/* URL fetching: the whole resource behind a URL (http, https or file, after normalisation) read
 * into one heap block, up to a bound of 64 MiB. TLS peers are always verified, against the system's
 * roots plus the bundle named by ZEL_CA_BUNDLE when it is set. */
#ifndef ZEL_LIBRARY_URL_FETCH_H
#define ZEL_LIBRARY_URL_FETCH_H

#include "type/text.h"

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the write callback grows: data is NULL until bytes arrive and always holds one more byte
 * than size, a 0, so that a text resource reads as a C string. */
typedef struct
{
	char *data;
	uint64_t size;
} ZelUrlReceiveBuffer;

/* True with *data a malloc'd block (the caller frees it; NULL for an empty resource) of the bytes
 * and a 0 after them, and *dataLength their count cut to 32 bits. HTTP error pages count as data.
 * False, with a log line and nothing written, when the transfer fails; false without a line for an
 * empty or NULL url. A response past the bound fails. Blocks the calling thread until the transfer
 * ends or stalls out, or the composition pauses or stops, which gives it up. */
bool ZelUrl_fetch(ZelText url, void **data, uint32_t *dataLength);
/* The write callback handed to libcurl. */
size_t ZelUrl_curlCallback(const void *bytes, size_t size, size_t count, ZelUrlReceiveBuffer *buffer);
/* Load-time initialiser: libcurl's global state. */
void ZelUrl_init(void);

#ifdef __cplusplus
}
#endif

#endif
