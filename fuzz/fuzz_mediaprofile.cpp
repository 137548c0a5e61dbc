// Fuzzes the media-profile reader (platform/MediaProfile) over arbitrary
// ".prx" bytes: from memory and from a file, and the picture size the board
// takes from a video profile. Whatever the bytes, the reader ends; reading
// the file gives what reading its bytes gives; the picture size is the
// video stream's own, present exactly when the stream gives a positive
// one; and parsing the same bytes again gives the same profile.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>

#include "FuzzSupport.h"
#include "platform/MediaProfile.h"

namespace {

using veltra::fuzz::Check;
using veltra::fuzz::TFuzzFolder;

namespace fs = std::filesystem;
using namespace veltra::platform;

bool SameStreams(const TMediaProfile& a, const TMediaProfile& b) {
  const auto audio = [](const TProfileAudioStream& s) {
    return std::tuple(s.StreamNumber, s.BitRate, s.FormatTag, s.Channels, s.SampleRate);
  };
  const auto video = [](const TProfileVideoStream& s) {
    return std::tuple(s.StreamNumber, s.BitRate, s.Width, s.Height, s.AvgTimePerFrame, s.MaxKeyFrameSpacing,
                      s.Quality, s.FourCC);
  };
  if (a.Name != b.Name || a.Description != b.Description) return false;
  if (a.Audio.has_value() != b.Audio.has_value() || a.Video.has_value() != b.Video.has_value()) return false;
  if (a.Audio && audio(*a.Audio) != audio(*b.Audio)) return false;
  return !a.Video || video(*a.Video) == video(*b.Video);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TFuzzFolder folder("mediaprofile");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TProfileReadResult parsed = ParseMediaProfile(bytes);

  const fs::path file = folder.Path() / "fuzz.prx";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const TProfileReadResult read = ReadMediaProfile(file);
  Check(read.Error == parsed.Error);
  Check(SameStreams(read.Profile, parsed.Profile));

  const auto picture = ReadProfileVideoSize(file);
  const bool hasSize =
      parsed.Profile.Video && parsed.Profile.Video->Width > 0 && parsed.Profile.Video->Height > 0;
  Check(picture.has_value() == hasSize);
  if (picture)
    Check(picture->Width == parsed.Profile.Video->Width && picture->Height == parsed.Profile.Video->Height);

  Check(SameStreams(ParseMediaProfile(bytes).Profile, parsed.Profile));
  return 0;
}
