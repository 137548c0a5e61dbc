// The board's tool state on its tool bars: the pictures and held buttons
// each tool, colour, width and transparency choice leaves on both bars and
// the floating tool windows, the long press that opens a button strip, and
// a missing button picture that must not stop a tool change half way.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include "board/canvas/PaintBox.h"
#include "board/startup/BoardFixture.h"
#include "board/tools/Tools.h"
#include "board/uFloatColor.h"
#include "board/uFloatEraser.h"
#include "board/uFloatFigure.h"
#include "board/uFloatMain.h"
#include "board/uFloatPen.h"
#include "board/uMenu.h"
#include "board/undo/Undo.h"
#include "platform/Resources.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

// Adds to the board fixture what the tool bar tests share: a start with the bar at the bottom, the
// comparison of a button's pictures with the skins by name, and mouse events made by hand. The
// board is reached through the fixture's Start, so SetUp must have run before a helper makes one.
class ToolBar : public BoardTest {
 protected:
  // A new board has its bar floating. Moving it to the bottom gives the tests a fixed bar whose
  // horizontal buttons they can press and measure.
  TfrmCanvas& StartBoard() {
    TfrmCanvas& b = Start();
    b.SetToolPosition(TToolPosition::fpBottom);
    return b;
  }
  static QImage Skin(const char16_t* name) { return platform::LoadPngResource(name); }
  // The button shows these pictures (empty name: not checked).
  static ::testing::AssertionResult Dressed(const TPngImageButton* b, const char16_t* normal,
                                            const char16_t* pressed, const char16_t* over) {
    // A misspelt normal name would load a null picture, which equals the null picture of an
    // undressed button. Failing here keeps such a pair from passing as a match.
    if (Skin(normal).isNull()) return ::testing::AssertionFailure() << "no picture for the normal name";
    if (b->PngNormal() != Skin(normal)) return ::testing::AssertionFailure() << "normal picture differs";
    if (b->PngPress() != Skin(pressed)) return ::testing::AssertionFailure() << "pressed picture differs";
    if (b->PngEnter() != Skin(over)) return ::testing::AssertionFailure() << "mouse-over picture differs";
    return ::testing::AssertionSuccess();
  }
  // Sends one half of a click. A press alone leaves the button held, which is how the tests below
  // start a long press; a short press is a press followed at once by a release.
  static void Click(QWidget* w, QEvent::Type type) {
    // The last button argument is the state after the event: left is held after a press and
    // nothing is held after a release.
    QMouseEvent e(type, QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the effect of a short click can be
    // checked on the next line.
    QApplication::sendEvent(w, &e);
  }
  // A reference rather than a copy: the fixture object is built before SetUp makes the side
  // windows, so a copied pointer would keep the value frmMenu had before that. Through the
  // reference each use reads the current one.
  TfrmMenu*& strip = frmMenu;  // the tool bar's strip, made beside the board
};

// One row of the parameter table: the tool to choose, the matching button on the horizontal and
// vertical bar, and the pictures expected afterwards. The same three skins are expected on both
// buttons.
struct TToolCase {
  TEventKind Kind;
  const char* Button;  // the buttons' object names on both bars
  const char* ButtonLR;
  const char16_t *Normal, *Pressed, *Over;  // the chosen skin
  const char16_t* Centre;                   // the floating main window's picture
};

// Joins the tool bar fixture with the parameter interface, so each row runs as a test of its own
// with a new board.
class ToolSkins : public ToolBar, public ::testing::WithParamInterface<TToolCase> {};

TEST_P(ToolSkins, TheChosenToolLooksPressedOnBothBarsAndTheOtherGroupsAreReleased) {
  const TToolCase& c = GetParam();
  TfrmCanvas& b = StartBoard();
  // Start from another group's tool so that its reset shows too.
  ToolButton(b, "btnSelect")->Tag = ToolButton(b, "btnSelectLR")->Tag = 1;
  // The start tool has to differ from the tested one. Select serves for the others, and the free
  // pen stands in when Select itself is tested.
  b.SetEventKind(c.Kind == TEventKind::ekSelect ? TEventKind::ekFree : TEventKind::ekSelect);
  b.SetEventKind(c.Kind);

  EXPECT_EQ(b.EventKind(), c.Kind);
  EXPECT_TRUE(Dressed(ToolButton(b, c.Button), c.Normal, c.Pressed, c.Over));
  EXPECT_TRUE(Dressed(ToolButton(b, c.ButtonLR), c.Normal, c.Pressed, c.Over));
  ASSERT_TRUE(FloatMainOf(b));
  // The pixmap may hold its pixels in another format than the loaded picture, and images of
  // different formats can compare unequal. The expected picture is therefore converted to the
  // format of the shown one first.
  EXPECT_EQ(FloatMainOf(b)->imgMain->pixmap().toImage(),
            Skin(c.Centre).convertToFormat(FloatMainOf(b)->imgMain->pixmap().toImage().format()));
  // Which group must be released depends on the start tool above: the select button when the test
  // came from ekSelect, the figure button when it came from ekFree.
  if (c.Kind != TEventKind::ekSelect) {
    EXPECT_TRUE(Dressed(ToolButton(b, "btnSelect"), u"Select", u"Select_Down", u"Select_Over"));
    EXPECT_FALSE(FloatPenOf(b)->btnMoveAll->Down());
  } else {
    EXPECT_TRUE(Dressed(ToolButton(b, "btnFigure"), u"FreePen", u"FreePen_Down", u"FreePen_Over"));
    EXPECT_TRUE(FloatPenOf(b)->btnSelect->Down());
  }
  // Exactly the tool's button is held in the floating pen and figure window.
  for (int k = 1; k <= 10; ++k) {
    // Buttons 1 to 9 follow the enum from ekFree on: k = 1 is ekFree itself and k = 4 is the kind
    // three above it. Reordering those enum values breaks this mapping. Button 10 is tied to
    // ekSmartFigure by name because it does not follow from the formula.
    const bool held =
        (k <= 9 && c.Kind == static_cast<TEventKind>(static_cast<int>(TEventKind::ekFree) + k - 1)) ||
        (k == 10 && c.Kind == TEventKind::ekSmartFigure);
    EXPECT_EQ(FloatFigureOf(b)->FigureButton(k)->Down(), held) << k;
  }
}

// A chosen tool wears a pressed look as its normal picture. In the ekFree row FreePen_down and
// FreePen_Down are two spellings of one picture, while the ekSelEraser row has a separate picture,
// ERASER_select, for the chosen state.
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolSkins,
    ::testing::Values(TToolCase{TEventKind::ekFree, "btnFigure", "btnFigureLR", u"FreePen_down",
                                u"FreePen_Down", u"FreePen_Over", u"f_s_m_pen"},
                      TToolCase{TEventKind::ekBrush, "btnFigure", "btnFigureLR", u"BrushPen_down",
                                u"BrushPen_Down", u"BrushPen_Over", u"f_s_m_brushpen"},
                      TToolCase{TEventKind::ekFillEllipse, "btnFigure", "btnFigureLR", u"FILLELLIPSE_down",
                                u"FILLELLIPSE_Down", u"FILLELLIPSE_Over", u"f_s_m_fillellipse"},
                      TToolCase{TEventKind::ekEArrow, "btnFigure", "btnFigureLR", u"EARROW_down",
                                u"EARROW_Down", u"EARROW_Over", u"f_s_m_Earrow"},
                      TToolCase{TEventKind::ekSmartFigure, "btnFigure", "btnFigureLR", u"SMARTFIGURE_Down",
                                u"SMARTFIGURE_Down", u"SMARTFIGURE_Over", u"f_s_m_smartfigure"},
                      TToolCase{TEventKind::ekSelect, "btnSelect", "btnSelectLR", u"Select_down",
                                u"Select_Down", u"Select_Over", u"f_s_m_select_mode"},
                      TToolCase{TEventKind::ekSelEraser, "btnEraser", "btnEraserLR", u"ERASER_select",
                                u"ERASER_SELECT_Down", u"ERASER_SELECT_Over", u"f_s_m_eraser_select"},
                      TToolCase{TEventKind::ekAreaEraser, "btnEraser", "btnEraserLR", u"ERASERAREA_down",
                                u"ERASERAREA_Down", u"ERASERAREA_Over", u"f_s_m_eraserarea"},
                      TToolCase{TEventKind::ekZoomRect, "btnZoom", "btnZoomLR", u"ZoomRect_down",
                                u"ZoomRect_Down", u"ZoomRect_Over", u"f_s_m_zoomrect"}));

