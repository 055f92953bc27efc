/* The movie writer on libavformat's mov muxer and libx264: frames queue to a thread of the writer's
 * own, which converts them with libswscale, encodes and muxes them, so that callers never wait for
 * the encoder. */
#include "platform/movie/movie_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr AVRational tick = {1, 60};
// The muxer's frag_duration option counts in microseconds, not in ticks.
constexpr int64_t fragmentMicroseconds = 10 * 1000000;
/* Frames waiting for the encoder beyond which the writer takes no more (it expects frames in real
 * time: a late frame is dropped, not waited for). */
constexpr size_t backlogLimit = 3;

// The libav free functions take the pointer's address to null it; here that is just the deleter's
// own copy.
struct FrameDeleter
{
	void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;

struct PacketDeleter
{
	void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};

struct CodecDeleter
{
	void operator()(AVCodecContext *codec) const { avcodec_free_context(&codec); }
};

// avformat_free_context does not close the file, so it is closed first. After a finish, pb is
// already null and this step is skipped.
struct FormatDeleter
{
	void operator()(AVFormatContext *format) const
	{
		if (format->pb)
			avio_closep(&format->pb);
		avformat_free_context(format);
	}
};

struct ScaleDeleter
{
	void operator()(SwsContext *scale) const { sws_freeContext(scale); }
};

// Uninitialising only marks the pool for freeing: its memory stays until the last buffer comes
// back, so a frame may outlive its writer.
struct PoolDeleter
{
	void operator()(AVBufferPool *pool) const { av_buffer_pool_uninit(&pool); }
};

std::string describe(int status)
{
	char text[AV_ERROR_MAX_STRING_SIZE] = {};
	av_strerror(status, text, sizeof text);
	return text;
}

}  // namespace

// The caller's own reference to a picture; the queue holds a separate one.
struct ZelMovieFrame_s
{
	Frame frame;
};

struct ZelMovieWriter_s
{
	ZelMovieWriter_s(const char *path, int width, int height) : path(path), width(width), height(height) {}
	~ZelMovieWriter_s()
	{
		// The thread is joinable from startWriting until finish joins it. Destroying a std::thread
		// in that state would end the process.
		if (encoder.joinable())
			ZelMovieWriter_finish(this);
	}

	// Takes the lock itself, so it must not be called with the lock held; ZelMovieWriter_append
	// therefore sets the error directly.
	void fail(const std::string &what)
	{
		std::lock_guard guard(lock);
		failed = true;
		error = what;
	}
	bool encode(AVFrame *frame);
	void encodeQueuedFrames();

	const std::string path;
	const int width, height;
	// The codec, the scaler and the converted frame must all agree on this format.
	AVPixelFormat encodedFormat = AV_PIX_FMT_YUV420P;

	std::unique_ptr<AVFormatContext, FormatDeleter> format;
	std::unique_ptr<AVCodecContext, CodecDeleter> codec;
	AVStream *stream = nullptr;
	std::unique_ptr<AVBufferPool, PoolDeleter> pool;
	int bytesPerRow = 0;
	/* Encoding thread only, once started. */
	std::unique_ptr<SwsContext, ScaleDeleter> scale;
	// One picture reused for every frame, in the encoder's format.
	Frame converted;
	std::unique_ptr<AVPacket, PacketDeleter> packet;

	std::thread encoder;
	std::mutex lock;
	// Signalled when a frame is queued or finishing begins; the encoding thread waits on it.
	std::condition_variable changed;
	/* Under lock. */
	std::deque<std::pair<Frame, int64_t>> waiting;
	// None of these goes back to false, so a writer makes one movie at most.
	bool started = false, finishing = false, failed = false;
	std::string error;
	// A separate copy, so that a failure on the encoding thread cannot change the text while a
	// caller reads it.
	std::string errorCopy;  // what getError answers
};

/* Encoding thread (and finish, after it): one frame, or the end of the stream for null, into the
 * file. */
