// Pauses are kept as gaps in steady time, in order; a moment's place in the
// file is its distance from the start less the gaps before it.
#include "platform/CaptureTimeline.h"

#include <algorithm>
#include <cmath>

namespace veltra::platform {

void TCaptureTimeline::Start(std::int64_t us) {
  start_ = us;
  gaps_.clear();
}

bool TCaptureTimeline::Pause(std::int64_t us) {
  if (!Started() || Paused()) return false;
  // Readings taken on other threads may arrive late: a gap never begins
  // before the start or before the previous one ended.
  std::int64_t begin = std::max(us, start_);
  if (!gaps_.empty()) begin = std::max(begin, gaps_.back().End);
  gaps_.push_back({begin, kNever});
  return true;
}

bool TCaptureTimeline::Resume(std::int64_t us) {
  if (!Paused()) return false;
  gaps_.back().End = std::max(us, gaps_.back().Begin);
  return true;
}

std::optional<std::int64_t> TCaptureTimeline::MediaTime(std::int64_t us) const {
  if (!Started() || us < start_) return std::nullopt;
  std::int64_t skipped = 0;
  for (const Gap& gap : gaps_) {
    if (us < gap.Begin) break;
    if (us < gap.End) return std::nullopt;
    skipped += gap.End - gap.Begin;
  }
  return us - start_ - skipped;
}

std::int64_t TCaptureTimeline::HeldTime(std::int64_t us) const {
  if (!Started() || us < start_) return 0;
  std::int64_t skipped = 0;
  for (const Gap& gap : gaps_) {
    if (us < gap.Begin) break;
    if (us < gap.End) return gap.Begin - start_ - skipped;
    skipped += gap.End - gap.Begin;
  }
  return us - start_ - skipped;
}

// ---------------------------------------------------------------- clock

void TRecordingClock::Start(std::int64_t us) {
  *this = TRecordingClock();
  timeline_.Start(us);
}

void TRecordingClock::Anchor(std::int64_t fileUs, std::int64_t capturedUs) {
  target_ = fileUs - timeline_.HeldTime(capturedUs);
}

std::int64_t TRecordingClock::Read(std::int64_t us) {
  if (frozen_) return lastValue_;
  const std::int64_t held = timeline_.HeldTime(us);
  if (held > lastHeld_) {
    // The difference is taken in only while the clock runs, and slowly
    // enough that the clock always moves forward.
    const double step = static_cast<double>(held - lastHeld_) * kSlewRate;
    offset_ += std::clamp(static_cast<double>(target_) - offset_, -step, step);
    lastHeld_ = held;
  }
  const std::int64_t value = held + std::llround(offset_);
  lastValue_ = std::max(lastValue_, value);
  return lastValue_;
}

void TRecordingClock::Freeze(std::int64_t us) {
  if (frozen_) return;
  (void)Read(us);
  frozen_ = true;
}

}  // namespace veltra::platform