TEST_F(ToolBar, TheBrushForcesTheOpaquePenAndOtherToolsGiveTheChoiceBackUnchanged) {
  TfrmCanvas& b = StartBoard();
  b.SetEventKind(TEventKind::ekFree);
  // Makes the pen light first, so that the change to ptNormal under the brush is a real change and
  // not the state the board began with.
  b.Tools().btnPenTransClick();
  ASSERT_EQ(b.PenTrans(), TPenTransparency::ptLight);
  EXPECT_TRUE(Dressed(ToolButton(b, "btnPenTrans"), u"Trans_down", u"Trans_Down", u"Trans_over"));
  EXPECT_TRUE(FloatFigureOf(b)->btnPenTrans->Down());

  b.SetEventKind(TEventKind::ekBrush);
  EXPECT_EQ(b.PenTrans(), TPenTransparency::ptNormal);
  EXPECT_TRUE(Dressed(ToolButton(b, "btnPenTrans"), u"Trans", u"Trans_down", u"trans_over"));
  for (const TPngImageButton* t :
       {ToolButton(b, "btnPenTrans"), ToolButton(b, "btnPenTransLR"), FloatFigureOf(b)->btnPenTrans})
    EXPECT_FALSE(t->isEnabled());
  // This calls the handler directly, past the disabled buttons, so the handler itself has to
  // refuse while the brush is chosen.
  b.Tools().btnPenTransClick();  // the brush stays opaque
  EXPECT_EQ(b.PenTrans(), TPenTransparency::ptNormal);

  b.SetEventKind(TEventKind::ekLine);
  for (const TPngImageButton* t :
       {ToolButton(b, "btnPenTrans"), ToolButton(b, "btnPenTransLR"), FloatFigureOf(b)->btnPenTrans})
    EXPECT_TRUE(t->isEnabled());
  // Leaving the brush enables the buttons again but does not bring back the ptLight chosen before
  // it. The pen stays ptNormal until the next click.
  EXPECT_EQ(b.PenTrans(), TPenTransparency::ptNormal);
  // With the line chosen, going transparent also changes the centre picture, to the one made for a
  // transparent line.
  b.Tools().btnPenTransClick();
  EXPECT_EQ(FloatMainOf(b)->imgMain->pixmap().toImage(),
            Skin(u"f_s_m_trans_line").convertToFormat(FloatMainOf(b)->imgMain->pixmap().toImage().format()));
}

