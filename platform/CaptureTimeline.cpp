// Pauses are kept as gaps in wall time, in order; a moment's place in the
// file is its distance from the start less the gaps before it.
#include "platform/CaptureTimeline.h"

#include <algorithm>

namespace veltra::platform {

void TCaptureTimeline::Start(std::int64_t wallUs) {
  start_ = wallUs;
  gaps_.clear();
}

bool TCaptureTimeline::Pause(std::int64_t wallUs) {
  if (!Started() || Paused()) return false;
  // The wall clock may have been set back: a gap never begins before the
  // previous one ended.
  std::int64_t begin = std::max(wallUs, start_);
  if (!gaps_.empty()) begin = std::max(begin, gaps_.back().End);
  gaps_.push_back({begin, kNever});
  return true;
}

bool TCaptureTimeline::Resume(std::int64_t wallUs) {
  if (!Paused()) return false;
  gaps_.back().End = std::max(wallUs, gaps_.back().Begin);
  return true;
}

std::optional<std::int64_t> TCaptureTimeline::MediaTime(std::int64_t wallUs) const {
  if (!Started() || wallUs < start_) return std::nullopt;
  std::int64_t skipped = 0;
  for (const Gap& gap : gaps_) {
    if (wallUs < gap.Begin) break;
    if (wallUs < gap.End) return std::nullopt;
    skipped += gap.End - gap.Begin;
  }
  return wallUs - start_ - skipped;
}

}  // namespace veltra::platform
