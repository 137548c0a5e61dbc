// Opening and saving projects, saving contents files, the New, Open, Save
// and Save as commands, and the save question before a document is replaced
// or the board closes.
//
// A save assembles the member files in a folder of its own and packs them
// into a new archive that replaces the old file only once it is complete. An
// open unpacks and checks the whole project in a folder of its own before the
// open document is let go. While either runs, the progress window shows how
// far it is and the board takes no input.
#include "board/canvas/FloatWindows.h"
#include "board/files/Files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

#include "board/files/DocumentFiles.h"
#include "board/uCanvas.h"
#include "board/menus/BoardMenus.h"
#include "board/canvas/PageNames.h"
#include "board/canvas/PageRender.h"
#include "board/uFloatMain.h"
#include "board/pages/Pages.h"
#include "platform/Archive.h"
#include "platform/AsideRemoval.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/SaveJournal.h"
#include "shared/RecordStorage.h"
#include "shared/uDocumentKind.h"
#include "shared/uLang.h"
#include "shared/uMath.h"
#include "shared/uProgress.h"
#include "shared/uRunOsk.h"
#include "shared/uOutsideName.h"
#include "shared/uTrace.h"

namespace veltra {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProjectSaveFolder = "$tmp_Veltra4_saveproject";
constexpr std::string_view kOpenFolder = "$tmp_Veltra4_open";
constexpr std::string_view kSaveFolder = "$tmp_Veltra4_save";
constexpr std::size_t kMaxProjectName = 255;
constexpr std::u16string_view kProjectFilter = u"Veltra Project File|*.vlp";

constexpr int kIconQuestion = 32, kIconWarning = 48, kIconError = 16;
constexpr int kButtonsOk = 0, kButtonsYesNoCancel = 3, kButtonsYesNo = 4;
constexpr int kYes = 6, kNo = 7;

fs::path PathOf(std::u16string_view text) { return PathOfText(text); }

std::u16string FileNameOf(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string Text(std::string_view utf8) { return platform::Utf8ToUtf16(utf8); }

// Texts of the failures; the name of the file comes first, as in the
// board's other file messages.
std::u16string SaveFailedText(const std::u16string& name) {
  return name + u" - The file could not be saved. A file of that name that was there before is unchanged.";
}
std::u16string RecordingKeptText(const std::u16string& name, const fs::path& kept) {
  return name + u" - The contents file could not be saved. The recording was kept as " + kept.u16string() + u".";
}
std::u16string CannotOpenText(const std::u16string& name) {
  return name + u" - The file cannot be opened: it is damaged or it is not a project file.";
}
std::u16string CannotUpgradeText(const std::u16string& name) {
  return name +
         u" - The project cannot be upgraded: it is damaged or incomplete, or no copy can be written beside it. "
         u"It is left as it was.";
}
// "1.5 GB", "300 MB": how the refusals of an open name a size.
std::u16string SizeText(std::uint64_t bytes) {
  constexpr double kMB = 1024.0 * 1024.0;
  if (bytes >= (std::uint64_t{1} << 30))
    return QString::number(static_cast<double>(bytes) / (kMB * 1024.0), 'f', 1).toStdU16String() + u" GB";
  return QString::number(static_cast<double>(bytes) / kMB, 'f', 0).toStdU16String() + u" MB";
}
std::u16string WithFigure(std::u16string text, const std::u16string& figure) {
  if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, figure);
  return text;
}
// The message of a refused open: the budget's own texts for what the
// budget refuses (with the budget, or the space the file needs on the
// disk), the plain one for the rest.
std::u16string OpenFailedText(const std::u16string& name, const TOpenProblem& problem, std::uint64_t budget,
                              std::uint64_t needed) {
  switch (problem.Fault) {
    case TOpenFault::OverBudget:
      return name + u" - " + WithFigure(Lang(u"Messages", 172), SizeText(budget));
    case TOpenFault::TooManyMembers:
      return name + u" - " +
             WithFigure(Lang(u"Messages", 173),
                        QString::number(platform::kMaxUnpackMembers).toStdU16String());
    case TOpenFault::PageTooLarge:
      return name + u" - " + Lang(u"Messages", 174);
    case TOpenFault::NoDiskSpace:
      return name + u" - " + WithFigure(Lang(u"Messages", 175), SizeText(needed));
    default:
      return CannotOpenText(name);
  }
}
std::u16string UnknownVersionText(const std::u16string& name, const std::string& version) {
  return name + u" - The file was saved by a version of the program (" +
         platform::FromCodePage(version, platform::ActiveCodePage()) +
         u") whose projects cannot be opened.";
}

// The hourglass and the busy flag of one file operation; both come back
// however the operation ends.
class TFileOperation {
 public:
  explicit TFileOperation(bool& busy) : busy_(busy) {
    busy_ = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~TFileOperation() {
    QGuiApplication::restoreOverrideCursor();
    busy_ = false;
  }
  TFileOperation(const TFileOperation&) = delete;
  TFileOperation& operator=(const TFileOperation&) = delete;

 private:
  bool& busy_;
};

// Lets the window repaint and timers and messages run, but holds back mouse,
// pen, touch and keys until the operation is over.
void RunPendingMessages() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// The progress window of one operation: made and shown at the start, closed
// and freed at the end. A cancellable one shows its Cancel button and is
// modal, so that while the operation runs the user reaches that button and
// nothing else of the program.
class TProgressScope {
 public:
  TProgressScope(QWidget* owner, const std::u16string& status, const std::u16string& fileName,
                 bool cancellable = false)
      : cancellable_(cancellable) {
    if (frmProgress) return;
    frmProgress = std::make_unique<TfrmProgress>(owner);
    frmProgress->SetCaption(QString::fromStdU16String(Lang(u"Progress", 1100)));
    frmProgress->lblStatus->setText(QString::fromStdU16String(status + u" - " + fileName));
    if (cancellable_) {
      frmProgress->btnCancel->setText(QString::fromStdU16String(Lang(u"Common", 2)));
      frmProgress->btnCancel->show();
      QObject::connect(frmProgress->btnCancel, &QPushButton::clicked, [this] { cancelled_ = true; });
      frmProgress->setWindowModality(Qt::ApplicationModal);
    }
    owned_ = true;
    RunPendingMessages();
    frmProgress->show();
    RunPendingMessages();
  }
  ~TProgressScope() { Close(); }
  void Close() {
    if (owned_) CloseProgress(frmProgress);
    owned_ = false;
  }
  TProgressScope(const TProgressScope&) = delete;
  TProgressScope& operator=(const TProgressScope&) = delete;

