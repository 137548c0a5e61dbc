// The recording's clock, driven by hand: it runs from the start whatever the
// sound does, keeps to where the sound lies in the file without ever going
// back, and stands still in pauses and after it was frozen.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/CaptureTimeline.h"

namespace veltra::platform {
namespace {

constexpr std::int64_t kStart = 5'000'000;  // steady microseconds
constexpr std::int64_t kSecond = 1'000'000;

TEST(RecordingClock, RunsFromTheStartBeforeAnySoundArrives) {
  TRecordingClock clock;
  clock.Start(kStart);
  // A device that hands its sound over in two-second blocks has delivered
  // nothing yet; the clock runs all the same.
  EXPECT_EQ(clock.Read(kStart - kSecond), 0);
  EXPECT_EQ(clock.Read(kStart), 0);
  EXPECT_EQ(clock.Read(kStart + 1'000'000), 1'000'000);
  EXPECT_EQ(clock.Read(kStart + 1'900'000), 1'900'000);
  // The block arrives: two seconds taken from the start, in their place.
  clock.Anchor(2 * kSecond, kStart + 2 * kSecond);
  EXPECT_EQ(clock.Read(kStart + 2'100'000), 2'100'000) << "no step when the block arrives";
}

TEST(RecordingClock, TakesInWhereTheSoundLiesGraduallyAndNeverGoesBack) {
  struct TCase {
    const char* Name;
    std::int64_t SoundAheadUs;  // the sound's place in the file less the capture time
  };
  for (const TCase& c : {TCase{"sound ahead", 30'000}, TCase{"sound behind", -30'000}}) {
    TRecordingClock clock;
    clock.Start(kStart);
    ASSERT_EQ(clock.Read(kStart + kSecond), kSecond);
    clock.Anchor(kSecond + c.SoundAheadUs, kStart + kSecond);
    std::int64_t previous = clock.Read(kStart + kSecond);
    EXPECT_EQ(previous, kSecond) << c.Name << ": no step";
    // Read every 10 ms, as the board does: each reading moves forward by
    // 10 ms, give or take the share the clock takes in.
    for (std::int64_t t = kStart + kSecond + 10'000; t <= kStart + 5 * kSecond; t += 10'000) {
      const std::int64_t now = clock.Read(t);
      EXPECT_GE(now - previous, 9'900) << c.Name << " at " << t;
      EXPECT_LE(now - previous, 10'100) << c.Name << " at " << t;
      previous = now;
    }
    // After three seconds (1 % of them is 30 ms) the clock has taken it in.
    EXPECT_EQ(clock.Read(kStart + 5 * kSecond), 5 * kSecond + c.SoundAheadUs) << c.Name;
  }
}

TEST(RecordingClock, ReadingsTakenOutOfOrderNeverGoBack) {
  TRecordingClock clock;
  clock.Start(kStart);
  EXPECT_EQ(clock.Read(kStart + 2 * kSecond), 2 * kSecond);
  // A reading begun earlier on another thread, taken in later.
  EXPECT_EQ(clock.Read(kStart + kSecond), 2 * kSecond);
  // Sound far behind: the clock slows down, it does not step back.
  clock.Anchor(kSecond, kStart + 2 * kSecond);
  EXPECT_GE(clock.Read(kStart + 2 * kSecond + 1), 2 * kSecond);
}

TEST(RecordingClock, StandsStillInAPauseAndGoesOnFromThereAfterIt) {
  TRecordingClock clock;
  clock.Start(kStart);
  clock.Anchor(kSecond + 50'000, kStart + kSecond);  // something to take in
  const std::int64_t beforePause = clock.Read(kStart + 2 * kSecond);
  ASSERT_TRUE(clock.Pause(kStart + 2 * kSecond));
  EXPECT_EQ(clock.Read(kStart + 3 * kSecond), beforePause) << "held in the pause";
  EXPECT_EQ(clock.Read(kStart + 9 * kSecond), beforePause) << "nothing taken in while held";
  // Sound taken during the pause is no part of the file; its place is
  // where the pause began.
  clock.Anchor(2 * kSecond + 50'000, kStart + 4 * kSecond);
  EXPECT_EQ(clock.Read(kStart + 9 * kSecond), beforePause);
  ASSERT_TRUE(clock.Resume(kStart + 10 * kSecond));
  EXPECT_EQ(clock.Read(kStart + 10 * kSecond), beforePause);
  const std::int64_t after = clock.Read(kStart + 11 * kSecond);
  EXPECT_GE(after - beforePause, 990'000);
  EXPECT_LE(after - beforePause, 1'010'000);
}

TEST(RecordingClock, AFrozenClockKeepsItsLastTime) {
  TRecordingClock clock;
  clock.Start(kStart);
  clock.Freeze(kStart + 3 * kSecond);
  EXPECT_TRUE(clock.Frozen());
  EXPECT_EQ(clock.Read(kStart + 9 * kSecond), 3 * kSecond);
  clock.Freeze(kStart + 9 * kSecond);
  EXPECT_EQ(clock.Read(kStart + 9 * kSecond), 3 * kSecond) << "frozen once";
  // A new start runs again from 0.
  clock.Start(kStart + 20 * kSecond);
  EXPECT_FALSE(clock.Frozen());
  EXPECT_EQ(clock.Read(kStart + 21 * kSecond), kSecond);
}

}  // namespace
}  // namespace veltra::platform
