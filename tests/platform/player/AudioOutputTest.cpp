// The media-player control on a machine without sound: no sound card and no
// sound server at the start, or a sound server that goes away mid-lesson.
// The media plays on the silent output's clock all the same, and the control
// tells of the lost output once.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "PlayerTestSupport.h"
#include "platform/MediaPlayer.h"
#include "support/TestSupport.h"

using namespace veltra::platform;
using namespace veltra::test;

namespace {

namespace fs = std::filesystem;

// Sets environment variables (an empty optional unsets one) for one test
// and puts the old values back afterwards.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::map<std::string, std::optional<std::string>>& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      old_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      Set(name, value);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : old_) Set(name, value);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  std::map<std::string, std::optional<std::string>> old_;
};

// A machine with no sound: every sound system the engine tries finds
// nothing (on a developer's machine with sound as on a container without).
std::map<std::string, std::optional<std::string>> NoSoundAnywhere() {
  const fs::path nothing = FreshDir("no-sound");
  const fs::path runtime = nothing / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  WriteFile(nothing / "alsa.conf", "");  // no card, no default device
  return {
      {"VELTRA_MEDIA_AO", std::nullopt},  // the control's own choice is the subject
      {"PULSE_SERVER", "unix:" + (nothing / "no-pulse" / "native").string()},
      {"XDG_RUNTIME_DIR", runtime.string()},
      {"PIPEWIRE_REMOTE", (nothing / "no-pipewire").string()},
      {"ALSA_CONFIG_PATH", (nothing / "alsa.conf").string()},
      {"JACK_NO_START_SERVER", "1"},
      {"JACK_DEFAULT_SERVER", "veltra-no-jack"},
      {"SDL_AUDIODRIVER", "veltra-no-sdl"},
  };
}

std::unique_ptr<TWindowsMediaPlayer> PlayerWithAudio(const std::string& audioOutput) {
  TMediaPlayerOptions options;
  options.videoOutput = "null";
  options.audioOutput = audioOutput;
  auto player = std::make_unique<TWindowsMediaPlayer>(nullptr, options);
  EXPECT_TRUE(player->Available());
  return player;
}

// Plays until the clock passes `seconds`, checking on the way that it never
// runs back; false when it does not get there in time.
bool PlaysPast(TWindowsMediaPlayer& player, double seconds, bool& monotonic, int timeoutMs = 15000) {
  double last = player.currentPosition();
  return WaitUntil(
      [&] {
        const double now = player.currentPosition();
        if (now < last) monotonic = false;
        last = now;
        return now > seconds;
      },
      timeoutMs);
}

struct SilentCase {
  const char* name;
  const char* audioOutput;  // as the program or a test gives it
  int notices;              // lost-output notices expected
};

class MediaPlayerWithoutSound : public ::testing::TestWithParam<SilentCase> {};

TEST_P(MediaPlayerWithoutSound, PlaysOnTheSilentClockAndTellsOfTheLostOutputOnce) {
  const SilentCase& c = GetParam();
  const ScopedEnvironment environment(NoSoundAnywhere());
  auto player = PlayerWithAudio(c.audioOutput);
  EventLog log;
  log.Attach(*player);
  int notices = 0;
  player->SetOnAudioOutputLost([&] { ++notices; });

  ASSERT_TRUE(OpenAndWaitReady(*player, SampleWmaFile()));
  player->play();
  bool monotonic = true;
  ASSERT_TRUE(PlaysPast(*player, 1.0, monotonic)) << "the clock stays at " << player->currentPosition();
  EXPECT_TRUE(monotonic);
  EXPECT_EQ(player->playState(), TPlayState::psPlaying);
  EXPECT_EQ(player->openState(), TOpenState::osMediaOpen);
  EXPECT_EQ(notices, c.notices);

  // Played to its end as with sound.
  ASSERT_TRUE(WaitUntil([&] { return log.Count("end") == 1; }, 15000));
  EXPECT_EQ(log.PlayStates(), (std::vector<int>{9, 10, 3, 8, 1}));

  // The next media on the same machine: the loss was told already.
  ASSERT_TRUE(OpenAndWaitReady(*player, SampleWmaFile()));
  player->play();
  ASSERT_TRUE(PlaysPast(*player, 0.5, monotonic));
  EXPECT_EQ(notices, c.notices);
}

