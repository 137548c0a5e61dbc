// The board opens a project by its content whatever its name, from its
// command line and from a second start alike, and shows its page; a lesson
// or a file that is neither is told, and the board's page stays.
#include "OpeningFixture.h"
#include "board/canvas/PaintBox.h"
#include "board/uMainBlock.h"
#include "support/BoardParts.h"
#include "support/BoardProgram.h"

namespace veltra::test {
namespace board_opening_test {

namespace fs = std::filesystem;
using namespace opening_fixture;

// The pages of the project are painted in this colour, so one pixel of a screen grab tells them
// from the board's own page.
const QColor kPageColour(40, 120, 200);
constexpr char16_t kNotAProject[] =
    u" - The file cannot be opened: it is damaged or it is not a project file.";

enum class TContent { Project, Lesson, Text };
enum class TRoute { CommandLine, SecondStart };

// One file handed over by one route. Told decides which half of the test runs: null expects the
// project to open, a text expects exactly one message.
struct TCase {
  std::string Name;
  TContent Content;
  const char* File;
  TRoute Route;
  const char16_t* Told;  // the message after the file's name; none: the project opens
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the struct's bytes.
void PrintTo(const TCase& c, std::ostream* out) {
  *out << c.Name;
}

class BoardOpensByContent : public BoardProgramTest, public ::testing::WithParamInterface<TCase> {
 protected:
  // Starts a board and waits until its window is exposed and FirstShow has cleared. The reference
  // belongs to app and dangles once app is reset or replaced. The wait is an EXPECT because an
  // ASSERT cannot be used in a function that returns a value.
  TfrmCanvas& StartWith(std::vector<std::u16string> commandLine) {
    TCanvasEnvironment environment;
    environment.SettingsFolder = settings;
    environment.ProgramFolder = program;
    app = std::make_unique<TBoardWindows>(std::move(commandLine), environment);
    TfrmCanvas& b = app->Board();
    b.show();
    EXPECT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 20000));
    return b;
  }

  // A project of two pages the board saved, its pages in one colour.
  fs::path Project(const fs::path& file) {
    // This board only serves to make the file. It uses the same app and globals as the board under
    // test, so it has to be gone before that one starts.
    TfrmCanvas& b = StartBoard();
    b.LoadNote(1);
    EXPECT_EQ(NoteFileList.size(), 2u);
    const fs::path saved = FreshDir("saved") / "saved.vlp";
    EXPECT_TRUE(b.SaveDoc(saved.u16string(), 0));
    app.reset();
    ResetGlobals();
    platform::TDialogScript::Begin();
    // The board saves under a .vlp name in a folder of its own; the coloured result goes to the
    // path the case asks for, such as "Week 3.zip".
    ColourPages(saved, kPageColour, file);
    return file;
  }

  fs::path Make(TContent content, const fs::path& file) {
    switch (content) {
      case TContent::Project:
        return Project(file);
      case TContent::Lesson:
        return LessonFile(file, u"Fractions");
      case TContent::Text:
        WriteFile(file, "Bring the worksheet on Monday.\n");
        return file;
    }
    // Reached only by a value outside the enumeration, as each case above returns.
    return file;
  }
};

TEST_P(BoardOpensByContent, AsTheDesktopKnowsTheFile) {
  const TCase& c = GetParam();
  // The file has to be made before StartWith: for a project, Make starts a board in app and resets
  // it again.
  const fs::path file = Make(c.Content, FreshDir("handed") / c.File);
  TfrmCanvas* b = nullptr;
  if (c.Route == TRoute::CommandLine) {
    b = &StartWith({file.u16string()});
  } else {
    b = &StartWith({});
    // What a second start sends, to the window of the first.
    ASSERT_TRUE(HandOverToRunningBoard(file.u16string()));
  }
  // Either outcome ends the wait, so a wrong one is reported by the checks below and not as a
  // timeout.
  ASSERT_TRUE(WaitUntil([&] { return ProjectState.FileName == file.u16string() || !Boxes().empty(); }, 30000))
      << "nothing happened";
  const auto boxes = Boxes();
  if (c.Told == nullptr) {
    EXPECT_TRUE(boxes.empty()) << Utf8(boxes.front().Text);
    EXPECT_EQ(NoteFileList.size(), 2u);
    // The board shows the project's first page.
    EXPECT_TRUE(WaitUntil([&] {
      // The grab is repeated until the middle pixel matches, since the file name can be set before
      // the page is painted.
      const QImage shown = PagePaintBox(*b)->grab().toImage();
      return Near(shown.pixelColor(shown.width() / 2, shown.height() / 2), kPageColour);
    })) << "the project's page is not on the screen";
  } else {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, file.filename().u16string() + c.Told);
    EXPECT_EQ(boxes[0].Caption, u"Veltra");
    EXPECT_NE(ProjectState.FileName, file.u16string());
    EXPECT_EQ(NoteFileList.size(), 1u) << "the board's own page stays";
    const QImage shown = PagePaintBox(*b)->grab().toImage();
    EXPECT_FALSE(Near(shown.pixelColor(shown.width() / 2, shown.height() / 2), kPageColour));
  }
}

// Crosses each file with both routes, so six files give twelve cases, with names such as
// "ProjectSavedAsZipFromASecondStart". GoogleTest needs these names to be unique and free of
// spaces.
std::vector<TCase> Cases() {
  const struct {
    const char* Name;
    TContent Content;
    const char* File;
    const char16_t* Told;
  } files[] = {
      {"ProjectWithoutExtension", TContent::Project, "Week 3", nullptr},
      {"ProjectSavedAsZip", TContent::Project, "Week 3.zip", nullptr},
      {"LessonWithoutExtension", TContent::Lesson, "Fractions", kNotAProject},
      {"LessonByItsName", TContent::Lesson, "Fractions.vlt", kNotAProject},
      {"TextWithoutExtension", TContent::Text, "notes", kNotAProject},
      {"TextNamedAsProject", TContent::Text, "notes.vlp", kNotAProject},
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

INSTANTIATE_TEST_SUITE_P(Files, BoardOpensByContent, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace board_opening_test
}  // namespace veltra::test
