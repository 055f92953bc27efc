/* The movie writer: a QuickTime movie with one H.264 video track, written by libavformat and
 * libavcodec's libx264 encoder. Presentation times are in ticks of 1/60 s; the movie is fragmented
 * (an empty initial movie box, a fragment every 10 s), so a file cut short by a crash still plays up
 * to its last fragment. Frames are 8-bit BGRA pictures from the writer's pool, top row first; they
 * are converted and encoded on the writer's own thread, which keeps at most a few waiting. */
#ifndef ZEL_PLATFORM_MOVIE_WRITER_H
#define ZEL_PLATFORM_MOVIE_WRITER_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZelMovieWriter_s *ZelMovieWriter;
typedef struct ZelMovieFrame_s *ZelMovieFrame;

/* A writer for the file at `path` (replaced when it starts writing) of width x height pixels;
 * NULL only when memory runs out. Set up by the two calls below, in order. */
ZelMovieWriter ZelMovieWriter_make(const char *path, int width, int height);
/* Makes the video track and its encoder; false (see ZelMovieWriter_getError) when it cannot. */
bool ZelMovieWriter_addVideoInput(ZelMovieWriter writer);
/* Opens the file, writes the movie's header and starts the encoding thread; false on failure. */
bool ZelMovieWriter_startWriting(ZelMovieWriter writer);
/* Whether the encoder has room for another frame now (it is started, not finishing, not failed,
 * and only a few frames wait). Any thread. */
bool ZelMovieWriter_isReadyForMoreMediaData(ZelMovieWriter writer);
/* A picture of the movie's size from the writer's pool; NULL with a negative status on failure. */
ZelMovieFrame ZelMovieWriter_makeFrame(ZelMovieWriter writer, int *status);
/* Queues the frame for encoding at `ticks` (1/60 s); the caller still releases it. False when the
 * writer refuses it (not started, finishing or failed). */
bool ZelMovieWriter_append(ZelMovieWriter writer, ZelMovieFrame frame, int64_t ticks);
/* Blocks until every queued frame is encoded and the file is complete; false on failure. */
bool ZelMovieWriter_finish(ZelMovieWriter writer);
/* The description of the last failure, "" when none; valid until the next call on the writer. */
const char *ZelMovieWriter_getError(ZelMovieWriter writer);
/* Finishes first when still writing. */
void ZelMovieWriter_destroy(ZelMovieWriter writer);

/* The first row's pixels (NULL when the picture has none), and the distance between rows. */
unsigned char *ZelMovieFrame_getBaseAddress(ZelMovieFrame frame);
size_t ZelMovieFrame_getBytesPerRow(ZelMovieFrame frame);
void ZelMovieFrame_release(ZelMovieFrame frame);

#ifdef __cplusplus
}
#endif

#endif
