// The player opens a lesson by its content whatever its name, from its
// command line and from a second start alike; a project or a file that is
// neither is told, with the box a user sees.
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "OpeningFixture.h"
#include "player-open/PlayerFixture.h"
#include "player/uMainBlock.h"
#include "player/uPub.h"
#include "support/WindowDriving.h"

namespace veltra::test {
namespace player_opening_test {

namespace fs = std::filesystem;
using namespace opening_fixture;

// Builds a lesson, a project or a plain text file under a chosen name, hands it to the player and
// checks what comes of it. The cases cross each file with both routes, so the command line and a
// second start are held to one expectation. The parameterized test reads the outcome from the
// dialog script and the global ContentsFile; the last test ends the script and presses the real
// box instead.
enum class TContent { Lesson, Project, Text };
enum class TRoute { CommandLine, SecondStart };

struct TCase {
  // Owns its text because Cases() joins it from two parts; a pointer into that temporary would
  // dangle.
  std::string Name;
  TContent Content;
  const char* File;
  TRoute Route;
  const char16_t* Told;  // the message shown; none: the lesson opens
};

void PrintTo(const TCase& c, std::ostream* out) {
  *out << c.Name;
}

// Writes the content under exactly the name given, adding no extension, and returns that path.
// "Week 3.vlt" with Project content is thus an archive whose first member is VLP.dat.
fs::path Make(TContent content, const fs::path& file) {
  switch (content) {
    case TContent::Lesson:
      return LessonFile(file, u"Fractions");
    case TContent::Project:
      // The count constructor is needed here: a literal of zero bytes would end at the first one.
      // The page list is empty, so the project has no pages.
      return PackHeaderFirst({{"VLP.dat", std::string(1368, '\0')}, {"Notes.inx", ""}}, "VLP.dat", file);
    case TContent::Text:
      WriteFile(file, "Bring the worksheet on Monday.\n");
      return file;
  }
  return file;
}

class PlayerOpensByContent : public PlayerTest, public ::testing::WithParamInterface<TCase> {};

TEST_P(PlayerOpensByContent, AsTheDesktopKnowsTheFile) {
  const TCase& c = GetParam();
  const fs::path file = Make(c.Content, FreshDir("handed") / c.File);
  if (c.Route == TRoute::CommandLine) {
    Start({file.u16string()});
  } else {
    Start();
    // The first player's window must be up before the hand-over, which is addressed to it.
    ASSERT_TRUE(WaitUntil([&] { return Exposed(window.get()); }));
    // What a second start sends, to the window of the first.
    ASSERT_TRUE(player::HandOverToRunningPlayer(file.u16string()));
  }
  // Either outcome ends the wait, so a wrong one fails in the checks below and not by timeout.
  // This relies on ContentsFile being empty beforehand.
  ASSERT_TRUE(WaitUntil(
      [&] { return !player::ContentsFile.empty() || !platform::TDialogScript::Shown().empty(); }, 20000))
      << "nothing happened";
  const auto shown = platform::TDialogScript::Shown();
  if (c.Told == nullptr) {
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(shown.empty()) << QString::fromStdU16String(shown.front().Text).toStdString();
    EXPECT_EQ(player::ContentsFile, file.u16string());
    EXPECT_EQ(Caption(), QStringLiteral("VeltraPlayer - [ Fractions ]"));
    EXPECT_TRUE(WaitMediaOpen()) << "the lesson's sound is loaded";
  } else {
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, c.Told);
    EXPECT_EQ(shown[0].Caption, u"VeltraPlayer");
    EXPECT_TRUE(player::ContentsFile.empty());
    EXPECT_TRUE(window->isVisible());
  }
}

// Crosses seven files with two routes into fourteen cases, such as
// "LessonSavedAsZipFromASecondStart". The suffix keeps the names unique, and they hold letters
// only, as GoogleTest requires of parameter names.
std::vector<TCase> Cases() {
  const struct {
    const char* Name;
    TContent Content;
    const char* File;
    const char16_t* Told;
  } files[] = {
      {"LessonWithoutExtension", TContent::Lesson, "Fractions", nullptr},
      {"LessonSavedAsZip", TContent::Lesson, "Fractions.zip", nullptr},
      {"LessonNamedAsWebLink", TContent::Lesson, "Fractions.VLX", nullptr},
      {"ProjectWithoutExtension", TContent::Project, "Week 3", kUnsupportedText},
      {"ProjectNamedAsLesson", TContent::Project, "Week 3.vlt", kUnsupportedText},
      {"TextWithoutExtension", TContent::Text, "notes", kUnsupportedText},
      {"TextNamedAsLesson", TContent::Text, "notes.vlt", kUnsupportedText},
  };
  std::vector<TCase> cases;
  for (const auto& f : files) {
    cases.push_back(
        {std::string(f.Name) + "FromTheCommandLine", f.Content, f.File, TRoute::CommandLine, f.Told});
    cases.push_back(
        {std::string(f.Name) + "FromASecondStart", f.Content, f.File, TRoute::SecondStart, f.Told});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, PlayerOpensByContent, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.Name; });

// No script answers here: the box comes up on the screen, and the user
// reads it and presses its button.
TEST_F(PlayerTest, ATextFileNamedAsALessonShowsTheBoxThatSaysSo) {
  platform::TDialogScript::End();
  const fs::path file = Make(TContent::Text, FreshDir("text-lesson") / "homework.vlt");
  QString text, title;
  bool pictured = false;
  QTimer poll;
  poll.setInterval(20);
  // Runs from the event loop, so it can still act while a modal box holds up the code that opened
  // it. Once text is filled, later ticks return early and the button is pressed just once.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !Exposed(box) || !text.isEmpty()) return;
    text = box->text();
    title = box->windowTitle();
    const QImage shot = box->grab().toImage();
    pictured = !shot.isNull() && shot.width() > 100;
    QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
  });
  // Must be running before Start, which may not return until the box is closed.
  poll.start();
  Start({file.u16string()});
  ASSERT_TRUE(WaitUntil([&] { return !text.isEmpty(); }, 20000)) << "no message box came";
  poll.stop();
  EXPECT_EQ(text, QString::fromStdU16String(kUnsupportedText));
  EXPECT_EQ(title, QStringLiteral("VeltraPlayer"));
  EXPECT_TRUE(pictured);
  // Waits because the box may still be closing when its text has already been read.
  EXPECT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }))
      << "the box went with its button";
  EXPECT_TRUE(player::ContentsFile.empty());
  EXPECT_TRUE(window->isVisible());
}

}  // namespace player_opening_test
}  // namespace veltra::test
