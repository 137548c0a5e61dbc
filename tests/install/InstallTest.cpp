// The suite installed as a desktop installs it: `cmake --install` into a
// prefix of the test's own. The desktop entries pass the validator, the
// desktop's file-type lookup knows our types and names our programs for projects, lessons and
// web-launch files, the programs stand in the prefix with everything the
// build puts next to them, and "open with" (the entry's Exec line run as a
// file manager runs it) starts the installed player with the lesson.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <set>
#include <string>

#include "board/recording/RecordingFixture.h"
#include "install/InstallFixture.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "support/BoardParts.h"
#include "support/ContentsFixtures.h"
#include "support/TestSupport.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"desktop-file-validate", "xdg-mime", "gio", "update-mime-database", "update-desktop-database"})
      if (!Have(tool)) VELTRA_MISSING(tool << " is not installed");
    prefix = FreshDir("prefix");
    ASSERT_NO_FATAL_FAILURE(Install(prefix));
    home = FreshDir("desktop-home");
  }

  // A desktop session with nothing of its own: only the prefix and the
  // system's shared data, no desktop environment's own lookup.
  QProcessEnvironment Desktop() const {
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", Q(home));
    env.insert("XDG_DATA_HOME", Q(home / "data"));
    env.insert("XDG_CONFIG_HOME", Q(home / "config"));
    env.insert("XDG_DATA_DIRS", Q(prefix / "share") + QStringLiteral(":/usr/share"));
    return env;
  }

  fs::path Entry(const char* name) const { return prefix / "share" / "applications" / name; }

  fs::path prefix, home;
};

TEST_F(Installed, TheDesktopEntriesAreValidAndNameOurProgramsForTheirFileTypes) {
  for (const char* entry : {"veltra.desktop", "veltra-player.desktop"}) {
    const TToolRun r = Tool(QStringLiteral("desktop-file-validate"), {Q(Entry(entry))});
    EXPECT_EQ(r.Exit, 0) << entry << ": " << r.Out.toStdString() << r.Err.toStdString();
    EXPECT_TRUE(r.Out.isEmpty() && r.Err.isEmpty()) << entry << ": " << r.Out.toStdString() << r.Err.toStdString();
  }

  const fs::path files = FreshDir("files");
  const fs::path lesson = PackContents("Fractions.vlt", Contents43(BoardHeader{}, SampleWma()));
  fs::copy_file(lesson, files / "Fractions.vlt");
  fs::copy_file(lesson, files / "Fractions.vlp");  // a ZIP archive like a project
  WriteFile(files / "Fractions.VLX", "0A1B2C3D\r\n");
  const struct {
    const char* File;
    const char* Type;
    const char* Entry;
  } cases[] = {{"Fractions.vlp", "application/x-veltra-project", "veltra.desktop"},
               {"Fractions.vlt", "application/x-veltra-lesson", "veltra-player.desktop"},
               {"Fractions.VLX", "application/x-veltra-weblaunch", "veltra-player.desktop"}};
  for (const auto& c : cases) {
    // The desktop's own type lookup (the shared file-type database, as
    // file managers use it; xdg-mime's fallback asks `file`, which knows
    // only ZIP and text).
    const TToolRun type = Tool(QStringLiteral("gio"),
                               {QStringLiteral("info"), QStringLiteral("-a"),
                                QStringLiteral("standard::content-type"), Q(files / c.File)},
                               Desktop());
    EXPECT_TRUE(type.Out.endsWith(QStringLiteral("standard::content-type: ") + QString::fromLatin1(c.Type)))
        << c.File << ": " << type.Out.toStdString() << type.Err.toStdString();
    const TToolRun app =
        Tool(QStringLiteral("xdg-mime"),
             {QStringLiteral("query"), QStringLiteral("default"), QString::fromLatin1(c.Type)}, Desktop());
    EXPECT_EQ(app.Out.toStdString(), c.Entry) << c.Type << app.Err.toStdString();
  }
}

// Everything the programs find next to themselves in the build, they find
// next to themselves in the prefix; the links in bin lead there.
TEST_F(Installed, TheProgramsStandInThePrefixWithTheirResources) {
  const fs::path app = prefix / "lib" / "veltra";
  for (const char* program : {"Veltra", "VeltraPlayer"}) {
    EXPECT_EQ(fs::canonical(prefix / "bin" / program), fs::canonical(app / program));
    EXPECT_TRUE((fs::status(app / program).permissions() & fs::perms::owner_exec) != fs::perms::none);
  }
  auto listing = [](const fs::path& root, const QStringList& top) {
    std::set<std::string> files;
    for (const QString& entry : top) {
      const QString path = Q(root) + QLatin1Char('/') + entry;
      if (QFileInfo(path).isFile()) {
        files.insert(entry.toStdString());
        continue;
      }
      QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) files.insert(QDir(Q(root)).relativeFilePath(it.next()).toStdString());
    }
    return files;
  };
  const QStringList resources = {QStringLiteral("Audio Profiles"), QStringLiteral("Video Profiles"),
                                 QStringLiteral("Clipart"),        QStringLiteral("Cursors"),
                                 QStringLiteral("Language"),       QStringLiteral("Paper"),
                                 QStringLiteral("Skin"),           QStringLiteral("HelpImport_ENU.html"),
                                 QStringLiteral("InfoShortkey_ENU.txt"), QStringLiteral("libFramegrab.so"),
                                 QStringLiteral("WebHost")};
  const auto built = listing(BinDir(), resources);
  EXPECT_GT(built.size(), 20u);
  EXPECT_EQ(listing(app, resources), built);
}

