#include "platform/ShellOpen.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#if VELTRA_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#endif

#include <memory>

namespace veltra::platform {

namespace {

// An opener without a program for the type gives up within a moment. One
// still running after this long has handed the file on; some openers wait
// for the program they started, whose end says nothing about the opening.
constexpr int kOpenerAnswerMs = 15000;

QString Native(const std::filesystem::path& path) {
  return QString::fromStdString(std::filesystem::absolute(path).lexically_normal().string());
}

// Calls done(ok) from the event loop, once, unless the context is gone.
class TAnswer {
 public:
  TAnswer(QObject* context, TShellDone done) : context_(context), done_(std::move(done)) {}
  void Give(bool ok) {
    if (given_) return;
    given_ = true;
    if (!context_ || !done_) return;
    QMetaObject::invokeMethod(
        context_.data(), [done = std::move(done_), ok] { done(ok); }, Qt::QueuedConnection);
  }

 private:
  QPointer<QObject> context_;
  TShellDone done_;
  bool given_ = false;
};

void RunOpener(const QString& target, QObject* context, TShellDone done) {
  auto answer = std::make_shared<TAnswer>(context, std::move(done));
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    answer->Give(false);
    return;
  }
  // The opener has no parent: it may run on after the board has gone, and
  // a program it waits for must not be ended with the board.
  auto* process = new QProcess;
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, answer](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;
                     answer->Give(false);
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::finished, process,
                   [process, answer](int code, QProcess::ExitStatus status) {
                     answer->Give(status == QProcess::NormalExit && code == 0);
                     process->deleteLater();
                   });
  QTimer::singleShot(kOpenerAnswerMs, process, [answer] { answer->Give(true); });
  process->start(opener, {target});
}

}  // namespace

void ShellOpen(const std::filesystem::path& file, QObject* context, TShellDone done) {
  RunOpener(Native(file), context, std::move(done));
}

void ShowInFileManager(const std::filesystem::path& file, QObject* context, TShellDone done) {
  const QString folder = Native(std::filesystem::absolute(file).parent_path());
#if VELTRA_HAVE_QTDBUS
  const QString path = Native(file);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected() && context) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kOpenerAnswerMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, folder, context, done = std::move(done)]() mutable {
                       watcher->deleteLater();
                       if (watcher->isError()) {
                         // No file manager answers on the bus: the folder is opened instead.
                         RunOpener(folder, context, std::move(done));
                         return;
                       }
                       TAnswer(context, std::move(done)).Give(true);
                     });
    return;
  }
#endif
  RunOpener(folder, context, std::move(done));
}

}  // namespace veltra::platform
