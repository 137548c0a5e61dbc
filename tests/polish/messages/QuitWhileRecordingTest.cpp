// "Quit Veltra" during a recording asks two things: what becomes of the
// recording, then whether to save the project. The two boxes must not read
// alike: the recording's question has words of its own, the project's names
// the project (its file name, or "Save project" before it has one) in its
// title.
#include "MessagesFixture.h"
#include "board/canvas/PaintBox.h"
#include "board/recording/RecordingFixture.h"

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
    ClickBoardMenu(b, b.mnuSaveas);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(project); }, 20000));
  }

  Click(b.btnRec);
  ASSERT_EQ(b.RecState(), TRecState::rcRecording);
  ASSERT_TRUE(WaitUntil([] { return CurrMediaPos > 0.3; }, 20000));
  QWidget* pb = b.pb;
  QTest::mousePress(pb, Qt::LeftButton, Qt::NoModifier, {300, 200});
  for (int i = 1; i <= 8; ++i) QTest::mouseMove(pb, QPoint(300 + 30 * i, 200 + 5 * i));
  QTest::mouseRelease(pb, Qt::LeftButton, Qt::NoModifier, {540, 240});
  ASSERT_TRUE(ProjectState.Modified);

  TDialogScript::Begin();
  TDialogScript::AnswerMessageBox(IDYES);     // save the recording
  TDialogScript::AnswerMessageBox(IDCANCEL);  // the project: stay
  ClickBoardMenu(b, b.mnuClose);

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

INSTANTIATE_TEST_SUITE_P(Projects, QuitWhileRecording,
                         ::testing::Values(TQuitCase{"Unnamed", false}, TQuitCase{"Named", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace veltra::test
