// A lesson's recording survives what goes wrong while it runs: the file is on
// the disk as it is written; a sound input or camera that is lost is told at
// once, its place filled (silence, the last picture) while the clock goes on,
// and it is recorded again when it comes back; a write that fails stops the
// recording by itself with the system's reason, told once, leaving a file
// that can be repaired and never an empty one.
//
// Times are judged by the recorder's own clock, bracketed by readings of the
// steady clock, never by sleeping a fixed time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "RecorderKit.h"
#include "platform/CaptureDevices.h"
#include "platform/MediaProbe.h"
#include "platform/MediaRecorder.h"
#include "platform/MediaRepair.h"
#include "support/PulseSound.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using platform::TRecordedDevice;
using platform::TRecorderNotice;
using platform::TRecorderState;
using platform::TRecordKind;

class RecorderSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& d : platform::ListCaptureDevices(platform::TCaptureDeviceKind::Audio))
      if (d.FriendlyName == platform::kTestMicrophoneName) microphone_ = d;
    for (auto& d : platform::ListCaptureDevices(platform::TCaptureDeviceKind::Video))
      if (d.FriendlyName == platform::kTestCameraName) camera_ = d;
    ASSERT_TRUE(microphone_ && camera_);
    dir_ = FreshDir("safety");
  }

  platform::TRecordSettings Settings(TRecordKind kind, const fs::path& dir) const {
    platform::TRecordSettings s;
    s.Kind = kind;
    s.AudioDevice = microphone_;
    if (kind == TRecordKind::CameraWmv) {
      s.VideoDevice = camera_;
      s.Profile = LoadProfile("Video Profiles", "Profile 320x240 300K.prx");
      s.FileName = dir / "$Video.wmv";
    } else {
      s.Profile = LoadProfile("Audio Profiles", "Profile 32K Stereo.prx");
      s.FileName = dir / "$Audio.wma";
    }
    notices_.Receive(s);
    return s;
  }

  // Lets the window take every message posted so far.
  static void TakePostedMessages() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  TScopedVariable devices_{"VELTRA_TEST_DEVICES", "1"};
  std::optional<platform::TCaptureDevice> microphone_, camera_;
  fs::path dir_;
  TNoticeWindow notices_;
};

// ---------------------------------------------------------------- on the disk

struct TKindCase {
  const char* Name;
  TRecordKind Kind;
};

class RecordingOnTheDisk : public RecorderSafety, public ::testing::WithParamInterface<TKindCase> {};

TEST_P(RecordingOnTheDisk, GrowsAsTheRecordingGoes) {
  const platform::TRecordSettings s = Settings(GetParam().Kind, dir_);
  platform::TMediaRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Start(s, error)) << error;
  EXPECT_GT(SizeOf(s.FileName), 0u) << "the header is on the disk when the recording starts";
  std::uintmax_t previous = SizeOf(s.FileName);
  for (double at = 2; at <= 8; at += 2) {
    ASSERT_TRUE(WaitForClock(recorder, at));
    const std::uintmax_t size = SizeOf(s.FileName);
    EXPECT_GT(size, previous) << "the file grew in the two seconds up to " << at << " s";
    previous = size;
  }
  ASSERT_TRUE(recorder.Stop(&error)) << error;
  EXPECT_GE(SizeOf(s.FileName), previous);
  const auto duration = platform::ProbeMediaDuration(s.FileName);
  ASSERT_TRUE(duration);
  EXPECT_NEAR(*duration, ClockSeconds(recorder), 0.15) << "a finished recording is as before";
}

