// The board window as the document import sees it: what the import asks of
// the board, and the page a rendered PDF page becomes.
#include "board/canvas/FloatWindows.h"
#include "board/import/CanvasImportBoard.h"

#include "board/uCanvas.h"

#include "board/files/Files.h"
#include "board/import/DocumentImport.h"
#include "board/import/ImportBoard.h"
#include "board/import/ImportedPages.h"
#include "board/import/PageFit.h"
#include "board/pages/Pages.h"
#include "board/spot/SpotCommands.h"
#include "board/uFloatColor.h"
#include "board/uFloatEraser.h"
#include "board/uFloatFigure.h"
#include "board/uFloatNote.h"
#include "board/uFloatPen.h"
#include "board/uFloatRec.h"
#include "board/uFloatZoom.h"
#include "shared/uTrace.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <initializer_list>

namespace veltra {

namespace {

// Each call passes straight to the window held by reference, so the window must outlive this
// object, which the document import owns through IImportBoard.
class TCanvasImportBoard final : public IImportBoard {
 public:
  explicit TCanvasImportBoard(TfrmCanvas& board) : B(board) {}
  QWidget* Window() override { return &B; }
  // Each side is raised to at least 1, so a window 0 wide and 600 high reports 1 x 600 and page
  // fitting never gets an empty size.
  QSize BoardSize() const override { return {std::max(1, B.width()), std::max(1, B.height())}; }
  int PageCount() const override { return static_cast<int>(NoteFileList.size()); }
  int CurrentPage() const override { return B.CurrNote(); }
  void KeepCurrentPage() override {
    if (B.BGScale() != 1.0) B.SetZoom(4);
    // Pages count from 1; a current page of 0 has no picture to keep.
    if (B.CurrNote() > 0) B.Pages().MemBmpToCache(B.CurrNote());
  }
  std::u16string AddImagePage(const std::u16string& bitmap) override;
  void ShowImportedPage(int page) override {
    // LoadCurrNote takes no page number, so the current page has to be set before it runs.
    B.Pages().SetCurrNote(page);
    B.Pages().LoadCurrNote();
    B.SetModified();
  }
  int Message(const std::u16string& text, int DlgType, int ButtonType) override {
    return B.DisplayMsg(text, DlgType, ButtonType);
  }
  bool CommandAllowed() const override { return !isDrawing() && !B.Files().FileOperationRunning(); }
  void SetDialogsAside(bool aside) override {
    if (aside)
      B.SetFormFloat();
    else
      B.UnSetFormFloat();
  }
  void CloseToolWindows() override {
    // A tool window that does not exist is a null pointer here and is passed over.
    for (TToolForm* ring :
         std::initializer_list<TToolForm*>{B.Floats().FloatNote.get(), B.Floats().FloatColor.get(), B.Floats().FloatPen.get(),
                                           B.Floats().FloatFigure.get(), B.Floats().FloatEraser.get(), B.Floats().FloatRec.get(),
                                           B.Floats().FloatZoom.get()})
      if (ring) ring->Close();
  }
  void CommandDone() override {
    B.SpotCommands().CloseSpotAndWarp();
    B.btnFigureClick();
  }

 private:
  TfrmCanvas& B;
};

// The page lists change only in the last step, AppendImportedPage, so every earlier return leaves
// the document as it was and gives an empty name.
std::u16string TCanvasImportBoard::AddImagePage(const std::u16string& FileName) {
  // A rendered page is large (an A4 page at 300 dots per inch is 26 MB):
  // it is read as it is, scaled once and drawn once.
  QImage source(QString::fromStdU16String(FileName));
  if (source.isNull()) {
    WriteTrace(u"AddImagePage: cannot read the page bitmap " + FileName);
    return {};
  }
  const TPagePlacement placement =
      PdfPagePlacement(source.width(), source.height(), std::max(1, B.width()), std::max(1, B.height()));
  if (placement.Page.isEmpty()) return {};
  // The placement has already settled the drawn size, so the aspect ratio is not worked out a
  // second time. RGB32 is also the format AppendImportedPage keeps without converting.
  QImage scaled = source.scaled(placement.Drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB32);
  // The full-size picture is released before the page image is allocated, which keeps the two from
  // being in memory together.
  source = QImage();
  QImage page;
  // A picture that covers the whole page is used as the page itself; otherwise it is drawn onto a
  // grey page that shows around it.
  if (placement.Drawn == QRect(QPoint(0, 0), placement.Page)) {
    page = std::move(scaled);
  } else {
    page = QImage(placement.Page, QImage::Format_RGB32);
    if (page.isNull()) return {};
    page.fill(QColor(128, 128, 128));
    // The painter ends with this block, so drawing is complete before the page is saved.
    QPainter painter(&page);
    painter.drawImage(placement.Drawn.topLeft(), scaled);
  }
  // The number comes from the page count before the append: with 5 pages listed, 5 is passed.
  const std::u16string name = NumberedPageName(static_cast<int>(NoteFileList.size()),
                                               std::filesystem::path(FileName).extension().u16string());
  if (!AppendImportedPage(page, name)) return {};
  return name;
}

}  // namespace

std::unique_ptr<IImportBoard> MakeCanvasImportBoard(TfrmCanvas& board) {
  return std::make_unique<TCanvasImportBoard>(board);
}

// Without an import object the answer is false; otherwise the import itself tells the user when it
// refuses.
bool TfrmCanvas::RefusedWhileImporting() {
  return FDocumentImport && FDocumentImport->RefusedWhileImporting();
}

}  // namespace veltra
