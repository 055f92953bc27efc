/* The window recorder on a headless GL with an injected clock: frame times counted in ticks from the
 * first frame's arrival, upright rows, frames of another size fitted into the movie's, a missing
 * surface skipped, frames still in the background stage at finish left out, and a recording
 * process killed mid-way. */
#include "movie_probe.h"

#include "library/shell/window_recorder.h"

#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace movieprobe;

namespace {

constexpr uint32_t red = 0xffff0000, green = 0xff00ff00, blue = 0xff0000ff;

class WindowRecorderTest : public testing::Test
{
protected:
	void SetUp() override
	{
		unsetenv("DISPLAY");
		context = ZelGlContext_use();
		ASSERT_NE(context, nullptr);
		path = testing::TempDir() + "window_recorder_" + std::to_string(getpid()) + ".mov";
	}
	void TearDown() override
	{
		recorder.reset();
		for (ZelIoSurface surface : surfaces)
		{
			ZelGlContextScope scope(context);
			ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(surface));
			ZelIoSurfacePool_disuse(surface);
		}
		ZelGlContext_disuse(context);
		unlink(path.c_str());
	}

	void record(int width, int height) { ASSERT_TRUE(recorder = ZelWindowRecorder::make(width, height, path, clock)); }

	/* A surface whose pixel (x, y from the bottom) is colour(x, y), 0xAARRGGBB. */
	ZelIoSurface surface(int width, int height, const std::function<uint32_t(int, int)> &colour)
	{
		ZelGlContextScope scope(context);
		GLuint texture = 0;
		ZelIoSurface made = ZelIoSurfacePool_use(context, (unsigned short)width, (unsigned short)height, &texture);
		std::vector<uint32_t> pixels(size_t(width) * size_t(height));
		for (int y = 0; y < height; ++y)
			for (int x = 0; x < width; ++x)
				pixels[size_t(y) * size_t(width) + size_t(x)] = colour(x, y);
		glBindTexture(GL_TEXTURE_RECTANGLE, texture);
		glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
		glBindTexture(GL_TEXTURE_RECTANGLE, 0);
		ZelGlContext_flush(context);
		surfaces.push_back(made);
		return made;
	}
	ZelIoSurface plain(int width, int height, uint32_t colour)
	{
		return surface(width, height, [colour](int, int) { return colour; });
	}
	/* Saves a frame that reaches the writer at `seconds`, and waits for both stages. The encoder is
	 * let catch up first: on a busy machine it may still hold the frames before, and drop this one. */
	void save(ZelIoSurface surface, double seconds)
	{
		for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
			 !recorder->isReadyForMoreFrames() && std::chrono::steady_clock::now() < until;)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		now = seconds;
		recorder->saveImage(surface);
		ZelQueue_sync(recorder->queue(), [] {});
	}

	ZelGlContext context = nullptr;
	std::string path;
	std::atomic<double> now{0};
	ZelWindowRecorder::Clock clock = [this] { return now.load(); };
	std::unique_ptr<ZelWindowRecorder> recorder;
	std::vector<ZelIoSurface> surfaces;
};

TEST_F(WindowRecorderTest, AppendsUprightFramesAtTicksCountedFromTheFirst)
{
	record(64, 48);
	EXPECT_EQ(recorder->originalWidth(), 64);
	EXPECT_EQ(recorder->originalHeight(), 48);
	// Blue on the bottom half, as GL has it.
	ZelIoSurface frame = surface(64, 48, [](int, int y) { return y < 24 ? blue : red; });
	// Two in the first tick, one a little later, two half a second on.
	for (double at : {100.0, 100.0, 100.01, 100.5, 100.5})
		save(frame, at);
	recorder->finish();
	EXPECT_EQ(recorder->frameCount(), 5);

	const Movie movie = probe(path);
	ASSERT_TRUE(movie.isReadable);
	EXPECT_EQ(movie.brand, "qt");
	EXPECT_EQ(movie.codec, "h264");
	EXPECT_EQ(movie.width, 64);
	EXPECT_EQ(movie.height, 48);
	EXPECT_EQ(movie.times, (std::vector<int64_t>{0, 1, 2, 30, 31}));
	const auto frames = decodeFrames(path, 64, 48);
	ASSERT_EQ(frames.size(), 5u);
	EXPECT_TRUE(near(pixel(frames[0], 64, 32, 2), 0xff0000)) << std::hex << pixel(frames[0], 64, 32, 2);
	EXPECT_TRUE(near(pixel(frames[0], 64, 32, 45), 0x0000ff)) << std::hex << pixel(frames[0], 64, 32, 45);
}

