// Recording with the synthetic microphone and camera (and through a private
// PulseAudio server the test starts): real Windows Media files whose length
// is the recorder's clock, a clock that runs with time when the sound comes
// in large blocks, pauses left out, failures that leave nothing running.
#include <gtest/gtest.h>
#include <libavutil/version.h>

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "MediaCheck.h"
#include "platform/CaptureDevices.h"
#include "platform/MediaProbe.h"
#include "platform/MediaProfile.h"
#include "platform/MediaRecorder.h"
#include "platform/Messages.h"
#include "platform/VideoPreview.h"
#include "support/PulseSound.h"
#include "support/TestSupport.h"

namespace veltra::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A double, so that Position() / kUnits keeps the fraction of a second; an integer divisor would
// cut 1.5 s down to 1.
constexpr double kUnits = static_cast<double>(kMediaUnitsPerSecond);
// The file may end up to one sound frame (2048 samples) after the clock.
constexpr double kLengthTolerance = 0.15;

// The steady clock does not jump when the system's time is set, so differences of two readings can
// serve as bounds for the recorder's clock.
std::chrono::steady_clock::time_point Now() {
  return std::chrono::steady_clock::now();
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Sets an environment variable for the object's lifetime. The destructor puts the earlier value
// back, or removes the variable when there was none, so that one test's setting does not reach the
// next.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    // Copied into a string before setenv, because the pointer getenv returned may not outlive a
    // change of the variable.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, and the destructor uses it again: the name has to outlive the
  // object, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

// ASSERT_TRUE cannot be used in a function that returns a value, so an unreadable profile marks
// the test as failed but does not end it; the caller goes on with whatever profile the read left.
TMediaProfile Profile(const char* folder, const char* name) {
  const TProfileReadResult read = ReadMediaProfile(test::BinDir() / folder / name);
  EXPECT_TRUE(read.Ok()) << name << ": " << read.Error;
  return read.Profile;
}

// Linux lists each thread of the process as one entry of this directory, so the count includes
// threads the test did not start itself. Only a comparison of two counts says something.
std::size_t ThreadCount() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// A window that counts the messages it gets.
struct MessageCounter {
  static constexpr std::uint32_t kNotify = WM_USER + 300;
  static constexpr std::uint32_t kLevel = WM_USER + 301;
  // Both handlers capture this, so the counter must stay where it was built for as long as its
  // window can get messages.
  MessageCounter() : window(u"TRecorderProbe", nullptr) {
    window.OnMessage(kNotify, [this](TMessage& m) {
      ++notifications;
      notices.push_back({m.WParam, m.LParam});
    });
    window.OnMessage(kLevel, [this](TMessage& m) {
      ++levelMessages;
      lastW = m.WParam;
      lastL = m.LParam;
    });
  }
  TMessageWindow window;
  int notifications = 0;
  // Notices are kept in order of arrival, because a test checks which came first; of the level
  // messages only the number and the last parameters are kept.
  std::vector<std::pair<std::uint64_t, std::int64_t>> notices;  // wParam, lParam
  int levelMessages = 0;
  std::uint64_t lastW = 0;
  std::int64_t lastL = 0;
};

// Gives each test the synthetic microphone and camera and a fresh folder. SetUp finds the devices
// by name, and its ASSERT keeps the test body from running when one is absent, which is why the
// tests dereference both optionals without asking.
class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& d : ListCaptureDevices(TCaptureDeviceKind::Audio))
      if (d.FriendlyName == kTestMicrophoneName) microphone_ = d;
    for (auto& d : ListCaptureDevices(TCaptureDeviceKind::Video))
      if (d.FriendlyName == kTestCameraName) camera_ = d;
    ASSERT_TRUE(microphone_ && camera_);
    dir_ = test::FreshDir("recording");
  }

  // A stereo recording at 32000 Hz from the synthetic microphone, which tests change where they
  // need another device. The file has the same name at every call, so a second recording in one
  // test goes to the same path.
  TRecordSettings AudioSettings() const {
    TRecordSettings s;
    s.Kind = TRecordKind::AudioWma;
    s.AudioDevice = microphone_;
    s.Profile = Profile("Audio Profiles", "Profile 32K Stereo.prx");
    s.FileName = dir_ / "$Audio.wma";
    return s;
  }

  // Set while the fixture is constructed, thus before SetUp lists the devices, and restored when
  // the fixture is destroyed after the test.
  ScopedVariable devices_{"VELTRA_TEST_DEVICES", "1"};
  std::optional<TCaptureDevice> microphone_, camera_;
  fs::path dir_;
};

