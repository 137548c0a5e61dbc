/*
 * Runs message boxes, file and folder dialogs and a real QDialog from a script, so no test needs a
 * user. Between Begin and End a test first queues answers or steps, then calls the ordinary dialog
 * functions, which take what is queued in order. When nothing is left, they return the cancelling
 * result, or OK for a box that has just that button. Shown then lists what was asked, including
 * the calls that were cancelled.
 */
#include "platform/Dialogs.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QTest>

using namespace veltra::platform;

class DialogScriptTest : public ::testing::Test {
 protected:
  // The tests compare Shown().size() with exact counts, so each one relies on starting with an
  // empty record.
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

// The fallback is IDCANCEL even for MB_YESNO, a box without a Cancel button, so callers must not
// treat "not IDNO" as yes.
TEST_F(DialogScriptTest, UnansweredBoxesNeverWait) {
  const struct {
    std::uint32_t style;
    int answer;
  } cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNOCANCEL, IDCANCEL}, {MB_YESNO | MB_ICONERROR, IDCANCEL}};
  for (const auto& c : cases) EXPECT_EQ(MessageBox(nullptr, u"x", u"y", c.style), c.answer) << c.style;
}

TEST_F(DialogScriptTest, FileDialogsTakeQueuedPathsOrCancel) {
  TDialogScript::AnswerFileDialog(u"/tmp/lesson.vlp");
  TFileDialogOptions o;
  o.Title = u"Open project";
  EXPECT_EQ(FileDialog(nullptr, o), std::optional<std::u16string>(u"/tmp/lesson.vlp"));
  EXPECT_EQ(FileDialog(nullptr, o), std::nullopt);
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[0].FileDialog);
  EXPECT_EQ(shown[0].Text, u"Open project");
}

// Folder dialogs are answered through AnswerFileDialog too; there is no separate call for them
// here.
TEST_F(DialogScriptTest, FolderDialogsTakeQueuedPathsOrCancel) {
  TDialogScript::AnswerFileDialog(u"/tmp/lessons");
  EXPECT_EQ(FolderDialog(nullptr, u"Select Directory", u"/tmp"), std::optional<std::u16string>(u"/tmp/lessons"));
  EXPECT_EQ(FolderDialog(nullptr, u"Select Directory", u"/tmp"), std::nullopt);
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Text, u"Select Directory");
}

// The step runs inside ExecDialog, while the dialog is open and modal. Its click triggers
// accept(), and that result comes back as IDOK.
TEST_F(DialogScriptTest, AStepRunsOnTheShownDialogWhichGivesItsOwnAnswer) {
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Settings"));
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  bool sawItShown = false;
  TDialogScript::StepOnDialog([&](QDialog& d) {
    sawItShown = d.isVisible() && d.isModal();
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  EXPECT_EQ(ExecDialog(dialog), IDOK);
  EXPECT_TRUE(sawItShown);
  // A step that leaves the dialog open does not leave the test waiting.
  TDialogScript::StepOnDialog([](QDialog&) {});
  EXPECT_EQ(ExecDialog(dialog), IDCANCEL);
  // Without a step the queued answer stands in for the dialog.
  TDialogScript::AnswerMessageBox(IDOK);
  EXPECT_EQ(ExecDialog(dialog), IDOK);
  // One entry for each ExecDialog call, including the last, which a queued answer settled.
  EXPECT_EQ(TDialogScript::Shown().size(), 3u);
}
