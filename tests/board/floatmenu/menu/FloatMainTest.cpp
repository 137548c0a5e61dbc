// The round floating tool window on a started board: its shape and rim
// buttons, what a click on each rim button opens and asks of the board, the
// centre disc (long press, right click, drag with the rings following), the
// board's menu offered from it, its close question, and that nothing on the
// rim acts while a stroke is being drawn.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <functional>
#include <optional>

#include "board/startup/BoardFixture.h"
#include "board/uFloatColor.h"
#include "board/uFloatEraser.h"
#include "board/uFloatFigure.h"
#include "board/uFloatMain.h"
#include "board/uFloatNote.h"
#include "board/uFloatPen.h"
#include "board/uFloatRec.h"
#include "board/uFloatZoom.h"
#include "platform/Resources.h"
#include "shared/uEvent_43.h"
#include "shared/uLang.h"
#include "support/BoardParts.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

// A ring's top left corner lies this far to the left of and above the floating window's. The tests
// compare a ring's position with the window's position minus this offset.
constexpr QPoint kRingOffset(TfrmFloatMain::FormSpace, TfrmFloatMain::FormSpace);
// Where the tests put the floating window: the rings around it and the menu
// opened from its disc fit on the offscreen screen.
constexpr QPoint kMenuPlace(200, 150);
// A point of the centre disc, in window coordinates.
constexpr QPoint kDiscPoint(80, 80);

QImage Skin(std::u16string_view name) {
  return platform::LoadPngResource(name);
}

// The middle of a rim button's round face, in window coordinates: the
// pictures carry the face around (26, 26).
QPoint FaceOf(const TEzRgnBtn* b) {
  return b->pos() + QPoint(26, 26);
}

// Reads the globals at each call, so the list names the forms of the board that is running now.
// Call it after StartFloating.
std::vector<TToolForm*> Rings() {
  return {frmFloatColor, frmFloatPen, frmFloatFigure, frmFloatEraser,
          frmFloatNote,  frmFloatRec, frmFloatZoom};
}

class FloatMain : public BoardTest {
 protected:
  // Runs before the board is destroyed. A test may end with the menu still open, and one that
  // stops in the middle of a stroke would leave its drawing flags set for the next test.
  void TearDown() override {
    if (board && FloatMainOf(*board)) FloatMainOf(*board)->mnuMenu->hide();
    DrawingFlags.fill(false);
    BoardTest::TearDown();
  }

  // A board whose tool bar floats, with the floating window at kMenuPlace.
  TfrmFloatMain& StartFloating() {
    TfrmCanvas& b = Start();
    if (b.ToolPosition() != TToolPosition::fpFloating) b.SetToolPosition(TToolPosition::fpFloating);
    fm = FloatMainOf(b).get();
    // The board's own window and the global must be the same object, since the tests reach it
    // through both.
    EXPECT_EQ(fm, frmFloatMain);
    fm->move(kMenuPlace);
    // Both windows are on the screen, as they are when a user clicks.
    EXPECT_TRUE(WaitUntil([&] {
      // A native window exists and takes clicks only once it has been shown, so each handle is
      // checked before it is used. ClickAt sends its events to this handle.
      return b.windowHandle() && b.windowHandle()->isExposed() && fm->isVisible() && fm->windowHandle() &&
             fm->windowHandle()->isExposed();
    }));
    return *fm;
  }

  // A click as the window system delivers it: to whatever the window shows
  // at that point, masks and all.
  void ClickAt(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(fm->windowHandle(), button, {}, p);
  }
  void ClickRim(TEzRgnBtn* b) { ClickAt(FaceOf(b)); }

  QPoint Global(QPoint p) const { return fm->mapToGlobal(p); }

  // Set by StartFloating and owned by the board. ClickAt, ClickRim and Global use it without a
  // check, so StartFloating has to come first.
  TfrmFloatMain* fm = nullptr;
};

// ---------------------------------------------------------------- the window and its rim