TEST_F(ToolBar, ThePenCursorFollowsTheToolAndTheFreePenAlwaysShowsIt) {
  TfrmCanvas& b = StartBoard();
  // With the cursor switched off, the brush and the smart figure get a blank one. The free pen
  // still has to show its own, whose shape is taken from AppCursor(1) and not written down here.
  AppInfo.ShowCursor = false;
  const std::pair<TEventKind, Qt::CursorShape> cases[] = {
      {TEventKind::ekBrush, Qt::BlankCursor},     {TEventKind::ekSmartFigure, Qt::BlankCursor},
      {TEventKind::ekRect, Qt::CrossCursor},      {TEventKind::ekSelect, Qt::PointingHandCursor},
      {TEventKind::ekMoveAll, Qt::SizeAllCursor}, {TEventKind::ekFree, platform::AppCursor(1).shape()}};
  for (const auto& [kind, shape] : cases) {
    b.SetEventKind(kind);
    EXPECT_EQ(PagePaintBox(b)->cursor().shape(), shape) << static_cast<int>(kind);
  }
}

TEST_F(ToolBar, AColourChoiceDressesBothColourButtonsAndReturnsToTheDrawingTool) {
  TfrmCanvas& b = StartBoard();
  // Makes the line the drawing tool to return to. The select tool chosen next does not replace it,
  // so the colour choice further down ends in ekLine.
  b.ChangePenKind(3);  // the line
  b.SetEventKind(TEventKind::ekSelect);
  b.SetPenColor(PenColors[12]);
  EXPECT_EQ(b.PenColor(), PenColors[12]);
  EXPECT_TRUE(Dressed(ToolButton(b, "btnColor"), u"BLUE", u"BLUE_DOWN", u"BLUE_OVER"));
  EXPECT_TRUE(Dressed(ToolButton(b, "btnColorLR"), u"BLUE", u"BLUE_DOWN", u"BLUE_OVER"));
  // Tags count from 1 and colour indexes from 0: PenColors[12] gives Tag 13 on both buttons, while
  // AppInfo.PenColor stores 12.
  EXPECT_EQ(ToolButton(b, "btnColor")->Tag, 13);
  EXPECT_EQ(ToolButton(b, "btnColorLR")->Tag, 13);
  EXPECT_EQ(AppInfo.PenColor, 12);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(FloatColorOf(b)->ColorBtns[i]->Down(), i == 12) << i;
  EXPECT_EQ(b.EventKind(), TEventKind::ekLine);

  // A colour outside the sixteen (the automatic one) is kept but dresses nothing.
  constexpr TColor automatic = 0x00111111;
  b.SetPenColor(automatic);
  EXPECT_EQ(b.PenColor(), automatic);
  EXPECT_EQ(ToolButton(b, "btnColor")->Tag, 13);
  EXPECT_EQ(AppInfo.PenColor, 12);
  EXPECT_TRUE(Dressed(ToolButton(b, "btnColor"), u"BLUE", u"BLUE_DOWN", u"BLUE_OVER"));
  // The floating window lets go of its held button, because none of its sixteen has this colour,
  // although the bars still show the blue from before.
  for (int i = 0; i < 16; ++i) EXPECT_FALSE(FloatColorOf(b)->ColorBtns[i]->Down()) << i;
}

