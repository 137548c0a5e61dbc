// The import command of the board window and the calls the document import
// (board/import/) makes of the board: a document chosen by the teacher
// becomes pages at the end of the document.
#include "board/uCanvas.h"

#include "board/files/Files.h"
#include "board/spot/SpotCommands.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <filesystem>

#include "board/import/DocumentImport.h"
#include "board/import/ImportBoard.h"
#include "board/import/ImportedPages.h"
#include "board/import/PageFit.h"
#include "board/import/uImportMsg.h"
#include "board/uFloatColor.h"
#include "board/uFloatEraser.h"
#include "board/uFloatFigure.h"
#include "board/uFloatNote.h"
#include "board/uFloatPen.h"
#include "board/uFloatRec.h"
#include "board/uFloatZoom.h"
#include "board/pages/Pages.h"
#include "platform/Dialogs.h"
#include "shared/uLang.h"
#include "shared/uTrace.h"

namespace veltra {

namespace {

constexpr int kIconWarning = 48;
constexpr int kUnreadableText = 1405;
constexpr int kImportRunningText = 1413;
constexpr int kIconInformation = 64;

// The board as the import sees it.
class TCanvasImportBoard final : public IImportBoard {
 public:
  explicit TCanvasImportBoard(TfrmCanvas& board) : B(board) {}
  QWidget* Window() override { return &B; }
  QSize BoardSize() const override { return {std::max(1, B.width()), std::max(1, B.height())}; }
  int PageCount() const override { return static_cast<int>(NoteFileList.size()); }
  int CurrentPage() const override { return B.CurrNote(); }
  void KeepCurrentPage() override {
    if (B.BGScale() != 1.0) B.SetZoom(4);
    if (B.CurrNote() > 0) B.Pages().MemBmpToCache(B.CurrNote());
  }
  std::u16string AddImagePage(const std::u16string& bitmap) override { return B.AddImagePage(bitmap); }
  void ShowImportedPage(int page) override {
    B.Pages().SetCurrNote(page);
    B.Pages().LoadCurrNote();
    B.SetModified();
  }
  int Message(const std::u16string& text, int DlgType, int ButtonType) override {
    return B.DisplayMsg(text, DlgType, ButtonType);
  }

 private:
  TfrmCanvas& B;
};

// The hourglass while a route starts; back however the command ends.
struct TWaitCursor {
  TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

void TfrmCanvas::TImportDeleter::operator()(TDocumentImport* Import) const { delete Import; }

void TfrmCanvas::WireImport() {
  FDocumentImport.reset(new TDocumentImport(std::make_unique<TCanvasImportBoard>(*this)));
  Hooks.DocumentPrint = [this] { DocumentPrint(); };
}

bool TfrmCanvas::RefusedWhileImporting() {
  if (!FDocumentImport || !FDocumentImport->Running()) return false;
  DisplayMsg(Lang(u"Import", kImportRunningText), kIconInformation, 0);
  return true;
}

void TfrmCanvas::DocumentPrint() {
  if (!FDocumentImport || isDrawing() || FFiles->FileOperationRunning()) return;
  if (RefusedWhileImporting()) return;
  platform::TFileDialogOptions options;
  options.Filter = ImportFilter(LanguageID);
  options.FileName.clear();
  // The floating window steps out of the top band for the dialogs, and the
  // on-screen keyboard goes with them, however the command ends.
  struct TDialogsAside {
    TfrmCanvas& Board;
    explicit TDialogsAside(TfrmCanvas& board) : Board(board) { Board.SetFormFloat(); }
    ~TDialogsAside() {
      Board.UnSetFormFloat();
      KillProcess(u"osk.exe");
    }
  } aside(*this);

  if (AppInfo.ShowImportMsg) {
    TfrmImportMsg help(this);
    help.exec();
    AppInfo.ShowImportMsg = !help.chkShowMsg->isChecked();
  }
  const std::optional<std::u16string> file = platform::FileDialog(this, options);
  if (!file || file->empty()) return;
  for (TToolForm* ring : std::initializer_list<TToolForm*>{FloatNote.get(), FloatColor.get(), FloatPen.get(),
                                                           FloatFigure.get(), FloatEraser.get(), FloatRec.get(),
                                                           FloatZoom.get()})
    if (ring) ring->Close();

  switch (RouteOf(*file)) {
    // A picture's printout is fitted as a picture: the printer's message
    // says so for that printout alone.
    case TImportRoute::Picture: {
      bool printed = false;
      {
        TWaitCursor wait;
        printed = PrintImageFile(*file);
      }
      if (!printed) DisplayMsg(Lang(u"Import", kUnreadableText), kIconWarning, 0);
      break;
    }
    case TImportRoute::PictureByOffice:
      FDocumentImport->PrintOfficeDocument(*file, true);
      break;
    case TImportRoute::Pdf:
      // The range dialog waits for the teacher with the ordinary cursor
      // and shows the hourglass itself while it converts.
      FDocumentImport->ImportPdf(*file);
      break;
    case TImportRoute::Office:
      FDocumentImport->PrintOfficeDocument(*file, false);
      break;
  }
  FSpotCommands->CloseSpotAndWarp();
  btnFigureClick();
}

bool TfrmCanvas::PrintImageFile(const std::u16string& FileName) {
  return FDocumentImport && FDocumentImport->PrintImageFile(FileName);
}

std::u16string TfrmCanvas::AddImagePage(const std::u16string& FileName) {
  // A rendered page is large (an A4 page at 300 dots per inch is 26 MB):
  // it is read as it is, scaled once and drawn once.
  QImage source(QString::fromStdU16String(FileName));
  if (source.isNull()) {
    WriteTrace(u"AddImagePage: cannot read the page bitmap " + FileName);
    return {};
  }
  const TPagePlacement placement =
      PdfPagePlacement(source.width(), source.height(), std::max(1, width()), std::max(1, height()));
  if (placement.Page.isEmpty()) return {};
  QImage scaled =
      source.scaled(placement.Drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
  source = QImage();
  QImage page;
  if (placement.Drawn == QRect(QPoint(0, 0), placement.Page)) {
    page = std::move(scaled);
  } else {
    page = QImage(placement.Page, QImage::Format_RGB32);
    if (page.isNull()) return {};
    page.fill(QColor(128, 128, 128));
    QPainter painter(&page);
    painter.drawImage(placement.Drawn.topLeft(), scaled);
  }
  const std::u16string name = NumberedPageName(static_cast<int>(NoteFileList.size()),
                                               std::filesystem::path(FileName).extension().u16string());
  if (!AppendImportedPage(page, name)) return {};
  return name;
}

}  // namespace veltra
