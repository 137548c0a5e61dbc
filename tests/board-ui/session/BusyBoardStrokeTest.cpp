// A stroke drawn while the board is busy keeps its shape: the moves that
// pile up behind a slow redraw or a save are drawn each in turn, never
// dropped for the last one, as a 2-core classroom computer would otherwise
// turn a teacher's zigzag into one straight line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "board/canvas/PaintBox.h"
#include "board/uCanvas.h"
#include "board/uMainBlock.h"
#include "platform/Dialogs.h"
#include "shared/uEvent_43.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

bool Exposed(QWidget* w) {
  return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// Ink within twelve pixels of a point of the page's picture (the pen's
// smoothing rounds a corner off).
bool InkNear(const QImage& page, QPoint at) {
  const QColor paper = page.pixelColor(5, page.height() / 2);
  for (int dy = -12; dy <= 12; ++dy)
    for (int dx = -12; dx <= 12; ++dx) {
      const QColor c = page.pixelColor(at + QPoint(dx, dy));
      if (std::abs(c.red() - paper.red()) + std::abs(c.green() - paper.green()) +
              std::abs(c.blue() - paper.blue()) >
          120)
        return true;
    }
  return false;
}

TEST(BusyBoard, AZigzagDrawnWhileTheBoardIsBusyKeepsEveryCorner) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer(QStringLiteral("BusyBoard.AZigzagDrawnWhileTheBoardIsBusyKeepsEveryCorner"),
                        {QSize(1280, 800), {}});
    return;
  }
  if (QStandardPaths::findExecutable("xdotool").isEmpty()) VELTRA_MISSING("xdotool is not installed");
  ResetGlobals();
  platform::TDialogScript::Begin();
  {
    TBoardWindows app({}, TCanvasEnvironment{FreshDir("settings"), FreshDir("program")});
    TfrmCanvas& b = app.Board();
    b.show();
    ASSERT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 20000));
    QWidget* pb = PagePaintBox(b);
    const std::vector<QPoint> corners{{300, 250}, {400, 450}, {500, 250}, {600, 450}, {700, 250}};
    // A hand's moves, some ten pixels apart, along the zigzag.
    QStringList steps;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const QPoint from = i == 0 ? corners[0] : corners[i - 1];
      const int n = i == 0 ? 1 : 20;
      for (int k = 1; k <= n; ++k) {
        const QPoint at = pb->mapToGlobal(i == 0 ? from : from + (corners[i] - from) * k / n);
        steps << "mousemove" << QString::number(at.x()) << QString::number(at.y());
        if (i == 0)
          steps << "mousedown"
                << "1";
        steps << "sleep"
              << "0.005";
      }
    }
    steps << "mouseup"
          << "1";
    const std::size_t before = MasterLists[0].size();
    // The whole stroke is drawn while the board's event loop is held up, so
    // every move waits in the queue when the board comes back to it.
    QProcess tool;
    tool.start(QStandardPaths::findExecutable("xdotool"), steps);
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0);
    ASSERT_TRUE(WaitUntil(
        [&] {
          return MasterLists[0].size() == before + 1 && MasterLists[0].back()->Kind == TEventKind::ekFree;
        },
        20000))
        << "the stroke was not stored";
    QImage page;
    EXPECT_TRUE(WaitUntil(
        [&] {
          page = pb->grab().toImage();
          return std::all_of(corners.begin(), corners.end(), [&](QPoint c) { return InkNear(page, c); });
        },
        20000));
    for (QPoint c : corners)
      EXPECT_TRUE(InkNear(page, c)) << "no ink at the corner " << c.x() << "," << c.y();
    b.close();
  }
  platform::TDialogScript::End();
}

}  // namespace
}  // namespace veltra::test
