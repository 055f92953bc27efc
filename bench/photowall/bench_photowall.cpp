/* Prints what the photo wall costs: from launch to 15 tiles shown, with a local feed of 1024 x 768
 * JPEG photos, its wall time, CPU time and peak memory, the first tile and the time per tile after
 * it; then its CPU per second while the full grid stands. Beside it, in the same run, the floor: the
 * 15 photos shown fetched over one kept-alive connection (one libcurl handle, the CA store parsed
 * once), decoded, uploaded and resized to the wall's tile size in one loop of this process, without
 * the runtime or the wall's fetching. Starts its own Xvfb and the kit's HTTPS server; nothing is
 * asserted.
 *
 * "Shown" is the first render after the last enqueue, once the count reads 15 and the queue holds
 * 15 layers. The wall's figures are those of its process (all threads, from /proc), the floor's
 * those of this one, whose baseline is printed beside them. */
#include "library/image_get_internal.h"
#include "platform/gl/ZelGlContext.h"
#include "platform/heap/ZelHeap.h"
#include "tools/runner_client.h"
#include "type/enumerations.h"
#include "type/image.h"

#include "zel_test_kit.h"

#include "bench/bench_support.h"
#include "bench/resizer.h"
#include "bench/wall_stage.h"

#include <curl/curl.h>
#include <json-c/json.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace zel::runner;
using namespace std::chrono_literals;

