// The three recording profiles of the screen encoder, chosen by the low 16
// bits of StartEnc's selector: 0 high, 1 medium, 2 the plain screen profile.
// Any other value takes the plain one, so a caller's mistake still gives a
// recording. Header only: the benchmark reads the frame rates from here.
#pragma once

#include <cstdint>

namespace framegrab {

struct TScreenProfile {
  const char* Name;
  int FrameRate;          // frames per second of the screen capture
  std::int64_t VideoBitRate;  // bits per second of the WMV stream
  int SampleRate;         // Hz of the WMA stream (at most 48000)
  int Channels;
  std::int64_t AudioBitRate;  // bits per second of the WMA stream
  int KeyFrameSeconds;    // a key frame at least this often, for seeking
};

inline constexpr TScreenProfile kScreenProfiles[3] = {
    {"Screen Video/Audio High (CBR)", 15, 2'500'000, 44100, 2, 128'000, 5},
    {"Screen Video/Audio Medium (CBR)", 10, 1'200'000, 44100, 2, 64'000, 5},
    {"Screen Video/Audio", 8, 600'000, 44100, 2, 48'000, 5},
};

inline constexpr int kDefaultProfile = 2;

// The profile a selector stands for: only the low 16 bits count.
constexpr const TScreenProfile& ProfileOf(std::int32_t selector) {
  const auto low = static_cast<std::uint16_t>(static_cast<std::uint32_t>(selector) & 0xFFFFu);
  return kScreenProfiles[low <= 2 ? low : kDefaultProfile];
}

}  // namespace framegrab
