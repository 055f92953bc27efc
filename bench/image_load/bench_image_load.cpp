/* Times image loading per photo for 20 JPEG photos of 1024 x 768 served by the kit's local HTTPS
 * server: the whole load (fetch, decode, convert, upload), its steps apart, and FreeImage decoding
 * the same bytes from memory alone, the floor. Prints medians and bests in milliseconds over
 * several rounds; nothing is asserted. */
#include "library/image_get.h"
#include "library/image_get_internal.h"
#include "library/url_fetch.h"

#include "zel_test_kit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
const int photoCount = 20, photoWide = 1024, photoHigh = 768;
const int rounds = 5;

struct Figures
{
	double median, best;
};

// Milliseconds per photo of work(i), over every photo in each round; prepare(i) runs untimed
// before each.
Figures measure(const std::function<void(int)> &work, const std::function<void(int)> &prepare = [](int) {})
{
	prepare(0);
	work(0); // the first run makes GL contexts and fills pools
	std::vector<double> times;
	for (int round = 0; round < rounds; ++round)
		for (int i = 0; i < photoCount; ++i)
		{
			prepare(i);
			auto start = std::chrono::steady_clock::now();
			work(i);
			auto end = std::chrono::steady_clock::now();
			times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
		}
	std::sort(times.begin(), times.end());
	return {times[times.size() / 2], times.front()};
}

void print(const char *what, Figures f)
{
	printf("%-52s median %8.3f ms   best %8.3f ms\n", what, f.median, f.best);
}
} // namespace

int main()
{
	unsetenv("DISPLAY");
	zelkit::TempFolder root;
	std::vector<std::string> files;
	for (int i = 1; i <= photoCount; ++i)
	{
		std::string name = "photo-" + std::to_string(i) + ".jpg";
		zelkit::makeImage(root.file(name), "jpeg", photoWide, photoHigh, i);
		files.push_back(zelkit::readFile(root.file(name)));
	}
	zelkit::HttpsServer server(root.path());
	server.trust();
	auto url = [&](int i) { return server.url("/photo-" + std::to_string(i + 1) + ".jpg"); };

	printf("%d JPEG photos of %dx%d, %d rounds, per photo:\n", photoCount, photoWide, photoHigh, rounds);
	print("ZelImage_get: fetch + decode + convert + upload", measure([&](int i) {
			  ZelImage image = ZelImage_get(url(i).c_str());
			  ZelImage_retain(image);
			  ZelImage_release(image);
		  }));
	print("  fetch over local HTTPS (ZelUrl_fetch)", measure([&](int i) {
			  void *data = nullptr;
			  uint32_t length = 0;
			  if (ZelUrl_fetch(url(i).c_str(), &data, &length))
				  free(data);
		  }));
	print("  decode + convert from memory", measure([&](int i) {
			  FreeImage_Unload(zel::decodeImage(files[i].data(), files[i].size(), "photo", 16384).bitmap);
		  }));
	zel::DecodedImage decoded;
	print("  upload of the decoded photo", measure(
											   [&](int) {
												   ZelImage image = zel::uploadImage(decoded, nullptr);
												   ZelImage_retain(image);
												   ZelImage_release(image);
											   },
											   [&](int i) {
												   decoded = zel::decodeImage(files[i].data(), files[i].size(),
																			  "photo", 16384);
											   }));
	print("FreeImage_LoadFromMemory alone (the floor)", measure([&](int i) {
			  FIMEMORY *stream = FreeImage_OpenMemory(reinterpret_cast<BYTE *>(files[i].data()), files[i].size());
			  FreeImage_Unload(FreeImage_LoadFromMemory(FIF_JPEG, stream, JPEG_EXIFROTATE));
			  FreeImage_CloseMemory(stream);
		  }));
	return 0;
}