TEST_F(ToolBar, PenKindTenIsKeptOnTheFigureButtonAndItsClickChoosesTheSmartFigure) {
  TfrmCanvas& b = StartBoard();
  b.ChangePenKind(2);
  EXPECT_EQ(b.EventKind(), TEventKind::ekBrush);
  // Unlike kind 2 above, kind 10 only marks the buttons with its Tag: the brush remains the active
  // tool until the figure button is clicked and the Tag is acted on.
  b.ChangePenKind(10);
  EXPECT_EQ(ToolButton(b, "btnFigure")->Tag, 10);
  EXPECT_EQ(ToolButton(b, "btnFigureLR")->Tag, 10);
  EXPECT_EQ(b.EventKind(), TEventKind::ekBrush);
  b.btnFigureClick();
  EXPECT_EQ(b.EventKind(), TEventKind::ekSmartFigure);
}

TEST_F(ToolBar, TheWidthButtonsShowWidthsOneToTenAndKeepTheirPictureForOthers) {
  TfrmCanvas& b = StartBoard();
  AppInfo.FPenWidth1 = 2;
  AppInfo.FPenWidth2 = 3;
  // The same width as FPenWidth2 on purpose. CurrPenWidth 3 then fits WidthBtns[1] and
  // WidthBtns[2], and only the later one may end up held.
  AppInfo.FPenWidth3 = 3;
  AppInfo.FPenWidth4 = 8;
  CurrPenWidth = 3;
  b.ChangePenWidthRes();
  EXPECT_TRUE(Dressed(ToolButton(b, "btnWidth"), u"p3", u"p3_down", u"p3_over"));
  EXPECT_TRUE(Dressed(ToolButton(b, "btnWidthLR"), u"p3", u"p3_down", u"p3_over"));
  // Two equal configured widths: the later mark wins.
  EXPECT_FALSE(FloatColorOf(b)->WidthBtns[1]->Down());
  EXPECT_TRUE(FloatColorOf(b)->WidthBtns[2]->Down());
  // Twelve lies outside the widths that have a picture, so both bar buttons go on showing p3 from
  // the call before.
  CurrPenWidth = 12;
  b.ChangePenWidthRes();
  EXPECT_TRUE(Dressed(ToolButton(b, "btnWidth"), u"p3", u"p3_down", u"p3_over"));
  // A width no setting has holds none of the floating window's width buttons.
  for (TPngImageButton* w : FloatColorOf(b)->WidthBtns) EXPECT_FALSE(w->Down());
}