TEST_F(FloatMain, IsARoundStayOnTopToolWindowCutToItsDisc) {
  TfrmFloatMain& m = StartFloating();
  EXPECT_EQ(m.size(), QSize(185, 185));
  EXPECT_TRUE(m.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(m.windowFlags().testFlag(Qt::FramelessWindowHint));
  // The window type is a value spread over several bits, and Qt::Tool shares some of them with
  // other types. Masking out the whole type and comparing it is exact where testing a flag is not.
  EXPECT_EQ(m.windowFlags() & Qt::WindowType_Mask, Qt::Tool);

  const QImage bg = Skin(u"floatmenu_bg");
  ASSERT_EQ(bg.size(), QSize(185, 185));
  // QImage compares formats too, so both pictures are brought to the same one first.
  EXPECT_EQ(m.Image1->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
            bg.convertToFormat(QImage::Format_ARGB32));
  // Exactly the pixels that differ from the corner's colour stay.
  const QRegion mask = m.mask();
  // The top left pixel gives the colour that is cut away. The loop below compares the mask with
  // the picture at each of the 185 x 185 points.
  const QRgb key = bg.pixel(0, 0);
  for (int y = 0; y < bg.height(); ++y)
    for (int x = 0; x < bg.width(); ++x)
      ASSERT_EQ(mask.contains(QPoint(x, y)), bg.pixel(x, y) != key) << x << "," << y;
  EXPECT_FALSE(mask.contains(QPoint(0, 0)));
  EXPECT_FALSE(mask.contains(QPoint(184, 184)));
  EXPECT_TRUE(mask.contains(QPoint(92, 92)));

  EXPECT_EQ(m.imgMain->geometry(), QRect(58, 57, 71, 71));
  // The background picture also covers this point; the centre picture must lie above it to receive
  // the press.
  EXPECT_EQ(m.childAt(QPoint(92, 92)), m.imgMain);
}

struct TRimLook {
  // A pointer to member lets the table name a button without a window; m.*l.Button later picks the
  // real one.
  TEzRgnBtn* TfrmFloatMain::*Button;
  QPoint Place;
  // Disabled is null for the buttons whose disabled picture is not checked.
  const char16_t *Idle, *Down, *Disabled;
  int HintKey;
  const char16_t* Hint;
};

TEST_F(FloatMain, RimButtonsStandAtTheirPlacesWithTheirPicturesAndHintsAndDoNotOverlap) {
  TfrmFloatMain& m = StartFloating();
  const TRimLook looks[] = {
      {&TfrmFloatMain::btnColor,
       {11, 30},
       u"f_color",
       u"f_color_down",
       nullptr,
       970,
       u"Pen Color & Thickness"},
      {&TfrmFloatMain::btnPenMode, {41, 8}, u"f_mode", u"f_mode_down", nullptr, 971, u"Mode Change"},
      {&TfrmFloatMain::btnFigure, {93, 8}, u"f_figure", u"f_figure_down", nullptr, 965, u"Drawing Tools"},
      {&TfrmFloatMain::btnNote,
       {121, 30},
       u"f_note",
       u"f_note_down",
       nullptr,
       966,
       u"Note, Image & Document"},
      {&TfrmFloatMain::btnNext, {129, 80}, u"f_next", u"f_next_down", u"f_next_disable", 935, u"Next Note"},
      {&TfrmFloatMain::btnZoom, {107, 114}, u"f_zoom", u"f_zoom_down", u"f_zoom_disable", 967, u"Magnifier"},
      {&TfrmFloatMain::btnRec, {66, 131}, u"f_rec", u"f_rec_down", u"f_rec_disable", 968, u"Recording"},
      {&TfrmFloatMain::btnEraser, {22, 113}, u"f_eraser", u"f_eraser_down", nullptr, 969, u"Eraser"},
      {&TfrmFloatMain::btnPrev,
       {10, 80},
       u"f_prev",
       u"f_prev_down",
       u"f_prev_disable",
       934,
       u"Previous Note"},
  };
  // Collects the shapes of the buttons already looked at, in window coordinates, so that each new
  // one is compared with all before it.
  QRegion taken;
  for (const TRimLook& l : looks) {
    const TEzRgnBtn* b = m.*l.Button;
    SCOPED_TRACE(b->objectName().toStdString());
    EXPECT_EQ(b->pos(), l.Place);
    // Two missing pictures are both null images and would compare equal, so the idle picture must
    // exist before the comparison means anything.
    ASSERT_FALSE(Skin(l.Idle).isNull());
    EXPECT_EQ(b->PicIdle(), Skin(l.Idle));
    EXPECT_EQ(b->PicDown(), Skin(l.Down));
    EXPECT_EQ(b->PicUp(), Skin(l.Down)) << "pressed and released look the same";
    if (l.Disabled) {
      EXPECT_EQ(b->PicDsbld(), Skin(l.Disabled));
    }
    EXPECT_EQ(b->PaintMode(), TPaintMode::pmCrop);
    EXPECT_TRUE(b->Cropped());
    EXPECT_EQ(b->toolTip(), QString::fromStdU16String(l.Hint));
    // The literal above fixes the wording, and this line shows that it is the entry of the
    // language table under that key.
    EXPECT_EQ(b->toolTip(), QString::fromStdU16String(Lang(u"Hint", l.HintKey)));
    // The face takes the clicks at its middle; its corners belong to the disc.
    EXPECT_EQ(m.childAt(FaceOf(b)), b);
    // The button's own corner is cut away by its mask, so a click there must reach what lies below
    // it.
    EXPECT_NE(m.childAt(b->pos()), b);
    // A widget's mask is in its own coordinates. Moving it by the button's position makes it
    // comparable with the other buttons and with the window's mask.
    const QRegion shape = b->mask().translated(b->pos());
    EXPECT_FALSE(shape.intersects(taken)) << "overlaps a button dressed before";
    taken += shape;
    // Every point of the face is the button's, also where it reaches over
    // the centre disc's frame, and lies on the disc.
    int foreign = 0, offDisc = 0;
    // A region is a set of rectangles, so the loops visit each point of the shape once. Points are
    // counted rather than checked one by one, which gives one failure per button instead of
    // hundreds.
    for (const QRect& r : shape)
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
          if (m.childAt(QPoint(x, y)) != b) ++foreign;
          if (!m.mask().contains(QPoint(x, y))) ++offDisc;
        }
    EXPECT_EQ(foreign, 0);
    EXPECT_EQ(offDisc, 0);
  }
}

// ---------------------------------------------------------------- what a rim click does

struct TRimCase {
  const char* Name;
  TEzRgnBtn* TfrmFloatMain::*Button;
  // A function and not the form itself, because the table is filled when the tests are registered,
  // before a board has created its rings.
  TToolForm* (*Ring)();
  // The Tag of a rim button remembers its last choice, and the click acts on it: 3 on the figure
  // button selects the line tool.
  int TagBefore;  // -1: left as it is
  // Runs after the tool was set to the free pen and before the button's Tag is set. It may be
  // empty.
  std::function<void(TfrmCanvas&)> Arrange;
  TEventKind Tool;  // the board's tool afterwards
  int TagAfter;     // -1: not looked at
  std::function<void(TfrmCanvas&)> Check;
};

void PrintTo(const TRimCase& c, std::ostream* os) {
  *os << c.Name;
}

class RimClick : public FloatMain, public ::testing::WithParamInterface<TRimCase> {};