namespace
{
const int feedPhotos = 20, photoWide = 1024, photoHigh = 768, tiles = 15;
const Milliseconds requestLimit = 20s;
// Only keeps a broken program from hanging the benchmark.
const Milliseconds walkLimit = 120s;
const double standingSeconds = 3;

const std::string shuffledPort = "ShuffleList2__shuffledList";
const std::string tileWidePort = "ResizeImage__width", tileHighPort = "ResizeImage__height";
const std::string renderNode = "RenderLayersToWindow", enqueueNode = "Enqueue2";

/* User + system time of every thread of the process so far. */
double processCpuSeconds(pid_t pid)
{
	std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
	std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	const size_t nameEnd = stat.rfind(')');
	if (nameEnd == std::string::npos)
		return 0;
	// After the name: field 3 (state) onwards; utime and stime are fields 14 and 15.
	std::istringstream fields(stat.substr(nameEnd + 1));
	std::string field;
	for (int i = 3; i < 14; ++i)
		fields >> field;
	unsigned long long user = 0, system = 0;
	fields >> user >> system;
	return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

/* A "VmHWM" (peak) or "VmRSS" line of /proc/<process>/status, in MiB. */
double memoryMiB(const std::string &process, const std::string &key)
{
	std::ifstream file("/proc/" + process + "/status");
	for (std::string line; std::getline(file, line);)
		if (line.rfind(key + ":", 0) == 0)
			return double(atol(line.c_str() + key.size() + 1)) / 1024;
	return 0;
}

using Json = std::unique_ptr<json_object, decltype(&json_object_put)>;

Json parse(const std::string &text)
{
	return Json(json_tokener_parse(text.c_str()), json_object_put);
}

struct Figures
{
	double wall = 0, cpu = 0, peakMiB = 0;
	std::vector<double> tileTimes; // seconds from the start to each tile
};

void printRow(const char *what, const Figures &f)
{
	printf("%-44s %9.3f s %9.3f s %9.1f MiB\n", what, f.wall, f.cpu, f.peakMiB);
}

/* The wall under a runner: launch to 15 tiles shown, then standing still. */
class Wall
{
public:
	explicit Wall(const WallStage &stage) : stage(stage) {}

	/* Launch to the full grid; false (with the program's log) when it does not get there. */
	bool fill(Figures *figures)
	{
		const double launch = now();
		std::string error;
		if (!runner.start(stage.wallOptions(), &error))
			return fail("cannot start the program: " + error);
		if (!ask(ZelControlRequestEventTelemetrySubscribe) ||
			!ask(ZelControlRequestInputPortValueModify, {feedUrlPort, stage.feedValue()}) ||
			!ask(ZelControlRequestCompositionUnpause))
			return fail("the program does not answer");

		// The figures are read as the first render after the latest enqueue is reported, which keeps
		// the poll's lag out. The telemetry can trail the poll's replies (the queue may read full
		// before the last enqueue's message has come), so every enqueue's message is waited for.
		std::optional<Figures> afterEnqueue;
		std::vector<double> tileTimes;
		int enqueues = 0;
		bool isFull = false;
		for (double lastPoll = 0; now() - launch < walkLimit.count() / 1000.0;)
		{
			std::optional<Message> message = runner.receiveTelemetry(10ms);
			if (message && message->type == ZelTelemetryNodeExecutionFinished)
			{
				if (message->text(0) == enqueueNode)
				{
					++enqueues;
					tileTimes.push_back(now() - launch);
					afterEnqueue.reset();
				}
				else if (message->text(0) == renderNode && !afterEnqueue)
					afterEnqueue = Figures{now() - launch, processCpuSeconds(runner.pid()),
										   memoryMiB(std::to_string(runner.pid()), "VmHWM"), tileTimes};
			}
			if (now() - lastPoll > 0.05)
			{
				lastPoll = now();
				isFull = isWallFull(runner, tiles, requestLimit);
				if (runner.wait(Milliseconds(0)))
					return fail("the program ended");
			}
			if (isFull && enqueues >= tiles && afterEnqueue)
			{
				*figures = *afterEnqueue;
				return ask(ZelControlRequestEventTelemetryUnsubscribe);
			}
		}
		return fail("no full grid within the limit");
	}

	/* Percent of one core while the grid stands, nothing asked of the program meanwhile. */
	double standingCpuPercent()
	{
		runner.drainTelemetry();
		const double cpu = processCpuSeconds(runner.pid()), start = now();
		std::this_thread::sleep_for(std::chrono::duration<double>(standingSeconds));
		return 100 * (processCpuSeconds(runner.pid()) - cpu) / (now() - start);
	}

	double residentMiB() { return memoryMiB(std::to_string(runner.pid()), "VmRSS"); }

	int inputInteger(const std::string &port)
	{
		return atoi(value(ZelControlRequestInputPortValueRetrieve, port).c_str());
	}

	/* The image URLs of the shuffled list's first `count` items: the photos the tiles show. */
	std::vector<std::string> shownPhotos(int count)
	{
		const Json shuffled = parse(value(ZelControlRequestOutputPortValueRetrieve, shuffledPort));
		std::vector<std::string> urls;
		for (int i = 0; shuffled && i < count && i < int(json_object_array_length(shuffled.get())); ++i)
			urls.push_back(json_object_get_string(
				json_object_object_get(json_object_array_get_idx(shuffled.get(), size_t(i)), "imageUrl")));
		return urls;
	}

	bool stop()
	{
		return ask(ZelControlRequestCompositionStop, {int32_t(5), false}) &&
			   runner.wait(requestLimit) == std::optional<int>(0);
	}

	std::string log() const { return runner.log(); }

private:
	bool fail(const std::string &why)
	{
		fprintf(stderr, "photowall: %s\n%s\n", why.c_str(), runner.log().c_str());
		return false;
	}

	bool ask(int type, const std::vector<Argument> &arguments = {}) { return runner.ask(type, arguments, requestLimit); }
	std::string value(int request, const std::string &port) { return runner.replyText(request, {false, port}, requestLimit); }

	const WallStage &stage;
	Runner runner;
};

// The system's CA bundle and the kit's certificate, parsed by the floor's one connection.
std::string trustedBundle(const std::string &kitCertificate)
{
	std::string bundle;
	CURL *curl = curl_easy_init();
	char *systemBundle = nullptr;
	if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &systemBundle) == CURLE_OK && systemBundle)
		bundle = zelkit::readFile(systemBundle);
	curl_easy_cleanup(curl);
	return bundle + "\n" + zelkit::readFile(kitCertificate);
}

size_t appendBytes(char *bytes, size_t size, size_t count, void *into)
{
	static_cast<std::string *>(into)->append(bytes, size * count);
	return size * count;
}

/* The floor: one libcurl handle (one kept-alive connection, the CA store parsed once), each photo
 * fetched, decoded and uploaded, then resized to a tile (fill) on the GPU, in one loop; the tiles
 * are kept to the end, as the wall keeps them, and the GPU finished. */