TEST_F(ToolBar, TheArrowButtonsPointAwayFromTheBar) {
  TfrmCanvas& b = StartBoard();
  // The board starts at the bottom, so fpBottom comes last: that way each row is a real change of
  // position. A bar at the left has arrows pointing right, and one at the right has them pointing
  // left.
  const std::tuple<TToolPosition, const char16_t*, const char16_t*, const char16_t*> cases[] = {
      {TToolPosition::fpTop, u"t", u"t_down", u"t_over"},
      {TToolPosition::fpLeft, u"r", u"r_down", u"r_over"},
      {TToolPosition::fpRight, u"l", u"l_down", u"l_over"},
      {TToolPosition::fpBottom, u"b", u"b_down", u"b_over"}};
  for (const auto& [position, n, d, o] : cases) {
    b.SetToolPosition(position);
    const bool vertical = position == TToolPosition::fpLeft || position == TToolPosition::fpRight;
    // Only the bar that belongs to the position is checked: the LR buttons for left and right, the
    // others for top and bottom.
    for (TPngImageButton* arrow :
         vertical ? std::vector{ToolButton(b, "btnColorUpLR"), ToolButton(b, "btnEraserUpLR"),
                                ToolButton(b, "btnZoomUpLR")}
                  : std::vector{ToolButton(b, "btnColorUp"), ToolButton(b, "btnEraserUp"),
                                ToolButton(b, "btnZoomUp")})
      EXPECT_TRUE(Dressed(arrow, n, d, o)) << static_cast<int>(position);
  }
}

TEST_F(ToolBar, TheFreeEraserOfAnUnknownSizeChangesNoPictureAndHoldsNoButton) {
  TfrmCanvas& b = StartBoard();
  b.FreeEraserSize = 20;
  b.SetEventKind(TEventKind::ekFreeEraser);
  EXPECT_TRUE(Dressed(ToolButton(b, "btnEraser"), u"ERASER20", u"ERASER20_Down", u"ERASER20_Over"));
  EXPECT_TRUE(FloatEraserOf(b)->btnEraser20->Down());
  EXPECT_FALSE(FloatPenOf(b)->btnSelect->Down());

  // Goes to another tool and back, so that the second choice of the free eraser is a change of
  // tool made with the unknown size already in place.
  b.SetEventKind(TEventKind::ekFree);
  b.FreeEraserSize = 25;
  b.SetEventKind(TEventKind::ekFreeEraser);
  EXPECT_EQ(b.EventKind(), TEventKind::ekFreeEraser);
  EXPECT_TRUE(Dressed(ToolButton(b, "btnEraser"), u"ERASER20", u"ERASER20_Down", u"ERASER20_Over"));
  for (const TPngImageButton* e : FloatEraserOf(b)->Buttons()) EXPECT_FALSE(e->Down());
  // No centre picture belongs to size 25, so the floating main window is left with none, while the
  // bar button keeps its size 20 picture.
  EXPECT_TRUE(FloatMainOf(b)->imgMain->pixmap().isNull());
}

TEST_F(ToolBar, SelectKindTwoMovesThePageOnlyOnPagesThatCanMove) {
  TfrmCanvas& b = StartBoard();
  LanguageID = 1033;
  // The prefix of the file name decides whether a page can move: p_ cannot and w_ can. CurrNote
  // counts from 1 and the list from 0, hence the minus one.
  NoteFileList[b.CurrNote() - 1] = u"p_000000000000001.bmp";
  b.SetSelect(2);
  EXPECT_EQ(b.EventKind(), TEventKind::ekSelect);
  // The request for kind 2 falls back to kind 1 as a whole: the Tag on both buttons is 1 as well,
  // so a later click does not ask for moving again.
  EXPECT_EQ(ToolButton(b, "btnSelect")->Tag, 1);
  EXPECT_EQ(ToolButton(b, "btnSelectLR")->Tag, 1);
  NoteFileList[b.CurrNote() - 1] = u"w_000000000000001.bmp";
  b.SetSelect(2);
  EXPECT_EQ(b.EventKind(), TEventKind::ekMoveAll);
  EXPECT_EQ(ToolButton(b, "btnSelect")->Tag, 2);
  EXPECT_TRUE(Dressed(ToolButton(b, "btnSelect"), u"MoveAll_down", u"MoveAll_Down", u"MoveAll_Over"));
}

