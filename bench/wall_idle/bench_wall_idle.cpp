/* What the photo wall costs while nothing happens: percent of one core and threads, paused before
 * the first unpause, then with its 15 tiles standing, first with the 1 ms heartbeat and then after
 * the slow-heartbeat request, under a runner subscribed to all telemetry. Beside each figure, in
 * alternating windows of the same run, the floor of that heartbeat: a bare process with one
 * thread on a 1 ms timer doing getrusage and one publish to a subscriber in this process; beside
 * the slow heartbeat, the floor of the frames that keep coming (a 60 Hz tick handed over). CPU
 * comes from the kernel's per-thread run times; the machine is shared, so every window is repeated
 * and the median printed. Starts its own Xvfb and the kit's HTTPS server; nothing is asserted. */
#include "tools/runner_client.h"

#include "bench/bench_support.h"
#include "bench/wall_stage.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zmq.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace zel::runner;
using namespace std::chrono_literals;

namespace
{
const int tiles = 15, repeats = 5;
const double windowSeconds = 2;
const Milliseconds requestLimit = 20s;

/* Nanoseconds on a CPU of each living thread of the process. */
std::map<std::string, uint64_t> threadRunTimes(pid_t pid)
{
	std::map<std::string, uint64_t> times;
	const std::string folder = "/proc/" + std::to_string(pid) + "/task";
	DIR *tasks = opendir(folder.c_str());
	if (!tasks)
		return times;
	while (dirent *task = readdir(tasks))
	{
		if (task->d_name[0] == '.')
			continue;
		std::ifstream file(folder + "/" + task->d_name + "/schedstat");
		uint64_t ns = 0;
		if (file >> ns)
			times[task->d_name] = ns;
	}
	closedir(tasks);
	return times;
}

/* Percent of one core over a window, and the threads at its end. Threads that end within the
 * window lose their share, threads that begin in it count whole. */
struct Window
{
	double percent = 0;
	size_t threads = 0;
};

Window measureWindow(pid_t pid)
{
	const std::map<std::string, uint64_t> before = threadRunTimes(pid);
	const double start = now();
	std::this_thread::sleep_for(std::chrono::duration<double>(windowSeconds));
	const std::map<std::string, uint64_t> after = threadRunTimes(pid);
	const double seconds = now() - start;
	uint64_t ran = 0;
	for (const auto &[thread, ns] : after)
	{
		auto was = before.find(thread);
		ran += ns - (was == before.end() ? 0 : std::min(was->second, ns));
	}
	return {100.0 * double(ran) / 1e9 / seconds, after.size()};
}

double median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values.empty() ? 0 : values[values.size() / 2];
}

uint64_t microseconds(const timeval &time)
{
	return uint64_t(time.tv_sec) * 1000000 + uint64_t(time.tv_usec);
}

/* The floor's process: every millisecond getrusage and one three-frame publish, as the heartbeat
 * sends it. Made before this process has threads; stopped with SIGSTOP between its windows. */
[[noreturn]] void heartbeatFloor(const std::string &endpoint)
{
	void *context = zmq_ctx_new();
	void *publisher = zmq_socket(context, ZMQ_PUB);
	if (zmq_bind(publisher, endpoint.c_str()) != 0)
		_exit(1);
	timespec next;
	clock_gettime(CLOCK_MONOTONIC, &next);
	for (;;)
	{
		next.tv_nsec += 1000000;
		if (next.tv_nsec >= 1000000000)
		{
			next.tv_nsec -= 1000000000;
			++next.tv_sec;
		}
		// After a SIGSTOP the missed beats are skipped, not caught up.
		timespec current;
		clock_gettime(CLOCK_MONOTONIC, &current);
		if (current.tv_sec > next.tv_sec || (current.tv_sec == next.tv_sec && current.tv_nsec > next.tv_nsec))
			next = current;
		clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
		rusage usage;
		getrusage(RUSAGE_SELF, &usage);
		const int type = ZelTelemetryStats;
		const uint64_t user = microseconds(usage.ru_utime), system = microseconds(usage.ru_stime);
		zmq_send(publisher, &type, sizeof type, ZMQ_SNDMORE | ZMQ_DONTWAIT);
		zmq_send(publisher, &user, sizeof user, ZMQ_SNDMORE | ZMQ_DONTWAIT);
		zmq_send(publisher, &system, sizeof system, ZMQ_DONTWAIT);
	}
}

/* The floor of a standing wall's frames: a thread sleeping to a 60 Hz grid that hands each tick to
 * a second, sleeping thread, as the frame clock hands each frame to a trigger worker. */
[[noreturn]] void frameFloor()
{
	std::mutex mutex;
	std::condition_variable ticked;
	uint64_t ticks = 0, taken = 0;
	std::thread worker([&] {
		std::unique_lock<std::mutex> lock(mutex);
		for (;;)
		{
			ticked.wait(lock, [&] { return ticks != taken; });
			taken = ticks;
		}
	});
	const auto period = std::chrono::nanoseconds(1000000000 / 60);
	auto next = std::chrono::steady_clock::now();
	for (;;)
	{
		next += period;
		if (next < std::chrono::steady_clock::now())
			next = std::chrono::steady_clock::now();
		std::this_thread::sleep_until(next);
		std::lock_guard<std::mutex> lock(mutex);
		++ticks;
		ticked.notify_one();
	}
}

