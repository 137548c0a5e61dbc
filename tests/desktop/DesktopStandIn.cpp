/*
 * Runs a second process in the desktop's place and drives the X pointer over it. The constructor
 * hands the process a log path through its environment and waits for the line "ready"; after that,
 * tests send input through xdotool and poll the log for what arrived.
 */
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

// The variable that tells the stand-in where to write its log.
const char* const kLogVariable = "VELTRA_DESKTOP_STANDIN_LOG";

}  // namespace

TDesktopStandIn::TDesktopStandIn() {
  FLog = FreshDir("standin") / "events.log";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kLogVariable, QString::fromStdString(FLog.string()));
  FProcess.setProcessEnvironment(env);
  FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  FProcess.start(QStringLiteral(VELTRA_DESKTOP_STANDIN), {});
  // A timeout doesn't throw, it leaves FReady false, so callers must check Ready() first.
  FReady = WaitUntil([&] { return Events().contains("ready"); }, 30000);
}

TDesktopStandIn::~TDesktopStandIn() {
  QFile quit(QString::fromStdString(FLog.string()) + ".quit");
  if (quit.open(QIODevice::WriteOnly)) quit.close();
  // The ".quit" file asks for an orderly end; kill is the fallback after 10 seconds, and the
  // second wait lets it take effect before FProcess is destroyed.
  if (!FProcess.waitForFinished(10000)) FProcess.kill();
  FProcess.waitForFinished(5000);
}

QStringList TDesktopStandIn::Events() const {
  QFile f(QString::fromStdString(FLog.string()));
  // A log not yet created counts as no events, which the constructor's polling relies on.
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
  // The halfway stop makes a move with the button down: (100,100) to (300,180) passes (200,140).
  XDo({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1", "mousemove",
       QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2), "mousemove",
       QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
}

QImage RootPicture() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Window 0 means the whole screen.
  return screen ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

}  // namespace veltra::test
