/* URL fetching into memory with libcurl. Each call has its own receive buffer and, for the length of
 * the transfer, its own easy handle from the process's URL session, so worker threads may fetch at
 * once; they share the trusted certificates, TLS sessions, DNS answers and idle connections. */
#include "library/url_fetch.h"

#include "library/url_normalize.h"
#include "library/url_session.h"
#include "platform/heap/ZelHeap.h"
#include "runtime/log.h"

#include <curl/curl.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The receive buffer with what the bound needs to know.
struct Receiving
{
	ZelUrlReceiveBuffer buffer;
	bool isTooLarge;
};

// Refuses the bytes that would take the response past the bound, which ends the transfer.
size_t receive(char *bytes, size_t size, size_t count, void *context)
{
	auto *receiving = static_cast<Receiving *>(context);
	if (receiving->buffer.size + size * count > uint64_t(zel::url::maximumResponseBytes))
	{
		receiving->isTooLarge = true;
		return 0;
	}
	return ZelUrl_curlCallback(bytes, size, count, &receiving->buffer);
}

void logFailure(CURLcode code, bool isTooLarge, ZelUrl normalized)
{
	if (isTooLarge || code == CURLE_FILESIZE_EXCEEDED)
		ZEL_LOG("Error: \"%s\" is larger than %d MiB, the most a fetch reads.", normalized,
				int(zel::url::maximumResponseBytes >> 20));
	else if (code == CURLE_ABORTED_BY_CALLBACK)
		ZEL_LOG("Error: Gave up fetching \"%s\": the composition is pausing or stopping.", normalized);
	else if (code == CURLE_FILE_COULDNT_READ_FILE)
		ZEL_LOG("Error: Could not read path: \"%s\"", normalized);
	else
		ZEL_LOG("Error: cURL request failed: %s (%d)\n", curl_easy_strerror(code), code);
}

} // namespace

extern "C" __attribute__((constructor)) void ZelUrl_init(void)
{
	curl_global_init(CURL_GLOBAL_ALL);
}

extern "C" size_t ZelUrl_curlCallback(const void *bytes, size_t size, size_t count, ZelUrlReceiveBuffer *buffer)
{
	size_t n = size * count;
	// The block at least doubles when it grows, so a long response is not copied once per chunk.
	const size_t needed = buffer->size + n + 1, held = buffer->data ? malloc_usable_size(buffer->data) : 0;
	char *grown = needed <= held ? buffer->data
								 : static_cast<char *>(realloc(buffer->data, std::max(needed, 2 * held)));
	if (!grown)
	{
		ZEL_LOG("Error: realloc() returned NULL (out of memory?).");
		return 0;
	}
	buffer->data = grown;
	memcpy(buffer->data + buffer->size, bytes, n);
	buffer->size += n;
	buffer->data[buffer->size] = 0;
	return n;
}

extern "C" bool ZelUrl_fetch(ZelText url, void **data, uint32_t *dataLength)
{
	if (!url || !url[0])
		return false;
	zel::url::Transfer transfer;
	if (!transfer)
	{
		ZEL_LOG("Error: cURL initialization failed.");
		return false;
	}

	Receiving receiving = {{nullptr, 0}, false};
	ZelUrl normalized = ZelUrl_normalize(url, false);
	ZelRetain(normalized);
	CURLcode code = transfer.perform(normalized, receive, &receiving);
	if (code != CURLE_OK)
	{
		logFailure(code, receiving.isTooLarge, normalized);
		free(receiving.buffer.data);
	}
	else
	{
		// What the doubling left over goes back (in place). An empty resource has no block.
		char *fitted = receiving.buffer.data
						   ? static_cast<char *>(realloc(receiving.buffer.data, receiving.buffer.size + 1))
						   : nullptr;
		if (fitted)
			receiving.buffer.data = fitted;
		*data = receiving.buffer.data;
		*dataLength = uint32_t(receiving.buffer.size);
	}
	ZelRelease(normalized);
	return code == CURLE_OK;
}
