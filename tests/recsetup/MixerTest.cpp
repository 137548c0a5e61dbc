// TCMixer on a private sound server: the microphone's and the output's
// volume set through it are the server's (read back with pactl), and what
// another program sets there is what it reads.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>
#include <optional>

#include "platform/Mixer.h"
#include "support/PulseSound.h"

namespace veltra::test {
namespace {

using platform::TCMixer;
using platform::TDestKind;

// The first channel's volume of a sink or source in percent, as pactl says.
std::optional<int> Percent(const char* what, const char* name) {
  const QString text = PactlOutput({QString("get-%1-volume").arg(what), name});
  const auto match = QRegularExpression(R"((\d+)%)").match(text);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1).toInt();
}

class MixerOnSoundServer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!sound.Start(why)) VELTRA_MISSING(why);
  }
  TPulseServer sound;
};

struct TVolumeCase {
  std::uint32_t Set;
  int Percent;
};

TEST_F(MixerOnSoundServer, SetsAndReadsTheDefaultOutputAndMicrophone) {
  const TVolumeCase cases[] = {{65535, 100}, {32768, 50}, {16384, 25}, {0, 0}, {100000, 100}};
  struct TLine {
    std::uint32_t Type;
    TDestKind Kind;
    const char* What;
    const char* Device;
  };
  for (const TLine line : {TLine{platform::MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, TDestKind::dkWaveOut, "sink",
                                 TPulseServer::kSink},
                           TLine{platform::MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, TDestKind::dkPCICard,
                                 "source", TPulseServer::kSine}}) {
    TCMixer mixer(line.Type, line.Kind);
    ASSERT_TRUE(mixer.IsFound) << line.What;
    ASSERT_TRUE(mixer.m_bOK) << line.What;
    for (const TVolumeCase& c : cases) {
      EXPECT_TRUE(mixer.SetVolume(c.Set)) << line.What << " " << c.Set;
      EXPECT_EQ(Percent(line.What, line.Device), c.Percent) << line.What << " " << c.Set;
      const std::uint32_t expected = std::min<std::uint32_t>(c.Set, 65535);
      EXPECT_NEAR(static_cast<double>(mixer.GetVolume()), static_cast<double>(expected), 2.0)
          << line.What << " " << c.Set;
    }
    // Another program's change is read as it stands.
    ASSERT_TRUE(sound.Pactl({QString("set-%1-volume").arg(line.What), line.Device, "30%"}));
    EXPECT_NEAR(static_cast<double>(mixer.GetVolume()), 0.30 * 65535, 0.01 * 65535) << line.What;
    // Beyond the normal volume the bar stands at its end.
    ASSERT_TRUE(sound.Pactl({QString("set-%1-volume").arg(line.What), line.Device, "150%"}));
    EXPECT_EQ(mixer.GetVolume(), 65535u) << line.What;
  }
}

TEST_F(MixerOnSoundServer, AMonitorIsNoMicrophoneAndOtherLinesAreNotFound) {
  ASSERT_TRUE(sound.Pactl({"set-default-source", TPulseServer::kMonitor}));
  ASSERT_TRUE(sound.Pactl({"set-source-volume", TPulseServer::kMonitor, "40%"}));
  TCMixer monitor(platform::MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, TDestKind::dkOnBoard);
  EXPECT_FALSE(monitor.IsFound);
  EXPECT_EQ(monitor.GetVolume(), 0u);
  EXPECT_FALSE(monitor.SetVolume(65535));
  EXPECT_EQ(Percent("source", TPulseServer::kMonitor), 40) << "the output's monitor was left alone";

  TCMixer other(0x1000, TDestKind::dkOnBoard);
  EXPECT_FALSE(other.IsFound);
  EXPECT_EQ(other.GetVolume(), 0u);
}

TEST_F(MixerOnSoundServer, WithoutAServerTheMixerIsNotUsable) {
  TCMixer before(platform::MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, TDestKind::dkWaveOut);
  ASSERT_TRUE(before.IsFound);
  sound.Stop();
  // No other server on this machine may stand in for it.
  const std::string nowhere = "unix:" + (FreshDir("no-server") / "native").string();
  setenv("PULSE_SERVER", nowhere.c_str(), 1);
  struct TUnset {
    ~TUnset() { unsetenv("PULSE_SERVER"); }
  } unset;
  // Made before the server went: it answers 0 and changes nothing.
  EXPECT_EQ(before.GetVolume(), 0u);
  EXPECT_FALSE(before.SetVolume(1000));
  TCMixer after(platform::MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, TDestKind::dkWaveOut);
  EXPECT_FALSE(after.IsFound);
  EXPECT_FALSE(after.m_bOK);
  EXPECT_EQ(after.GetVolume(), 0u);
}

}  // namespace
}  // namespace veltra::test