  // Runs what is pending, the Cancel button's click included; true once the
  // user has cancelled.
  bool Poll() {
    if (cancellable_ && owned_)
      QCoreApplication::processEvents();
    else
      RunPendingMessages();
    return cancelled_;
  }
  // A step of the operation counted in its own units on the bar.
  TOpenStep Step() {
    return [this](std::int64_t done, std::int64_t total) {
      if (frmProgress) {
        const int maximum = static_cast<int>(std::clamp<std::int64_t>(total, 1, 1 << 30));
        frmProgress->ProgressBar->setMaximum(maximum);
        frmProgress->ProgressBar->setValue(static_cast<int>(std::clamp<std::int64_t>(done, 0, maximum)));
      }
      return !Poll();
    };
  }

 private:
  bool owned_ = false;
  bool cancellable_ = false;
  bool cancelled_ = false;
};

bool EnsureTempPath() { return !TempPath.empty() || InitTempPath(); }

// The project file the last save wrote, as it left it, with what it holds
// of the page pictures and the record files: the next save of that file
// takes an unchanged page or record file from there instead of writing it
// again, and of a changed record file the compressed blocks that did not
// change, as long as the file on disk is still the one written (another
// program may have replaced it since).
struct TLastSave {
  fs::path Archive;
  platform::TFileStamp Stamp;
  TSavedPages Pages;
  TSavedSlotFiles Slots;
  std::map<std::string, std::vector<platform::TDeflatedBlock>> Blocks;
};
std::optional<TLastSave> LastSave;
std::vector<std::string> KeptByLastSave;

// While a save runs: the page number of each page member, and the status
// line's parts, so that the progress window can say which page is written.
struct TSaveStatus {
  std::u16string Saving;  // "Saving.."
  std::u16string File;    // the file's name
  std::map<std::string, int> PageOf;
  int Pages = 0;
};
TSaveStatus* CurrentSave = nullptr;

void ShowSaveStatus(const TSaveStatus& save, int page) {
  if (!frmProgress) return;
  std::u16string text = save.Saving;
  if (page > 0)
    text += u" " + QString::number(page).toStdU16String() + u" / " + QString::number(save.Pages).toStdU16String();
  text += u" - " + save.File;
  frmProgress->lblStatus->setText(QString::fromStdU16String(text));
  // The label was sized to the first text; a longer one must not be cut.
  frmProgress->lblStatus->adjustSize();
}

// A folder of our own below the temporary folder, made anew and empty.
fs::path FreshFolder(std::string_view name) {
  if (!EnsureTempPath() || !platform::RecreateFolderIn(PathOf(TempPath), name))
    throw std::runtime_error("Cannot Create Work Area!");
  return PathOf(TempPath) / name;
}

// The project save's work folder, made anew and empty. What a save left
// there (one whose clean-up could not move it) and what earlier runs left
// aside go on the clean-up's thread rather than delay this save.
fs::path FreshProjectSaveFolder(platform::TAsideRemoval& cleanup) {
  if (!EnsureTempPath()) throw std::runtime_error("Cannot Create Work Area!");
  const fs::path temp = PathOf(TempPath);
  cleanup.SweepAsides(temp, kProjectSaveFolder);
  if (!cleanup.PutAside(temp / kProjectSaveFolder))
    WriteTrace(u"SaveDoc: the previous save's work folder is removed in the save's path");
  return FreshFolder(kProjectSaveFolder);
}

// A project save's work folder, done with: renamed aside and removed on the
// clean-up's thread, or removed here when it cannot be moved.
void DisposeOfSaveFolder(platform::TAsideRemoval& cleanup, const fs::path& folder) {
  if (folder.empty() || cleanup.PutAside(folder)) return;
  DeleteFolder(folder.u16string());
}

fs::path SaveFolder() { return SaveArea.empty() ? PathOf(TempPath) / kSaveFolder : PathOf(SaveArea); }

// The save folder holds the recording a contents file is made from; what an
// earlier, failed save left beside it must not get into the new file.
fs::path PrepareContentsFolder() {
  if (!EnsureTempPath()) throw std::runtime_error("Cannot Create Work Area!");
  const fs::path folder = SaveFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) throw std::runtime_error("Cannot Create Work Area!");
  // Compared as the bytes on disk: a name left there that is not UTF-8
  // goes like any other instead of stopping the save.
  const std::string sound = platform::Utf16ToUtf8(MediaFileName(1));
  const std::string video = platform::Utf16ToUtf8(MediaFileName(2));
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    // A copy: filename() is a temporary, and a reference into it would
    // compare freed bytes and could delete the recording kept here.
    const std::string name = entry.path().filename().native();
    if (name == sound || name == video) continue;
    std::error_code removed;
    if (entry.is_directory(removed) && !entry.is_symlink(removed))
      fs::remove_all(entry.path(), removed);
    else
      fs::remove(entry.path(), removed);
  }
  return folder;
}

