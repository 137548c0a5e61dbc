// The board as a real program: single instance, hand-over between two
// processes, and the close through a window message from another process.
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

using namespace veltra;
using namespace veltra::test;

namespace {

class BoardProcess {
 public:
  BoardProcess() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Any message box (such as "cannot open" for a project that is not
    // there) answers at once instead of waiting for a person.
    env.insert("VELTRA_DIALOG_ANSWERS", "");
    process_.setProcessEnvironment(env);
    process_.setProgram(QString::fromStdString((BinDir() / "Veltra").string()));
  }
  ~BoardProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  void SetWorkingDirectory(const std::filesystem::path& dir) {
    process_.setWorkingDirectory(QString::fromStdString(dir.string()));
  }
  void Start(const QStringList& args = {}) {
    process_.setArguments(args);
    process_.start();
    ASSERT_TRUE(process_.waitForStarted(5000));
  }
  bool Finished(int ms) { return process_.waitForFinished(ms); }
  int ExitCode() const { return process_.exitCode(); }
  qint64 Pid() const { return process_.processId(); }
  void Kill() {
    process_.kill();
    process_.waitForFinished(5000);
  }
  QString Output() {
    output_ += QString::fromUtf8(process_.readAllStandardError());
    return output_;
  }

 private:
  QProcess process_;
  QString output_;
};

// The board window of another process, once it is up.
platform::HWND WaitForBoard(qint64 pid) {
  platform::HWND found = 0;
  WaitUntil(
      [&] {
        found = platform::FindWindow(u"TfrmCanvas", u"");
        return found != 0 && platform::WindowProcessId(found) == static_cast<std::uint32_t>(pid);
      },
      20000);
  return platform::WindowProcessId(found) == static_cast<std::uint32_t>(pid) ? found : 0;
}

}  // namespace

TEST(BoardProgram, ASecondStartHandsItsProjectToTheRunningBoardAndEnds) {
  BoardProcess first;
  first.Start();
  const platform::HWND board = WaitForBoard(first.Pid());
  ASSERT_NE(board, 0u);

  const QString project = QString::fromStdString((TempDir() / "Lesson one.vlp").string());
  // The second start names the project relative to its own folder.
  BoardProcess second;
  second.SetWorkingDirectory(TempDir());
  second.Start({"Lesson one.vlp"});
  ASSERT_TRUE(second.Finished(20000));
  EXPECT_EQ(second.ExitCode(), 0);

  EXPECT_TRUE(WaitUntil([&] { return first.Output().contains("OpenDoc: " + project); }, 10000)) << first.Output().toStdString();
  EXPECT_EQ(platform::FindWindow(u"TfrmCanvas", u""), board) << "still the one board";

  EXPECT_TRUE(platform::PostMessage(board, platform::WM_USER + 1002, 0, 0));
  ASSERT_TRUE(first.Finished(20000));
  EXPECT_EQ(first.ExitCode(), 0);
  const auto config = HomeDir() / "Documents" / "Veltra" / "Config.ini";
  ASSERT_TRUE(std::filesystem::exists(config));
  platform::TIniFile ini(config);
  EXPECT_EQ(ini.ReadInteger(u"Note", u"Color", -1), 16);
  EXPECT_EQ(ini.ReadInteger(u"Option", u"ToolPos", -1), 5);
}

TEST(BoardProgram, AKilledBoardDoesNotBlockTheNextStart) {
  BoardProcess crashed;
  crashed.Start();
  ASSERT_NE(WaitForBoard(crashed.Pid()), 0u);
  crashed.Kill();

  BoardProcess next;
  next.Start();
  const platform::HWND board = WaitForBoard(next.Pid());
  ASSERT_NE(board, 0u) << "the new start became the board";
  EXPECT_TRUE(platform::PostMessage(board, platform::WM_USER + 1002, 0, 0));
  ASSERT_TRUE(next.Finished(20000));
}
