// The board's tool state: the current tool (EventKind), pen colour, pen
// transparency, the pen kind, eraser and select choices, and the way every
// change dresses both tool bars, the floating tool windows and the page's
// cursor.
#include <QLabel>

#include "board/canvas/FloatWindows.h"
#include "board/canvas/PaintBox.h"
#include "board/tools/Tools.h"
#include "board/uCanvas.h"
#include "board/canvas/FormWidgets.h"
#include "board/uFloatColor.h"
#include "board/uFloatEraser.h"
#include "board/uFloatFigure.h"
#include "board/uFloatMain.h"
#include "board/uFloatPen.h"
#include "board/uFloatZoom.h"
#include "board/uMenu.h"
#include "board/render/PageView.h"
#include "platform/Resources.h"
#include "shared/uLang.h"

namespace veltra {

namespace {

constexpr int kKorean = 1042;

// Pictures of the pen and figure button by its Tag 1..10.
constexpr std::u16string_view kFigureBases[10] = {
    u"FreePen", u"BrushPen",    u"Line",   u"RECTANGLE", u"FILLRECTANGLE",
    u"ELLIPSE", u"FILLELLIPSE", u"BARROW", u"EARROW",    u"SMARTFIGURE"};

// Pictures of the colour button by the index of PenColors.
constexpr std::u16string_view kColorBases[16] = {
    u"BLACK",  u"Maroon", u"GREEN", u"Olive",  u"Navy", u"PURPLE",  u"Teal", u"Gray",
    u"Silver", u"RED",    u"Lime",  u"YELLOW", u"BLUE", u"Fuchsia", u"AQUA", u"WHITE"};

std::u16string Cat(std::u16string_view a, std::u16string_view b) {
  return std::u16string(a) + std::u16string(b);
}

// Relies on TEventKind declaring the shapes in one run from ekLine to ekEArrow. The free pen lies
// outside that run, so SetPenTrans tests it separately.
bool IsFigureKind(TEventKind k) {
  return k >= TEventKind::ekLine && k <= TEventKind::ekEArrow;
}

// The floating centre picture of a drawing tool, with its light-pen variant.
std::u16string_view CentrePicture(TEventKind kind, bool light) {
  // The brush and the smart figure have one picture whatever the transparency. A kind that is no
  // drawing tool gets an empty name.
  switch (kind) {
    case TEventKind::ekFree:
      return light ? u"f_s_m_trans_freeline" : u"f_s_m_pen";
    case TEventKind::ekBrush:
      return u"f_s_m_brushpen";
    case TEventKind::ekLine:
      return light ? u"f_s_m_trans_line" : u"f_s_m_line";
    case TEventKind::ekRect:
      return light ? u"f_s_m_trans_rect" : u"f_s_m_rectangle";
    case TEventKind::ekFillRect:
      return light ? u"f_s_m_trans_fillrect" : u"f_s_m_fillrectangle";
    case TEventKind::ekEllipse:
      return light ? u"f_s_m_trans_circle" : u"f_s_m_ellipse";
    case TEventKind::ekFillEllipse:
      return light ? u"f_s_m_trans_fillcircle" : u"f_s_m_fillellipse";
    case TEventKind::ekBArrow:
      return light ? u"f_s_m_trans_barrow" : u"f_s_m_barrow";
    case TEventKind::ekEArrow:
      return light ? u"f_s_m_trans_sarrow" : u"f_s_m_Earrow";
    case TEventKind::ekSmartFigure:
      return u"f_s_m_smartfigure";
    default:
      return u"";
  }
}

// The pen kind 1..9 of the figure button for a tool.
int PenKindOf(TEventKind kind) {
  // Counts from ekFree, so it needs the nine kinds from ekFree to ekEArrow to follow one another
  // in the order of kFigureBases: ekFree gives 1, ekLine 3, ekEArrow 9. The smart figure's number
  // 10 is not worked out here; SetEventKind supplies it.
  return static_cast<int>(kind) - static_cast<int>(TEventKind::ekFree) + 1;
}

// The inverse of PenKindOf. It casts without a range check, so ChangePenKind and btnFigureClick
// let only 1 to 9 through.
TEventKind KindOfPenKind(int kind) {
  return static_cast<TEventKind>(static_cast<int>(TEventKind::ekFree) + kind - 1);
}

}  // namespace

TTools::TTools(TfrmCanvas& Board) : Board(Board) {}

// The board's handlers by the names other windows and features know.
TTools& TfrmCanvas::Tools() const {
  return *FTools;
}
TEventKind TfrmCanvas::EventKind() const {
  return FTools->FEventKind;
}
TColor TfrmCanvas::PenColor() const {
  return FTools->FPenColor;
}
TPenTransparency TfrmCanvas::PenTrans() const {
  return FTools->FPenTrans;
}
void TfrmCanvas::SetEventKind(TEventKind Value) {
  FTools->SetEventKind(Value);
}
void TfrmCanvas::SetPenColor(TColor Value) {
  FTools->SetPenColor(Value);
}
void TfrmCanvas::SetPenTrans(TPenTransparency Value) {
  FTools->SetPenTrans(Value);
}
void TfrmCanvas::ChangePenKind(int Kind) {
  FTools->ChangePenKind(Kind);
}
void TfrmCanvas::btnFigureClick() {
  FTools->btnFigureClick();
}
void TfrmCanvas::ChangeEraser(int Kind) {
  FTools->ChangeEraser(Kind);
}
void TfrmCanvas::SetSelect(int Kind) {
  FTools->SetSelect(Kind);
}
void TfrmCanvas::ChangePenWidthRes() {
  FTools->ChangePenWidthRes();
}
void TfrmCanvas::SetButtonSkin(TPngImageButton* button, std::u16string_view normal, std::u16string_view hover,
                               std::u16string_view disabled, std::u16string_view pressed) {
  FTools->SetButtonSkin(button, normal, hover, disabled, pressed);
}

// ---------------------------------------------------------------- EventKind

void TTools::SetToolCursor(TEventKind Kind) {
  TFormWidgets& W = Board.Widgets();
  if (!W.pb) return;
  switch (Kind) {
    case TEventKind::ekFree:
    case TEventKind::ekBrush:
    case TEventKind::ekSmartFigure:
      // When SetEventKind is the caller, this choice lasts for the brush and the smart figure; the
      // free pen gets cursor 1 at the end whatever ShowCursor says.
      W.pb->setCursor(AppInfo.ShowCursor ? platform::AppCursor(1) : QCursor(Qt::BlankCursor));
      break;
    case TEventKind::ekLine:
    case TEventKind::ekRect:
    case TEventKind::ekFillRect:
    case TEventKind::ekEllipse:
    case TEventKind::ekFillEllipse:
    case TEventKind::ekBArrow:
    case TEventKind::ekEArrow:
    case TEventKind::ekAreaEraser:
    case TEventKind::ekZoomRect:
      W.pb->setCursor(Qt::CrossCursor);
      break;
    case TEventKind::ekSelect:
    case TEventKind::ekSelEraser:
      W.pb->setCursor(Qt::PointingHandCursor);
      break;
    case TEventKind::ekMoveAll:
      W.pb->setCursor(Qt::SizeAllCursor);
      break;
    // The free eraser and erase-all keep the cursor that was there. SetEventKind gives the free
    // eraser its own afterwards, chosen by size.
    default:
      break;
  }
}

// Switches the tool in a fixed order: store the kind, set the cursor, settle the transparency,
// rest the other button groups, press the chosen button, then change the floating centre picture.
// The bars' buttons are used without a null test and have to exist by then, while the floating
// windows may be missing. A kind without a case in the switch, such as ekEraseAll, leaves the
// button groups and the centre picture as they are.
void TTools::SetEventKind(TEventKind Value) {
  const TEventKind previous = FEventKind;
  // 1.
  FEventKind = Value;
  // Read before the brush can reset FPenTrans below. That does not affect the picture, as
  // CentrePicture ignores light for the brush.
  const bool light = FPenTrans == TPenTransparency::ptLight;
  std::u16string_view centre;
  bool setCentre = false;

  // 2. The page's cursor.
  SetToolCursor(Value);

  // 3. The brush is always opaque.
  const bool brush = Value == TEventKind::ekBrush;
  // FEventKind is already the brush here, so SetPenTrans leaves the centre picture to the end of
  // this method. The earlier setting is not kept: after the brush, a light pen stays normal until
  // the transparency is set again.
  if (brush) SetPenTrans(TPenTransparency::ptNormal);
  Board.Widgets().btnPenTrans->setEnabled(!brush);
  Board.Widgets().btnPenTransLR->setEnabled(!brush);
  if (Board.Floats().FloatFigure) Board.Floats().FloatFigure->btnPenTrans->setEnabled(!brush);

  // 4. The reset steps of the other button groups.
  auto figureReset = [this] {
    // The Tag remembers the last pen or shape chosen, so the button returns to that picture: Tag 3
    // loads Line, Line_Down and Line_Over. The range test guards the index into kFigureBases; a
    // button with another Tag keeps its picture.
    for (TPngImageButton* b : {Board.Widgets().btnFigure, Board.Widgets().btnFigureLR})
      if (b->Tag >= 1 && b->Tag <= 10) {
        const std::u16string_view base = kFigureBases[b->Tag - 1];
        LoadSkin(b, base, Cat(base, u"_Down"), u"", Cat(base, u"_Over"));
      }
  };
  auto figureRelease = [this] {
    if (Board.Floats().FloatFigure)
      for (int k = 1; k <= 10; ++k) Board.Floats().FloatFigure->FigureButton(k)->SetDown(false);
  };
  auto eraserReset = [this, previous] {
    for (TPngImageButton* b : {Board.Widgets().btnEraser, Board.Widgets().btnEraserLR}) {
      switch (b->Tag) {
        case 1:
          // The button offers erase-all also after an erase-all was
          // declined, while it still wears the area eraser held, which
          // stayed the tool: it lets go of that once another tool is chosen.
          if (previous == TEventKind::ekAreaEraser)
            LoadSkin(b, u"ERASERAREA", u"ERASERAREA_Down", u"", u"ERASERAREA_Over");
          break;
        case 2:
          LoadSkin(b, u"ERASER_select", u"ERASER_SELECT_Down", u"", u"ERASER_SELECT_Over");
          break;
        case 3:
          LoadSkin(b, u"ERASERAREA", u"ERASERAREA_Down", u"", u"ERASERAREA_Over");
          break;
        case 4:
        case 5:
        case 6: {
          // Tags 4, 5 and 6 stand for 10, 20 and 30 pixels: Tag 5 gives (5 - 3) * 10 = 20 and the
          // picture ERASER20.
          const std::u16string base = u"ERASER" + QString::number((b->Tag - 3) * 10).toStdU16String();
          LoadSkin(b, base, base + u"_Down", u"", base + u"_Over");
          break;
        }
        default:
          break;
      }
    }
  };
  auto eraserRelease = [this] {
    if (Board.Floats().FloatEraser)
      for (TPngImageButton* b : Board.Floats().FloatEraser->Buttons()) b->SetDown(false);
  };
  auto zoomReset = [this] {
    for (TPngImageButton* b : {Board.Widgets().btnZoom, Board.Widgets().btnZoomLR}) {
      switch (b->Tag) {
        case 2:
          LoadSkin(b, u"ZoomOut", u"ZoomOut_Down", u"zoomout_disable", u"ZoomOut_Over");
          break;
        case 3:
          LoadSkin(b, u"ZoomRect", u"ZoomRect_Down", u"zoomrect_disable", u"ZoomRect_Over");
          break;
        case 1:
          LoadSkin(b, u"ZoomIn", u"ZoomIn_Down", u"zoomin_disable", u"ZoomIn_Over");
          break;
        default:
          LoadSkin(b, u"Zoomin", u"Zoomin_Down", u"zoomin_disable", u"Zoomin_Over");
          break;
      }
    }
  };
  // The zoom rectangle is the one zoom choice that SetEventKind holds down, so there is one button
  // to release.
  auto zoomRelease = [this] {
    if (Board.Floats().FloatZoom) Board.Floats().FloatZoom->btnZoomRect->SetDown(false);
  };
  auto selectReset = [this] {
    for (TPngImageButton* b : {Board.Widgets().btnSelect, Board.Widgets().btnSelectLR}) {
      if (b->Tag == 1) LoadSkin(b, u"Select", u"Select_Down", u"", u"Select_Over");
      if (b->Tag == 2) LoadSkin(b, u"MoveAll", u"MoveAll_Down", u"", u"MoveAll_Over");
    }
  };
  auto floatSelect = [this](bool select, bool moveAll) {
    if (!Board.Floats().FloatPen) return;
    Board.Floats().FloatPen->btnSelect->SetDown(select);
    Board.Floats().FloatPen->btnMoveAll->SetDown(moveAll);
  };
  auto afterEraser = [this] {
    Board.ClearSelObjs();
    Board.UpdateCanvas(false, true);
  };

  // The case of each tool group rests the other groups before it presses its own button, so that
  // the button of the tool being left does not stay held.
  switch (Value) {
    case TEventKind::ekFree:
    case TEventKind::ekBrush:
    case TEventKind::ekLine:
    case TEventKind::ekRect:
    case TEventKind::ekFillRect:
    case TEventKind::ekEllipse:
    case TEventKind::ekFillEllipse:
    case TEventKind::ekBArrow:
    case TEventKind::ekEArrow:
    case TEventKind::ekSmartFigure: {
      eraserReset();
      eraserRelease();
      zoomReset();
      zoomRelease();
      selectReset();
      const bool smart = Value == TEventKind::ekSmartFigure;
      // For ekRect the number is 4 and the picture kFigureBases[3], RECTANGLE. The bar button's
      // Tag is not changed here: if it names another pen, figureReset goes back to that one when a
      // tool of another group is chosen.
      const int tag = smart ? 10 : PenKindOf(Value);
      const std::u16string_view base = kFigureBases[tag - 1];
      // The chosen pen looks pressed: its pressed picture is also its normal one.
      for (TPngImageButton* b : {Board.Widgets().btnFigure, Board.Widgets().btnFigureLR})
        LoadSkin(b, Cat(base, u"_down"), Cat(base, u"_Down"), u"", Cat(base, u"_Over"));
      figureRelease();
      if (Board.Floats().FloatFigure) Board.Floats().FloatFigure->FigureButton(tag)->SetDown(true);
      // The selection is not the tool: its ring button is not held.
      floatSelect(false, false);
      centre = CentrePicture(Value, light);
      setCentre = true;
      break;
    }
    case TEventKind::ekSelect:
    case TEventKind::ekMoveAll: {
      // The old selection goes before either tool starts, and the whole bitmap area is refreshed,
      // provided there is a bitmap yet.
      Board.ClearSelObjs();
      if (Board.PageView().MemBMP)
        Board.PageView().RefreshRect(
            TRect{0, 0, Board.PageView().MemBMP->Width(), Board.PageView().MemBMP->Height()});
      figureReset();
      figureRelease();
      eraserReset();
      eraserRelease();
      zoomReset();
      zoomRelease();
      const bool select = Value == TEventKind::ekSelect;
      const std::u16string_view base = select ? u"Select" : u"MoveAll";
      for (TPngImageButton* b : {Board.Widgets().btnSelect, Board.Widgets().btnSelectLR})
        LoadSkin(b, Cat(base, u"_down"), Cat(base, u"_Down"), u"", Cat(base, u"_Over"));
      floatSelect(select, !select);
      centre = select ? u"f_s_m_select_mode" : u"f_s_m_MoveAll";
      setCentre = true;
      break;
    }
    case TEventKind::ekSelEraser:
    case TEventKind::ekAreaEraser:
    case TEventKind::ekFreeEraser: {
      figureReset();
      figureRelease();
      eraserRelease();
      zoomReset();
      zoomRelease();
      selectReset();
      floatSelect(false, false);
      if (Value == TEventKind::ekSelEraser) {
        // The selection eraser keeps its unselected picture as the normal one.
        for (TPngImageButton* b : {Board.Widgets().btnEraser, Board.Widgets().btnEraserLR})
          LoadSkin(b, u"ERASER_select", u"ERASER_SELECT_Down", u"", u"ERASER_SELECT_Over");
        if (Board.Floats().FloatEraser) Board.Floats().FloatEraser->btnEraserSel->SetDown(true);
        centre = u"f_s_m_eraser_select";
      } else if (Value == TEventKind::ekAreaEraser) {
        for (TPngImageButton* b : {Board.Widgets().btnEraser, Board.Widgets().btnEraserLR})
          LoadSkin(b, u"ERASERAREA_down", u"ERASERAREA_Down", u"", u"ERASERAREA_Over");
        if (Board.Floats().FloatEraser) Board.Floats().FloatEraser->btnEraserArea->SetDown(true);
        centre = u"f_s_m_eraserarea";
      } else {
        // The size comes from Board.FreeEraserSize, so it has to be set before this call, as
        // ChangeEraser does. A size other than 10, 20 or 30 ends with an empty name and clears the
        // centre picture.
        centre = u"";
        if (Board.FreeEraserSize == 10 || Board.FreeEraserSize == 20 || Board.FreeEraserSize == 30) {
          const std::u16string base = u"ERASER" + QString::number(Board.FreeEraserSize).toStdU16String();
          for (TPngImageButton* b : {Board.Widgets().btnEraser, Board.Widgets().btnEraserLR})
            LoadSkin(b, base, base + u"_Down", u"", base + u"_Over");
          // Size 20 gives index 2: btnEraser20 is held, the picture is f_s_m_eraser20 and the
          // cursor is number 4. The size test keeps index within 1 to 3, so the null entry at 0 is
          // not reached.
          const int index = Board.FreeEraserSize / 10;
          if (Board.Floats().FloatEraser) {
            TPngImageButton* held[4] = {nullptr, Board.Floats().FloatEraser->btnEraser10,
                                        Board.Floats().FloatEraser->btnEraser20, Board.Floats().FloatEraser->btnEraser30};
            held[index]->SetDown(true);
          }
          static constexpr std::u16string_view kCentres[4] = {u"", u"f_s_m_eraser10", u"f_s_m_eraser20",
                                                              u"f_s_m_eraser30"};
          centre = kCentres[index];
          if (Board.Widgets().pb) Board.Widgets().pb->setCursor(platform::AppCursor(2 + index));
        }
      }
      setCentre = true;
      break;
    }
    case TEventKind::ekZoomRect:
      figureReset();
      figureRelease();
      eraserRelease();
      eraserReset();
      selectReset();
      floatSelect(false, false);
      // zoomReset is not needed in this case, as both zoom buttons get their pressed pictures here
      // whatever their Tag says.
      for (TPngImageButton* b : {Board.Widgets().btnZoom, Board.Widgets().btnZoomLR})
        LoadSkin(b, u"ZoomRect_down", u"ZoomRect_Down", u"zoomrect_disable", u"ZoomRect_Over");
      if (Board.Floats().FloatZoom) Board.Floats().FloatZoom->btnZoomRect->SetDown(true);
      centre = u"f_s_m_zoomrect";
      setCentre = true;
      break;
    default:
      break;
  }

  // An empty name clears the picture without asking SkinPicture for it, and so does a picture that
  // comes back null. With setCentre false the last picture stays.
  if (setCentre && Board.Floats().FloatMain) {
    const QImage picture = centre.empty() ? QImage() : SkinPicture(centre);
    Board.Floats().FloatMain->imgMain->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
  }
  // The free pen always shows its pen-dot cursor.
  if (Value == TEventKind::ekFree && Board.Widgets().pb)
    Board.Widgets().pb->setCursor(platform::AppCursor(1));
  // The selection and area erasers start with nothing selected.
  if (Value == TEventKind::ekSelEraser || Value == TEventKind::ekAreaEraser ||
      Value == TEventKind::ekFreeEraser)
    afterEraser();
}

// ---------------------------------------------------------------- PenColor and PenTrans

void TTools::SetPenColor(TColor Value) {
  TFormWidgets& W = Board.Widgets();
  // Stored before the table is searched: a colour that is not in PenColors still becomes the pen
  // colour, while the bar buttons, their Tags and AppInfo.PenColor keep the last listed one.
  FPenColor = Value;
  if (Board.Floats().FloatColor)
    for (TPngImageButton* b : Board.Floats().FloatColor->ColorBtns) b->SetDown(false);
  // PenColors and kColorBases run in parallel, and the first match wins. AppInfo.PenColor takes
  // the index from 0, while the Tags count from 1: RED is entry 9, saved as 9 with Tag 10.
  for (int i = 0; i < 16; ++i) {
    if (PenColors[i] != Value) continue;
    const std::u16string_view base = kColorBases[i];
    for (TPngImageButton* b : {W.btnColor, W.btnColorLR})
      LoadSkin(b, base, Cat(base, u"_DOWN"), u"", Cat(base, u"_OVER"));
    if (Board.Floats().FloatColor) Board.Floats().FloatColor->ColorBtns[i]->SetDown(true);
    AppInfo.PenColor = i;
    W.btnColor->Tag = i + 1;
    W.btnColorLR->Tag = i + 1;
    break;
  }
  Board.LoadButtonHints();
  if (Board.Floats().FloatMain) Board.Floats().FloatMain->LoadHint();
  // Choosing a colour also goes back to the pen or shape on the figure button, for instance from
  // an eraser, and drops the selection.
  btnFigureClick();
}

// Stores the transparency and dresses the buttons to match: when light, the pressed picture also
// serves as the normal one, so the button looks held. SetEventKind calls this for the brush, so
// calling SetEventKind from here would recurse.
void TTools::SetPenTrans(TPenTransparency Value) {
  TFormWidgets& W = Board.Widgets();
  FPenTrans = Value;
  TPngImageButton* floating = Board.Floats().FloatFigure ? Board.Floats().FloatFigure->btnPenTrans : nullptr;
  if (Value == TPenTransparency::ptNormal) {
    for (TPngImageButton* b : {W.btnPenTrans, W.btnPenTransLR})
      LoadSkin(b, u"Trans", u"Trans_down", u"Trans_Dis", u"trans_over");
    if (floating) floating->SetDown(false);
  } else {
    LoadSkin(W.btnPenTrans, u"Trans_down", u"Trans_Down", u"Trans_Dis", u"Trans_over");
    LoadSkin(W.btnPenTransLR, u"Trans_down", u"Trans_down", u"Trans_Dis", u"trans_over");
    if (floating) floating->SetDown(true);
  }
  // Only tools with both a light and a normal picture are redrawn. With an eraser or the selection
  // active, the centre picture shows that tool and has to stay.
  if ((FEventKind == TEventKind::ekFree || IsFigureKind(FEventKind)) && Board.Floats().FloatMain) {
    const QImage picture = SkinPicture(CentrePicture(FEventKind, Value == TPenTransparency::ptLight));
    Board.Floats().FloatMain->imgMain->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
  }
  if (floating) floating->update();
}

// ---------------------------------------------------------------- the tool buttons' choices

void TTools::ChangePenKind(int Kind) {
  // The Tags are the memory of the chosen pen, which btnFigureClick and figureReset read later.
  // Kind 10 is stored here without a change of tool; btnFigureClick turns it into ekSmartFigure.
  Board.Widgets().btnFigure->Tag = Kind;
  Board.Widgets().btnFigureLR->Tag = Kind;
  if (Kind >= 1 && Kind <= 9) SetEventKind(KindOfPenKind(Kind));
  Board.LoadButtonHints();
  Board.ClearSelObjs();
  Board.UpdateCanvas(false, true);
}

// Takes up the pen or shape last chosen, reading the Tag of the figure button that belongs to the
// current bar position. At other positions, or without the floating window, tag stays 0: the tool
// is kept, but the selection is still cleared.
void TTools::btnFigureClick() {
  int tag = 0;
  switch (Board.ToolPosition()) {
    case TToolPosition::fpBottom:
    case TToolPosition::fpTop:
      tag = Board.Widgets().btnFigure->Tag;
      break;
    case TToolPosition::fpLeft:
    case TToolPosition::fpRight:
      tag = Board.Widgets().btnFigureLR->Tag;
      break;
    case TToolPosition::fpFloating:
      tag = Board.Floats().FloatMain ? Board.Floats().FloatMain->btnFigure->Tag : 0;
      break;
    default:
      break;
  }
  if (tag >= 1 && tag <= 9) SetEventKind(KindOfPenKind(tag));
  if (tag == 10) SetEventKind(TEventKind::ekSmartFigure);
  Board.ClearSelObjs();
  Board.UpdateCanvas(false, false);
}

// Kind 1 erases the whole page at once and then goes back to drawing; 2 to 6 choose an eraser that
// stays the tool. The Tags are set even when erasing everything is declined, which is the case
// eraserReset provides for.
void TTools::ChangeEraser(int Kind) {
  TFormWidgets& W = Board.Widgets();
  if (frmMenu) frmMenu->Close();
  W.btnEraser->Tag = Kind;
  W.btnEraserLR->Tag = Kind;
  switch (Kind) {
    case 1: {
      bool goOn = true;
      if (AppInfo.ConfirmAllEraser) goOn = Board.DisplayMsg(Lang(u"Messages", 121), 32, 4) == 6;
      if (goOn) {
        const TEventKind saved = FEventKind;
        SetEventKind(TEventKind::ekEraseAll);
        Board.EraseAll();
        // These pictures survive the return to a pen: eraserReset then sees Tag 1 with ekEraseAll
        // as the previous tool and loads nothing.
        for (TPngImageButton* b : {W.btnEraser, W.btnEraserLR})
          LoadSkin(b, u"ERASERALL", u"ERASERALL_Down", u"", u"ERASERALL_Over");
        Board.AddModifyEvents(TEventKind::ekDelAll);
        // A drawing tool comes back as it was. Coming from a selection, zoom or eraser tool, the
        // choice on the figure button goes through ChangePenKind instead, or the free pen is taken
        // if that Tag is 0.
        if ((saved >= TEventKind::ekFree && saved <= TEventKind::ekEArrow) ||
            saved == TEventKind::ekSmartFigure)
          SetEventKind(saved);
        else if (W.btnFigure->Tag != 0)
          ChangePenKind(W.btnFigure->Tag);
        else
          SetEventKind(TEventKind::ekFree);
        if (Board.Hooks.UpdateNavigator) Board.Hooks.UpdateNavigator();
      }
      // Whatever the answer, what was erased or drawn before cannot come back.
      Board.UndoRedoClear();
      break;
    }
    case 2:
      Board.ClearSelObjs();
      Board.UpdateCanvas(false, true);
      SetEventKind(TEventKind::ekSelEraser);
      break;
    case 3:
      Board.ClearSelObjs();
      Board.UpdateCanvas(false, true);
      SetEventKind(TEventKind::ekAreaEraser);
      break;
    case 4:
    case 5:
    case 6:
      // The free eraser of 10, 20 or 30 pixels.
      Board.FreeEraserSize = 10 * (Kind - 3);
      Board.ClearSelObjs();
      Board.UpdateCanvas(false, true);
      SetEventKind(TEventKind::ekFreeEraser);
      break;
    default:
      break;
  }
  Board.LoadButtonHints();
}

void TTools::SetSelect(int Kind) {
  TFormWidgets& W = Board.Widgets();
  // CurrNote counts from 1, so page 1 is entry 0 of NoteFileList. A number outside the list gives
  // an empty name, which counts as not movable.
  const std::u16string page =
      Board.CurrNote() >= 1 && static_cast<std::size_t>(Board.CurrNote()) <= NoteFileList.size()
          ? NoteFileList[static_cast<std::size_t>(Board.CurrNote()) - 1]
          : std::u16string();
  // No page, or a page without a name, has nothing to move.
  const bool expandable = !page.empty() && (LanguageID == kKorean || page[0] == u'd' || page[0] == u'w');
  // Except in Korean, the name's first letter decides: d or w lets the page move. The test for an
  // empty name has to come first, since page[0] is read after it.
  if (expandable) {
    if (Kind == 1) {
      for (TPngImageButton* b : {W.btnSelect, W.btnSelectLR})
        LoadSkin(b, u"Select", u"Select_Down", u"", u"Select_Over");
      // SetEventKind loads the pressed pictures over the ones just set, so the button ends up
      // looking held.
      SetEventKind(TEventKind::ekSelect);
    } else if (Kind == 2) {
      for (TPngImageButton* b : {W.btnSelect, W.btnSelectLR})
        LoadSkin(b, u"MoveAll", u"MoveAll_Down", u"", u"MoveAll_Over");
      SetEventKind(TEventKind::ekMoveAll);
    }
    W.btnSelect->Tag = Kind;
    W.btnSelectLR->Tag = Kind;
  } else {
    // A page that cannot move as a whole only selects objects.
    for (TPngImageButton* b : {W.btnSelect, W.btnSelectLR})
      LoadSkin(b, u"Select", u"Select_Down", u"", u"Select_Over");
    SetEventKind(TEventKind::ekSelect);
    // Tag 1 replaces a stored 2, so that the next click on the button selects objects and does not
    // ask for a whole-page move.
    W.btnSelect->Tag = 1;
    W.btnSelectLR->Tag = 1;
  }
  Board.LoadButtonHints();
}

// Flips between normal and light. The brush is refused because SetEventKind keeps it opaque, and
// nothing changes while isDrawing() holds.
void TTools::btnPenTransClick() {
  if (isDrawing() || FEventKind == TEventKind::ekBrush) return;
  SetPenTrans(FPenTrans == TPenTransparency::ptNormal ? TPenTransparency::ptLight
                                                      : TPenTransparency::ptNormal);
}

// Follows the Tag that SetSelect left on the pressed button: 1 selects, 2 moves the whole page,
// another value does nothing.
void TTools::btnSelectClick(TPngImageButton* Sender) {
  if (isDrawing() || !Sender) return;
  if (Sender->Tag == 1) SetEventKind(TEventKind::ekSelect);
  if (Sender->Tag == 2) SetEventKind(TEventKind::ekMoveAll);
}

// Repeats the last eraser choice. With Tag 1 that means erasing everything again, including the
// question if it is turned on.
void TTools::btnEraserClick(TPngImageButton* Sender) {
  if (Sender) ChangeEraser(Sender->Tag);
}

}  // namespace veltra
