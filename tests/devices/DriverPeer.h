// The pointer driver as a separate program, started by a test: it finds the
// board over the process bus and sends what the test tells it, line by line.
// While the test waits for its answer the board's event loop runs, so the
// board serves the bus as it does in use.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

#include "platform/Messages.h"
#include "platform/ProcessBus.h"
#include "support/TestSupport.h"

namespace veltra::test {

// Action codes of the driver's pen messages.
constexpr int kPenDown = 50, kPenMove = 10, kPenUp = 60;

class TDriverPeer {
 public:
  // The board serves the bus of this test process from now on.
  static bool StartBus() {
    static const bool started = platform::TProcessBus::Start();
    return started;
  }

  // Starts the driver and waits for its greeting; its window's handle.
  platform::HWND Start() {
    process_.setProgram(QStringLiteral(VELTRA_DRIVER_PEER));
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(30000)) return 0;
    const QString hello = ReadLine();
    if (!hello.startsWith(QLatin1String("hello "))) return 0;
    handle_ = hello.mid(6).toULongLong();
    return handle_;
  }

  ~TDriverPeer() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.write("quit\n");
    if (!process_.waitForFinished(10000)) process_.kill();
    process_.waitForFinished(10000);
  }

  // One command and its answer (empty when none came within the deadline).
  QString Command(const QString& line) {
    process_.write((line + QLatin1Char('\n')).toUtf8());
    return ReadLine();
  }

  // A pen message at the screen point.
  void Pen(int slot, int action, QPoint global) {
    Command(QStringLiteral("pen %1 %2 %3 %4").arg(slot).arg(action).arg(global.x()).arg(global.y()));
  }
  void Send(std::uint32_t msg, std::uint64_t wParam = 0, std::int64_t lParam = 0) {
    Command(QStringLiteral("send %1 %2 %3").arg(msg).arg(wParam).arg(lParam));
  }

  platform::HWND Handle() const { return handle_; }

 private:
  QString ReadLine() {
    const bool came = WaitUntil(
        [this] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; }, 60000);
    if (!came || !process_.canReadLine()) return {};
    return QString::fromUtf8(process_.readLine()).trimmed();
  }

  QProcess process_;
  platform::HWND handle_ = 0;
};

}  // namespace veltra::test