// Moves the recording out of the save folder beside the file it was meant
// for (or into the documents folder); where it stays in the save folder when
// neither can take it.
fs::path RecoverRecording(const fs::path& target, int mediaKind) {
  const std::u16string_view media = MediaFileName(mediaKind);
  const fs::path source = SaveFolder() / fs::path(media);
  std::error_code ec;
  if (media.empty() || !fs::is_regular_file(source, ec)) return {};
  const fs::path extension = fs::path(media).extension();
  std::vector<fs::path> folders{target.parent_path()};
  if (!AppInfo.DocFolder.empty()) folders.push_back(PathOf(AppInfo.DocFolder));
  for (const fs::path& folder : folders) {
    if (folder.empty() || !fs::is_directory(folder, ec)) continue;
    for (int n = 0; n < 100; ++n) {
      fs::path candidate = folder / target.stem();
      candidate += n == 0 ? std::string() : " (" + std::to_string(n) + ")";
      candidate += extension;
      if (fs::exists(fs::symlink_status(candidate, ec))) continue;
      fs::rename(source, candidate, ec);
      if (!ec) return candidate;
      // Another file system: copy, then let the save folder's copy go.
      ec.clear();
      if (fs::copy_file(source, candidate, ec) && !ec) {
        fs::remove(source, ec);
        return candidate;
      }
      fs::remove(candidate, ec);
      break;
    }
  }
  return source;
}

}  // namespace

// ---------------------------------------------------------------- saving

TFiles::TFiles(TfrmCanvas& board) : Board(board), FCleanup(std::make_unique<platform::TAsideRemoval>()) {}

TFiles::~TFiles() = default;

void TFiles::SweepCleanup() {
  if (EnsureTempPath()) FCleanup->SweepAsides(PathOf(TempPath), kProjectSaveFolder);
}

void TFiles::WaitForCleanup() {
  FCleanup->Wait();
}

const std::vector<std::string>& MembersKeptByLastSave() { return KeptByLastSave; }