TEST_F(Recording, RecordsTheMicrophoneAsWindowsMediaAudio) {
  TMediaRecorder recorder;
  std::string error;
  const auto beforeStart = std::chrono::steady_clock::now();
  ASSERT_TRUE(recorder.Start(AudioSettings(), error)) << error;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(recorder.State(), TRecorderState::Recording);
  std::this_thread::sleep_for(2s);
  EXPECT_GT(recorder.Position(), 0);
  const auto stopping = std::chrono::steady_clock::now();
  ASSERT_TRUE(recorder.Stop(&error)) << error;
  const auto stopped = std::chrono::steady_clock::now();
  EXPECT_EQ(recorder.State(), TRecorderState::Idle);

  // The clock holds what was recorded: at least the time between Start's
  // return and the call of Stop (less the device's opening), at most the
  // whole time from the call of Start to Stop's return. A busy machine
  // stretches the sleep and Stop, which the bounds follow.
  const auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };
  // Position is read after Stop, when it stands at the final length. If Start and Stop took 0.1 s
  // each around a sleep of 2 s, the clock would have to lie between 1.7 and 2.25 s.
  const double clock = recorder.Position() / kUnits;
  EXPECT_GE(clock, seconds(stopping - started) - 0.3);
  EXPECT_LE(clock, seconds(stopped - beforeStart) + 0.05);
  const auto info = ProbeMediaInfo(dir_ / "$Audio.wma");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Container, "asf");
  EXPECT_TRUE(info->HasAudio);
  EXPECT_FALSE(info->HasVideo);
  EXPECT_EQ(info->AudioCodec, "wmav2");
  EXPECT_EQ(info->SampleRate, 32000);
  EXPECT_EQ(info->Channels, 2);
  ASSERT_TRUE(info->Duration);
  // One sound frame of 2048 samples lasts 0.064 s at 32000 Hz, so the tolerance covers the last
  // frame's overhang and a little more.
  EXPECT_NEAR(*info->Duration, clock, kLengthTolerance);
  EXPECT_FALSE(ProbeMediaPictureSize(dir_ / "$Audio.wma").has_value());

  const auto decoded = test::DecodeMedia(dir_ / "$Audio.wma");
  // This length is counted from the decoded samples, so it checks the sound itself and not only
  // the duration the probe reports.
  EXPECT_NEAR(decoded.audioSeconds, clock, kLengthTolerance);
  // A sine at one eighth of full scale has an RMS of 0.125 / 1.414, about 0.088; the limit leaves
  // room for lossy coding.
  EXPECT_GT(decoded.audioRms, 0.05) << "the tone was recorded, not silence";
}

// Goes through the recorder's states and checks that calls which do not fit the state are refused:
// Pause while idle or already paused, Resume while recording. The recording itself is about 0.8 s,
// a pause, and 0.8 s again.
TEST_F(Recording, APauseIsLeftOutOfTheFileAndTheClockStandsStill) {
  TMediaRecorder recorder;
  std::string error;
  EXPECT_FALSE(recorder.Pause()) << "nothing runs";
  const auto beforeStart = Now();
  ASSERT_TRUE(recorder.Start(AudioSettings(), error)) << error;
  const auto started = Now();
  EXPECT_FALSE(recorder.Resume()) << "not paused";
  std::this_thread::sleep_for(800ms);

  const auto pausing = Now();
  ASSERT_TRUE(recorder.Pause());
  const auto paused = Now();
  EXPECT_FALSE(recorder.Pause());
  EXPECT_EQ(recorder.State(), TRecorderState::Paused);
  std::this_thread::sleep_for(100ms);
  // Read 100 ms into the pause and compared half a second later. The two readings must be equal to
  // the unit, with no tolerance.
  const std::int64_t atPause = recorder.Position();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(recorder.Position(), atPause) << "the clock stands during a pause";
  // What ran before the pause; a busy machine stretches the sleep, which
  // the bounds follow (less the device's opening, as above).
  EXPECT_GE(atPause / kUnits, Seconds(pausing - started) - 0.3);
  EXPECT_LE(atPause / kUnits, Seconds(paused - beforeStart) + 0.05);

  const auto resuming = Now();
  ASSERT_TRUE(recorder.Resume());
  const auto resumed = Now();
  EXPECT_EQ(recorder.State(), TRecorderState::Recording);
  std::this_thread::sleep_for(800ms);
  EXPECT_GT(recorder.Position(), atPause);
  const auto stopping = Now();
  ASSERT_TRUE(recorder.Stop(&error)) << error;
  const auto stopped = Now();

  // The time after the pause is added to it, the pause itself is not.
  const double clock = recorder.Position() / kUnits;
  // Taking atPause away leaves the stretch after the pause, about 0.8 s. The pause lasts at least
  // 0.6 s, so a clock that counted it would show about 1.4 s and break the upper bound.
  EXPECT_GE(clock - atPause / kUnits, Seconds(stopping - resumed) - 0.05);
  EXPECT_LE(clock - atPause / kUnits, Seconds(stopped - resuming) + 0.05);
  const auto duration = ProbeMediaDuration(dir_ / "$Audio.wma");
  ASSERT_TRUE(duration);
  EXPECT_NEAR(*duration, clock, kLengthTolerance);
  EXPECT_NEAR(test::DecodeMedia(dir_ / "$Audio.wma").audioSeconds, clock, kLengthTolerance);
}

