#include "board/import/DocumentImport.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QString>

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

#include "board/import/ImportBoard.h"
#include "board/import/ImportedPages.h"
#include "board/import/PageFit.h"
#include "board/import/VirtualPrinter.h"
#include "board/import/uImportDlg.h"
#include "board/import/uImportMsg.h"
#include "board/import/uTiffImport.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/FreeBitmap.h"
#include "platform/Ghostscript.h"
#include "shared/uEvent_43.h"
#include "shared/uLang.h"
#include "shared/uTrace.h"
#include "shared/uTypes.h"

namespace veltra {

namespace fs = std::filesystem;

namespace {

constexpr int kKorean = 1042;
constexpr char kSpoolName[] = "$tmp_VeltraPrint";
constexpr int kNoOfficeText = 1404;
constexpr int kUnreadableText = 1405;
constexpr int kNoGhostscriptText = 1406;
constexpr int kIconInformation = 64;
constexpr int kIconWarning = 48;
constexpr int kIconQuestion = 32;
constexpr int kButtonsYesNo = 4;
constexpr int kAnswerYes = 6;
constexpr int kStoppedKeepText = 1409;
constexpr int kDiskFullKeepText = 1410;
constexpr int kNoRoomText = 1411;
constexpr int kLargePageText = 1412;
constexpr int kImportRunningText = 1413;
constexpr int kTooLargeLeftOutText = 1415;
constexpr int kTooLargePagesLeftOutText = 1416;
constexpr int kTooLargeNothingText = 1417;

// A page size in inches as a message shows it: whole inches as they are,
// a size past every sheet of paper still short.
QString Inches(double inches) { return QString::number(inches, 'g', 6); }

// The 1-based number of the listed page (the document's last page when it
// is not listed).
int PageNumberOf(const std::u16string& name) {
  const auto it = std::find(NoteFileList.begin(), NoteFileList.end(), name);
  return static_cast<int>(it - NoteFileList.begin()) + (it == NoteFileList.end() ? 0 : 1);
}

QString Upper(const fs::path& file) { return QString::fromStdU16String(file.extension().u16string()).toUpper(); }

// Pictures one after the other from a file: the pages of a TIFF, or the
// one picture Qt's readers make of any other file.
class TPictureSource {
 public:
  explicit TPictureSource(const fs::path& file) {
    if (FTiff.Open(file)) {
      FCount = FTiff.GetPageCount();
      FIsTiff = true;
    } else {
      FReader.setFileName(QString::fromStdU16String(file.u16string()));
      FReader.setAutoTransform(true);
      FCount = FReader.canRead() ? 1 : 0;
    }
  }
  [[nodiscard]] int Count() const { return FCount; }
  [[nodiscard]] QImage Picture(int index) {
    if (!FIsTiff) return index == 0 ? FReader.read() : QImage();
    platform::TFreeWinBitmap page;
    if (!FTiff.LockPage(index, page)) return {};
    return page.ToImage();
  }

