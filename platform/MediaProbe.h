// Media durations of recorded files (".wma" audio, ".wmv" video), read from
// the container by FFmpeg's libavformat. Used by the board to store the
// length of a recording in the contents file.
#pragma once

#include <filesystem>
#include <optional>

namespace veltra::platform {

// The playing time of the media file in seconds; empty when the file is
// missing, cannot be opened as media or states no duration.
[[nodiscard]] std::optional<double> ProbeMediaDuration(const std::filesystem::path& file);

}  // namespace veltra::platform
