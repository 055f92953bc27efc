/* The runner connection's ends within one process: a set-up that fails leaves no ZeroMQ thread of
 * its own behind, and a send that comes as the telemetry closes does nothing. */
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/framing.h"
#include "runtime/control.h"
#include "runtime/telemetry.h"

namespace {

// The threads that ZeroMQ names after itself (I/O and reaper threads).
int zeroMqThreads()
{
	int count = 0;
	DIR *tasks = opendir("/proc/self/task");
	while (dirent *task = tasks ? readdir(tasks) : nullptr)
	{
		std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
		std::string name;
		if (std::getline(comm, name) && name.rfind("ZMQbg", 0) == 0)
			++count;
	}
	if (tasks)
		closedir(tasks);
	return count;
}

TEST(RunnerConnection, FailedSetUpTerminatesTheContextItMade)
{
	testing::internal::CaptureStderr();
	EXPECT_FALSE(zelRunnerOpen(nullptr, "nonsense://control", "nonsense://telemetry"));
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("couldn't establish communication to be controlled by the runner"), std::string::npos) << log;
	EXPECT_EQ(zeroMqThreads(), 0);
}

// Senders run all along while the telemetry opens and closes again and again: each either reaches
// the queue while it is there or does nothing, never touching a queue being made or let go.
TEST(RunnerConnection, SendsRacingTheTelemetryOpeningAndClosingDoNothing)
{
	void *context = zmq_ctx_new();
	isSendingEventTelemetry = true;
	std::atomic<bool> isDone{false};
	std::atomic<int> sent{0};
	std::vector<std::thread> senders;
	for (int t = 0; t < 4; ++t)
		senders.emplace_back([&] {
			while (!isDone)
			{
				sendNodeExecutionStarted("Node");
				++sent;
			}
		});
	for (int round = 0; round < 20; ++round)
	{
		std::string endpoint = "inproc://connection-test-telemetry-" + std::to_string(round);
		ASSERT_TRUE(zelTelemetryOpenSocket(context, endpoint.c_str()));
		for (int atLeast = sent + 20; sent < atLeast;)
			std::this_thread::yield();
		zelTelemetryClose();
	}
	isDone = true;
	for (std::thread &sender : senders)
		sender.join();
	isSendingEventTelemetry = false;
	zmq_ctx_term(context);
}

}
