/*
 * Checks that scripted dialogs answer without a user. Each test queues answers between Begin and
 * End, calls MessageBox or FileDialog, and then compares the results and the record kept by Shown.
 * Answers are used up in the order they were queued, and a call that finds none returns a
 * cancelling result, or IDOK for a plain OK box.
 */
#include "platform/Dialogs.h"

#include <gtest/gtest.h>

using namespace veltra::platform;

class DialogScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { TDialogScript::Begin(); }
  void TearDown() override { TDialogScript::End(); }
};

TEST_F(DialogScriptTest, MessageBoxesTakeTheQueuedAnswersAndAreRecorded) {
  TDialogScript::AnswerMessageBox(IDYES);
  TDialogScript::AnswerMessageBox(IDNO);
  EXPECT_EQ(MessageBox(nullptr, u"first?", u"Veltra", MB_ICONQUESTION | MB_YESNOCANCEL), IDYES);
  EXPECT_EQ(MessageBox(nullptr, u"second?", u"Veltra", MB_ICONQUESTION | MB_YESNO), IDNO);
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Text, u"first?");
  EXPECT_EQ(shown[0].Caption, u"Veltra");
  EXPECT_EQ(shown[0].Style, MB_ICONQUESTION | MB_YESNOCANCEL);
}

TEST_F(DialogScriptTest, UnansweredBoxesNeverWait) {
  const struct {
    std::uint32_t style;
    int answer;
  } cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNOCANCEL, IDCANCEL}, {MB_YESNO | MB_ICONERROR, IDCANCEL}};
  // The style is printed on failure, because the loop would otherwise not tell which case went
  // wrong.
  for (const auto& c : cases) EXPECT_EQ(MessageBox(nullptr, u"x", u"y", c.style), c.answer) << c.style;
}

TEST_F(DialogScriptTest, FileDialogsTakeQueuedPathsOrCancel) {
  TDialogScript::AnswerFileDialog(u"/tmp/lesson.vlp");
  TFileDialogOptions o;
  o.Title = u"Open project";
  EXPECT_EQ(FileDialog(nullptr, o), std::optional<std::u16string>(u"/tmp/lesson.vlp"));
  // The one queued path is spent by now, so this call counts as cancelled, yet it is still
  // recorded as the second entry.
  EXPECT_EQ(FileDialog(nullptr, o), std::nullopt);
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[0].FileDialog);
  EXPECT_EQ(shown[0].Text, u"Open project");
}