TEST_P(RimClick, OpensItsRingAroundTheWindowAndAsksTheBoard) {
  const TRimCase& c = GetParam();
  TfrmFloatMain& m = StartFloating();
  TfrmCanvas& b = *board;
  // A known starting tool: the cases that expect ekFree afterwards show that the click left the
  // tool alone, the others that it changed it.
  b.SetEventKind(TEventKind::ekFree);
  if (c.Arrange) c.Arrange(b);
  TEzRgnBtn* button = m.*c.Button;
  if (c.TagBefore >= 0) button->Tag = c.TagBefore;
  TToolForm* ring = c.Ring();
  ASSERT_NE(ring, nullptr);
  // Without this check a ring that was already open would pass as opened by the click.
  ASSERT_FALSE(ring->isVisible());

  ClickRim(button);

  EXPECT_TRUE(ring->isVisible());
  EXPECT_EQ(ring->pos(), m.pos() - kRingOffset);
  for (TToolForm* other : Rings())
    if (other != ring) {
      EXPECT_FALSE(other->isVisible()) << other->objectName().toStdString();
    }
  EXPECT_EQ(b.EventKind(), c.Tool);
  if (c.TagAfter >= 0) {
    EXPECT_EQ(button->Tag, c.TagAfter);
  }
  if (c.Check) c.Check(b);
  // The floating window is the front window again, over its ring.
  EXPECT_TRUE(WaitUntil([&] { return QGuiApplication::focusWindow() == m.windowHandle(); }))
      << "the active window is "
      << (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->objectName().toStdString()
                                         : "none");
}

// The same Tag means different tools on different buttons: 3 gives ekLine on btnFigure and
// ekAreaEraser on btnEraser. With its Tag left at the starting value, the eraser gives ekSelEraser
// and Tag 2.
INSTANTIATE_TEST_SUITE_P(
    Rim, RimClick,
    ::testing::Values(
        TRimCase{"Colour",
                 &TfrmFloatMain::btnColor,
                 []() -> TToolForm* { return frmFloatColor; },
                 -1,
                 {},
                 TEventKind::ekFree,
                 -1,
                 {}},
        TRimCase{"ModeMovesADrawnPage", &TfrmFloatMain::btnPenMode,
                 []() -> TToolForm* { return frmFloatPen; }, 2,
                 [](TfrmCanvas& b) { ASSERT_EQ(NoteFileList.at(b.CurrNote() - 1).substr(0, 2), u"w_"); },
                 TEventKind::ekMoveAll, 2,
                 [](TfrmCanvas& b) {
                   // On a drawn page the whole page can be moved, so Tag 2 is honoured. In the
                   // music paper case the same Tag falls back to 1, plain selection, and this
                   // button is disabled.
                   EXPECT_TRUE(frmFloatPen->btnMoveAll->isEnabled());
                   // The choice is also written to the matching button of the board's tool bar, so
                   // both bars agree on the last tool.
                   EXPECT_EQ(ToolButton(b, "btnSelect")->Tag, 2);
                 }},
        TRimCase{"ModeOnlySelectsOnMusicPaper", &TfrmFloatMain::btnPenMode,
                 []() -> TToolForm* { return frmFloatPen; }, 2, [](TfrmCanvas& b) { b.LoadNote(3); },
                 TEventKind::ekSelect, 1,
                 [](TfrmCanvas&) { EXPECT_FALSE(frmFloatPen->btnMoveAll->isEnabled()); }},
        TRimCase{"FigureTakesTheLastDrawingToolAgain",
                 &TfrmFloatMain::btnFigure,
                 []() -> TToolForm* { return frmFloatFigure; },
                 3,
                 {},
                 TEventKind::ekLine,
                 3,
                 [](TfrmCanvas& b) { EXPECT_EQ(ToolButton(b, "btnFigure")->Tag, 3); }},
        TRimCase{"EraserTakesTheLastEraserAgain",
                 &TfrmFloatMain::btnEraser,
                 []() -> TToolForm* { return frmFloatEraser; },
                 3,
                 {},
                 TEventKind::ekAreaEraser,
                 3,
                 [](TfrmCanvas& b) { EXPECT_EQ(ToolButton(b, "btnEraser")->Tag, 3); }},
        TRimCase{"EraserFirstClickPicksTheObjectEraserNeverEraseAll",
                 &TfrmFloatMain::btnEraser,
                 []() -> TToolForm* { return frmFloatEraser; },
                 -1,
                 {},
                 TEventKind::ekSelEraser,
                 2,
                 [](TfrmCanvas&) {
                   EXPECT_TRUE(platform::TDialogScript::Shown().empty()) << "no erase-all question";
                 }},
        TRimCase{"NoteReleasesItsDocumentButtons", &TfrmFloatMain::btnNote,
                 []() -> TToolForm* { return frmFloatNote; }, -1,
                 [](TfrmCanvas&) {
                   // Pressed beforehand, so that finding them released afterwards is the work of
                   // the click.
                   for (TPngImageButton* n :
                        {frmFloatNote->btnNoteList, frmFloatNote->btnLoadImage, frmFloatNote->btnOffice})
                     n->SetDown(true);
                 },
                 TEventKind::ekFree, -1,
                 [](TfrmCanvas&) {
                   for (TPngImageButton* n :
                        {frmFloatNote->btnNoteList, frmFloatNote->btnLoadImage, frmFloatNote->btnOffice})
                     EXPECT_FALSE(n->Down());
                 }},
        TRimCase{"Recording",
                 &TfrmFloatMain::btnRec,
                 []() -> TToolForm* { return frmFloatRec; },
                 -1,
                 {},
                 TEventKind::ekFree,
                 -1,
                 {}}),
    [](const ::testing::TestParamInfo<TRimCase>& info) { return std::string(info.param.Name); });

TEST_F(FloatMain, OpeningASecondRingLeavesTheFirstOpenBehindIt) {
  TfrmFloatMain& m = StartFloating();
  ClickRim(m.btnColor);
  ClickRim(m.btnRec);
  EXPECT_TRUE(frmFloatColor->isVisible());
  EXPECT_TRUE(frmFloatRec->isVisible());
  // Both rings take their place from the window alone, so the second one covers the first exactly.
  EXPECT_EQ(frmFloatColor->pos(), frmFloatRec->pos());
}