TEST_F(Recording, RecordsTheCameraAtTheProfilesSizeWithSoundAndPreview) {
  TVideoPreview preview;
  preview.resize(320, 240);
  TRecordSettings s;
  s.Kind = TRecordKind::CameraWmv;
  s.AudioDevice = microphone_;
  s.VideoDevice = camera_;
  s.Profile = Profile("Video Profiles", "Profile 320x240 300K.prx");
  s.FileName = dir_ / "$Video.wmv";
  // The recorder writes its pictures into the frames object the widget shows, so one recording
  // feeds both the file and the preview.
  s.Preview = preview.Frames();

  TMediaRecorder recorder;
  std::string error;
  const auto beforeStart = Now();
  ASSERT_TRUE(recorder.Start(s, error)) << error;
  const auto started = Now();
  ASSERT_TRUE(test::WaitUntil([&] { return !preview.CurrentFrame().isNull(); }, 3000))
      << "no preview picture";
  EXPECT_EQ(preview.CurrentFrame().size(), QSize(320, 240));
  // One point that is not black is enough, since a test pattern may be black at the other. The
  // widget was resized to 320x240, so both points lie inside it.
  EXPECT_TRUE(preview.grab().toImage().pixelColor(160, 120) != QColor(Qt::black) ||
              preview.grab().toImage().pixelColor(40, 40) != QColor(Qt::black))
      << "the widget shows the picture";
  // Counted from Start's return, so the wait for the first preview picture is part of the 1.5 s
  // and does not lengthen the recording.
  std::this_thread::sleep_until(started + 1500ms);
  const auto stopping = Now();
  ASSERT_TRUE(recorder.Stop(&error)) << error;
  const auto stopped = Now();

  const double clock = recorder.Position() / kUnits;
  EXPECT_GE(clock, Seconds(stopping - started) - 0.3);
  EXPECT_LE(clock, Seconds(stopped - beforeStart) + 0.05);
  const auto info = ProbeMediaInfo(dir_ / "$Video.wmv");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Container, "asf");
  EXPECT_EQ(info->VideoCodec, "wmv2");
  EXPECT_EQ(info->Width, 320);
  EXPECT_EQ(info->Height, 240);
  EXPECT_NEAR(info->FrameRate, 15.0, 0.5);
  EXPECT_EQ(info->AudioCodec, "wmav2");
  EXPECT_EQ(info->SampleRate, 32000);
  ASSERT_TRUE(info->Duration);
  EXPECT_NEAR(*info->Duration, clock, 0.2);
  const auto size = ProbeMediaPictureSize(dir_ / "$Video.wmv");
  ASSERT_TRUE(size);
  EXPECT_EQ(size->Width, 320);
  EXPECT_EQ(size->Height, 240);

  const auto decoded = test::DecodeMedia(dir_ / "$Video.wmv");
  // At 15 pictures a second a clock of 1.5 s calls for 22.5 frames; the 4 allowed either way are
  // about 0.27 s.
  EXPECT_NEAR(decoded.videoFrames, clock * 15, 4);
  EXPECT_GT(decoded.videoVariance, 100.0) << "the test pattern, not a flat picture";
  EXPECT_GT(decoded.audioRms, 0.05);
  EXPECT_NEAR(decoded.videoSeconds, decoded.audioSeconds, 0.25) << "picture and sound end together";
}

