/* The window movie recorder: the GPU copy on the presenting thread, the read-back and the writer's
 * frame on the recorder's serial queue, which also orders the finishing after every queued stage. */
#include "library/shell/window_recorder.h"

#include "platform/heap/ZelHeap.h"
#include "runtime/log.h"
#include "type/image.h"
#include "type/type.h"

#include <cstring>

// Turns presented surfaces into timed movie frames in two stages on one serial queue. `saveImage`
// holds the presenting thread while the surface is copied, then queues `saveInBackground`, which
// reads the copy back and passes it to `appendBuffer` for timing, flipping and writing. The serial
// order lets the timing fields go without a lock. `finish` and the destructor set `stopping_`
// first and then sync on the queue, so stages still waiting run through and release their images
// but append nothing.
ZEL_MODULE_DETAILS(ZelWindowRecorder, "{ \"title\" : \"ZelWindowRecorder\" }")

extern "C" void ZelWindowRecorder_doNothingCallback(void *)
{
}

namespace {

constexpr int ticksPerSecond = 60;

}  // namespace

ZelWindowRecorder::ZelWindowRecorder(int width, int height, Clock clock)
	: clock_(clock ? std::move(clock) : Clock(ZelLogGetTime)),
	  originalWidth_(width),
	  originalHeight_(height),
	  priorWidth_(width),
	  priorHeight_(height)
{
	queue_ = ZelQueue_createSerial("zel.window.recorder");
	resize_ = ZelImageResize_make();
	// This reference and the renderer's below are given back in `giveBackResources`.
	ZelRetain(resize_);
	// Kept, not current: the resizing enters it on whichever thread runs the queue.
	resizeContext_ = ZelGlContext_use();
	resizeImageRenderer_ = ZelImageRenderer_make(resizeContext_);
	ZelRetain(resizeImageRenderer_);
	ZelGlContext_leave(resizeContext_);
}

// The video input has to be added before writing starts. On either failure the local pointer
// destroys the half-built recorder, which also gives back its queue and GL objects.
std::unique_ptr<ZelWindowRecorder> ZelWindowRecorder::make(int width, int height, const std::string &path, Clock clock)
{
	std::unique_ptr<ZelWindowRecorder> recorder(new ZelWindowRecorder(width, height, std::move(clock)));
	recorder->writer_ = ZelMovieWriter_make(path.c_str(), width, height);
	if (!recorder->writer_ || !ZelMovieWriter_addVideoInput(recorder->writer_))
	{
		ZEL_LOG("Error adding AVAssetWriterInput: %s", recorder->writer_ ? ZelMovieWriter_getError(recorder->writer_) : "out of memory");
		return nullptr;
	}
	if (!ZelMovieWriter_startWriting(recorder->writer_))
	{
		ZEL_LOG("Error starting writing: %s", ZelMovieWriter_getError(recorder->writer_));
		return nullptr;
	}
	return recorder;
}

ZelWindowRecorder::~ZelWindowRecorder()
{
	// Stages still queued end before the queue and the GL objects go; the writer completes the file.
	stopping_ = true;
	if (queue_)
		ZelQueue_sync(queue_, [] {});
	giveBackResources();
	ZelMovieWriter_destroy(writer_);
}

// A null `queue_` marks the resources as given back, so the destructor does nothing here after
// `finish`. Callers drain the queue first: a stage still waiting would use what is released here.
void ZelWindowRecorder::giveBackResources()
{
	if (!queue_)
		return;
	ZelQueue_release(queue_);
	queue_ = nullptr;
	ZelRelease(resizeImageRenderer_);
	ZelGlContext_disuse(resizeContext_);
	ZelRelease(resize_);
}

void ZelWindowRecorder::saveImage(ZelIoSurface surface)
{
	if (!surface)
	{
		ZEL_LOG("Error: NULL IOSurface. Skipping frame.");
		return;
	}
	const unsigned short width = ZelIoSurfacePool_getWidth(surface);
	const unsigned short height = ZelIoSurfacePool_getHeight(surface);
	if (width == 0 || height == 0)
	{
		ZEL_LOG("Error: Invalid viewport size %dx%d. Skipping frame.", width, height);
		return;
	}
	const double start = ZelLogGetElapsedTime();
	// After `finish` there is no queue to sync on, so this test must come before the sync. It is
	// repeated inside because stopping may begin while this call waits its turn.
	if (stopping_)
		return;
	ZelQueue_sync(queue_, [&] {
		if (stopping_)
			return;
		// The wrapper only borrows the surface's texture, which is good until `saveImage` returns;
		// hence the copy or resize is made inside the sync, and only that result goes to the
		// background stage.
		ZelImage wrapper = ZelImage_makeClientOwnedGlTextureRectangle(ZelIoSurfacePool_getTexture(surface), GL_RGBA8, width, height,
																	  ZelWindowRecorder_doNothingCallback, nullptr);
		ZelImage_retain(wrapper);
		ZelImage image;
		if (width == originalWidth_ && height == originalHeight_)
			image = ZelImage_makeCopy(wrapper, false);
		else
		{
			image = ZelImageResize_resize(wrapper, resize_, resizeImageRenderer_, ZelSizingMode_Fit, originalWidth_, originalHeight_);
			if (!image)
			{
				ZEL_LOG("Error: Failed to resize image.");
				ZelImage_release(wrapper);
				return;
			}
		}
		// This reference travels with the queued stage; `saveInBackground` releases it on both of
		// its paths.
		ZelImage_retain(image);
		ZelImage_release(wrapper);
		ZelQueue_async(queue_, [this, image] { saveInBackground(image); });
		priorWidth_ = width;
		priorHeight_ = height;
		// `start` was taken before the sync, so the sum includes waiting for earlier background
		// stages, which also hold up the presenting thread.
		totalSyncTime_ += ZelLogGetElapsedTime() - start;
	});
}

