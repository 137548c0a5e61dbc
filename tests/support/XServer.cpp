#include "support/XServer.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

namespace veltra::test {

namespace {

constexpr const char* kChildMarker = "VELTRA_PRIVATE_X_CHILD";

}  // namespace

bool OnPrivateXServer() { return qEnvironmentVariableIsSet(kChildMarker); }

void RunOnPrivateXServer(const QString& testName, const TXServerOptions& options) {
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  if (xvfb.isEmpty()) VELTRA_MISSING("Xvfb is not installed");
  QString wmProgram;
  if (!options.WindowManager.isEmpty()) {
    wmProgram = QStandardPaths::findExecutable(options.WindowManager);
    if (wmProgram.isEmpty()) VELTRA_MISSING(options.WindowManager.toStdString() << " is not installed");
  }

  QProcess server;
  const QString screen = QStringLiteral("%1x%2x24").arg(options.Screen.width()).arg(options.Screen.height());
  server.start(xvfb, {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
  ASSERT_TRUE(server.waitForStarted());
  QByteArray display;
  ASSERT_TRUE(WaitUntil(
      [&] {
        display += server.readAllStandardOutput();
        return display.contains('\n');
      },
      10000))
      << "Xvfb gave no display number";
  const QString displayName = ":" + QString::fromLatin1(display.trimmed());

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", displayName);
  QProcess wm;
  if (!wmProgram.isEmpty()) {
    wm.setProcessEnvironment(env);
    wm.setProcessChannelMode(QProcess::MergedChannels);
    wm.start(wmProgram, {});
    ASSERT_TRUE(wm.waitForStarted());
    // The manager takes the screen before the first window is mapped.
    QThread::msleep(700);
  }

  QProcess child;
  env.insert(kChildMarker, "1");
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + testName});
  ASSERT_TRUE(child.waitForStarted());
  const bool finished = WaitUntil([&] { return child.state() == QProcess::NotRunning; }, 240000);
  if (!finished) child.kill();
  child.waitForFinished(5000);
  const QByteArray output = child.readAll();
  if (wm.state() != QProcess::NotRunning) {
    wm.terminate();
    if (!wm.waitForFinished(3000)) wm.kill();
  }
  server.terminate();
  server.waitForFinished(5000);
  ASSERT_TRUE(finished) << output.toStdString();
  if (output.contains("[  SKIPPED ] 1 test")) GTEST_SKIP() << output.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace veltra::test