// A camera whose pictures reach the recorder ever later (a busy machine, a
// slow driver: here a quarter of their pace) has not delivered its last
// pictures when Stop's wait ends. The file's picture still runs to its end
// with the sound, its last picture standing for the rest, frame by frame at
// the profile's rate.
TEST_F(Recording, TheCamerasLastPictureStandsUntilTheEndWhenItsPicturesComeLate) {
  TRecordSettings s;
  s.Kind = TRecordKind::CameraWmv;
  s.AudioDevice = microphone_;
  s.VideoDevice = camera_;
  s.VideoDevice->FriendlyName = u"Camera running behind";
  // The pictures carry times of 15 a second but are let through at a quarter of that speed. Only
  // the name and the URL are replaced; the input format stays that of the synthetic camera.
  s.VideoDevice->Url = "testsrc=size=320x240:rate=15,realtime=speed=0.25";
  s.Profile = Profile("Video Profiles", "Profile 320x240 300K.prx");
  s.FileName = dir_ / "$Video.wmv";

  TMediaRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Start(s, error)) << error;
  // Waits on the recorder's own clock instead of sleeping, so the length is reached on a slow
  // machine too. By 3 s the camera has handed over only about 0.75 s of pictures.
  ASSERT_TRUE(test::WaitUntil([&] { return recorder.Position() / kUnits >= 3.0; }, 30'000));
  ASSERT_TRUE(recorder.Stop(&error)) << error;

  const double clock = recorder.Position() / kUnits;
  const auto decoded = test::DecodeMedia(dir_ / "$Video.wmv");
  EXPECT_NEAR(decoded.audioSeconds, clock, kLengthTolerance);
  EXPECT_NEAR(decoded.videoSeconds, decoded.audioSeconds, 0.25) << "picture and sound end together";
  // About 45 frames for 3 s, though only some 11 came from the camera in that time: the rest must
  // have been filled in, or this count and the length above fall short.
  EXPECT_NEAR(decoded.videoFrames, clock * 15, 4);
  EXPECT_GT(decoded.videoVariance, 100.0) << "the camera's pictures, not black ones";
}

// Runs the camera without a sound device and without a file name, once at the camera's size and
// once with a profile that asks for a smaller picture. The folder is checked after both runs, so
// neither may have left a file in it.
TEST_F(Recording, APreviewShowsTheCameraAndWritesNothing) {
  const struct {
    const char* profile;  // nullptr: none, the camera's own size
    QSize size;
  } cases[] = {{nullptr, QSize(320, 240)}, {"Profile 160x120 100K.prx", QSize(160, 120)}};
  for (const auto& c : cases) {
    TVideoPreview preview;
    preview.SetLockRatio(true);
    TRecordSettings s;
    s.Kind = TRecordKind::CameraPreview;
    s.VideoDevice = camera_;
    if (c.profile) s.Profile = Profile("Video Profiles", c.profile);
    s.Preview = preview.Frames();
    TMediaRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Start(s, error)) << error;
    ASSERT_TRUE(test::WaitUntil([&] { return preview.Frames()->Generation() >= 5; }, 3000));
    ASSERT_TRUE(test::WaitUntil([&] { return !preview.CurrentFrame().isNull(); }, 1000));
    // The expected size follows the profile where there is one: the same 320x240 camera has to
    // arrive as 160x120 in the second case.
    EXPECT_EQ(preview.CurrentFrame().size(), c.size);
    EXPECT_GT(recorder.Position(), 0);
    EXPECT_TRUE(recorder.Stop(&error)) << error;
  }
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(Recording, TheMicrophoneTestWritesAWaveFileAndHandsOverLevels) {
  MessageCounter window;
  TRecordSettings s;
  s.Kind = TRecordKind::MicrophoneWave;
  s.AudioDevice = microphone_;
  s.FileName = dir_ / "mictest.wav";
  s.LevelWindow = window.window.Handle();
  s.LevelMessage = MessageCounter::kLevel;

  TMediaRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Start(s, error)) << error;
  // Several level messages are awaited before the levels are read, so that the values come from a
  // running tone and not from the start of the recording.
  ASSERT_TRUE(test::WaitUntil([&] { return window.levelMessages >= 10; }, 3000));
  // The tone's amplitude is one eighth of full scale.
  const TAudioLevels levels = recorder.Levels();
  // Full scale is 32768, and an eighth of it is 4096.
  EXPECT_NEAR(levels.PeakL, 4096, 300);
  EXPECT_NEAR(levels.PeakR, 4096, 300);
  // The mean of a rectified sine is 2 / pi of its peak: 4096 * 0.6366 is about 2608.
  EXPECT_NEAR(levels.AvgL, 4096 * 2 / 3.14159, 300);
  // The low 16 bits of wParam hold the left average, and the bits of lParam from 16 up the right
  // peak. The message and Levels() may stem from different moments, hence a tolerance instead of
  // equality.
  EXPECT_NEAR(static_cast<int>(window.lastW & 0xFFFF), levels.AvgL, 300);
  EXPECT_NEAR(static_cast<int>(window.lastL >> 16), levels.PeakR, 300);
  ASSERT_TRUE(recorder.Stop(&error)) << error;

  const auto info = ProbeMediaInfo(dir_ / "mictest.wav");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Container, "wav");
  EXPECT_EQ(info->AudioCodec, "pcm_s16le");
  EXPECT_EQ(info->SampleRate, 44100);
  EXPECT_EQ(info->Channels, 2);
  ASSERT_TRUE(info->Duration);
  // PCM is not coded in frames of 2048 samples, so the file's length can be held to the clock more
  // closely than that of a WMA file.
  EXPECT_NEAR(*info->Duration, recorder.Position() / kUnits, 0.05);
}

