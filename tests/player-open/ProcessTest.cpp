// The player as a real program: one player per user, the hand-over of a
// second start's file (also while the first is still starting), and the
// notice to the board when the player closes.
#include "support/ContentsFixtures.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/ProcessBus.h"
#include "player/uPlayerMain.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <optional>

using namespace veltra;
using namespace veltra::test;

namespace {

namespace fs = std::filesystem;

// Runs the real VeltraPlayer program as a child with a copy of the test's environment, changed so
// that it needs no screen, video or sound output. Tests start it, find its window through
// WaitForPlayer, and check the exit code once Finished has returned true.
class PlayerProcess {
 public:
  PlayerProcess() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELTRA_MEDIA_VO", "null");
    env.insert("VELTRA_MEDIA_AO", "null");
    env.insert("VELTRA_DIALOG_ANSWERS", "");
    process_.setProcessEnvironment(env);
    process_.setProgram(QString::fromStdString((BinDir() / "VeltraPlayer").string()));
  }
  // A failed ASSERT leaves a test early, perhaps with its player still running. That child would
  // stay the user's one player and take part in the next test, so it is killed and waited for
  // here.
  ~PlayerProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  void Start(const QStringList& args = {}) {
    process_.setArguments(args);
    process_.start();
    // An ASSERT returns from this helper alone: the failure is recorded, but the calling test goes
    // on.
    ASSERT_TRUE(process_.waitForStarted(5000));
  }
  // Keeps this process's event loop running (its windows answer the bus).
  bool Finished(int ms) {
    return WaitUntil([&] { return process_.state() == QProcess::NotRunning; }, ms);
  }
  bool Running() const { return process_.state() != QProcess::NotRunning; }
  int ExitCode() const { return process_.exitCode(); }
  qint64 Pid() const { return process_.processId(); }
  // Reading the pipe empties it, so what was read is kept in output_ and a later call still
  // returns the text from the beginning.
  std::string Output() { return (output_ += process_.readAllStandardError()).toStdString(); }

 private:
  QProcess process_;
  QByteArray output_;
};

platform::HWND WaitForPlayer(qint64 pid, std::u16string_view title = u"", int ms = 20000) {
  platform::HWND found = 0;
  WaitUntil(
      [&] {
        found = platform::FindWindow(u"TfrmPlayerMain", title);
        return found != 0 && platform::WindowProcessId(found) == static_cast<std::uint32_t>(pid);
      },
      ms);
  // After a timeout, found may hold another process's window, so the process id is checked once
  // more. The caller gets 0 unless the window belongs to pid.
  return found != 0 && platform::WindowProcessId(found) == static_cast<std::uint32_t>(pid) ? found : 0;
}

// A contents file at a path longer than 255 characters.
fs::path LongPathContents(const std::u16string& title) {
  BoardHeader h;
  h.Title = title;
  const fs::path packed = PackContents("handed.vlt", Contents43(h, SampleWma()));
  fs::path folder = TempDir() / "long";
  // Three folder names of 90 characters already make 270, beyond 255 in total, while each single
  // name stays short enough for common file systems.
  for (int i = 0; i < 3; ++i) folder /= std::string(90, static_cast<char>('a' + i));
  fs::create_directories(folder);
  const fs::path file = folder / "Lesson handed over.vlt";
  // Callers share this folder and file name, and only the title inside differs. Without
  // overwriting, copy_file would fail where an earlier test has left its file.
  fs::copy_file(packed, file, fs::copy_options::overwrite_existing);
  EXPECT_GT(file.string().size(), 255u);
  return file;
}

// This test process as a peer other processes can reach.
void StartBus() {
  // The static runs Start once for the process, however many tests call this, and keeps the
  // result, so a failed start fails later callers too.
  static const bool started = platform::TProcessBus::Start();
  ASSERT_TRUE(started);
}

// A window of this process that stands in for another program's window and
// records what it receives.
class StandIn : public platform::TMessageWindow {
 public:
  // The class name is what FindWindow searches by, so it decides which program's window this one
  // is taken for.
  explicit StandIn(std::u16string className) : platform::TMessageWindow(std::move(className), nullptr) {}
  std::vector<platform::TMessage> Received;
  // Empty means that no message came. A plain number could not tell that from kind 0, which is the
  // kind the test expects.
  std::optional<std::uint64_t> CopyDataKind;
  std::u16string CopyDataPath;
};

TEST(PlayerProgram, ASecondStartHandsItsFileToTheRunningPlayerAndEnds) {
  PlayerProcess first;
  first.Start();
  const platform::HWND player = WaitForPlayer(first.Pid());
  ASSERT_NE(player, 0u) << first.Output();

  const fs::path file = LongPathContents(u"Handed over");
  PlayerProcess second;
  second.Start({QString::fromStdString(file.string())});
  ASSERT_TRUE(second.Finished(20000));
  EXPECT_EQ(second.ExitCode(), 0);
  // The title comes from the header inside the contents file, not from the file name "Lesson
  // handed over.vlt". The same handle in the first process shows that the running player opened
  // the file.
  EXPECT_EQ(WaitForPlayer(first.Pid(), u"VeltraPlayer - [ Handed over ]"), player) << first.Output();
  EXPECT_EQ(platform::FindWindow(u"TfrmPlayerMain", u""), player) << "still the one player";

  // A second start without a file only brings the player to the front.
  PlayerProcess third;
  third.Start();
  ASSERT_TRUE(third.Finished(20000));
  EXPECT_EQ(platform::FindWindow(u"TfrmPlayerMain", u"VeltraPlayer - [ Handed over ]"), player);

  // Closing by message lets the player end in its own way, which the exit code 0 below then
  // confirms; a kill would not.
  EXPECT_TRUE(platform::PostMessage(player, platform::WM_CLOSE, 0, 0));
  ASSERT_TRUE(first.Finished(20000));
  EXPECT_EQ(first.ExitCode(), 0);
}

