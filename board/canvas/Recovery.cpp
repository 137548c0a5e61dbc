// Recovery of recordings an earlier run of the board did not finish (a
// crash, a kill, a power cut, a save that failed): found at start, offered
// one by one, and on the teacher's word rebuilt from their folder into the
// contents file the stop would have written, then offered to play. Nothing
// of a recording is deleted before its contents file was written and read
// back, or before the teacher said to throw it away.
#include "board/uCanvas.h"

#include "board/canvas/DocumentFiles.h"
#include "board/canvas/DurableRecording.h"
#include "platform/Archive.h"
#include "platform/Dialogs.h"
#include "platform/MediaRepair.h"
#include "shared/uLang.h"
#include "shared/uTrace.h"

#include <QDateTime>
#include <QDir>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace veltra {

namespace {

namespace fs = std::filesystem;

constexpr int kQuestion = 32, kWarning = 48, kInformation = 64;
constexpr int kOk = 0, kYesNo = 4;
constexpr int kYes = 6, kNo = 7;

std::u16string Text(const std::string& utf8) {
  return QString::fromStdString(utf8).toStdU16String();
}

std::u16string Replaced(std::u16string text, std::u16string_view what, const std::u16string& with) {
  const std::size_t at = text.find(what);
  if (at != std::u16string::npos) text.replace(at, what.size(), with);
  return text;
}

std::u16string LengthText(double seconds) {
  const long long s = std::max(0LL, std::llround(seconds));
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600)
      .arg((s / 60) % 60, 2, 10, QChar('0'))
      .arg(s % 60, 2, 10, QChar('0'))
      .toStdU16String();
}

// A name for the recovered contents file that takes nothing's place: the
// name the recording was meant for, else one beside it with a number, in the
// documents folder or the home folder when its own folder is gone.
fs::path RecoveredName(const fs::path& wanted, const std::u16string& docFolder) {
  std::vector<fs::path> folders{wanted.parent_path()};
  if (!docFolder.empty()) folders.emplace_back(docFolder);
  folders.emplace_back(QDir::homePath().toStdU16String());
  std::error_code ec;
  for (const fs::path& folder : folders) {
    if (folder.empty() || !fs::is_directory(folder, ec)) continue;
    for (int n = 0; n < 1000; ++n) {
      fs::path name = folder / wanted.stem();
      if (n > 0) name += " (" + std::to_string(n) + ")";
      name += wanted.extension().empty() ? fs::path(".vlt") : wanted.extension();
      if (!fs::exists(fs::symlink_status(name, ec))) return name;
    }
  }
  return {};
}

// The contents file is what it should be: an archive holding the contents
// header and, for a recording with media, the media.
bool ReadsBack(const fs::path& file, int mediaKind, std::string& error) {
  const platform::TZipListing listing = platform::ListMembers(file, ProjectReadOptions());
  if (!listing.Ok()) {
    error = "The recovered file cannot be read back: " + listing.Error;
    return false;
  }
  auto has = [&](std::u16string_view name) {
    const std::string utf8 =
        QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())).toStdString();
    return std::any_of(listing.Members.begin(), listing.Members.end(),
                       [&](const platform::TZipMember& m) { return m.Name == utf8 && m.Size > 0; });
  };
  if (!has(kContentsHeaderName)) {
    error = "The recovered file holds no contents header";
    return false;
  }
  if (!MediaFileName(mediaKind).empty() && !has(MediaFileName(mediaKind))) {
    error = "The recovered file holds no recording";
    return false;
  }
  return true;
}

}  // namespace

