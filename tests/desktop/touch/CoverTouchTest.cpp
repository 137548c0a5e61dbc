// The spotlight, the screen shade and the navigator over a shown board answer
// a finger and a stylus as they answer the mouse: their buttons and menu
// work, the spotlight's hole follows a drag, the shade's edge is pulled
// back, and the navigator's picture scrolls the zoomed board. On a private
// X server, where the toolkit makes mouse presses of the touches and tablet
// reports that no control takes, as it does for a user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "TouchInput.h"
#include "board/spot/CoverGeometry.h"
#include "board/uCanvas.h"
#include "board/uMainBlock.h"
#include "board/uNavi.h"
#include "board/uSpot.h"
#include "board/uWarp.h"
#include "board/zoom/Zoom.h"
#include "platform/Dialogs.h"
#include "shared/PngImageButton.h"
#include "shared/uTypes.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

bool Exposed(QWidget* w) {
  return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

struct TInput {
  const char* Name;
  TMakePointer Make;
};

const TInput kInputs[] = {{"finger", MakeFinger}, {"stylus", MakeStylus}};

class CoversByTouch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPrivateXServer()) return;
    ResetGlobals();
    board = std::make_unique<TfrmCanvas>(std::vector<std::u16string>{},
                                         TCanvasEnvironment{FreshDir("settings"), FreshDir("program")});
    side = std::make_unique<TBoardSideWindows>();
    board->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(board.get()));
    board->mnuBottomClick();
    platform::TDialogScript::Begin();
  }
  void TearDown() override {
    if (!OnPrivateXServer()) return;
    platform::TDialogScript::End();
    board.reset();
    side.reset();
  }
  std::unique_ptr<TfrmCanvas> board;
  std::unique_ptr<TBoardSideWindows> side;
};

TEST_F(CoversByTouch, TheSpotlightsButtonsMenuAndHoleAnswerAFingerAndAStylus) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("CoversByTouch.TheSpotlightsButtonsMenuAndHoleAnswerAFingerAndAStylus");
    return;
  }
  for (const TInput& input : kInputs) {
    SCOPED_TRACE(input.Name);
    board->mnuSpotlightClick();
    ASSERT_TRUE(WaitUntil([] { return Exposed(frmSpot); }, 20000));
    TfrmSpot& spot = *frmSpot;
    auto pointer = input.Make(spot.windowHandle());

    // The hole follows a drag of the cover.
    const QRect hole = spot.SpotR;
    const QPoint from = spot.mapToGlobal(QPoint(100, 150));
    pointer->Stroke({from, from + QPoint(20, 10), from + QPoint(60, 30)});
    EXPECT_EQ(spot.SpotR, hole.translated(60, 30));

    // The properties button opens the menu, whose item sets the step.
    pointer->Tap(Centre(spot.btnProp));
    ASSERT_TRUE(WaitUntil([&] { return Exposed(spot.mnuPopup); }, 20000)) << "the menu did not open";
    {
      auto onMenu = input.Make(spot.mnuPopup->windowHandle());
      const QRect item = spot.mnuPopup->actionGeometry(spot.mnu20p);
      onMenu->Tap(spot.mnuPopup->mapToGlobal(item.center()));
    }
    ASSERT_TRUE(WaitUntil([&] { return !spot.mnuPopup->isVisible(); }, 20000));
    EXPECT_EQ(spot.AlphaBlendValue(), cover::kAlphaSteps[2]);
    spot.SetAlphaBlendValue(255);

    // The close button closes it.
    pointer->Tap(Centre(spot.btnClose));
    EXPECT_TRUE(WaitUntil([&] { return !spot.isVisible(); }, 20000));
  }
}

TEST_F(CoversByTouch, TheShadesEdgeAndButtonsAnswerAFingerAndAStylus) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("CoversByTouch.TheShadesEdgeAndButtonsAnswerAFingerAndAStylus");
    return;
  }
  for (const TInput& input : kInputs) {
    SCOPED_TRACE(input.Name);
    board->mnuWarpScreenClick();
    ASSERT_TRUE(WaitUntil([] { return Exposed(frmWarp); }, 20000));
    TfrmWarp& shade = *frmWarp;
    auto pointer = input.Make(shade.windowHandle());

    // Its right edge pulled back by 200 pixels.
    const QRect before = shade.geometry();
    const QPoint grip = Centre(shade.Image4);
    pointer->Stroke({grip, grip - QPoint(50, 0), grip - QPoint(200, 0)});
    EXPECT_EQ(shade.geometry(), QRect(before.topLeft(), before.size() - QSize(200, 0)));
    shade.SetShadeBounds(before);

    pointer->Tap(Centre(shade.btnClose1));
    EXPECT_TRUE(WaitUntil([&] { return !shade.isVisible(); }, 20000));
  }
}

TEST_F(CoversByTouch, TheNavigatorsPictureScrollsTheZoomedBoardUnderAFingerAndAStylus) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("CoversByTouch.TheNavigatorsPictureScrollsTheZoomedBoardUnderAFingerAndAStylus");
    return;
  }
  for (const TInput& input : kInputs) {
    SCOPED_TRACE(input.Name);
    board->SetZoom(1);
    ASSERT_NE(board->BGScale(), 1.0);
    ASSERT_TRUE(
        WaitUntil([&] { return board->Zoom().frmNavi && Exposed(board->Zoom().frmNavi.get()); }, 20000));
    TfrmNavi& navi = *board->Zoom().frmNavi;
    QWidget* picture = navi.imgNavigator;
    QScrollBar* h = PageScrollBox(*board)->horizontalScrollBar();
    QScrollBar* v = PageScrollBox(*board)->verticalScrollBar();
    ASSERT_GT(h->maximum(), 0);
    auto pointer = input.Make(navi.windowHandle());
    const QPoint middle = Centre(picture);
    const QPoint topLeft = picture->mapToGlobal(QPoint(0, 0));
    const QPoint bottomRight = picture->mapToGlobal(QPoint(picture->width(), picture->height()));
    pointer->Stroke({middle, topLeft});
    EXPECT_EQ(h->value(), 0);
    EXPECT_EQ(v->value(), 0);
    pointer->Stroke({middle, bottomRight});
    // The far corner, to the pixel the frame's rounding leaves.
    EXPECT_GE(h->value(), h->maximum() - 1);
    EXPECT_GE(v->value(), v->maximum() - 1);
    board->ZoomBackTo100();
    ASSERT_TRUE(WaitUntil([&] { return !board->Zoom().frmNavi; }, 20000));
  }
}

}  // namespace
}  // namespace veltra::test
