// The widgets of the board window: the page area, the two tool bars with
// their buttons, and the board's menus.
#include "board/uCanvas.h"

#include "board/layout/Layout.h"
#include "board/erasers/Erasers.h"
#include "board/multiuser/MultiUser.h"
#include "board/pictures/Pictures.h"
#include "board/selection/Selection.h"
#include "board/undo/Undo.h"
#include "board/tools/Tools.h"
#include "board/zoom/Zoom.h"

#include "board/canvas/PaintBox.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>

namespace veltra {

namespace {

struct LanguageItem {
  const char* name;
  int id;
};

// The language items of the board's menu, with the language id each stores.
constexpr LanguageItem kLanguageItems[] = {
    {"mnuKOR", 1042}, {"mnuENU", 1033}, {"mnuJPN", 1041}, {"mnuFRA", 1036}, {"mnuDEU", 1031}, {"mnuITA", 1040},
    {"mnuPTB", 1046}, {"mnuCHI", 2052}, {"mnuESN", 3082}, {"mnuRUS", 1049}, {"mnuDAN", 1030}, {"mnuIND", 1057},
    {"mnuBGR", 1026}, {"mnuPLK", 1045}, {"mnuFAR", 1065}, {"mnuLTH", 1063}, {"mnuMNN", 1104}, {"mnuVIT", 1066},
    {"mnuCHT", 1028}, {"mnuSVE", 1053}, {"mnuNON", 2068}, {"mnuFIN", 1035}, {"mnuCSY", 1029}, {"mnuARA", 1025},
    {"mnuROM", 1048}, {"mnuNLD", 1043}};

// The bars' design sizes; a bar spans the screen it stands on.
constexpr int kHorizontalBarHeight = 45;
constexpr int kVerticalBarWidth = 49;
constexpr int kBarLength = 4096;

QAction* Item(QMenu* menu, const char* name) {
  QAction* a = menu->addAction(QString());
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

}  // namespace

void TfrmCanvas::CreateWidgets() {
  // The tool bar's hints show also while a strip, the floating disc or
  // another program holds the activation, and without a window manager,
  // where the board is not made the active window at all.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  pb = new TPaintBox;
  pb->setObjectName("pb");
  // The page hears the pointer passing over it too: that closes the open
  // rings of the floating menu and moves the trackers' cursors.
  pb->setMouseTracking(true);
  ScrollBox1->setWidgetResizable(false);
  ScrollBox1->setWidget(pb);
  layout->addWidget(ScrollBox1, 1);

  // The tool bars lie over the page, placed by the tool position; the page
  // keeps the whole window.
  pnlHorizontal = new QWidget(this);
  pnlHorizontal->setObjectName("pnlHorizontal");
  pnlHorizontal->resize(kBarLength, kHorizontalBarHeight);
  Image2 = new QLabel(pnlHorizontal);  // the bar's background picture
  Image2->setScaledContents(true);
  Image2->setGeometry(0, 0, kBarLength, kHorizontalBarHeight);
  img1 = new QLabel(pnlHorizontal);
  img1->setGeometry(0, 0, 96, kHorizontalBarHeight);

  pnlVertical = new QWidget(this);
  pnlVertical->setObjectName("pnlVertical");
  pnlVertical->resize(kVerticalBarWidth, kBarLength);
  Image1 = new QLabel(pnlVertical);
  Image1->setScaledContents(true);
  Image1->setGeometry(0, 0, kVerticalBarWidth, kBarLength);
  img2 = new QLabel(pnlVertical);
  img2->setGeometry(0, 0, kVerticalBarWidth, 70);
  for (auto& image : BarImages) {
    image = new QLabel(pnlHorizontal);
    image->hide();
  }
  pnlHorizontal->hide();
  pnlVertical->hide();

  CreateToolButtons();
  CreateMenus();
  FZoom->WireZoom();
  FSelection->WireSelection();
  FErasers->WireErasers();
  FUndo->WireUndo();
  FPictures->WireGallery();
  WireImport();
  WireMainMenu();
  FTools->WireToolBar();
  WireInput();
  FLayout->WireLayout();
}

void TfrmCanvas::CreateToolButtons() {
  auto pair = [&](TPngImageButton*& horizontal, TPngImageButton*& vertical, const char* name) {
    horizontal = new TPngImageButton(pnlHorizontal);
    horizontal->setObjectName(QString::fromLatin1(name));
    vertical = new TPngImageButton(pnlVertical);
    vertical->setObjectName(QString::fromLatin1(name) + "LR");
  };
  pair(btnPaper, btnPaperLR, "btnPaper");
  pair(btnPrev, btnPrevLR, "btnPrev");
  pair(btnNext, btnNextLR, "btnNext");
  pair(btnPaperList, btnPaperListLR, "btnPaperList");
  pair(btnColor, btnColorLR, "btnColor");
  pair(btnWidth, btnWidthLR, "btnWidth");
  pair(btnPenTrans, btnPenTransLR, "btnPenTrans");
  pair(btnFigure, btnFigureLR, "btnFigure");
  pair(btnEraser, btnEraserLR, "btnEraser");
  pair(btnSelect, btnSelectLR, "btnSelect");
  pair(btnZoom, btnZoomLR, "btnZoom");
  pair(btnSwapMode, btnSwapModeLR, "btnSwapMode");
  pair(btnUndo, btnUndoLR, "btnUndo");
  pair(btnRedo, btnRedoLR, "btnRedo");
  pair(btnRec, btnRecLR, "btnRec");
  pair(btnStop, btnStopLR, "btnStop");
  pair(btnViewVideo, btnViewVideoLR, "btnViewVideo");
  pair(btnNoteUp, btnNoteUpLR, "btnNoteUp");
  pair(btnSwapModeUp, btnSwapModeUpLR, "btnSwapModeUp");
  pair(btnColorUp, btnColorUpLR, "btnColorUp");
  pair(btnPenWidthUp, btnPenWidthUpLR, "btnPenWidthUp");
  pair(btnFigureUp, btnFigureUpLR, "btnFigureUp");
  pair(btnEraserUp, btnEraserUpLR, "btnEraserUp");
  pair(btnSelUp, btnSelUpLR, "btnSelUp");
  pair(btnZoomUp, btnZoomUpLR, "btnZoomUp");
  btnViewVideo->hide();
  btnViewVideoLR->hide();
  FMultiUser->CreateUserPanelButtons();
  FTools->CreateToolBarButtons();
}

void TfrmCanvas::CreateMenus() {
  mnuMain = new QMenu(this);
  mnuNew = Item(mnuMain, "mnuNew");
  mnuOpen = Item(mnuMain, "mnuOpen");
  mnuSave = Item(mnuMain, "mnuSave");
  mnuSaveas = Item(mnuMain, "mnuSaveas");
  mnuSaveNote = Item(mnuMain, "mnuSaveNote");
  mnuPrintNote = Item(mnuMain, "mnuPrintNote");
  QMenu* tools = mnuMain->addMenu(QString());
  mnuTools = tools->menuAction();
  mnuSpotlight = Item(tools, "mnuSpotlight");
  mnuVk = Item(tools, "mnuVk");
  mnuWarpScreen = Item(tools, "mnuWarpScreen");
  QMenu* position = mnuMain->addMenu(QString());
  mnuPosition = position->menuAction();
  mnuLeft = Item(position, "mnuLeft");
  mnuRight = Item(position, "mnuRight");
  mnuTop = Item(position, "mnuTop");
  mnuBottom = Item(position, "mnuBottom");
  mnuFloating = Item(position, "mnuFloating");
  mnuSwapMode = Item(mnuMain, "mnuSwapMode");
  QMenu* multi = mnuMain->addMenu(QString());
  mnuMultiUser = multi->menuAction();
  mnuMultiUser2 = Item(multi, "mnuMultiUser2");
  mnuMultiUser3 = Item(multi, "mnuMultiUser3");
  mnuMultiUser4 = Item(multi, "mnuMultiUser4");
  QMenu* language = mnuMain->addMenu(QString());
  mnuLanguage = language->menuAction();
  for (const auto& item : kLanguageItems) {
    QAction* a = Item(language, item.name);
    a->setCheckable(true);
    a->setData(item.id);
    connect(a, &QAction::triggered, this, [this, a] { mnuKORClick(a); });
    LanguageItems.push_back(a);
  }
  mnuGesture = Item(mnuMain, "mnuGesture");
  mnuGesture->setCheckable(true);
  mnuConfig = Item(mnuMain, "mnuConfig");
  N6 = mnuMain->addSeparator();
  mnuSendFile = Item(mnuMain, "mnuSendFile");
  N8 = mnuMain->addSeparator();
  mnuClose = Item(mnuMain, "mnuClose");
  connect(mnuClose, &QAction::triggered, this, [this] { mnuCloseClick(); });

  mnuPopup = new QMenu(this);
  mnuCut = Item(mnuPopup, "mnuCut");
  mnuCopy = Item(mnuPopup, "mnuCopy");
  mnuPaste = Item(mnuPopup, "mnuPaste");
  mnuPopup->addSeparator();
  mnuDelete = Item(mnuPopup, "mnuDelete");
  mnuPopup->addSeparator();
  mnuSelectAll = Item(mnuPopup, "mnuSelectAll");
  mnuPopup->addSeparator()->setVisible(false);
  mnuBtF = Item(mnuPopup, "mnuBtF");
  mnuBF = Item(mnuPopup, "mnuBF");
  mnuSB = Item(mnuPopup, "mnuSB");
  mnuStB = Item(mnuPopup, "mnuStB");
  mnuPopup->addSeparator();
  mnuGroup = Item(mnuPopup, "mnuGroup");
  mnuUngroup = Item(mnuPopup, "mnuUngroup");
  mnuPopup->addSeparator();
  mnuReset = Item(mnuPopup, "mnuReset");
}

}  // namespace veltra
