/* The surface pool: reuse only after give-back and signal (or the reclaim delay), look-up by id in
 * this process and, through shared memory private to the user, in a child process. */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/gl/gl_test.h"

extern char **environ;

namespace
{
constexpr int width = 37, height = 21;
const char childVariable[] = "ZEL_GL_TEST_SURFACE_ID";

class GlSurface : public testing::Test
{
protected:
	void SetUp() override { context = ZelGlContext_use(); }
	void TearDown() override { ZelGlContext_disuse(context); }
	ZelGlContext context = nullptr;
};

/* Copies a surface found by id into a rectangle texture of our own and reads it back. */
std::vector<unsigned char> copyOut(ZelIOSurfaceRef surface)
{
	GLuint texture;
	glGenTextures(1, &texture);
	glBindTexture(GL_TEXTURE_RECTANGLE, texture);
	bool bound = ZelIoSurface_bindToTexture(surface, GL_TEXTURE_RECTANGLE, GL_RGBA, width, height, GL_BGRA,
											GL_UNSIGNED_INT_8_8_8_8_REV);
	glBindTexture(GL_TEXTURE_RECTANGLE, 0);
	std::vector<unsigned char> rgba;
	if (bound)
		rgba = gl_test::readRgba(GL_TEXTURE_RECTANGLE, texture, width, height);
	glDeleteTextures(1, &texture);
	return rgba;
}

TEST_F(GlSurface, NotReusedBeforeItsSignalAndReusedAfter)
{
	GLuint texture = 0;
	ZelIoSurface first = ZelIoSurfacePool_use(context, width, height, &texture);
	ASSERT_TRUE(first);
	EXPECT_EQ(texture, ZelIoSurfacePool_getTexture(first));
	EXPECT_EQ(ZelIoSurfacePool_getWidth(first), width);
	EXPECT_EQ(ZelIoSurfacePool_getHeight(first), height);
	ZelIoSurfacePool_disuse(first);
	ZelIoSurface second = ZelIoSurfacePool_use(context, width, height, &texture);
	EXPECT_NE(second, first); // given back, not signalled
	EXPECT_NE(ZelIoSurfacePool_getId(second), ZelIoSurfacePool_getId(first));
	ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(first));
	EXPECT_EQ(ZelIoSurfacePool_use(context, width, height, &texture), first);

	// Signalled before it is given back (a consumer on another thread): reused after the give-back.
	ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(second));
	ZelIoSurface third = ZelIoSurfacePool_use(context, width, height, &texture);
	EXPECT_NE(third, second);
	ZelIoSurfacePool_disuse(second);
	EXPECT_EQ(ZelIoSurfacePool_use(context, width, height, &texture), second);
	for (ZelIoSurface surface : {first, second, third})
	{
		ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(surface));
		ZelIoSurfacePool_disuse(surface);
	}
}

TEST_F(GlSurface, UnsignalledSurfacesAreReclaimedAfterTheDelay)
{
	ZelIoSurfacePool_setReclaimDelay(0.05);
	GLuint texture;
	ZelIoSurface abandoned = ZelIoSurfacePool_use(context, 5, 3, &texture);
	ZelIoSurfacePool_disuse(abandoned); // its consumer never signals
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	ZelIoSurface again = ZelIoSurfacePool_use(context, 5, 3, &texture);
	ZelIoSurfacePool_setReclaimDelay(30);
	EXPECT_EQ(again, abandoned);
	ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(again));
	ZelIoSurfacePool_disuse(again);
}

TEST_F(GlSurface, LookedUpByIdInThisProcess)
{
	GLuint texture;
	ZelIoSurface surface = ZelIoSurfacePool_use(context, width, height, &texture);
	gl_test::renderPattern(context, GL_TEXTURE_RECTANGLE, texture, width, height);
	uint32_t id = ZelIoSurfacePool_getId(surface);
	ZelIoSurfacePool_disuse(surface); // as the renderer does, before anyone reads it
	EXPECT_EQ(ZelIoSurface_lookup(id + 1 == 0 ? 1 : id ^ 0x3ff), nullptr);
	ZelIOSurfaceRef found = ZelIoSurface_lookup(id);
	ASSERT_TRUE(found);
	EXPECT_EQ(gl_test::differenceFromPattern(copyOut(found), width, height), "");
	std::string log = gl_test::capturedLog([&] {
		EXPECT_FALSE(ZelIoSurface_bindToTexture(found, GL_TEXTURE_RECTANGLE, GL_RGBA, width + 1, height, GL_BGRA,
												GL_UNSIGNED_INT_8_8_8_8_REV));
	});
	EXPECT_NE(log.find("not 38x21"), std::string::npos) << log;
	ZelIoSurfacePool_signal(found);
	ZelIoSurface_release(found);
	EXPECT_EQ(ZelIoSurfacePool_use(context, width, height, &texture), surface);
	ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(surface));
	ZelIoSurfacePool_disuse(surface);
}