INSTANTIATE_TEST_SUITE_P(Kinds, RecordingOnTheDisk,
                         ::testing::Values(TKindCase{"Sound", TRecordKind::AudioWma},
                                           TKindCase{"Camera", TRecordKind::CameraWmv}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- a lost camera

// The synthetic camera with a test pattern that ends after a second: lost,
// back a second later, lost again, and so on.
TEST_F(RecorderSafety, ALostCameraKeepsItsLastPictureAndIsRecordedAgainWhenBack) {
  platform::TRecordSettings s = Settings(TRecordKind::CameraWmv, dir_);
  s.VideoDevice->FriendlyName = u"Camera that ends";
  s.VideoDevice->Url = "testsrc=size=320x240:rate=15:duration=1,realtime";
  platform::TMediaRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Start(s, error)) << error;

  ASSERT_TRUE(notices_.WaitFor(TRecorderNotice::DeviceLost, TRecordedDevice::Camera));
  const double lostAt = ClockSeconds(recorder);
  EXPECT_TRUE(recorder.DeviceLost(TRecordedDevice::Camera));
  EXPECT_FALSE(recorder.DeviceLost(TRecordedDevice::Sound));
  EXPECT_EQ(recorder.State(), TRecorderState::Recording) << "a lost device does not stop the recording";
  ASSERT_TRUE(notices_.WaitFor(TRecorderNotice::DeviceBack, TRecordedDevice::Camera));
  const double backAt = ClockSeconds(recorder);
  EXPECT_GE(backAt - lostAt, 0.5) << "tried again about a second after the loss";
  EXPECT_LE(backAt - lostAt, 3.0);
  ASSERT_TRUE(WaitForClock(recorder, backAt + 0.8));
  ASSERT_TRUE(recorder.Stop(&error)) << error;
  const double end = ClockSeconds(recorder);
  EXPECT_EQ(notices_.Count(TRecorderNotice::Stopped, TRecordedDevice::None), 0);

  const TDecodedFile decoded = DecodeFile(s.FileName);
  EXPECT_EQ(decoded.Errors, 0);
  EXPECT_NEAR(decoded.VideoEnd, end, 0.2) << "the pictures last to the stop";
  EXPECT_NEAR(decoded.AudioSeconds, end, 0.2);
  // While the camera was away every frame of the grid holds the last
  // picture taken; the camera's own pictures change.
  std::vector<std::uint64_t> away, running;
  std::vector<double> awayTimes;
  for (const auto& p : decoded.Pictures) {
    if (p.Time > lostAt + 0.2 && p.Time < backAt - 0.2) {
      away.push_back(p.LumaSum);
      awayTimes.push_back(p.Time);
    }
    if (p.Time > backAt + 0.1 && p.Time < backAt + 0.7) running.push_back(p.LumaSum);
  }
  // Where the pictures change, beside the moments the notices were read.
  std::string changes;
  for (std::size_t i = 1; i < decoded.Pictures.size(); ++i)
    if (decoded.Pictures[i].LumaSum != decoded.Pictures[i - 1].LumaSum)
      changes += " " + std::to_string(decoded.Pictures[i].Time).substr(0, 5);
  std::printf("lost at %.3f, back at %.3f, stopped at %.3f; new pictures at%s\n", lostAt, backAt, end,
              changes.c_str());
  ASSERT_GE(away.size(), 3u);
  EXPECT_TRUE(std::all_of(away.begin(), away.end(), [&](std::uint64_t v) { return v == away.front(); }));
  for (std::size_t i = 1; i < awayTimes.size(); ++i)
    EXPECT_NEAR(awayTimes[i] - awayTimes[i - 1], 1.0 / 15, 0.002) << "a frame of the grid is missing";
  ASSERT_GE(running.size(), 3u);
  EXPECT_FALSE(
      std::all_of(running.begin(), running.end(), [&](std::uint64_t v) { return v == running.front(); }));
}

// ---------------------------------------------------------------- a lost sound server

struct TSoundLoss {
  const char* Name;
  bool killServer;  // else the source is removed from a running server
};

void PrintTo(const TSoundLoss& c, std::ostream* os) {
  *os << c.Name;
}

class LostSoundInput : public RecorderSafety, public ::testing::WithParamInterface<TSoundLoss> {
 protected:
  void SetUp() override {
    RecorderSafety::SetUp();
    std::string why;
    if (!server_.Start(why)) VELTRA_MISSING(why);
  }

  // Kills the test's sound server as a crash would (SIGKILL): the server
  // that listens on the socket PULSE_SERVER names, found by its command line.
  static bool KillServer() {
    const char* server = std::getenv("PULSE_SERVER");
    if (!server) return false;
    const std::string socket =
        std::string("socket=") + (std::strncmp(server, "unix:", 5) == 0 ? server + 5 : server);
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string pid = entry.path().filename().string();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream in(entry.path() / "cmdline", std::ios::binary);
      std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::replace(line.begin(), line.end(), '\0', ' ');
      if (line.find("pulseaudio") != std::string::npos && line.find(socket + " ") != std::string::npos)
        return ::kill(std::stoi(pid), SIGKILL) == 0;
    }
    return false;
  }
  TPulseServer server_;
  TPulseServer second_;
};

