// The seven rings around the floating tool window, clicked as a user clicks
// them on a started board: what each click leaves on the board (tool,
// colour, width, transparency, pages) and in the floating window's rim
// buttons, the choices that come back to the last drawing tool, clicks in
// the middle of a stroke, the buttons tied to features the board may lack,
// and the shape of the ring windows.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <functional>
#include <optional>
#include <vector>

#include "board/canvas/PaintBox.h"
#include "board/startup/BoardFixture.h"
#include "board/uFloatColor.h"
#include "board/uFloatEraser.h"
#include "board/uFloatFigure.h"
#include "board/uFloatMain.h"
#include "board/uFloatNote.h"
#include "board/uFloatPen.h"
#include "board/uFloatRec.h"
#include "board/uFloatZoom.h"
#include "shared/uEvent_43.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

class Rings : public BoardTest {
 protected:
  // A floating board drawing with the black free pen at width 3; the rim
  // buttons hold the values a ring click must overwrite.
  TfrmCanvas& StartFloating() {
    TfrmCanvas& b = Start();
    b.SetToolPosition(TToolPosition::fpFloating);
    CurrPenWidth = 3;
    b.ChangePenWidthRes();
    b.SetPenTrans(TPenTransparency::ptNormal);
    b.SetPenColor(PenColors[0]);
    b.ChangePenKind(1);
    FloatMainOf(b)->btnFigure->Tag = 1;
    FloatMainOf(b)->btnPenMode->Tag = 2;
    FloatMainOf(b)->btnEraser->Tag = 3;
    FloatMainOf(b)->btnZoom->Tag = 7;
    for (QWidget* ring : AllRings(b)) ring->show();
    return b;
  }
  static std::vector<TFloatRing*> AllRings(TfrmCanvas& b) {
    return {FloatColorOf(b).get(), FloatPenOf(b).get(), FloatFigureOf(b).get(), FloatEraserOf(b).get(),
            FloatNoteOf(b).get(),  FloatRecOf(b).get(), FloatZoomOf(b).get()};
  }
  // A real click in the middle of the button.
  static void ClickOn(TPngImageButton* button) {
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
  }
  void PressOnPage(QEvent::Type type, QPoint p) {
    QWidget* pb = PagePaintBox(*board);
    QMouseEvent event(type, QPointF(p), QPointF(pb->mapToGlobal(p)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pb, &event);
  }
};

using TButtonOf = TPngImageButton* (*)(TfrmCanvas&);
using TRimOf = TEzRgnBtn* TfrmFloatMain::*;

struct TClickCase {
  const char* Name;
  std::vector<TButtonOf> Clicks;
  TEventKind Kind;
  TColor Color;
  int Width;
  TPenTransparency Trans;
  int NewPages;
  TRimOf Rim;  // the rim button whose Tag the clicks set
  int RimTag;
  int AnswerYesNo = 0;  // the answer to the erase-all question, 0: none asked
};

TPngImageButton* Lime(TfrmCanvas& b) {
  return FloatColorOf(b)->ColorBtns[10];
}
TPngImageButton* Navy(TfrmCanvas& b) {
  return FloatColorOf(b)->ColorBtns[4];
}
TPngImageButton* Width1(TfrmCanvas& b) {
  return FloatColorOf(b)->WidthBtns[0];
}
TPngImageButton* Width3(TfrmCanvas& b) {
  return FloatColorOf(b)->WidthBtns[2];
}
TPngImageButton* Width4(TfrmCanvas& b) {
  return FloatColorOf(b)->WidthBtns[3];
}
TPngImageButton* Line(TfrmCanvas& b) {
  return FloatFigureOf(b)->btnLine;
}
TPngImageButton* Ellipse(TfrmCanvas& b) {
  return FloatFigureOf(b)->btnCircle;
}
TPngImageButton* Brush(TfrmCanvas& b) {
  return FloatFigureOf(b)->btnBrushPen;
}
TPngImageButton* EArrow(TfrmCanvas& b) {
  return FloatFigureOf(b)->btnEArrow;
}
TPngImageButton* Trans(TfrmCanvas& b) {
  return FloatFigureOf(b)->btnPenTrans;
}
TPngImageButton* EraseAll(TfrmCanvas& b) {
  return FloatEraserOf(b)->btnEraserAll;
}
TPngImageButton* EraseObject(TfrmCanvas& b) {
  return FloatEraserOf(b)->btnEraserSel;
}
TPngImageButton* EraseArea(TfrmCanvas& b) {
  return FloatEraserOf(b)->btnEraserArea;
}
TPngImageButton* Select(TfrmCanvas& b) {
  return FloatPenOf(b)->btnSelect;
}
TPngImageButton* MoveAll(TfrmCanvas& b) {
  return FloatPenOf(b)->btnMoveAll;
}
TPngImageButton* Blackboard(TfrmCanvas& b) {
  return FloatNoteOf(b)->btnBlackBoard;
}
TPngImageButton* GraphPaper(TfrmCanvas& b) {
  return FloatNoteOf(b)->btnGlyphNote;
}
TPngImageButton* ZoomRect(TfrmCanvas& b) {
  return FloatZoomOf(b)->btnZoomRect;
}

constexpr TColor kBlack = RGBColor(0, 0, 0);
constexpr auto ptNormal = TPenTransparency::ptNormal;
constexpr auto ptLight = TPenTransparency::ptLight;

const TClickCase kClickCases[] = {
    // Lime is one unit of red off pure green.
    {"Lime", {Lime}, TEventKind::ekFree, RGBColor(1, 255, 0), 3, ptNormal, 0, &TfrmFloatMain::btnFigure, 1},
    {"Navy", {Navy}, TEventKind::ekFree, RGBColor(0, 0, 128), 3, ptNormal, 0, &TfrmFloatMain::btnFigure, 1},
    {"Line", {Line}, TEventKind::ekLine, kBlack, 3, ptNormal, 0, &TfrmFloatMain::btnFigure, 3},
    {"EndArrow", {EArrow}, TEventKind::ekEArrow, kBlack, 3, ptNormal, 0, &TfrmFloatMain::btnFigure, 9},
    {"WidthKeepsTheFigure",
     {Ellipse, Width3},
     TEventKind::ekEllipse,
     kBlack,
     7,
     ptNormal,
     0,
     &TfrmFloatMain::btnFigure,
     6},
    // A width choice returns to the last drawing tool from an eraser ...
    {"WidthLeavesTheEraser",
     {Ellipse, EraseArea, Width1},
     TEventKind::ekEllipse,
     kBlack,
     1,
     ptNormal,
     0,
     &TfrmFloatMain::btnFigure,
     6},
    // ... and from the selection.
    {"WidthLeavesTheSelection",
     {Line, Select, Width4},
     TEventKind::ekLine,
     kBlack,
     10,
     ptNormal,
     0,
     &TfrmFloatMain::btnFigure,
     3},
    {"LightPen", {Line, Trans}, TEventKind::ekLine, kBlack, 3, ptLight, 0, &TfrmFloatMain::btnFigure, 3},
    {"LightPenTwiceIsOpaque",
     {Trans, Trans},
     TEventKind::ekFree,
     kBlack,
     3,
     ptNormal,
     0,
     &TfrmFloatMain::btnFigure,
     1},
    // The brush is always opaque: its transparency button does nothing.
    {"BrushStaysOpaque",
     {Brush, Trans},
     TEventKind::ekBrush,
     kBlack,
     3,
     ptNormal,
     0,
     &TfrmFloatMain::btnFigure,
     2},
    {"AreaEraser",
     {EraseObject, EraseArea},
     TEventKind::ekAreaEraser,
     kBlack,
     3,
     ptNormal,
     0,
     &TfrmFloatMain::btnEraser,
     3},
    {"ObjectEraser",
     {EraseObject},
     TEventKind::ekSelEraser,
     kBlack,
     3,
     ptNormal,
     0,
     &TfrmFloatMain::btnEraser,
     2},
    // Erase-all is never what the rim's eraser button offers again.
    {"EraseAllIsNotRemembered",
     {EraseObject, EraseAll},
     TEventKind::ekFree,
     kBlack,
     3,
     ptNormal,
     0,
     &TfrmFloatMain::btnEraser,
     2,
     6},
    {"EraseAllRefused",
     {EraseAll},
     TEventKind::ekFree,
     kBlack,
     3,
     ptNormal,
     0,
     &TfrmFloatMain::btnEraser,
     3,
     7},
    {"Select", {Select}, TEventKind::ekSelect, kBlack, 3, ptNormal, 0, &TfrmFloatMain::btnPenMode, 1},
    // A blackboard page can move as a whole; a graph page only selects.
    {"MoveBlackboard",
     {Blackboard, MoveAll},
     TEventKind::ekMoveAll,
     kBlack,
     3,
     ptNormal,
     1,
     &TfrmFloatMain::btnPenMode,
     2},
    {"MoveGraphPaper",
     {GraphPaper, MoveAll},
     TEventKind::ekSelect,
     kBlack,
     3,
     ptNormal,
     1,
     &TfrmFloatMain::btnPenMode,
     2},
    {"TwoPages",
     {Blackboard, GraphPaper},
     TEventKind::ekFree,
     kBlack,
     3,
     ptNormal,
     2,
     &TfrmFloatMain::btnFigure,
     1},
    // The rectangle button arms the zoom by a band, and the rim button remembers it.
    {"ZoomRectangle", {ZoomRect}, TEventKind::ekZoomRect, kBlack, 3, ptNormal, 0, &TfrmFloatMain::btnZoom, 3},
};

class RingClicks : public Rings, public ::testing::WithParamInterface<TClickCase> {};

TEST_P(RingClicks, LeaveTheBoardAndTheRimButtonsInTheChosenState) {
  const TClickCase& c = GetParam();
  TfrmCanvas& b = StartFloating();
  const std::size_t pages = NoteFileList.size();
  if (c.AnswerYesNo != 0) platform::TDialogScript::AnswerMessageBox(c.AnswerYesNo);
  for (TButtonOf button : c.Clicks) {
    // The floating window enables the move-page button when it opens the
    // ring, for the page then current.
    if (button == MoveAll) FloatPenOf(b)->btnMoveAll->setEnabled(true);
    ClickOn(button(b));
  }

  EXPECT_EQ(b.EventKind(), c.Kind);
  EXPECT_EQ(b.PenColor(), c.Color);
  EXPECT_EQ(CurrPenWidth, c.Width);
  EXPECT_EQ(b.PenTrans(), c.Trans);
  EXPECT_EQ(NoteFileList.size(), pages + static_cast<std::size_t>(c.NewPages));
  EXPECT_EQ(((*FloatMainOf(b)).*c.Rim)->Tag, c.RimTag);
}

INSTANTIATE_TEST_SUITE_P(Rings, RingClicks, ::testing::ValuesIn(kClickCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Rings, ClicksWhileAStrokeIsDrawnChangeNothing) {
  TfrmCanvas& b = StartFloating();
  const std::size_t pages = NoteFileList.size();
  FloatPenOf(b)->btnMoveAll->setEnabled(true);
  PressOnPage(QEvent::MouseButtonPress, QPoint(100, 100));
  ASSERT_TRUE(isDrawing());
  for (TButtonOf button : {Lime, Width4, Line, Trans, EraseObject, EraseAll, Select, MoveAll, Blackboard})
    ClickOn(button(b));
  PressOnPage(QEvent::MouseButtonRelease, QPoint(120, 110));

  EXPECT_EQ(b.EventKind(), TEventKind::ekFree);
  EXPECT_EQ(b.PenColor(), kBlack);
  EXPECT_EQ(CurrPenWidth, 3);
  EXPECT_EQ(b.PenTrans(), ptNormal);
  EXPECT_EQ(NoteFileList.size(), pages);
  EXPECT_EQ(FloatMainOf(b)->btnFigure->Tag, 1);
  EXPECT_EQ(FloatMainOf(b)->btnEraser->Tag, 3);
  EXPECT_EQ(FloatMainOf(b)->btnPenMode->Tag, 2);
}

TEST_F(Rings, TheTransparencyHandlerLeavesTheBrushOpaque) {
  TfrmCanvas& b = StartFloating();
  b.ChangePenKind(2);
  ASSERT_FALSE(FloatFigureOf(b)->btnPenTrans->isEnabled());
  // Even when reached without the button, the brush stays opaque.
  FloatFigureOf(b)->btnPenTransClick();
  EXPECT_EQ(b.PenTrans(), ptNormal);
}

TEST_F(Rings, ZoomAndImportButtonsWorkOnceTheBoardOffersThem) {
  TfrmCanvas& b = StartFloating();
  // A board without the zoom, the document import and the gallery.
  b.Hooks.SetZoom = {};
  b.Hooks.DocumentPrint = {};
  b.Hooks.OpenClipart = {};
  FloatZoomOf(b)->EnableZoomButtons();
  FloatNoteOf(b)->hide();
  FloatNoteOf(b)->show();
  for (TPngImageButton* z : FloatZoomOf(b)->Buttons()) EXPECT_FALSE(z->isEnabled());
  EXPECT_FALSE(FloatNoteOf(b)->btnOffice->isEnabled());
  EXPECT_FALSE(FloatNoteOf(b)->btnClipart->isEnabled());

  std::vector<int> zooms;
  int imports = 0, galleries = 0;
  b.Hooks.SetZoom = [&](int kind) {
    zooms.push_back(kind);
    if (kind == 3) b.SetEventKind(TEventKind::ekZoomRect);
  };
  b.Hooks.DocumentPrint = [&] { ++imports; };
  b.Hooks.OpenClipart = [&] { ++galleries; };
  // The rings look at the board's features whenever they open.
  for (QWidget* ring :
       {static_cast<QWidget*>(FloatZoomOf(b).get()), static_cast<QWidget*>(FloatNoteOf(b).get())}) {
    ring->hide();
    ring->show();
  }
  b.ChangePenKind(4);
  FloatMainOf(b)->btnFigure->Tag = 4;
  FloatZoomOf(b)->btnZoom100->SetDown(true);

  ClickOn(FloatZoomOf(b)->btnZoomRect);
  EXPECT_EQ(b.EventKind(), TEventKind::ekZoomRect);
  EXPECT_EQ(FloatMainOf(b)->btnZoom->Tag, 3);
  EXPECT_FALSE(FloatZoomOf(b)->btnZoom100->Down());
  // Any other zoom action returns to the last drawing tool.
  ClickOn(FloatZoomOf(b)->btnZoom200);
  EXPECT_EQ(b.EventKind(), TEventKind::ekRect);
  EXPECT_EQ(FloatMainOf(b)->btnZoom->Tag, 0);
  EXPECT_EQ(zooms, (std::vector<int>{3, 5}));

  ClickOn(FloatNoteOf(b)->btnOffice);
  ClickOn(FloatNoteOf(b)->btnClipart);
  EXPECT_EQ(imports, 1);
  EXPECT_EQ(galleries, 1);
}

TEST_F(Rings, ABackgroundClickGivesTheFloatingWindowTheFocus) {
  TfrmCanvas& b = StartFloating();
  FloatMainOf(b)->show();
  FloatColorOf(b)->raise();
  FloatColorOf(b)->activateWindow();
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == FloatColorOf(b).get(); }));
  // On the ring, inside the circle of buttons.
  QTest::mouseClick(FloatColorOf(b).get(), Qt::LeftButton, Qt::NoModifier, QPoint(136, 70));
  EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == FloatMainOf(b).get(); }));
}