// Two consumers of one id (an image's interprocess form read twice): once the first has signalled,
// the producer may take the surface again while the second still waits on its fence and reads it.
// The read holds the surface: it sees a whole frame, or refuses one being drawn again.
TEST_F(GlSurface, AReadHoldsTheSurfaceAgainstItsProducer)
{
	constexpr int side = 512, rounds = 120;
	std::mutex mutex;
	std::condition_variable changed;
	uint32_t publishedId = 0;
	int publishedRound = -1, signalledRound = -1, readRound = -1, wrongReads = 0, reads = 0;
	auto colourOf = [](int round) { return (unsigned char)(round + 5); };

	gl_test::startCapture(); // the refusals' log lines
	// A consumer's look-up of a round's id, once it is published, and its end of that round.
	auto lookUp = [&](int round) {
		std::unique_lock lock(mutex);
		changed.wait(lock, [&] { return publishedRound == round; });
		const uint32_t id = publishedId;
		lock.unlock();
		return ZelIoSurface_lookup(id);
	};
	auto finish = [&](ZelIOSurfaceRef found, int round, int &finishedRound) {
		ZelIoSurfacePool_signal(found);
		ZelIoSurface_release(found);
		std::lock_guard lock(mutex);
		finishedRound = round;
		changed.notify_all();
	};
	std::thread early([&] {
		for (int round = 0; round < rounds; ++round)
			finish(lookUp(round), round, signalledRound);
	});
	std::thread reader([&] {
		ZelGlContext own = ZelGlContext_use();
		GLuint texture;
		glGenTextures(1, &texture);
		for (int round = 0; round < rounds; ++round)
		{
			ZelIOSurfaceRef found = lookUp(round);
			glBindTexture(GL_TEXTURE_RECTANGLE, texture);
			bool bound = ZelIoSurface_bindToTexture(found, GL_TEXTURE_RECTANGLE, GL_RGBA, side, side, GL_BGRA,
													GL_UNSIGNED_INT_8_8_8_8_REV);
			glBindTexture(GL_TEXTURE_RECTANGLE, 0);
			if (bound)
			{
				std::vector<unsigned char> rgba = gl_test::readRgba(GL_TEXTURE_RECTANGLE, texture, side, side);
				// This round's frame, or a later one's when the producer drew the surface again
				// and gave it back before this read began: whole either way.
				bool whole = rgba[0] >= colourOf(round) && rgba[3] == 255;
				for (size_t i = 0; i < rgba.size(); i += 4)
					whole = whole && std::equal(rgba.begin() + i, rgba.begin() + i + 4, rgba.begin());
				std::lock_guard lock(mutex);
				++reads;
				wrongReads += !whole;
			}
			finish(found, round, readRound);
		}
		glDeleteTextures(1, &texture);
		ZelGlContext_disuse(own);
	});

	GLuint framebuffer;
	glGenFramebuffers(1, &framebuffer);
	for (int round = 0; round < rounds; ++round)
	{
		GLuint texture;
		ZelIoSurface surface = ZelIoSurfacePool_use(context, side, side, &texture);
		ASSERT_TRUE(surface);
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, texture, 0);
		glClearColor(colourOf(round) / 255.0f, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		ZelIoSurfacePool_disuse(surface);
		std::unique_lock lock(mutex);
		// The reader may still be on the last round: the next one starts once the early consumer
		// has signalled this one.
		changed.wait(lock, [&] { return readRound == round - 1; });
		publishedId = ZelIoSurfacePool_getId(surface);
		publishedRound = round;
		changed.notify_all();
		changed.wait(lock, [&] { return signalledRound == round; });
	}
	early.join();
	reader.join();
	gl_test::stopCapture();
	glDeleteFramebuffers(1, &framebuffer);
	EXPECT_EQ(wrongReads, 0) << "of " << reads << " reads";
	EXPECT_GT(reads, 0);
}

int runChild(uint32_t id)
{
	std::string variable = std::string(childVariable) + "=" + std::to_string(id);
	std::vector<char *> environment;
	for (char **entry = environ; *entry; ++entry)
		environment.push_back(*entry);
	environment.push_back(variable.data());
	environment.push_back(nullptr);
	std::string filter = "--gtest_filter=GlSurfaceChild.ReadsThePublishedSurface";
	char program[] = "/proc/self/exe";
	char *arguments[] = {program, filter.data(), nullptr};
	pid_t child;
	if (posix_spawn(&child, program, nullptr, nullptr, arguments, environment.data()) != 0)
		return -1;
	int status = 0;
	waitpid(child, &status, 0);
	return status;
}