TEST_F(FloatMain, ZoomButtonIsOfferedOnlyWhenTheBoardCanZoomAndArmsTheRectangleZoomAgain) {
  TfrmFloatMain& m = StartFloating();
  TfrmCanvas& b = *board;
  // A board without the zoom.
  b.Hooks.SetZoom = nullptr;
  // Hiding and showing makes the window run its show handling now that the hook is gone.
  m.hide();
  m.show();
  EXPECT_FALSE(m.btnZoom->Enabled());
  EXPECT_EQ(m.btnZoom->ChosenPicture(), Skin(u"f_zoom_disable"));
  // Tag 7 goes with the pressed 100 percent button in the zoom ring: the last choice is a zoom
  // level and not the rectangle zoom.
  EXPECT_EQ(m.btnZoom->Tag, 7);
  EXPECT_TRUE(frmFloatZoom->btnZoom100->Down());
  ClickRim(m.btnZoom);
  EXPECT_FALSE(frmFloatZoom->isVisible());

  std::vector<int> zooms;
  // Only records what it is asked for, so the tests can tell a click that merely opens the ring
  // from one that also starts a zoom.
  b.Hooks.SetZoom = [&zooms](int kind) { zooms.push_back(kind); };
  m.EnableZoomButton();
  EXPECT_TRUE(m.btnZoom->Enabled());
  ClickRim(m.btnZoom);  // a zoom level was the last choice: the ring only
  EXPECT_TRUE(frmFloatZoom->isVisible());
  EXPECT_EQ(frmFloatZoom->pos(), m.pos() - kRingOffset);
  EXPECT_TRUE(zooms.empty());
  // Closed again, so that its being visible after the next click proves that this click opened it.
  frmFloatZoom->hide();
  m.btnZoom->Tag = 3;
  ClickRim(m.btnZoom);
  EXPECT_TRUE(frmFloatZoom->isVisible());
  // The hook gets the Tag as its argument and is called once, for the second click alone.
  EXPECT_EQ(zooms, std::vector<int>{3});
}

TEST_F(FloatMain, PageButtonsTurnThePageOnRelease) {
  TfrmFloatMain& m = StartFloating();
  TfrmCanvas& b = *board;
  b.LoadNote(1);
  ASSERT_EQ(NoteFileList.size(), 2u);
  // CurrNote counts from 1 while the page list counts from 0, so 2 is the last of the two pages.
  // The clicks below lead from 2 to 1, stay at 1 because there is no earlier page, and go back to
  // 2.
  ASSERT_EQ(b.CurrNote(), 2);
  ClickRim(m.btnPrev);
  EXPECT_EQ(b.CurrNote(), 1);
  ClickRim(m.btnPrev);
  EXPECT_EQ(b.CurrNote(), 1);
  ClickRim(m.btnNext);
  EXPECT_EQ(b.CurrNote(), 2);
  for (TToolForm* ring : Rings()) EXPECT_FALSE(ring->isVisible());

  // A disabled page button turns nothing.
  m.btnPrev->SetEnabled(false);
  ClickRim(m.btnPrev);
  EXPECT_EQ(b.CurrNote(), 2);
}

TEST_F(FloatMain, NoRimButtonActsWhileAStrokeIsBeingDrawn) {
  TfrmFloatMain& m = StartFloating();
  TfrmCanvas& b = *board;
  b.LoadNote(1);
  // Any call during the stroke fails the test at once; no list of calls has to be checked later.
  b.Hooks.SetZoom = [](int) { ADD_FAILURE() << "zoomed during a stroke"; };
  m.EnableZoomButton();
  // Each of these Tags would make its button change the tool or start a zoom if the click were
  // obeyed, so an unchanged board really means that the click was ignored.
  m.btnPenMode->Tag = 2;
  m.btnFigure->Tag = 3;
  m.btnEraser->Tag = 3;
  m.btnZoom->Tag = 3;
  const int page = b.CurrNote();

  // Press and move go straight to the board and the release is held back, which keeps the stroke
  // open during the rim clicks.
  b.pbMouseDown(Qt::LeftButton, {}, 100, 100);
  b.pbMouseMove(Qt::LeftButton, {}, 140, 120);
  // Without an open stroke the clicks below would work normally and the test would prove nothing.
  ASSERT_TRUE(isDrawing());
  for (TEzRgnBtn* rim : {m.btnColor, m.btnPenMode, m.btnFigure, m.btnNote, m.btnNext, m.btnZoom, m.btnRec,
                         m.btnEraser, m.btnPrev})
    ClickRim(rim);
  for (TToolForm* ring : Rings()) EXPECT_FALSE(ring->isVisible()) << ring->objectName().toStdString();
  EXPECT_EQ(b.EventKind(), TEventKind::ekFree);
  EXPECT_EQ(b.CurrNote(), page);
  EXPECT_EQ(m.btnPenMode->Tag, 2);
  // The tool bar's own figure button still has Tag 1; an obeyed click would have copied the 3 from
  // the rim button to it.
  EXPECT_EQ(ToolButton(b, "btnFigure")->Tag, 1);
  b.pbMouseUp(Qt::LeftButton, {}, 140, 120);

  ASSERT_FALSE(isDrawing());
  ClickRim(m.btnFigure);
  // btnFigure has kept its Tag 3 through the ignored click, so this one selects the line tool.
  EXPECT_EQ(b.EventKind(), TEventKind::ekLine) << "after the stroke the rim works again";
}

// ---------------------------------------------------------------- the centre disc

TEST_F(FloatMain, HoldingTheDiscOpensTheMenuAtThePointerAndAShortClickDoesNot) {
  TfrmFloatMain& m = StartFloating();
  // The menu opens where the pointer is, so the cursor is placed on the point that gets the press.
  QCursor::setPos(Global(kDiscPoint));
  QTest::mousePress(m.windowHandle(), Qt::LeftButton, {}, kDiscPoint);
  EXPECT_FALSE(m.mnuMenu->isVisible()) << "not before the press was held";
  ASSERT_TRUE(WaitUntil([&] { return m.mnuMenu->isVisible(); }, 3000));
  // Tells that the press was held long enough; after the short click below it is false.
  EXPECT_TRUE(m.bImgClick);
  EXPECT_EQ(m.mnuMenu->pos(), Global(kDiscPoint));
  // An open menu takes the mouse for itself, so it is closed before the release is sent to the
  // window.
  m.mnuMenu->hide();
  QTest::mouseRelease(m.windowHandle(), Qt::LeftButton, {}, kDiscPoint);

  QTest::mouseClick(m.windowHandle(), Qt::LeftButton, {}, kDiscPoint);
  EXPECT_FALSE(m.bImgClick);
  // Waits for twice the long press time, so that a timer left running by the short click would
  // have opened the menu by now.
  QTest::qWait(TfrmFloatMain::kLongPressMs * 2);
  EXPECT_FALSE(m.mnuMenu->isVisible());
  EXPECT_EQ(m.pos(), kMenuPlace);
}

