/* Prints the photo wall's memory with its grid of 15 tiles standing, beside the floor: a process
 * that has only set up its GL contexts and a window of the screen's size showing one frame, and
 * run the floor loop (the same feed's photos fetched, decoded, uploaded and resized to tiles on the
 * GPU, the tiles kept). Both run under one Xvfb of their own, fed by the kit's HTTPS server; each
 * is measured from /proc after the same standing time: PSS, its anonymous part, RSS, and the
 * largest anonymous mappings. Nothing is asserted. */
#include "library/image_get.h"
#include "runtime/startup.h"
#include "tools/runner_client.h"
#include "type/enumerations.h"
#include "type/image.h"

#include "zel_test_kit.h"

#include "bench/bench_support.h"
#include "bench/resizer.h"
#include "bench/wall_stage.h"
#include "bench/window_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern "C" {
pthread_t ZelApp_mainThread;
void zelStopComposition(void) {}
void zelAddCompositionFiniCallback(ZelCompositionFiniCallback) {}
}

using namespace zel::runner;
using namespace std::chrono_literals;

namespace
{
const int feedPhotos = 20, photoWide = 1024, photoHigh = 768, tiles = 15;
const int screenWide = 1280, screenHigh = 800; // the stage's screen
// Longer than the pools' idle delay, so that what they give back after use is gone in both.
const double standingSeconds = 6;
const Milliseconds requestLimit = 20s;
const double fillLimitSeconds = 120;

/* One process's memory, in MiB, and its largest anonymous mappings. */
struct Memory
{
	double pss = 0, pssAnonymous = 0, rss = 0;
	struct Mapping
	{
		double anonymousMiB;
		std::string header;
	};
	std::vector<Mapping> largest;
	std::vector<std::pair<double, std::string>> largestFiles; // PSS by mapped file
};

double kibLine(const std::string &line)
{
	return double(atol(line.c_str() + line.find(':') + 1)) / 1024;
}

Memory memoryOf(pid_t pid)
{
	Memory memory;
	const std::string folder = "/proc/" + std::to_string(pid);
	std::ifstream rollup(folder + "/smaps_rollup");
	for (std::string line; std::getline(rollup, line);)
		if (line.rfind("Pss:", 0) == 0)
			memory.pss = kibLine(line);
		else if (line.rfind("Pss_Anon:", 0) == 0)
			memory.pssAnonymous = kibLine(line);
		else if (line.rfind("Rss:", 0) == 0)
			memory.rss = kibLine(line);
	// A mapping's header line starts with its address range, "lo-hi perms ..."; its fields follow.
	std::ifstream smaps(folder + "/smaps");
	std::string header, file;
	std::map<std::string, double> files;
	for (std::string line; std::getline(smaps, line);)
		if (!line.empty() && isxdigit((unsigned char)line[0]) && line.find('-') < line.find(' '))
		{
			header = line;
			const size_t path = line.find('/');
			file = path == std::string::npos ? "" : line.substr(path);
		}
		else if (line.rfind("Anonymous:", 0) == 0 && kibLine(line) >= 1)
			memory.largest.push_back({kibLine(line), header});
		else if (line.rfind("Pss:", 0) == 0 && !file.empty())
			files[file] += kibLine(line);
	for (const auto &[path, pss] : files)
		memory.largestFiles.push_back({pss, path});
	std::sort(memory.largestFiles.rbegin(), memory.largestFiles.rend());
	if (memory.largestFiles.size() > 5)
		memory.largestFiles.resize(5);
	std::sort(memory.largest.begin(), memory.largest.end(),
			  [](const Memory::Mapping &a, const Memory::Mapping &b) { return a.anonymousMiB > b.anonymousMiB; });
	if (memory.largest.size() > 6)
		memory.largest.resize(6);
	return memory;
}

void print(const char *what, const Memory &memory)
{
	printf("%-58s %8.1f %8.1f %8.1f MiB\n", what, memory.pss, memory.pssAnonymous, memory.rss);
	for (const Memory::Mapping &mapping : memory.largest)
		printf("    %6.1f MiB anonymous in %s\n", mapping.anonymousMiB, mapping.header.c_str());
	for (const auto &[pss, path] : memory.largestFiles)
		printf("    %6.1f MiB PSS of %s\n", pss, path.c_str());
}

/* The wall under a runner until the count reads 15 and the queue holds 15 layers. */
bool fillWall(Runner &runner, const WallStage &stage)
{
	std::string error;
	if (!runner.start(stage.wallOptions(), &error) ||
		!runner.ask(ZelControlRequestInputPortValueModify, {feedUrlPort, stage.feedValue()}, requestLimit) ||
		!runner.ask(ZelControlRequestCompositionUnpause, {}, requestLimit))
	{
		fprintf(stderr, "photowall does not start: %s\n%s\n", error.c_str(), runner.log().c_str());
		return false;
	}
	for (const double start = now(); now() - start < fillLimitSeconds; std::this_thread::sleep_for(50ms))
		if (isWallFull(runner, tiles, requestLimit))
			return true;
	fprintf(stderr, "photowall shows no full grid:\n%s\n", runner.log().c_str());
	return false;
}

/* The floor, in a process of its own: a window showing one frame, then the floor loop. */
int runFloor(const std::string &baseUrl, int tileSide)
{
	ZelApp_mainThread = pthread_self();
	ZelWindowOpenGl window = nullptr;
	runInBackground([&] { window = clearer::makeWindow(); });
	if (!window)
		return 1;
	const std::string size = "[{\"left\": 0, \"top\": 0}, {\"width\": " + std::to_string(screenWide) +
							 ", \"height\": " + std::to_string(screenHigh) + "}]";
	ZelList_ZelWindowProperty properties = ZelList_ZelWindowProperty_makeFromString(size.c_str());
	ZelList_ZelWindowProperty_retain(properties);
	runInBackground([&] { ZelWindowOpenGl_setProperties(window, properties); });
	ZelList_ZelWindowProperty_release(properties);
	pumpFor(0.5);

	Resizer resizer;
	std::vector<ZelImage> kept;
	for (int i = 1; i <= tiles; ++i)
	{
		ZelImage photo = ZelImage_get((baseUrl + "/photo-" + std::to_string(i) + ".jpg").c_str());
		ZelImage_retain(photo);
		kept.push_back(resizer.fill(photo, tileSide, tileSide));
		ZelImage_release(photo);
	}
	pumpFor(standingSeconds);
	// The parent reads our memory now, then stops us.
	printf("ready\n");
	fflush(stdout);
	pause();
	return 0;
}
} // namespace

