// The set-up dialog's level meter and the levels of a buffer of camcorder
// sound, as plain functions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "board/uSelRecType.h"

namespace veltra::test {
namespace {

struct TMeterCase {
  int Peak;
  int Position;
};

TEST(LevelMeter, ShowsThePeakInDecibelsFromMinusSixtyToFullScale) {
  const TMeterCase cases[] = {
      {0, 0},       {-5, 0},      {1, 0},  // far below -60 dB
      {33, 0},                             // -60 dB
      {104, 17},                           // -50 dB
      {3277, 67},                          // -20 dB
      {16384, 90},                         // -6 dB, half scale
      {32767, 100}, {40000, 100},
  };
  for (const TMeterCase& c : cases) EXPECT_EQ(MeterPosition(c.Peak), c.Position) << "peak " << c.Peak;
  // Louder never shows less.
  for (int peak = 1; peak < 32767; peak += 97) EXPECT_LE(MeterPosition(peak), MeterPosition(peak + 97));
}

// Interleaved stereo samples as the bytes of a buffer.
std::vector<std::uint8_t> Bytes(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> bytes;
  for (std::int16_t s : samples) {
    const auto u = static_cast<std::uint16_t>(s);
    bytes.push_back(static_cast<std::uint8_t>(u & 0xff));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return bytes;
}

TEST(SoundBufferLevels, AveragesAndPeaksEachChannelOfTheBuffersStart) {
  // Left, right, left, right.
  const std::vector<std::uint8_t> four = Bytes({1000, -200, -3000, 400});
  platform::TAudioLevels l = SoundBufferLevels(four.data(), static_cast<std::int64_t>(four.size()));
  EXPECT_EQ(l.AvgL, 2000);
  EXPECT_EQ(l.AvgR, 300);
  EXPECT_EQ(l.PeakL, 3000);
  EXPECT_EQ(l.PeakR, 400);

  // The most negative sample is the largest magnitude.
  const std::vector<std::uint8_t> edge = Bytes({-32768, 32767});
  l = SoundBufferLevels(edge.data(), static_cast<std::int64_t>(edge.size()));
  EXPECT_EQ(l.PeakL, 32768);
  EXPECT_EQ(l.PeakR, 32767);

  // Only the first 250 samples count: what follows is not looked at.
  std::vector<std::int16_t> samples(250, 100);
  samples.resize(600, 30000);
  const std::vector<std::uint8_t> many = Bytes(samples);
  l = SoundBufferLevels(many.data(), static_cast<std::int64_t>(many.size()));
  EXPECT_EQ(l.PeakL, 100);
  EXPECT_EQ(l.PeakR, 100);
  EXPECT_EQ(l.AvgL, 100);

  // A length shorter than the buffer bounds what is read.
  l = SoundBufferLevels(many.data(), 4);
  EXPECT_EQ(l.PeakL, 100);
}

TEST(SoundBufferLevels, ShortEmptyOrNegativeBuffersGiveNoLevel) {
  const std::vector<std::uint8_t> bytes = Bytes({5000, 6000, 7000, 8000});
  for (std::int64_t length : {-1LL, 0LL, 1LL, 2LL, 3LL}) {
    const platform::TAudioLevels l = SoundBufferLevels(bytes.data(), length);
    EXPECT_EQ(l.AvgL + l.AvgR + l.PeakL + l.PeakR, 0) << "length " << length;
  }
  const platform::TAudioLevels none = SoundBufferLevels(nullptr, 100);
  EXPECT_EQ(none.PeakL + none.PeakR, 0);
}

TEST(SoundBufferLevels, TheDialogKeepsTheLevelsOfTheLastBuffer) {
  TfrmSelRecType dialog;
  const std::vector<std::uint8_t> bytes = Bytes({-1200, 800, 1000, -600});
  dialog.WMAudioBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(dialog.volumeAvgL, 1100);
  EXPECT_EQ(dialog.volumeAvgR, 700);
  EXPECT_EQ(dialog.volumePeakL, 1200);
  EXPECT_EQ(dialog.volumePeakR, 800);
  // A buffer that cannot be measured clears them.
  dialog.WMAudioBuffer(bytes.data(), -4);
  EXPECT_EQ(dialog.volumeAvgL + dialog.volumeAvgR + dialog.volumePeakL + dialog.volumePeakR, 0);
}

}  // namespace
}  // namespace veltra::test
