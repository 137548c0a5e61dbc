// The timeline of a recording: which captured moments go into the file and
// where, and the recording's clock that stamps the moments of a lesson.
// Capture devices stamp their data with the time its first sample or its
// picture was taken; the recorder brings every stamp onto the steady
// (monotonic) clock. The file's time is the steady time since the start with
// every pause left out. Data from before the start or from inside a pause is
// not recorded.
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
  // All times in microseconds of the steady clock.
  void Start(std::int64_t us);
  // False when not started or already paused.
  bool Pause(std::int64_t us);
  // False when not paused.
  bool Resume(std::int64_t us);

  [[nodiscard]] bool Started() const { return start_ != kNever; }
  [[nodiscard]] bool Paused() const { return !gaps_.empty() && gaps_.back().End == kNever; }
  [[nodiscard]] std::int64_t StartTime() const { return start_; }

  // Where something captured at `us` lies in the file (microseconds from
  // its start); empty before the start and inside a pause.
  [[nodiscard]] std::optional<std::int64_t> MediaTime(std::int64_t us) const;
  // The file time a clock shows at `us`: 0 before the start, and inside a
  // pause the time at which the pause began.
  [[nodiscard]] std::int64_t HeldTime(std::int64_t us) const;

 private:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
  struct Gap {
    std::int64_t Begin;
    std::int64_t End;  // kNever while the pause lasts
  };
  std::int64_t start_ = kNever;
  std::vector<Gap> gaps_;
};

// The recording's clock: the file position of what is captured at a moment.
// It runs on the steady clock from the start, holds still in pauses, and is
// tied to the sound: whenever sound enters the file the recorder tells where
// the newest sample lies in the file and when it was captured, and any
// difference between the two (a device whose clock parts slowly from the
// steady clock, data the device lost) is taken into the clock gradually, so
// that a moment's stamp is the place in the file where its sound lies. The
// clock never goes backwards, whatever the order of readings.
class TRecordingClock {
 public:
  // The clock takes in a difference at no more than this share of the time
  // that passes, so that it runs between 0.99 and 1.01 times as fast as the
  // steady clock.
  static constexpr double kSlewRate = 0.01;

  void Start(std::int64_t us);
  bool Pause(std::int64_t us) { return timeline_.Pause(us); }
  bool Resume(std::int64_t us) { return timeline_.Resume(us); }
  [[nodiscard]] const TCaptureTimeline& Timeline() const { return timeline_; }

  // The sound in the file ends at fileUs; its last sample was taken at
  // capturedUs (steady clock).
  void Anchor(std::int64_t fileUs, std::int64_t capturedUs);
  // The clock at steady time `us`, in microseconds of file time.
  [[nodiscard]] std::int64_t Read(std::int64_t us);
  // From now on the clock shows what it shows at `us` (the end of the
  // recording, or the moment it failed).
  void Freeze(std::int64_t us);
  [[nodiscard]] bool Frozen() const { return frozen_; }

 private:
  TCaptureTimeline timeline_;
  std::int64_t target_ = 0;     // sound's place in the file less the steady time
  double offset_ = 0;           // the part of target_ taken in so far
  std::int64_t lastHeld_ = 0;   // HeldTime of the newest reading
  std::int64_t lastValue_ = 0;  // the newest reading
  bool frozen_ = false;
};

}  // namespace veltra::platform
