// Every ring of the floating disc, and every strip of the docked bar, lies
// wholly on the screen, wherever the disc or the bar stands: a ring that
// would reach past an edge steps in and takes the disc with it, so that it
// stays round the disc and no ring button lies under the disc. Rings and strips are opened by clicks on the
// screen, and a ring button at the very top is pressed to show it works.
#include <QApplication>

#include "XBoard.h"
#include "board/uFloatColor.h"
#include "board/uFloatEraser.h"
#include "board/uFloatFigure.h"
#include "board/uFloatMain.h"
#include "board/uFloatNote.h"
#include "board/uFloatPen.h"
#include "board/uFloatRec.h"
#include "board/uFloatZoom.h"
#include "board/uMenu.h"
#include "shared/uEvent_43.h"
#include "support/BoardParts.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

constexpr QPoint kFace(26, 26);  // the middle of a rim button's round face
constexpr int kSpace = TfrmFloatMain::FormSpace;

struct TRimRing {
  const char* Name;
  TEzRgnBtn* TfrmFloatMain::*Rim;
  TFloatRing* (*Ring)(TfrmCanvas&);
};

const TRimRing kRings[] = {
    {"colour", &TfrmFloatMain::btnColor, [](TfrmCanvas& b) -> TFloatRing* { return FloatColorOf(b).get(); }},
    {"selection", &TfrmFloatMain::btnPenMode,
     [](TfrmCanvas& b) -> TFloatRing* { return FloatPenOf(b).get(); }},
    {"figure", &TfrmFloatMain::btnFigure,
     [](TfrmCanvas& b) -> TFloatRing* { return FloatFigureOf(b).get(); }},
    {"page", &TfrmFloatMain::btnNote, [](TfrmCanvas& b) -> TFloatRing* { return FloatNoteOf(b).get(); }},
    {"recording", &TfrmFloatMain::btnRec, [](TfrmCanvas& b) -> TFloatRing* { return FloatRecOf(b).get(); }},
    {"zoom", &TfrmFloatMain::btnZoom, [](TfrmCanvas& b) -> TFloatRing* { return FloatZoomOf(b).get(); }},
    {"eraser", &TfrmFloatMain::btnEraser,
     [](TfrmCanvas& b) -> TFloatRing* { return FloatEraserOf(b).get(); }},
};

// Puts the disc at the place (as a drag would) and waits for it there.
void PutDisc(TfrmFloatMain* disc, QPoint place) {
  disc->move(place);
  ASSERT_TRUE(WaitUntil([&] { return disc->frameGeometry().topLeft() == place && Exposed(disc); }, 10000));
}

// With the disc at `place`, opens each ring with a click on its rim button
// and expects it whole on the screen and round the disc; where it would
// have reached past an edge the disc came in with it, no further than
// that, and none of the ring's buttons lies under the disc.
void ExpectRingsOnScreen(TfrmCanvas& b, QPoint place, const QRect& screen, const std::string& where) {
  TfrmFloatMain* disc = FloatMainOf(b).get();
  for (const TRimRing& r : kRings) {
    PutDisc(disc, place);
    TEzRgnBtn* rim = disc->*r.Rim;
    TFloatRing* ring = r.Ring(b);
    if (!rim->Enabled()) continue;  // a feature the board lacks offers no ring
    XClick(rim->mapToGlobal(kFace));
    ASSERT_TRUE(WaitUntil([&] { return Exposed(ring); }, 10000)) << where << ": the " << r.Name << " ring";
    const QRect placed = ring->frameGeometry();
    EXPECT_TRUE(screen.contains(placed))
        << where << ": the " << r.Name << " ring stands at " << placed.x() << "," << placed.y()
        << " on a screen of " << screen.width() << "x" << screen.height();
    const QRect around(place - QPoint(kSpace, kSpace), placed.size());
    QRect expected = around;
    if (around.top() < screen.top()) expected.moveTop(screen.top());
    if (around.left() < screen.left()) expected.moveLeft(screen.left());
    if (around.bottom() > screen.bottom()) expected.moveBottom(screen.bottom());
    if (around.right() > screen.right()) expected.moveRight(screen.right());
    EXPECT_EQ(placed.topLeft(), expected.topLeft()) << where << ": the " << r.Name << " ring";
    EXPECT_EQ(disc->frameGeometry().topLeft(), expected.topLeft() + QPoint(kSpace, kSpace))
        << where << ": the disc is not in the middle of the " << r.Name << " ring";
    const QRegion underDisc = disc->mask().translated(disc->mapToGlobal(QPoint(0, 0)));
    for (QObject* child : ring->children()) {
      auto* button = dynamic_cast<TPngImageButton*>(child);
      if (!button || button->isHidden()) continue;
      const QPoint middle = button->mapToGlobal(button->rect().center());
      EXPECT_TRUE(screen.contains(middle)) << where << ": " << button->objectName().toStdString();
      EXPECT_FALSE(underDisc.contains(middle))
          << where << ": " << button->objectName().toStdString() << " lies under the disc";
    }
    ring->hide();
  }
}

