#include "DesktopStandIn.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcessEnvironment>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace veltra::test {

namespace {

const char* const kLogVariable = "VELTRA_DESKTOP_STANDIN_LOG";

class TStandInWindow : public QWidget {
 public:
  explicit TStandInWindow(QString log) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), FLog(std::move(log)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (int x = 0; x < width(); x += 40) p.fillRect(x, 0, 40, height(), TDesktopStandIn::ColorAt(QPoint(x, 0)));
  }
  void mousePressEvent(QMouseEvent* e) override { Log("press", e); }
  void mouseReleaseEvent(QMouseEvent* e) override { Log("release", e); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { Log("double", e); }

 public:
  void Write(const QByteArray& line) {
    QFile f(FLog);
    if (f.open(QIODevice::Append)) f.write(line + "\n");
  }

 private:
  void Log(const char* what, QMouseEvent* e) {
    const QPoint at = e->globalPosition().toPoint();
    Write(QByteArray(what) + " " + QByteArray::number(at.x()) + " " + QByteArray::number(at.y()));
  }
  QString FLog;
};

}  // namespace

QColor TDesktopStandIn::ColorAt(QPoint at) {
  // Stripes 40 pixels wide in two colours, so that a shifted picture shows.
  return (at.x() / 40) % 2 == 0 ? QColor(0, 128, 128) : QColor(240, 160, 32);
}

bool RunAsDesktopStandIn() {
  const QString log = qEnvironmentVariable(kLogVariable);
  if (log.isEmpty()) return false;
  TStandInWindow window(log);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  window.setGeometry(screen);
  window.show();
  WaitUntil([&] { return window.isVisible(); }, 10000);
  // Painted and mapped: the board's tests may look at it now.
  WaitUntil([] { return false; }, 300);
  window.Write("ready");
  while (!QFile::exists(log + ".quit")) WaitUntil([] { return false; }, 100);
  return true;
}

TDesktopStandIn::TDesktopStandIn() {
  FLog = FreshDir("standin") / "events.log";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kLogVariable, QString::fromStdString(FLog.string()));
  FProcess.setProcessEnvironment(env);
  FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  FProcess.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=DesktopStandIn.ShowsItsPicture"});
  FReady = WaitUntil([&] { return Events().contains("ready"); }, 30000);
}

TDesktopStandIn::~TDesktopStandIn() {
  QFile quit(QString::fromStdString(FLog.string()) + ".quit");
  if (quit.open(QIODevice::WriteOnly)) quit.close();
  if (!FProcess.waitForFinished(10000)) FProcess.kill();
  FProcess.waitForFinished(5000);
}

QStringList TDesktopStandIn::Events() const {
  QFile f(QString::fromStdString(FLog.string()));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

bool XDo(const QStringList& arguments) {
  QProcess p;
  p.start("xdotool", arguments);
  // The events are taken as they come, as they would be from a hand on the
  // mouse: none piles up behind a blocked event loop.
  const bool done = WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 30000);
  return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void XClick(QPoint at, int button) {
  XDo({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", QString::number(button)});
}

void XDrag(QPoint from, QPoint to) {
  XDo({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1", "mousemove",
       QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2), "mousemove",
       QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
}

QImage RootPicture() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// The stand-in's own entry: a test that does nothing unless this process
// was started to be the stand-in.
TEST(DesktopStandIn, ShowsItsPicture) {
  if (!RunAsDesktopStandIn()) GTEST_SKIP() << "only run as the desktop's stand-in";
}

}  // namespace veltra::test
