// Projects and lessons known for ours by their content as well as by their
// name. The board writes its header as an archive's first member; installed
// with `cmake --install`, on a display without a desktop environment
// xdg-mime's generic path (asking `mimetype`) knows a lesson and a project
// by name and by content, and a bare `xdg-open` starts the installed player
// for a lesson and the installed board for a project; and the board's file
// dialog names a project as ours, not "Zip archive", where the desktop does
// not know our types.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTreeView>
#include <fstream>
#include <map>
#include <optional>

#include "board/recording/RecordingFixture.h"
#include "install/InstallFixture.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "polish/messages/MessagesFixture.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// The name in the archive's first local header (offset 26: its length,
// offset 30: the name), as a file-type lookup reads it.
std::string FirstMemberName(const fs::path& archive) {
  std::ifstream in(archive, std::ios::binary);
  std::string head(30, '\0');
  if (!in.read(head.data(), 30) || head.compare(0, 4, "PK\x03\x04") != 0) return {};
  const std::size_t length = static_cast<unsigned char>(head[26]) | static_cast<unsigned char>(head[27]) << 8;
  std::string name(length, '\0');
  in.read(name.data(), static_cast<std::streamsize>(length));
  return in ? name : std::string();
}

// The process of this user whose program is `exe` and whose last argument
// is `file`.
std::optional<pid_t> ProcessOf(const fs::path& exe, const fs::path& file) {
  std::error_code ec;
  const fs::path wanted = fs::canonical(exe, ec);
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    if (fs::read_symlink(entry.path() / "exe", gone) != wanted) continue;
    std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
    std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    while (!args.empty() && args.back() == '\0') args.pop_back();
    const std::size_t last = args.rfind('\0');
    if (args.substr(last == std::string::npos ? 0 : last + 1) == file.string()) return std::stoi(name);
  }
  return std::nullopt;
}

// The comment install/veltra-types.xml gives the type.
QString InstalledComment(const fs::path& prefix, const QString& type) {
  QFile xml(Q(prefix / "share" / "mime" / "packages" / "veltra-types.xml"));
  if (!xml.open(QIODevice::ReadOnly)) return {};
  const QString text = QString::fromUtf8(xml.readAll());
  const QRegularExpression comment(QStringLiteral("<mime-type type=\"%1\">\\s*<comment>([^<]*)</comment>")
                                       .arg(QRegularExpression::escape(type)));
  return comment.match(text).captured(1);
}

class FileTypes : public RecordingTest {
 protected:
  // A lesson recorded with the board's record button, as saved when it stops.
  fs::path RecordLessonFile(TfrmCanvas& b) {
    QTest::mouseClick(ToolButton(b, "btnRec"), Qt::LeftButton);
    EXPECT_EQ(b.RecState(), TRecState::rcRecording);
    EXPECT_TRUE(WaitUntil([] { return CurrMediaPos > 0.3; }, 20000));
    Stroke({300, 200});
    // "Do you want to play the recorded lecture?"
    platform::TDialogScript::AnswerMessageBox(platform::IDNO);
    QTest::mouseClick(ToolButton(b, "btnStop"), Qt::LeftButton);
    EXPECT_EQ(b.RecState(), TRecState::rcStop);
    return fs::path(ContentsFileName);
  }
};

struct TOpenCase {
  const char* File;        // the name the file is opened under
  bool Lesson;             // a lesson's bytes, else a project's
  const char* Program;     // the installed program that must start
  const char16_t* Window;  // its window's class
};

