// What stands for the desktop in the desktop-mode tests: another process
// (this test program started again) showing a window over the whole screen
// with a known picture, which writes every button event it gets to a log.
// Pointer input reaches it through the X server as it would reach any
// program under the desktop-mode window.
#pragma once

#include <QColor>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>

class QWidget;

namespace veltra::test {

class TDesktopStandIn {
 public:
  // Starts the window and waits until it is on the screen.
  TDesktopStandIn();
  ~TDesktopStandIn();
  [[nodiscard]] bool Ready() const { return FReady; }
  // "press X Y", "release X Y", "double X Y" in the order they came.
  [[nodiscard]] QStringList Events() const;
  // The colour of the known picture at a point of the screen.
  static QColor ColorAt(QPoint at);

 private:
  QProcess FProcess;
  std::filesystem::path FLog;
  bool FReady = false;
};

// True when this process is the stand-in: it then shows its window until
// it is ended and the calling test returns at once.
bool RunAsDesktopStandIn();

// Pointer input through the X server, as a person's mouse gives it.
bool XDo(const QStringList& arguments);
void XClick(QPoint at, int button = 1);
void XDrag(QPoint from, QPoint to);

// The screen as the X server shows it now.
QImage RootPicture();

}  // namespace veltra::test
