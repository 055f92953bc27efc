/* Reading movies back in tests: ffprobe for the container, the track and the packets' times, and
 * ffmpeg for decoded frames as 8-bit RGB, top row first. */
#ifndef ZEL_TESTS_RECORDER_MOVIE_PROBE_H
#define ZEL_TESTS_RECORDER_MOVIE_PROBE_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace movieprobe {

/* What the command writes on its standard output; `status` its exit status. */
inline std::string capture(const std::string &command, int *status = nullptr)
{
	std::string output;
	FILE *pipe = popen(command.c_str(), "r");
	if (!pipe)
		return output;
	char buffer[65536];
	for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
		output.append(buffer, got);
	const int result = pclose(pipe);
	if (status)
		*status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
	return output;
}

inline std::string quoted(const std::string &path)
{
	std::string text = "'";
	for (char c : path)
		text += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return text + "'";
}

struct Movie
{
	bool isReadable = false;
	std::string brand;  // "qt" for a QuickTime movie
	std::string codec;
	int width = 0, height = 0;
	std::vector<int64_t> times;  // the video packets' presentation times, in the track's ticks
	std::string timeBase;
};

inline Movie probe(const std::string &path)
{
	Movie movie;
	int status = -1;
	std::istringstream fields(capture("ffprobe -v error -select_streams v:0 -show_entries "
									  "stream=codec_name,width,height,time_base:format_tags=major_brand -of default=nw=1 " +
										  quoted(path) + " 2>/dev/null",
									  &status));
	movie.isReadable = status == 0;
	for (std::string line; std::getline(fields, line);)
	{
		const size_t equals = line.find('=');
		if (equals == std::string::npos)
			continue;
		const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
		if (key == "codec_name")
			movie.codec = value;
		else if (key == "width")
			movie.width = atoi(value.c_str());
		else if (key == "height")
			movie.height = atoi(value.c_str());
		else if (key == "time_base")
			movie.timeBase = value;
		else if (key == "TAG:major_brand")
			movie.brand = value.substr(0, value.find_last_not_of(' ') + 1);
	}
	std::istringstream times(capture("ffprobe -v error -select_streams v:0 -show_entries packet=pts -of csv=p=0 " +
									 quoted(path) + " 2>/dev/null"));
	for (std::string line; std::getline(times, line);)
		if (!line.empty())
			movie.times.push_back(atoll(line.c_str()));
	return movie;
}

/* Every frame from the `first` on, width x height RGB each; empty when decoding reports an error. */
inline std::vector<std::vector<uint8_t>> decodeFrames(const std::string &path, int width, int height, size_t first = 0)
{
	int status = -1;
	const std::string bytes = capture("ffmpeg -nostdin -v error -xerror -i " + quoted(path) + " -vf 'select=gte(n\\," +
										  std::to_string(first) + ")' -fps_mode passthrough -f rawvideo -pix_fmt rgb24 - 2>/dev/null",
									  &status);
	std::vector<std::vector<uint8_t>> frames;
	const size_t frameSize = size_t(width) * size_t(height) * 3;
	if (status != 0 || frameSize == 0)
		return frames;
	for (size_t at = 0; at + frameSize <= bytes.size(); at += frameSize)
		frames.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + frameSize));
	return frames;
}

/* The pixel (x, y from the top) of a decoded frame as 0xRRGGBB. */
inline uint32_t pixel(const std::vector<uint8_t> &frame, int width, int x, int y)
{
	const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
	return uint32_t(frame[at]) << 16 | uint32_t(frame[at + 1]) << 8 | frame[at + 2];
}

/* Each channel within `tolerance` (the encoder's loss). */
inline bool near(uint32_t actual, uint32_t expected, int tolerance = 24)
{
	for (int shift : {0, 8, 16})
		if (abs(int((actual >> shift) & 0xff) - int((expected >> shift) & 0xff)) > tolerance)
			return false;
	return true;
}

}  // namespace movieprobe

#endif