TEST_F(ToolBar, AnsweringNoToEraseAllErasesNothingButEmptiesTheUndoHistory) {
  TfrmCanvas& b = StartBoard();
  b.SetEventKind(TEventKind::ekLine);
  AppInfo.ConfirmAllEraser = true;
  // The undo and redo lists get a pointer to this local object, so emptying them may only drop the
  // pointers and must not delete what they point to.
  TEventMaster dummy;
  b.Undo().UndoList = {&dummy};
  b.Undo().RedoList = {&dummy};
  // Counted beforehand, so the check does not rely on how many masters a new board has.
  const std::size_t masters = MasterLists[0].size();
  // 7 is the Windows message box answer No. It is queued first because the question, switched on
  // by ConfirmAllEraser, comes up inside ChangeEraser.
  platform::TDialogScript::AnswerMessageBox(7);
  b.ChangeEraser(1);
  EXPECT_EQ(MasterLists[0].size(), masters);
  EXPECT_TRUE(b.Undo().UndoList.empty());
  EXPECT_TRUE(b.Undo().RedoList.empty());
  EXPECT_EQ(b.EventKind(), TEventKind::ekLine);
  EXPECT_EQ(ToolButton(b, "btnEraser")->Tag, 1);
}

// ---- long press and strips

TEST_F(ToolBar, AShortPressOnTheColourButtonDoesNothingAndAHeldOneOpensTheColourStrip) {
  TfrmCanvas& b = StartBoard();
  Click(ToolButton(b, "btnColor"), QEvent::MouseButtonPress);
  Click(ToolButton(b, "btnColor"), QEvent::MouseButtonRelease);
  // The release must cancel the pending strip. The test watches for 500 ms, so a timer left
  // running would show up.
  EXPECT_FALSE(WaitUntil([&] { return strip->isVisible(); }, 500));

  Click(ToolButton(b, "btnColor"), QEvent::MouseButtonPress);
  ASSERT_TRUE(WaitUntil([&] { return strip->isVisible(); }, 2000));
  EXPECT_TRUE(b.Tools().bBtnClick);
  EXPECT_EQ(strip->MenuKind(), 2);
  EXPECT_EQ(strip->BtnCount, 16);
  // Above the bottom bar, at the pressed button.
  EXPECT_EQ(strip->x(), ToolButton(b, "btnColor")->mapToGlobal(QPoint(0, 0)).x());
  // The lower edge of the strip touches the upper edge of the bar, so the strip covers none of the
  // buttons.
  EXPECT_EQ(strip->y() + strip->height(), FormWidget(b, "pnlHorizontal")->mapToGlobal(QPoint(0, 0)).y());
  // The release after a hold must not count as a click as well, so the tool is remembered here and
  // compared once the button is let go.
  const TEventKind kind = b.EventKind();
  Click(ToolButton(b, "btnColor"), QEvent::MouseButtonRelease);
  EXPECT_EQ(b.EventKind(), kind);

  // A strip button makes the choice and closes the strip.
  TPngImageButton* red = *std::find_if(strip->Btns.begin(), strip->Btns.end(),
                                       [](const TPngImageButton* x) { return x->Tag == 10; });
  // Tag 10 stands for the colour with index 9, the same shift by one as on the bar's own colour
  // button.
  red->Click();
  EXPECT_EQ(b.PenColor(), PenColors[9]);
  EXPECT_FALSE(strip->isVisible());
}

TEST_F(ToolBar, AShortPressOnTheFigureButtonIsItsClickAndAHeldOneOpensThePenStrip) {
  TfrmCanvas& b = StartBoard();
  // Kind 4 puts the rectangle on the figure button. After the change to select, the short press
  // has to bring that tool back, which shows that it acts as a click, unlike on the colour button.
  b.ChangePenKind(4);
  b.SetEventKind(TEventKind::ekSelect);
  Click(ToolButton(b, "btnFigure"), QEvent::MouseButtonPress);
  Click(ToolButton(b, "btnFigure"), QEvent::MouseButtonRelease);
  EXPECT_EQ(b.EventKind(), TEventKind::ekRect);

  // Moving the bar to the left brings the LR button into use, so the strip has to open beside the
  // bar and not above it.
  b.SetToolPosition(TToolPosition::fpLeft);
  b.SetEventKind(TEventKind::ekSelect);
  Click(ToolButton(b, "btnFigureLR"), QEvent::MouseButtonPress);
  ASSERT_TRUE(WaitUntil([&] { return strip->isVisible(); }, 2000));
  Click(ToolButton(b, "btnFigureLR"), QEvent::MouseButtonRelease);
  EXPECT_EQ(strip->MenuKind(), 3);
  // Had the release after the hold been taken for a click, the tool would now be the rectangle.
  EXPECT_EQ(b.EventKind(), TEventKind::ekSelect);
  // Beside the left bar, 180 pixels down.
  EXPECT_EQ(strip->x(), FormWidget(b, "pnlVertical")->mapToGlobal(QPoint(0, 0)).x() +
                            FormWidget(b, "pnlVertical")->width());
  EXPECT_EQ(strip->y(), FormWidget(b, "pnlVertical")->mapToGlobal(QPoint(0, 0)).y() + 180);
}