TEST(RingPlacement, EveryRingLiesOnTheScreenWithTheDiscAtEachCorner) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("RingPlacement.EveryRingLiesOnTheScreenWithTheDiscAtEachCorner",
                        {QSize(1920, 1080), {}});
    return;
  }
  if (!HasXTools()) VELTRA_MISSING("xdotool, xprop or xwininfo is not installed");
  TXBoard x(false);
  ASSERT_TRUE(x.Ready);
  TfrmCanvas& b = x.Board();
  TfrmFloatMain* disc = FloatMainOf(b).get();
  ASSERT_TRUE(WaitUntil([&] { return Exposed(disc); }, 10000));
  const QRect screen = x.Screen();
  // Where the board puts the disc at its first start: the rings would
  // reach above the top of the screen.
  const QPoint first(screen.width() - 239, 27);
  EXPECT_EQ(disc->pos(), first);
  ExpectRingsOnScreen(b, first, screen, "first place");

  const int right = screen.width() - disc->width(), bottom = screen.height() - disc->height();
  const struct {
    const char* Name;
    QPoint Corner;
  } corners[] = {{"top left", {0, 0}},
                 {"top right", {right, 0}},
                 {"bottom left", {0, bottom}},
                 {"bottom right", {right, bottom}},
                 {"middle", {800, 400}}};
  for (const auto& c : corners) ExpectRingsOnScreen(b, c.Corner, screen, c.Name);
}

TEST(RingPlacement, TheTopButtonsOfARingAtTheFirstPlaceCanBePressed) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("RingPlacement.TheTopButtonsOfARingAtTheFirstPlaceCanBePressed",
                        {QSize(1920, 1080), {}});
    return;
  }
  if (!HasXTools()) VELTRA_MISSING("xdotool, xprop or xwininfo is not installed");
  TXBoard x(false);
  ASSERT_TRUE(x.Ready);
  TfrmCanvas& b = x.Board();
  TfrmFloatMain* disc = FloatMainOf(b).get();
  ASSERT_TRUE(WaitUntil([&] { return Exposed(disc); }, 10000));

  XClick(disc->btnNote->mapToGlobal(kFace));
  TfrmFloatNote* ring = FloatNoteOf(b).get();
  ASSERT_TRUE(WaitUntil([&] { return Exposed(ring); }, 10000));
  // The new-page button sits at the top of the ring, whole on the screen.
  const QRect face(ring->btnNote->mapToGlobal(QPoint(0, 0)), ring->btnNote->size());
  ASSERT_TRUE(x.Screen().contains(face)) << "the new-page button reaches off the screen at " << face.y();
  const QPoint button = face.center();
  const std::size_t pages = NoteFileList.size();
  XClick(button);
  EXPECT_TRUE(WaitUntil([&] { return NoteFileList.size() == pages + 1; }, 10000))
      << "a click on the new-page button added no page";
  EXPECT_EQ(b.CurrNote(), static_cast<int>(pages) + 1);
}

TEST(StripPlacement, AStripFromTheSideBarStaysOnALowScreen) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("StripPlacement.AStripFromTheSideBarStaysOnALowScreen", {QSize(1280, 720), {}});
    return;
  }
  if (!HasXTools()) VELTRA_MISSING("xdotool, xprop or xwininfo is not installed");
  TXBoard x(false);
  ASSERT_TRUE(x.Ready);
  TfrmCanvas& b = x.Board();
  b.mnuLeftClick();
  ASSERT_TRUE(WaitUntil([&] { return ToolButton(b, "btnZoomUpLR")->isVisible() && Exposed(&b); }, 10000));
  const QRect screen = x.Screen();
  const QPoint arrow =
      ToolButton(b, "btnZoomUpLR")->mapToGlobal(ToolButton(b, "btnZoomUpLR")->rect().center());
  ASSERT_TRUE(screen.contains(arrow));
  XClick(arrow);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(frmMenu) && frmMenu->MenuKind() == 5; }, 10000))
      << "the zoom strip did not open";
  const QRect placed = frmMenu->frameGeometry();
  EXPECT_TRUE(screen.contains(placed))
      << "the zoom strip reaches down to " << placed.bottom() << " on a screen of " << screen.height();
  // Beside the bar still.
  EXPECT_EQ(placed.left(), FormWidget(b, "pnlVertical")->mapToGlobal(QPoint(0, 0)).x() +
                               FormWidget(b, "pnlVertical")->width());
  // Its lowest button can be pressed.
  TPngImageButton* last = nullptr;
  for (TPngImageButton* button : frmMenu->Btns)
    if (button && button->Tag == frmMenu->BtnCount) last = button;
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(screen.contains(last->mapToGlobal(last->rect().bottomRight())));
}

}  // namespace
}  // namespace veltra::test