TEST_F(GlSurface, AChildProcessReadsItsExactPixelsById)
{
	GLuint texture;
	ZelIoSurface surface = ZelIoSurfacePool_use(context, width, height, &texture);
	gl_test::renderPattern(context, GL_TEXTURE_RECTANGLE, texture, width, height);
	uint32_t id = ZelIoSurfacePool_getId(surface);
	ZelIoSurfacePool_disuse(surface);
	ASSERT_TRUE(ZelIoSurfacePool_publish(id));
	std::string path = "/dev/shm/zel-iosurface-" + std::to_string(id);
	struct stat status;
	ASSERT_EQ(stat(path.c_str(), &status), 0);
	EXPECT_EQ(status.st_mode & 0777, 0600u);
	EXPECT_EQ(status.st_uid, geteuid());

	EXPECT_EQ(ZelIoSurfacePool_use(context, width, height, &texture) == surface, false); // not yet signalled
	int childStatus = runChild(id);
	EXPECT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0) << childStatus;
	// The child's signal reached the pool: the surface comes back, and its shared memory goes.
	EXPECT_EQ(ZelIoSurfacePool_use(context, width, height, &texture), surface);
	EXPECT_NE(stat(path.c_str(), &status), 0);
	ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(surface));
	ZelIoSurfacePool_disuse(surface);
}

TEST_F(GlSurface, PublishingReplacesAStaleObjectWithAPrivateOne)
{
	GLuint texture;
	ZelIoSurface surface = ZelIoSurfacePool_use(context, 4, 4, &texture);
	uint32_t id = ZelIoSurfacePool_getId(surface);
	ZelIoSurfacePool_disuse(surface);
	// Left by a dead process whose id this process now has, readable by all.
	std::string name = "/zel-iosurface-" + std::to_string(id);
	int fd = shm_open(name.c_str(), O_CREAT | O_RDWR, 0644);
	ASSERT_GE(fd, 0);
	fchmod(fd, 0644);
	ASSERT_EQ(ftruncate(fd, 4096), 0);
	close(fd);
	ASSERT_TRUE(ZelIoSurfacePool_publish(id));
	struct stat status;
	ASSERT_EQ(stat(("/dev/shm" + name).c_str(), &status), 0);
	EXPECT_EQ(status.st_mode & 0777, 0600u);
	EXPECT_EQ(status.st_size, 32 + 4 * 4 * 4);
	ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(surface));
	EXPECT_EQ(ZelIoSurfacePool_use(context, 4, 4, &texture), surface);
	EXPECT_NE(stat(("/dev/shm" + name).c_str(), &status), 0);
	ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(surface));
	ZelIoSurfacePool_disuse(surface);
}

TEST(GlSurfaceChild, ReadsThePublishedSurface)
{
	const char *id = getenv(childVariable);
	if (!id)
		GTEST_SKIP() << "run by AChildProcessReadsItsExactPixelsById";
	ZelGlContext context = ZelGlContext_use();
	ZelIOSurfaceRef surface = ZelIoSurface_lookup(strtoul(id, nullptr, 10));
	ASSERT_TRUE(surface);
	EXPECT_EQ(ZelIoSurface_getWidth(surface), width);
	EXPECT_EQ(gl_test::differenceFromPattern(copyOut(surface), width, height), "");
	ZelIoSurfacePool_signal(surface);
	ZelIoSurface_release(surface);
	ZelGlContext_disuse(context);
}

TEST(GlSurfaceSharing, SharedMemoryNotPrivateToTheUserIsRefused)
{
	const uint32_t id = 1 + getpid() % 1023; // process id 0 in its high bits: no pool hands it out
	std::string name = "/zel-iosurface-" + std::to_string(id);
	shm_unlink(name.c_str());
	int fd = shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
	ASSERT_GE(fd, 0);
	fchmod(fd, 0644);
	ASSERT_EQ(ftruncate(fd, 32 + 4), 0);
	close(fd);
	std::string log = gl_test::capturedLog([&] { EXPECT_EQ(ZelIoSurface_lookup(id), nullptr); });
	EXPECT_NE(log.find("not private to this user"), std::string::npos) << log;

	// Private, but not a surface.
	fd = shm_open(name.c_str(), O_RDWR, 0);
	fchmod(fd, 0600);
	close(fd);
	log = gl_test::capturedLog([&] { EXPECT_EQ(ZelIoSurface_lookup(id), nullptr); });
	EXPECT_NE(log.find("malformed"), std::string::npos) << log;
	shm_unlink(name.c_str());
}
} // namespace
