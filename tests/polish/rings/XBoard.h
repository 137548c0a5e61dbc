// A board on the private X server of a test, driven as a person drives it:
// the pointer moved and clicked by xdotool, so that the window system (and
// the window manager, when one runs) delivers every event, and the window
// order read back from the X server itself.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <vector>

#include "board/uCanvas.h"
#include "board/uMainBlock.h"
#include "shared/uTypes.h"
#include "support/TestSupport.h"

namespace veltra::test {

inline bool HasXTools() {
  for (const char* tool : {"xdotool", "xprop", "xwininfo"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) return false;
  return true;
}

// Runs an X tool on the test's display and returns what it printed.
inline QByteArray XTool(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  p.waitForFinished(20000);
  return p.readAllStandardOutput();
}

inline void XMove(QPoint global) {
  XTool("xdotool", {"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

inline void XClick(QPoint global, int button = 1) {
  XMove(global);
  XTool("xdotool", {"click", QString::number(button)});
}

inline bool Exposed(const QWidget* w) {
  return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// The program's mapped top-level windows from the bottom of the screen's
// stack to its top: the window manager's own list where one runs, else the
// X server's order of the root's children.
inline std::vector<quint64> StackingOrder() {
  std::vector<quint64> order;
  const QByteArray managed = XTool("xprop", {"-root", "-notype", "_NET_CLIENT_LIST_STACKING"});
  const int hash = managed.indexOf('#');
  if (hash >= 0) {
    for (const QByteArray& id : managed.mid(hash + 1).split(','))
      if (bool ok = false; !id.trimmed().isEmpty()) {
        const quint64 value = id.trimmed().toULongLong(&ok, 16);
        if (ok) order.push_back(value);
      }
    return order;
  }
  // xwininfo lists the root's children from the top of the stack down.
  const QByteArray tree = XTool("xwininfo", {"-root", "-children"});
  for (const QByteArray& line : tree.split('\n')) {
    const QByteArray t = line.trimmed();
    if (!t.startsWith("0x")) continue;
    bool ok = false;
    const quint64 value = t.left(t.indexOf(' ')).toULongLong(&ok, 16);
    if (ok) order.insert(order.begin(), value);
  }
  return order;
}

// The place of the window in StackingOrder(); -1 when it is not in it.
inline int StackPlace(const std::vector<quint64>& order, const QWidget* w) {
  if (!w || !w->windowHandle()) return -1;
  const quint64 id = w->winId();
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i] == id) return static_cast<int>(i);
  return -1;
}

// The board as the program makes it, shown over the whole screen with the
// input, its settings in fresh folders.
class TXBoard {
 public:
  explicit TXBoard(bool windowManager) : FWindowManager(windowManager) {
    ResetGlobals();
    const auto settings = FreshDir("settings"), program = FreshDir("program");
    FWindows =
        std::make_unique<TBoardWindows>(std::vector<std::u16string>{}, TCanvasEnvironment{settings, program});
    Board().show();
    Ready = WaitUntil([&] { return Exposed(&Board()); }, 20000);
    if (!Ready) return;
    const QString id = QString::number(static_cast<qulonglong>(Board().winId()));
    XTool("xdotool", {FWindowManager ? "windowactivate" : "windowfocus", "--sync", id});
    Ready = WaitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 20000);
  }
  ~TXBoard() { FWindows.reset(); }
  TXBoard(const TXBoard&) = delete;
  TXBoard& operator=(const TXBoard&) = delete;

  [[nodiscard]] TfrmCanvas& Board() const { return FWindows->Board(); }
  [[nodiscard]] QRect Screen() const { return QGuiApplication::primaryScreen()->geometry(); }

  bool Ready = false;

 private:
  bool FWindowManager;
  std::unique_ptr<TBoardWindows> FWindows;
};

}  // namespace veltra::test