Figures floorLoop(const std::vector<std::string> &urls, const std::string &kitCertificate, int tileWide,
				  int tileHigh, int *made)
{
	std::ofstream("/proc/self/clear_refs") << "5"; // resets VmHWM
	const double start = now(), cpu = cpuSeconds();
	Resizer resizer;
	CURL *curl = curl_easy_init();
	std::string bundle = trustedBundle(kitCertificate), bytes;
	curl_blob blob = {bundle.data(), bundle.size(), CURL_BLOB_NOCOPY};
	curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
	curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBytes);
	curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
	std::vector<ZelImage> tileImages;
	std::vector<double> tileTimes;
	for (const std::string &url : urls)
	{
		bytes.clear();
		curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
		if (curl_easy_perform(curl) != CURLE_OK)
			continue;
		zel::DecodedImage decoded = zel::decodeImage(bytes.data(), uint32_t(bytes.size()), "photo", 16384);
		if (!decoded.bitmap)
			continue;
		ZelImage photo = zel::uploadImage(decoded, nullptr);
		ZelImage_retain(photo);
		ZelImage tile = resizer.fill(photo, tileWide, tileHigh);
		ZelImage_release(photo);
		if (tile)
			tileImages.push_back(tile);
		tileTimes.push_back(now() - start);
	}
	curl_easy_cleanup(curl);
	{
		ZelGlContextScope entered(resizer.context);
		glFinish();
	}
	const Figures figures{now() - start, cpuSeconds() - cpu, memoryMiB("self", "VmHWM"), tileTimes};
	*made = int(tileImages.size());
	ZelGlContextScope entered(resizer.context);
	for (ZelImage tile : tileImages)
		ZelImage_release(tile);
	return figures;
}

// Seconds from the first tile to the last, per tile after the first; and the median of the gaps.
struct PerTile
{
	double mean = 0, median = 0;
};

PerTile perTile(const std::vector<double> &times)
{
	if (times.size() < 2)
		return {};
	std::vector<double> gaps;
	for (size_t i = 1; i < times.size(); ++i)
		gaps.push_back(times[i] - times[i - 1]);
	std::sort(gaps.begin(), gaps.end());
	return {(times.back() - times.front()) / double(gaps.size()), gaps[gaps.size() / 2]};
}

} // namespace

int main()
{
	WallStage stage(feedPhotos, photoWide, photoHigh);
	if (!stage.hasDisplay())
	{
		fprintf(stderr, "Xvfb did not start\n");
		return 1;
	}
	const zelkit::HttpsServer &server = stage.server;

	std::vector<std::string> shown;
	int tileWide = 0, tileHigh = 0;
	Figures filled;
	double standing = 0, standingMiB = 0;
	{
		Wall wall(stage);
		if (!wall.fill(&filled))
			return 1;
		standing = wall.standingCpuPercent();
		standingMiB = wall.residentMiB();
		tileWide = wall.inputInteger(tileWidePort);
		tileHigh = wall.inputInteger(tileHighPort);
		shown = wall.shownPhotos(tiles);
		if (!wall.stop())
			fprintf(stderr, "photowall did not stop cleanly:\n%s\n", wall.log().c_str());
	}

	server.trust();
	const double baselineMiB = memoryMiB("self", "VmRSS");
	int made = 0, madeAgain = 0;
	const Figures first = floorLoop(shown, server.caBundle(), tileWide, tileHigh, &made);
	const Figures second = floorLoop(shown, server.caBundle(), tileWide, tileHigh, &madeAgain);

	printf("%d-photo local feed of %dx%d JPEGs over HTTPS, %d tiles of %dx%d (fill), Xvfb 1280x800\n", feedPhotos,
		   photoWide, photoHigh, tiles, tileWide, tileHigh);
	printf("%-44s %11s %11s %13s\n", "", "wall", "CPU", "peak RSS");
	printRow("photowall: launch to 15 tiles shown", filled);
	printRow("floor: 15 photos in one loop, with GL set-up", first);
	printRow("floor: the same loop again", second);
	const PerTile wallTile = perTile(filled.tileTimes), floorTile = perTile(first.tileTimes);
	const double floorPerPhoto = first.wall / tiles;
	printf("photowall: first tile at %.3f s, then %.1f ms per tile (median gap %.1f ms)\n",
		   filled.tileTimes.empty() ? 0 : filled.tileTimes.front(), 1000 * wallTile.mean, 1000 * wallTile.median);
	printf("floor: %.1f ms per photo with its set-up, %.1f ms per photo after the first (median %.1f ms)\n",
		   1000 * floorPerPhoto, 1000 * floorTile.mean, 1000 * floorTile.median);
	printf("targets: per tile %.2fx the floor's per photo, %.2fx its per photo after the first (1.3x); "
		   "launch to 15 tiles = floor + %.3f s (0.35 s)\n",
		   wallTile.mean / floorPerPhoto, wallTile.mean / floorTile.mean, filled.wall - first.wall);
	printf("photowall with the full grid standing: %.2f%% of one core over %.0f s, %.1f MiB resident\n", standing,
		   standingSeconds, standingMiB);
	printf("(the floor runs in this process: %.1f MiB resident before it; tiles made %d and %d of %zu)\n",
		   baselineMiB, made, madeAgain, shown.size());

	return 0;
}
