// The build installed as `cmake --install` installs it, into a prefix of the
// test's own, and the tools a desktop runs on it.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "support/TestSupport.h"

namespace veltra::test {

inline QString Q(const std::filesystem::path& p) {
  return QString::fromStdString(p.string());
}

struct TToolRun {
  int Exit = -1;
  QString Out, Err;
};

inline TToolRun Tool(const QString& program, const QStringList& args, const QProcessEnvironment& env = {}) {
  QProcess p;
  if (!env.isEmpty()) p.setProcessEnvironment(env);
  p.start(program, args);
  TToolRun r;
  if (!p.waitForStarted(10000)) {
    r.Err = program + QStringLiteral(" did not start");
    return r;
  }
  p.waitForFinished(120000);
  r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.Out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  r.Err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

inline bool Have(const char* tool) {
  return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
}

// The build installed into the prefix as `cmake --install` does.
inline void Install(const std::filesystem::path& prefix) {
  const TToolRun r = Tool(QStringLiteral("cmake"), {QStringLiteral("--install"), Q(BinDir().parent_path()),
                                                    QStringLiteral("--prefix"), Q(prefix)});
  ASSERT_EQ(r.Exit, 0) << r.Out.toStdString() << r.Err.toStdString();
}

// The player window of the process, once it shows one of the titles.
inline bool PlayerShows(qint64 pid, const std::vector<std::u16string>& titles, platform::HWND& window) {
  return WaitUntil(
      [&] {
        for (const std::u16string& title : titles) {
          window = platform::FindWindow(u"TfrmPlayerMain", title);
          if (window != 0 &&
              (pid == 0 || platform::WindowProcessId(window) == static_cast<std::uint32_t>(pid)))
            return true;
        }
        return false;
      },
      30000);
}

}  // namespace veltra::test