TEST_P(LostSoundInput, IsToldAtOnceFilledWithSilenceAndRecordedAgainWhenBack) {
  const TSoundLoss& c = GetParam();
  std::optional<platform::TCaptureDevice> sine;
  for (const auto& d : platform::ListCaptureDevices(platform::TCaptureDeviceKind::Audio))
    if (d.InputFormat == "pulse" && d.Url == TPulseServer::kSine) sine = d;
  ASSERT_TRUE(sine) << "the sine source is listed";
  platform::TRecordSettings s = Settings(TRecordKind::AudioWma, dir_);
  s.AudioDevice = sine;

  platform::TMediaRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Start(s, error)) << error;
  ASSERT_TRUE(WaitForClock(recorder, 3.0));

  const double beforeLoss = ClockSeconds(recorder);
  if (c.killServer) {
    ASSERT_TRUE(KillServer());
  } else
    ASSERT_TRUE(Pactl({"unload-module", "module-sine-source"}));
  ASSERT_TRUE(notices_.WaitFor(TRecorderNotice::DeviceLost, TRecordedDevice::Sound));
  const double lostAt = ClockSeconds(recorder);
  EXPECT_LT(lostAt - beforeLoss, 1.0) << "told at once";
  EXPECT_TRUE(recorder.DeviceLost(TRecordedDevice::Sound));
  EXPECT_EQ(recorder.State(), TRecorderState::Recording);

  // The clock goes on with the steady clock: each reading lies between the
  // steady readings around it, counted from a bracketed first reading.
  const std::int64_t s0a = SteadyUs();
  const double c0 = ClockSeconds(recorder);
  const std::int64_t s0b = SteadyUs();
  double last = c0;
  for (;;) {
    const std::int64_t before = SteadyUs();
    const double clock = ClockSeconds(recorder);
    const std::int64_t after = SteadyUs();
    EXPECT_GE(clock, last) << "never back";
    EXPECT_GE(clock - c0, static_cast<double>(before - s0b) * 0.99e-6 - 0.01);
    EXPECT_LE(clock - c0, static_cast<double>(after - s0a) * 1.01e-6 + 0.01);
    last = clock;
    if (clock - c0 >= 2.0) break;
    WaitUntil([] { return false; }, 20);
  }
  EXPECT_EQ(notices_.Count(TRecorderNotice::DeviceBack, TRecordedDevice::Sound), 0);

  // Nothing can be heard before the input is given back: the lost stretch
  // is judged up to this reading. The notice that it is back is not a
  // bound: the recorder places the new sound where it was taken, and on a
  // busy machine the notice reaches the window some time after that.
  const double restoredAt = ClockSeconds(recorder);
  if (c.killServer) {
    server_.Stop();
    std::string why;
    ASSERT_TRUE(second_.Start(why)) << why;
  } else {
    ASSERT_TRUE(Pactl({"load-module", "module-sine-source",
                       QString("source_name=%1").arg(TPulseServer::kSine), "frequency=440", "rate=48000"}));
  }
  ASSERT_TRUE(notices_.WaitFor(TRecorderNotice::DeviceBack, TRecordedDevice::Sound, 1, 15000));
  const double backAt = ClockSeconds(recorder);
  EXPECT_FALSE(recorder.DeviceLost(TRecordedDevice::Sound));
  ASSERT_TRUE(WaitForClock(recorder, backAt + 5.0));
  ASSERT_TRUE(recorder.Stop(&error)) << error;
  const double end = ClockSeconds(recorder);
  EXPECT_EQ(notices_.Count(TRecorderNotice::DeviceLost, TRecordedDevice::Sound), 1);
  EXPECT_EQ(notices_.Count(TRecorderNotice::Stopped, TRecordedDevice::None), 0);

  const auto duration = platform::ProbeMediaDuration(s.FileName);
  ASSERT_TRUE(duration);
  EXPECT_NEAR(*duration, end, 0.3) << "the sound lasts to the stop";
  const TDecodedSound sound = DecodeSound(s.FileName);
  EXPECT_NEAR(static_cast<double>(sound.Level.size()) / sound.Rate, end, 0.3);
  EXPECT_GT(SoundLevel(sound, 0.5, beforeLoss - 2.5), 0.01) << "the tone before the loss";
  EXPECT_LT(SoundLevel(sound, lostAt + 0.1, restoredAt), 0.001) << "silence while the input was lost";
  EXPECT_GT(SoundLevel(sound, backAt + 0.5, end - 2.5), 0.01) << "the tone again once it was back";
}