TEST_F(FloatMain, RightClickOnTheDiscOpensTheMenuAtOnce) {
  TfrmFloatMain& m = StartFloating();
  QCursor::setPos(Global(kDiscPoint));
  ClickAt(kDiscPoint, Qt::RightButton);
  EXPECT_TRUE(m.mnuMenu->isVisible());
  EXPECT_EQ(m.mnuMenu->pos(), Global(kDiscPoint));
}

TEST_F(FloatMain, PressAndMoveDragsTheWindowWithItsRingsAndTheNextStartShowsItThere) {
  TfrmFloatMain& m = StartFloating();
  ClickRim(m.btnColor);
  ClickRim(m.btnEraser);
  // Both parts differ from zero, because a move along a single axis does not start a drag.
  const QPoint delta(37, 21);

  QTest::mousePress(m.windowHandle(), Qt::LeftButton, {}, kDiscPoint);
  QTest::mouseMove(m.windowHandle(), kDiscPoint + delta);
  EXPECT_TRUE(m.Dragging()) << "no window manager here: the window follows the pointer itself";
  // The window moves by the pointer's way, from (200, 150) to (237, 171).
  EXPECT_EQ(m.pos(), kMenuPlace + delta);
  // The pointer stays on the same point of the window it drags.
  QTest::mouseRelease(m.windowHandle(), Qt::LeftButton, {}, kDiscPoint);
  EXPECT_FALSE(m.Dragging());
  EXPECT_EQ(m.pos(), kMenuPlace + delta);

  // Checks the hidden rings as well: they follow the window too, so a ring opened later is already
  // in place.
  for (TToolForm* ring : Rings())
    EXPECT_EQ(ring->pos(), m.pos() - kRingOffset) << ring->objectName().toStdString();
  EXPECT_TRUE(frmFloatColor->isVisible());
  EXPECT_TRUE(frmFloatEraser->isVisible());
  EXPECT_EQ(AppInfo.FloatingX, m.x());
  EXPECT_EQ(AppInfo.FloatingY, m.y());
  QTest::qWait(TfrmFloatMain::kLongPressMs * 2);
  EXPECT_FALSE(m.mnuMenu->isVisible()) << "a drag is no long press";

  // A move along one axis only is not yet a drag.
  QTest::mousePress(m.windowHandle(), Qt::LeftButton, {}, kDiscPoint);
  QTest::mouseMove(m.windowHandle(), kDiscPoint + QPoint(15, 0));
  EXPECT_FALSE(m.Dragging());
  // Released where the pointer now is; the window has not moved, so this point is still 15 pixels
  // to the right of the press.
  QTest::mouseRelease(m.windowHandle(), Qt::LeftButton, {}, kDiscPoint + QPoint(15, 0));
  EXPECT_EQ(m.pos(), kMenuPlace + delta);

  // Closing the board is what brings the place into the settings file. The file holds it as text,
  // here 237 and 171.
  ASSERT_TRUE(Close());
  EXPECT_EQ(Ini(u"Position", u"FloatingX"),
            std::u16string(QString::number(kMenuPlace.x() + delta.x()).toStdU16String()));
  EXPECT_EQ(Ini(u"Position", u"FloatingY"),
            std::u16string(QString::number(kMenuPlace.y() + delta.y()).toStdU16String()));
}

TEST_F(FloatMain, MovesDuringTheFirstShowMoveTheRingsButAreNotKept) {
  TfrmFloatMain& m = StartFloating();
  const int x = AppInfo.FloatingX, y = AppInfo.FloatingY;
  // While this flag is set, a move is treated as part of starting up and not as the user's choice,
  // so the stored place must stay.
  board->FirstShow = true;
  m.move(300, 220);
  for (TToolForm* ring : Rings()) EXPECT_EQ(ring->pos(), QPoint(300, 220) - kRingOffset);
  EXPECT_EQ(AppInfo.FloatingX, x);
  EXPECT_EQ(AppInfo.FloatingY, y);
  // The same kind of move is stored once the flag is cleared, which shows that the flag alone made
  // the difference.
  board->FirstShow = false;
  m.move(310, 230);
  EXPECT_EQ(AppInfo.FloatingX, 310);
  EXPECT_EQ(AppInfo.FloatingY, 230);
}

// ---------------------------------------------------------------- the menu

std::vector<std::string> Names(const QMenu* menu) {
  // Collects the object names in menu order. Separators are actions with names of their own, and
  // hidden items are listed too.
  std::vector<std::string> names;
  for (const QAction* a : menu->actions()) names.push_back(a->objectName().toStdString());
  return names;
}

