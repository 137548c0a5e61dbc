// Under a window manager the player's window stands with its frame on the
// screen: the title bar and its close button can be reached, and a click
// on the close button ends the player, as a teacher closes it with the
// mouse.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <optional>
#include <vector>

#include "support/ContentsFixtures.h"
#include "support/TestSupport.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

const QSize kScreen(1920, 1080);

// Runs a tool to its end; its standard output, or nothing when it failed.
std::optional<QString> RunTool(const QString& tool, const QStringList& arguments) {
  QProcess p;
  p.start(QStandardPaths::findExecutable(tool), arguments);
  if (!p.waitForStarted() || !WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 20000))
    return std::nullopt;
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The numbers of a tool's answer, in order.
std::vector<int> Numbers(const QString& text) {
  std::vector<int> out;
  auto it = QRegularExpression(QStringLiteral("-?\\d+")).globalMatch(text);
  while (it.hasNext()) out.push_back(it.next().captured().toInt());
  return out;
}

TEST(PlayerFrame, TheFramesCloseButtonEndsThePlayer) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer(QStringLiteral("PlayerFrame.TheFramesCloseButtonEndsThePlayer"),
                        {kScreen, QStringLiteral("openbox")});
    return;
  }
  for (const char* tool : {"xdotool", "xprop", "xwininfo"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
  // The window manager has taken the screen.
  ASSERT_TRUE(WaitUntil(
      [] {
        const auto root = RunTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
        return root && root->contains("window id");
      },
      20000));

  const fs::path lesson = PackContents("frame-close.vlt", Contents43(BoardHeader{}, SampleWma()));
  const fs::path home = FreshDir("frame-home"), tmp = FreshDir("frame-tmp"),
                 runtime = FreshDir("frame-runtime");
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString(home.string()));
  env.insert("TMPDIR", QString::fromStdString(tmp.string()));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
  env.insert("VELTRA_MEDIA_AO", "null");
  env.insert("VELTRA_MEDIA_VO", "null");
  QProcess player;
  player.setProcessEnvironment(env);
  player.setProcessChannelMode(QProcess::MergedChannels);
  player.start(QStringLiteral(VELTRA_BIN_DIR "/VeltraPlayer"), {QString::fromStdString(lesson.string())});
  ASSERT_TRUE(player.waitForStarted());

  // The main window, once it shows the lesson and the manager framed it.
  QString window;
  std::vector<int> client, extents;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto found = RunTool("xdotool", {"search", "--onlyvisible", "--pid",
                                               QString::number(player.processId()), "--name", "frame-close"});
        if (!found || found->trimmed().isEmpty()) return false;
        window = found->trimmed().split('\n').front();
        const auto frame = RunTool("xprop", {"-id", window, "_NET_FRAME_EXTENTS"});
        const auto info = RunTool("xwininfo", {"-id", window});
        if (!frame || !info) return false;
        extents = Numbers(frame->section('=', 1));
        // The client's place on the screen and its size.
        client.clear();
        for (const char* field : {"Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"}) {
          const auto at = QRegularExpression(QString::fromLatin1(field) + "\\s*(-?\\d+)").match(*info);
          if (!at.hasMatch()) return false;
          client.push_back(at.captured(1).toInt());
        }
        return extents.size() == 4 && extents[2] > 0;
      },
      60000))
      << "the player's window was not framed; its output: " << player.readAll().toStdString();
  const int left = client[0] - extents[0], top = client[1] - extents[2];
  const int right = client[0] + client[2] + extents[1], titleHeight = extents[2];
  EXPECT_GE(top, 0) << "the title bar is above the screen";
  EXPECT_GE(left, 0);
  EXPECT_LE(right, kScreen.width());
  EXPECT_GT(client[2], kScreen.width() * 9 / 10) << "the window is as wide as the screen";
  EXPECT_GT(client[3], kScreen.height() * 8 / 10) << "the window is nearly as high as the screen";

  // The close button stands at the title bar's right end. A click that
  // comes while the lesson still opens behind its progress window is not
  // taken: the teacher clicks again.
  const int x = right - titleHeight / 2 - 2, y = top + titleHeight / 2;
  bool ended = false;
  for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
    ASSERT_TRUE(RunTool("xdotool", {"mousemove", QString::number(x), QString::number(y), "click", "1"}));
    ended = WaitUntil([&] { return player.state() == QProcess::NotRunning; }, 15000);
  }
  EXPECT_TRUE(ended) << "the player is still running after its close button was clicked at " << x << ", " << y
                     << "; its output: " << player.readAll().toStdString();
  if (player.state() != QProcess::NotRunning) {
    player.kill();
    player.waitForFinished(5000);
  }
  EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
}

}  // namespace
}  // namespace veltra::test