bool TFiles::SaveDoc(const std::u16string& Filename, int iType, bool ReportFailure) {
  FSaveFailure.clear();
  if (FFileOperation) {
    WriteTrace(u"SaveDoc: another file operation is running");
    FSaveFailure = "another file operation is running";
    return false;
  }
  TFileOperation busy(FFileOperation);
  const bool contents = iType == 1;
  const fs::path target = PathOf(Filename);
  const std::u16string shown = FileNameOf(Filename);

  fs::path folder;
  std::string failure;
  // What a save cut short by the end of the process leaves (the members
  // assembled so far, the archive beside the file) goes at the next start.
  const fs::path journal = Board.FSettingsFolder / platform::kSaveJournalName;
  std::optional<platform::TSaveJournalEntry> staging;
  {
    TProgressScope progress(&Board, Lang(u"Progress", 1103), shown);
    try {
      if (shown.empty()) throw std::runtime_error("No file name");
      if (const TOutsideName checked = PathFromOutside(Filename); !checked.Ok())
        throw std::runtime_error(platform::Utf16ToUtf8(NameFaultText(checked.Fault)));
      folder = contents ? PrepareContentsFolder() : FreshProjectSaveFolder(*FCleanup);
      if (!contents) staging.emplace(journal, folder, platform::TSaveJournalKind::StagingFolder);
      const int codePage = platform::ActiveCodePage();
      const QDateTime now = QDateTime::currentDateTime();
      // Pages and record files unchanged since the last save of this very
      // file are taken from it as they stand, while it is still the file
      // that save left.
      const TLastSave* previous = nullptr;
      if (!contents && LastSave && LastSave->Archive == target && platform::StampOf(target) == LastSave->Stamp)
        previous = &*LastSave;

      const TTwinStamp twinStamp{shown, TwinMakeDate(now)};
      TSlotFilesWritten slotFiles =
          WriteSlotFiles(folder, BoardDocument(), twinStamp, codePage, previous ? &previous->Slots : nullptr);
      RunPendingMessages();

      std::u16string version;
      GetFileVersionStr(u"", version);
      const std::u16string logoName = FileNameOf(AppInfo.LogoFile);
      const std::u16string bgName = FileNameOf(AppInfo.BGFile);

      TProjectHeader project;
      project.ModifyDate = DateTimeToRecord(now);
      project.Version = rec::ShortStringFromText(version, TProjectHeader::kVersionLen, codePage);
      project.NoteCount = static_cast<int32_t>(NoteFileList.size());
      project.LogoFile = rec::ShortStringFromText(logoName, TProjectHeader::kFileLen, codePage);
      project.LogoPos = AppInfo.LogoPos;
      project.LogoTrans = AppInfo.LogoTrans;
      project.BGFile = rec::ShortStringFromText(bgName, TProjectHeader::kFileLen, codePage);
      project.BGTrans = AppInfo.BGTrans;
      project.FormWidth = Board.width();
      project.FormHeight = Board.height();
      project.DualMonitor = AppInfo.UseDual && QGuiApplication::screens().size() >= 2 ? 1 : 0;
      if (!AppInfo.LogoFile.empty()) CopyIntoFolder(PathOf(AppInfo.LogoFile), folder, logoName);
      if (!AppInfo.BGFile.empty()) CopyIntoFolder(PathOf(AppInfo.BGFile), folder, bgName);
      WriteWholeFile(folder / fs::path(kProjectHeaderName), EncodeProjectHeader(project));

      if (contents) {
        TContentsHeader header = DecodeContentsHeader(ContentsHeader);
        header.SaveDate = DateTimeToRecord(now);
        // The recording being packed lies in this folder.
        header.MediaDuration = GetRecordedMediaDuration(header.MediaKind, folder.u16string());
        header.Version = version;
        header.FormWidth = Board.width();
        header.FormHeight = Board.height();
        // The index, as the files have always held it (see TContentsHeader).
        header.NoteColor = AppInfo.NoteColor;
        header.LogoFile = logoName;
        header.LogoTrans = AppInfo.LogoTrans;
        header.LogoPos = AppInfo.LogoPos;
        header.StartNote = RecStartNote;
        header.StartEventIndex = RecStartEventIndex;
        header.ExtraText1.clear();
        header.ExtraText2.clear();
        ContentsHeader = EncodeContentsHeader(header);
        if (!AppInfo.LogoFile.empty()) CopyIntoFolder(PathOf(AppInfo.LogoFile), folder, logoName);
        WriteWholeFile(folder / fs::path(kContentsHeaderName), ContentsHeader);
        Board.MakeHtml5();
      }

      TSaveStatus status{Lang(u"Progress", 1103), shown, {}, static_cast<int>(NoteFileList.size())};
      struct TStatusScope {
        explicit TStatusScope(TSaveStatus* s) { CurrentSave = s; }
        ~TStatusScope() { CurrentSave = nullptr; }
      } statusScope(&status);
      TPageImagesWritten pages = WritePageImages(PathOf(WorkArea), folder, NoteFileList,
                                                 previous ? &previous->Pages : nullptr, [&status](int done, int total) {
                                                   ShowSaveStatus(status, std::min(done + 1, status.Pages));
                                                   if (frmProgress && total > 0) {
                                                     frmProgress->ProgressBar->setMaximum(total);
                                                     frmProgress->ProgressBar->setValue(done);
                                                   }
                                                   RunPendingMessages();
                                                 });
      for (std::size_t i = 0; i < pages.Saved.size(); ++i)
        status.PageOf.try_emplace(platform::Utf16ToUtf8(pages.Saved[i]), static_cast<int>(i) + 1);
      RunPendingMessages();
      for (const std::u16string& s : StrDataList)
        if (IsPlainFileName(s)) CopyIntoFolder(PathOf(WorkArea) / fs::path(s), folder, s);
      WriteTextList(folder / fs::path(kNoteListName), pages.Saved, codePage);
      WriteTextList(folder / fs::path(kStrDataName), StrDataList, codePage);

      platform::TZipAddOptions zipOptions = DocumentZipOptions();
      // The header first: it names the kind of file to a desktop that looks
      // at the content (see install/veltra-types.xml).
      zipOptions.FirstMember = platform::Utf16ToUtf8(contents ? kContentsHeaderName : kProjectHeaderName);
      zipOptions.SaveJournal = journal;
      platform::TZipAddOptions::TReport report;
      zipOptions.Report = &report;
      if (previous) {
        zipOptions.PreviousArchive = previous->Archive;
        zipOptions.PreviousStamp = previous->Stamp;
        zipOptions.PreviousBlocks = previous->Blocks;
        for (const std::u16string& member : pages.Reused)
          zipOptions.CopyFromPrevious.push_back(platform::Utf16ToUtf8(member));
        for (const std::u16string& member : slotFiles.Reused)
          zipOptions.CopyFromPrevious.push_back(platform::Utf16ToUtf8(member));
      }
      const auto zipProgress = [this](const platform::TZipProgress& p) { ZipProgress(p); };
      platform::TZipResult packed = platform::PackFolder(folder, target, zipOptions, zipProgress);
      if (packed.Fault == platform::TZipFault::PreviousChanged) {
        // The file changed under us since it was checked: every page and
        // record file is written after all and nothing is taken from it.
        LastSave.reset();
        previous = nullptr;
        slotFiles = WriteSlotFiles(folder, BoardDocument(), twinStamp, codePage, nullptr);
        pages = WritePageImages(PathOf(WorkArea), folder, NoteFileList, nullptr);
        zipOptions.PreviousArchive.clear();
        zipOptions.PreviousStamp.reset();
        zipOptions.CopyFromPrevious.clear();
        zipOptions.PreviousBlocks.clear();
        packed = platform::PackFolder(folder, target, zipOptions, zipProgress);
      }
      if (packed.Ok() && !contents) KeptByLastSave = report.CopiedMembers;
      if (packed.Ok() && !contents && report.Written) {
        LastSave = TLastSave{target, *report.Written, std::move(pages.Pages), std::move(slotFiles.Files),
                             std::move(report.Blocks)};
      } else if (packed.Ok() && LastSave && LastSave->Archive == target) {
        LastSave.reset();
      }
      if (!packed.Ok()) throw std::runtime_error(packed.Error);
    } catch (const std::exception& e) {
      failure = e.what();
      if (failure.empty()) failure = "unknown failure";
    }
  }

  if (!failure.empty()) {
    WriteTrace(u"SaveDoc: " + Filename + u": " + Text(failure));
    FSaveFailure = failure;
    // A caller that tries another place says itself how it ended.
    if (!ReportFailure) {
      if (!contents) DisposeOfSaveFolder(*FCleanup, folder);
      return false;
    }
    if (contents) {
      const fs::path kept = RecoverRecording(target, ContentsHeader[0]);
      Board.DisplayMsg(kept.empty() ? SaveFailedText(shown) : RecordingKeptText(shown, kept), kIconError, kButtonsOk);
    } else {
      DisposeOfSaveFolder(*FCleanup, folder);
      Board.DisplayMsg(SaveFailedText(shown), kIconError, kButtonsOk);
    }
    return false;
  }

  if (contents) {
    // Only now may the recording go: it is inside the contents file.
    if (!platform::RecreateFolderIn(PathOf(TempPath), kSaveFolder)) {
      WriteTrace(u"SaveDoc: Cannot Create Work Area!");
    } else {
      SaveArea = (PathOf(TempPath) / kSaveFolder).u16string() + u"/";
    }
  } else {
    // The new file is in place: the members assembled for it are waste.
    DisposeOfSaveFolder(*FCleanup, folder);
    ProjectState.Modified = false;
    // Later saves go to the file just written.
    ProjectState.Named = true;
    ProjectState.FileName = Filename.substr(0, kMaxProjectName);
    const bool onBoardBar =
        Board.ToolPosition() == TToolPosition::fpBottom || Board.ToolPosition() == TToolPosition::fpTop;
    const bool onFloatMenu = Board.ToolPosition() == TToolPosition::fpLeft ||
                             Board.ToolPosition() == TToolPosition::fpRight ||
                             Board.ToolPosition() == TToolPosition::fpFloating;
    if (onBoardBar && Board.Menus().mnuSave) Board.Menus().mnuSave->setEnabled(false);
    if (onFloatMenu && Board.Floats().FloatMain) Board.Floats().FloatMain->mnuSave->setEnabled(false);
  }
  return true;
}