TEST_F(ToolBar, StripOpenersAndClicksDoNothingWhileAStrokeRuns) {
  TfrmCanvas& b = StartBoard();
  // One raised flag, here the fourth, is enough to count as a running stroke.
  DrawingFlags[3] = true;
  // Tries both ways to a strip, the direct call and the long press, since each has to hold back by
  // itself.
  b.Tools().OpenMenuStrip(2, ToolButton(b, "btnColorUp"));
  Click(ToolButton(b, "btnColor"), QEvent::MouseButtonPress);
  EXPECT_FALSE(WaitUntil([&] { return strip->isVisible(); }, 500));
  // The free pen allows transparency, so the refusal checked below comes from the stroke and not
  // from the brush rule.
  b.SetEventKind(TEventKind::ekFree);
  b.Tools().btnPenTransClick();
  EXPECT_EQ(b.PenTrans(), TPenTransparency::ptNormal);
  // Lowered before the button is let go, so the press ends on a board without a stroke.
  DrawingFlags[3] = false;
  Click(ToolButton(b, "btnColor"), QEvent::MouseButtonRelease);
}

TEST_F(ToolBar, AMissingButtonPictureLeavesTheOldPictureAndTheToolChangeComplete) {
  TfrmCanvas& b = StartBoard();
  b.SetEventKind(TEventKind::ekFree);
  const QImage before = ToolButton(b, "btnFigure")->PngNormal();
  // Stands in for the picture loader: BrushPen_down yields a null image in any spelling, and every
  // other name is loaded as usual.
  b.Tools().SkinSource = [](std::u16string_view name) {
    return QString::fromStdU16String(std::u16string(name)).compare("BrushPen_down", Qt::CaseInsensitive) == 0
               ? QImage()
               : platform::LoadPngResource(name);
  };
  // Forgets names noted earlier, so the list at the end holds only what the following tool changes
  // report.
  b.Tools().MissingSkins.clear();
  b.SetEventKind(TEventKind::ekBrush);
  // Going back to the free pen makes the second brush choice ask for the missing picture again,
  // which the single entry at the end depends on.
  b.SetEventKind(TEventKind::ekFree);
  b.SetEventKind(TEventKind::ekBrush);

  EXPECT_EQ(b.EventKind(), TEventKind::ekBrush);
  // The normal and pressed pictures (one picture under two spellings) stay
  // as they were, the mouse-over picture still changes.
  EXPECT_EQ(ToolButton(b, "btnFigure")->PngNormal(), before);
  EXPECT_EQ(ToolButton(b, "btnFigure")->PngNormal(), Skin(u"FreePen_down"));
  EXPECT_EQ(ToolButton(b, "btnFigure")->PngPress(), Skin(u"FreePen_Down"));
  EXPECT_EQ(ToolButton(b, "btnFigure")->PngEnter(), Skin(u"BrushPen_Over"));
  // The held button, the disabled transparency and the centre picture are the rest of the tool
  // change; they show that it ran to its end after the picture failed to load.
  EXPECT_TRUE(FloatFigureOf(b)->btnBrushPen->Down());
  EXPECT_FALSE(ToolButton(b, "btnPenTrans")->isEnabled());
  EXPECT_EQ(FloatMainOf(b)->imgMain->pixmap().toImage(),
            Skin(u"f_s_m_brushpen").convertToFormat(FloatMainOf(b)->imgMain->pixmap().toImage().format()));
  // Reported once, whatever the spelling and however often it is asked for.
  EXPECT_EQ(b.Tools().MissingSkins, std::vector<std::u16string>{u"BrushPen_down"});
}

}  // namespace
}  // namespace veltra::test