// Follows one recording through the loss of its sound input and its return. The clock is read at
// both notices, and these readings then mark where the decoded file must hold tone and where
// silence.
TEST_F(Recording, ADeviceThatEndsIsLostAndTheRecordingGoesOnWithSilenceUntilItIsBack) {
  MessageCounter window;
  TRecordSettings s = AudioSettings();
  s.AudioDevice->FriendlyName = u"Short tone";
  // The source ends after half a second played at real pace. Opened again it starts afresh and
  // ends again, so more notices may follow; the test relies on the order of the first two alone.
  s.AudioDevice->Url = "sine=sample_rate=32000:duration=0.5,arealtime";
  s.NotifyWindow = window.window.Handle();
  s.NotifyMessage = MessageCounter::kNotify;
  // The notice travels in wParam and the device it concerns in lParam, the order in which
  // MessageCounter stores them.
  const std::pair<std::uint64_t, std::int64_t> lost{static_cast<std::uint64_t>(TRecorderNotice::DeviceLost),
                                                    static_cast<std::int64_t>(TRecordedDevice::Sound)};
  const std::pair<std::uint64_t, std::int64_t> back{static_cast<std::uint64_t>(TRecorderNotice::DeviceBack),
                                                    static_cast<std::int64_t>(TRecordedDevice::Sound)};

  TMediaRecorder recorder;
  std::string error;
  const auto beforeStart = std::chrono::steady_clock::now();
  ASSERT_TRUE(recorder.Start(s, error)) << error;
  ASSERT_TRUE(test::WaitUntil([&] { return window.notifications > 0; }, 4000));
  const auto toldAfter =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - beforeStart).count();
  EXPECT_EQ(window.notices.front(), lost) << "told that the sound input was lost";
  // Lost no earlier than the tone's end; the clock is read when the notice
  // is seen, which a busy machine delays, so the upper bound is the time
  // the test waited for it.
  const double lostAt = recorder.Position() / kUnits;
  // The tone lasts 0.5 s; the lower bound allows 0.15 s less for the opening of the device.
  EXPECT_GE(lostAt, 0.35);
  EXPECT_LE(lostAt, toldAfter + 0.05);
  EXPECT_EQ(recorder.State(), TRecorderState::Recording) << "the recording goes on";
  EXPECT_TRUE(recorder.LastError().empty()) << recorder.LastError();
  ASSERT_TRUE(test::WaitUntil([&] { return window.notices.size() >= 2; }, 4000));
  EXPECT_EQ(window.notices[1], back) << "the tone opens again";
  const double backAt = recorder.Position() / kUnits;
  EXPECT_GT(backAt, lostAt + 0.5) << "the clock went on meanwhile";
  // Records on for 0.3 s after the return, so that the last stretch measured below, up to backAt +
  // 0.3, exists in the file.
  ASSERT_TRUE(test::WaitUntil([&] { return recorder.Position() / kUnits >= backAt + 0.3; }, 4000));
  EXPECT_TRUE(recorder.Stop(&error)) << error;
  const double end = recorder.Position() / kUnits;
  EXPECT_EQ(recorder.State(), TRecorderState::Idle);
  for (const auto& notice : window.notices)
    EXPECT_NE(notice.first, 0u) << "the recording never stopped by itself";

  const auto duration = ProbeMediaDuration(s.FileName);
  ASSERT_TRUE(duration);
  EXPECT_NEAR(*duration, end, kLengthTolerance) << "the sound lasts to the stop";
  const test::TDecodedSound sound = test::DecodeSound(s.FileName);
  EXPECT_GT(test::SoundLevel(sound, 0.05, 0.4), 0.05) << "the tone";
  // The margins keep the measured stretch clear of both changes, since the notices are seen a
  // little after the events and coding smears the edges of a tone.
  EXPECT_LT(test::SoundLevel(sound, lostAt + 0.15, backAt - 0.1), 0.001) << "silence while it was lost";
  EXPECT_GT(test::SoundLevel(sound, backAt + 0.05, backAt + 0.3), 0.05) << "the tone again";
}

