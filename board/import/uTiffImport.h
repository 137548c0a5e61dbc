// TfrmTiffImport: the window a printed document arrives in. It waits while
// the printer works, previews the first page of the printed TIFF, lets the
// teacher turn every page by 90 degrees, and on "Import" appends each page
// to the document, fitted to the board, one page per turn of the event loop
// so that the board stays usable (the board refuses meanwhile whatever would
// change its pages). Cancel stops the import at the next page and asks
// whether the pages so far stay; the free disk is checked before each page.
// A long document arrives as several TIFF files, one per batch of pages,
// imported in turn as one document. Documents that arrive while one is
// shown or imported wait their turn.
#pragma once

#include <QImage>
#include <QWidget>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/import/PageFit.h"
#include "platform/Messages.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace veltra::platform {
class TFreeMultiBitmap;
class TFreeWinBitmap;
}  // namespace veltra::platform

namespace veltra {

class IImportBoard;
struct TEventMaster;

// dwData of the path message when the TIFF is a picture the board printed.
constexpr std::uint64_t kPrintedPictureData = 1;
// To "TfrmTiffImport" before the path message of a document printed only in
// part: WParam the pages printed, LParam the pages of the document.
constexpr std::uint32_t WM_PRINT_SHORT = platform::WM_USER + 1102;

// The preview: the picture scaled to fit, centred on grey.
class TTiffPreview : public QWidget {
 public:
  explicit TTiffPreview(QWidget* parent) : QWidget(parent) {}
  void SetPicture(const QImage& picture);
  [[nodiscard]] const QImage& Picture() const { return FPicture; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage FPicture;
};

class TfrmTiffImport : public QWidget, public platform::TMessageWindow {
 public:
  // spoolFolder: the printer's folder; only TIFF files in it are deleted
  // after their import.
  TfrmTiffImport(IImportBoard& board, std::filesystem::path spoolFolder, QWidget* owner);
  ~TfrmTiffImport() override;

  void FormCreate();
  // The waiting look, shown and in front, unless a document is shown or
  // imported (the next one then waits its turn).
  void ShowWaiting();
  void WMCopyData(platform::TMessage& message);
  void WMPrintFailed(platform::TMessage& message);
  void WMPrintShort(platform::TMessage& message);
  void chkRotateClick();
  void btnImportClick();
  void btnCancelClick();
  // The page bitmap of a TIFF page for a board of Width x Height: white,
  // with the page drawn where PrintedPagePlacement puts it.
  [[nodiscard]] static QImage FitImportedPage(const QImage& Image, int Width, int Height, bool Picture);
  void CloseTiff();
  // No more work: messages and queued steps are ignored from now on.
  void ShutDown() { FShutDown = true; }

  // True while a document is shown, waits or is being imported.
  [[nodiscard]] bool Busy() const;
  [[nodiscard]] bool Importing() const { return FImporting; }

  // The document's first TIFF file, and all of them in page order.
  std::u16string TiffName;
  std::vector<std::u16string> TiffParts;
  std::unique_ptr<platform::TFreeMultiBitmap> FMultiBitmap;
  std::unique_ptr<platform::TFreeWinBitmap> FPage;

  QLabel* lblInfo;
  QLabel* lblPageInfo;
  QWidget* Panel1;
  TTiffPreview* Image321;
  QProgressBar* Animate1;
  QCheckBox* chkRotate;
  QPushButton* btnImport;
  QPushButton* btnCancel;
  QProgressBar* ProgressBar1;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // A document that arrived: a printed TIFF, or the reason a job failed.
  struct TArrival {
    std::vector<std::u16string> Parts;
    bool Picture = false;
    int FailureKey = 0;
    // Printed only in part: the pages printed and those of the document.
    int PrintedPages = 0, DocumentPages = 0;
  };
  enum class TEnd { Done, Failed, Cancelled, DiskFull };
  void Take(const TArrival& arrival);
  void LoadTiff(const TArrival& arrival);
  void ShowFailure(int key);
  void ImportStep();
  // Opens TIFF part `part` for reading; false when it cannot be read.
  bool OpenPart(std::size_t part);
  void FinishImport(TEnd end);
  // The document's file goes when it lies in the spool folder; the window
  // hides and the next document, if any, comes in.
  void Done();
  void DeleteTiff();
  void SetWaitingLook();

  IImportBoard& FBoard;
  std::filesystem::path FSpool;
  std::deque<TArrival> FQueue;
  bool FPicture = false;
  bool FImporting = false;
  bool FShowing = false;  // a document (or a failure) is shown
  bool FShutDown = false;
  QImage FPreview;
  int FCount = 0;
  int FPageIndex = 0;
  std::size_t FPart = 0;
  int FPartPage = 0;
  bool FCancelRequested = false;
  int FShortPrinted = 0, FShortTotal = 0;  // the printer's last WM_PRINT_SHORT
  // The pages this import made, the only ones it may take back.
  std::vector<std::u16string> FAddedNames;
  TEventMaster* FRecord = nullptr;  // the import's page-change record
};

}  // namespace veltra
