/* What the photo wall costs while nothing happens: percent of one core and threads, paused before
 * the first unpause, then with its 15 tiles standing, first with the 1 ms heartbeat and then after
 * the slow-heartbeat request, under a runner subscribed to all telemetry. Beside each figure, in
 * alternating windows of the same run, the floor of that heartbeat: a bare process with one
 * thread on a 1 ms timer doing getrusage and one publish to a subscriber in this process; beside
 * the standing wall also that floor in the standing wall's shape (as many threads, which getrusage
 * sums, and its 60 Hz frames, each publishing the one port update that the runner's subscription
 * asks of a frame); beside the slow heartbeat, the floor of the frames that keep coming (a 60 Hz
 * tick handed over). CPU comes from the kernel's per-thread run times; the machine is shared, so
 * every window is repeated and the median printed. Starts its own Xvfb and the kit's HTTPS server;
 * nothing is asserted. */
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
#include <functional>
#include <map>
#include <memory>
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

/* A 60 Hz clock thread handing each tick to `take`, run on a second, sleeping thread, as the frame
 * clock hands each frame to a trigger worker. */
void runFrames(std::function<void()> take)
{
	struct Ticks
	{
		std::mutex mutex;
		std::condition_variable ticked;
		uint64_t count = 0;
	};
	auto ticks = std::make_shared<Ticks>();
	std::thread([ticks, take] {
		uint64_t taken = 0;
		for (;;)
		{
			{
				std::unique_lock<std::mutex> lock(ticks->mutex);
				ticks->ticked.wait(lock, [&] { return ticks->count != taken; });
				taken = ticks->count;
			}
			take();
		}
	}).detach();
	std::thread([ticks] {
		const auto period = std::chrono::nanoseconds(1000000000 / 60);
		auto next = std::chrono::steady_clock::now();
		for (;;)
		{
			next += period;
			if (next < std::chrono::steady_clock::now())
				next = std::chrono::steady_clock::now();
			std::this_thread::sleep_until(next);
			std::lock_guard<std::mutex> lock(ticks->mutex);
			++ticks->count;
			ticks->ticked.notify_one();
		}
	}).detach();
}

/* The floor's process: every millisecond getrusage and one three-frame publish, as the heartbeat
 * sends it. Made before this process has threads; stopped with SIGSTOP between its windows. With a
 * `shape` pipe it first reads a thread count from it and takes the standing wall's shape: that many
 * threads in all (the ones it doesn't need idle) and the frames, each publishing one port update. */
[[noreturn]] void heartbeatFloor(const std::string &endpoint, int shape = -1)
{
	int threads = 0;
	if (shape >= 0 && read(shape, &threads, sizeof threads) != sizeof threads)
		_exit(1);
	void *context = zmq_ctx_new();
	void *publisher = zmq_socket(context, ZMQ_PUB);
	if (zmq_bind(publisher, endpoint.c_str()) != 0)
		_exit(1);
	std::mutex publishing;
	if (shape >= 0)
	{
		runFrames([&] {
			static const char port[] = "RenderLayersToWindow__requestedFrame", summary[] = "24.6668";
			const int type = ZelTelemetryOutputPortsUpdated;
			const bool sent = true;
			std::lock_guard<std::mutex> lock(publishing);
			zmq_send(publisher, &type, sizeof type, ZMQ_SNDMORE | ZMQ_DONTWAIT);
			zmq_send(publisher, port, sizeof port, ZMQ_SNDMORE | ZMQ_DONTWAIT);
			zmq_send(publisher, &sent, sizeof sent, ZMQ_SNDMORE | ZMQ_DONTWAIT);
			zmq_send(publisher, summary, sizeof summary, ZMQ_DONTWAIT);
		});
		// This thread, the frames' two and the messaging library's two.
		for (int idle = 5; idle < threads; ++idle)
			std::thread([] {
				for (;;)
					pause();
			}).detach();
	}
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
		std::lock_guard<std::mutex> lock(publishing);
		zmq_send(publisher, &type, sizeof type, ZMQ_SNDMORE | ZMQ_DONTWAIT);
		zmq_send(publisher, &user, sizeof user, ZMQ_SNDMORE | ZMQ_DONTWAIT);
		zmq_send(publisher, &system, sizeof system, ZMQ_DONTWAIT);
	}
}

