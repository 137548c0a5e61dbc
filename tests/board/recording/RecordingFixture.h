// The board set up to record lessons with the synthetic microphone and
// camera (and whatever real devices the machine has): the profiles beside the
// program, a recording folder that does not exist yet, pen strokes drawn with
// the mouse, and the saved contents file's members.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "board/canvas/PaintBox.h"
#include "board/startup/BoardFixture.h"
#include "board/uVideoCap.h"
#include "platform/Archive.h"
#include "platform/CaptureDevices.h"
#include "platform/Dialogs.h"
#include "shared/uEvent_43.h"
#include "support/BoardParts.h"

namespace veltra::test {

// Runs the event loop for the time given.
inline void Pump(int ms) {
  WaitUntil([] { return false; }, ms);
}

// Runs the event loop until the board's recording clock has moved on by
// the time given, as its time display shows it. On a busy machine the wall
// clock's time can pass while the clock's ticks wait their turn: what is
// done next must still get a later moment in the lesson.
inline void PumpRecording(int ms) {
  const double until = CurrMediaPos + ms / 1000.0;
  Pump(ms);
  EXPECT_TRUE(WaitUntil([&] { return CurrMediaPos >= until; }, ms + 60'000))
      << "the recording clock stood still at " << CurrMediaPos << " s";
}

inline int IndexOf(const std::vector<std::u16string>& list, std::u16string_view name) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == name) return static_cast<int>(i);
  return -1;
}

inline bool WasShown(std::u16string_view text) {
  for (const platform::TShownDialog& d : platform::TDialogScript::Shown())
    if (d.Text.find(text) != std::u16string::npos) return true;
  return false;
}

// One stroke of a recorded lesson: its down point on the page, the media
// times of its first and last points in milliseconds, and its colour.
struct TStrokeProbe {
  std::string Name;
  TMyPoint At;
  double FirstMs = 0, LastMs = 0;
  TColor Color = 0;
};

class RecordingTest : public BoardTest {
 protected:
  void SetUp() override {
    // The synthetic devices must be there before the board lists devices.
    setenv("VELTRA_TEST_DEVICES", "1", 1);
    BoardTest::SetUp();
    for (const char* folder : {"Audio Profiles", "Video Profiles"})
      std::filesystem::copy(BinDir() / folder, program / folder, std::filesystem::copy_options::recursive);
    lessons = FreshDir("lessons") / "not yet" / "made";
  }

  // The board set to record the kind (0 camera, 1 audio) from the synthetic
  // devices without questions, into a folder that does not exist yet.
  TfrmCanvas& StartRecordingBoard(int kind) {
    TfrmCanvas& b = Start();
    AppInfo.ContentsType = kind;
    AppInfo.ConfirmRec = false;
    AppInfo.AskRecName = false;
    AppInfo.RecFolder = lessons.u16string();
    AppInfo.AudioProfile = u"Profile 32K Stereo.prx";
    AppInfo.VideoProfile = u"Profile 320x240 300K.prx";
    AppInfo.AudioDevice = IndexOf(AudioDeviceList, platform::kTestMicrophoneName);
    AppInfo.VideoDevice = IndexOf(VideoDeviceList, platform::kTestCameraName);
    EXPECT_GE(AppInfo.AudioDevice, 0);
    EXPECT_GE(AppInfo.VideoDevice, 0);
    return b;
  }

  void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QWidget* pb = PagePaintBox(*board);
    QMouseEvent event(type, QPointF(p), QPointF(pb->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(pb, &event);
  }
  // A short pen stroke on the page; its master is the newest of slot 0.
  const TEventMaster& Stroke(QPoint from) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 3; ++i)
      Mouse(QEvent::MouseMove, from + QPoint(20 * i, 5 * i), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, from + QPoint(60, 15), Qt::LeftButton, Qt::NoButton);
    return *MasterLists[0].back();
  }

  // A stroke drawn as a hand draws it: one point every few milliseconds of
  // the recording's clock, so that a replay has a point for each.
  TStrokeProbe HandStroke(const std::string& name, QPoint from, QPoint step, int moves) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= moves; ++i) {
      Pump(30);
      Mouse(QEvent::MouseMove, from + step * i, Qt::NoButton, Qt::LeftButton);
    }
    Pump(30);
    Mouse(QEvent::MouseButtonRelease, from + step * moves, Qt::LeftButton, Qt::NoButton);
    const TEventMaster& EM = *MasterLists[0].back();
    EXPECT_EQ(EM.Kind, TEventKind::ekFree);
    TStrokeProbe probe{name, {}, 0, 0, 0};
    bool first = true;
    for (const TFreePenPoints& P : FreePenLists[0]) {
      if (P.EventID != EM.EventID) continue;
      if (first) probe.At = P.oP, probe.FirstMs = P.MediaPos * 1000.0;
      first = false;
      probe.LastMs = P.MediaPos * 1000.0;
    }
    if (const TEventDetail* D = FindEventDetail(&EM)) probe.Color = D->PenColor;
    return probe;
  }

  static const TEventMaster* FindKind(TEventKind kind) {
    for (const auto& m : MasterLists[0])
      if (m->Kind == kind) return m.get();
    return nullptr;
  }

  // The media file of the saved contents file, unpacked.
  static std::filesystem::path Unpack(const std::string& member) {
    const std::filesystem::path folder = FreshDir("unpacked");
    const platform::TZipResult r =
        platform::ExtractMember(std::filesystem::path(ContentsFileName), member, folder);
    EXPECT_TRUE(r.Ok()) << r.Error;
    return folder / member;
  }

  std::filesystem::path lessons;
};

}  // namespace veltra::test
