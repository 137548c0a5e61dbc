// The board covers the screen; every other window of the program must stand
// above it on a real X server, with a window manager and without one: the
// floating disc and its rings, a button strip, a message box (also the one
// a second start's hand-over brings, which raises the board) and a file
// dialog. When the program loses the focus the disc and rings go away, and
// when the board has it again the disc comes back above it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "XStacking.h"
#include "board/uCanvas.h"
#include "board/uFloatColor.h"
#include "board/uFloatMain.h"
#include "board/uMainBlock.h"
#include "board/uMenu.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "shared/uTypes.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

bool Exposed(QWidget* w) {
  return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// Share of the window's pixels (within its shape) that the screen shows as
// the window paints them: near 1 when nothing covers it.
double ShownShare(QWidget* w) {
  const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect area(w->mapToGlobal(QPoint(0, 0)), w->size());
  const QImage screen = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
  if (own.size() != screen.size() || own.isNull()) return 0;
  const QRegion shape = w->mask();
  qsizetype inside = 0, same = 0;
  for (int y = 0; y < own.height(); ++y)
    for (int x = 0; x < own.width(); ++x) {
      if (!shape.isEmpty() && !shape.contains(QPoint(x, y))) continue;
      ++inside;
      const QRgb a = own.pixel(x, y), b = screen.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
          std::abs(qBlue(a) - qBlue(b)) <= 8)
        ++same;
    }
  return inside ? static_cast<double>(same) / inside : 0;
}

bool Above(QWidget* w, QWidget* below) {
  const int a = StackIndex(w->winId()), b = StackIndex(below->winId());
  return a >= 0 && b >= 0 && a > b;
}

void ExpectAbove(QWidget* w, QWidget* board, const char* what) {
  ASSERT_TRUE(WaitUntil([&] { return Exposed(w); }, 10000)) << what << " never showed";
  EXPECT_TRUE(WaitUntil([&] { return Above(w, board); }, 5000))
      << what << " stands at " << StackIndex(w->winId()) << ", the board at " << StackIndex(board->winId());
  double share = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        share = ShownShare(w);
        return share > 0.9;
      },
      5000))
      << what << ": " << share << " of its pixels show";
}

// Runs open() (which shows a modal dialog, or queues one) and,
// while the dialog is up, checks that it stands above the board and the
// other windows named, shows its pixels and has the input; then cancels it.
// whileOpen runs once the dialog is up.
void ExpectModalAbove(const std::function<void()>& open, QWidget* board, std::vector<QWidget*> others,
                      const char* what, const std::function<void()>& whileOpen = {}) {
  QElapsedTimer since;
  bool seen = false, done = false;
  QString problem = "never showed";
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (done || !box || !Exposed(box)) return;
    if (!seen) {
      seen = true;
      since.start();
      if (whileOpen) whileOpen();
    }
    // Whatever else was queued (a raise of the board) has had its turn.
    if (since.elapsed() < 400) return;
    bool ok = Above(box, board);
    for (QWidget* w : others) ok = ok && (!w->isVisible() || Above(box, w));
    const double share = ShownShare(box);
    ok = ok && share > 0.9 && box->isActiveWindow();
    if (!ok && since.elapsed() < 8000) return;
    problem = ok ? QString()
                 : QStringLiteral("at %1 over the board at %2, %3 of its pixels shown, %4")
                       .arg(StackIndex(box->winId()))
                       .arg(StackIndex(board->winId()))
                       .arg(share)
                       .arg(box->isActiveWindow() ? "with the input" : "without the input");
    done = true;
    if (auto* message = qobject_cast<QMessageBox*>(box); message && !message->buttons().isEmpty())
      message->buttons().first()->click();
    else if (auto* dialog = qobject_cast<QDialog*>(box))
      dialog->reject();
  });
  poll.start();
  open();
  // A dialog that the open only queued comes up while this waits.
  WaitUntil([&] { return done && !QApplication::activeModalWidget(); }, 20000);
  poll.stop();
  EXPECT_TRUE(done && problem.isEmpty()) << what << ": " << problem.toStdString();
}

// Another program's window, which takes the focus from the board.
class TOtherProgram {
 public:
  TOtherProgram() {
    process_.start("xmessage", {"-geometry", "240x80+40+40", "another program"});
    process_.waitForStarted();
    QProcess search;
    search.start("xdotool", {"search", "--sync", "--onlyvisible", "--class", "Xmessage"});
    search.waitForFinished(10000);
    window_ = search.readAllStandardOutput().trimmed().split('\n').value(0);
  }
  ~TOtherProgram() {
    process_.kill();
    process_.waitForFinished(3000);
  }
  [[nodiscard]] const QByteArray& Window() const { return window_; }

 private:
  QProcess process_;
  QByteArray window_;
};