// What a file manager does with "open with": the entry's Exec line, its
// field code replaced by the file. The installed player comes up with the
// lesson open.
TEST_F(Installed, OpenWithStartsTheInstalledPlayerWithTheLesson) {
  const QSettings entry(Q(Entry("veltra-player.desktop")), QSettings::IniFormat);
  const QString exec = entry.value(QStringLiteral("Desktop Entry/Exec")).toString();
  QStringList command = QProcess::splitCommand(exec);
  ASSERT_FALSE(command.isEmpty()) << exec.toStdString();
  ASSERT_EQ(command.count(QStringLiteral("%f")), 1) << exec.toStdString();

  BoardHeader h;
  h.Title = u"Opened from the file manager";
  const fs::path lesson = FreshDir("lessons") / "Opened lesson.vlt";
  fs::copy_file(PackContents("opened.vlt", Contents43(h, SampleWma())), lesson);
  command.replace(command.indexOf(QStringLiteral("%f")), Q(lesson));

  QProcess player;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("VELTRA_MEDIA_VO", "null");
  env.insert("VELTRA_MEDIA_AO", "null");
  env.insert("VELTRA_DIALOG_ANSWERS", "");
  player.setProcessEnvironment(env);
  player.start(command.takeFirst(), command);
  ASSERT_TRUE(player.waitForStarted(10000));
  const qint64 pid = player.processId();
  EXPECT_EQ(fs::canonical(fs::path("/proc") / std::to_string(pid) / "exe"),
            fs::canonical(prefix / "lib" / "veltra" / "VeltraPlayer"));

  platform::HWND window = 0;
  const bool shown = PlayerShows(pid, {u"VeltraPlayer - [ Opened from the file manager ]"}, window);
  EXPECT_TRUE(shown) << QString::fromUtf8(player.readAllStandardError()).toStdString();
  if (shown) platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
  if (!player.waitForFinished(20000)) {
    player.kill();
    player.waitForFinished(5000);
  }
}

// A lesson recorded on a board whose program folder is the installed one:
// "Do you want to play the recorded lecture?" answered Yes starts the
// installed player with the lesson.
class InstalledBoard : public RecordingTest {};

TEST_F(InstalledBoard, ThePlayOfferAfterARecordingStartsTheInstalledPlayerWithTheLesson) {
  const fs::path prefix = FreshDir("prefix");
  ASSERT_NO_FATAL_FAILURE(Install(prefix));
  program = prefix / "lib" / "veltra";
  SetIni(u"Option", u"ToolPos", u"1");
  TfrmCanvas& b = StartRecordingBoard(1);
  ASSERT_TRUE(WaitUntil([&] { return b.isVisible() && !b.FirstShow; }, 20000));

  QTest::mouseClick(ToolButton(b, "btnRec"), Qt::LeftButton);
  ASSERT_EQ(b.RecState(), TRecState::rcRecording);
  ASSERT_TRUE(WaitUntil([] { return CurrMediaPos > 0.3; }, 20000));
  platform::TDialogScript::Begin();
  platform::TDialogScript::AnswerMessageBox(platform::IDYES);
  QTest::mouseClick(ToolButton(b, "btnStop"), Qt::LeftButton);
  ASSERT_EQ(b.RecState(), TRecState::rcStop);
  ASSERT_TRUE(fs::is_regular_file(fs::path(ContentsFileName)));

  const std::u16string name = fs::path(ContentsFileName).filename().u16string();
  platform::HWND window = 0;
  ASSERT_TRUE(PlayerShows(0, {u"VeltraPlayer  - [ " + name + u" ]", u"VeltraPlayer - [ " + name + u" ]"}, window))
      << "no player came up with the lesson";
  const auto pid = platform::WindowProcessId(window);
  EXPECT_EQ(fs::canonical(fs::path("/proc") / std::to_string(pid) / "exe"), fs::canonical(program / "VeltraPlayer"));
  platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !platform::IsWindow(window); }, 20000));
}

}  // namespace
}  // namespace veltra::test