TEST_F(WindowRecorderTest, FramesOfAnotherSizeFitTheMovieCentredBetweenTransparentBars)
{
	record(96, 64);
	save(plain(192, 64, red), 1);   // wider: 96 x 32 between bars above and below
	save(plain(48, 64, green), 2);  // narrower: 48 x 64 between bars left and right
	recorder->finish();
	const auto frames = decodeFrames(path, 96, 64);
	ASSERT_EQ(frames.size(), 2u);
	struct Probe
	{
		size_t frame;
		int x, y;
		uint32_t colour;
	};
	for (const Probe &p : {Probe{0, 48, 32, 0xff0000}, Probe{0, 48, 20, 0xff0000}, Probe{0, 48, 4, 0}, Probe{0, 48, 59, 0},
						   Probe{1, 48, 32, 0x00ff00}, Probe{1, 28, 32, 0x00ff00}, Probe{1, 6, 32, 0}, Probe{1, 90, 32, 0}})
		EXPECT_TRUE(near(pixel(frames[p.frame], 96, p.x, p.y), p.colour))
			<< "frame " << p.frame << " at " << p.x << "," << p.y << ": " << std::hex << pixel(frames[p.frame], 96, p.x, p.y);
}

TEST_F(WindowRecorderTest, WithNothingDrawnYetTheFirstFrameDrawnLaterIsAtZero)
{
	record(32, 32);
	testing::internal::CaptureStderr();
	recorder->saveImage(nullptr);
	ZelIoSurface frame = plain(32, 32, green);
	save(frame, 50);
	save(frame, 51);
	const std::string log = testing::internal::GetCapturedStderr();
	recorder->finish();
	const std::string message = "Error: NULL IOSurface. Skipping frame.";
	const size_t first = log.find(message);
	EXPECT_NE(first, std::string::npos) << log;
	EXPECT_EQ(log.find(message, first + 1), std::string::npos) << log;
	EXPECT_EQ(probe(path).times, (std::vector<int64_t>{0, 60}));
}

TEST_F(WindowRecorderTest, FramesStillInTheBackgroundStageAtFinishAreNotInTheMovie)
{
	// The clock holds the background stage of the third frame until finish has begun.
	std::mutex lock;
	std::condition_variable opened;
	bool isClosed = false, isHeld = false;
	clock = [&] {
		std::unique_lock guard(lock);
		if (isClosed)
		{
			isHeld = true;
			opened.notify_all();
			opened.wait(guard, [&] { return !isClosed; });
		}
		return now.load();
	};
	record(32, 32);
	ZelIoSurface frame = plain(32, 32, red);
	save(frame, 10);
	save(frame, 10.5);
	{
		std::lock_guard guard(lock);
		isClosed = true;
	}
	recorder->saveImage(frame);
	{
		std::unique_lock guard(lock);
		opened.wait(guard, [&] { return isHeld; });
	}
	std::thread finishing([&] { recorder->finish(); });
	while (!recorder->isStopping())
		std::this_thread::yield();
	{
		std::lock_guard guard(lock);
		isClosed = false;
	}
	opened.notify_all();
	finishing.join();
	EXPECT_EQ(recorder->frameCount(), 3);  // read back, and counted, but not appended
	EXPECT_EQ(probe(path).times, (std::vector<int64_t>{0, 30}));
}

TEST_F(WindowRecorderTest, AKilledRecordingPlaysUpToItsLastFragment)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The child runs this test again from the start: it finds the parent's file name.
	if (!getenv("ZEL_TEST_KILLED_MOVIE"))
		setenv("ZEL_TEST_KILLED_MOVIE", path.c_str(), 1);
	path = getenv("ZEL_TEST_KILLED_MOVIE");
	// Frames half a second apart for 25 seconds: two fragments of 10 seconds are complete.
	EXPECT_EXIT(
		{
			record(64, 48);
			ZelIoSurface frame = plain(64, 48, blue);
			for (int i = 0; i <= 50; ++i)
				save(frame, i * 0.5);
			raise(SIGKILL);
		},
		testing::KilledBySignal(SIGKILL), "");
	const Movie movie = probe(path);
	ASSERT_TRUE(movie.isReadable);
	EXPECT_EQ(movie.codec, "h264");
	ASSERT_FALSE(movie.times.empty());
	EXPECT_EQ(movie.times.front(), 0);
	EXPECT_GE(movie.times.back(), 10 * 60);  // the second fragment is there
	// The fragment being written was lost with the process. Where fragments are cut depends on
	// which frames the writer kept up with, so only the last frame saved is sure to be missing.
	EXPECT_LT(movie.times.back(), 25 * 60);
	EXPECT_EQ(decodeFrames(path, 64, 48).size(), movie.times.size());
}

}  // namespace