TEST(PlayerProgram, AStartWhileTheFirstIsStillStartingStillDeliversItsFile) {
  StartBus();
  // This process holds the player's lock, as a first start that has no
  // window yet.
  platform::TInstanceLock lock("VeltraPlayer");
  // Fails if a player from elsewhere still holds the lock, in which case the rest of the test
  // would prove nothing.
  ASSERT_TRUE(lock.Acquired());
  const fs::path file = LongPathContents(u"Late window");
  PlayerProcess second;
  second.Start({QString::fromStdString(file.string())});
  // The condition is never true, so this is a pause of 1.5 seconds that keeps the event loop
  // running. It gives the second start time to end too early, if it were to do so.
  WaitUntil([] { return false; }, 1500);
  ASSERT_TRUE(second.Running()) << "it waits for the first player's window";

  StandIn window(u"TfrmPlayerMain");
  window.OnMessage(platform::WM_COPYDATA, [&](platform::TMessage& m) {
    const auto* cds = reinterpret_cast<const platform::COPYDATASTRUCT*>(m.LParam);
    window.CopyDataKind = cds->dwData;
    const auto* units = static_cast<const char16_t*>(cds->lpData);
    // cbData counts bytes, so half of it is the number of UTF-16 units. The loop stops at the
    // closing zero or at the end of the data: 6 bytes holding "ab" and a zero give two units. The
    // path is copied because the sender's data is valid only while the message is handled.
    for (std::size_t i = 0; i < cds->cbData / 2 && units[i]; ++i) window.CopyDataPath.push_back(units[i]);
    // A nonzero result is how a window tells the sender of WM_COPYDATA that it took the data.
    m.Result = 1;
  });
  ASSERT_TRUE(second.Finished(20000));
  EXPECT_EQ(second.ExitCode(), 0);
  EXPECT_EQ(window.CopyDataKind, std::optional<std::uint64_t>(0));
  EXPECT_EQ(window.CopyDataPath, file.u16string()) << "the whole path";
}

TEST(PlayerProgram, TwoStartsAtOnceLeaveOnePlayerWithTheFile) {
  const fs::path file = LongPathContents(u"Started together");
  PlayerProcess a, b;
  a.Start();
  // Nothing is waited for between the two starts, so either may become the player. If b does, it
  // opens its own file; if a does, b has to hand the file over.
  b.Start({QString::fromStdString(file.string())});
  // Whichever became the player opens the file; the other ends.
  platform::HWND player = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        player = platform::FindWindow(u"TfrmPlayerMain", u"VeltraPlayer - [ Started together ]");
        return player != 0;
      },
      30000))
      << a.Output() << b.Output();
  // The two states differ only when exactly one process runs; both running or both ended would
  // fail here.
  EXPECT_TRUE(WaitUntil([&] { return a.Running() != b.Running(); }, 20000)) << "one player stays";
  EXPECT_TRUE(platform::PostMessage(player, platform::WM_CLOSE, 0, 0));
  EXPECT_TRUE(a.Finished(20000));
  EXPECT_TRUE(b.Finished(20000));
  EXPECT_EQ(a.ExitCode(), 0);
  EXPECT_EQ(b.ExitCode(), 0);
}

TEST(PlayerProgram, TheBoardLearnsThatThePlayerClosed) {
  StartBus();
  StandIn board(u"TfrmCanvas");
  board.OnMessage(player::WM_PLAYER_CLOSED, [&](platform::TMessage& m) { board.Received.push_back(m); });

  PlayerProcess process;
  process.Start();
  const platform::HWND player = WaitForPlayer(process.Pid());
  ASSERT_NE(player, 0u) << process.Output();
  // Nothing may have come before the close, otherwise the count of one below could be a notice
  // sent at the start.
  EXPECT_TRUE(board.Received.empty());
  EXPECT_TRUE(platform::PostMessage(player, platform::WM_CLOSE, 0, 0));
  ASSERT_TRUE(process.Finished(20000));
  EXPECT_EQ(process.ExitCode(), 0);
  // The notice is handled by this process's event loop and may still be waiting when the player
  // has ended, so it gets time of its own.
  ASSERT_TRUE(WaitUntil([&] { return !board.Received.empty(); }, 5000)) << process.Output();
  EXPECT_EQ(board.Received.size(), 1u);
  // Checks the number itself and not the constant, so changing WM_PLAYER_CLOSED, which both
  // programs must agree on, fails here.
  EXPECT_EQ(board.Received[0].Msg, platform::WM_USER + 103);
  EXPECT_EQ(board.Received[0].WParam, 0u);
  EXPECT_EQ(board.Received[0].LParam, 0);

  // The settings were written on the way out.
  const fs::path config = HomeDir() / "Documents" / "VeltraPlayer" / "Config.ini";
  ASSERT_TRUE(fs::exists(config));
  platform::TIniFile ini(config);
  // The default of -1 differs from the expected 10, so a missing key cannot pass for a written
  // one.
  EXPECT_EQ(ini.ReadInteger(u"Config", u"JumpTime", -1), 10);
}

}  // namespace