// One way for Start to fail: the inputs, the profile and the folder to use, and a part of the
// error text that must come back. Texts are matched in part, so the wording around them may
// change.
struct StartFailure {
  const char* name;
  TRecordKind kind;
  const char* audioInput;  // nullptr: no sound input; "test": the synthetic one
  const char* audioUrl;
  const char* videoInput;  // nullptr: no camera; "test": the synthetic one
  const char* videoUrl;
  const char* profileFolder;
  const char* profileName;  // nullptr: a profile with an unusable picture size
  bool missingFolder;
  const char* errorPart;
};

void PrintTo(const StartFailure& c, std::ostream* os) {
  *os << c.name;
}

// Inherits the fixture's SetUp, so the working devices are there for the rows that say "test" and
// for the second recording at the end.
class RecordingStartFailure : public Recording, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(RecordingStartFailure, FailsWithAReasonAndLeavesNothingRunning) {
  const StartFailure& c = GetParam();
  TRecordSettings s;
  s.Kind = c.kind;
  // Turns a row's entry into a device: none for nullptr, the synthetic one for "test", and
  // otherwise a copy of it with input format and URL replaced. The name "Broken device" is what
  // the error of the ALSA row must quote.
  auto device = [](const char* input, const char* url,
                   const TCaptureDevice& test) -> std::optional<TCaptureDevice> {
    if (!input) return std::nullopt;
    if (std::string(input) == "test") return test;
    TCaptureDevice d = test;
    d.FriendlyName = u"Broken device";
    d.InputFormat = input;
    d.Url = url;
    return d;
  };
  s.AudioDevice = device(c.audioInput, c.audioUrl, *microphone_);
  s.VideoDevice = device(c.videoInput, c.videoUrl, *camera_);
  if (c.profileName) {
    s.Profile = Profile(c.profileFolder, c.profileName);
  } else {
    // Starts from a valid profile and spoils only the width, so that the picture size is the one
    // thing left to refuse.
    s.Profile = Profile("Video Profiles", "Profile 320x240 300K.prx");
    s.Profile.Video->Width = 5000;
  }
  // The folder is never created, so with missingFolder the devices and the profile are good and
  // the failure comes from opening the file.
  s.FileName = (c.missingFolder ? dir_ / "no such folder" : dir_) / "$Media.wmv";
  TVideoPreview preview;
  s.Preview = preview.Frames();

  // Counted after the preview exists and before the recorder does, so that threads the preview may
  // bring are in both counts. Equality after Start means that a capture thread begun for the
  // attempt has already ended when Start returns.
  const std::size_t threadsBefore = ThreadCount();
  TMediaRecorder recorder;
  std::string error;
  EXPECT_FALSE(recorder.Start(s, error));
  EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
  EXPECT_EQ(recorder.State(), TRecorderState::Idle);
  EXPECT_EQ(recorder.Position(), 0);
  EXPECT_FALSE(fs::exists(s.FileName)) << "no file is left behind";
  EXPECT_EQ(ThreadCount(), threadsBefore) << "no capture thread keeps running";
  // Stop on an idle recorder succeeds, so callers need not check the state first. The same
  // recorder then has to start with good settings, which shows that the failed attempt left no
  // state in the way.
  EXPECT_TRUE(recorder.Stop(&error)) << "nothing to stop";

  // The recorder is usable again.
  ASSERT_TRUE(recorder.Start(AudioSettings(), error)) << error;
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(recorder.Stop(&error)) << error;
}

