// Lesson recording on the board with the synthetic microphone and camera:
// real Windows Media files inside the contents file, every drawing event
// stamped with the recording's clock, failed starts that leave nothing
// running, the close question, and the hand-over to the player.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "RecordingFixture.h"
#include "board/canvas/PaintBox.h"
#include "board/recording/Recording.h"
#include "board/startup/BoardFixture.h"
#include "board/uPreviewVideo.h"
#include "board/uVideoCap.h"
#include "platform/Archive.h"
#include "platform/MediaProbe.h"
#include "platform/VideoPreview.h"
#include "shared/uLang.h"
#include "shared/uProjectHeader.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// The board's recording clock is running.
bool ClockRunning(const TfrmCanvas& b) {
  return b.Recording().FTimerID != 0;
}
// The recording's own clock in seconds, read now.
double RecordingClock(const TfrmCanvas& b) {
  return static_cast<double>(b.Recording().Capture()->GetPosition()) * 1e-7;
}

using platform::IDCANCEL;
using platform::IDNO;
using platform::IDYES;

// ---------------------------------------------------------------- audio

TEST_F(RecordingTest, AnAudioLessonKeepsItsSoundAndStampsEveryEventWithTheSoundsClock) {
  TfrmCanvas& b = StartRecordingBoard(1);
  const std::uint16_t beforeId = Stroke({100, 100}).EventID;

  b.btnRecClick();
  ASSERT_EQ(b.RecState(), TRecState::rcRecording);
  EXPECT_TRUE(ClockRunning(b));
  EXPECT_FALSE(MenuItem(b, "mnuSave")->isEnabled());  // the file menus wait for the end
  EXPECT_TRUE(ToolButton(b, "btnStop")->isEnabled());
  const auto wallStart = std::chrono::steady_clock::now();

  Pump(1500);
  // The board stamps with the recording's clock as its tick last read it.
  // Once a tick has read the clock after `before`, a stroke drawn at once
  // carries a reading of the recording's clock taken between `before` and
  // `after`, however slowly the machine runs.
  const double before = RecordingClock(b);
  EXPECT_GT(before, 1.0);
  ASSERT_TRUE(WaitUntil([&] { return CurrMediaPos >= before; }, 5000)) << "no tick of the recording clock";
  const TEventMaster& drawn = Stroke({200, 200});
  const double after = RecordingClock(b);
  const float drawnPos = drawn.MediaPos;
  const std::uint16_t drawnId = drawn.EventID;
  EXPECT_GE(drawnPos, static_cast<float>(before));
  EXPECT_LE(drawnPos, static_cast<float>(after));
  // Its points carry the same clock.
  int points = 0;
  for (const TFreePenPoints& p : FreePenLists[0]) {
    if (p.EventID == drawnId) {
      ++points;
      EXPECT_GE(p.MediaPos, static_cast<float>(before));
      EXPECT_LE(p.MediaPos, static_cast<float>(after));
    }
  }
  EXPECT_GT(points, 0);

  Pump(1500);
  b.btnRecClick();
  ASSERT_EQ(b.RecState(), TRecState::rcPauseRecording);
  // The pause question waits for the state change to finish; the board
  // stays paused while it is open.
  EXPECT_FALSE(WasShown(Lang(u"Messages", 168)));
  const std::int64_t pausedAt = b.Recording().Capture()->GetPosition();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LT(b.Recording().Capture()->GetPosition() - pausedAt, 200'000)
      << "the clock ran on during the pause";
  platform::TDialogScript::AnswerMessageBox(IDYES);  // continue the lecture
  ASSERT_TRUE(WaitUntil([&] { return b.RecState() == TRecState::rcRecording; }, 3000));
  EXPECT_TRUE(WasShown(Lang(u"Messages", 168)));

  Pump(1000);
  b.btnStopClick();
  const double lastClock = CurrMediaPos;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  EXPECT_EQ(b.RecState(), TRecState::rcStop);
  EXPECT_FALSE(ClockRunning(b));
  EXPECT_FALSE(ToolButton(b, "btnStop")->isEnabled());
  EXPECT_TRUE(MenuItem(b, "mnuSave")->isEnabled());

  // The contents file went into the folder made for it and holds the sound.
  ASSERT_EQ(fs::path(ContentsFileName).parent_path(), lessons);
  ASSERT_TRUE(fs::is_regular_file(fs::path(ContentsFileName)));
  const auto info = platform::ProbeMediaInfo(Unpack("$Audio.wma"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Container, "asf");
  EXPECT_EQ(info->AudioCodec, "wmav2");
  ASSERT_TRUE(info->Duration);
  EXPECT_NEAR(*info->Duration, lastClock, 0.1);
  // About four seconds were recorded; the second of pause is not in it.
  EXPECT_GT(lastClock, 3.5);
  EXPECT_LT(lastClock, wall - 0.8);

  // The events before the recording replay first; start and end mark the media.
  for (const auto& m : MasterLists[0]) {
    if (m->EventID == beforeId) {
      EXPECT_EQ(m->MediaPos, -1.0f);
    }
  }
  const TEventMaster* start = FindKind(TEventKind::ekStartRec);
  const TEventMaster* end = FindKind(TEventKind::ekEndRec);
  ASSERT_TRUE(start && end);
  EXPECT_EQ(start->MediaPos, 0.0f);
  EXPECT_LT(start->EventID, drawnId);
  EXPECT_GT(end->EventID, drawnId);
  EXPECT_FLOAT_EQ(end->MediaPos, static_cast<float>(lastClock));
  EXPECT_EQ(end->StrData, 0xFFFF);

  const platform::TZipData header = platform::ReadMember(fs::path(ContentsFileName), "VLT.dat");
  ASSERT_TRUE(header.Ok()) << header.Error;
  ASSERT_EQ(header.Bytes.size(), TContentsHeader::kSize);
  const TContentsHeader h = DecodeContentsHeader(
      std::span<const std::uint8_t, TContentsHeader::kSize>(header.Bytes.data(), TContentsHeader::kSize));
  EXPECT_EQ(h.MediaKind, 1);
  EXPECT_NEAR(h.MediaDuration, lastClock, 0.1);
  EXPECT_EQ(h.StartEventIndex, static_cast<int>(start->EventID) - 1);
}

// The lesson's strokes and pages are in the contents file, but the project
// still lacks them: quitting after the recording must offer to save it.
TEST_F(RecordingTest, StrokesAndPagesOfALessonLeaveTheProjectToBeSaved) {
  TfrmCanvas& b = StartRecordingBoard(1);
  ASSERT_FALSE(ProjectState.Modified);
  b.btnRecClick();
  ASSERT_EQ(b.RecState(), TRecState::rcRecording);
  Stroke({200, 200});
  b.LoadNote(1);
  Stroke({220, 260});
  Pump(500);
  b.btnStopClick();
  ASSERT_EQ(b.RecState(), TRecState::rcStop);
  ASSERT_TRUE(fs::is_regular_file(fs::path(ContentsFileName)));
  EXPECT_TRUE(ProjectState.Modified);
  EXPECT_TRUE(MenuItem(b, "mnuSave")->isEnabled());

  platform::TDialogScript::AnswerMessageBox(IDCANCEL);
  EXPECT_FALSE(Close()) << "the save question's Cancel keeps the board open";
  EXPECT_TRUE(WasShown(Lang(u"Messages", 103)));
}

// ---------------------------------------------------------------- camera

TEST_F(RecordingTest, ACameraLessonIsAWindowsMediaVideoOfTheProfilesSizeWithSound) {
  TfrmCanvas& b = StartRecordingBoard(0);
  b.btnRecClick();
  ASSERT_EQ(b.RecState(), TRecState::rcRecording);
  ASSERT_NE(frmPreviewVideo, nullptr);
  EXPECT_TRUE(frmPreviewVideo->isVisible());
  EXPECT_EQ(frmPreviewVideo->size(), QSize(320, 240));
  EXPECT_FALSE(ToolButton(b, "btnViewVideo")->isHidden());
  // Bottom right (VideoPos 3) of a board whose tool bar floats.
  ASSERT_EQ(b.ToolPosition(), TToolPosition::fpFloating);
  EXPECT_EQ(frmPreviewVideo->pos(), QPoint(b.width() - 320, b.height() - 240));
  // The live picture reaches the preview.
  ASSERT_TRUE(
      WaitUntil([&] { return !b.Recording().Capture()->PreviewWidget()->CurrentFrame().isNull(); }, 5000));
  b.btnViewVideoClick();
  EXPECT_FALSE(frmPreviewVideo->isVisible());

  Pump(1500);
  b.btnStopClick();
  EXPECT_EQ(b.RecState(), TRecState::rcStop);
  EXPECT_EQ(frmPreviewVideo, nullptr);
  EXPECT_TRUE(ToolButton(b, "btnViewVideo")->isHidden());

  const auto info = platform::ProbeMediaInfo(Unpack("$Video.wmv"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Container, "asf");
  ASSERT_TRUE(info->HasVideo);
  EXPECT_EQ(info->Width, 320);
  EXPECT_EQ(info->Height, 240);
  EXPECT_TRUE(info->HasAudio);
  EXPECT_EQ(info->AudioCodec, "wmav2");

  const platform::TZipData header = platform::ReadMember(fs::path(ContentsFileName), "VLT.dat");
  ASSERT_TRUE(header.Ok()) << header.Error;
  const TContentsHeader h = DecodeContentsHeader(
      std::span<const std::uint8_t, TContentsHeader::kSize>(header.Bytes.data(), TContentsHeader::kSize));
  EXPECT_EQ(h.MediaKind, 2);
  EXPECT_EQ(h.VideoWidth, 320);
  EXPECT_EQ(h.VideoHeight, 240);
}

// ---------------------------------------------------------------- failed starts

struct TBrokenDevice {
  const char* Name;
  int Kind;  // ContentsType: 0 camera, 1 audio
  platform::TCaptureDeviceKind Broken;
  int MessageKey;  // Lang(Messages, key) shown
};

class RecordingFailure : public RecordingTest, public ::testing::WithParamInterface<TBrokenDevice> {};

TEST_P(RecordingFailure, ADeviceThatCannotOpenIsReportedAndNothingKeepsRunning) {
  const TBrokenDevice& c = GetParam();
  TfrmCanvas& b = StartRecordingBoard(c.Kind);
  // The same devices, one of which opens nothing.
  b.Recording().Capture()->SetDeviceSource([broken = c.Broken](platform::TCaptureDeviceKind kind) {
    auto devices = platform::ListCaptureDevices(kind);
    if (kind == broken)
      for (auto& d : devices) d.Url = "no_such_source_filter";
    return devices;
  });
  b.btnRecClick();
  EXPECT_TRUE(WasShown(Lang(u"Messages", c.MessageKey)));
  EXPECT_EQ(b.RecState(), TRecState::rcStop);
  EXPECT_FALSE(ClockRunning(b));
  EXPECT_FALSE(b.Recording().tmrRec.Enabled());
  EXPECT_NE(b.Recording().Capture()->VideoCapState, TVideoCapState::vcCapturing);
  EXPECT_EQ(frmPreviewVideo, nullptr);
  EXPECT_FALSE(ToolButton(b, "btnViewVideo")->isVisible());
  EXPECT_FALSE(ToolButton(b, "btnStop")->isEnabled());
  // No tick moves the clock afterwards.
  Pump(200);
  EXPECT_EQ(CurrMediaPos, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, RecordingFailure,
    ::testing::Values(TBrokenDevice{"Microphone", 1, platform::TCaptureDeviceKind::Audio, 139},
                      TBrokenDevice{"Camera", 0, platform::TCaptureDeviceKind::Video, 137},
                      TBrokenDevice{"CameraSound", 0, platform::TCaptureDeviceKind::Audio, 137}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RecordingTest, AScreenRecordingWithoutTheEncoderLibrarySaysItCannotRecord) {
  TfrmCanvas& b = StartRecordingBoard(2);
  ASSERT_EQ(StartEncProc, nullptr);
  b.btnRecClick();
  EXPECT_TRUE(WasShown(Lang(u"Messages", 100)));
  EXPECT_EQ(b.RecState(), TRecState::rcNone);
  EXPECT_FALSE(ClockRunning(b));
}

TEST_F(RecordingTest, LeftOpenTheKindIsChosenWithCameraPreselectedWhenPossible) {
  TfrmCanvas& b = StartRecordingBoard(3);
  // Cancel starts nothing.
  b.btnRecClick();
  ASSERT_EQ(platform::TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(platform::TDialogScript::Shown()[0].Text, u"Recording Type");
  EXPECT_EQ(b.RecState(), TRecState::rcNone);
  EXPECT_FALSE(ClockRunning(b));

  // With a camera and its profile, OK takes the preselected camera recording.
  platform::TDialogScript::AnswerMessageBox(platform::IDOK);
  b.btnRecClick();
  EXPECT_EQ(b.RecState(), TRecState::rcRecording);
  EXPECT_EQ(ContentsHeader[0], 2) << "a camera recording";
  b.Recording().IgnoreVLTRecording();
}

// ---------------------------------------------------------------- closing

struct TCloseCase {
  const char* Name;
  bool Paused;
  int Answer;
  bool Closes;
  bool Saved;
};

class RecordingClose : public RecordingTest, public ::testing::WithParamInterface<TCloseCase> {};

TEST_P(RecordingClose, ClosingTheBoardAsksWhatBecomesOfTheRecording) {
  const TCloseCase& c = GetParam();
  TfrmCanvas& b = StartRecordingBoard(1);
  b.btnRecClick();
  ASSERT_EQ(b.RecState(), TRecState::rcRecording);
  Pump(700);
  if (c.Paused) {
    b.btnRecClick();
    ASSERT_EQ(b.RecState(), TRecState::rcPauseRecording);
  }
  platform::TDialogScript::AnswerMessageBox(c.Answer);
  platform::TDialogScript::AnswerMessageBox(IDNO);  // the project's own save question, if asked
  const bool closed = Close();
  EXPECT_TRUE(WasShown(Lang(u"Messages", 246)));
  EXPECT_EQ(closed, c.Closes);
  EXPECT_EQ(fs::exists(fs::path(ContentsFileName)), c.Saved);
  if (c.Closes) {
    EXPECT_FALSE(ClockRunning(b));
    EXPECT_NE(b.Recording().Capture()->VideoCapState, TVideoCapState::vcCapturing);
    EXPECT_NE(b.Recording().Capture()->VideoCapState, TVideoCapState::vcCapturePause);
  } else {
    // Cancel: the recording goes on as it was (a paused one still waits
    // for the answer to its pause question).
    EXPECT_TRUE(ClockRunning(b));
    EXPECT_EQ(b.RecState(), c.Paused ? TRecState::rcPauseRecording : TRecState::rcRecording);
    const std::int64_t p = b.Recording().Capture()->GetPosition();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    if (c.Paused) {
      EXPECT_LT(b.Recording().Capture()->GetPosition() - p, 200'000);
    } else
      EXPECT_GT(b.Recording().Capture()->GetPosition() - p, 2'000'000);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, RecordingClose,
                         ::testing::Values(TCloseCase{"YesSaves", false, IDYES, true, true},
                                           TCloseCase{"NoDiscards", false, IDNO, true, false},
                                           TCloseCase{"NoDiscardsPaused", true, IDNO, true, false},
                                           TCloseCase{"CancelKeepsRecording", false, IDCANCEL, false, false},
                                           TCloseCase{"CancelKeepsPause", true, IDCANCEL, false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- the player

enum class TPlayer { PostsClosed, WindowCloses, NeverShows, CannotStart };

struct TPlayerCase {
  const char* Name;
  TPlayer Player;
};

// The player watch's clock: it moves only when the test moves it, and counts
// the board's readings (the watch reads it at its start and at every look
// that finds no player window).
class TWatchClock final : public platform::IClock {
 public:
  std::int64_t NowMs() const override {
    ++Reads;
    return Now;
  }
  std::int64_t Now = 1'000'000;
  mutable int Reads = 0;
};

class PlayerWatch : public RecordingTest, public ::testing::WithParamInterface<TPlayerCase> {
 protected:
  // Runs the event loop until the watch has had one more look without
  // finding the player's window.
  bool NextLookWithoutWindow() {
    const int reads = clock.Reads;
    return WaitUntil([&] { return clock.Reads > reads; }, 15000);
  }
  TWatchClock clock;
};

TEST_P(PlayerWatch, TheBoardStepsAsideForThePlayerAndComesBackWhenItCloses) {
  const TPlayerCase& c = GetParam();
  // The stand-in player notes the file it was given; the note appears whole.
  const fs::path opened = TempDir() / "player-opened.txt";
  fs::remove(opened);
  const fs::path player = program / "VeltraPlayer";
  if (c.Player == TPlayer::CannotStart)
    WriteFile(player, "#!/no/such/interpreter\n");
  else
    WriteFile(player, "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() + ".part' && mv '" +
                          opened.string() + ".part' '" + opened.string() + "'\n");
  fs::permissions(player, fs::perms::owner_all);

  TfrmCanvas& b = StartRecordingBoard(1);
  constexpr int kTimeout = 2500;
  b.Recording().PlayerAppearTimeoutMs = kTimeout;
  b.Recording().PlayerWatchClock = &clock;
  b.btnRecClick();
  ASSERT_EQ(b.RecState(), TRecState::rcRecording);
  Pump(300);
  platform::TDialogScript::AnswerMessageBox(IDYES);  // play the recorded lecture
  b.btnStopClick();
  ASSERT_TRUE(WasShown(Lang(u"Messages", 104)));

  if (c.Player == TPlayer::CannotStart) {
    EXPECT_EQ(b.x(), 0);
    return;
  }
  EXPECT_EQ(b.x(), -20000);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(opened); }, 15000));
  EXPECT_EQ(ReadFile(opened), fs::path(ContentsFileName).string());
  // The watch's first look finds no player yet; no time has passed on its
  // clock, so the board waits however long the machine took to get here.
  ASSERT_TRUE(NextLookWithoutWindow());
  EXPECT_EQ(b.x(), -20000);

  if (c.Player == TPlayer::NeverShows) {
    // Waited for up to the time limit, but not for ever.
    clock.Now += kTimeout - 1;
    ASSERT_TRUE(NextLookWithoutWindow());
    EXPECT_EQ(b.x(), -20000) << "the board came back before the time limit";
    clock.Now += 1;
    EXPECT_TRUE(WaitUntil([&] { return b.x() == 0; }, 15000));
    EXPECT_TRUE(b.isVisible());
    return;
  }
  // The player's window appears after the watch's first look. Once the
  // watch has seen it, the time limit no longer counts.
  auto window = std::make_unique<platform::TMessageWindow>(u"TfrmPlayerMain", nullptr);
  clock.Now += 10 * kTimeout;
  Pump(2500);
  EXPECT_EQ(b.x(), -20000) << "the board came back while the player ran";
  if (c.Player == TPlayer::PostsClosed) {
    platform::PostMessage(platform::FindWindow(u"TfrmCanvas", u""), WM_PLAYER_CLOSED, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return b.x() == 0; }, 5000));
  } else {
    window.reset();
    ASSERT_TRUE(WaitUntil([&] { return b.x() == 0; }, 15000));
  }
  EXPECT_TRUE(b.isVisible());
  // A late message changes nothing more.
  platform::PostMessage(b.Handle(), WM_PLAYER_CLOSED, 0, 0);
  Pump(100);
  EXPECT_EQ(b.x(), 0);
}

INSTANTIATE_TEST_SUITE_P(Players, PlayerWatch,
                         ::testing::Values(TPlayerCase{"PostsClosed", TPlayer::PostsClosed},
                                           TPlayerCase{"WindowCloses", TPlayer::WindowCloses},
                                           TPlayerCase{"NeverShows", TPlayer::NeverShows},
                                           TPlayerCase{"CannotStart", TPlayer::CannotStart}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace veltra::test