bool ZelMovieWriter_s::encode(AVFrame *frame)
{
	int status = avcodec_send_frame(codec.get(), frame);
	// One frame may yield no packet or several, so packets are taken until the encoder wants more
	// input (EAGAIN) or is drained (AVERROR_EOF). A failed send skips the loop and is reported
	// below.
	while (status >= 0)
	{
		status = avcodec_receive_packet(codec.get(), packet.get());
		if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
			return true;
		if (status < 0)
			break;
		// The muxer may change the stream's time base when it writes the header, so times are
		// converted from the codec's; where both are 1/60, tick 90 stays 90, or 1.5 s.
		av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
		packet->stream_index = stream->index;
		// This takes over the packet's contents and leaves it blank, ready for the next receive.
		status = av_interleaved_write_frame(format.get(), packet.get());
	}
	fail("Couldn't encode a frame: " + describe(status));
	return false;
}

// The encoding thread's loop. A failure ends it early; the failed flag then makes append refuse
// further frames, and finish still joins the thread.
void ZelMovieWriter_s::encodeQueuedFrames()
{
	for (;;)
	{
		std::pair<Frame, int64_t> next;
		{
			std::unique_lock guard(lock);
			// The queue is checked before finishing counts, so frames queued before the finish are
			// still encoded.
			changed.wait(guard, [this] { return !waiting.empty() || finishing; });
			if (waiting.empty())
				return;
			// Moved out under the lock, then converted and encoded without it, so that append does
			// not wait for the encoder.
			next = std::move(waiting.front());
			waiting.pop_front();
		}
		const AVFrame *source = next.first.get();
		// The encoder may still hold a reference to the last picture; this gives the frame a fresh
		// buffer in that case instead of overwriting it.
		if (av_frame_make_writable(converted.get()) < 0)
		{
			fail("Couldn't get a frame for the encoder.");
			return;
		}
		sws_scale(scale.get(), source->data, source->linesize, 0, height, converted->data, converted->linesize);
		converted->pts = next.second;
		if (!encode(converted.get()))
			return;
	}
}