// The fields follow the order of StartFailure. GoogleTest builds the test names from the first
// one, so it must be unique and made of letters and digits. SilentDevice opens but ends before its
// first sample, which tests the wait for data rather than the opening. The rows with a missing
// folder use working devices, so that a recording gets as far as its file.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingStartFailure,
    ::testing::Values(
        StartFailure{"NoSoundInput", TRecordKind::AudioWma, nullptr, "", nullptr, "", "Audio Profiles",
                     "Profile 32K Stereo.prx", false, "no sound input"},
        StartFailure{"MissingAlsaCard", TRecordKind::AudioWma, "alsa", "plughw:77,0", nullptr, "",
                     "Audio Profiles", "Profile 32K Stereo.prx", false,
                     "cannot open the sound input \"Broken device\""},
        StartFailure{"UnknownInput", TRecordKind::AudioWma, "nosuchinput", "x", nullptr, "", "Audio Profiles",
                     "Profile 32K Stereo.prx", false, "no \"nosuchinput\" input"},
        StartFailure{"SilentDevice", TRecordKind::AudioWma, "lavfi", "anullsrc=r=32000,atrim=end_sample=0",
                     nullptr, "", "Audio Profiles", "Profile 32K Stereo.prx", false, "delivers no data"},
        StartFailure{"BadFilterGraph", TRecordKind::AudioWma, "lavfi", "nosuchfilter", nullptr, "",
                     "Audio Profiles", "Profile 32K Stereo.prx", false, "cannot open"},
        StartFailure{"UnwritableFile", TRecordKind::AudioWma, "test", "", nullptr, "", "Audio Profiles",
                     "Profile 32K Stereo.prx", true, "cannot write"},
        StartFailure{"MissingCamera", TRecordKind::CameraWmv, "test", "", "v4l2", "/dev/video-none",
                     "Video Profiles", "Profile 320x240 300K.prx", false, "cannot open the camera"},
        StartFailure{"NoCamera", TRecordKind::CameraWmv, "test", "", nullptr, "", "Video Profiles",
                     "Profile 320x240 300K.prx", false, "no camera"},
        StartFailure{"ProfileWithoutVideo", TRecordKind::CameraWmv, "test", "", "test", "", "Audio Profiles",
                     "Profile 32K Stereo.prx", false, "no video stream"},
        StartFailure{"UnusablePictureSize", TRecordKind::CameraWmv, "test", "", "test", "", "", nullptr,
                     false, "picture size"},
        StartFailure{"CameraFileUnwritable", TRecordKind::CameraWmv, "test", "", "test", "", "Video Profiles",
                     "Profile 320x240 300K.prx", true, "cannot write"}),
    [](const ::testing::TestParamInfo<StartFailure>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- blocks

std::int64_t SteadyUs() {
  // Microseconds of the steady clock. The test below subtracts recorder.StartTime() from them,
  // which works only while the recorder uses the same clock and unit.
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TEST_F(Recording, TheClockRunsWithTimeWhenTheSoundComesInWholeSeconds) {
  // A tone handed over a second at a time.
  TRecordSettings s = AudioSettings();
  s.AudioDevice->FriendlyName = u"Tone in blocks";
  // At 32000 samples a second a frame of 32000 is a whole second of sound. A clock that merely
  // counted received samples would jump from second to second and leave the bounds below.
  s.AudioDevice->Url = "sine=frequency=440:sample_rate=32000:samples_per_frame=32000,arealtime";
  TMediaRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Start(s, error)) << error;
  const std::int64_t start = recorder.StartTime();
  // Each reading of the clock is bracketed by readings of the steady clock:
  // it must lie within them, whatever the machine's load.
  int readings = 0;
  while (SteadyUs() - start < 2'500'000) {
    const std::int64_t before = SteadyUs();
    const double clock = static_cast<double>(recorder.Position()) / kUnits;
    const std::int64_t after = SteadyUs();
    // With readings 1.200 s before and 1.201 s after, the clock must lie between 1.150 and 1.251
    // s. A delay between the readings widens the range by itself.
    EXPECT_GE(clock, static_cast<double>(before - start) * 1e-6 - 0.05);
    EXPECT_LE(clock, static_cast<double>(after - start) * 1e-6 + 0.05);
    ++readings;
    std::this_thread::sleep_for(20ms);
  }
  // With 20 ms between them, up to about 125 readings fit into 2.5 s. This guards against a loop
  // that passes because it hardly ran.
  EXPECT_GT(readings, 20);
  const std::int64_t stopAt = SteadyUs();
  ASSERT_TRUE(recorder.Stop(&error)) << error;
  const double end = recorder.Position() / kUnits;
  EXPECT_GE(end, static_cast<double>(stopAt - start) * 1e-6 - 0.05);
  // The second the tone handed over ahead of time is not in the file.
  const auto duration = ProbeMediaDuration(dir_ / "$Audio.wma");
  ASSERT_TRUE(duration);
  // The tolerance is a tenth of one block, so a surplus second written to the file cannot go
  // unnoticed.
  EXPECT_NEAR(*duration, end, 0.1);
}

// ---------------------------------------------------------------- PulseAudio

// A private sound server whose default input is a sine source, beside the
// monitor of a null output.
class PulseRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!server_.Start(why)) VELTRA_MISSING(why);
  }
  test::TPulseServer server_;
};

