/*
 * Starts, watches and closes one on-screen keyboard process. The program name and the process
 * pointer live in function statics shared by all calls, and a changed name counts only from the
 * next start. StartOsk stores the process only once it runs; IsOskRunning and CloseOsk look at
 * nothing else.
 */
#include "shared/uRunOsk.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include "shared/uTrace.h"

namespace veltra {

namespace {

std::u16string& ProgramSlot() {
  static std::u16string program = u"onboard";
  return program;
}

// The keyboard we started. It belongs to the application object, so it is
// closed with the program at the latest.
QPointer<QProcess>& Keyboard() {
  // QPointer turns null when the process object is deleted, so a freed keyboard reads as not
  // running.
  static QPointer<QProcess> keyboard;
  return keyboard;
}

QString ResolveProgram() {
  const QString program = QString::fromStdU16String(ProgramSlot());
  // A name with a slash is taken as a path and not searched on PATH. Either way, an empty result
  // means nothing executable was found.
  if (program.contains(u'/')) return QFileInfo(program).isExecutable() ? program : QString();
  return QStandardPaths::findExecutable(program);
}

}  // namespace

void SetOskProgram(std::u16string program) {
  ProgramSlot() = std::move(program);
}

const std::u16string& OskProgram() {
  return ProgramSlot();
}

bool IsOskName(std::u16string_view exeName) {
  const QString name = QString::fromStdU16String(std::u16string(exeName)).trimmed();
  // Only the file name counts: with "/usr/bin/onboard" set, "Onboard" matches.
  const QString own = QFileInfo(QString::fromStdU16String(ProgramSlot())).fileName();
  return name.compare(u"osk.exe", Qt::CaseInsensitive) == 0 ||
         name.compare(u"tabtip.exe", Qt::CaseInsensitive) == 0 || name.compare(own, Qt::CaseInsensitive) == 0;
}

bool IsOskRunning() {
  QProcess* keyboard = Keyboard();
  if (!keyboard) return false;
  keyboard->waitForFinished(0);  // takes notice of a keyboard that has ended
  return keyboard->state() != QProcess::NotRunning;
}

TOskStart StartOsk() {
  if (IsOskRunning()) return TOskStart::Running;
  const QString program = ResolveProgram();
  if (program.isEmpty()) {
    WriteTrace(u"RunOsk: no on-screen keyboard is installed");
    return TOskStart::NotInstalled;
  }
  // The application object becomes the parent of the process, so there must be one.
  if (!QCoreApplication::instance()) return TOskStart::NotStarted;
  // Reached only when the former keyboard has ended; its object is still there to free.
  if (QProcess* old = Keyboard()) old->deleteLater();
  auto* keyboard = new QProcess(QCoreApplication::instance());
  keyboard->setStandardInputFile(QProcess::nullDevice());
  keyboard->setStandardOutputFile(QProcess::nullDevice());
  keyboard->setStandardErrorFile(QProcess::nullDevice());
  keyboard->start(program, {});
  if (!keyboard->waitForStarted()) {
    WriteTrace(u"RunOsk: the on-screen keyboard did not start");
    keyboard->deleteLater();
    return TOskStart::NotStarted;
  }
  Keyboard() = keyboard;
  return TOskStart::Running;
}

bool RunOsk() { return StartOsk() == TOskStart::Running; }

bool CloseOsk() {
  if (!IsOskRunning()) return false;
  QProcess* keyboard = Keyboard();
  keyboard->terminate();
  // Asks politely first, then forces it; the caller can be blocked for about four seconds in all.
  if (!keyboard->waitForFinished(2000)) {
    keyboard->kill();
    keyboard->waitForFinished(2000);
  }
  return keyboard->state() == QProcess::NotRunning;
}

}  // namespace veltra
