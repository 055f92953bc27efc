/* Feeds arbitrary text, as a user types it or a feed carries it, to the URL normaliser and to
 * everything that reads its results: path unescaping, URL and file-URL splitting, extensions. */
#include "library/url_normalize.h"

#include "platform/heap/ZelHeap.h"

#include <cstdint>
#include <string>

namespace {

void dispose(ZelText text)
{
	ZelRetain(text);
	ZelRelease(text);
}

void split(ZelText url)
{
	ZelText parts[6] = {};
	ZelInteger port;
	if (ZelUrl_getParts(url, &parts[0], &parts[1], &parts[2], &port, &parts[3], &parts[4], &parts[5]))
		for (ZelText part : parts)
			dispose(part);
	ZelText fileParts[4] = {};
	ZelUrl_getFileParts(url, &fileParts[0], &fileParts[1], &fileParts[2], &fileParts[3]);
	for (ZelText part : fileParts)
		dispose(part);
	ZelText extensions[] = {"jpg", "png"};
	dispose(ZelUrl_appendFileExtension(url, extensions, 2));
	ZelText path = ZelUrl_getPosixPath(url);
	dispose(ZelUrl_escapePosixPath(path));
	dispose(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// Texts are NUL-terminated; an inner NUL ends the text as it would there.
	std::string text(reinterpret_cast<const char *>(data), size);
	split(text.c_str());
	ZelUrl url = ZelUrl_normalize(text.c_str(), size % 2);
	split(url);
	dispose(url);
	return 0;
}
