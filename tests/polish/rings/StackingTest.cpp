// While a ring of the floating disc is open and the board asks a question,
// the question stands in front of everything, and the disc in front of its
// ring, so that the ring never hides the disc's buttons: with a window
// manager (which restacks windows by its own rules) and without one.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include "XBoard.h"
#include "board/uFloatEraser.h"
#include "board/uFloatMain.h"
#include "support/BoardParts.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

constexpr QPoint kFace(26, 26);  // the middle of a rim button's round face

std::string Describe(const std::vector<quint64>& order, QWidget* box, QWidget* disc, QWidget* ring,
                     QWidget* board) {
  return "box " + std::to_string(StackPlace(order, box)) + ", disc " +
         std::to_string(StackPlace(order, disc)) + ", ring " + std::to_string(StackPlace(order, ring)) +
         ", board " + std::to_string(StackPlace(order, board));
}

// Box above disc above ring above board, every one of them in the stack.
bool InOrder(const std::vector<quint64>& order, QWidget* box, QWidget* disc, QWidget* ring, QWidget* board) {
  const int b = StackPlace(order, box), d = StackPlace(order, disc), r = StackPlace(order, ring),
            s = StackPlace(order, board);
  return s >= 0 && r > s && d > r && b > d;
}

void RunScenario(bool windowManager) {
  if (!HasXTools()) VELTRA_MISSING("xdotool, xprop or xwininfo is not installed");
  TXBoard x(windowManager);
  ASSERT_TRUE(x.Ready) << "the board never came up with the input";
  TfrmCanvas& b = x.Board();
  AppInfo.ConfirmAllEraser = true;
  TfrmFloatMain* disc = FloatMainOf(b).get();
  ASSERT_TRUE(WaitUntil([&] { return Exposed(disc); }, 10000));

  // The eraser ring, opened from the rim.
  XClick(disc->btnEraser->mapToGlobal(kFace));
  TfrmFloatEraser* ring = FloatEraserOf(b).get();
  ASSERT_TRUE(WaitUntil([&] { return Exposed(ring); }, 10000)) << "the eraser ring did not open";
  std::vector<quint64> order;
  EXPECT_TRUE(WaitUntil(
      [&] {
        order = StackingOrder();
        const int d = StackPlace(order, disc), r = StackPlace(order, ring);
        return r >= 0 && d > r;
      },
      10000))
      << "the ring opened above the disc: " << Describe(order, nullptr, disc, ring, &b);

  // Its erase-all button asks first. While the question is up the order
  // must settle as box, disc, ring, board and stay so; the question is
  // then answered No with a click on its button.
  bool asked = false, settled = false, answered = false;
  std::string seen = "the question never showed";
  QElapsedTimer since, steady;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (answered || !box || !Exposed(box)) return;
    if (!asked) {
      asked = true;
      since.start();
    }
    const std::vector<quint64> now = StackingOrder();
    seen = Describe(now, box, disc, ring, &b);
    if (!InOrder(now, box, disc, ring, &b) || !Exposed(disc) || !Exposed(ring)) {
      steady.invalidate();
      if (since.elapsed() < 15000) return;
    } else if (!steady.isValid()) {
      steady.start();
    }
    // Whatever the showing of the box set going (raises, restacking by the
    // window manager) has had its turn.
    if (steady.isValid() && steady.elapsed() < 1000 && since.elapsed() < 15000) return;
    settled = steady.isValid();
    answered = true;
    QAbstractButton* no = box->button(QMessageBox::No);
    if (no)
      XClick(no->mapToGlobal(no->rect().center()));
    else
      box->reject();
  });
  poll.start();
  XClick(ring->btnEraserAll->mapToGlobal(ring->btnEraserAll->rect().center()));
  EXPECT_TRUE(WaitUntil([&] { return answered && !QApplication::activeModalWidget(); }, 30000));
  poll.stop();
  EXPECT_TRUE(asked) << "the erase-all button asked nothing";
  EXPECT_TRUE(settled) << "while the question is up: " << seen;

  // Once it is answered the disc is still in front of the ring.
  EXPECT_TRUE(WaitUntil(
      [&] {
        order = StackingOrder();
        const int d = StackPlace(order, disc), r = StackPlace(order, ring);
        return !ring->isVisible() || (r >= 0 && d > r);
      },
      10000))
      << "after the question: " << Describe(order, nullptr, disc, ring, &b);
}

TEST(Stacking, TheQuestionAndTheDiscStandAboveAnOpenRingUnderAWindowManager) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("Stacking.TheQuestionAndTheDiscStandAboveAnOpenRingUnderAWindowManager",
                        {QSize(1920, 1080), QStringLiteral("openbox")});
    return;
  }
  RunScenario(true);
}

TEST(Stacking, TheQuestionAndTheDiscStandAboveAnOpenRingWithoutAWindowManager) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("Stacking.TheQuestionAndTheDiscStandAboveAnOpenRingWithoutAWindowManager",
                        {QSize(1920, 1080), {}});
    return;
  }
  RunScenario(false);
}

}  // namespace
}  // namespace veltra::test
