// The timeline of one screen recording: turns the moment a picture or a
// piece of sound was taken (microseconds on the monotonic clock, to which
// the capture devices' stamps are brought) into its place in the file, leaving out the time before the
// start, the paused stretches and the time after the end. Picture and sound
// both go through it, so they stay together whichever device starts or
// delivers later.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace framegrab {

class TRecordingTimeline {
 public:
  explicit TRecordingTimeline(std::int64_t origin) : origin_(origin) {}

  // A pause from that moment on; nothing when already paused or ended.
  void Pause(std::int64_t at);
  // Ends the pause at that moment; nothing when not paused.
  void Resume(std::int64_t at);
  // Ends the recording at that moment (an open pause ends it where it began).
  void End(std::int64_t at);

  // The place in the file (microseconds from its start) of what was taken
  // at that moment; nothing when it falls before the start, into a pause or
  // after the end.
  [[nodiscard]] std::optional<std::int64_t> Map(std::int64_t at) const;
  // True when the moment lies at or after the end.
  [[nodiscard]] bool AfterEnd(std::int64_t at) const;
  // The length of the file so far (at the end: its whole length), counted
  // up to that moment.
  [[nodiscard]] std::int64_t RecordedUntil(std::int64_t at) const;
  [[nodiscard]] bool Paused() const;

 private:
  std::int64_t RecordedUntilLocked(std::int64_t at) const;

  mutable std::mutex lock_;  // guards everything below; the capture threads read while the caller pauses
  const std::int64_t origin_;
  std::vector<std::pair<std::int64_t, std::int64_t>> pauses_;  // closed pauses [begin, end), in order
  std::optional<std::int64_t> openPause_;
  std::optional<std::int64_t> end_;
};

}  // namespace framegrab
