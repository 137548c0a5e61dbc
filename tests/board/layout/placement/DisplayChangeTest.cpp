// The board follows the X server's screen: when the monitor shrinks and
// grows again, the board hears of it from the platform and takes each new
// size with its pages. Runs on a private X server, whose monitor is changed
// with xrandr as a display settings tool would.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include "board/uCanvas.h"
#include "platform/Screens.h"
#include "shared/uTypes.h"
#include "support/TestSupport.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

QSize PageSize() {
  if (NoteFileList.empty()) return {};
  const auto file = std::filesystem::path(WorkArea) / std::filesystem::path(NoteFileList[0]);
  return QImageReader(QString::fromStdU16String(file.u16string())).size();
}

bool XRandr(const QStringList& arguments) {
  QProcess xrandr;
  xrandr.start("xrandr", arguments);
  return xrandr.waitForFinished(10000) && xrandr.exitCode() == 0;
}

TEST(DisplayChange, TheBoardTakesTheNewSizeOfTheScreenWithItsPages) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("DisplayChange.TheBoardTakesTheNewSizeOfTheScreenWithItsPages",
                        {QSize(1280, 1024), {}});
    return;
  }
  if (QStandardPaths::findExecutable("xrandr").isEmpty()) VELTRA_MISSING("xrandr is not installed");
  ResetGlobals();
  TfrmCanvas board({}, TCanvasEnvironment{FreshDir("settings"), FreshDir("program")});
  board.show();
  ASSERT_TRUE(WaitUntil([&] { return board.windowHandle() && board.windowHandle()->isExposed(); }, 10000));
  ASSERT_EQ(board.size(), QSize(1280, 1024));
  ASSERT_EQ(PageSize(), QSize(1280, 1024));

  // A smaller monitor in place of the whole screen.
  ASSERT_TRUE(XRandr({"--setmonitor", "veltra", "1024/260x768/195+0+0", "screen"}));
  EXPECT_TRUE(
      WaitUntil([&] { return board.size() == QSize(1024, 768) && PageSize() == QSize(1024, 768); }, 10000))
      << "board " << board.width() << "x" << board.height();
  EXPECT_EQ(platform::CurrentScreenMetrics().Width, 1024);

  // And back.
  ASSERT_TRUE(XRandr({"--delmonitor", "veltra"}));
  EXPECT_TRUE(
      WaitUntil([&] { return board.size() == QSize(1280, 1024) && PageSize() == QSize(1280, 1024); }, 10000))
      << "board " << board.width() << "x" << board.height();
  EXPECT_EQ(board.OldFormWidth, 1280);
  EXPECT_EQ(board.OldFormHeight, 1024);
}

}  // namespace
}  // namespace veltra::test