 private:
  platform::TFreeMultiBitmap FTiff;
  QImageReader FReader;
  bool FIsTiff = false;
  int FCount = 0;
};

// The hourglass while a route starts; back however the command ends.
struct TWaitCursor {
  TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

TImportRoute RouteOf(const std::u16string& fileName) {
  const QString ext = Upper(fs::path(fileName));
  if (ext == ".PDF") return TImportRoute::Pdf;
  // Both spellings of JPEG and TIFF name the same pictures: each page of a
  // TIFF becomes a page of its own, fitted as a picture.
  if (ext == ".JPG" || ext == ".JPEG" || ext == ".BMP" || ext == ".GIF" || ext == ".PNG" || ext == ".TIF" ||
      ext == ".TIFF")
    return TImportRoute::Picture;
  // Windows metafiles are pictures that only the office program reads.
  if (ext == ".WMF" || ext == ".EMF") return TImportRoute::PictureByOffice;
  return TImportRoute::Office;
}

std::u16string ImportFilter(int languageId) {
  std::u16string filter =
      u"All file|*.*|MS Office PowerPoint|*.ppt; *.pptx|MS Office Word|*.DOC; *.DOCX|MS Office Excel| *.XLS; "
      u"*.XLSX|";
  filter += languageId == kKorean ? u"Acrobat File" : u"Acrobat file";
  filter += u"|*.pdf|Image file|*.bmp; *.jpg; *.jpeg; *.gif; *.png; *.wmf; *.emf; *.tif; *.tiff|txt file|*.txt|Html file|*.html; *.htm";
  if (languageId == kKorean) filter += u"|HWP file|*.hwp";
  return filter;
}

TDocumentImport::TDocumentImport(std::unique_ptr<IImportBoard> board) : FBoard(std::move(board)) {}

TDocumentImport::~TDocumentImport() { Stop(); }

void TDocumentImport::Stop() {
  if (FStopped) return;
  FStopped = true;
  if (FTiffImport) FTiffImport->ShutDown();
  if (FPrinter) FPrinter->Stop();
}

const fs::path& TDocumentImport::SpoolFolder() {
  if (!FSpoolTried && !TempPath.empty()) {
    FSpoolTried = true;
    // Whatever an earlier run left there was never imported and goes.
    if (platform::RecreateFolderIn(fs::path(TempPath), kSpoolName)) FSpool = fs::path(TempPath) / kSpoolName;
  }
  return FSpool;
}

bool TDocumentImport::Running() const {
  return FRunning || (FTiffImport && FTiffImport->Importing());
}

TVirtualPrinter& TDocumentImport::Printer() {
  if (!FPrinter) FPrinter = std::make_unique<TVirtualPrinter>(SpoolFolder());
  return *FPrinter;
}

void TDocumentImport::ShowWaiting() {
  if (FStopped) return;
  if (!FTiffImport) FTiffImport = std::make_unique<TfrmTiffImport>(*FBoard, SpoolFolder(), FBoard->Window());
  FTiffImport->ShowWaiting();
}

bool TDocumentImport::RefusedWhileImporting() {
  if (!Running()) return false;
  Say(kImportRunningText);
  return true;
}

void TDocumentImport::DocumentPrint() {
  if (!FBoard->CommandAllowed()) return;
  if (RefusedWhileImporting()) return;
  platform::TFileDialogOptions options;
  options.Filter = ImportFilter(LanguageID);
  options.FileName.clear();
  // The floating window steps out of the top band for the dialogs, and the
  // on-screen keyboard goes with them, however the command ends.
  struct TDialogsAside {
    IImportBoard& Board;
    explicit TDialogsAside(IImportBoard& board) : Board(board) { Board.SetDialogsAside(true); }
    ~TDialogsAside() {
      Board.SetDialogsAside(false);
      KillProcess(u"osk.exe");
    }
    TDialogsAside(const TDialogsAside&) = delete;
    TDialogsAside& operator=(const TDialogsAside&) = delete;
  } aside(*FBoard);

  if (AppInfo.ShowImportMsg) {
    TfrmImportMsg help(FBoard->Window());
    help.exec();
    AppInfo.ShowImportMsg = !help.chkShowMsg->isChecked();
  }
  const std::optional<std::u16string> file = platform::FileDialog(FBoard->Window(), options);
  if (!file || file->empty()) return;
  FBoard->CloseToolWindows();

  switch (RouteOf(*file)) {
    // A picture's printout is fitted as a picture: the printer's message
    // says so for that printout alone.
    case TImportRoute::Picture: {
      bool printed = false;
      {
        TWaitCursor wait;
        printed = PrintImageFile(*file);
      }
      if (!printed) Say(kUnreadableText);
      break;
    }
    case TImportRoute::PictureByOffice:
      PrintOfficeDocument(*file, true);
      break;
    case TImportRoute::Pdf:
      // The range dialog waits for the teacher with the ordinary cursor
      // and shows the hourglass itself while it converts.
      ImportPdf(*file);
      break;
    case TImportRoute::Office:
      PrintOfficeDocument(*file, false);
      break;
  }
  FBoard->CommandDone();
}

void TDocumentImport::Say(int importTextKey) {
  FBoard->Message(Lang(u"Import", importTextKey), importTextKey == kUnreadableText ? kIconWarning : kIconInformation,
                  0);
}

void TDocumentImport::ImportPdf(const std::u16string& fileName) {
  if (!platform::GhostscriptAvailable()) {
    Say(kNoGhostscriptText);
    return;
  }
  TfrmImportDlg dialog(FBoard->Window());
  dialog.ImportType = TImportType::itPDF;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const bool counted = dialog.GetPageCount(fileName);
  QGuiApplication::restoreOverrideCursor();
  if (!counted) {
    Say(kUnreadableText);
    return;
  }
  FBoard->KeepCurrentPage();
  // The pages this import made: the only ones it ever takes back.
  std::vector<std::u16string> added;
  dialog.BoardSize = FBoard->BoardSize();
  dialog.OnPageBitmap = [&](const std::u16string& bitmap) {
    const std::u16string name = FBoard->AddImagePage(bitmap);
    if (name.empty()) return false;
    added.push_back(name);
    return true;
  };
  // The dialog is a working window, not a question: it is shown also while
  // a test answers the message boxes.
  FRunning = true;
  const int result = dialog.exec();
  FRunning = false;
  if (dialog.Failed) {
    RemoveImportedPages(added);
    FBoard->Message(dialog.FailureText, kIconWarning, 0);
    return;
  }
  if (dialog.Cancelled || dialog.DiskFull) {
    if (added.empty()) {
      if (dialog.DiskFull) Say(kNoRoomText);
      return;
    }
    // Stopped halfway: the teacher says whether the pages so far stay.
    const QString question =
        QString::fromStdU16String(Lang(u"Import", dialog.DiskFull ? kDiskFullKeepText : kStoppedKeepText))
            .arg(static_cast<int>(added.size()))
            .arg(dialog.RangePages);
    if (FBoard->Message(question.toStdU16String(), kIconQuestion, kButtonsYesNo) != kAnswerYes) {
      // The board still shows the page it showed.
      RemoveImportedPages(added);
      return;
    }
  } else if (result != QDialog::Accepted || added.empty()) {
    RemoveImportedPages(added);
    if (result == QDialog::Accepted && dialog.TooLargePage > 0) {
      const QString note = QString::fromStdU16String(Lang(u"Import", kTooLargeNothingText))
                               .arg(dialog.TooLargePage)
                               .arg(Inches(dialog.TooLargeWidthInches), Inches(dialog.TooLargeHeightInches));
      FBoard->Message(note.toStdU16String(), kIconWarning, 0);
    }
    return;
  }
  if (!AppendImportRecord(added.front()))
    FBoard->Message(std::u16string(kSlotFullMessage), kIconInformation, 0);
  FBoard->ShowImportedPage(PageNumberOf(added.front()));
  if (dialog.LargePage > 0) {
    const QString note = QString::fromStdU16String(Lang(u"Import", kLargePageText))
                             .arg(dialog.LargePage)
                             .arg(dialog.LargeWidthInches, 0, 'f', 0)
                             .arg(dialog.LargeHeightInches, 0, 'f', 0)
                             .arg(dialog.LargeDpi);
    FBoard->Message(note.toStdU16String(), kIconInformation, 0);
  }
  if (dialog.TooLargePage > 0) {
    const QString note =
        dialog.TooLargePages == 1
            ? QString::fromStdU16String(Lang(u"Import", kTooLargeLeftOutText))
                  .arg(dialog.TooLargePage)
                  .arg(Inches(dialog.TooLargeWidthInches), Inches(dialog.TooLargeHeightInches))
            : QString::fromStdU16String(Lang(u"Import", kTooLargePagesLeftOutText))
                  .arg(dialog.TooLargePages)
                  .arg(dialog.TooLargePage)
                  .arg(Inches(dialog.TooLargeWidthInches), Inches(dialog.TooLargeHeightInches));
    FBoard->Message(note.toStdU16String(), kIconWarning, 0);
  }
}

bool TDocumentImport::PrintImageFile(const std::u16string& fileName) {
  const fs::path spool = SpoolFolder();
  if (spool.empty()) return false;
  TPictureSource source{fs::path(fileName)};
  if (source.Count() <= 0) return false;
  const fs::path pdf = spool / ("picture-" + std::to_string(++FPictureNumber) + ".pdf");
  bool drawn = false;
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdU16String(pdf.u16string()));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    QPainter painter;
    for (int i = 0; i < source.Count(); ++i) {
      QImage picture = source.Picture(i);
      if (picture.isNull()) {
        drawn = false;
        break;
      }
      // Each sheet turns with its picture.
      printer.setPageOrientation(picture.width() < picture.height() ? QPageLayout::Portrait : QPageLayout::Landscape);
      if (i == 0) {
        if (!painter.begin(&printer)) break;
      } else if (!printer.newPage()) {
        drawn = false;
        break;
      }
      const QRect sheet = printer.pageLayout().fullRectPixels(printer.resolution());
      painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
      painter.drawImage(PrintedPictureRect(picture.width(), picture.height(), sheet.width(), sheet.height()), picture);
      drawn = true;
    }
    if (painter.isActive()) painter.end();
  }
  std::error_code ec;
  if (!drawn || !fs::is_regular_file(pdf, ec) || fs::file_size(pdf, ec) == 0) {
    fs::remove(pdf, ec);
    WriteTrace(u"Import: cannot print the picture " + fileName);
    return false;
  }
  TPrintJob job;
  job.Kind = TPrintJob::TKind::Pdf;
  job.Source = pdf;
  job.DeleteSource = true;
  job.Picture = true;
  Printer().Submit(std::move(job));
  return true;
}

bool TDocumentImport::PrintOfficeDocument(const std::u16string& fileName, bool picture) {
  if (!TVirtualPrinter::OfficeAvailable()) {
    Say(kNoOfficeText);
    return false;
  }
  if (SpoolFolder().empty()) {
    Say(kUnreadableText);
    return false;
  }
  TPrintJob job;
  job.Kind = TPrintJob::TKind::Office;
  job.Source = fs::path(fileName);
  job.Picture = picture;
  Printer().Submit(std::move(job));
  return true;
}

}  // namespace veltra