void TfrmCanvas::OfferRecordingRecovery() {
  if (FRecoveryOffered) return;
  FRecoveryOffered = true;
  if (TempPath.empty()) return;
  for (const fs::path& folder : FindInterruptedRecordings(RecordingsRoot())) {
    // A recording may not be taken from under a board that records now.
    if (FRecState == TRecState::rcRecording || FRecState == TRecState::rcPauseRecording) return;
    const TInterruptedRecording found = LoadInterruptedRecording(folder, false);
    std::u16string when = Text(folder.filename().string());
    double length = 0;
    if (found.Start)
      when = QDateTime::fromMSecsSinceEpoch(found.Start->StartMs)
                 .toString(QStringLiteral("yyyy-MM-dd hh:mm"))
                 .toStdU16String();
    if (found.State) length = found.State->CurrMediaPos;
    const std::u16string question =
        Replaced(Replaced(Lang(u"Messages", 187), u"%s", when), u"%s", LengthText(length));
    const int answer = DisplayMsg(question, kQuestion, kYesNo);
    if (answer != kYes && answer != kNo) {
      // The box went without an answer (a window that is still settling on
      // the screen can close it): the recording stays, and is asked about
      // again in a moment, a few times at most.
      if (FRecoveryTries < 3) {
        ++FRecoveryTries;
        QTimer::singleShot(1000, this, [this] {
          FRecoveryOffered = false;
          OfferRecordingRecovery();
        });
      }
      return;
    }
    if (answer == kYes) {
      if (ProjectState.Modified && !ConfirmSave(false)) continue;
      std::u16string savedAs;
      std::string error;
      if (RestoreInterruptedRecording(folder, savedAs, error)) {
        DisplayMsg(Replaced(Lang(u"Messages", 189), u"%s", savedAs), kInformation, kOk);
        ContentsFileName = savedAs;
        OfferPlayer();
        // The player takes the board's place; the others wait for the next start.
        if (x() < 0) return;
      } else {
        WriteTrace(u"The recording in " + folder.u16string() + u" could not be recovered: " + Text(error));
        DisplayMsg(Replaced(Lang(u"Messages", 190), u"%s", Text(error)), kWarning, kOk);
      }
      continue;
    }
    // Only an explicit No to keeping it throws the recording away.
    if (DisplayMsg(Lang(u"Messages", 188), kQuestion, kYesNo) == kNo) {
      TRecordingFolder owned;
      if (owned.Adopt(folder)) owned.Discard();
    }
  }
}

bool TfrmCanvas::RestoreInterruptedRecording(const fs::path& folder, std::u16string& savedAs,
                                             std::string& error) {
  TRecordingFolder owned;
  if (!owned.Adopt(folder)) {
    error = "The recording is in use by another program";
    return false;
  }
  TInterruptedRecording found = LoadInterruptedRecording(folder, true);
  if (!found.Problem.empty()) {
    error = found.Problem;
    return false;
  }
  const TJournalStart& start = *found.Start;
  const TJournalState& state = *found.State;
  if (found.Damaged) WriteTrace(u"The recording's journal ends damaged; what came before it is recovered");

  // A fresh document to rebuild the lesson in; its work folders are made anew.
  PrepareNew(u"");
  std::error_code ec;
  const fs::path saveFolder = SaveFolderPath();
  fs::create_directories(saveFolder, ec);

  // The media, finished as the recorder would have finished it.
  double duration = 0;
  if (!start.MediaName.empty()) {
    const fs::path media = folder / fs::path(start.MediaName);
    const platform::TRepairResult repaired =
        platform::RepairRecording(media, saveFolder / fs::path(MediaFileName(start.MediaKind)));
    if (!repaired.Ok()) {
      error = "The recording's sound or picture cannot be read: " + repaired.Error;
      return false;
    }
    duration = repaired.Duration;
  }

  // The page files and pictures the lesson showed.
  for (const auto& entry : fs::directory_iterator(owned.PagesFolder(), ec)) {
    const fs::path target = fs::path(WorkArea) / entry.path().filename();
    std::error_code e;
    fs::remove(target, e);
    fs::create_hard_link(entry.path(), target, e);
    if (e) {
      e.clear();
      fs::copy_file(entry.path(), target, e);
      if (e) {
        error = "Cannot put " + entry.path().string() + " back: " + e.message();
        return false;
      }
    }
  }

  TakeIntoBoard(found.Lists);
  StrDataList = state.StrDataList;
  NoteFileList = state.NoteFileList;
  CacheNoteList = NoteFileList;
  ContentsHeader = start.Header;
  RecStartNote = start.RecStartNote;
  RecStartEventIndex = start.RecStartEventIndex;
  const int pages = static_cast<int>(NoteFileList.size());
  SetCurrNote(std::clamp(state.CurrNote, pages > 0 ? 1 : 0, pages));
  LoadCurrNote(false);
  if (!found.Ended) {
    // The lesson ends where its recording ends, as a stop there would have
    // ended it.
    CurrMediaPos = duration > 0 ? duration : state.CurrMediaPos;
    AppendPageRecord(TEventKind::ekEndRec);
  }
  CurrMediaPos = 0;

  const fs::path target = RecoveredName(fs::path(start.ContentsName), AppInfo.DocFolder);
  if (target.empty()) {
    error = "No folder to save the recovered lesson in";
    return false;
  }
  ContentsFileName = target.u16string();
  if (!SaveDoc(ContentsFileName, 1, false)) {
    error = "The contents file " + target.string() + " could not be written";
    return false;
  }
  if (!ReadsBack(target, start.MediaKind, error)) {
    std::error_code e;
    fs::remove(target, e);
    return false;
  }
  // The lesson is safe in its contents file: its folder may go.
  owned.Discard();
  // The board shows the lesson as it ended; it is not saved as a project.
  ProjectState.Modified = true;
  savedAs = ContentsFileName;
  return true;
}

}  // namespace veltra
