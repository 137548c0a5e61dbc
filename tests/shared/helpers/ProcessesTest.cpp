// Process list, process tests and ends, and the on-screen keyboard that acts
// only on the keyboard this program started.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <string>

#include "shared/uRunOsk.h"
#include "shared/uTypes.h"
#include "support/TestSupport.h"

namespace veltra {
namespace {

namespace fs = std::filesystem;

// An executable script that runs until it is ended.
fs::path MakeSleeper(const fs::path& dir, const std::string& name) {
  const fs::path file = dir / name;
  // Linux names a script's process after the script file although a shell runs it, which is how
  // the tests find it under the name passed in.
  test::WriteFile(file, "#!/bin/sh\nwhile :; do sleep 1; done\n");
  // The script is started directly, so it needs the execute right.
  fs::permissions(file, fs::perms::owner_all);
  return file;
}

// The zero wait lets QProcess notice an exit that has already happened. No event loop runs here,
// so state() alone could go on reporting a process that has ended.
bool Alive(QProcess& p) {
  p.waitForFinished(0);
  return p.state() != QProcess::NotRunning;
}

TEST(ProcessList, ListsThisProcessUnderItsProgramName) {
  std::vector<TProcessItem> list;
  GetProcessList(list);
  const std::u16string self = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdU16String();
  const auto it =
      std::find_if(list.begin(), list.end(), [](const TProcessItem& p) { return p.ProcessId == getpid(); });
  ASSERT_NE(it, list.end());
  EXPECT_EQ(it->ExeName, self) << "names longer than the kernel keeps are completed";

  // The name is passed in upper case to show that letter case does not count.
  EXPECT_TRUE(IsProcessRunning(QString::fromStdU16String(self).toUpper().toStdU16String()));
  EXPECT_FALSE(IsProcessRunning(u"no-such-program-veltra"));
}

TEST(ProcessList, KillProcessEndsTheProcessOfThatName) {
  const fs::path dir = test::FreshDir("kill");
  QProcess victim;
  victim.start(QString::fromStdString(MakeSleeper(dir, "vlt-victim").string()), {});
  ASSERT_TRUE(victim.waitForStarted());
  // KillProcess finds its target by name, so the list has to show the victim first.
  ASSERT_TRUE(test::WaitUntil([] { return IsProcessRunning(u"vlt-victim"); }));

  EXPECT_FALSE(KillProcess(u"no-such-program-veltra"));
  // Blanks around the name and its letter case are ignored.
  EXPECT_TRUE(KillProcess(u"  VLT-Victim "));
  // This wait also collects the ended child. Until then it could remain in the process list as a
  // zombie and upset the next check.
  EXPECT_TRUE(victim.waitForFinished(5000));
  EXPECT_FALSE(IsProcessRunning(u"vlt-victim"));
}

class OnScreenKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::FreshDir("osk");
    // The full path makes RunOsk start the harmless script instead of a real keyboard.
    SetOskProgram(MakeSleeper(dir_, "onboard").u16string());
  }
  void TearDown() override {
    // Ends a keyboard the test left running before the program name goes back to its default.
    CloseOsk();
    SetOskProgram(u"onboard");
  }
  fs::path dir_;
};

TEST_F(OnScreenKeyboard, ActsOnlyOnTheKeyboardThisProgramStarted) {
  // The user's own keyboard, started elsewhere under the same name.
  QProcess users;
  users.start(QString::fromStdString((dir_ / "onboard").string()), {});
  ASSERT_TRUE(users.waitForStarted());

  // A process named onboard is already running at this point, so a plain search by name would
  // wrongly find it.
  EXPECT_FALSE(IsProcessRunning(u"osk.exe")) << "the user's keyboard is not ours";
  EXPECT_FALSE(KillProcess(u"osk.exe"));
  EXPECT_TRUE(Alive(users));

  ASSERT_TRUE(RunOsk());
  EXPECT_TRUE(IsOskRunning());
  // The Windows name osk.exe and the real program name in any letter case both stand for the
  // keyboard started here.
  EXPECT_TRUE(IsProcessRunning(u"osk.exe"));
  EXPECT_TRUE(IsProcessRunning(u"ONBOARD"));
  EXPECT_TRUE(RunOsk()) << "a running keyboard is shown, not started again";

  EXPECT_TRUE(KillProcess(u"osk.exe"));
  EXPECT_FALSE(IsOskRunning());
  EXPECT_FALSE(IsProcessRunning(u"tabtip.exe"));
  EXPECT_TRUE(Alive(users)) << "the user's keyboard was ended";

  // The fixture closes only the keyboard started through RunOsk, so the test has to end this one
  // itself.
  users.kill();
  users.waitForFinished();
}

TEST_F(OnScreenKeyboard, NoKeyboardProgramMeansNoKeyboard) {
  SetOskProgram(u"no-such-keyboard-veltra");
  EXPECT_FALSE(RunOsk());
  EXPECT_FALSE(IsOskRunning());
  // CloseOsk answers false when there is nothing to close.
  EXPECT_FALSE(CloseOsk());
}

}  // namespace
}  // namespace veltra