extern "C" {

ZelMovieWriter ZelMovieWriter_make(const char *path, int width, int height)
{
	av_log_set_level(AV_LOG_ERROR);
	auto *writer = new (std::nothrow) ZelMovieWriter_s(path ? path : "", width, height);
	if (!writer)
		return nullptr;
	AVFormatContext *format = nullptr;
	// A failure here leaves format null, which addVideoInput reports.
	if (avformat_alloc_output_context2(&format, nullptr, "mov", nullptr) >= 0)
		writer->format.reset(format);
	return writer;
}

bool ZelMovieWriter_addVideoInput(ZelMovieWriter writer)
{
	if (!writer->format)
		return writer->fail("The movie format is missing."), false;
	// The sign is tested before the casts, which would turn a negative size into a huge one.
	if (writer->width <= 0 || writer->height <= 0 || av_image_check_size(unsigned(writer->width), unsigned(writer->height), 0, nullptr) < 0)
		return writer->fail("The movie's size " + std::to_string(writer->width) + "x" + std::to_string(writer->height) + " is invalid."), false;
	const AVCodec *h264 = avcodec_find_encoder_by_name("libx264");
	if (!h264)
		return writer->fail("The H.264 encoder libx264 is missing."), false;
	writer->codec.reset(avcodec_alloc_context3(h264));
	if (!writer->codec)
		return writer->fail("Out of memory."), false;
	AVCodecContext *codec = writer->codec.get();
	codec->width = writer->width;
	codec->height = writer->height;
	codec->time_base = tick;
	codec->framerate = {60, 1};
	// 4:2:0 needs even sizes; other sizes keep every pixel in 4:4:4.
	writer->encodedFormat = writer->width % 2 == 0 && writer->height % 2 == 0 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV444P;
	codec->pix_fmt = writer->encodedFormat;
	// The mov header stores the H.264 parameter sets once, so the encoder must put them in its
	// extradata rather than in the stream.
	if (writer->format->oformat->flags & AVFMT_GLOBALHEADER)
		codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
	AVDictionary *options = nullptr;
	// Real time: a fast preset, and no frames held back for look-ahead or reordering.
	av_dict_set(&options, "preset", "veryfast", 0);
	av_dict_set(&options, "tune", "zerolatency", 0);
	int status = avcodec_open2(codec, h264, &options);
	// avcodec_open2 leaves the options it did not use in the dictionary, so it is freed on success
	// and failure alike.
	av_dict_free(&options);
	if (status < 0)
		return writer->fail("Couldn't open the H.264 encoder: " + describe(status)), false;
	writer->stream = avformat_new_stream(writer->format.get(), nullptr);
	if (!writer->stream)
		return writer->fail("Couldn't add the video track."), false;
	writer->stream->time_base = tick;
	// Must follow avcodec_open2, which fills in the extradata copied here.
	status = avcodec_parameters_from_context(writer->stream->codecpar, codec);
	if (status < 0)
		return writer->fail("Couldn't add the video track: " + describe(status)), false;
	// BGRA takes 4 bytes a pixel: at 1920x1080 a row is 7680 bytes and each pool buffer 8294400.
	writer->bytesPerRow = av_image_get_linesize(AV_PIX_FMT_BGRA, writer->width, 0);
	writer->pool.reset(av_buffer_pool_init(size_t(writer->bytesPerRow) * size_t(writer->height), nullptr));
	if (!writer->pool)
		return writer->fail("Out of memory."), false;
	return true;
}

bool ZelMovieWriter_startWriting(ZelMovieWriter writer)
{
	if (!writer->stream || !writer->codec)
		return writer->fail("The movie has no video track."), false;
	// Source and destination have the same size, so only the pixel format changes.
	writer->scale.reset(sws_getContext(writer->width, writer->height, AV_PIX_FMT_BGRA, writer->width, writer->height,
									   writer->encodedFormat, SWS_BILINEAR, nullptr, nullptr, nullptr));
	writer->converted.reset(av_frame_alloc());
	writer->packet.reset(av_packet_alloc());
	if (!writer->scale || !writer->converted || !writer->packet)
		return writer->fail("Out of memory."), false;
	// av_frame_get_buffer sizes the planes from these three fields, so they are set before it.
	writer->converted->format = writer->encodedFormat;
	writer->converted->width = writer->width;
	writer->converted->height = writer->height;
	int status = av_frame_get_buffer(writer->converted.get(), 0);
	if (status < 0)
		return writer->fail("Out of memory."), false;
	// "file:" so that a colon in the name is not taken for a protocol.
	status = avio_open(&writer->format->pb, ("file:" + writer->path).c_str(), AVIO_FLAG_WRITE);
	if (status < 0)
		return writer->fail("Couldn't open " + writer->path + ": " + describe(status)), false;
	// Each fragment reaches the file as soon as it is complete.
	writer->format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
	AVDictionary *options = nullptr;
	// empty_moov writes the header without waiting for samples, which then go into the fragments.
	av_dict_set(&options, "movflags", "empty_moov+default_base_moof", 0);
	av_dict_set_int(&options, "frag_duration", fragmentMicroseconds, 0);
	av_dict_set_int(&options, "video_track_timescale", tick.den, 0);
	status = avformat_write_header(writer->format.get(), &options);
	av_dict_free(&options);
	if (status < 0)
		return writer->fail("Couldn't write the movie's header: " + describe(status)), false;
	{
		std::lock_guard guard(writer->lock);
		writer->started = true;
	}
	// Started last: what the thread uses without the lock is complete by now. A frame appended
	// just before it runs simply waits in the queue.
	writer->encoder = std::thread([writer] { writer->encodeQueuedFrames(); });
	return true;
}

bool ZelMovieWriter_isReadyForMoreMediaData(ZelMovieWriter writer)
{
	std::lock_guard guard(writer->lock);
	// With two frames waiting there is room, with three there is not; the frame being encoded has
	// left the queue. Append does not test the limit, so callers ask here first.
	return writer->started && !writer->finishing && !writer->failed && writer->waiting.size() < backlogLimit;
}

// Fails with EINVAL until addVideoInput has made the pool. Buffers are recycled without clearing,
// so the caller must write every pixel.
ZelMovieFrame ZelMovieWriter_makeFrame(ZelMovieWriter writer, int *status)
{
	*status = AVERROR(EINVAL);
	if (!writer->pool)
		return nullptr;
	Frame frame(av_frame_alloc());
	AVBufferRef *buffer = av_buffer_pool_get(writer->pool.get());
	if (!frame || !buffer)
	{
		// Either allocation may have failed; unreferencing a null buffer does nothing, and the
		// frame frees itself.
		av_buffer_unref(&buffer);
		*status = AVERROR(ENOMEM);
		return nullptr;
	}
	frame->format = AV_PIX_FMT_BGRA;
	frame->width = writer->width;
	frame->height = writer->height;
	// From here the frame owns the buffer, and freeing its last reference returns it to the pool.
	frame->buf[0] = buffer;
	frame->data[0] = buffer->data;
	frame->linesize[0] = writer->bytesPerRow;
	*status = 0;
	return new ZelMovieFrame_s{std::move(frame)};
}

bool ZelMovieWriter_append(ZelMovieWriter writer, ZelMovieFrame frame, int64_t ticks)
{
	// A new reference to the same pixels, not a copy, so the caller must not draw into the frame
	// after appending it.
	Frame reference(av_frame_clone(frame->frame.get()));
	std::lock_guard guard(writer->lock);
	if (!writer->started || writer->finishing || writer->failed)
	{
		// An earlier error is kept, since it usually explains why the writer refuses.
		if (writer->error.empty())
			writer->error = writer->finishing ? "The movie is finishing." : "The movie is not being written.";
		return false;
	}
	if (!reference)
	{
		// The writer itself has not failed, so later frames may still be accepted.
		writer->error = "Out of memory.";
		return false;
	}
	writer->waiting.emplace_back(std::move(reference), ticks);
	writer->changed.notify_one();
	return true;
}

bool ZelMovieWriter_finish(ZelMovieWriter writer)
{
	{
		std::lock_guard guard(writer->lock);
		// A repeated finish, or one before writing started, does nothing but report whether a
		// failure was recorded.
		if (!writer->started || writer->finishing)
			return !writer->failed;
		writer->finishing = true;
	}
	writer->changed.notify_one();
	// After the join this thread alone uses the codec and muxer, so it may call encode below.
	writer->encoder.join();
	bool failed;
	{
		std::lock_guard guard(writer->lock);
		failed = writer->failed;
	}
	// The null frame drains the encoder before the trailer is written. After a failure both are
	// skipped, and the file keeps the fragments already written.
	if (!failed && writer->encode(nullptr))
	{
		const int status = av_write_trailer(writer->format.get());
		if (status < 0)
			writer->fail("Couldn't complete the movie: " + describe(status));
	}
	// Closing flushes buffered data, so a write error can first show up here. It also nulls pb,
	// which keeps FormatDeleter from closing it again.
	const int status = avio_closep(&writer->format->pb);
	if (status < 0)
		writer->fail("Couldn't close " + writer->path + ": " + describe(status));
	std::lock_guard guard(writer->lock);
	return !writer->failed;
}

const char *ZelMovieWriter_getError(ZelMovieWriter writer)
{
	std::lock_guard guard(writer->lock);
	writer->errorCopy = writer->error;
	return writer->errorCopy.c_str();
}

void ZelMovieWriter_destroy(ZelMovieWriter writer)
{
	delete writer;
}

// The pointer stays good while the picture is referenced, so it must not be used after the
// release.
unsigned char *ZelMovieFrame_getBaseAddress(ZelMovieFrame frame)
{
	return frame->frame->data[0];
}

size_t ZelMovieFrame_getBytesPerRow(ZelMovieFrame frame)
{
	return size_t(frame->frame->linesize[0]);
}

// The buffer returns to the pool once the queue's reference, if there is one, is gone too.
void ZelMovieFrame_release(ZelMovieFrame frame)
{
	delete frame;
}

}
