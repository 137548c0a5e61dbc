// The tool bars' buttons: their pictures (skins), their places on the
// horizontal and the vertical bar, their clicks, the long press that opens
// a button strip, the arrow buttons beside them, and the width and arrow
// pictures that follow the pen width and the tool position.
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <algorithm>

#include "board/canvas/FloatWindows.h"
#include "board/canvas/FormWidgets.h"
#include "board/tools/Tools.h"
#include "board/uCanvas.h"
#include "board/menus/BoardMenus.h"
#include "board/uFloatColor.h"
#include "board/uMenu.h"
#include "platform/Resources.h"
#include "platform/Screens.h"
#include "shared/uTrace.h"

namespace veltra {

namespace {

// A button released before this many milliseconds counts as a click. Held longer, it opens its
// strip and the release does nothing more.
constexpr int kLongPressMs = 300;
// The vertical coordinate shared by the tool buttons and arrows on the horizontal bar. The table
// below therefore only stores x for that bar, and only y for the vertical one.
constexpr int kHorizontalTop = 5;
constexpr int kVerticalLeft = 4;

// Design places of the tool buttons: x on the horizontal bar, y on the
// vertical bar, and of their arrow buttons where a strip exists (0: none).
struct TButtonPlace {
  // These are pointers to members, not to widgets, so the table can be constant and exist before
  // any button does. Each use applies them to the board's widgets, as in W.*place.Horizontal.
  TPngImageButton* TFormWidgets::*Horizontal;
  TPngImageButton* TFormWidgets::*Vertical;
  int X, Y;
  // Arrow and ArrowLR are either both set or both null. The loops below test Arrow alone before
  // using either, so a row with just one of them would break that.
  TPngImageButton* TFormWidgets::*Arrow;
  TPngImageButton* TFormWidgets::*ArrowLR;
  int ArrowX, ArrowY;
};

// Placing, dressing the arrows and finding a button's arrow all walk this table. The first row
// puts btnPaper at (100, 5) with its arrow at (140, 5) on the horizontal bar, and btnPaperLR at
// (4, 69) with its arrow at (4, 105) on the vertical one.
const TButtonPlace kPlaces[] = {
    {&TFormWidgets::btnPaper, &TFormWidgets::btnPaperLR, 100, 69, &TFormWidgets::btnNoteUp,
     &TFormWidgets::btnNoteUpLR, 140, 105},
    {&TFormWidgets::btnSwapMode, &TFormWidgets::btnSwapModeLR, 155, 116, &TFormWidgets::btnSwapModeUp,
     &TFormWidgets::btnSwapModeUpLR, 195, 152},
    {&TFormWidgets::btnColor, &TFormWidgets::btnColorLR, 211, 164, &TFormWidgets::btnColorUp,
     &TFormWidgets::btnColorUpLR, 251, 199},
    {&TFormWidgets::btnWidth, &TFormWidgets::btnWidthLR, 267, 210, &TFormWidgets::btnPenWidthUp,
     &TFormWidgets::btnPenWidthUpLR, 307, 246},
    {&TFormWidgets::btnPenTrans, &TFormWidgets::btnPenTransLR, 323, 257, nullptr, nullptr, 0, 0},
    {&TFormWidgets::btnFigure, &TFormWidgets::btnFigureLR, 368, 294, &TFormWidgets::btnFigureUp,
     &TFormWidgets::btnFigureUpLR, 408, 330},
    {&TFormWidgets::btnEraser, &TFormWidgets::btnEraserLR, 424, 341, &TFormWidgets::btnEraserUp,
     &TFormWidgets::btnEraserUpLR, 464, 376},
    {&TFormWidgets::btnPrev, &TFormWidgets::btnPrevLR, 480, 388, nullptr, nullptr, 0, 0},
    {&TFormWidgets::btnNext, &TFormWidgets::btnNextLR, 520, 424, nullptr, nullptr, 0, 0},
    {&TFormWidgets::btnSelect, &TFormWidgets::btnSelectLR, 565, 461, &TFormWidgets::btnSelUp,
     &TFormWidgets::btnSelUpLR, 604, 496},
    {&TFormWidgets::btnPaperList, &TFormWidgets::btnPaperListLR, 621, 508, nullptr, nullptr, 0, 0},
    {&TFormWidgets::btnZoom, &TFormWidgets::btnZoomLR, 666, 543, &TFormWidgets::btnZoomUp,
     &TFormWidgets::btnZoomUpLR, 706, 579},
    {&TFormWidgets::btnUndo, &TFormWidgets::btnUndoLR, 721, 590, nullptr, nullptr, 0, 0},
    {&TFormWidgets::btnRedo, &TFormWidgets::btnRedoLR, 760, 626, nullptr, nullptr, 0, 0},
    {&TFormWidgets::btnRec, &TFormWidgets::btnRecLR, 806, 663, nullptr, nullptr, 0, 0},
    {&TFormWidgets::btnStop, &TFormWidgets::btnStopLR, 846, 698, nullptr, nullptr, 0, 0},
    {&TFormWidgets::btnViewVideo, &TFormWidgets::btnViewVideoLR, 886, 734, nullptr, nullptr, 0, 0},
};

// This and IsVerticalBar are both false for a tool position other than the four named here, so
// callers need a third branch for that case.
bool IsHorizontalBar(TToolPosition p) {
  return p == TToolPosition::fpBottom || p == TToolPosition::fpTop;
}
bool IsVerticalBar(TToolPosition p) {
  return p == TToolPosition::fpLeft || p == TToolPosition::fpRight;
}

// The strip a long press on a tool button opens (by the button's name
// without "LR"), 0 for buttons without one.
int StripOfLongPress(const QString& name) {
  // The numbers are the strip kinds that OpenMenuStrip switches on and that CreateToolBarButtons
  // stores in the arrows' Tag, so the three places must change together. Kind 24, the width strip,
  // is absent because those buttons open it on a plain click.
  static const std::pair<const char*, int> kinds[] = {{"btnPaper", 1},   {"btnColor", 2}, {"btnFigure", 3},
                                                      {"btnEraser", 4},  {"btnZoom", 5},  {"btnSelect", 6},
                                                      {"btnSwapMode", 7}};
  // The match is exact, so "btnPaperLR" would give 0. The caller cuts off the "LR" first.
  for (const auto& [n, k] : kinds)
    if (name == QLatin1String(n)) return k;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- pictures

QImage TTools::SkinPicture(std::u16string_view Name) {
  // A SkinSource, when set, replaces the built-in resources completely: a name it cannot supply is
  // not looked up again in the resources.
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
  // The image may be null here, so callers must test it before handing it to a button.
  return image;
}

void TTools::SetButtonSkin(TPngImageButton* button, std::u16string_view normal, std::u16string_view hover,
                           std::u16string_view disabled, std::u16string_view pressed) {
  if (!button) return;
  // Each state is loaded on its own. If only the pressed picture is missing, the button gets the
  // new normal and hover pictures and keeps its old pressed one.
  if (QImage p = SkinPicture(normal); !p.isNull()) button->SetPngNormal(p);
  if (QImage p = SkinPicture(pressed); !p.isNull()) button->SetPngPress(p);
  // An empty name means that the caller has no disabled picture to set. Skipping the lookup keeps
  // the old picture and avoids a trace line about a missing one.
  if (!disabled.empty())
    if (QImage p = SkinPicture(disabled); !p.isNull()) button->SetPngDisable(p);
  if (QImage p = SkinPicture(hover); !p.isNull()) button->SetPngEnter(p);
  button->update();
}

void TTools::LoadSkin(TPngImageButton* Button, std::u16string_view Normal, std::u16string_view Pressed,
                      std::u16string_view Disabled, std::u16string_view Over) {
  // The order of the names differs between the two methods: pressed comes second here but last in
  // SetButtonSkin. All four have the same type, so the compiler would not notice a swap.
  SetButtonSkin(Button, Normal, Over, Disabled, Pressed);
}

void TTools::ChangePenWidthRes() {
  // The current width is shown in two places: as the held button in the colour window, numbered 1
  // to 4 with 0 for none, and as the picture on the width buttons of both bars.
  const int widths[4] = {AppInfo.FPenWidth1, AppInfo.FPenWidth2, AppInfo.FPenWidth3, AppInfo.FPenWidth4};
  // A width none of the four settings has leaves no width button held.
  if (Board.Floats().FloatColor && std::find(std::begin(widths), std::end(widths), CurrPenWidth) == std::end(widths))
    Board.Floats().FloatColor->SetPenWidthRes(0);
  // The loop does not stop at the first match. If the second and third settings both equal the
  // current width, SetPenWidthRes is called with 2 and then with 3, so the later one has the last
  // word.
  for (int i = 0; i < 4; ++i)
    if (CurrPenWidth == widths[i] && Board.Floats().FloatColor) Board.Floats().FloatColor->SetPenWidthRes(i + 1);
  // Only widths 1 to 10 go on to a bar picture. With a width of 12 the colour window has already
  // been updated, but the width buttons keep the picture they had.
  if (CurrPenWidth < 1 || CurrPenWidth > 10) return;
  // Width 3 gives the names "p3", "p3_down" and "p3_over".
  const std::u16string base = u"p" + QString::number(CurrPenWidth).toStdU16String();
  for (TPngImageButton* b : {Board.Widgets().btnWidth, Board.Widgets().btnWidthLR})
    LoadSkin(b, base, base + u"_down", u"", base + u"_over");
}

void TTools::ChangeUpBtnRes() {
  std::u16string_view x;
  // For the two side positions the letter is the opposite of the bar's side: a bar on the left
  // uses the "r" pictures and one on the right uses the "l" pictures.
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
    // In any other position the arrows keep the pictures they have.
    default:
      return;
  }
  // At the top position this gives "t_down" and "t_over". The plain "t" serves below for both the
  // normal and the disabled state.
  const std::u16string down = std::u16string(x) + u"_down", over = std::u16string(x) + u"_over";
  const bool horizontal = IsHorizontalBar(Board.ToolPosition());
  for (const TButtonPlace& place : kPlaces) {
    if (!place.Arrow) continue;
    // Only the arrows of the bar in use are dressed. Those of the other bar keep their old
    // pictures, so this has to run again after the tool position changes.
    TPngImageButton* b = horizontal ? Board.Widgets().*place.Arrow : Board.Widgets().*place.ArrowLR;
    // The zoom arrow has no twin on the vertical bar's picture set but is
    // dressed the same.
    LoadSkin(b, x, down, x, over);
  }
}

// ---------------------------------------------------------------- buttons

void TTools::CreateToolBarButtons() {
  // The timer is set up stopped. It starts counting only when ToolButtonMouseDown enables it.
  tmrBtn.SetEnabled(false);
  tmrBtn.SetInterval(kLongPressMs);
  tmrBtn.SetOnTimer([this] { tmrBtnTimer(); });
  PlaceToolButtons();
  // What the multi-purpose buttons offer at start, and the strip each arrow opens.
  for (TPngImageButton* b :
       {Board.Widgets().btnFigure, Board.Widgets().btnFigureLR, Board.Widgets().btnEraser,
        Board.Widgets().btnEraserLR, Board.Widgets().btnSelect, Board.Widgets().btnSelectLR,
        Board.Widgets().btnZoom, Board.Widgets().btnZoomLR, Board.Widgets().btnSwapMode,
        Board.Widgets().btnSwapModeLR, Board.Widgets().btnPaper, Board.Widgets().btnPaperLR})
    b->Tag = 1;
  // An arrow's Tag is the strip kind that UpArrowClick passes on unchanged, so these values must
  // be in place before an arrow is clicked.
  const std::pair<TPngImageButton*, int> arrows[] = {
      {Board.Widgets().btnNoteUp, 1},      {Board.Widgets().btnNoteUpLR, 1},
      {Board.Widgets().btnColorUp, 2},     {Board.Widgets().btnColorUpLR, 2},
      {Board.Widgets().btnFigureUp, 3},    {Board.Widgets().btnFigureUpLR, 3},
      {Board.Widgets().btnEraserUp, 4},    {Board.Widgets().btnEraserUpLR, 4},
      {Board.Widgets().btnZoomUp, 5},      {Board.Widgets().btnZoomUpLR, 5},
      {Board.Widgets().btnSelUp, 6},       {Board.Widgets().btnSelUpLR, 6},
      {Board.Widgets().btnSwapModeUp, 7},  {Board.Widgets().btnSwapModeUpLR, 7},
      {Board.Widgets().btnPenWidthUp, 24}, {Board.Widgets().btnPenWidthUpLR, 24}};
  for (const auto& [b, kind] : arrows) b->Tag = kind;
}

void TTools::PlaceToolButtons() {
  // Both bars are laid out whichever one is in use, so a change of tool position needs no new
  // placement.
  TFormWidgets& W = Board.Widgets();
  for (const TButtonPlace& place : kPlaces) {
    (W.*place.Horizontal)->move(place.X, kHorizontalTop);
    (W.*place.Vertical)->move(kVerticalLeft, place.Y);
    if (place.Arrow) {
      (W.*place.Arrow)->move(place.ArrowX, kHorizontalTop);
      (W.*place.ArrowLR)->move(kVerticalLeft, place.ArrowY);
    }
  }
}

void TTools::WireToolBar() {
  // These buttons act on press and release instead of a plain click, because the time between the
  // two decides between the button's action and its strip. They are the seven names known to
  // StripOfLongPress, each with its twin on the vertical bar.
  for (TPngImageButton* b :
       {Board.Widgets().btnPaper, Board.Widgets().btnPaperLR, Board.Widgets().btnSwapMode,
        Board.Widgets().btnSwapModeLR, Board.Widgets().btnColor, Board.Widgets().btnColorLR,
        Board.Widgets().btnFigure, Board.Widgets().btnFigureLR, Board.Widgets().btnEraser,
        Board.Widgets().btnEraserLR, Board.Widgets().btnSelect, Board.Widgets().btnSelectLR,
        Board.Widgets().btnZoom, Board.Widgets().btnZoomLR}) {
    b->OnMouseDown = [this](TPngImageButton* s, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
      ToolButtonMouseDown(s, button);
    };
    b->OnMouseUp = [this](TPngImageButton* s, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
      ToolButtonMouseUp(s, button);
    };
  }
  for (TPngImageButton* b :
       {Board.Widgets().btnNoteUp, Board.Widgets().btnNoteUpLR, Board.Widgets().btnSwapModeUp,
        Board.Widgets().btnSwapModeUpLR, Board.Widgets().btnColorUp, Board.Widgets().btnColorUpLR,
        Board.Widgets().btnFigureUp, Board.Widgets().btnFigureUpLR, Board.Widgets().btnEraserUp,
        Board.Widgets().btnEraserUpLR, Board.Widgets().btnSelUp, Board.Widgets().btnSelUpLR,
        Board.Widgets().btnZoomUp, Board.Widgets().btnZoomUpLR})
    b->OnClick = [this](TPngImageButton* s) { UpArrowClick(s); };
  // The width button and its arrow both open the strip at once, with the kind given here and no
  // long press involved. The clicked button is passed along so that the strip can line up with it.
  for (TPngImageButton* b : {Board.Widgets().btnWidth, Board.Widgets().btnPenWidthUp,
                             Board.Widgets().btnWidthLR, Board.Widgets().btnPenWidthUpLR})
    b->OnClick = [this](TPngImageButton* s) { OpenMenuStrip(24, s); };
  for (TPngImageButton* b : {Board.Widgets().btnPenTrans, Board.Widgets().btnPenTransLR})
    b->OnClick = [this](TPngImageButton*) { btnPenTransClick(); };
  Board.Widgets().btnFigure->OnClick = [this](TPngImageButton*) { btnFigureClick(); };
  for (TPngImageButton* b : {Board.Widgets().btnSelect, Board.Widgets().btnSelectLR})
    b->OnClick = [this](TPngImageButton* s) { btnSelectClick(s); };
  Board.Widgets().btnColor->OnClick = [this](TPngImageButton*) { btnColorClick(); };
  Board.Widgets().btnPaperList->OnClick = [this](TPngImageButton*) { Board.btnPaperListClick(); };
  // This copies the handler just assigned, so the line above must come first. The same holds for
  // the next and previous buttons below.
  Board.Widgets().btnPaperListLR->OnClick = Board.Widgets().btnPaperList->OnClick;
  // Turning the page happens on release of the left button; other mouse buttons are ignored.
  Board.Widgets().btnNext->OnMouseUp = [this](TPngImageButton*, Qt::MouseButton button, Qt::KeyboardModifiers,
                                              int, int) {
    if (button == Qt::LeftButton) Board.btnNextMouseUp();
  };
  Board.Widgets().btnNextLR->OnMouseUp = Board.Widgets().btnNext->OnMouseUp;
  Board.Widgets().btnPrev->OnMouseUp = [this](TPngImageButton*, Qt::MouseButton button, Qt::KeyboardModifiers,
                                              int, int) {
    if (button == Qt::LeftButton) Board.btnPrevMouseUp();
  };
  Board.Widgets().btnPrevLR->OnMouseUp = Board.Widgets().btnPrev->OnMouseUp;
  // The logos open the board's menu.
  for (QLabel* logo : {Board.Widgets().img1, Board.Widgets().img2}) logo->installEventFilter(&Board);
}

void TTools::btnPaperClick() {
  TFormWidgets& W = Board.Widgets();
  // The page button adds a page of the paper it shows (plain at start).
  if (isDrawing()) return;
  // The paper kind is read from the horizontal bar's button even when its vertical twin was
  // pressed, so a change of paper must reach that Tag. A Tag of 4 loads note 4, while 0 or 7 falls
  // back to 1.
  const int kind = W.btnPaper->Tag >= 1 && W.btnPaper->Tag <= 6 ? W.btnPaper->Tag : 1;
  Board.LoadNote(kind);
}

void TTools::img1Click() {
  if (isDrawing()) return;
  // popup returns at once without waiting for a choice; the menu's actions do their work later.
  Board.Menus().mnuMain->popup(QCursor::pos());
}

// ---------------------------------------------------------------- long press and strips

void TTools::ToolButtonMouseDown(TPngImageButton* Sender, Qt::MouseButton Button) {
  if (Button != Qt::LeftButton || isDrawing()) return;
  // The timer and the release both work from ClickedBtn. Clearing bBtnClick marks that the long
  // press has not happened yet for this press.
  ClickedBtn = Sender;
  bBtnClick = false;
  tmrBtn.SetEnabled(true);
}

void TTools::ToolButtonMouseUp(TPngImageButton* Sender, Qt::MouseButton Button) {
  if (Button != Qt::LeftButton) return;
  // Stopping the timer comes first, so that a short click cannot turn into a long press after the
  // button is up.
  tmrBtn.SetEnabled(false);
  // bBtnClick is true once the timer has fired. A release after 200 ms runs the action below,
  // while one after 500 ms ends here because the long press has already been handled.
  if (bBtnClick || !ClickedBtn) return;
  QString name = ClickedBtn->objectName();
  // Both bars share this dispatch, so "btnEraserLR" is handled as "btnEraser". The object names
  // must match the names below exactly, or the click does nothing.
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
    // The zoom action is an optional hook; with none set, the click has no effect.
    if (Board.Hooks.btnZoomClick) Board.Hooks.btnZoomClick();
  } else if (name == "btnSelect") {
    btnSelectClick(ClickedBtn);
  } else if (name == "btnSwapMode") {
    Board.btnSwapModeClick();
  }
  (void)Sender;
}

void TTools::tmrBtnTimer() {
  // Disabling the timer here makes it fire once per press, however long the button is held.
  tmrBtn.SetEnabled(false);
  // This is set before the early returns, so a long hold cancels the click even when no strip
  // opens.
  bBtnClick = true;
  if (!ClickedBtn) return;
  QString name = ClickedBtn->objectName();
  const bool lr = name.endsWith("LR");
  if (lr) name.chop(2);
  const int kind = StripOfLongPress(name);
  if (kind == 0) return;
  if (IsHorizontalBar(Board.ToolPosition())) {
    // The strip lines up with the left edge of the tool button itself. A click on the arrow lines
    // it up with the arrow instead, which for btnFigure stands 40 further right (408 against 368).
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
  TFormWidgets& W = Board.Widgets();
  for (const TButtonPlace& place : kPlaces) {
    // Rows without an arrow are skipped, so a button such as btnUndo ends at the null return
    // below, which the caller has to test for.
    if (!place.Arrow) continue;
    if (W.*place.Horizontal == Button) return W.*place.Arrow;
    if (W.*place.Vertical == Button) return W.*place.ArrowLR;
  }
  return nullptr;
}

void TTools::UpArrowClick(TPngImageButton* Sender) {
  OpenMenuStrip(Sender->Tag, Sender);
}

void TTools::OpenMenuStrip(int Kind, TPngImageButton* Opener) {
  TFormWidgets& W = Board.Widgets();
  if (isDrawing() || !frmMenu) return;
  // The kind is set before the size is read. The other way round, the strip would be placed by the
  // size it had for the previous kind, should the two differ.
  frmMenu->SetMenuKind(Kind);
  const int h = frmMenu->height(), w = frmMenu->width();
  // The strip stands beside the bar, in screen coordinates.
  if (IsHorizontalBar(Board.ToolPosition())) {
    const QPoint bar = W.pnlHorizontal->mapToGlobal(QPoint(0, 0));
    // Without an opener the strip starts at the left end of the bar.
    const int x = Opener ? Opener->mapToGlobal(QPoint(0, 0)).x() : bar.x();
    // The strip touches the bar from the inner side of the screen. With a bottom bar at y 1000 and
    // a strip 120 high it goes to 880; with a top bar at y 0 that is 50 high it goes to 50.
    const int y = Board.ToolPosition() == TToolPosition::fpBottom ? bar.y() - h
                                                                 : bar.y() + W.pnlHorizontal->height();
    frmMenu->move(x, y);
  } else if (IsVerticalBar(Board.ToolPosition())) {
    const QPoint bar = W.pnlVertical->mapToGlobal(QPoint(0, 0));
    // Beside a left bar the strip starts at the bar's right edge. Beside a right bar it is moved
    // left by its own width, so that it ends where the bar begins.
    const int x =
        Board.ToolPosition() == TToolPosition::fpLeft ? bar.x() + W.pnlVertical->width() : bar.x() - w;
    // From here y is an offset from the top of the vertical bar; the bar's own screen position is
    // added after the switch.
    int y = 0;
    switch (Kind) {
      case 1:
      case 2:
        y = 0;
        break;
      case 3:
        // This offset is fixed, whereas the cases below follow the place of a button and move with
        // the table.
        y = 180;
        break;
      case 4:
        // With the arrow at 376 in the table, the strip starts 336 below the top of the bar.
        y = W.btnEraserUpLR->y() - 40;
        break;
      case 6:
        y = W.btnSelUpLR->y() - 40;
        break;
      case 7:
        y = W.btnSwapModeLR->y();
        break;
      case 5:
        // The zoom strip is raised further than the others: with its arrow at 579 it starts at
        // 469.
        y = W.btnZoomUpLR->y() - 110;
        break;
      case 24:
        y = W.btnPenWidthUpLR->y() - 40;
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
  // Any position that is not left or right falls back to the horizontal panel, even when no bar is
  // at an edge. That panel then only serves to choose the screen.
  if (!from) from = IsVerticalBar(Board.ToolPosition()) ? W.pnlVertical : W.pnlHorizontal;
  // The centre decides which screen counts, so a button lying across two screens belongs to the
  // one that holds its middle.
  const QPoint anchor = from->mapToGlobal(from->rect().center());
  // This reads the geometry left by the moves above, so it must come after them. Only the corner
  // is taken from the result; the strip keeps its size.
  frmMenu->move(platform::KeptInside(frmMenu->geometry(), platform::ScreenAreaAt(anchor)).topLeft());
  frmMenu->show();
  frmMenu->raise();
  // The strip takes the focus, so that a press anywhere else closes it.
  frmMenu->activateWindow();
}

}  // namespace veltra
