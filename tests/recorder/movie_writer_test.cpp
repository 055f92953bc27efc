/* The movie writer alone: a QuickTime H.264 movie of the given size with the given frame times and
 * pictures, at even and odd sizes, and the calls it refuses. */
#include "movie_probe.h"

#include "platform/movie/movie_writer.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace movieprobe;

namespace {

// The process id keeps test processes running at the same time from writing to each other's
// movies.
std::string temporaryPath(const std::string &name)
{
	return testing::TempDir() + "movie_writer_" + std::to_string(getpid()) + "_" + name;
}

/* Red above blue, top row first, as BGRA. */
void paint(ZelMovieFrame frame, int width, int height)
{
	unsigned char *base = ZelMovieFrame_getBaseAddress(frame);
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
		{
			// Rows are found by the frame's own stride, which may be larger than width * 4 when
			// rows are padded.
			unsigned char *p = base + size_t(y) * ZelMovieFrame_getBytesPerRow(frame) + size_t(x) * 4;
			// Integer division gives the middle row of an odd height to blue: at 17 high, rows 0
			// to 7 are red and 8 to 16 blue.
			const bool top = y < height / 2;
			p[0] = top ? 0 : 255;
			p[1] = 0;
			p[2] = top ? 255 : 0;
			p[3] = 255;
		}
}

}  // namespace

TEST(MovieWriter, WritesAQuickTimeH264MovieOfItsSizeAtTheGivenTimes)
{
	struct Case
	{
		int width, height;
	};
	// The second size is odd both ways, and the probe below must report exactly 33 and 17, not a
	// rounded size.
	for (const Case c : {Case{64, 48}, Case{33, 17}})
	{
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
		const std::string path = temporaryPath(std::to_string(c.width) + ".mov");
		ZelMovieWriter writer = ZelMovieWriter_make(path.c_str(), c.width, c.height);
		ASSERT_TRUE(ZelMovieWriter_addVideoInput(writer)) << ZelMovieWriter_getError(writer);
		ASSERT_TRUE(ZelMovieWriter_startWriting(writer)) << ZelMovieWriter_getError(writer);
		// Uneven gaps in ticks of 1/60 second, so 30 is half a second. A writer that spaced its
		// frames evenly would fail the comparison of times.
		const std::vector<int64_t> ticks = {0, 1, 5, 30};
		for (int64_t t : ticks)
		{
			while (!ZelMovieWriter_isReadyForMoreMediaData(writer))
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			// Starts at -1 so that the 0 expected below can only come from the call.
			int status = -1;
			ZelMovieFrame frame = ZelMovieWriter_makeFrame(writer, &status);
			ASSERT_NE(frame, nullptr);
			EXPECT_EQ(status, 0);
			EXPECT_GE(ZelMovieFrame_getBytesPerRow(frame), size_t(c.width) * 4);
			paint(frame, c.width, c.height);
			EXPECT_TRUE(ZelMovieWriter_append(writer, frame, t));
			ZelMovieFrame_release(frame);
		}
		// The movie is probed only after finish, and the writer is destroyed after its error text
		// has been read.
		EXPECT_TRUE(ZelMovieWriter_finish(writer)) << ZelMovieWriter_getError(writer);
		ZelMovieWriter_destroy(writer);

		const Movie movie = probe(path);
		ASSERT_TRUE(movie.isReadable);
		EXPECT_EQ(movie.brand, "qt");
		EXPECT_EQ(movie.codec, "h264");
		EXPECT_EQ(movie.width, c.width);
		EXPECT_EQ(movie.height, c.height);
		EXPECT_EQ(movie.timeBase, "1/60");
		EXPECT_EQ(movie.times, ticks);
		const auto frames = decodeFrames(path, c.width, c.height);
		ASSERT_EQ(frames.size(), ticks.size());
		// Rows 1 and height - 2 lie well away from the colour edge, where compression blends red
		// and blue. At 17 high they are rows 1 and 15, with the edge at 8.
		EXPECT_TRUE(near(pixel(frames[0], c.width, c.width / 2, 1), 0xff0000)) << std::hex << pixel(frames[0], c.width, c.width / 2, 1);
		EXPECT_TRUE(near(pixel(frames[0], c.width, c.width / 2, c.height - 2), 0x0000ff));
		unlink(path.c_str());
	}
}

TEST(MovieWriter, SaysWhyItCannotStartAndRefusesFramesWhenNotWriting)
{
	ZelMovieWriter missing = ZelMovieWriter_make("/nonexistent-folder/movie.mov", 32, 32);
	// Adding the input succeeds despite the bad path; the missing folder is reported only by
	// startWriting.
	ASSERT_TRUE(ZelMovieWriter_addVideoInput(missing));
	EXPECT_FALSE(ZelMovieWriter_startWriting(missing));
	EXPECT_NE(std::string(ZelMovieWriter_getError(missing)).find("/nonexistent-folder/movie.mov"), std::string::npos);
	EXPECT_FALSE(ZelMovieWriter_isReadyForMoreMediaData(missing));
	int status = -1;
	// A frame can be made although writing never started. It is kept past this writer's
	// destruction to be offered to the finished writer below.
	ZelMovieFrame frame = ZelMovieWriter_makeFrame(missing, &status);
	ASSERT_NE(frame, nullptr);
	EXPECT_FALSE(ZelMovieWriter_append(missing, frame, 0));
	ZelMovieWriter_destroy(missing);

	// A width of 0 is refused when the input is added, with an error text set.
	ZelMovieWriter empty = ZelMovieWriter_make(temporaryPath("empty.mov").c_str(), 0, 32);
	EXPECT_FALSE(ZelMovieWriter_addVideoInput(empty));
	EXPECT_STRNE(ZelMovieWriter_getError(empty), "");
	ZelMovieWriter_destroy(empty);

	const std::string path = temporaryPath("finished.mov");
	ZelMovieWriter finished = ZelMovieWriter_make(path.c_str(), 32, 32);
	ASSERT_TRUE(ZelMovieWriter_addVideoInput(finished));
	ASSERT_TRUE(ZelMovieWriter_startWriting(finished));
	EXPECT_TRUE(ZelMovieWriter_isReadyForMoreMediaData(finished));
	EXPECT_TRUE(ZelMovieWriter_finish(finished));
	EXPECT_FALSE(ZelMovieWriter_isReadyForMoreMediaData(finished));
	// The frame comes from the other writer but has the same 32 x 32 size, so its dimensions give
	// no reason to refuse it.
	EXPECT_FALSE(ZelMovieWriter_append(finished, frame, 0));
	ZelMovieFrame_release(frame);
	ZelMovieWriter_destroy(finished);
	unlink(path.c_str());
}