void TFiles::ZipProgress(const platform::TZipProgress& progress) {
  if (!frmProgress) return;
  QProgressBar* bar = frmProgress->ProgressBar;
  switch (progress.ProgrType) {
    case platform::TZipProgressType::TotalSize2Process:
      bar->setMaximum(10001);
      bar->setValue(1);
      TotalSize1 = progress.FileSize;
      TotalProgress1 = 0;
      break;
    case platform::TZipProgressType::ProgressUpdate:
      if (CurrentSave) {
        const auto page = CurrentSave->PageOf.find(progress.FileName);
        if (page != CurrentSave->PageOf.end()) ShowSaveStatus(*CurrentSave, page->second);
      }
      TotalProgress1 += progress.FileSize;
      bar->setValue(TotalSize1 == 0 ? 10001
                                    : static_cast<int>(Round(static_cast<double>(TotalProgress1) * 10000.0 /
                                                             static_cast<double>(TotalSize1))) +
                                          1);
      break;
    case platform::TZipProgressType::EndOfBatch:
      bar->setValue(1);
      break;
  }
  RunPendingMessages();
}

bool TFiles::SaveDocAs(const std::u16string& Title) {
  if (FFileOperation) return false;
  platform::TFileDialogOptions options;
  options.Save = true;
  options.InitialDir = AppInfo.DocFolder;
  options.Filter = std::u16string(kProjectFilter);
  options.FileName = DateTimeToFileStamp(QDateTime::currentDateTime()) + u".vlp";
  options.DefaultExt = u"vlp";
  options.Title = Title;
  Board.SetFormFloat();
  if (!IsProcessRunning(u"osk.exe")) RunOsk();
  bool saved = false;
  if (const auto chosen = platform::FileDialog(&Board, options)) {
    std::error_code ec;
    const bool exists = fs::exists(PathOf(*chosen), ec);
    if (!exists || Board.DisplayMsg(Lang(u"Messages", 105), kIconQuestion, kButtonsYesNo) == kYes)
      saved = SaveDoc(*chosen, 0);
  }
  Board.UnSetFormFloat();
  KillProcess(u"osk.exe");
  return saved;
}

