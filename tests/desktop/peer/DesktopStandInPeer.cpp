// What stands for the desktop in the desktop-mode tests: a window over the
// whole screen with the known picture of TDesktopStandIn::ColorAt, which
// writes every button event it gets to the log named by the environment
// variable VELTRA_DESKTOP_STANDIN_LOG ("press X Y", "release X Y", "double X
// Y" in screen coordinates), "ready" once it is on the screen, and ends when
// a file of the log's name with ".quit" appended appears.
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "../DesktopStandIn.h"

namespace {

class TStandInWindow : public QWidget {
 public:
  explicit TStandInWindow(QString log)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), FLog(std::move(log)) {}

  void Write(const QByteArray& line) {
    QFile f(FLog);
    if (f.open(QIODevice::Append)) f.write(line + "\n");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (int x = 0; x < width(); x += 40)
      p.fillRect(x, 0, 40, height(), veltra::test::TDesktopStandIn::ColorAt(QPoint(x, 0)));
  }
  void mousePressEvent(QMouseEvent* e) override { Log("press", e); }
  void mouseReleaseEvent(QMouseEvent* e) override { Log("release", e); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { Log("double", e); }

 private:
  void Log(const char* what, QMouseEvent* e) {
    const QPoint at = e->globalPosition().toPoint();
    Write(QByteArray(what) + " " + QByteArray::number(at.x()) + " " + QByteArray::number(at.y()));
  }
  QString FLog;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString log = qEnvironmentVariable("VELTRA_DESKTOP_STANDIN_LOG");
  if (log.isEmpty()) return 2;
  TStandInWindow window(log);
  window.setGeometry(QGuiApplication::primaryScreen()->geometry());
  window.show();

  // Painted and mapped a moment after it is exposed: the board's tests may
  // look at it then.
  QTimer ready;
  ready.setInterval(50);
  QObject::connect(&ready, &QTimer::timeout, [&] {
    if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
    ready.stop();
    QTimer::singleShot(300, &window, [&] { window.Write("ready"); });
  });
  ready.start();

  QTimer quit;
  quit.setInterval(100);
  QObject::connect(&quit, &QTimer::timeout, [&] {
    if (QFile::exists(log + ".quit")) app.quit();
  });
  quit.start();
  return app.exec();
}
