/* The window movie recorder: each surface a graphics view presents becomes a frame of a QuickTime
 * movie of the size the window's content had, in pixels, when recording started. A short stage on
 * the presenting thread copies the frame on the GPU (fitted, centred with transparent bars, when the
 * window's size has changed); a background stage on the recorder's queue reads it back, turns it
 * upright and hands it to the movie writer. Frame times are ticks of 1/60 s from the first frame's
 * arrival at the writer. */
#ifndef ZEL_LIBRARY_SHELL_WINDOW_RECORDER_H
#define ZEL_LIBRARY_SHELL_WINDOW_RECORDER_H

#include "library/image_renderer.h"
#include "library/image_resize.h"
#include "platform/dispatch/dispatch.h"
#include "platform/gl/ZelGlContext.h"
#include "platform/gl/ZelGlPool.h"
#include "platform/movie/movie_writer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

extern "C" {
/* The release callback of the image wrapping a surface's texture: the texture stays the pool's. */
void ZelWindowRecorder_doNothingCallback(void *record);
extern char *ZelWindowRecorder__moduleDetails;
}

class ZelWindowRecorder
{
public:
	/* Seconds of a monotonic clock. */
	using Clock = std::function<double()>;

	/* Main thread: a recorder writing a width x height movie to `path`, or null (logged) when the
	 * movie cannot be started. Its first frame is the first surface saveImage is given. */
	static std::unique_ptr<ZelWindowRecorder> make(int width, int height, const std::string &path, Clock clock = nullptr);
	/* Without finish (a failed start, a window gone while recording): drops the frames not yet
	 * appended and completes the file. */
	~ZelWindowRecorder();
	ZelWindowRecorder(const ZelWindowRecorder &) = delete;
	ZelWindowRecorder &operator=(const ZelWindowRecorder &) = delete;

	/* The presenting thread, with each new surface (valid until the call returns). */
	void saveImage(ZelIoSurface surface);
	/* The recorder's queue: tightly packed BGRA pixels, bottom row first. */
	void appendBuffer(const unsigned char *pixels, uint64_t width, uint64_t height);
	/* Main thread: drops the frames not yet appended and returns once the movie file is complete. */
	void finish();

	ZelQueue queue() const { return queue_; }
	bool isStopping() const { return stopping_; }
	int originalWidth() const { return originalWidth_; }
	int originalHeight() const { return originalHeight_; }
	int frameCount() const { return frameCount_; }
	/* Whether the writer takes another frame now: one that reaches it while it is behind is dropped. */
	bool isReadyForMoreFrames() const { return ZelMovieWriter_isReadyForMoreMediaData(writer_); }

private:
	ZelWindowRecorder(int width, int height, Clock clock);
	void saveInBackground(ZelImage image);
	void giveBackResources();

	ZelQueue queue_ = nullptr;
	std::atomic<bool> first_{true};
	std::atomic<bool> stopping_{false};
	Clock clock_;
	/* The recorder's queue only. */
	double startTime_ = 0;
	int64_t priorFrameTime_ = -1;  // ticks
	const int originalWidth_, originalHeight_;
	std::atomic<int> priorWidth_, priorHeight_;
	std::atomic<int> frameCount_{0};
	double totalSyncTime_ = 0, totalAsyncTime_ = 0;

	ZelMovieWriter writer_ = nullptr;
	ZelImageResize resize_ = nullptr;
	ZelGlContext resizeContext_ = nullptr;
	ZelImageRenderer resizeImageRenderer_ = nullptr;
};

#endif