void TFiles::SetModified() {
  ProjectState.Modified = true;
  if (Board.Menus().mnuSave) Board.Menus().mnuSave->setEnabled(true);
  if (Board.Floats().FloatMain) Board.Floats().FloatMain->mnuSave->setEnabled(true);
}

bool TFiles::mnuSaveClick() {
  if (FFileOperation) return false;
  if (!ProjectState.FileName.empty()) return SaveDoc(ProjectState.FileName, 0);
  return SaveDocAs(Lang(u"Menu", 802));
}

void TFiles::mnuSaveasClick() { SaveDocAs(Lang(u"Menu", 803)); }

// The title of the question whether to save the project: it names the
// project, so that the question is not taken for the recording's, which
// comes just before it when the board closes during a recording.
static std::u16string ProjectQuestionCaption() {
  const std::u16string project =
      ProjectState.FileName.empty() ? Lang(u"Menu", 802) : fs::path(ProjectState.FileName).filename().u16string();
  return project + u" - Veltra";
}

bool TFiles::ConfirmSave(bool ConfirmClose) {
  auto ask = [this] {
    return Board.DisplayMsg(Lang(u"Messages", 103), kIconQuestion, kButtonsYesNoCancel, ProjectQuestionCaption());
  };
  if (ProjectState.Named) {
    if (!ProjectState.Modified) return true;
    switch (ask()) {
      case kYes:
        // A failed save must not let the document go.
        return mnuSaveClick();
      case kNo:
        return true;
      default:
        return false;
    }
  }
  if (!ConfirmClose && !ProjectState.Modified) return false;
  switch (ask()) {
    case kYes:
      return SaveDocAs(Lang(u"Menu", 802));
    case kNo:
      return true;
    default:
      return false;
  }
}