TEST_F(FloatMain, MenuHoldsTheBoardsCommandsInOrderWithTheirCaptionsAndIcons) {
  TfrmFloatMain& m = StartFloating();
  using V = std::vector<std::string>;
  EXPECT_EQ(Names(m.mnuMenu),
            (V{"mnuNew", "mnuOpen", "mnuSave", "mnuSaveas", "N11", "mnuSaveNote", "mnuPrintNote", "N7",
               "mnuTools", "mnuPosition", "mnuMultiUser", "mnuGesture", "N8", "mnuSendFile", "N2",
               "mnuConfig", "mnuLanguage", "N1", "mnuClose"}));
  EXPECT_EQ(Names(m.mnuTools->menu()), (V{"mnuVk", "mnuSpotlight", "imerClock1", "mnuWarpScreen"}));
  EXPECT_EQ(Names(m.mnuPosition->menu()),
            (V{"mnuLeft", "mnuRight", "mnuTop", "mnuBottom", "N12", "mnuFloating"}));
  EXPECT_EQ(Names(m.mnuMultiUser->menu()), (V{"mnuMultiUser2", "mnuMultiUser3", "mnuMultiUser4"}));
  // The names alone do not show what an entry is, so the N items are checked to be separators.
  for (QAction* sep : {m.N11, m.N7, m.N8, m.N2, m.N1, m.N12}) EXPECT_TRUE(sep->isSeparator());

  struct TCaption {
    QAction* Item;
    int Key;
    const char* English;
  };
  // The keys follow the menu's structure for some entries: the Toolbar position item is 807 and
  // its first four sides are 8071 to 8074.
  for (const TCaption& c : {TCaption{m.mnuNew, 800, "New lecture"},
                            TCaption{m.mnuOpen, 801, "Open project"},
                            TCaption{m.mnuSave, 802, "Save project"},
                            TCaption{m.mnuSaveas, 803, "Save project as"},
                            TCaption{m.mnuSaveNote, 804, "Save Note"},
                            TCaption{m.mnuPrintNote, 805, "Print Note"},
                            TCaption{m.mnuTools, 806, "Tools"},
                            TCaption{m.mnuVk, 8062, "Virtual keyboard"},
                            TCaption{m.mnuSpotlight, 8061, "Spotlight"},
                            TCaption{m.mnuWarpScreen, 8063, "Blind"},
                            TCaption{m.mnuPosition, 807, "Toolbar position"},
                            TCaption{m.mnuLeft, 8071, "Left"},
                            TCaption{m.mnuRight, 8072, "Right"},
                            TCaption{m.mnuTop, 8073, "Top"},
                            TCaption{m.mnuBottom, 8074, "Bottom"},
                            TCaption{m.mnuFloating, 8075, "Floating"},
                            TCaption{m.mnuMultiUser, 813, "Multi User"},
                            TCaption{m.mnuMultiUser2, 814, "2 User"},
                            TCaption{m.mnuMultiUser3, 815, "3 User"},
                            TCaption{m.mnuMultiUser4, 816, "4 User"},
                            TCaption{m.mnuGesture, 818, "Gesture Mode"},
                            TCaption{m.mnuSendFile, 812, "Upload contents"},
                            TCaption{m.mnuConfig, 810, "Confirguration"},
                            TCaption{m.mnuLanguage, 817, "Select Language"},
                            TCaption{m.mnuClose, 811, "Quit Veltra"}}) {
    EXPECT_EQ(c.Item->text(), QString::fromLatin1(c.English)) << c.Key;
    // Compared with the table as well as with the literal, so neither a caption fixed in the code
    // nor a changed table entry goes unnoticed.
    EXPECT_EQ(c.Item->text(), QString::fromStdU16String(Lang(u"Menu", c.Key))) << c.Key;
  }
  for (QAction* a : {m.mnuNew, m.mnuOpen, m.mnuSave, m.mnuSaveas, m.mnuSaveNote, m.mnuPrintNote, m.mnuTools,
                     m.mnuPosition, m.mnuMultiUser, m.mnuSendFile, m.mnuConfig, m.mnuLanguage, m.mnuClose})
    EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
  // The board's start-up puts the language items away, and the upload with
  // its separator where no contents server is set; it offers the gesture
  // mode.
  EXPECT_FALSE(m.mnuSendFile->isVisible());
  EXPECT_FALSE(m.N2->isVisible());
  EXPECT_FALSE(m.mnuLanguage->isVisible());
  EXPECT_TRUE(m.mnuGesture->isVisible());
  EXPECT_TRUE(m.N8->isVisible());
  // This entry stays in the Tools menu's list of actions, as checked above, but the user does not
  // see it.
  EXPECT_FALSE(m.imerClock1->isVisible());
}

TEST_F(FloatMain, LanguageItemsAreOneChoiceOfTwentySixLanguages) {
  TfrmFloatMain& m = StartFloating();
  ASSERT_EQ(m.LanguageItems.size(), 26u);
  EXPECT_EQ(Names(m.mnuLanguage->menu()).front(), "mnuKOR");
  EXPECT_EQ(Names(m.mnuLanguage->menu()).back(), "mnuNLD");
  // A sample with its Windows language numbers, such as 1042 for Korean and 1033 for US English.
  // The name and number of the other items are not checked here.
  const std::pair<const char*, int> some[] = {{"mnuKOR", 1042}, {"mnuENU", 1033}, {"mnuFAR", 1065},
                                              {"mnuVIT", 1066}, {"mnuARA", 1025}, {"mnuROM", 1048},
                                              {"mnuNLD", 1043}};
  for (const auto& [name, id] : some) {
    QAction* item = m.mnuMenu->findChild<QAction*>(name);
    ASSERT_NE(item, nullptr) << name;
    EXPECT_EQ(item->data().toInt(), id) << name;
  }
  for (QAction* item : m.LanguageItems) {
    EXPECT_TRUE(item->isCheckable());
    ASSERT_NE(item->actionGroup(), nullptr);
    // An exclusive group clears the mark of the previous item by itself. That works only if all 26
    // share one group, which the next line checks.
    EXPECT_TRUE(item->actionGroup()->isExclusive());
    EXPECT_EQ(item->actionGroup(), m.LanguageItems.front()->actionGroup());
  }
  // Each language is named in its own writing, so the user finds it whatever language the menu is
  // in.
  EXPECT_EQ(m.mnuMenu->findChild<QAction*>("mnuKOR")->text(), QString::fromUtf8("한국어"));
}

TEST_F(FloatMain, ItemsOfTheBoardsFeaturesAreEnabled) {
  TfrmFloatMain& m = StartFloating();
  TfrmCanvas& b = *board;
  for (QAction* a : {m.mnuMultiUser, m.mnuMultiUser2, m.mnuMultiUser3, m.mnuMultiUser4, m.mnuGesture}) {
    SetMenuCommandEnabled(b, a, true);  // what the board does when a recording ends
    EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
  }
  for (QAction* a : {m.mnuNew, m.mnuOpen, m.mnuSave, m.mnuSaveas, m.mnuSaveNote, m.mnuPrintNote, m.mnuTools,
                     m.mnuVk, m.mnuSpotlight, m.mnuWarpScreen, m.mnuPosition, m.mnuLeft, m.mnuRight, m.mnuTop, m.mnuBottom, m.mnuConfig, m.mnuClose})
    EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
  EXPECT_FALSE(m.mnuFloating->isEnabled()) << "the tool bar floats already";
}

