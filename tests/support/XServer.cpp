#include "support/XServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "support/TestSupport.h"

namespace veltra::test {

namespace {

constexpr const char* kChildMarker = "VELTRA_PRIVATE_X_CHILD";

// True once a window manager of the display has set up its check window on
// the root window, which it does after taking over the root's events.
bool WindowManagerRunning(const QString& display) {
  QProcess xprop;
  xprop.start("xprop", {"-display", display, "-root", "_NET_SUPPORTING_WM_CHECK"});
  if (!xprop.waitForFinished(30000)) {
    xprop.kill();
    xprop.waitForFinished();
    return false;
  }
  return xprop.exitCode() == 0 && xprop.readAllStandardOutput().contains("window id #");
}

// True once a client can open the display.
bool DisplayReachable(const QString& display) {
  QProcess xprop;
  xprop.start("xprop", {"-display", display, "-root", "-len", "0", "_NET_SUPPORTING_WM_CHECK"});
  if (!xprop.waitForFinished(30000)) {
    xprop.kill();
    xprop.waitForFinished();
    return false;
  }
  return xprop.exitStatus() == QProcess::NormalExit && xprop.exitCode() == 0;
}

}  // namespace

bool OnPrivateXServer() {
  return qEnvironmentVariableIsSet(kChildMarker);
}

void RunOnPrivateXServer(const QString& testName, const TXServerOptions& options) {
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  if (xvfb.isEmpty()) VELTRA_MISSING("Xvfb is not installed");
  QString wmProgram;
  if (!options.WindowManager.isEmpty()) {
    wmProgram = QStandardPaths::findExecutable(options.WindowManager);
    if (wmProgram.isEmpty()) VELTRA_MISSING(options.WindowManager.toStdString() << " is not installed");
    if (QStandardPaths::findExecutable("xprop").isEmpty()) VELTRA_MISSING("xprop is not installed");
  }

  QProcess server;
  const QString screen = QStringLiteral("%1x%2x24").arg(options.Screen.width()).arg(options.Screen.height());
  // -noreset: by default the server resets when its last client leaves, and
  // drops whoever connects during the reset, such as a window manager
  // started right after a client that only looked at the display.
  server.start(xvfb, {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
  ASSERT_TRUE(server.waitForStarted());
  // Xvfb names its display once it is ready, which on a busy machine can
  // take many seconds (it compiles its keymap first); it ending instead is
  // the failure to report.
  QByteArray display;
  WaitUntil(
      [&] {
        display += server.readAllStandardOutput();
        return display.contains('\n') || server.state() == QProcess::NotRunning;
      },
      120000);
  ASSERT_TRUE(display.contains('\n'))
      << "Xvfb gave no display number: " << server.readAllStandardError().toStdString();
  const QString displayName = ":" + QString::fromLatin1(display.trimmed());

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", displayName);
  QProcess wm;
  if (!wmProgram.isEmpty()) {
    // The manager starts only once a client reaches the display, and again
    // if it still gave up on it.
    ASSERT_TRUE(WaitUntil([&] { return DisplayReachable(displayName) || server.state() == QProcess::NotRunning; },
                          120000) &&
                server.state() == QProcess::Running)
        << "no client could open " << displayName.toStdString() << ": "
        << server.readAllStandardError().toStdString();
    wm.setProcessEnvironment(env);
    wm.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray wmOutput;
    bool running = false;
    for (int attempt = 0; attempt < 3 && !running; ++attempt) {
      wm.start(wmProgram, {});
      ASSERT_TRUE(wm.waitForStarted());
      // The manager takes the screen before the first window is mapped: it
      // has once it names its check window on the root window.
      running =
          WaitUntil([&] { return WindowManagerRunning(displayName) || wm.state() == QProcess::NotRunning; },
                    120000) &&
          wm.state() == QProcess::Running;
      if (!running) {
        if (wm.state() != QProcess::NotRunning) wm.kill();
        wm.waitForFinished();
        wmOutput += wm.readAll();
      }
    }
    ASSERT_TRUE(running) << options.WindowManager.toStdString()
                         << " did not take the screen: " << wmOutput.toStdString();
  }

  QProcess child;
  env.insert(kChildMarker, "1");
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
  if (options.OpenGL) {
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "intercept_tls_get_addr=0");
  }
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