TEST_F(Rings, EachRingIsCutToItsRingAndHoldsItsButtonsOnIt) {
  TfrmCanvas& b = StartFloating();
  const std::vector<TFloatRing*> rings = AllRings(b);
  // Colour, pen, figure, eraser, note, record, zoom: the buttons each shows.
  const int shown[] = {20, 4, 10, 3, 10, 2, 7};
  for (std::size_t r = 0; r < rings.size(); ++r) {
    TFloatRing* ring = rings[r];
    SCOPED_TRACE(r);
    EXPECT_EQ(ring->size(), QSize(272, 272));
    const QRegion mask = ring->mask();
    ASSERT_FALSE(mask.isEmpty());
    // The corners and the middle, where the floating window's disc sits, are cut away.
    for (QPoint p : {QPoint(0, 0), QPoint(271, 0), QPoint(0, 271), QPoint(271, 271), QPoint(136, 136)})
      EXPECT_FALSE(mask.contains(p)) << p.x() << "," << p.y();
    int visible = 0;
    for (QObject* child : ring->children()) {
      auto* button = dynamic_cast<TPngImageButton*>(child);
      if (!button || button->isHidden()) continue;
      ++visible;
      SCOPED_TRACE(button->objectName().toStdString());
      EXPECT_EQ(button->size(), QSize(27, 27));
      EXPECT_EQ(mask.intersected(button->geometry()), QRegion(button->geometry()));
      EXPECT_FALSE(button->PngNormal().isNull());
      EXPECT_FALSE(button->PngPress().isNull());
      EXPECT_FALSE(button->Hint().isEmpty());
    }
    EXPECT_EQ(visible, shown[r]);
  }
  // The board dresses the record button with its own, larger pictures while
  // it records; the button stays on the ring, clear of its neighbour.
  QImage pause(40, 40, QImage::Format_ARGB32);
  pause.fill(Qt::red);
  FloatRecOf(b)->btnRec->SetPngNormal(pause);
  EXPECT_EQ(FloatRecOf(b)->btnRec->geometry(), QRect(95, 230, 27, 27));
}

}  // namespace
}  // namespace veltra::test
