// Recovery of recordings an earlier run of the board did not finish (a
// crash, a kill, a power cut, a save that failed): found at start, offered
// one by one, and on the teacher's word rebuilt from their folder into the
// contents file the stop would have written, then offered to play. Nothing
// of a recording is deleted before its contents file was written and read
// back, or before the teacher said to throw it away.
#include <QDateTime>
#include <QDir>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "board/files/DocumentFiles.h"
#include "board/files/Files.h"
#include "board/recording/DurableRecording.h"
#include "board/recording/Recording.h"
#include "board/uCanvas.h"
#include "board/pages/Pages.h"
#include "platform/Archive.h"
#include "platform/Dialogs.h"
#include "platform/MediaRepair.h"
#include "shared/uLang.h"
#include "shared/uOutsideName.h"
#include "shared/uTrace.h"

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

// The folders a recovered file may go to, in order: the one the recording
// was meant for, the documents folder, the home folder; those that exist.
std::vector<fs::path> RecoveryFolders(const fs::path& wanted, const std::u16string& docFolder) {
  std::vector<fs::path> candidates{wanted.parent_path()};
  if (!docFolder.empty()) candidates.push_back(PathOfText(docFolder));
  candidates.push_back(PathOfText(QDir::homePath().toStdU16String()));
  std::vector<fs::path> folders;
  std::error_code ec;
  for (const fs::path& folder : candidates)
    if (!folder.empty() && fs::is_directory(folder, ec) &&
        std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(folder);
  return folders;
}

// A name in `folder` for the recovered file that takes nothing's place: the
// name the recording was meant for, else one with a number.
fs::path RecoveredName(const fs::path& folder, const fs::path& wanted) {
  std::error_code ec;
  for (int n = 0; n < 1000; ++n) {
    fs::path name = folder / wanted.stem();
    if (n > 0) name += " (" + std::to_string(n) + ")";
    name += wanted.extension().empty() ? fs::path(".vlt") : wanted.extension();
    if (!fs::exists(fs::symlink_status(name, ec))) return name;
  }
  return {};
}

// What a failure text says at its end: the system's reason, without the
// names and steps before it.
std::string ReasonOf(const std::string& failure) {
  const std::size_t at = failure.rfind(": ");
  return at == std::string::npos ? failure : failure.substr(at + 2);
}

// The files the screen's encoder library writes, or left, for the video
// `final`: "<final>.part-XXXXXX", written since `sinceMs` (ms since the
// epoch, a little before the recording began), newest first.
std::vector<fs::path> ScreenRecordingParts(const fs::path& final, std::int64_t sinceMs) {
  std::vector<std::pair<fs::file_time_type, fs::path>> found;
  std::error_code ec;
  const std::string prefix = final.filename().string() + ".part-";
  const auto since = fs::file_time_type::clock::now() -
                     std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch() - sinceMs + 2000);
  for (const auto& entry : fs::directory_iterator(final.parent_path(), ec)) {
    std::error_code e;
    const std::string name = entry.path().filename().string();
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!entry.is_regular_file(e) || entry.is_symlink(e)) continue;
    const auto written = entry.last_write_time(e);
    if (!e && written >= since) found.emplace_back(written, entry.path());
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<fs::path> parts;
  for (auto& f : found) parts.push_back(std::move(f.second));
  return parts;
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

// A recording whose lesson a save had written when the board ended: the file
// the save named exists, was written since the save began, and reads back as
// the recording's contents file.
bool SavedAlready(const TInterruptedRecording& found) {
  if (found.SavingTo.empty() || !found.Start || found.Start->MediaKind == kScreenMediaKind) return false;
  std::error_code ec;
  const auto written = fs::last_write_time(found.SavingTo, ec);
  if (ec || written < found.SavingSince) return false;
  std::string error;
  return ReadsBack(found.SavingTo, found.Start->MediaKind, error);
}

// Lets a recording's folder go, with what a save left beside its file.
void ForgetRecording(const TInterruptedRecording& found) {
  std::error_code ec;
  if (!found.SavingStage.empty() && found.SavingStage.filename().string().rfind(".veltra-rec-", 0) == 0)
    fs::remove_all(found.SavingStage, ec);
  TRecordingFolder owned;
  if (owned.Adopt(found.Folder)) owned.Discard();
}

}  // namespace

