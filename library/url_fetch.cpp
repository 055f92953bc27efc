/* URL fetching into memory with libcurl. Each call has its own easy handle and buffer, so worker
 * threads may fetch at once; only libcurl's global state, set up before main, is shared. */
#include "library/url_fetch.h"

#include "library/url_normalize.h"
#include "platform/heap/ZelHeap.h"
#include "runtime/log.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Generous bounds, so that a server that stops answering frees its worker thread (and with it a
// pause or stop that waits for the event) instead of holding it for good.
const long connectTimeoutSeconds = 30;
const long lowSpeedBytesPerSecond = 1;
const long lowSpeedSeconds = 30;

bool readFile(const char *path, std::string &contents)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return false;
	contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	return !in.bad();
}

// libcurl's CA file replaces the system's roots, so the extra bundle goes in as one in-memory
// bundle that holds both (the system's CA folder, when libcurl has one, stays as it is).
void trustExtraBundle(CURL *curl)
{
	const char *extra = getenv("ZEL_CA_BUNDLE");
	if (!extra || !extra[0])
		return;
	std::string extraCertificates;
	if (!readFile(extra, extraCertificates))
	{
		ZEL_LOG("Warning: Couldn't read the certificate bundle '%s'.", extra);
		return;
	}
	std::string bundle;
	char *systemBundle = nullptr;
	if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &systemBundle) == CURLE_OK && systemBundle)
		readFile(systemBundle, bundle);
	bundle += '\n';
	bundle += extraCertificates;
	curl_blob blob = {bundle.data(), bundle.size(), CURL_BLOB_COPY};
	curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
}

} // namespace

extern "C" __attribute__((constructor)) void ZelUrl_init(void)
{
	curl_global_init(CURL_GLOBAL_ALL);
}

extern "C" size_t ZelUrl_curlCallback(const void *bytes, size_t size, size_t count, ZelUrlReceiveBuffer *buffer)
{
	size_t n = size * count;
	char *grown = static_cast<char *>(realloc(buffer->data, buffer->size + n + 1));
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
	ZelUrlReceiveBuffer buffer = {nullptr, 0};
	CURL *curl = curl_easy_init();
	if (!curl)
	{
		ZEL_LOG("Error: cURL initialization failed.");
		return false;
	}

	curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
	ZelUrl normalized = ZelUrl_normalize(url, false);
	ZelRetain(normalized);
	curl_easy_setopt(curl, CURLOPT_URL, normalized);
	curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
	// Only these schemes, and redirects only to the network: a page cannot send us to a local file.
	curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
	curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
	curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
	curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
	trustExtraBundle(curl);
	curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
	curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, lowSpeedBytesPerSecond);
	curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds);
	curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ZelUrl_curlCallback);
	curl_easy_setopt(curl, CURLOPT_WRITEDATA, &buffer);

	CURLcode code = curl_easy_perform(curl);
	if (code != CURLE_OK)
	{
		if (code == CURLE_FILE_COULDNT_READ_FILE)
			ZEL_LOG("Error: Could not read path: \"%s\"", normalized);
		else
			ZEL_LOG("Error: cURL request failed: %s (%d)\n", curl_easy_strerror(code), code);
		free(buffer.data);
	}
	else
	{
		*data = buffer.data;
		*dataLength = uint32_t(buffer.size);
	}
	ZelRelease(normalized);
	curl_easy_cleanup(curl);
	return code == CURLE_OK;
}
