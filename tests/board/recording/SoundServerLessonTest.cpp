// Lessons recorded on a real sound server that the test starts itself: the
// sine source as the microphone, which hands its sound over in blocks of
// about two seconds after a first burst from before the recording, and the
// monitor of a null output into which the test plays clicks, read in small
// blocks and in blocks forced large. Every stroke must carry the moment it
// was drawn on the recording's timeline, and the sound of that moment must
// lie at that place in the file, for the audio and the camera recording.
//
// Nothing here races the wall clock: a stroke's moment is bracketed by
// readings of the steady clock and of the recording's own clock taken just
// before and after it, and a click's moment is the one the sound server
// reports for it, turned into the recording's time with a reading of the
// recording's clock taken just before.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RecordingFixture.h"
#include "board/canvas/PaintBox.h"
#include "board/recording/Recording.h"
#include "platform/MediaProbe.h"
#include "platform/MediaRecorder.h"
#include "support/BoardParts.h"
#include "support/PulseSound.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

constexpr double kStampTolerance = 0.05;  // seconds between a moment and its stamp
constexpr double kLengthTolerance = 0.1;  // seconds between the file's length and the stop's stamp

std::int64_t SteadyUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A stroke with the readings around it.
struct TStampedStroke {
  double Stamp = 0;                                // its MediaPos
  double ClockBefore = 0, ClockAfter = 0;          // the recording's clock, seconds
  std::int64_t SteadyBefore = 0, SteadyAfter = 0;  // the steady clock, microseconds
};

class SoundServerLesson : public RecordingTest {
 protected:
  void SetUp() override {
    std::string why;
    if (!server.Start(why)) VELTRA_MISSING(why);
    running = true;
    RecordingTest::SetUp();
  }
  void TearDown() override {
    if (running) RecordingTest::TearDown();
    server.Stop();
  }

  // The board set to record the kind from the sound server's sine source.
  TfrmCanvas& StartSineBoard(int kind) {
    TfrmCanvas& b = StartRecordingBoard(kind);
    std::u16string sine;
    for (const auto& d : platform::ListCaptureDevices(platform::TCaptureDeviceKind::Audio))
      if (d.InputFormat == "pulse" && d.Url == TPulseServer::kSine) sine = d.FriendlyName;
    AppInfo.AudioDevice = IndexOf(AudioDeviceList, sine);
    EXPECT_GE(AppInfo.AudioDevice, 0) << "the sine source is listed";
    return b;
  }

  // Starts recording; the recorder whose clock the board reads.
  const platform::TMediaRecorder* Record(TfrmCanvas& b) {
    b.btnRecClick();
    EXPECT_EQ(b.RecState(), TRecState::rcRecording);
    recorder = b.Recording().Capture()->Recorder();
    EXPECT_NE(recorder, nullptr);
    if (recorder) startUs = recorder->StartTime();
    return recorder;
  }

