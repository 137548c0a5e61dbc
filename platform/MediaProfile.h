// Media profiles (".prx"): the Windows Media profile XML that names the
// streams of a recording: for audio the codec, channels, sample rate and bit
// rate; for video the codec, picture size (source rectangle), frame period
// (100-nanosecond units) and bit rate. The recorder takes its formats from
// here, and the board reads the picture size of the chosen video profile.
//
// The reader accepts the text as the profile editor writes it (UTF-16 with a
// byte-order mark, often ending in a null character) and as plain UTF-8.
// Values are taken as they stand; whether they can be recorded is the
// recorder's check.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veltra::platform {

// Wave format tags of the Windows Media audio codecs.
constexpr std::uint16_t kWaveFormatWMAudio1 = 0x0160;
constexpr std::uint16_t kWaveFormatWMAudio2 = 0x0161;

struct TProfileAudioStream {
  int StreamNumber = 0;
  std::int64_t BitRate = 0;  // bits per second
  std::uint16_t FormatTag = 0;
  int Channels = 0;
  int SampleRate = 0;
};

struct TProfileVideoStream {
  int StreamNumber = 0;
  std::int64_t BitRate = 0;             // bits per second
  int Width = 0;                        // right edge of the source rectangle
  int Height = 0;                       // bottom edge of the source rectangle
  std::int64_t AvgTimePerFrame = 0;     // frame period, 100-nanosecond units
  std::int64_t MaxKeyFrameSpacing = 0;  // 100-nanosecond units; 0 when not given
  int Quality = -1;                     // 0..100; -1 when not given
  std::string FourCC;                   // codec of the subtype ("WMV2", "WMV3", "MP43"); empty when unknown
};

struct TMediaProfile {
  std::u16string Name;
  std::u16string Description;
  // When a profile has several streams of one kind, the last one counts.
  std::optional<TProfileAudioStream> Audio;
  std::optional<TProfileVideoStream> Video;
};

struct TProfileReadResult {
  // What was read; for a damaged file, the streams read before the damage.
  TMediaProfile Profile;
  // Empty when the whole profile was read; else why not.
  std::string Error;

  [[nodiscard]] bool Ok() const { return Error.empty(); }
};

[[nodiscard]] TProfileReadResult ParseMediaProfile(std::string_view bytes);
[[nodiscard]] TProfileReadResult ReadMediaProfile(const std::filesystem::path& file);

// The picture size of the profile's video stream; also from a damaged file
// that gave it before the damage. Empty without a video stream with a size.
struct TProfileVideoSize {
  int Width = 0;
  int Height = 0;
};
[[nodiscard]] std::optional<TProfileVideoSize> ReadProfileVideoSize(const std::filesystem::path& file);

}  // namespace veltra::platform
