// The timeline of one screen recording: turns the moment a picture or a
// piece of sound was taken (microseconds on the monotonic clock, to which
// the capture devices' stamps are brought) into its place in the file, leaving out the time before the
// start, the paused stretches and the time after the end. Picture and sound
// both go through it, so they stay together whichever device starts or
// delivers later. The picture's slots of the frame rate are handed out here
// too, so that a capture held up by a busy machine neither runs ahead of
// the sound nor ends before it.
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

// The slots of the frame rate (a picture's place in the file in units of
// 1/frameRate s) that the pictures fill. A picture goes into the slot of the
// moment it was taken; one taken for a slot already filled is left out. A
// capture held up by a busy machine reads the pictures it owes in a burst,
// each stamped with the moment it is read: giving each the next free slot
// would run the picture ahead of the sound by as long as it was held up.
// The first picture is shown from the file's start, where the sound
// begins: a capture that starts late leaves no empty stretch before it, and
// no stream of the file begins later than the other (a player takes the
// file for longer by as much). Used by the capture thread alone.
class TPictureSlots {
 public:
  explicit TPictureSlots(int frameRate) : frameRate_(frameRate) {}

  // The slot a picture taken at that place in the file (microseconds) is
  // shown from, its own slot now filled (the first picture: slot 0);
  // nothing when its slot was filled already.
  [[nodiscard]] std::optional<std::int64_t> Take(std::int64_t place);

 private:
  const int frameRate_;
  std::int64_t last_ = -1;
};

// The slot in which the last picture, shown from lastSlot, is shown once
// more so that the picture lasts to the recording's end (length in
// microseconds), where its sound ends; nothing when it lasts that long
// already. The capture may have been held up just before the end.
[[nodiscard]] std::optional<std::int64_t> ClosingSlot(std::int64_t lastSlot, std::int64_t length,
                                                      int frameRate);

}  // namespace framegrab
