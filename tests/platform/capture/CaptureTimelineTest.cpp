// The recording timeline: data before the start and inside pauses stays out
// of the file, the file's time runs on after a pause where it stopped, and a
// clock on it holds still in a pause.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "platform/CaptureTimeline.h"

namespace veltra::platform {
namespace {

struct TimeCase {
  std::int64_t wall;
  std::optional<std::int64_t> media;
};

TEST(CaptureTimeline, LeavesOutTheTimeBeforeTheStartAndThePauses) {
  TCaptureTimeline line;
  EXPECT_FALSE(line.MediaTime(0).has_value()) << "not started";
  EXPECT_FALSE(line.Pause(5)) << "nothing to pause";

  line.Start(1000);
  ASSERT_TRUE(line.Pause(3000));
  EXPECT_TRUE(line.Paused());
  EXPECT_FALSE(line.Pause(3500)) << "already paused";
  ASSERT_TRUE(line.Resume(4000));
  EXPECT_FALSE(line.Resume(4100)) << "not paused";
  ASSERT_TRUE(line.Pause(6000));
  ASSERT_TRUE(line.Resume(6500));

  const TimeCase cases[] = {
      {999, std::nullopt},  {1000, 0},    {2999, 1999}, {3000, std::nullopt},
      {3999, std::nullopt}, {4000, 2000}, {5999, 3999}, {6000, std::nullopt},
      {6499, std::nullopt}, {6500, 4000}, {9500, 7000},
  };
  for (const auto& c : cases) EXPECT_EQ(line.MediaTime(c.wall), c.media) << "wall " << c.wall;
}

TEST(CaptureTimeline, AnOpenPauseHoldsEverythingAfterIt) {
  TCaptureTimeline line;
  line.Start(0);
  ASSERT_TRUE(line.Pause(100));
  EXPECT_EQ(line.MediaTime(99), 99);
  EXPECT_FALSE(line.MediaTime(100).has_value());
  EXPECT_FALSE(line.MediaTime(1'000'000'000).has_value());
}

TEST(CaptureTimeline, AClockSetBackNeverMakesTimeRunBackwards) {
  TCaptureTimeline line;
  line.Start(1000);
  ASSERT_TRUE(line.Pause(500));   // before the start: the pause begins at the start
  ASSERT_TRUE(line.Resume(200));  // before the pause: it lasted no time
  EXPECT_EQ(line.MediaTime(1500), 500);
  ASSERT_TRUE(line.Pause(2000));
  ASSERT_TRUE(line.Resume(3000));
  ASSERT_TRUE(line.Pause(2500));  // inside the previous pause: begins where it ended
  ASSERT_TRUE(line.Resume(3500));
  EXPECT_EQ(line.MediaTime(3000), std::nullopt);
  EXPECT_EQ(line.MediaTime(3500), 1000);

  line.Start(10);  // a new start forgets the old pauses
  EXPECT_FALSE(line.Paused());
  EXPECT_EQ(line.MediaTime(3000), 2990);
}

TEST(CaptureTimeline, HoldsTheTimeOfAPauseAndCountsNothingBeforeTheStart) {
  TCaptureTimeline line;
  EXPECT_EQ(line.HeldTime(123), 0) << "not started";
  line.Start(1000);
  ASSERT_TRUE(line.Pause(3000));
  ASSERT_TRUE(line.Resume(4000));
  const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
      {0, 0}, {999, 0}, {1000, 0}, {2500, 1500}, {3000, 2000}, {3500, 2000}, {4000, 2000}, {4500, 2500}};
  for (const auto& [at, held] : cases) EXPECT_EQ(line.HeldTime(at), held) << "at " << at;
}

}  // namespace
}  // namespace veltra::platform