void TRecording::OfferRecordingRecovery() {
  if (FRecoveryOffered) return;
  FRecoveryOffered = true;
  if (TempPath.empty()) return;
  for (const fs::path& folder : FindInterruptedRecordings(RecordingsRoot())) {
    // A recording may not be taken from under a board that records now.
    if (Board.FRecState == TRecState::rcRecording || Board.FRecState == TRecState::rcPauseRecording ||
        Board.FRecState == TRecState::rcScreenRecording ||
        Board.FRecState == TRecState::rcPauseScreenRecording)
      return;
    const TInterruptedRecording found = LoadInterruptedRecording(folder, false);
    // The board ended right after the lesson was saved: nothing is lost, and
    // what is left of it goes.
    if (SavedAlready(found)) {
      WriteTrace(u"The recording in " + PathText(folder) + u" was saved as " + PathText(found.SavingTo));
      ForgetRecording(found);
      continue;
    }
    const bool screen = found.Start && found.Start->MediaKind == kScreenMediaKind;
    const fs::path screenFile = screen ? PathOfText(found.Start->ContentsName) : fs::path();
    if (screen && ScreenRecordingParts(screenFile, found.Start->StartMs).empty()) {
      // The video was finished (or never begun): nothing is left to recover.
      WriteTrace(u"The screen recording in " + PathText(folder) + u" left nothing to recover");
      ForgetRecording(found);
      continue;
    }
    std::u16string when = Text(folder.filename().string());
    double length = 0;
    if (found.Start)
      when = QDateTime::fromMSecsSinceEpoch(found.Start->StartMs)
                 .toString(QStringLiteral("yyyy-MM-dd hh:mm"))
                 .toStdU16String();
    if (found.State) length = found.State->CurrMediaPos;
    const std::u16string question =
        Replaced(Replaced(Lang(u"Messages", 187), u"%s", when), u"%s", LengthText(length));
    const int answer = Board.DisplayMsg(question, kQuestion, kYesNo);
    if (answer != kYes && answer != kNo) {
      // The box went without an answer (a window that is still settling on
      // the screen can close it): the recording stays, and is asked about
      // again in a moment, a few times at most.
      if (FRecoveryTries < 3) {
        ++FRecoveryTries;
        QTimer::singleShot(1000, &Board, [this] {
          FRecoveryOffered = false;
          OfferRecordingRecovery();
        });
      }
      return;
    }
    if (answer == kYes) {
      // A screen recording is a video of its own: the document stays.
      if (screen) {
        RecoverScreenRecording(found);
        continue;
      }
      if (ProjectState.Modified && !Board.ConfirmSave(false)) continue;
      std::u16string savedAs;
      std::string error;
      fs::path refusedIn;
      std::string refused;
      if (RestoreInterruptedRecording(folder, savedAs, error, refusedIn, refused)) {
        if (refusedIn.empty())
          Board.DisplayMsg(Replaced(Lang(u"Messages", 189), u"%s", savedAs), kInformation, kOk);
        else
          Board.DisplayMsg(Replaced(Replaced(Replaced(Lang(u"Messages", 198), u"%s", PathText(refusedIn)),
                                             u"%s", Text(refused)),
                                    u"%s", savedAs),
                           kWarning, kOk);
        ContentsFileName = savedAs;
        OfferPlayer();
        // The player takes the board's place; the others wait for the next start.
        if (Board.x() < 0) return;
      } else {
        WriteTrace(u"The recording in " + PathText(folder) + u" could not be recovered: " + Text(error));
        Board.DisplayMsg(Replaced(Lang(u"Messages", 190), u"%s", Text(error)), kWarning, kOk);
      }
      continue;
    }
    // Only an explicit No to keeping it throws the recording away.
    if (Board.DisplayMsg(Lang(u"Messages", 188), kQuestion, kYesNo) == kNo) {
      TRecordingFolder owned;
      if (owned.Adopt(folder)) {
        std::error_code ec;
        if (screen)
          for (const fs::path& part : ScreenRecordingParts(screenFile, found.Start->StartMs))
            fs::remove(part, ec);
        owned.Discard();
      }
    }
  }
}

