// What stands for the desktop in the desktop-mode tests: another process
// (the program in peer/) showing a window over the whole screen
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
  // The colour of the known picture at a point of the screen: stripes 40
  // pixels wide in two colours, so that a shifted picture shows.
  static QColor ColorAt(QPoint at) {
    return (at.x() / 40) % 2 == 0 ? QColor(0, 128, 128) : QColor(240, 160, 32);
  }

 private:
  QProcess FProcess;
  std::filesystem::path FLog;
  bool FReady = false;
};

// Pointer input through the X server, as a person's mouse gives it.
bool XDo(const QStringList& arguments);
void XClick(QPoint at, int button = 1);
void XDrag(QPoint from, QPoint to);

// The screen as the X server shows it now.
QImage RootPicture();

}  // namespace veltra::test