void TFiles::mnuNewClick() {
  if (FFileOperation) return;
  if (Board.RefusedWhileImporting()) return;
  if (!ProjectState.Modified || ConfirmSave(false)) Board.PrepareNew(u"");
}

// ---------------------------------------------------------------- opening

void TFiles::mnuOpenClick() {
  if (FFileOperation) return;
  if (Board.RefusedWhileImporting()) return;
  platform::TFileDialogOptions options;
  options.InitialDir = AppInfo.DocFolder;
  options.Filter = std::u16string(kProjectFilter);
  Board.SetFormFloat();
  if (const auto chosen = platform::FileDialog(&Board, options)) {
    if (!ProjectState.Modified) {
      OpenDoc(*chosen);
    } else {
      switch (Board.DisplayMsg(Lang(u"Messages", 103), kIconQuestion, kButtonsYesNoCancel, ProjectQuestionCaption())) {
        case kYes:
          if (SaveDocAs(Lang(u"Menu", 802))) OpenDoc(*chosen);
          break;
        case kNo:
          OpenDoc(*chosen);
          break;
        default:
          break;
      }
    }
  }
  Board.UnSetFormFloat();
  KillProcess(u"osk.exe");
}

bool TFiles::CheckProjectVersion(const std::u16string& Filename, std::u16string& OpenName) {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  struct TRestore {
    ~TRestore() { QGuiApplication::restoreOverrideCursor(); }
  } restore;
  EnsureTempPath();
  const std::u16string shown = FileNameOf(Filename);
  if (const TOutsideName checked = PathFromOutside(Filename); !checked.Ok()) {
    WriteTrace(u"CheckProjectVersion: " + Filename + u": " + NameFaultText(checked.Fault));
    Board.DisplayMsg(CannotOpenText(shown), kIconError, kButtonsOk);
    return false;
  }
  const TProjectVersionRead read = ReadProjectVersion(PathOf(Filename));
  if (!read.Problem.Ok()) {
    WriteTrace(u"CheckProjectVersion: " + Filename + u": " + Text(read.Problem.Detail));
    Board.DisplayMsg(CannotOpenText(shown), kIconError, kButtonsOk);
    return false;
  }
  switch (read.Class) {
    case TProjectClass::pcUpgrade41818:
    case TProjectClass::pcUpgrade42:
      if (Board.DisplayMsg(shown + u" - " + Lang(u"Messages", 156) + u" ", kIconQuestion, kButtonsYesNo) != kYes)
        return false;
      if (UpgradeProject(Filename, OpenName)) return true;
      Board.DisplayMsg(CannotUpgradeText(shown), kIconError, kButtonsOk);
      return false;
    case TProjectClass::pcCurrent:
      return true;
    case TProjectClass::pcShortNames:
      OpenName = u"1";
      return true;
    case TProjectClass::pcUnknown:
      break;
  }
  WriteTrace(u"CheckProjectVersion: " + Filename + u": unknown version " + Text(read.VersionText));
  Board.DisplayMsg(UnknownVersionText(shown, read.VersionText), kIconWarning, kButtonsOk);
  return false;
}

bool TFiles::AcceptHandedFile(const std::u16string& FileName) {
  const TOutsideName checked = PathFromOutside(FileName);
  const TDocumentKind kind = checked.Ok() ? DocumentKindOfFile(checked.Path) : TDocumentKind::dkNone;
  // A project of another version (its header not first) or a damaged one
  // under its own name goes on to the open, which says what is wrong. A
  // lesson, whatever its name, is not a project: the player plays it.
  if (kind == TDocumentKind::dkProject ||
      (kind == TDocumentKind::dkNone &&
       QString::fromStdU16String(PathText(PathOf(FileName).extension())).toUpper() == QLatin1String(".VLP")))
    return true;
  WriteTrace(u"AcceptHandedFile: " + FileName +
             (kind == TDocumentKind::dkLesson ? u": a recorded lesson" : u": not a project"));
  Board.DisplayMsg(CannotOpenText(FileNameOf(FileName)), kIconError, kButtonsOk);
  return false;
}