  // The recording's clock, read now (only while it records).
  double Clock() const { return static_cast<double>(recorder->Position()) * 1e-7; }
  // Seconds of the steady clock since the recording's clock read 0.
  double SinceStart(std::int64_t steadyUs) const { return static_cast<double>(steadyUs - startUs) * 1e-6; }
  void PumpUntilSinceStart(double seconds) {
    WaitUntil([&] { return SinceStart(SteadyUs()) >= seconds; }, 60'000);
  }

  // A stroke drawn as soon as a tick of the board has read the recording's
  // clock at or after the moment this is called.
  TStampedStroke StrokeNow(QPoint at) {
    TStampedStroke s;
    s.SteadyBefore = SteadyUs();
    s.ClockBefore = Clock();
    EXPECT_TRUE(WaitUntil([&] { return CurrMediaPos >= s.ClockBefore; }, 10'000)) << "no tick of the clock";
    s.Stamp = Stroke(at).MediaPos;
    s.ClockAfter = Clock();
    s.SteadyAfter = SteadyUs();
    return s;
  }

  // The stroke carries a reading of the recording's clock taken while it
  // was drawn, and that reading is its moment on the recording's timeline.
  void ExpectStampedWithItsMoment(const TStampedStroke& s, const std::string& what) {
    EXPECT_GE(s.Stamp, static_cast<float>(s.ClockBefore)) << what;
    EXPECT_LE(s.Stamp, static_cast<float>(s.ClockAfter)) << what;
    EXPECT_GE(s.Stamp, SinceStart(s.SteadyBefore) - kStampTolerance) << what << ": stamped early";
    EXPECT_LE(s.Stamp, SinceStart(s.SteadyAfter) + kStampTolerance) << what << ": stamped late";
  }

  // The board set to record the kind from the monitor of the null output,
  // taken in blocks of blockMs (0: the recorder's choice).
  TfrmCanvas& StartMonitorBoard(int kind, int blockMs) {
    TfrmCanvas& b = StartRecordingBoard(kind);
    b.Recording().Capture()->SetDeviceSource([blockMs](platform::TCaptureDeviceKind k) {
      if (k == platform::TCaptureDeviceKind::Video) return platform::ListCaptureDevices(k);
      platform::TCaptureDevice monitor;
      monitor.Kind = k;
      monitor.FriendlyName = u"Monitor of the null output";
      monitor.InputFormat = "pulse";
      monitor.Url = TPulseServer::kMonitor;
      monitor.BlockMs = blockMs;
      return std::vector<platform::TCaptureDevice>{monitor};
    });
    AppInfo.AudioDevice = 0;
    return b;
  }

  // A click and the stroke drawn when it is heard.
  struct TClickMark {
    TStampedStroke Stroke;
    double ClickClock = 0;     // the recording's clock when the click was heard
    std::int64_t HeardAt = 0;  // steady clock
  };
  std::optional<TClickMark> ClickAndStroke(TClickPlayer& clicks, QPoint at) {
    const std::optional<std::int64_t> heard = clicks.Click();
    if (!heard) return std::nullopt;
    WaitUntil([&] { return SteadyUs() >= *heard; }, 60'000);
    const std::int64_t readAt = SteadyUs();
    const double readClock = Clock();
    TClickMark m;
    m.Stroke = StrokeNow(at);
    m.ClickClock = readClock + static_cast<double>(*heard - readAt) * 1e-6;
    m.HeardAt = *heard;
    return m;
  }

  // The click lies in the file where the recording's clock stood when it
  // was heard, and so where the stroke drawn with it is stamped (the machine
  // may have taken longer to get round to the stroke, and to draw it, than
  // the clock's tolerance: both delays are read off the recording's clock).
  static void ExpectInPlace(double found, const TClickMark& m, const std::string& what) {
    std::printf("%s: in the file at %.3f, stroke stamped %.3f (%+.1f ms), clock when heard %.3f (%+.1f ms)\n",
                what.c_str(), found, m.Stroke.Stamp, (found - m.Stroke.Stamp) * 1000, m.ClickClock,
                (found - m.ClickClock) * 1000);
    EXPECT_GE(m.Stroke.Stamp, static_cast<float>(m.Stroke.ClockBefore)) << what;
    EXPECT_LE(m.Stroke.Stamp, static_cast<float>(m.Stroke.ClockAfter)) << what;
    EXPECT_NEAR(found, m.ClickClock, kStampTolerance) << what;
    const double late = std::max(0.0, m.Stroke.ClockBefore - m.ClickClock);
    EXPECT_NEAR(found, m.Stroke.Stamp, kStampTolerance + late + (m.Stroke.ClockAfter - m.Stroke.ClockBefore))
        << what;
  }

  // The recording's length as the stop stamped it.
  static double StopStamp() {
    const TEventMaster* end = FindKind(TEventKind::ekEndRec);
    EXPECT_NE(end, nullptr);
    return end ? end->MediaPos : -1;
  }

  TPulseServer server;
  bool running = false;
  const platform::TMediaRecorder* recorder = nullptr;  // gone once the recording stops
  std::int64_t startUs = 0;                            // steady clock when it read 0
};

// ---------------------------------------------------------------- the sine source

struct TLessonKind {
  const char* Name;
  int ContentsType;  // 0 camera, 1 audio
  const char* Member;
};

class SineSourceLesson : public SoundServerLesson, public ::testing::WithParamInterface<TLessonKind> {};

TEST_P(SineSourceLesson, StrokesAreStampedWithTheirMomentAndTheFileEndsAtTheStop) {
  const TLessonKind& c = GetParam();
  TfrmCanvas& b = StartSineBoard(c.ContentsType);
  if (!Record(b)) return;

  // The time shows from the clock's first tick, not a second or a block of
  // sound later.
  ASSERT_TRUE(WaitUntil([&] { return b.Recording().tmrRec.Enabled(); }, 10'000));
  EXPECT_FALSE(RecTimeText.empty());
  const QImage shown = PagePaintBox(b)->Surface().copy(RecTimePos.X, RecTimePos.Y, 74, 40);
  int dark = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) dark += qGray(shown.pixel(x, y)) < 96 ? 1 : 0;
  EXPECT_GT(dark, 10) << "the recording time is painted at once";

  const double moments[] = {1.0, 3.3, 6.1};
  int i = 0;
  for (const double at : moments) {
    PumpUntilSinceStart(at);
    const TStampedStroke s = StrokeNow(QPoint(80 + 120 * i, 100 + 60 * i));
    ExpectStampedWithItsMoment(s, "stroke at " + std::to_string(at) + " s");
    std::printf("stroke drawn %.3f s after the start, stamped %.3f\n", SinceStart(s.SteadyBefore), s.Stamp);
    ++i;
  }
  PumpUntilSinceStart(7.0);
  b.btnStopClick();
  ASSERT_EQ(b.RecState(), TRecState::rcStop);
  const double stop = StopStamp();

  const fs::path media = Unpack(c.Member);
  const auto info = platform::ProbeMediaInfo(media);
  ASSERT_TRUE(info && info->Duration);
  std::printf("stop stamped %.3f, file %.3f s long\n", stop, *info->Duration);
  EXPECT_NEAR(*info->Duration, stop, kLengthTolerance) << "the file ends where the stop was stamped";

  // The tone runs from the start of the file to its end: what the server
  // handed over from before the start is not in it, and what came late is.
  // (The Windows Media audio decoder gives out sound from its third packet
  // on: the first 128 ms of a file are never heard.)
  const TDecodedSound sound = DecodeSound(media);
  ASSERT_GT(sound.Rate, 0);
  EXPECT_LE(sound.Start, 0.13);
  for (double from = 0.15; from + 0.5 <= stop - 0.1; from += 0.5)
    EXPECT_GT(SoundLevel(sound, from, from + 0.5), 0.05) << "the tone is missing at " << from << " s";
  if (c.ContentsType == 0) {
    const auto pictures = StreamSpan(media, AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(pictures);
    EXPECT_LT(pictures->Begin, 0.1);
    EXPECT_NEAR(pictures->End, stop, kLengthTolerance) << "the pictures end at the stop too";
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SineSourceLesson,
                         ::testing::Values(TLessonKind{"Audio", 1, "$Audio.wma"},
                                           TLessonKind{"Camera", 0, "$Video.wmv"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- clicks

struct TClickCase {
  const char* Name;
  int ContentsType;    // 0 camera, 1 audio
  int BlockMs;         // the blocks asked of the server (0: the recorder's choice)
  int PlayerBufferMs;  // the click player's buffer: long makes the null output work in large blocks
  const char* Member;
};

class ClickLesson : public SoundServerLesson, public ::testing::WithParamInterface<TClickCase> {};

TEST_P(ClickLesson, EachClickLiesInTheFileWhereTheStrokeDrawnWithItIsStamped) {
  const TClickCase& c = GetParam();
  TClickPlayer clicks(c.PlayerBufferMs);
  std::string why;
  ASSERT_TRUE(clicks.Start(why)) << why;
  TfrmCanvas& b = StartMonitorBoard(c.ContentsType, c.BlockMs);
  if (!Record(b)) return;

  // The server settles its latencies in the first seconds of a new stream.
  // A click is asked for its buffer's length before it should be heard, and
  // the stroke is drawn when it is heard.
  std::vector<TClickMark> marks;
  int i = 0;
  for (const double at : {3.5, 4.2, 5.0, 6.1}) {
    PumpUntilSinceStart(at - c.PlayerBufferMs * 1e-3);
    const auto mark = ClickAndStroke(clicks, QPoint(80 + 120 * i, 100 + 60 * i));
    ASSERT_TRUE(mark) << "the server took no click";
    ExpectStampedWithItsMoment(mark->Stroke, "stroke " + std::to_string(i));
    marks.push_back(*mark);
    ++i;
  }
  PumpUntilSinceStart(SinceStart(marks.back().HeardAt) + 0.9);
  b.btnStopClick();
  ASSERT_EQ(b.RecState(), TRecState::rcStop);
  const double stop = StopStamp();

  const fs::path media = Unpack(c.Member);
  const auto info = platform::ProbeMediaInfo(media);
  ASSERT_TRUE(info && info->Duration);
  EXPECT_NEAR(*info->Duration, stop, kLengthTolerance) << "the file ends where the stop was stamped";
  const std::vector<double> found = FindClicks(DecodeSound(media));
  ASSERT_EQ(found.size(), marks.size()) << "one click in the file for each click played";
  for (std::size_t k = 0; k < marks.size(); ++k)
    ExpectInPlace(found[k], marks[k], "click " + std::to_string(k));
}

INSTANTIATE_TEST_SUITE_P(Blocks, ClickLesson,
                         ::testing::Values(TClickCase{"AudioSmallBlocks", 1, 0, 20, "$Audio.wma"},
                                           TClickCase{"AudioLargeBlocks", 1, 1000, 20, "$Audio.wma"},
                                           TClickCase{"CameraLargeBlocks", 0, 1000, 20, "$Video.wmv"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SoundServerLesson, APauseLeavesItsSoundOutAndTheClockGoesOnWhereItStood) {
  TClickPlayer clicks;
  std::string why;
  ASSERT_TRUE(clicks.Start(why)) << why;
  // Large blocks: the sound of the moments before the pause is still on its
  // way when the pause begins, and the pause's own sound after it ends.
  TfrmCanvas& b = StartMonitorBoard(1, 1000);
  if (!Record(b)) return;

  PumpUntilSinceStart(3.5);
  const auto before = ClickAndStroke(clicks, QPoint(80, 100));
  ASSERT_TRUE(before) << "the server took no click";
  PumpUntilSinceStart(4.2);
  b.btnRecClick();
  ASSERT_EQ(b.RecState(), TRecState::rcPauseRecording);
  // The pause question waits for the event loop: no events are run until
  // its answer is queued.
  const double paused = Clock();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(clicks.Click()) << "the server took no click";
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  EXPECT_EQ(Clock(), paused) << "the clock stands during the pause";
  platform::TDialogScript::AnswerMessageBox(platform::IDYES);  // go on with the lecture
  const std::int64_t resumeBefore = SteadyUs();
  ASSERT_TRUE(WaitUntil([&] { return b.RecState() == TRecState::rcRecording; }, 10'000));
  const std::int64_t resumeAfter = SteadyUs();

  // The clock goes on from where it stood: a stroke's stamp is the time
  // before the pause plus the time since the resume.
  PumpUntilSinceStart(SinceStart(resumeAfter) + 0.8);
  const auto after = ClickAndStroke(clicks, QPoint(200, 160));
  ASSERT_TRUE(after) << "the server took no click";
  const TStampedStroke& s = after->Stroke;
  EXPECT_GE(s.Stamp, paused + static_cast<double>(s.SteadyBefore - resumeAfter) * 1e-6 - kStampTolerance);
  EXPECT_LE(s.Stamp, paused + static_cast<double>(s.SteadyAfter - resumeBefore) * 1e-6 + kStampTolerance);
  PumpUntilSinceStart(SinceStart(after->HeardAt) + 0.9);
  b.btnStopClick();
  const double stop = StopStamp();

  const fs::path media = Unpack("$Audio.wma");
  const auto info = platform::ProbeMediaInfo(media);
  ASSERT_TRUE(info && info->Duration);
  EXPECT_NEAR(*info->Duration, stop, kLengthTolerance) << "the file ends where the stop was stamped";
  const std::vector<double> found = FindClicks(DecodeSound(media));
  ASSERT_EQ(found.size(), 2u) << "the click of the pause is not in the file";
  ExpectInPlace(found[0], *before, "click before the pause");
  ExpectInPlace(found[1], *after, "click after the pause");
}

}  // namespace
}  // namespace veltra::test