INSTANTIATE_TEST_SUITE_P(Outputs, MediaPlayerWithoutSound,
                         ::testing::Values(SilentCase{"TheProgramsDefault", "auto", 1},
                                           SilentCase{"PulseAudio", "pulse", 1},
                                           SilentCase{"SilenceChosen", "null", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A private PulseAudio server with a null sink, which the test stops while
// the media plays through it.
class MediaPlayerSoundServerGoesAway : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty() ||
        QStandardPaths::findExecutable("pactl").isEmpty())
      VELTRA_MISSING("PulseAudio is not installed");
    const fs::path runtime = FreshDir("pulse-runtime");
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    socket_ = runtime / "native";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    server_.setProcessEnvironment(env);
    server_.setStandardOutputFile(QProcess::nullDevice());
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                                 "--use-pid-file=no", "--log-target=stderr", "-L",
                                 QString("module-native-protocol-unix auth-anonymous=1 socket=%1")
                                     .arg(QString::fromStdString(socket_.string())),
                                 "-L", "module-null-sink sink_name=test_sink rate=48000"});
    if (!server_.waitForStarted()) VELTRA_MISSING("PulseAudio cannot be started here");
    auto variables = NoSoundAnywhere();
    variables["PULSE_SERVER"] = "unix:" + socket_.string();
    environment_ = std::make_unique<ScopedEnvironment>(variables);
    if (!WaitUntil([&] { return Pactl({"info"}); }, 10000)) VELTRA_MISSING("PulseAudio did not start here");
  }
  void TearDown() override {
    if (server_.state() != QProcess::NotRunning) {
      server_.kill();
      server_.waitForFinished(5000);
    }
    environment_.reset();
  }

  bool Pactl(const QStringList& args) {
    QProcess pactl;
    pactl.start("pactl", QStringList{"--server", QString::fromStdString("unix:" + socket_.string())} + args);
    return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
  }

  fs::path socket_;
  QProcess server_;
  std::unique_ptr<ScopedEnvironment> environment_;
};

TEST_F(MediaPlayerSoundServerGoesAway, PlayingGoesOnSilentlyFromTheSamePosition) {
  auto player = PlayerWithAudio("pulse");
  EventLog log;
  log.Attach(*player);
  int notices = 0;
  player->SetOnAudioOutputLost([&] { ++notices; });

  ASSERT_TRUE(OpenAndWaitReady(*player, LongSampleWma()));
  player->play();
  // Sound through the server. Its null sink keeps a halting time that the
  // engine's clock follows, back steps included: the clock is checked from
  // the loss on.
  bool throughTheServer = true;
  ASSERT_TRUE(PlaysPast(*player, 0.3, throughTheServer));
  EXPECT_EQ(notices, 0) << "the sound server was there";

  ASSERT_EQ(server_.state(), QProcess::Running) << server_.exitCode();
  server_.kill();
  ASSERT_TRUE(server_.waitForFinished(5000)) << server_.errorString().toStdString();
  const double atLoss = player->currentPosition();
  bool monotonic = true;
  double last = atLoss;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const double now = player->currentPosition();
        monotonic = monotonic && now >= last;
        last = now;
        return notices > 0;
      },
      10000))
      << "the lost server was not told";
  // Where the lost device was, or a little ahead (what it had been given
  // but not yet played is not played again); never back to the start.
  const double told = player->currentPosition();
  EXPECT_GE(told, atLoss);

  // The lesson goes on from there on the silent output, without a second notice.
  ASSERT_TRUE(PlaysPast(*player, told + 1.0, monotonic));
  EXPECT_TRUE(monotonic);
  EXPECT_EQ(player->playState(), TPlayState::psPlaying);
  EXPECT_EQ(player->openState(), TOpenState::osMediaOpen);
  EXPECT_EQ(log.Count("end"), 0);
  EXPECT_EQ(log.Count("open 0"), 0) << "the media was dropped with the output";
  EXPECT_EQ(notices, 1);
}

}  // namespace