void ZelWindowRecorder::saveInBackground(ZelImage image)
{
	const double start = ZelLogGetElapsedTime();
	const unsigned char *buffer = ZelImage_getBuffer(image, GL_BGRA);
	if (!buffer)
	{
		ZEL_LOG("Error: Couldn't download image.");
		ZelImage_release(image);
		return;
	}
	// The image already has the original size, whichever way `saveImage` made it, so the movie's
	// dimensions fit the buffer.
	appendBuffer(buffer, uint64_t(originalWidth_), uint64_t(originalHeight_));
	ZelImage_release(image);
	totalAsyncTime_ += ZelLogGetElapsedTime() - start;
	// Counts frames read back, including those `appendBuffer` dropped.
	++frameCount_;
}

// With the first frame arriving at 10.00 s, it gets tick 0. One at 10.01 s computes 0.6, cut to 0,
// and is moved to tick 1; one at 10.06 s computes 3.6 and gets tick 3.
void ZelWindowRecorder::appendBuffer(const unsigned char *pixels, uint64_t width, uint64_t height)
{
	// The time the frame reaches the writer, not the time it was drawn.
	int64_t frameTime = 0;
	const double now = clock_();
	// The first frame to arrive sets the zero of the movie's time, even if it is then dropped.
	if (first_.exchange(false))
		startTime_ = clock_();
	else
		frameTime = int64_t((now - startTime_) * ticksPerSecond);
	if (stopping_)
		return;
	if (!ZelMovieWriter_isReadyForMoreMediaData(writer_))
	{
		ZEL_LOG("Warning: AVFoundation video encoder isn't keeping up. Dropping this frame.");
		return;
	}
	int status = 0;
	ZelMovieFrame frame = ZelMovieWriter_makeFrame(writer_, &status);
	if (!frame)
	{
		ZEL_LOG("Error: Couldn't get buffer from pool: %d", status);
		return;
	}
	// Releases the frame on every return from here on, after the append as well.
	std::unique_ptr<ZelMovieFrame_s, void (*)(ZelMovieFrame)> releasing(frame, ZelMovieFrame_release);
	unsigned char *base = ZelMovieFrame_getBaseAddress(frame);
	if (!base)
	{
		ZEL_LOG("Error getting buffer base address.");
		return;
	}
	// Upright: the read-back's bottom row becomes the picture's last.
	const size_t bytesPerRow = ZelMovieFrame_getBytesPerRow(frame);
	// Rows are copied one by one because the frame's stride may exceed `width * 4`. With a height
	// of 3, source row 0 lands in row 2 and row 2 in row 0.
	for (uint64_t y = 0; y < height; ++y)
		memcpy(base + (height - 1 - y) * bytesPerRow, pixels + y * width * 4, width * 4);
	// Two frames within one tick go a tick apart.
	if (frameTime <= priorFrameTime_)
		frameTime = priorFrameTime_ + 1;
	// Times handed to the writer strictly increase. `priorFrameTime_` starts at -1, so the first
	// frame can keep tick 0.
	if (!ZelMovieWriter_append(writer_, frame, frameTime))
		ZEL_LOG("Error appending buffer: %s", ZelMovieWriter_getError(writer_));
	priorFrameTime_ = frameTime;
}

void ZelWindowRecorder::finish()
{
	stopping_ = true;
	if (!queue_)
		return;
	ZelQueue_sync(queue_, [this] {
		if (!ZelMovieWriter_finish(writer_))
			ZEL_LOG("Error: %s", ZelMovieWriter_getError(writer_));
	});
	// Outside the sync, since it releases the queue itself; by now the file is finished and no
	// stage is left.
	giveBackResources();
	// The totals belong to the queue's stages, but the last of them ended before the sync above
	// returned.
	if (ZelIsDebugEnabled())
	{
		ZEL_LOG("Average render-blocking record time per frame: %g", totalSyncTime_ / double(frameCount_));
		ZEL_LOG("Average background      record time per frame: %g", totalAsyncTime_ / double(frameCount_));
	}
}
