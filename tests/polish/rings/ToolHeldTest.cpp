// Exactly one tool looks held, on the docked bar and in the disc's rings,
// whatever the teacher clicked before: also after an erase-all answered
// No, which leaves the eraser button offering erase-all while it still
// wears the eraser that stayed the tool, and after the bar moved.
#include <gmock/gmock.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include "board/startup/BoardFixture.h"
#include "board/uFloatEraser.h"
#include "board/uFloatFigure.h"
#include "board/uFloatMain.h"
#include "board/uFloatPen.h"
#include "board/uFloatZoom.h"
#include "board/uMenu.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

constexpr QPoint kFace(26, 26);  // the middle of a rim button's round face

// A bar button looks held when the picture it shows at rest (the pointer
// away from it) is its pressed picture.
bool LooksHeld(const TPngImageButton* b) {
  return b->isEnabled() && !b->PngNormal().isNull() && b->PngNormal() == b->PngPress();
}

// The tool buttons of the bar in use that look held, by name.
std::vector<std::string> HeldOnBar(TfrmCanvas& b) {
  std::vector<std::string> held;
  for (TPngImageButton* button : {ToolButton(b, "btnFigure"), ToolButton(b, "btnEraser"),
                                  ToolButton(b, "btnSelect"), ToolButton(b, "btnZoom")})
    if (LooksHeld(button)) held.push_back(button->objectName().toStdString());
  return held;
}

// The tool buttons of the rings that are held down.
std::vector<std::string> HeldInRings(TfrmCanvas& b) {
  std::vector<TPngImageButton*> tools = {FloatPenOf(b)->btnSelect, FloatPenOf(b)->btnMoveAll,
                                         FloatZoomOf(b)->btnZoomRect};
  for (int k = 1; k <= 10; ++k) tools.push_back(FloatFigureOf(b)->FigureButton(k));
  for (TPngImageButton* e : FloatEraserOf(b)->Buttons()) tools.push_back(e);
  std::vector<std::string> held;
  for (TPngImageButton* button : tools)
    if (button->Down()) held.push_back(button->objectName().toStdString());
  return held;
}

class ToolHeld : public BoardTest {
 protected:
  TfrmFloatMain& StartFloating() {
    TfrmCanvas& b = Start();
    EXPECT_EQ(b.ToolPosition(), TToolPosition::fpFloating);
    TfrmFloatMain& disc = *FloatMainOf(b);
    disc.move(300, 200);
    EXPECT_TRUE(WaitUntil(
        [&] { return disc.isVisible() && disc.windowHandle() && disc.windowHandle()->isExposed(); }));
    return disc;
  }
  // A click where the window shows the rim button.
  static void ClickRim(TfrmFloatMain& disc, TEzRgnBtn* rim) {
    QTest::mouseClick(disc.windowHandle(), Qt::LeftButton, {}, rim->pos() + kFace);
  }
  static void Click(QWidget* w) {
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  // The area eraser from the eraser ring, then erase-all answered No.
  void AreaEraserThenEraseAllDeclined(TfrmFloatMain& disc) {
    ClickRim(disc, disc.btnEraser);
    TfrmFloatEraser& ring = *FloatEraserOf(*board);
    ASSERT_TRUE(ring.isVisible());
    Click(ring.btnEraserArea);
    ASSERT_EQ(board->EventKind(), TEventKind::ekAreaEraser);
    AppInfo.ConfirmAllEraser = true;
    platform::TDialogScript::AnswerMessageBox(platform::IDNO);
    Click(ring.btnEraserAll);
    ASSERT_EQ(platform::TDialogScript::Shown().size(), 1u) << "erase-all asked nothing";
    ASSERT_EQ(board->EventKind(), TEventKind::ekAreaEraser) << "a declined erase-all changed the tool";
  }
  // The disc's menu, Toolbar position, Bottom: clicked item by item.
  void DockAtTheBottomFromTheDiscsMenu(TfrmFloatMain& disc) {
    QTest::mouseClick(disc.windowHandle(), Qt::RightButton, {}, disc.imgMain->geometry().center());
    QMenu* menu = disc.mnuMenu;
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(disc.mnuPosition).center());
    QMenu* position = disc.mnuPosition->menu();
    ASSERT_TRUE(WaitUntil([&] { return position->isVisible(); }));
    QTest::mouseClick(position, Qt::LeftButton, {}, position->actionGeometry(disc.mnuBottom).center());
    ASSERT_TRUE(WaitUntil([&] { return board->ToolPosition() == TToolPosition::fpBottom; }));
  }
};

using ::testing::ElementsAre;

TEST_F(ToolHeld, OneToolLooksHeldOnTheBarAfterADeclinedEraseAllAndAMoveOfTheBar) {
  TfrmFloatMain& disc = StartFloating();
  AreaEraserThenEraseAllDeclined(disc);
  DockAtTheBottomFromTheDiscsMenu(disc);
  TfrmCanvas& b = *board;
  ASSERT_TRUE(WaitUntil([&] { return ToolButton(b, "btnSelect")->isVisible(); }));
  // Moving the bar brings back the drawing tool.
  EXPECT_EQ(b.EventKind(), TEventKind::ekFree);
  EXPECT_THAT(HeldOnBar(b), ElementsAre("btnFigure"));

  Click(ToolButton(b, "btnSelect"));
  EXPECT_EQ(b.EventKind(), TEventKind::ekSelect);
  EXPECT_THAT(HeldOnBar(b), ElementsAre("btnSelect"));

  // The strip's area eraser, declined erase-all, then the select button again.
  Click(ToolButton(b, "btnEraserUp"));
  ASSERT_TRUE(frmMenu->isVisible());
  for (TPngImageButton* row : frmMenu->Btns)
    if (row && row->Tag == 3) Click(row);
  EXPECT_EQ(b.EventKind(), TEventKind::ekAreaEraser);
  EXPECT_THAT(HeldOnBar(b), ElementsAre("btnEraser"));
  platform::TDialogScript::AnswerMessageBox(platform::IDNO);
  Click(ToolButton(b, "btnEraserUp"));
  ASSERT_TRUE(frmMenu->isVisible());
  for (TPngImageButton* row : frmMenu->Btns)
    if (row && row->Tag == 1) Click(row);
  EXPECT_THAT(HeldOnBar(b), ElementsAre("btnEraser")) << "the area eraser is still the tool";
  Click(ToolButton(b, "btnSelect"));
  EXPECT_THAT(HeldOnBar(b), ElementsAre("btnSelect"));
}

TEST_F(ToolHeld, OneToolIsHeldInTheRings) {
  TfrmFloatMain& disc = StartFloating();
  TfrmCanvas& b = *board;
  EXPECT_THAT(HeldInRings(b), ElementsAre("btnFreePen"));

  AreaEraserThenEraseAllDeclined(disc);
  EXPECT_THAT(HeldInRings(b), ElementsAre("btnEraserArea"));

  ClickRim(disc, disc.btnFigure);
  ASSERT_TRUE(FloatFigureOf(b)->isVisible());
  Click(FloatFigureOf(b)->btnLine);
  EXPECT_EQ(b.EventKind(), TEventKind::ekLine);
  EXPECT_THAT(HeldInRings(b), ElementsAre("btnLine"));

  ClickRim(disc, disc.btnPenMode);
  ASSERT_TRUE(FloatPenOf(b)->isVisible());
  Click(FloatPenOf(b)->btnSelect);
  EXPECT_EQ(b.EventKind(), TEventKind::ekSelect);
  EXPECT_THAT(HeldInRings(b), ElementsAre("btnSelect"));
}

}  // namespace
}  // namespace veltra::test