int main(int argc, char **argv)
{
	if (argc == 4 && std::string(argv[1]) == "--floor")
		return runFloor(argv[2], atoi(argv[3]));

	WallStage stage(feedPhotos, photoWide, photoHigh);
	if (!stage.hasDisplay())
	{
		fprintf(stderr, "Xvfb did not start\n");
		return 1;
	}
	const zelkit::HttpsServer &server = stage.server;

	Memory wall;
	int tileSide = 0;
	{
		Runner runner;
		if (!fillWall(runner, stage))
			return 1;
		tileSide = atoi(
			runner.replyText(ZelControlRequestInputPortValueRetrieve, {false, std::string("ResizeImage__width")}).c_str());
		std::this_thread::sleep_for(std::chrono::duration<double>(standingSeconds));
		wall = memoryOf(runner.pid());
		runner.ask(ZelControlRequestCompositionStop, {int32_t(5), false}, requestLimit);
		runner.wait(requestLimit);
	}

	// The floor as a child of ours, with the display and the server's certificate.
	int output[2];
	if (pipe(output) != 0)
		return 1;
	const pid_t floor = fork();
	if (floor == 0)
	{
		dup2(output[1], STDOUT_FILENO);
		close(output[0]);
		setenv("DISPLAY", stage.display.c_str(), 1);
		server.trust();
		const std::string side = std::to_string(tileSide);
		execl("/proc/self/exe", argv[0], "--floor", server.baseUrl().c_str(), side.c_str(), (char *)nullptr);
		_exit(127);
	}
	close(output[1]);
	char ready[16] = {};
	const bool isReady = read(output[0], ready, sizeof ready - 1) > 0;
	const Memory floorMemory = memoryOf(floor);
	kill(floor, SIGKILL);
	waitpid(floor, nullptr, 0);
	if (!isReady)
	{
		fprintf(stderr, "the floor did not get ready\n");
		return 1;
	}

	printf("%d-photo local feed of %dx%d JPEGs over HTTPS, %d tiles of %dx%d, Xvfb %dx%d, after %.0f s standing\n",
		   feedPhotos, photoWide, photoHigh, tiles, tileSide, tileSide, screenWide, screenHigh, standingSeconds);
	printf("%-58s %8s %8s %8s\n", "", "PSS", "PSS anon", "RSS");
	print("photowall with the full grid standing", wall);
	print("floor: GL contexts, a window, the floor loop's tiles kept", floorMemory);
	printf("photowall above the floor: %.1f MiB PSS\n", wall.pss - floorMemory.pss);
	return 0;
}
