// Facts about recorded media files (".wma" audio, ".wmv" video), read from
// the container by FFmpeg's libavformat: the playing time, which the board
// stores as the length of a recording in the contents file, the picture size
// of a video, and the streams' formats.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace veltra::platform {

struct TMediaInfo {
  std::string Container;           // FFmpeg's name of the format ("asf", "wav", ...)
  std::optional<double> Duration;  // seconds; empty when the file states none

  bool HasAudio = false;
  std::string AudioCodec;  // "wmav2", "pcm_s16le", ...
  int SampleRate = 0;
  int Channels = 0;

  bool HasVideo = false;
  std::string VideoCodec;  // "wmv2", ...
  int Width = 0;
  int Height = 0;
  double FrameRate = 0;  // frames per second as the container states it; 0 when unknown
};

// Empty when the file is missing or cannot be opened as media.
// Whether FFmpeg can be used; false with the reason in why. A program that
// loads FFmpeg at its first use (the board, the player) may find it missing
// then: recording and probing ask first and fail with the reason.
[[nodiscard]] bool FfmpegLoadable(std::string& why);

[[nodiscard]] std::optional<TMediaInfo> ProbeMediaInfo(const std::filesystem::path& file);

// The playing time of the media file in seconds; empty when the file is
// missing, cannot be opened as media or states no duration.
[[nodiscard]] std::optional<double> ProbeMediaDuration(const std::filesystem::path& file);

struct TMediaPictureSize {
  int Width = 0;
  int Height = 0;
};

// The picture size of the file's video stream; empty for a file without
// video or one that cannot be opened.
[[nodiscard]] std::optional<TMediaPictureSize> ProbeMediaPictureSize(const std::filesystem::path& file);

}  // namespace veltra::platform