TEST_F(FileTypes, XdgOpenWithoutADesktopStartsThePlayerForALessonAndTheBoardForAProject) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("FileTypes.XdgOpenWithoutADesktopStartsThePlayerForALessonAndTheBoardForAProject");
    return;
  }
  for (const char* tool :
       {"xdg-open", "xdg-mime", "mimetype", "update-mime-database", "update-desktop-database"})
    if (!Have(tool)) {
      VELTRA_MISSING(tool << " is not installed (scripts/setup-deps.sh installs it)");
    }
  const fs::path prefix = FreshDir("prefix");
  ASSERT_NO_FATAL_FAILURE(Install(prefix));

  // The board writes a lesson and a project, each with its header first.
  SetIni(u"Option", u"ToolPos", u"1");
  TfrmCanvas& b = StartRecordingBoard(1);
  ASSERT_TRUE(WaitUntil([&] { return b.isVisible() && !b.FirstShow; }, 20000));
  const fs::path recorded = RecordLessonFile(b);
  ASSERT_TRUE(fs::is_regular_file(recorded));
  Stroke({400, 300});
  const fs::path files = FreshDir("files");
  ASSERT_TRUE(b.SaveDoc((files / "saved.vlp").u16string(), 0));
  EXPECT_EQ(FirstMemberName(recorded), "VLT.dat");
  EXPECT_EQ(FirstMemberName(files / "saved.vlp"), "VLP.dat");
  // The board of this process has a window of the class looked for below.
  board.reset();

  const TOpenCase cases[] = {
      {"Fractions.vlt", true, "VeltraPlayer", u"TfrmPlayerMain"},
      {"Fractions.vlp", false, "Veltra", u"TfrmCanvas"},
  };
  for (const TOpenCase& c : cases) {
    SCOPED_TRACE(c.File);
    const fs::path file = files / c.File;
    fs::copy_file(c.Lesson ? recorded : files / "saved.vlp", file);

    // A display and nothing of a desktop environment: xdg-open takes its
    // generic path.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* desktop : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
                                "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID",
                                "LXQT_SESSION_CONFIG", "DBUS_SESSION_BUS_ADDRESS", "BROWSER"})
      env.remove(desktop);
    ASSERT_FALSE(env.value("DISPLAY").isEmpty());
    env.insert("XDG_DATA_HOME", Q(FreshDir("data-home")));
    env.insert("XDG_CONFIG_HOME", Q(FreshDir("config-home")));
    env.insert("XDG_DATA_DIRS", Q(prefix / "share") + QStringLiteral(":/usr/share"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELTRA_MEDIA_VO", "null");
    env.insert("VELTRA_MEDIA_AO", "null");
    // Any message box answers at once instead of waiting for a person.
    env.insert("VELTRA_DIALOG_ANSWERS", "");

    // The type by the name, and by the content alone under a name that
    // says nothing (as a browser may save a download).
    const std::string wanted = c.Lesson ? "application/x-veltra-lesson" : "application/x-veltra-project";
    const fs::path unnamed = files / (std::string(c.File) + " download");
    fs::copy_file(file, unnamed);
    for (const fs::path& asked : {file, unnamed}) {
      const TToolRun type = Tool(QStringLiteral("xdg-mime"),
                                 {QStringLiteral("query"), QStringLiteral("filetype"), Q(asked)}, env);
      EXPECT_EQ(type.Out.toStdString(), wanted) << asked;
    }

    QProcess open;
    open.setProcessEnvironment(env);
    open.setProcessChannelMode(QProcess::MergedChannels);
    open.start("xdg-open", {Q(file)});
    ASSERT_TRUE(open.waitForStarted(10000));
    const fs::path program = prefix / "lib" / "veltra" / c.Program;
    std::optional<pid_t> started;
    const bool found = WaitUntil(
        [&] {
          started = ProcessOf(program, file);
          return started.has_value() || open.state() == QProcess::NotRunning;
        },
        30000);
    EXPECT_TRUE(found && started) << "xdg-open started no " << c.Program << ": "
                                  << QString::fromUtf8(open.readAll()).toStdString();
    if (started) {
      // The player names the lesson it opened in its title; the board's
      // title is its own name whatever it holds.
      std::vector<std::u16string> titles{u""};
      if (c.Lesson) {
        const std::u16string name = file.filename().u16string(), stem = file.stem().u16string();
        titles = {u"VeltraPlayer  - [ " + name + u" ]", u"VeltraPlayer  - [ " + stem + u" ]"};
      }
      platform::HWND window = 0;
      const bool shown = WaitUntil(
          [&] {
            for (const std::u16string& title : titles) {
              window = platform::FindWindow(c.Window, title);
              if (window != 0 && platform::WindowProcessId(window) == static_cast<std::uint32_t>(*started))
                return true;
            }
            return false;
          },
          30000);
      EXPECT_TRUE(shown) << c.Program << (c.Lesson ? " did not show the lesson" : " showed no window");
      // The player is closed as its close button closes it, and xdg-open,
      // which waits for the program, then reports success; the board is
      // ended here.
      if (shown && c.Lesson) platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
      if (!c.Lesson || !WaitUntil([&] { return !ProcessOf(program, file); }, 20000)) kill(*started, SIGKILL);
    }
    if (!open.waitForFinished(20000)) {
      open.kill();
      open.waitForFinished(5000);
    }
    if (c.Lesson) {
      EXPECT_EQ(open.exitCode(), 0) << QString::fromUtf8(open.readAll()).toStdString();
    }
  }
}

// What the view's rows show, by file name and column.
std::map<QString, std::vector<QString>> Rows(const QTreeView& view) {
  std::map<QString, std::vector<QString>> rows;
  const QAbstractItemModel* model = view.model();
  const QModelIndex root = view.rootIndex();
  for (int r = 0; r < model->rowCount(root); ++r) {
    std::vector<QString> texts;
    for (int c = 0; c < model->columnCount(root); ++c)
      texts.push_back(model->index(r, c, root).data().toString());
    rows[texts[0]] = texts;
  }
  return rows;
}

// The test process knows no types of ours (its XDG_DATA_DIRS are the
// system's), as a board run from its build or from a prefix the desktop
// does not search.
TEST_F(FileTypes, TheOpenDialogNamesAProjectAsOurs) {
  const fs::path prefix = FreshDir("prefix");
  ASSERT_NO_FATAL_FAILURE(Install(prefix));
  const QString ours = InstalledComment(prefix, QStringLiteral("application/x-veltra-project"));
  ASSERT_EQ(ours, QStringLiteral("Veltra project"));

  SetIni(u"Option", u"ToolPos", u"1");
  TfrmCanvas& b = Start();
  ASSERT_TRUE(WaitUntil([&] { return b.isVisible() && !b.FirstShow; }, 20000));
  Stroke({400, 300});
  const fs::path files = FreshDir("projects");
  ASSERT_TRUE(b.SaveDoc((files / "Fractions.vlp").u16string(), 0));
  AppInfo.DocFolder = files.u16string();

  platform::TDialogScript::End();
  QString shownType;
  const bool opened =
      WithModal<QFileDialog>([&] { ClickBoardMenu(b, MenuItem(b, "mnuOpen")); },
                             [&](QFileDialog& d) {
                               auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"));
                               if (!view) {
                                 ADD_FAILURE() << "the dialog has no detailed file list";
                               } else {
                                 WaitUntil(
                                     [&] {
                                       const auto rows = Rows(*view);
                                       const auto row = rows.find(QStringLiteral("Fractions.vlp"));
                                       if (row == rows.end() || row->second.size() < 3) return false;
                                       shownType = row->second[2];
                                       return !shownType.isEmpty();
                                     },
                                     20000);
                               }
                               d.reject();
                             });
  platform::TDialogScript::Begin();
  ASSERT_TRUE(opened) << "no file dialog came";
  EXPECT_EQ(shownType, ours);
}

}  // namespace
}  // namespace veltra::test
