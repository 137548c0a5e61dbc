/*
 * Gives tests their folders, whole-file reads and writes, and a wait that keeps Qt's events
 * flowing. Folder paths are read from HOME and TMPDIR at each call.
 */
#include "support/TestSupport.h"

#include "support/Ci.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>

namespace veltra::test {

bool ToolsRequired() { return qgetenv("VELTRA_REQUIRE_TOOLS") == "1" || UnderCi(); }

std::filesystem::path HomeDir() { return std::filesystem::path(qgetenv("HOME").toStdString()); }
std::filesystem::path TempDir() { return std::filesystem::path(qgetenv("TMPDIR").toStdString()); }

std::filesystem::path FreshDir(const std::string& name) {
  auto dir = TempDir() / name;
  // A second call with the same name deletes what the first caller put there.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::filesystem::path BinDir() { return VELTRA_BIN_DIR; }
std::filesystem::path FixtureDir() { return VELTRA_FIXTURE_DIR; }

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string, as an empty file does.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  // The condition is tested before the clock, so it runs at least once, and a slow one can overrun
  // the limit.
  while (!pred()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace veltra::test

// Outside the namespace, because GoogleTest finds it by argument-dependent lookup on QString.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
