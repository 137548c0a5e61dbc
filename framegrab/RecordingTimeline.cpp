/*
 * Keeps the closed pauses as a list, with at most one open pause and an end beside it, and finds a
 * place by subtracting the pauses before it. Pause, Resume and End clamp their moments, so the
 * list stays in order without overlaps and a lookup can stop at the first later pause. The slot
 * functions turn such places into frame numbers and take no lock.
 */
#include "framegrab/RecordingTimeline.h"

#include <algorithm>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace framegrab {

void TRecordingTimeline::Pause(std::int64_t at) {
  std::lock_guard guard(lock_);
  if (openPause_ || end_) return;
  // A pause cannot begin before what was already recorded.
  const std::int64_t floor = pauses_.empty() ? origin_ : pauses_.back().second;
  openPause_ = std::max(at, floor);
}

void TRecordingTimeline::Resume(std::int64_t at) {
  std::lock_guard guard(lock_);
  if (!openPause_ || end_) return;
  // A moment before the pause began gives an empty pause, not a negative length.
  pauses_.emplace_back(*openPause_, std::max(at, *openPause_));
  openPause_.reset();
}

void TRecordingTimeline::End(std::int64_t at) {
  std::lock_guard guard(lock_);
  if (end_) return;
  if (openPause_) {
    end_ = *openPause_;
    openPause_.reset();
    return;
  }
  const std::int64_t floor = pauses_.empty() ? origin_ : pauses_.back().second;
  end_ = std::max(at, floor);
}

std::optional<std::int64_t> TRecordingTimeline::Map(std::int64_t at) const {
  std::lock_guard guard(lock_);
  if (at < origin_) return std::nullopt;
  if (end_ && at >= *end_) return std::nullopt;
  if (openPause_ && at >= *openPause_) return std::nullopt;
  std::int64_t skipped = 0;
  for (const auto& [begin, finish] : pauses_) {
    if (at < begin) break;
    if (at < finish) return std::nullopt;
    skipped += finish - begin;
  }
  // With origin 100 and a pause [300, 500), moment 600 gives 600 - 100 - 200 = 300.
  return at - origin_ - skipped;
}

bool TRecordingTimeline::AfterEnd(std::int64_t at) const {
  std::lock_guard guard(lock_);
  return end_ && at >= *end_;
}

// The caller must hold lock_, which is not recursive.
std::int64_t TRecordingTimeline::RecordedUntilLocked(std::int64_t at) const {
  std::int64_t until = at;
  if (end_) until = std::min(until, *end_);
  if (openPause_) until = std::min(until, *openPause_);
  if (until <= origin_) return 0;
  std::int64_t skipped = 0;
  for (const auto& [begin, finish] : pauses_) {
    if (until <= begin) break;
    // Inside a pause the length stands still: in that example, 400 and 500 both give 200.
    skipped += std::min(until, finish) - begin;
  }
  return until - origin_ - skipped;
}

std::int64_t TRecordingTimeline::RecordedUntil(std::int64_t at) const {
  std::lock_guard guard(lock_);
  return RecordedUntilLocked(at);
}

bool TRecordingTimeline::Paused() const {
  std::lock_guard guard(lock_);
  return openPause_.has_value();
}

namespace {

constexpr std::int64_t kMicro = 1'000'000;

std::int64_t SlotAt(std::int64_t place, int frameRate) {
  return av_rescale_rnd(place, frameRate, kMicro, AV_ROUND_NEAR_INF);
}

}  // namespace

std::optional<std::int64_t> TPictureSlots::Take(std::int64_t place) {
  const std::int64_t slot = SlotAt(place, frameRate_);
  if (slot <= last_) return std::nullopt;
  const bool first = last_ < 0;
  // Keeps the true slot even when 0 is returned: at 10 frames per second a first picture at 300000
  // is shown from 0, and the next needs slot 4.
  last_ = slot;
  return first ? 0 : slot;
}

std::optional<std::int64_t> ClosingSlot(std::int64_t lastSlot, std::int64_t length, int frameRate) {
  // The slot that ends where the recording ends.
  const std::int64_t closing = SlotAt(length, frameRate) - 1;
  if (closing <= lastSlot) return std::nullopt;
  return closing;
}

}  // namespace framegrab
