// The tool bars' buttons: their pictures (skins), their places on the
// horizontal and the vertical bar, their clicks, the long press that opens
// a button strip, the arrow buttons beside them, and the width and arrow
// pictures that follow the pen width and the tool position.
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <algorithm>

#include "board/tools/Tools.h"
#include "board/uCanvas.h"
#include "board/uFloatColor.h"
#include "board/uMenu.h"
#include "platform/Resources.h"
#include "platform/Screens.h"
#include "shared/uTrace.h"

namespace veltra {

namespace {

constexpr int kLongPressMs = 300;
constexpr int kHorizontalTop = 5;
constexpr int kVerticalLeft = 4;

// Design places of the tool buttons: x on the horizontal bar, y on the
// vertical bar, and of their arrow buttons where a strip exists (0: none).
struct TButtonPlace {
  TPngImageButton* TfrmCanvas::*Horizontal;
  TPngImageButton* TfrmCanvas::*Vertical;
  int X, Y;
  TPngImageButton* TfrmCanvas::*Arrow;
  TPngImageButton* TfrmCanvas::*ArrowLR;
  int ArrowX, ArrowY;
};

const TButtonPlace kPlaces[] = {
    {&TfrmCanvas::btnPaper, &TfrmCanvas::btnPaperLR, 100, 69, &TfrmCanvas::btnNoteUp,
     &TfrmCanvas::btnNoteUpLR, 140, 105},
    {&TfrmCanvas::btnSwapMode, &TfrmCanvas::btnSwapModeLR, 155, 116, &TfrmCanvas::btnSwapModeUp,
     &TfrmCanvas::btnSwapModeUpLR, 195, 152},
    {&TfrmCanvas::btnColor, &TfrmCanvas::btnColorLR, 211, 164, &TfrmCanvas::btnColorUp,
     &TfrmCanvas::btnColorUpLR, 251, 199},
    {&TfrmCanvas::btnWidth, &TfrmCanvas::btnWidthLR, 267, 210, &TfrmCanvas::btnPenWidthUp,
     &TfrmCanvas::btnPenWidthUpLR, 307, 246},
    {&TfrmCanvas::btnPenTrans, &TfrmCanvas::btnPenTransLR, 323, 257, nullptr, nullptr, 0, 0},
    {&TfrmCanvas::btnFigure, &TfrmCanvas::btnFigureLR, 368, 294, &TfrmCanvas::btnFigureUp,
     &TfrmCanvas::btnFigureUpLR, 408, 330},
    {&TfrmCanvas::btnEraser, &TfrmCanvas::btnEraserLR, 424, 341, &TfrmCanvas::btnEraserUp,
     &TfrmCanvas::btnEraserUpLR, 464, 376},
    {&TfrmCanvas::btnPrev, &TfrmCanvas::btnPrevLR, 480, 388, nullptr, nullptr, 0, 0},
    {&TfrmCanvas::btnNext, &TfrmCanvas::btnNextLR, 520, 424, nullptr, nullptr, 0, 0},
    {&TfrmCanvas::btnSelect, &TfrmCanvas::btnSelectLR, 565, 461, &TfrmCanvas::btnSelUp,
     &TfrmCanvas::btnSelUpLR, 604, 496},
    {&TfrmCanvas::btnPaperList, &TfrmCanvas::btnPaperListLR, 621, 508, nullptr, nullptr, 0, 0},
    {&TfrmCanvas::btnZoom, &TfrmCanvas::btnZoomLR, 666, 543, &TfrmCanvas::btnZoomUp, &TfrmCanvas::btnZoomUpLR,
     706, 579},
    {&TfrmCanvas::btnUndo, &TfrmCanvas::btnUndoLR, 721, 590, nullptr, nullptr, 0, 0},
    {&TfrmCanvas::btnRedo, &TfrmCanvas::btnRedoLR, 760, 626, nullptr, nullptr, 0, 0},
    {&TfrmCanvas::btnRec, &TfrmCanvas::btnRecLR, 806, 663, nullptr, nullptr, 0, 0},
    {&TfrmCanvas::btnStop, &TfrmCanvas::btnStopLR, 846, 698, nullptr, nullptr, 0, 0},
    {&TfrmCanvas::btnViewVideo, &TfrmCanvas::btnViewVideoLR, 886, 734, nullptr, nullptr, 0, 0},
};

bool IsHorizontalBar(TToolPosition p) {
  return p == TToolPosition::fpBottom || p == TToolPosition::fpTop;
}
bool IsVerticalBar(TToolPosition p) {
  return p == TToolPosition::fpLeft || p == TToolPosition::fpRight;
}

// The strip a long press on a tool button opens (by the button's name
// without "LR"), 0 for buttons without one.
int StripOfLongPress(const QString& name) {
  static const std::pair<const char*, int> kinds[] = {{"btnPaper", 1},   {"btnColor", 2}, {"btnFigure", 3},
                                                      {"btnEraser", 4},  {"btnZoom", 5},  {"btnSelect", 6},
                                                      {"btnSwapMode", 7}};
  for (const auto& [n, k] : kinds)
    if (name == QLatin1String(n)) return k;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- pictures

QImage TTools::SkinPicture(std::u16string_view Name) {
  QImage image = SkinSource ? SkinSource(Name) : platform::LoadPngResource(Name);
  if (image.isNull()) {
    // A missing picture leaves the button's picture as it was; the tool
    // change it belongs to still completes. Said once per name.
    // Names differing only in letter case are the same picture.
    const std::u16string name(Name);
    const QString wanted = QString::fromStdU16String(name);
    if (std::none_of(MissingSkins.begin(), MissingSkins.end(), [&](const std::u16string& known) {
          return QString::fromStdU16String(known).compare(wanted, Qt::CaseInsensitive) == 0;
        })) {
      MissingSkins.push_back(name);
      WriteTrace(u"Missing button picture: " + name);
    }
  }
  return image;
}

void TTools::SetButtonSkin(TPngImageButton* button, std::u16string_view normal, std::u16string_view hover,
                           std::u16string_view disabled, std::u16string_view pressed) {
  if (!button) return;
  if (QImage p = SkinPicture(normal); !p.isNull()) button->SetPngNormal(p);
  if (QImage p = SkinPicture(pressed); !p.isNull()) button->SetPngPress(p);
  if (!disabled.empty())
    if (QImage p = SkinPicture(disabled); !p.isNull()) button->SetPngDisable(p);
  if (QImage p = SkinPicture(hover); !p.isNull()) button->SetPngEnter(p);
  button->update();
}

void TTools::LoadSkin(TPngImageButton* Button, std::u16string_view Normal, std::u16string_view Pressed,
                      std::u16string_view Disabled, std::u16string_view Over) {
  SetButtonSkin(Button, Normal, Over, Disabled, Pressed);
}

void TTools::ChangePenWidthRes() {
  const int widths[4] = {AppInfo.FPenWidth1, AppInfo.FPenWidth2, AppInfo.FPenWidth3, AppInfo.FPenWidth4};
  // A width none of the four settings has leaves no width button held.
  if (Board.FloatColor && std::find(std::begin(widths), std::end(widths), CurrPenWidth) == std::end(widths))
    Board.FloatColor->SetPenWidthRes(0);
  for (int i = 0; i < 4; ++i)
    if (CurrPenWidth == widths[i] && Board.FloatColor) Board.FloatColor->SetPenWidthRes(i + 1);
  if (CurrPenWidth < 1 || CurrPenWidth > 10) return;
  const std::u16string base = u"p" + QString::number(CurrPenWidth).toStdU16String();
  for (TPngImageButton* b : {Board.btnWidth, Board.btnWidthLR})
    LoadSkin(b, base, base + u"_down", u"", base + u"_over");
}

void TTools::ChangeUpBtnRes() {
  std::u16string_view x;
  switch (Board.ToolPosition()) {
    case TToolPosition::fpBottom:
      x = u"b";
      break;
    case TToolPosition::fpTop:
      x = u"t";
      break;
    case TToolPosition::fpLeft:
      x = u"r";
      break;
    case TToolPosition::fpRight:
      x = u"l";
      break;
    default:
      return;
  }
  const std::u16string down = std::u16string(x) + u"_down", over = std::u16string(x) + u"_over";
  const bool horizontal = IsHorizontalBar(Board.ToolPosition());
  for (const TButtonPlace& place : kPlaces) {
    if (!place.Arrow) continue;
    TPngImageButton* b = horizontal ? Board.*place.Arrow : Board.*place.ArrowLR;
    // The zoom arrow has no twin on the vertical bar's picture set but is
    // dressed the same.
    LoadSkin(b, x, down, x, over);
  }
}

// ---------------------------------------------------------------- buttons

void TTools::CreateToolBarButtons() {
  tmrBtn.SetEnabled(false);
  tmrBtn.SetInterval(kLongPressMs);
  tmrBtn.SetOnTimer([this] { tmrBtnTimer(); });
  PlaceToolButtons();
  // What the multi-purpose buttons offer at start, and the strip each arrow opens.
  for (TPngImageButton* b : {Board.btnFigure, Board.btnFigureLR, Board.btnEraser, Board.btnEraserLR,
                             Board.btnSelect, Board.btnSelectLR, Board.btnZoom, Board.btnZoomLR,
                             Board.btnSwapMode, Board.btnSwapModeLR, Board.btnPaper, Board.btnPaperLR})
    b->Tag = 1;
  const std::pair<TPngImageButton*, int> arrows[] = {
      {Board.btnNoteUp, 1},       {Board.btnNoteUpLR, 1},     {Board.btnColorUp, 2},
      {Board.btnColorUpLR, 2},    {Board.btnFigureUp, 3},     {Board.btnFigureUpLR, 3},
      {Board.btnEraserUp, 4},     {Board.btnEraserUpLR, 4},   {Board.btnZoomUp, 5},
      {Board.btnZoomUpLR, 5},     {Board.btnSelUp, 6},        {Board.btnSelUpLR, 6},
      {Board.btnSwapModeUp, 7},   {Board.btnSwapModeUpLR, 7}, {Board.btnPenWidthUp, 24},
      {Board.btnPenWidthUpLR, 24}};
  for (const auto& [b, kind] : arrows) b->Tag = kind;
}

void TTools::PlaceToolButtons() {
  for (const TButtonPlace& place : kPlaces) {
    (Board.*place.Horizontal)->move(place.X, kHorizontalTop);
    (Board.*place.Vertical)->move(kVerticalLeft, place.Y);
    if (place.Arrow) {
      (Board.*place.Arrow)->move(place.ArrowX, kHorizontalTop);
      (Board.*place.ArrowLR)->move(kVerticalLeft, place.ArrowY);
    }
  }
}

void TTools::WireToolBar() {
  for (TPngImageButton* b :
       {Board.btnPaper, Board.btnPaperLR, Board.btnSwapMode, Board.btnSwapModeLR, Board.btnColor,
        Board.btnColorLR, Board.btnFigure, Board.btnFigureLR, Board.btnEraser, Board.btnEraserLR,
        Board.btnSelect, Board.btnSelectLR, Board.btnZoom, Board.btnZoomLR}) {
    b->OnMouseDown = [this](TPngImageButton* s, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
      ToolButtonMouseDown(s, button);
    };
    b->OnMouseUp = [this](TPngImageButton* s, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
      ToolButtonMouseUp(s, button);
    };
  }
  for (TPngImageButton* b :
       {Board.btnNoteUp, Board.btnNoteUpLR, Board.btnSwapModeUp, Board.btnSwapModeUpLR, Board.btnColorUp,
        Board.btnColorUpLR, Board.btnFigureUp, Board.btnFigureUpLR, Board.btnEraserUp, Board.btnEraserUpLR,
        Board.btnSelUp, Board.btnSelUpLR, Board.btnZoomUp, Board.btnZoomUpLR})
    b->OnClick = [this](TPngImageButton* s) { UpArrowClick(s); };
  for (TPngImageButton* b : {Board.btnWidth, Board.btnPenWidthUp, Board.btnWidthLR, Board.btnPenWidthUpLR})
    b->OnClick = [this](TPngImageButton* s) { OpenMenuStrip(24, s); };
  for (TPngImageButton* b : {Board.btnPenTrans, Board.btnPenTransLR})
    b->OnClick = [this](TPngImageButton*) { btnPenTransClick(); };
  Board.btnFigure->OnClick = [this](TPngImageButton*) { btnFigureClick(); };
  for (TPngImageButton* b : {Board.btnSelect, Board.btnSelectLR})
    b->OnClick = [this](TPngImageButton* s) { btnSelectClick(s); };
  Board.btnColor->OnClick = [this](TPngImageButton*) { btnColorClick(); };
  Board.btnPaperList->OnClick = [this](TPngImageButton*) { Board.btnPaperListClick(); };
  Board.btnPaperListLR->OnClick = Board.btnPaperList->OnClick;
  Board.btnNext->OnMouseUp = [this](TPngImageButton*, Qt::MouseButton button, Qt::KeyboardModifiers, int,
                                    int) {
    if (button == Qt::LeftButton) Board.btnNextMouseUp();
  };
  Board.btnNextLR->OnMouseUp = Board.btnNext->OnMouseUp;
  Board.btnPrev->OnMouseUp = [this](TPngImageButton*, Qt::MouseButton button, Qt::KeyboardModifiers, int,
                                    int) {
    if (button == Qt::LeftButton) Board.btnPrevMouseUp();
  };
  Board.btnPrevLR->OnMouseUp = Board.btnPrev->OnMouseUp;
  // The logos open the board's menu.
  for (QLabel* logo : {Board.img1, Board.img2}) logo->installEventFilter(&Board);
}

void TTools::btnPaperClick() {
  // The page button adds a page of the paper it shows (plain at start).
  if (isDrawing()) return;
  const int kind = Board.btnPaper->Tag >= 1 && Board.btnPaper->Tag <= 6 ? Board.btnPaper->Tag : 1;
  Board.LoadNote(kind);
}

void TTools::img1Click() {
  if (isDrawing()) return;
  Board.mnuMain->popup(QCursor::pos());
}

// ---------------------------------------------------------------- long press and strips

void TTools::ToolButtonMouseDown(TPngImageButton* Sender, Qt::MouseButton Button) {
  if (Button != Qt::LeftButton || isDrawing()) return;
  ClickedBtn = Sender;
  bBtnClick = false;
  tmrBtn.SetEnabled(true);
}

void TTools::ToolButtonMouseUp(TPngImageButton* Sender, Qt::MouseButton Button) {
  if (Button != Qt::LeftButton) return;
  tmrBtn.SetEnabled(false);
  if (bBtnClick || !ClickedBtn) return;
  QString name = ClickedBtn->objectName();
  if (name.endsWith("LR")) name.chop(2);
  if (name == "btnPaper") {
    btnPaperClick();
  } else if (name == "btnColor") {
    btnColorClick();
  } else if (name == "btnFigure") {
    btnFigureClick();
  } else if (name == "btnEraser") {
    btnEraserClick(ClickedBtn);
  } else if (name == "btnZoom") {
    if (Board.Hooks.btnZoomClick) Board.Hooks.btnZoomClick();
  } else if (name == "btnSelect") {
    btnSelectClick(ClickedBtn);
  } else if (name == "btnSwapMode") {
    Board.btnSwapModeClick();
  }
  (void)Sender;
}

void TTools::tmrBtnTimer() {
  tmrBtn.SetEnabled(false);
  bBtnClick = true;
  if (!ClickedBtn) return;
  QString name = ClickedBtn->objectName();
  const bool lr = name.endsWith("LR");
  if (lr) name.chop(2);
  const int kind = StripOfLongPress(name);
  if (kind == 0) return;
  if (IsHorizontalBar(Board.ToolPosition())) {
    OpenMenuStrip(kind, ClickedBtn);
  } else if (IsVerticalBar(Board.ToolPosition())) {
    // The vertical bar opens its strips through its arrow buttons.
    if (TPngImageButton* arrow = UpArrowOf(ClickedBtn)) UpArrowClick(arrow);
  } else {
    // Elsewhere the strip shows where it last stood.
    OpenMenuStrip(kind, nullptr);
  }
}

TPngImageButton* TTools::UpArrowOf(TPngImageButton* Button) const {
  for (const TButtonPlace& place : kPlaces) {
    if (!place.Arrow) continue;
    if (Board.*place.Horizontal == Button) return Board.*place.Arrow;
    if (Board.*place.Vertical == Button) return Board.*place.ArrowLR;
  }
  return nullptr;
}

void TTools::UpArrowClick(TPngImageButton* Sender) {
  OpenMenuStrip(Sender->Tag, Sender);
}

void TTools::OpenMenuStrip(int Kind, TPngImageButton* Opener) {
  if (isDrawing() || !frmMenu) return;
  frmMenu->SetMenuKind(Kind);
  const int h = frmMenu->height(), w = frmMenu->width();
  // The strip stands beside the bar, in screen coordinates.
  if (IsHorizontalBar(Board.ToolPosition())) {
    const QPoint bar = Board.pnlHorizontal->mapToGlobal(QPoint(0, 0));
    const int x = Opener ? Opener->mapToGlobal(QPoint(0, 0)).x() : bar.x();
    const int y = Board.ToolPosition() == TToolPosition::fpBottom ? bar.y() - h
                                                                 : bar.y() + Board.pnlHorizontal->height();
    frmMenu->move(x, y);
  } else if (IsVerticalBar(Board.ToolPosition())) {
    const QPoint bar = Board.pnlVertical->mapToGlobal(QPoint(0, 0));
    const int x =
        Board.ToolPosition() == TToolPosition::fpLeft ? bar.x() + Board.pnlVertical->width() : bar.x() - w;
    int y = 0;
    switch (Kind) {
      case 1:
      case 2:
        y = 0;
        break;
      case 3:
        y = 180;
        break;
      case 4:
        y = Board.btnEraserUpLR->y() - 40;
        break;
      case 6:
        y = Board.btnSelUpLR->y() - 40;
        break;
      case 7:
        y = Board.btnSwapModeLR->y();
        break;
      case 5:
        y = Board.btnZoomUpLR->y() - 110;
        break;
      case 24:
        y = Board.btnPenWidthUpLR->y() - 40;
        break;
      default:
        y = Opener ? Opener->y() : 0;
        break;
    }
    frmMenu->move(x, bar.y() + y);
  }
  // Wherever the design puts it, the whole strip stays on the screen of the
  // bar that opened it, so that none of its buttons is out of reach.
  const QWidget* from = Opener;
  if (!from) from = IsVerticalBar(Board.ToolPosition()) ? Board.pnlVertical : Board.pnlHorizontal;
  const QPoint anchor = from->mapToGlobal(from->rect().center());
  frmMenu->move(platform::KeptInside(frmMenu->geometry(), platform::ScreenAreaAt(anchor)).topLeft());
  frmMenu->show();
  frmMenu->raise();
  // The strip takes the focus, so that a press anywhere else closes it.
  frmMenu->activateWindow();
}

}  // namespace veltra