/* The floor of a standing wall's frames when nothing is published: the 60 Hz hand-over alone. */
[[noreturn]] void frameFloor()
{
	runFrames([] {});
	for (;;)
		pause();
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

/* A floor process and, if it publishes, the subscriber that takes its messages in. */
struct Floor
{
	pid_t pid;
	FloorSubscriber *subscriber;
};

struct Figures
{
	std::vector<double> wall;
	std::vector<std::vector<double>> floors; // one list a floor, in the order given
	size_t threads = 0;
};

/* Alternating windows of the wall and of each floor process (whose messages are drained). */
Figures measure(Runner &runner, const std::vector<Floor> &floors)
{
	Figures figures;
	figures.floors.resize(floors.size());
	for (int i = 0; i < repeats; ++i)
	{
		runner.drainTelemetry();
		const Window wall = measureWindow(runner.pid());
		figures.wall.push_back(wall.percent);
		figures.threads = wall.threads;
		for (size_t f = 0; f < floors.size(); ++f)
		{
			runner.drainTelemetry();
			kill(floors[f].pid, SIGCONT);
			std::this_thread::sleep_for(50ms);
			if (floors[f].subscriber)
				floors[f].subscriber->drain();
			figures.floors[f].push_back(measureWindow(floors[f].pid).percent);
			kill(floors[f].pid, SIGSTOP);
			if (floors[f].subscriber)
				floors[f].subscriber->drain();
		}
	}
	return figures;
}

void printRow(const char *what, const Figures &f, size_t floor, const char *target)
{
	const double wall = median(f.wall), floorPercent = median(f.floors[floor]);
	printf("%-40s %8.2f%% %8.2f%% %7.2fx %4zu   %s\n", what, wall, floorPercent, wall / floorPercent, f.threads, target);
}

} // namespace

int main()
{
	zelkit::TempFolder sockets;
	const std::string floorEndpoint = "ipc://" + sockets.path() + "/floor",
					  shapedEndpoint = "ipc://" + sockets.path() + "/shaped";
	const pid_t floorPid = fork();
	if (floorPid == 0)
		heartbeatFloor(floorEndpoint);
	kill(floorPid, SIGSTOP);
	int shape[2];
	if (pipe(shape) != 0)
		return 1;
	const pid_t shapedPid = fork();
	if (shapedPid == 0)
		heartbeatFloor(shapedEndpoint, shape[0]);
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
	FloorSubscriber subscriber(floorEndpoint), shapedSubscriber(shapedEndpoint);

	Runner runner;
	std::string error;
	if (!runner.start(stage.wallOptions(), &error) ||
		!runner.ask(ZelControlRequestInputPortValueModify, {feedUrlPort, stage.feedValue()}, requestLimit))
	{
		fprintf(stderr, "photowall did not start: %s\n%s\n", error.c_str(), runner.log().c_str());
		return 1;
	}
	const Figures paused = measure(runner, {{floorPid, &subscriber}});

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
	// The shaped floor takes the standing wall's thread count, sets up, and waits for its windows.
	const int wallThreads = int(measureWindow(runner.pid()).threads);
	if (write(shape[1], &wallThreads, sizeof wallThreads) != sizeof wallThreads)
		return 1;
	std::this_thread::sleep_for(500ms);
	kill(shapedPid, SIGSTOP);
	const Figures standing = measure(runner, {{floorPid, &subscriber}, {shapedPid, &shapedSubscriber}});
	runner.ask(ZelControlRequestSlowHeartbeat, {}, requestLimit);
	const Figures slow = measure(runner, {{framesPid, nullptr}});

	runner.ask(ZelControlRequestCompositionStop, {int32_t(5), false}, requestLimit);
	runner.wait(requestLimit);
	for (pid_t floor : {floorPid, shapedPid, framesPid})
	{
		kill(floor, SIGKILL);
		waitpid(floor, nullptr, 0);
	}

	printf("percent of one core, median of %d windows of %.0f s; floor: a bare 1 ms heartbeat process; in the wall's\n"
		   "shape, that heartbeat with the wall's threads and its 60 Hz frames, each publishing a port update; for the\n"
		   "slow heartbeat a bare 60 Hz clock thread handing each tick to a second thread (the frames' two wakes)\n",
		   repeats, windowSeconds);
	printf("%-40s %9s %9s %8s %4s   %s\n", "photowall", "wall", "floor", "ratio", "thr", "target");
	printRow("paused before the first unpause", paused, 0, "ratio 1.20x or less");
	printRow("15 tiles standing, 1 ms heartbeat", standing, 0, "ratio 1.20x or less");
	printRow("  the same, floor in the wall's shape", standing, 1, "(the structure's own cost: the gap left)");
	printRow("15 tiles standing, slow heartbeat", slow, 0, "wall 0.50% or less (frames floor beside)");
	return 0;
}
