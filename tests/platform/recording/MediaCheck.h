// Reads recorded files back with FFmpeg: the sound's loudness and the number
// of video frames, to tell a real recording from an empty one.
#pragma once

#include <filesystem>

namespace veltra::test {

struct DecodedMedia {
  double audioSeconds = 0;  // decoded samples / sample rate
  double audioRms = 0;      // of all decoded samples, 0..1
  int videoFrames = 0;
  double videoSeconds = 0;   // end of the last video frame
  double videoVariance = 0;  // of the luma of the middle frame: 0 for a flat picture
};

DecodedMedia DecodeMedia(const std::filesystem::path& file);

}  // namespace veltra::test