TEST_F(PulseRecording, RecordsTheDefaultInputThroughTheSoundServer) {
  const auto devices = ListCaptureDevices(TCaptureDeviceKind::Audio);
  ASSERT_FALSE(devices.empty());
  // This fixture does not set VELTRA_TEST_DEVICES as Recording does, and the list is expected to
  // be led by the sound server's inputs. The recording below takes the first entry, so the order
  // matters here.
  EXPECT_EQ(devices.front().InputFormat, "pulse");
  EXPECT_EQ(devices.front().Url, "test_sine") << "the default input comes first";
  for (const auto& d : devices)
    EXPECT_EQ(d.Url.find(".monitor"), std::string::npos) << "a monitor is no input";

  const fs::path file = test::FreshDir("pulse") / "$Audio.wma";
  TRecordSettings s;
  s.Kind = TRecordKind::AudioWma;
  s.AudioDevice = devices.front();
  s.Profile = Profile("Audio Profiles", "Profile 32K Stereo.prx");
  s.FileName = file;
  TMediaRecorder recorder;
  std::string error;
  const auto beforeStart = Now();
  ASSERT_TRUE(recorder.Start(s, error)) << error;
  const auto started = Now();
  std::this_thread::sleep_for(1s);
  const auto stopping = Now();
  ASSERT_TRUE(recorder.Stop(&error)) << error;
  const auto stopped = Now();

  // The clock holds what was recorded, whatever a busy machine makes of
  // the second's sleep.
  const double clock = recorder.Position() / kUnits;
  // About 1 s is recorded, with the same allowance as for the synthetic microphone: 0.3 s for
  // opening the device and 0.05 s for rounding at the upper end.
  EXPECT_GE(clock, Seconds(stopping - started) - 0.3);
  EXPECT_LE(clock, Seconds(stopped - beforeStart) + 0.05);
  const auto duration = ProbeMediaDuration(file);
  ASSERT_TRUE(duration);
  EXPECT_NEAR(*duration, clock, kLengthTolerance);
  EXPECT_GT(test::DecodeMedia(file).audioRms, 0.01) << "the server's tone was recorded";
}

// The programs load FFmpeg at their first recording or probe. A library that
// cannot be loaded then fails the start and the probe with its reason
// instead of ending the program with the lesson unsaved. The test runs its
// own program again with an unloadable libavutil first on the library path.
TEST(RecordingOnDemand, AnUnloadableLibraryFailsTheStartWithItsReason) {
  // The test plays two parts. With the variable set it is the child process, which makes the
  // checks and returns; without it, it is the parent that starts the child. The return also keeps
  // the child from starting another.
  if (std::getenv("VELTRA_TEST_UNLOADABLE_FFMPEG")) {
    const fs::path dir = test::FreshDir("unloadable-child");
    TRecordSettings s;
    s.Kind = TRecordKind::AudioWma;
    s.FileName = dir / "lesson.wma";
    TMediaRecorder recorder;
    std::string error;
    // No sound device is set, yet the reason must name the loading: the library has to be tried
    // before the settings are judged, or "no sound input" would come back instead.
    EXPECT_FALSE(recorder.Start(s, error));
    EXPECT_NE(error.find("could not be loaded"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir / "lesson.wma"));
    // The file exists, so the probe cannot fail merely for want of it.
    test::WriteFile(dir / "clip.wma", "not looked at");
    EXPECT_FALSE(ProbeMediaInfo(dir / "clip.wma"));
    return;
  }
  const fs::path libs = test::FreshDir("unloadable-libs");
  // The dynamic loader searches by this file name, whose number is the major version of the
  // headers the test was built with. The folder comes first in LD_LIBRARY_PATH, so this file is
  // found ahead of the real library.
  test::WriteFile(libs / ("libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR)), "");
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path out = libs / "child.txt";
  // The filter names this very test, so renaming the test means changing the text here. Both
  // output streams go to one file, which is shown when a check below fails.
  const std::string command =
      "VELTRA_TEST_UNLOADABLE_FFMPEG=1 LD_LIBRARY_PATH='" + libs.string() + "' '" + self.string() +
      "' --gtest_filter=RecordingOnDemand.AnUnloadableLibraryFailsTheStartWithItsReason > '" + out.string() +
      "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string output = test::ReadFile(out);
  EXPECT_EQ(status, 0) << output;
  // The exit status alone is not enough, as a run whose filter matches no test can also end with
  // 0; the summary line proves that the child's part was carried out.
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace
}  // namespace veltra::platform