/* The subscriber in this process: its I/O thread takes the messages in, as a runner's does. */
class FloorSubscriber
{
public:
	explicit FloorSubscriber(const std::string &endpoint)
	{
		socket = zmq_socket(context, ZMQ_SUB);
		const int highWater = 100000;
		zmq_setsockopt(socket, ZMQ_RCVHWM, &highWater, sizeof highWater);
		zmq_setsockopt(socket, ZMQ_SUBSCRIBE, "", 0);
		zmq_connect(socket, endpoint.c_str());
	}
	~FloorSubscriber()
	{
		zmq_close(socket);
		zmq_ctx_term(context);
	}
	size_t drain()
	{
		size_t frames = 0;
		char buffer[64];
		while (zmq_recv(socket, buffer, sizeof buffer, ZMQ_DONTWAIT) >= 0)
			++frames;
		return frames;
	}

private:
	void *context = zmq_ctx_new();
	void *socket = nullptr;
};

struct Figures
{
	std::vector<double> wall, floor;
	size_t threads = 0;
};

/* Alternating windows of the wall and of a floor process (whose messages, if any, are drained). */
Figures measure(Runner &runner, pid_t floorPid, FloorSubscriber *subscriber)
{
	Figures figures;
	for (int i = 0; i < repeats; ++i)
	{
		runner.drainTelemetry();
		const Window wall = measureWindow(runner.pid());
		figures.wall.push_back(wall.percent);
		figures.threads = wall.threads;
		runner.drainTelemetry();
		kill(floorPid, SIGCONT);
		std::this_thread::sleep_for(50ms);
		if (subscriber)
			subscriber->drain();
		figures.floor.push_back(measureWindow(floorPid).percent);
		kill(floorPid, SIGSTOP);
		if (subscriber)
			subscriber->drain();
	}
	return figures;
}

void printRow(const char *what, const Figures &f, const char *target)
{
	const double wall = median(f.wall), floor = median(f.floor);
	printf("%-40s %8.2f%% %8.2f%% %7.2fx %4zu   %s\n", what, wall, floor, wall / floor, f.threads, target);
}

} // namespace

int main()
{
	zelkit::TempFolder sockets;
	const std::string floorEndpoint = "ipc://" + sockets.path() + "/floor";
	const pid_t floorPid = fork();
	if (floorPid == 0)
		heartbeatFloor(floorEndpoint);
	kill(floorPid, SIGSTOP);
	const pid_t framesPid = fork();
	if (framesPid == 0)
		frameFloor();
	kill(framesPid, SIGSTOP);

	WallStage stage(20, 1024, 768);
	if (!stage.hasDisplay())
	{
		fprintf(stderr, "Xvfb did not start\n");
		return 1;
	}
	FloorSubscriber subscriber(floorEndpoint);

	Runner runner;
	std::string error;
	if (!runner.start(stage.wallOptions(), &error) ||
		!runner.ask(ZelControlRequestInputPortValueModify, {feedUrlPort, stage.feedValue()}, requestLimit))
	{
		fprintf(stderr, "photowall did not start: %s\n%s\n", error.c_str(), runner.log().c_str());
		return 1;
	}
	const Figures paused = measure(runner, floorPid, &subscriber);

	runner.ask(ZelControlRequestCompositionUnpause, {}, requestLimit);
	const double launch = now();
	while (!isWallFull(runner, tiles, requestLimit) && now() - launch < 120)
	{
		runner.drainTelemetry();
		std::this_thread::sleep_for(100ms);
	}
	if (!isWallFull(runner, tiles, requestLimit))
	{
		fprintf(stderr, "photowall did not fill its grid:\n%s\n", runner.log().c_str());
		return 1;
	}
	// The last tile is fetched, resized and drawn.
	std::this_thread::sleep_for(3s);
	const Figures standing = measure(runner, floorPid, &subscriber);
	runner.ask(ZelControlRequestSlowHeartbeat, {}, requestLimit);
	const Figures slow = measure(runner, framesPid, nullptr);

	runner.ask(ZelControlRequestCompositionStop, {int32_t(5), false}, requestLimit);
	runner.wait(requestLimit);
	for (pid_t floor : {floorPid, framesPid})
	{
		kill(floor, SIGKILL);
		waitpid(floor, nullptr, 0);
	}

	printf("percent of one core, median of %d windows of %.0f s; floor: a bare 1 ms heartbeat process, and for the\n"
		   "slow heartbeat a bare 60 Hz clock thread handing each tick to a second thread (the frames' two wakes)\n",
		   repeats, windowSeconds);
	printf("%-40s %9s %9s %8s %4s   %s\n", "photowall", "wall", "floor", "ratio", "thr", "target");
	printRow("paused before the first unpause", paused, "ratio 1.20x or less");
	printRow("15 tiles standing, 1 ms heartbeat", standing, "ratio 1.20x or less");
	printRow("15 tiles standing, slow heartbeat", slow, "wall 0.50% or less (frames floor beside)");
	return 0;
}
