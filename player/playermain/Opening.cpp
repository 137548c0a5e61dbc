// Opening a contents file: the open dialog, the header check that picks the
// player of the file, the fresh play folder, the extraction with its
// progress window, the hand-over to the loader of the version and the media
// file for the media-player control.
//
// A file whose header is refused changes nothing: the contents that is open
// stays open. Once the open has begun to replace the open contents, a
// failure leaves no contents open, so the bookmarks of the previous lesson
// are never written into another archive.
#include "player/uPlayerMain.h"

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/MediaPlayer.h"
#include "player/uLang.h"
#include "shared/uDocumentKind.h"
#include "shared/uOutsideName.h"
#include "shared/uProgress.h"
#include "shared/uTrace.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include <array>
#include <stdexcept>

namespace veltra::player {

namespace {

// A name handed in from outside: empty when it is no path at all.
std::u16string UpperExtension(const std::u16string& path) {
  const TOutsideName checked = PathFromOutside(path);
  if (!checked.Ok()) return {};
  return QString::fromStdString(checked.Path.extension().string()).toUpper().toStdU16String();
}

std::u16string FileNameOnly(const std::u16string& path) {
  const TOutsideName checked = PathFromOutside(path);
  return checked.Ok() ? PathText(checked.Path.filename()) : path;
}

// Sets the cursor to the hourglass while it lives.
class THourglass {
 public:
  THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~THourglass() { QApplication::restoreOverrideCursor(); }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;
};

// Where lessons are found: the board's recording folder (its setting, else
// its default), else the folder of the lesson open now, else the documents
// folder.
std::u16string RecordingsFolder() {
  std::error_code ec;
  const std::filesystem::path documents = platform::DocumentsFolder();
  const std::filesystem::path board = documents / "Veltra";
  std::vector<std::filesystem::path> candidates;
  if (std::filesystem::is_regular_file(board / "Config.ini", ec)) {
    const platform::TIniFile ini(board / "Config.ini");
    const std::u16string folder = ini.ReadString(u"Record", u"Folder", u"");
    if (!folder.empty()) candidates.emplace_back(folder);
  }
  candidates.push_back(board / "Veltra Contents");
  if (!ContentsFile.empty() && OpenMode == 1) candidates.push_back(std::filesystem::path(ContentsFile).parent_path());
  for (const auto& c : candidates)
    if (!c.empty() && std::filesystem::is_directory(c, ec)) return c.u16string();
  return documents.u16string();
}

}  // namespace

void TfrmPlayerMain::btnOpenClick() {
  platform::TFileDialogOptions options;
  options.Filter = u"VeltraPlayer Contents File|*.vlt;*.VLT;*.vlx;*.VLX";
  options.InitialDir = RecordingsFolder();
  const auto chosen = platform::FileDialog(this, options);
  if (!chosen) return;
  THourglass hourglass;
  OpenFile(*chosen);
}

void TfrmPlayerMain::OpenFile(const std::u16string& FileName) {
  WriteTrace(u"OpenFile: " + FileName);
  FOpenRunning = true;
  struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{FOpenRunning};
  // A downloaded lesson is needed only until it is unpacked into the play
  // folder, or found unplayable: it never outlives its open.
  struct TDropDownload {
    TfrmPlayerMain* window = nullptr;
    ~TDropDownload() {
      if (window) window->DropDownloadedLesson();
    }
  } dropDownload;

  const std::u16string ext = UpperExtension(FileName);
  if (ext.empty() && !PathFromOutside(FileName).Ok()) {
    // A name handed over that no file can bear is not looked for.
    WriteTrace(u"OpenFile: " + NameFaultText(PathFromOutside(FileName).Fault));
    QString text = QLang(u"Messages", 103);
    text.replace(QStringLiteral("%s"), QString::fromStdU16String(FileName));
    platform::MessageBox(this, text.toStdU16String(), u"VeltraPlayer",
                         platform::MB_ICONERROR | platform::MB_TOPMOST | platform::MB_OK);
    return;
  }
  // A lesson or a project is known by its content whatever its name (a
  // download saved under another name, a renamed file), as the desktop
  // knows it; only a web link, a small text file, is known by its name.
  const std::filesystem::path path = PathFromOutside(FileName).Path;
  const TDocumentKind kind = DocumentKindOfFile(path);
  if (kind == TDocumentKind::dkProject) {
    // The board's project holds no recording to play.
    ShowUnsupportedMessage();
    return;
  }
  const bool webLink = kind != TDocumentKind::dkLesson && ext == u".VLX";
  std::u16string contents;
  if (!webLink) {
    // A file that cannot be played is refused before the open contents is
    // given up; a FIFO or a device is never read as an archive.
    std::error_code ec;
    if ((std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) ||
        DetectContentsVersion(FileName) == 0) {
      ShowUnsupportedMessage();
      return;
    }
    contents = FileName;
  } else {
    dropDownload.window = this;
    contents = OpenDescriptor(FileName);
    if (contents.empty()) return;
    if (DetectContentsVersion(contents) == 0) {
      ShowUnsupportedMessage();
      return;
    }
  }

  SaveBookmark();
  OpenMode = webLink ? 2 : 1;
  if (OpenMode == 2) DescriptorFileName = FileName;
  ContentsFile.clear();
  bool opened = false;
  try {
    opened = OpenContents(contents);
  } catch (const std::exception& e) {
    ShowOpenError(e.what());
  } catch (...) {
    ShowOpenError("Unknown error");
  }
  if (!opened) {
    DropContents();
    return;
  }
  ContentsFile = FileName;
  UpdateCaption();
  if (OpenMode == 1) AddRecentFile();
}

bool TfrmPlayerMain::OpenContents(const std::u16string& FileName) {
  const TContentsProbe probe = ProbeContentsFile(std::filesystem::path(FileName));
  if (probe.Kind == TContentsKind::None) {
    WriteTrace(u"OpenContents: " + platform::Utf8ToUtf16(probe.Problem));
    ShowUnsupportedMessage();
    return false;
  }
  // 1.
  Opening = true;
  try {
    if (MediaPlayer) {
      MediaPlayer->stop();
      MediaPlayer->close();
    }
  } catch (...) {
  }
  Opening = false;
  // 2.
  ContentsVersion = static_cast<std::uint8_t>(probe.Kind);
  // 3. (the note bitmaps come with the views)
  // 4.
  ExtractContents(FileName);
  // 5.
  if (pbBig) pbBig->update();
  return true;
}

std::uint8_t TfrmPlayerMain::DetectContentsVersion(const std::u16string& FileName) {
  // The header is read into memory: nothing of the file is written before
  // it has been accepted.
  const TContentsProbe probe = ProbeContentsFile(std::filesystem::path(FileName));
  if (probe.Kind == TContentsKind::None) WriteTrace(u"DetectContentsVersion: " + platform::Utf8ToUtf16(probe.Problem));
  return static_cast<std::uint8_t>(probe.Kind);
}

void TfrmPlayerMain::ExtractContents(const std::u16string& FileName) {
  // 1.
  PrepareNewContents();
  // 2.
  CloseProgress(frmProgress);
  frmProgress = std::make_unique<TfrmProgress>();
  player::SetFormFont(frmProgress.get());
  frmProgress->ProgressBar->hide();
  frmProgress->SetCaption(QLang(u"Progress", 1100));
  frmProgress->lblStatus->setText(QLang(u"Progress", 1104) + QStringLiteral(" - ") +
                                  QString::fromStdU16String(FileNameOnly(FileName)));
  frmProgress->lblStatus->adjustSize();
  struct TCloseProgress {
    ~TCloseProgress() {
      if (frmProgress) frmProgress->ProgressBar->hide();
      CloseProgress(frmProgress);
    }
  } closeProgress;
  // 3. The bookmarks go back into the file read here, and no other.
  RememberContentsArchive(FileName);
  platform::TZipReader reader{std::filesystem::path(FileName)};
  if (!reader.IsOpen()) throw std::runtime_error(reader.Error());
  // The header of what is extracted, from the same reader.
  const platform::TZipData header = reader.ReadMember("VLT.dat", kMaxHeaderBytes);
  if (!header.Ok()) throw std::runtime_error(header.Error);
  const TContentsProbe probe = ProbeContentsHeader(header.Bytes);
  if (probe.Kind == TContentsKind::None) throw std::runtime_error(probe.Problem);
  QCoreApplication::processEvents();
  frmProgress->show();
  FZipTotal = 0;
  FZipDone = 0;
  const platform::TZipResult extracted =
      reader.ExtractAll(std::filesystem::path(WorkFolder), [this](const platform::TZipProgress& p) { ZipProgress(p); });
  if (!extracted.Ok())
    throw std::runtime_error(
        extracted.Fault == platform::TZipFault::OverBudget    ? platform::Utf16ToUtf8(Lang(u"Messages", 110))
        : extracted.Fault == platform::TZipFault::NoDiskSpace ? platform::Utf16ToUtf8(Lang(u"Messages", 114))
                                                              : extracted.Error);
  // 4.-5.
  ContentsInfo = probe.Info;
  ContentsVersion = static_cast<std::uint8_t>(probe.Kind);
  // 6.
  RunContentsLoader(FileName);
}

void TfrmPlayerMain::RunContentsLoader(const std::u16string& /*FileName*/) {
  // The loader of the version reads the play folder into its lists. Each
  // ends as below.
  switch (ContentsVersion) {
    case 3: {
      Contents43.WorkFolder = std::filesystem::path(WorkFolder);
      Contents43.CacheFolder2 = std::filesystem::path(CacheFolder2);
      Contents43.NoteWidth = ContentsInfo.NoteWidth;
      Contents43.NoteHeight = ContentsInfo.NoteHeight;
      Contents43.NoteColor = platform::ColorRefToARGB(static_cast<platform::TWinColor>(ContentsInfo.NoteBColor), 255);
      std::u16string error;
      // A partly read document is never played: the open fails.
      if (!Contents43.LoadContents(&error)) throw std::runtime_error(platform::Utf16ToUtf8(error));
      NoteFileList = Contents43.NoteFileList;
      CacheNoteList = Contents43.CacheNoteList;
      break;
    }
    case 1:
    case 2:
      LoadOlderContents();
      break;
    default:
      break;
  }
  LoadBookmark();
  show();
  FillBookmarkList();
  LoadMediaFile();
  tmrWriteNo.SetEnabled(true);
}

void TfrmPlayerMain::LoadOlderContents() {
  std::u16string error;
  auto setUp = [&](auto& doc) {
    doc.WorkFolder = std::filesystem::path(WorkFolder);
    doc.NoteWidth = ContentsInfo.NoteWidth;
    doc.NoteHeight = ContentsInfo.NoteHeight;
    doc.NoteColor = platform::ColorRefToARGB(static_cast<platform::TWinColor>(ContentsInfo.NoteBColor), 255);
  };
  if (ContentsVersion == 1) {
    setUp(Contents41181);
    Contents41181.CacheFolder2 = std::filesystem::path(CacheFolder2);
    // A document that could not be read whole is never played: the loader
    // has emptied its lists and the open fails.
    if (!Contents41181.LoadContents(&error)) throw std::runtime_error(platform::Utf16ToUtf8(error));
    NoteFileList = Contents41181.NoteFileList;
    CacheNoteList = Contents41181.CacheNoteList;
    Player41181->ResetPlay();
  } else if (ContentsVersion == 2) {
    setUp(Contents411710);
    Contents411710.FirstNote = ContentsInfo.StartNote > 0 ? ContentsInfo.StartNote : 1;
    if (!Contents411710.LoadContents(&error)) throw std::runtime_error(platform::Utf16ToUtf8(error));
    NoteFileList = Contents411710.NoteFileList;
    Player411710->ResetPlay();
  }
}

void TfrmPlayerMain::PrepareNewContents() {
  DropLessonClock();
  // A thumbnail thread reads the lists and folders about to be replaced.
  StopNoteListThread();
  ClearContents();
  StopTimers();
  // The control has let go of the media file when close returns, so the
  // play folder can be replaced at once.
  if (MediaPlayer) MediaPlayer->close();
  InitTempPath();
  CreateWorkFolder();
}

void TfrmPlayerMain::ClearContents() {
  try {
    // The lists of the older formats and of 4.3 are released by their
    // loaders' clearing routines.
    NoteFileList.clear();
    CacheNoteList.clear();
    if (Player43) Player43->Close();
    Contents43.Clear();
    if (Player41181) Player41181->Close();
    Contents41181.Clear();
    if (Player411710) Player411710->Close();
    Contents411710.Clear();
    ClearBookmarkList();
  } catch (...) {
  }
}

void TfrmPlayerMain::DropContents() {
  // What a failed open leaves: nothing open, nothing to save at the next
  // close.
  StopTimers();
  DropLessonClock();
  if (MediaPlayer) MediaPlayer->close();
  ClearContents();
  ContentsVersion = 0;
  ContentsInfo = TContentsHeaderOld{};
  ContentsFile.clear();
  setWindowTitle(QStringLiteral("VeltraPlayer"));
}

void TfrmPlayerMain::UpdateCaption() {
  switch (OpenMode) {
    case 1:
      if (!ContentsInfo.Title.empty())
        setWindowTitle(QStringLiteral("VeltraPlayer - [ %1 ]").arg(QString::fromStdU16String(ContentsInfo.Title)));
      else
        setWindowTitle(
            QStringLiteral("VeltraPlayer  - [ %1 ]").arg(QString::fromStdU16String(FileNameOnly(ContentsFile))));
      break;
    case 2:
      setWindowTitle(QStringLiteral("VeltraPlayer - [ %1 ]").arg(QString::fromStdU16String(WebTitle)));
      break;
    default:
      break;
  }
}

void TfrmPlayerMain::LoadMediaFile() {
  // 1.
  pnlBuffering->hide();
  // 2.
  if (OpenMode == 1 && MediaPlayer) {
    OpenLessonMedia();
  } else if (OpenMode == 2 && MediaPlayer) {
    if (!MediaPlayer->SetURL(QString::fromStdU16String(WebMediaURL)))
      WriteTrace(u"LoadMediaFile: the media address is refused: " + WebMediaURL);
  }
  // 3.
  SetViewMode(TViewMode::vmNormal);
  // The view of the new note, also when the mode stays as it was.
  ResizeCanvasBmp();
  RepaintNoteViews();
}

void TfrmPlayerMain::ZipProgress(const platform::TZipProgress& progress) {
  switch (progress.ProgrType) {
    case platform::TZipProgressType::TotalSize2Process:
      FZipTotal = progress.FileSize;
      FZipDone = 0;
      break;
    case platform::TZipProgressType::ProgressUpdate:
      FZipDone += progress.FileSize;
      break;
    case platform::TZipProgressType::EndOfBatch:
      FZipDone = FZipTotal;
      break;
  }
  ZipTotalProgress(FZipTotal > 0 ? static_cast<int>(FZipDone * 100 / FZipTotal) : 100);
}

void TfrmPlayerMain::ZipTotalProgress(int Percent) {
  if (frmProgress && Percent != 101)
    frmProgress->SetCaption(QStringLiteral("%1 (%2%)").arg(QLang(u"Progress", 1100)).arg(Percent));
}

void TfrmPlayerMain::ShowUnsupportedMessage() {
  platform::MessageBox(this, Lang(u"Messages", 100), u"VeltraPlayer",
                       platform::MB_TOPMOST | platform::MB_ICONINFORMATION);
}

void TfrmPlayerMain::ShowOpenError(const std::string& text) {
  platform::MessageBox(this, platform::Utf8ToUtf16(text), u"VeltraPlayer", platform::MB_ICONERROR);
}

}  // namespace veltra::player
