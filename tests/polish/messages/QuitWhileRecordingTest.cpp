// "Quit Veltra" during a recording asks two things: what becomes of the
// recording, then whether to save the project. The two boxes must not read
// alike: the recording's question has words of its own, the project's names
// the project (its file name, or "Save project" before it has one) in its
// title, and a long name in that title shows whole.
#include <QAbstractButton>
#include <QMessageBox>
#include <QScreen>

#include "MessagesFixture.h"
#include "board/canvas/PaintBox.h"
#include "board/recording/RecordingFixture.h"
#include "platform/TitleFit.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using platform::IDCANCEL;
using platform::IDYES;
using platform::TDialogScript;

struct TQuitCase {
  const char* Name;
  bool Named;  // the project was saved under a name before the recording
};

class QuitWhileRecording : public RecordingTest, public ::testing::WithParamInterface<TQuitCase> {};

TEST_P(QuitWhileRecording, TheRecordingsQuestionAndTheProjectsReadDifferently) {
  const TQuitCase& c = GetParam();
  SetIni(u"Option", u"ToolPos", u"1");
  TfrmCanvas& b = StartRecordingBoard(1);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 20000));
  const fs::path project = FreshDir("projects") / "lesson.vlp";
  if (c.Named) {
    TDialogScript::AnswerFileDialog(project.u16string());
    ClickBoardMenu(b, MenuItem(b, "mnuSaveas"));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(project); }, 20000));
  }

  Click(ToolButton(b, "btnRec"));
  ASSERT_EQ(b.RecState(), TRecState::rcRecording);
  ASSERT_TRUE(WaitUntil([] { return CurrMediaPos > 0.3; }, 20000));
  QWidget* pb = PagePaintBox(b);
  QTest::mousePress(pb, Qt::LeftButton, Qt::NoModifier, {300, 200});
  for (int i = 1; i <= 8; ++i) QTest::mouseMove(pb, QPoint(300 + 30 * i, 200 + 5 * i));
  QTest::mouseRelease(pb, Qt::LeftButton, Qt::NoModifier, {540, 240});
  ASSERT_TRUE(ProjectState.Modified);

  TDialogScript::Begin();
  TDialogScript::AnswerMessageBox(IDYES);     // save the recording
  TDialogScript::AnswerMessageBox(IDCANCEL);  // the project: stay
  ClickBoardMenu(b, MenuItem(b, "mnuClose"));

  EXPECT_TRUE(b.isVisible()) << "Cancel to the project's question keeps the board open";
  EXPECT_EQ(b.RecState(), TRecState::rcStop);
  EXPECT_TRUE(fs::is_regular_file(fs::path(ContentsFileName))) << "Yes saved the recording";
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text, Lang(u"Messages", 246) + u"\r\n\r\n" + Lang(u"Messages", 247));
  EXPECT_EQ(boxes[0].Caption, u"Veltra");
  EXPECT_EQ(boxes[1].Text, Lang(u"Messages", 103));
  EXPECT_EQ(boxes[1].Caption, (c.Named ? u"lesson.vlp" : Lang(u"Menu", 802)) + u" - Veltra");
  EXPECT_NE(boxes[0].Text, boxes[1].Text);
  EXPECT_NE(boxes[0].Caption, boxes[1].Caption);
  EXPECT_EQ(boxes[0].Text.find(Lang(u"Messages", 103)), std::u16string::npos)
      << "the recording's question does not borrow the project's words";
}

// The project's question shown for real: a long project name in its title
// widens the box so that the title bar shows it whole.
class ProjectQuestionTitle : public BoardTest {};

TEST_F(ProjectQuestionTitle, ShowsALongProjectNameWhole) {
  SetIni(u"Option", u"ToolPos", u"1");
  TfrmCanvas& b = Start();
  ASSERT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 20000));
  const fs::path project = FreshDir("projects") / "Fractions and decimals, lesson 12.vlp";
  TDialogScript::AnswerFileDialog(project.u16string());
  ClickBoardMenu(b, MenuItem(b, "mnuSaveas"));
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(project); }, 20000));
  QTest::mousePress(PagePaintBox(b), Qt::LeftButton, Qt::NoModifier, {300, 200});
  QTest::mouseMove(PagePaintBox(b), QPoint(400, 260));
  QTest::mouseRelease(PagePaintBox(b), Qt::LeftButton, Qt::NoModifier, {500, 300});
  ASSERT_TRUE(ProjectState.Modified);

  TDialogScript::End();  // the box itself must show
  QString title;
  const bool shown = WithModal<QMessageBox>(
      [&] { ClickBoardMenu(b, MenuItem(b, "mnuClose")); },
      [&](QMessageBox& box) {
        title = box.windowTitle();
        EXPECT_EQ(box.text(), QString::fromStdU16String(Lang(u"Messages", 103)));
        // No box grows past the screen; this title needs less than that.
        ASSERT_LT(platform::TitleBarWidth(box), box.screen()->availableGeometry().width());
        EXPECT_GE(box.width(), platform::TitleBarWidth(box))
            << "the title \"" << platform::ShownTitle(box).toStdString() << "\" is cut";
        Click(box.button(QMessageBox::Cancel));
      });
  TDialogScript::Begin();
  ASSERT_TRUE(shown) << "no save question was shown";
  EXPECT_EQ(title, QStringLiteral("Fractions and decimals, lesson 12.vlp - Veltra"));
  EXPECT_TRUE(b.isVisible()) << "Cancel keeps the board open";
}

INSTANTIATE_TEST_SUITE_P(Projects, QuitWhileRecording,
                         ::testing::Values(TQuitCase{"Unnamed", false}, TQuitCase{"Named", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace veltra::test