// Needs no board: the window is built alone for each language, so this is not a FloatMain test.
class MenuDirection : public ::testing::TestWithParam<std::pair<int, Qt::LayoutDirection>> {
 protected:
  // LanguageID is global and would otherwise carry a right-to-left language into the next test.
  void TearDown() override { LanguageID = 0; }
};

TEST_P(MenuDirection, ArabicAndFarsiReadTheMenuRightToLeft) {
  const auto [language, direction] = GetParam();
  ResetGlobals();
  ASSERT_EQ(frmCanvas, nullptr);
  // Has to be set before the window is built, because the direction of its menus is settled during
  // construction.
  LanguageID = language;
  TfrmFloatMain m;
  EXPECT_EQ(m.mnuMenu->layoutDirection(), direction);
  // Submenus are menus of their own, so the direction is checked on one of them too.
  EXPECT_EQ(m.mnuPosition->menu()->layoutDirection(), direction);
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuDirection,
                         ::testing::Values(std::pair{1025, Qt::RightToLeft}, std::pair{1065, Qt::RightToLeft},
                                           std::pair{1033, Qt::LeftToRight},
                                           std::pair{1042, Qt::LeftToRight}));

TEST_F(FloatMain, NewAsksToSaveAModifiedDocumentFirst) {
  TfrmFloatMain& m = StartFloating();
  TfrmCanvas& b = *board;
  // Makes a second page, so that a new document, which has one, can be told from the old one.
  b.LoadNote(1);
  ASSERT_EQ(NoteFileList.size(), 2u);
  ProjectState.Modified = true;

  platform::TDialogScript::AnswerMessageBox(platform::IDCANCEL);
  m.mnuNew->trigger();
  ASSERT_EQ(platform::TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(platform::TDialogScript::Shown()[0].Text, Lang(u"Messages", 103));
  EXPECT_EQ(NoteFileList.size(), 2u) << "cancelled: the document stays";
  EXPECT_TRUE(ProjectState.Modified);

  platform::TDialogScript::AnswerMessageBox(platform::IDNO);
  m.mnuNew->trigger();
  // Shown keeps collecting over the whole test: one question from the cancelled try and one from
  // this one.
  EXPECT_EQ(platform::TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(NoteFileList.size(), 1u) << "a new document of one page";
  EXPECT_FALSE(ProjectState.Modified);
}

TEST_F(FloatMain, OpenAndSaveAsAskForAFile) {
  TfrmFloatMain& m = StartFloating();
  m.mnuOpen->trigger();
  // The record grows with each dialog, so the first is read at index 0 and the second at index 1
  // below.
  ASSERT_EQ(platform::TDialogScript::Shown().size(), 1u);
  EXPECT_TRUE(platform::TDialogScript::Shown()[0].FileDialog);
  m.mnuSaveas->trigger();
  ASSERT_EQ(platform::TDialogScript::Shown().size(), 2u);
  EXPECT_TRUE(platform::TDialogScript::Shown()[1].FileDialog);
}

TEST_F(FloatMain, PositionItemsDockTheToolBarAndKeepTheFloatingPlace) {
  TfrmFloatMain& m = StartFloating();
  TfrmCanvas& b = *board;
  // Differs from the place StartFloating chose, so the values checked at the end can only come
  // from this move.
  m.move(250, 160);
  // Opens a ring first, to show that docking the tool bar closes it together with the window.
  ClickRim(m.btnColor);
  m.mnuBottom->trigger();
  EXPECT_EQ(b.ToolPosition(), TToolPosition::fpBottom);
  EXPECT_FALSE(m.isVisible());
  EXPECT_FALSE(frmFloatColor->isVisible());
  EXPECT_EQ(AppInfo.FloatingX, 250);
  EXPECT_EQ(AppInfo.FloatingY, 160);
}

TEST_F(FloatMain, GestureItemTogglesItsMarkAndTheBoards) {
  TfrmFloatMain& m = StartFloating();
  TfrmCanvas& b = *board;
  const bool before = m.mnuGesture->isChecked();
  // Calls the handler itself. Triggering a checkable action flips its mark before the handler
  // runs, which would blur what the handler does.
  m.mnuGestureClick();
  EXPECT_EQ(m.mnuGesture->isChecked(), !before);
  // The board's menu has an item of its own for the mode, and both marks must change together.
  EXPECT_EQ(MenuItem(b, "mnuGesture")->isChecked(), !before);
  m.mnuGestureClick();
  EXPECT_EQ(m.mnuGesture->isChecked(), before);
  EXPECT_EQ(MenuItem(b, "mnuGesture")->isChecked(), before);
}

TEST_F(FloatMain, ALanguageItemIsChosenAndStoredForTheNextStart) {
  TfrmFloatMain& m = StartFloating();
  QAction* german = m.mnuMenu->findChild<QAction*>("mnuDEU");
  QAction* dutch = m.mnuMenu->findChild<QAction*>("mnuNLD");
  ASSERT_TRUE(german && dutch);
  german->trigger();
  // 1031 is the Windows number of German and 1043 that of Dutch. The number goes into AppInfo at
  // once, and a message follows.
  EXPECT_EQ(AppInfo.Language, 1031);
  ASSERT_EQ(platform::TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(platform::TDialogScript::Shown()[0].Text, Lang(u"Config", 318));
  dutch->trigger();
  EXPECT_EQ(AppInfo.Language, 1043);
  EXPECT_TRUE(dutch->isChecked());
  EXPECT_FALSE(german->isChecked()) << "one language is chosen at a time";
}

TEST_F(FloatMain, QuitClosesTheBoardAfterItsOwnQuestion) {
  TfrmFloatMain& m = StartFloating();
  ProjectState.Modified = true;
  platform::TDialogScript::AnswerMessageBox(platform::IDCANCEL);
  m.mnuClose->trigger();
  // Cancel must stop the close completely: the board stays open after its single question.
  EXPECT_TRUE(board->isVisible());
  EXPECT_EQ(platform::TDialogScript::Shown().size(), 1u);

  platform::TDialogScript::AnswerMessageBox(platform::IDNO);
  m.mnuClose->trigger();
  EXPECT_FALSE(board->isVisible());
  EXPECT_FALSE(m.isVisible());
}

// ---------------------------------------------------------------- the close question

TEST_F(FloatMain, AnOrdinaryCloseJustHidesTheWindow) {
  TfrmFloatMain& m = StartFloating();
  // With unsaved changes a question would be due if this close concerned the document, so the
  // empty dialog list below means something.
  ProjectState.Modified = true;
  EXPECT_TRUE(m.close());
  EXPECT_FALSE(m.isVisible());
  EXPECT_TRUE(board->isVisible());
  EXPECT_TRUE(platform::TDialogScript::Shown().empty());
}

TEST_F(FloatMain, ClosingForAnUpdateAsksAboutTheDocumentOnceAndClosesTheBoard) {
  TfrmFloatMain& m = StartFloating();
  ProjectState.Modified = true;
  // This global turns the closing of the floating window into a closing of the whole board;
  // without it the window is only hidden.
  CloseRequested = true;

  platform::TDialogScript::AnswerMessageBox(platform::IDCANCEL);
  // close() returns false when the window rejects its close event, which is how Cancel reaches the
  // caller.
  EXPECT_FALSE(m.close());
  EXPECT_TRUE(m.isVisible());
  EXPECT_TRUE(board->isVisible());
  EXPECT_TRUE(CloseRequested) << "still closing for the update once the user is done";
  EXPECT_EQ(platform::TDialogScript::Shown().size(), 1u);

  platform::TDialogScript::AnswerMessageBox(platform::IDNO);
  EXPECT_TRUE(m.close());
  EXPECT_FALSE(board->isVisible());
  EXPECT_FALSE(CloseRequested);
  // One question for each of the two attempts. The window asks and then closes the board, which
  // must not ask again about the same changes.
  EXPECT_EQ(platform::TDialogScript::Shown().size(), 2u) << "the board did not ask a second time";
}

TEST_F(FloatMain, ClosingForAnUpdateWithTheToolBarDockedAsksNothing) {
  TfrmFloatMain& m = StartFloating();
  // With the bar docked the floating window no longer speaks for the board, so its close must
  // neither ask nor close the board, even with the flag set.
  board->SetToolPosition(TToolPosition::fpBottom);
  ProjectState.Modified = true;
  CloseRequested = true;
  EXPECT_TRUE(m.close());
  EXPECT_TRUE(board->isVisible());
  EXPECT_TRUE(platform::TDialogScript::Shown().empty());
}

// ---------------------------------------------------------------- on a real X server

// The window's shape is what the X server shows: around the disc the board
// shows through, on the disc the disc's own picture.
TEST_F(FloatMain, OnAnXServerTheBoardShowsThroughTheCutAwayCorner) {
  if (!OnPrivateXServer()) {
    // Starts this same test again on a private X server and returns when run elsewhere. The text
    // must match the suite and test name, so renaming the test means changing it too.
    RunOnPrivateXServer("FloatMain.OnAnXServerTheBoardShowsThroughTheCutAwayCorner", {QSize(800, 600), {}});
    return;
  }
  TfrmFloatMain& m = StartFloating();
  ASSERT_TRUE(WaitUntil([&] { return board->windowHandle() && board->windowHandle()->isExposed(); }));
  const QImage bg = Skin(u"floatmenu_bg").convertToFormat(QImage::Format_RGB32);
  // The first point lies in the cut-away corner. The second lies on the disc below the centre
  // picture, which ends at row 127, so the background's own pixel is expected there.
  const QPoint corner(2, 2), disc(92, 134);
  // If both points had the same colour, the comparisons could not tell the disc from the corner.
  ASSERT_NE(bg.pixel(corner), bg.pixel(disc));
  QScreen* screen = QGuiApplication::primaryScreen();
  // Reads the pixel from the screen and not from the widget, because only the screen shows the
  // effect of the mask. The alpha byte is set to FF on both sides, so only the colours are
  // compared.
  auto shot = [&](QPoint p) { return screen->grabWindow(0).toImage().pixel(m.mapToGlobal(p)) | 0xFF000000u; };

  EXPECT_TRUE(WaitUntil([&] { return shot(disc) == (bg.pixel(disc) | 0xFF000000u); }))
      << std::hex << shot(disc) << " on the disc, its picture has " << bg.pixel(disc);
  // Kept now and compared after the window is hidden: if the corner was really open, the same
  // board pixel shows there both times.
  const QRgb cornerShown = shot(corner);
  // Turns the window point (92, 92) into a point of the centre picture: the label starts at (58,
  // 57) and the picture another 3 pixels in, which gives (31, 32).
  const QRgb middle = m.imgMain->pixmap()
                          .toImage()
                          .convertToFormat(QImage::Format_RGB32)
                          .pixel(QPoint(92, 92) - m.imgMain->pos() - QPoint(3, 3));
  EXPECT_EQ(shot(QPoint(92, 92)), middle | 0xFF000000u) << "the current tool in the middle";

  // Without the window the board shows at both places.
  m.hide();
  // The server repaints after hide() has returned, so the test waits until the disc is gone before
  // it reads the corner again.
  EXPECT_TRUE(WaitUntil([&] { return shot(disc) != (bg.pixel(disc) | 0xFF000000u); }));
  EXPECT_EQ(cornerShown, shot(corner)) << "the board's page shows through the corner";
  EXPECT_NE(cornerShown, bg.pixel(corner) | 0xFF000000u) << "the key colour is never shown";
}

}  // namespace
}  // namespace veltra::test
