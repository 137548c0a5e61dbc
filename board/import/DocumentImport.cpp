#include "board/import/DocumentImport.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QString>

#include <system_error>

#include "board/import/ImportBoard.h"
#include "board/import/ImportedPages.h"
#include "board/import/PageFit.h"
#include "board/import/VirtualPrinter.h"
#include "board/import/uImportDlg.h"
#include "board/import/uTiffImport.h"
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

}  // namespace

TImportRoute RouteOf(const std::u16string& fileName) {
  const QString ext = Upper(fs::path(fileName));
  if (ext == ".PDF") return TImportRoute::Pdf;
  if (ext == ".JPG" || ext == ".BMP" || ext == ".GIF" || ext == ".PNG" || ext == ".TIFF") return TImportRoute::Picture;
  // Windows metafiles are pictures that only the office program reads.
  if (ext == ".WMF" || ext == ".EMF") return TImportRoute::PictureByOffice;
  return TImportRoute::Office;
}

std::u16string ImportFilter(int languageId) {
  std::u16string filter =
      u"All file|*.*|MS Office PowerPoint|*.ppt; *.pptx|MS Office Word|*.DOC; *.DOCX|MS Office Excel| *.XLS; "
      u"*.XLSX|";
  filter += languageId == kKorean ? u"Acrobat File" : u"Acrobat file";
  filter += u"|*.pdf|Image file|*.bmp; *.jpg; *.gif; *.png; *.wmf; *.emf; *.tiff|txt file|*.txt|Html file|*.html; *.htm";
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

TVirtualPrinter& TDocumentImport::Printer() {
  if (!FPrinter) FPrinter = std::make_unique<TVirtualPrinter>(SpoolFolder());
  return *FPrinter;
}

void TDocumentImport::ShowWaiting() {
  if (FStopped) return;
  if (!FTiffImport) FTiffImport = std::make_unique<TfrmTiffImport>(*FBoard, SpoolFolder(), FBoard->Window());
  FTiffImport->ShowWaiting();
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
  const int before = FBoard->PageCount();
  FBoard->KeepCurrentPage();
  std::u16string first;
  dialog.OnPageBitmap = [&](const std::u16string& bitmap) {
    const std::u16string name = FBoard->AddImagePage(bitmap);
    if (name.empty()) return false;
    if (first.empty()) first = name;
    return true;
  };
  // The dialog is a working window, not a question: it is shown also while
  // a test answers the message boxes.
  const int result = dialog.exec();
  if (result != QDialog::Accepted || first.empty()) {
    RemovePagesAfter(before);
    if (dialog.Failed) FBoard->Message(dialog.FailureText, kIconWarning, 0);
    return;
  }
  if (!AppendImportRecord(first)) FBoard->Message(std::u16string(kSlotFullMessage), kIconInformation, 0);
  FBoard->ShowImportedPage(before + 1);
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
