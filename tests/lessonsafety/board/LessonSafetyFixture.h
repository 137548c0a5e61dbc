// A board recording lessons on a private sound server (the sine source as
// the microphone, the synthetic camera for pictures), in folders of the
// test's own: settings, the program folder with the profiles, the lessons
// folder, and a temporary folder where the board keeps its recordings as
// they go. Strokes and buttons are worked with mouse events on the shown
// widgets, as a teacher works them.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "board/canvas/PaintBox.h"
#include "board/files/DocumentFiles.h"
#include "board/recording/RecordingFolder.h"
#include "board/startup/BoardFixture.h"
#include "board/uVideoCap.h"
#include "platform/Archive.h"
#include "platform/CaptureDevices.h"
#include "platform/Dialogs.h"
#include "platform/MediaRecorder.h"
#include "shared/uProjectHeader.h"
#include "support/BoardParts.h"
#include "support/PulseSound.h"

namespace veltra::test {

namespace lsfs = std::filesystem;

inline std::int64_t SteadyUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

inline int IndexIn(const std::vector<std::u16string>& list, std::u16string_view name) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == name) return static_cast<int>(i);
  return -1;
}

inline bool DialogShown(std::u16string_view text) {
  for (const platform::TShownDialog& d : platform::TDialogScript::Shown())
    if (d.Text.find(text) != std::u16string::npos) return true;
  return false;
}

// The contents files in a folder.
inline std::vector<lsfs::path> ContentsFiles(const lsfs::path& folder) {
  std::vector<lsfs::path> found;
  std::error_code ec;
  for (const auto& e : lsfs::directory_iterator(folder, ec))
    if (e.path().extension() == ".vlt") found.push_back(e.path());
  return found;
}

// The header of a contents file, as the player reads it.
inline std::optional<TContentsHeader> HeaderOf(const lsfs::path& file) {
  const platform::TZipData data = platform::ReadMember(file, "VLT.dat", 1 << 20, ProjectReadOptions());
  if (!data.Ok() || data.Bytes.size() != TContentsHeader::kSize) return std::nullopt;
  return DecodeContentsHeader(
      std::span<const uint8_t, TContentsHeader::kSize>(data.Bytes.data(), TContentsHeader::kSize));
}

// Files of ours that hold nothing: what a lesson must never leave behind.
inline std::vector<lsfs::path> EmptyLessonFiles(const lsfs::path& folder) {
  std::vector<lsfs::path> found;
  std::error_code ec;
  for (auto it = lsfs::recursive_directory_iterator(folder, ec); it != lsfs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string ext = it->path().extension().string();
    if ((ext == ".wma" || ext == ".wmv" || ext == ".vlt") && it->is_regular_file(ec) &&
        it->file_size(ec) == 0)
      found.push_back(it->path());
  }
  return found;
}

// The board's part of a lesson test: where it lives and how it is worked.
struct TLessonBoard {
  lsfs::path Base, Settings, Program, Lessons, Temp;

  // Folders below `base`; the profiles beside the program.
  void Make(const lsfs::path& base) {
    Base = base;
    Settings = base / "settings";
    Program = base / "program";
    Lessons = base / "lessons";
    Temp = base / "tmp";
    for (const lsfs::path& p : {Settings, Program, Lessons, Temp}) lsfs::create_directories(p);
    // The board keeps its work only in a temporary folder of the user's own.
    lsfs::permissions(Temp, lsfs::perms::owner_all, lsfs::perm_options::replace);
    for (const char* folder : {"Audio Profiles", "Video Profiles"})
      lsfs::copy(BinDir() / folder, Program / folder, lsfs::copy_options::recursive);
  }

  lsfs::path RecordingsRoot() const { return Temp / std::string(kRecordingsFolder); }

  // Settings of a board that records the kind (0 camera, 1 sound) from the
  // sound server's sine source and the synthetic camera, without questions.
  static void SetUpRecording(int kind, const lsfs::path& lessons) {
    AppInfo.ContentsType = kind;
    AppInfo.ConfirmRec = false;
    AppInfo.AskRecName = false;
    AppInfo.RecFolder = lessons.u16string();
    AppInfo.AudioProfile = u"Profile 32K Stereo.prx";
    AppInfo.VideoProfile = u"Profile 320x240 300K.prx";
    std::u16string sine;
    for (const auto& d : platform::ListCaptureDevices(platform::TCaptureDeviceKind::Audio))
      if (d.InputFormat == "pulse" && d.Url == TPulseServer::kSine) sine = d.FriendlyName;
    AppInfo.AudioDevice = IndexIn(AudioDeviceList, sine);
    AppInfo.VideoDevice = IndexIn(VideoDeviceList, platform::kTestCameraName);
  }

  static void Mouse(TfrmCanvas& b, QEvent::Type type, QPoint p, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
    QWidget* pb = PagePaintBox(b);
    QMouseEvent event(type, QPointF(p), QPointF(pb->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(pb, &event);
  }

  // A short pen stroke on the page; its master is the newest of slot 0.
  static const TEventMaster& Stroke(TfrmCanvas& b, QPoint from) {
    Mouse(b, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 3; ++i)
      Mouse(b, QEvent::MouseMove, from + QPoint(20 * i, 5 * i), Qt::NoButton, Qt::LeftButton);
    Mouse(b, QEvent::MouseButtonRelease, from + QPoint(60, 15), Qt::LeftButton, Qt::NoButton);
    return *MasterLists[0].back();
  }

  // The record button, clicked.
  static void ClickRecord(TfrmCanvas& b) { QTest::mouseClick(ToolButton(b, "btnRec"), Qt::LeftButton); }
  static void ClickStop(TfrmCanvas& b) { QTest::mouseClick(ToolButton(b, "btnStop"), Qt::LeftButton); }
};

// Points the board's temporary folder at `folder` for as long as it lives.
class TTempFolderScope {
 public:
  explicit TTempFolderScope(const lsfs::path& folder) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", folder.c_str(), 1);
    InitTempPath();
  }
  ~TTempFolderScope() {
    if (old_)
      setenv("TMPDIR", old_->c_str(), 1);
    else
      unsetenv("TMPDIR");
    InitTempPath();
  }
  TTempFolderScope(const TTempFolderScope&) = delete;
  TTempFolderScope& operator=(const TTempFolderScope&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace veltra::test
