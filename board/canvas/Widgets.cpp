// The widgets of the board window: the page area and the two tool bars with
// their buttons; then the owners are wired to them.
#include "board/uCanvas.h"

#include "board/layout/Layout.h"
#include "board/erasers/Erasers.h"
#include "board/multiuser/MultiUser.h"
#include "board/pictures/Pictures.h"
#include "board/selection/Selection.h"
#include "board/undo/Undo.h"
#include "board/tools/Tools.h"
#include "board/zoom/Zoom.h"

#include "board/canvas/FormWidgets.h"
#include "board/canvas/PaintBox.h"
#include "board/import/CanvasImportBoard.h"
#include "board/import/DocumentImport.h"
#include "board/import/ImportBoard.h"
#include "board/menus/BoardMenus.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>

namespace veltra {

namespace {

// The bars' design sizes; a bar spans the screen it stands on.
constexpr int kHorizontalBarHeight = 45;
constexpr int kVerticalBarWidth = 49;
constexpr int kBarLength = 4096;

}  // namespace

void TfrmCanvas::CreateWidgets() {
  TFormWidgets& W = Widgets();
  // The tool bar's hints show also while a strip, the floating disc or
  // another program holds the activation, and without a window manager,
  // where the board is not made the active window at all.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  W.ScrollBox1 = new QScrollArea(this);
  W.ScrollBox1->setObjectName("ScrollBox1");
  W.ScrollBox1->setFrameShape(QFrame::NoFrame);
  W.ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  W.pb = new TPaintBox;
  W.pb->setObjectName("pb");
  // The page hears the pointer passing over it too: that closes the open
  // rings of the floating menu and moves the trackers' cursors.
  W.pb->setMouseTracking(true);
  W.ScrollBox1->setWidgetResizable(false);
  W.ScrollBox1->setWidget(W.pb);
  layout->addWidget(W.ScrollBox1, 1);

  // The tool bars lie over the page, placed by the tool position; the page
  // keeps the whole window.
  W.pnlHorizontal = new QWidget(this);
  W.pnlHorizontal->setObjectName("pnlHorizontal");
  W.pnlHorizontal->resize(kBarLength, kHorizontalBarHeight);
  W.Image2 = new QLabel(W.pnlHorizontal);  // the bar's background picture
  W.Image2->setScaledContents(true);
  W.Image2->setGeometry(0, 0, kBarLength, kHorizontalBarHeight);
  W.img1 = new QLabel(W.pnlHorizontal);
  W.img1->setObjectName("img1");
  W.img1->setGeometry(0, 0, 96, kHorizontalBarHeight);

  W.pnlVertical = new QWidget(this);
  W.pnlVertical->setObjectName("pnlVertical");
  W.pnlVertical->resize(kVerticalBarWidth, kBarLength);
  W.Image1 = new QLabel(W.pnlVertical);
  W.Image1->setScaledContents(true);
  W.Image1->setGeometry(0, 0, kVerticalBarWidth, kBarLength);
  W.img2 = new QLabel(W.pnlVertical);
  W.img2->setObjectName("img2");
  W.img2->setGeometry(0, 0, kVerticalBarWidth, 70);
  for (auto& image : W.BarImages) {
    image = new QLabel(W.pnlHorizontal);
    image->hide();
  }
  W.pnlHorizontal->hide();
  W.pnlVertical->hide();

  CreateToolButtons();
  FMenus->CreateMenus();
  FZoom->WireZoom();
  FSelection->WireSelection();
  FErasers->WireErasers();
  FUndo->WireUndo();
  FPictures->WireGallery();
  FDocumentImport = std::make_unique<TDocumentImport>(MakeCanvasImportBoard(*this));
  Hooks.DocumentPrint = [this] { FDocumentImport->DocumentPrint(); };
  FMenus->WireMainMenu();
  // The zoom buttons work once the zoom is there to run them.
  for (TPngImageButton* b : {W.btnZoom, W.btnZoomLR, W.btnZoomUp, W.btnZoomUpLR})
    b->setEnabled(bool(Hooks.btnZoomClick));
  FTools->WireToolBar();
  WireInput();
  FLayout->WireLayout();
}

void TfrmCanvas::CreateToolButtons() {
  TFormWidgets& W = Widgets();
  auto pair = [&](TPngImageButton*& horizontal, TPngImageButton*& vertical, const char* name) {
    horizontal = new TPngImageButton(W.pnlHorizontal);
    horizontal->setObjectName(QString::fromLatin1(name));
    vertical = new TPngImageButton(W.pnlVertical);
    vertical->setObjectName(QString::fromLatin1(name) + "LR");
  };
  pair(W.btnPaper, W.btnPaperLR, "btnPaper");
  pair(W.btnPrev, W.btnPrevLR, "btnPrev");
  pair(W.btnNext, W.btnNextLR, "btnNext");
  pair(W.btnPaperList, W.btnPaperListLR, "btnPaperList");
  pair(W.btnColor, W.btnColorLR, "btnColor");
  pair(W.btnWidth, W.btnWidthLR, "btnWidth");
  pair(W.btnPenTrans, W.btnPenTransLR, "btnPenTrans");
  pair(W.btnFigure, W.btnFigureLR, "btnFigure");
  pair(W.btnEraser, W.btnEraserLR, "btnEraser");
  pair(W.btnSelect, W.btnSelectLR, "btnSelect");
  pair(W.btnZoom, W.btnZoomLR, "btnZoom");
  pair(W.btnSwapMode, W.btnSwapModeLR, "btnSwapMode");
  pair(W.btnUndo, W.btnUndoLR, "btnUndo");
  pair(W.btnRedo, W.btnRedoLR, "btnRedo");
  pair(W.btnRec, W.btnRecLR, "btnRec");
  pair(W.btnStop, W.btnStopLR, "btnStop");
  pair(W.btnViewVideo, W.btnViewVideoLR, "btnViewVideo");
  pair(W.btnNoteUp, W.btnNoteUpLR, "btnNoteUp");
  pair(W.btnSwapModeUp, W.btnSwapModeUpLR, "btnSwapModeUp");
  pair(W.btnColorUp, W.btnColorUpLR, "btnColorUp");
  pair(W.btnPenWidthUp, W.btnPenWidthUpLR, "btnPenWidthUp");
  pair(W.btnFigureUp, W.btnFigureUpLR, "btnFigureUp");
  pair(W.btnEraserUp, W.btnEraserUpLR, "btnEraserUp");
  pair(W.btnSelUp, W.btnSelUpLR, "btnSelUp");
  pair(W.btnZoomUp, W.btnZoomUpLR, "btnZoomUp");
  W.btnViewVideo->hide();
  W.btnViewVideoLR->hide();
  FMultiUser->CreateUserPanelButtons();
  FTools->CreateToolBarButtons();
}

}  // namespace veltra