void TFiles::OpenDoc(const std::u16string& FileName) {
  WriteTrace(u"OpenDoc: " + FileName);
  if (FFileOperation) {
    WriteTrace(u"OpenDoc: another file operation is running");
    return;
  }
  if (Board.RefusedWhileImporting()) return;
  TFileOperation busy(FFileOperation);
  std::u16string OpenName;
  if (!CheckProjectVersion(FileName, OpenName)) return;
  bool shortNames = false;
  if (OpenName.empty()) {
    OpenName = FileName;
  } else if (OpenName == u"1") {
    OpenName = FileName;
    shortNames = true;
  }
  const std::u16string shown = FileNameOf(FileName);

  Board.SetFormFloat();
  TProgressScope progress(&Board, Lang(u"Progress", 1104), shown, true);
  fs::path staging;
  TLoadedProject project;
  TOpenProblem problem;
  std::uint64_t budget = 0, needed = 0;
  // Everything is read and checked in a folder of its own before the open
  // document is let go, so that a refused or cancelled open leaves the
  // board as it was. The work is linear in what the file holds: each list
  // is looked up through an index, each page converted at most once. No
  // page is drawn here: a page's cache image is made when something first
  // needs it, and the page shown is painted from its picture.
  try {
    staging = FreshFolder(kOpenFolder);
    platform::TZipReadOptions options = ProjectReadOptions();
    options.Cancelled = [&progress] { return progress.Poll(); };
    platform::TZipReader archive(PathOf(OpenName), options);
    budget = archive.MaxTotalBytes();
    // The reserve kept free is part of what the disk must hold.
    needed = archive.UnpackedBytes() + options.KeepFreeBytes;
    problem = UnpackProject(archive, staging, [this](const platform::TZipProgress& p) { ZipProgress(p); });
    if (problem.Ok()) problem = LoadProjectFolder(staging, shortNames, platform::ActiveCodePage(), project);
    if (problem.Ok() && progress.Poll())
      problem = TOpenProblem{TOpenFault::Cancelled, "the open was cancelled"};
    if (problem.Ok()) problem = ConvertPageImages(staging, Board.width(), Board.height(), project, progress.Step());
    if (problem.Ok())
      ::veltra::ScaleLoadedObjects(project.Lists.View(), project.Notes, project.StoredPageSizes, Board.width(),
                                   Board.height());
  } catch (const std::exception& e) {
    problem = TOpenProblem{TOpenFault::NotAnArchive, e.what()};
  }

  if (problem.Ok()) {
    // From here the board takes the new document; nothing below waits on
    // the file or the user.
    try {
      Board.PrepareNew(OpenName);
      auto moveAll = [](const fs::path& from, const fs::path& to) {
        for (const auto& entry : fs::directory_iterator(from)) {
          std::error_code ec;
          fs::rename(entry.path(), to / entry.path().filename(), ec);
          if (ec) throw std::runtime_error("Cannot move " + entry.path().string() + ": " + ec.message());
        }
      };
      moveAll(staging, PathOf(WorkArea));
      TakeIntoBoard(project.Lists);
      StrDataList = std::move(project.StrData);
      NoteFileList = std::move(project.Notes);
      CacheNoteList = NoteFileList;
      ProjectHeader = project.Header;
      // The first page is shown, and may have to say that its picture
      // cannot be read, over the board, not over the progress window.
      progress.Close();
      Board.Pages().SetCurrNote(1);
      Board.Pages().LoadCurrNote(false);
    } catch (const std::exception& e) {
      problem = TOpenProblem{TOpenFault::NotAnArchive, e.what()};
    }
  }

  progress.Close();
  Board.UnSetFormFloat();
  if (!staging.empty()) DeleteFolder(staging.u16string());
  if (!problem.Ok()) {
    WriteTrace(u"OpenDoc: " + FileName + u": " + Text(problem.Detail));
    // A cancelled open needs no message: the user asked for it.
    if (problem.Fault != TOpenFault::Cancelled)
      Board.DisplayMsg(OpenFailedText(shown, problem, budget, needed), kIconError, kButtonsOk);
  }
}

void TFiles::ScaleLoadedObjects(const std::vector<TPageSize>& StoredPageSizes) {
  ::veltra::ScaleLoadedObjects(BoardDocument(), NoteFileList, StoredPageSizes, Board.width(), Board.height());
}

// ---------------------------------------------------------------- the window's forwards

bool TfrmCanvas::SaveDoc(const std::u16string& Filename, int iType, bool ReportFailure) {
  return FFiles->SaveDoc(Filename, iType, ReportFailure);
}
void TfrmCanvas::OpenDoc(const std::u16string& FileName) { FFiles->OpenDoc(FileName); }
void TfrmCanvas::SetModified() { FFiles->SetModified(); }
bool TfrmCanvas::ConfirmSave(bool ConfirmClose) { return FFiles->ConfirmSave(ConfirmClose); }
void TfrmCanvas::mnuNewClick() { FFiles->mnuNewClick(); }
void TfrmCanvas::mnuOpenClick() { FFiles->mnuOpenClick(); }
bool TfrmCanvas::mnuSaveClick() { return FFiles->mnuSaveClick(); }
void TfrmCanvas::mnuSaveasClick() { FFiles->mnuSaveasClick(); }

}  // namespace veltra
