// Repair of a recording cut off before it was finished: the board killed or
// the power lost while TMediaRecorder wrote, so that the file has its header
// and its packets but neither the final lengths nor the index, and may end
// in the middle of a packet. Used by the board when it finds such a file of a
// lesson it was recording.
//
// The repair reads every whole packet that can be read and writes them, as
// they are (no new encoding), into a finished file of the same kind (ASF
// stays ASF, with its sound and picture streams) at another path.
#pragma once

#include <filesystem>
#include <string>

namespace veltra::platform {

struct TRepairResult {
  // The playing time of the repaired file in seconds (the end of its last
  // packet); 0 when the repair failed.
  double Duration = 0;
  // The packets copied into the repaired file, and those left out because
  // they were cut or out of order.
  long long Packets = 0;
  long long Dropped = 0;
  // Empty when the repaired file was written; else why nothing was.
  std::string Error;

  [[nodiscard]] bool Ok() const { return Error.empty(); }
};

// Writes the repaired copy of `broken` to `repaired`, replacing a file there
// only once the copy is whole (a temporary file beside it is renamed over
// it). `broken` is never changed, and may not be `repaired` itself. Fails,
// with the reason and without touching `repaired`, when no sound or picture
// can be read from `broken`.
[[nodiscard]] TRepairResult RepairRecording(const std::filesystem::path& broken,
                                            const std::filesystem::path& repaired);

}  // namespace veltra::platform