// Gives the window the focus as a user would: through the window manager,
// or without one straight from the X server.
void Focus(const QByteArray& window, bool windowManager) {
  QProcess xdotool;
  xdotool.start("xdotool",
                {windowManager ? "windowactivate" : "windowfocus", "--sync", QString::fromLatin1(window)});
  xdotool.waitForFinished(10000);
}

void RunScenario(bool windowManager) {
  if (QStandardPaths::findExecutable("xdotool").isEmpty() ||
      QStandardPaths::findExecutable("xmessage").isEmpty())
    VELTRA_MISSING("xdotool or xmessage is not installed");
  ResetGlobals();
  const auto settings = FreshDir("settings"), program = FreshDir("program");
  auto windows =
      std::make_unique<TBoardWindows>(std::vector<std::u16string>{}, TCanvasEnvironment{settings, program});
  TfrmCanvas* board = &windows->Board();
  board->show();
  ASSERT_TRUE(WaitUntil([&] { return Exposed(board); }, 10000));
  const QByteArray boardWindow = QByteArray::number(static_cast<qulonglong>(board->winId()));
  Focus(boardWindow, windowManager);
  ASSERT_TRUE(WaitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 10000));
  EXPECT_EQ(board->geometry(), QGuiApplication::primaryScreen()->geometry()) << "the board covers the screen";

  // Floating: the disc and a ring.
  ASSERT_EQ(board->ToolPosition(), TToolPosition::fpFloating);
  TfrmFloatMain* disc = FloatMainOf(*board).get();
  ExpectAbove(disc, board, "the floating disc");
  TfrmFloatColor* ring = FloatColorOf(*board).get();
  ring->move(disc->pos() - QPoint(43, 43));
  ring->show();
  ExpectAbove(ring, board, "the colour ring");

  // Another program takes the focus, and the board takes it back.
  {
    TOtherProgram other;
    ASSERT_FALSE(other.Window().isEmpty()) << "no window of the other program";
    Focus(other.Window(), windowManager);
    EXPECT_TRUE(WaitUntil([&] { return !disc->isVisible() && !ring->isVisible(); }, 10000))
        << "the disc and the ring stay while another program has the focus";
    Focus(boardWindow, windowManager);
    EXPECT_TRUE(WaitUntil([&] { return disc->isVisible(); }, 10000)) << "the disc did not come back";
    ExpectAbove(disc, board, "the disc after the board came back");
    EXPECT_FALSE(ring->isVisible()) << "a ring reopened by itself";
  }

  // A message box of the board, and one that a second start's hand-over
  // brings while it raises the board.
  ExpectModalAbove([&] { board->DisplayMsg(u"A message of the board", 64, 0); }, board, {disc},
                   "the board's message box");
  EXPECT_TRUE(disc->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
      << "the disc stayed out of the top band";
  const std::u16string missing = (TempDir() / "missing.vlp").u16string();
  // The second start asks for the board's window to come to the front once
  // its hand-over was taken; from another process that request arrives
  // while the board's message about the file is open.
  ExpectModalAbove([&] { ASSERT_TRUE(HandOverToRunningBoard(missing)); }, board, {disc},
                   "the hand-over's message box", [&] { platform::SetForegroundWindow(board->Handle()); });
  // A question asked from one of the board's dialogs (Save Note asks
  // before it overwrites) stands in front of that dialog.
  {
    QDialog dialog(board);
    dialog.resize(360, 340);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ExpectAbove(&dialog, board, "a dialog of the board");
    ExpectModalAbove(
        [&] {
          (void)platform::MessageBox(&dialog, u"Overwrite the file?", u"Veltra",
                                     platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_TOPMOST);
        },
        board, {&dialog, disc}, "the dialog's question");
  }
  platform::TFileDialogOptions options;
  options.Title = u"Open";
  ExpectModalAbove([&] { (void)platform::FileDialog(board, options); }, board, {disc}, "the file dialog");

  // Docked at the bottom: a button strip.
  MenuItem(*board, "mnuBottom")->trigger();
  ASSERT_EQ(board->ToolPosition(), TToolPosition::fpBottom);
  EXPECT_FALSE(disc->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return ToolButton(*board, "btnColorUp")->isVisible(); }, 5000));
  QTest::mouseClick(ToolButton(*board, "btnColorUp"), Qt::LeftButton);
  ExpectAbove(frmMenu, board, "the colour strip");

  windows.reset();
}

TEST(WindowOrder, TheBoardsWindowsStayAboveItWithoutAWindowManager) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("WindowOrder.TheBoardsWindowsStayAboveItWithoutAWindowManager",
                        {QSize(1024, 768), {}});
    return;
  }
  RunScenario(false);
}

TEST(WindowOrder, TheBoardsWindowsStayAboveItUnderAWindowManager) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("WindowOrder.TheBoardsWindowsStayAboveItUnderAWindowManager",
                        {QSize(1024, 768), QStringLiteral("openbox")});
    return;
  }
  RunScenario(true);
}

}  // namespace
}  // namespace veltra::test
