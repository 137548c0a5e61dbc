// The timeline of a recording: which captured moments go into the file and
// where. Capture devices stamp their data with the wall clock; the file's
// time is the wall time since the start with every pause left out. Data from
// before the start or from inside a pause is not recorded.
//
// Plain data without locking: the recorder guards one instance with a mutex
// and hands copies to its capture threads.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace veltra::platform {

class TCaptureTimeline {
 public:
  // All times in microseconds of the wall clock.
  void Start(std::int64_t wallUs);
  // False when not started or already paused.
  bool Pause(std::int64_t wallUs);
  // False when not paused.
  bool Resume(std::int64_t wallUs);

  [[nodiscard]] bool Started() const { return start_ != kNever; }
  [[nodiscard]] bool Paused() const { return !gaps_.empty() && gaps_.back().End == kNever; }

  // Where something captured at wallUs lies in the file (microseconds from
  // its start); empty before the start and inside a pause.
  [[nodiscard]] std::optional<std::int64_t> MediaTime(std::int64_t wallUs) const;

 private:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
  struct Gap {
    std::int64_t Begin;
    std::int64_t End;  // kNever while the pause lasts
  };
  std::int64_t start_ = kNever;
  std::vector<Gap> gaps_;
};

}  // namespace veltra::platform