INSTANTIATE_TEST_SUITE_P(Cases, LostSoundInput,
                         ::testing::Values(TSoundLoss{"ServerKilled", true},
                                           TSoundLoss{"SourceRemoved", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- write failures

// A small disk of its own (a tmpfs the test mounts; tests run as root).
class RecorderOnASmallDisk : public RecorderSafety {
 protected:
  void SetUp() override {
    RecorderSafety::SetUp();
    disk_ = FreshDir("small-disk");
    if (::mount("veltra-test", disk_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
      GTEST_SKIP() << "a small disk cannot be mounted here: " << std::strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
  }

  // Writes a file until the disk is full.
  void FillDisk() {
    const int fd = ::open((disk_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(16 * 1024, 'x');
    for (;;) {
      const ssize_t n = ::write(fd, block.data(), block.size());
      if (n < 0) {
        EXPECT_EQ(errno, ENOSPC);
        break;
      }
    }
    ::close(fd);
  }

  fs::path disk_;
  bool mounted_ = false;
};

TEST_F(RecorderOnASmallDisk, ADiskThatFillsStopsTheRecordingWithTheReasonAndLeavesARepairableFile) {
  const platform::TRecordSettings s = Settings(TRecordKind::AudioWma, disk_);
  platform::TMediaRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Start(s, error)) << error;
  ASSERT_TRUE(WaitForClock(recorder, 3.0));
  FillDisk();
  ASSERT_TRUE(notices_.WaitFor(TRecorderNotice::Stopped, TRecordedDevice::None));
  EXPECT_EQ(recorder.State(), TRecorderState::Failed);
  const std::string reason = recorder.LastError();
  EXPECT_NE(reason.find("No space left on device"), std::string::npos) << reason;
  EXPECT_NE(reason.find(s.FileName.string()), std::string::npos) << reason;
  const std::int64_t stood = recorder.Position();
  EXPECT_TRUE(WaitUntil([&] { return recorder.Position() != stood; }, 300) == false)
      << "the clock stands where the recording broke";

  EXPECT_FALSE(recorder.Stop(&error));
  EXPECT_EQ(error, reason);
  EXPECT_EQ(recorder.State(), TRecorderState::Idle);
  TakePostedMessages();
  EXPECT_EQ(notices_.Count(TRecorderNotice::Stopped, TRecordedDevice::None), 1) << "told once";
  EXPECT_EQ(notices_.Notices.size(), 1u);

  // What reached the disk is a recording the repair finishes.
  ASSERT_GT(SizeOf(s.FileName), 0u);
  const platform::TRepairResult repaired = platform::RepairRecording(s.FileName, dir_ / "repaired.wma");
  ASSERT_TRUE(repaired.Ok()) << repaired.Error;
  EXPECT_GE(repaired.Duration, 3.0 - 2.0);
  EXPECT_EQ(DecodeFile(dir_ / "repaired.wma").Errors, 0);
}

TEST_F(RecorderOnASmallDisk, AFullDiskFailsTheStartAndLeavesNoFile) {
  FillDisk();
  const platform::TRecordSettings s = Settings(TRecordKind::AudioWma, disk_);
  platform::TMediaRecorder recorder;
  std::string error;
  EXPECT_FALSE(recorder.Start(s, error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_EQ(recorder.State(), TRecorderState::Idle);
  EXPECT_FALSE(fs::exists(s.FileName)) << "no empty file is left";
  TakePostedMessages();
  EXPECT_TRUE(notices_.Notices.empty()) << "the start tells its failure itself";
}

TEST_F(RecorderSafety, ARemovedFileStopsTheRecordingWithTheReason) {
  const platform::TRecordSettings s = Settings(TRecordKind::AudioWma, dir_);
  platform::TMediaRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Start(s, error)) << error;
  ASSERT_TRUE(WaitForClock(recorder, 1.0));
  fs::remove(s.FileName);
  ASSERT_TRUE(notices_.WaitFor(TRecorderNotice::Stopped, TRecordedDevice::None));
  EXPECT_EQ(recorder.State(), TRecorderState::Failed);
  EXPECT_NE(recorder.LastError().find("removed"), std::string::npos) << recorder.LastError();
  EXPECT_FALSE(recorder.Stop(&error));
  EXPECT_FALSE(fs::exists(s.FileName));
}

}  // namespace
}  // namespace veltra::test