void TRecording::RecoverScreenRecording(const TInterruptedRecording& found) {
  std::string error = "The recording is in use by another program";
  fs::path savedAs, refusedIn;
  std::string refused;
  TRecordingFolder owned;
  if (owned.Adopt(found.Folder)) {
    error.clear();
    const fs::path wanted = PathOfText(found.Start->ContentsName);
    const std::vector<fs::path> parts = ScreenRecordingParts(wanted, found.Start->StartMs);
    // The newest is the recording's own; the video's header is written anew
    // around its packets.
    for (const fs::path& folder : RecoveryFolders(wanted, AppInfo.DocFolder)) {
      if (parts.empty()) break;
      const fs::path target = RecoveredName(folder, wanted);
      if (target.empty()) continue;
      const platform::TRepairResult repaired = platform::RepairRecording(parts.front(), target);
      if (repaired.Ok()) {
        savedAs = target;
        break;
      }
      WriteTrace(u"The screen recording could not be finished in " + PathText(folder) + u": " +
                 Text(repaired.Error));
      if (refused.empty()) {
        refused = ReasonOf(repaired.Error);
        refusedIn = folder;
      }
    }
    if (parts.empty())
      error = "The video file of the screen is gone";
    else if (savedAs.empty())
      error = "The video file of the screen cannot be finished: " + refused;
    if (!savedAs.empty()) {
      std::error_code ec;
      for (const fs::path& part : parts) fs::remove(part, ec);
      owned.Discard();
    }
  }
  if (savedAs.empty()) {
    WriteTrace(u"The recording in " + PathText(found.Folder) + u" could not be recovered: " + Text(error));
    Board.DisplayMsg(Replaced(Lang(u"Messages", 190), u"%s", Text(error)), kWarning, kOk);
    return;
  }
  if (refusedIn.empty())
    Board.DisplayMsg(Replaced(Lang(u"Messages", 189), u"%s", PathText(savedAs)), kInformation, kOk);
  else
    Board.DisplayMsg(
        Replaced(Replaced(Replaced(Lang(u"Messages", 198), u"%s", PathText(refusedIn)), u"%s", Text(refused)),
                 u"%s", PathText(savedAs)),
        kWarning, kOk);
  ScreenRecFileName = savedAs.string();
  if (Board.DisplayMsg(Lang(u"Messages", 104), kInformation, kYesNo) == kYes) PlayScreenRecording();
}

bool TRecording::RestoreInterruptedRecording(const fs::path& folder, std::u16string& savedAs,
                                             std::string& error, fs::path& refusedIn, std::string& refused) {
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
  Board.PrepareNew(u"");
  std::error_code ec;
  const fs::path saveFolder = SaveFolderPath();
  fs::create_directories(saveFolder, ec);

  // The media, finished as the recorder would have finished it.
  double duration = 0;
  if (!start.MediaName.empty()) {
    const fs::path media = folder / PathOfText(start.MediaName);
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
  Board.Pages().SetCurrNote(std::clamp(state.CurrNote, pages > 0 ? 1 : 0, pages));
  Board.Pages().LoadCurrNote(false);
  if (!found.Ended) {
    // The lesson ends where its recording ends, as a stop there would have
    // ended it.
    CurrMediaPos = duration > 0 ? duration : state.CurrMediaPos;
    Board.Pages().AppendPageRecord(TEventKind::ekEndRec);
  }
  CurrMediaPos = 0;

  // Where there is room: the folder the lesson was meant for, else the
  // documents folder, else the home folder.
  const fs::path wanted = PathOfText(start.ContentsName);
  fs::path target;
  for (const fs::path& place : RecoveryFolders(wanted, AppInfo.DocFolder)) {
    const fs::path name = RecoveredName(place, wanted);
    if (name.empty()) continue;
    std::string noted;
    if (!NoteRecordingSaving(folder, name, {}, noted))
      WriteTrace(u"The recovery's save is not noted: " + Text(noted));
    ContentsFileName = PathText(name);
    std::string why;
    if (Board.SaveDoc(ContentsFileName, 1, false)) {
      if (ReadsBack(name, start.MediaKind, why)) {
        target = name;
        break;
      }
      std::error_code e;
      fs::remove(name, e);
    } else {
      why = ReasonOf(Board.Files().SaveFailure());
    }
    if (refused.empty()) {
      refused = why;
      refusedIn = place;
    }
  }
  if (target.empty()) {
    error = refused.empty() ? std::string("No folder to save the recovered lesson in")
                            : "The contents file could not be written: " + refused;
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
