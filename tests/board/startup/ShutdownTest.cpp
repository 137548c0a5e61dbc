/*
 * Drives a fixture board through its close and through messages sent to its window: the save
 * question, the updater started after an accepted close, and paths handed over as copy data. A
 * test queues an answer in TDialogScript before it acts, then reads Shown(), which keeps growing
 * during the test, so later boxes are found at higher indexes. Work that the board puts off is
 * awaited with WaitUntil. Further tests cover language, hints and captions, and the last three
 * need no board: they check the language id mapping and the global entry pointers of the encoder
 * library.
 */
#include <sys/stat.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "BoardFixture.h"
#include "board/uFloatMain.h"
#include "board/uScreenEncoder.h"
#include "support/BoardParts.h"

using namespace veltra;
using namespace veltra::test;
using platform::TDialogScript;

namespace {

// An updater that leaves a mark when it runs.
void PlantUpdater(const std::filesystem::path& program, const std::filesystem::path& mark) {
  const auto path = program / "AutoUpdate";
  // The script writes its first argument and a newline to the mark, so the mark shows both that
  // the updater ran and what it was given.
  WriteFile(path, "#!/bin/sh\necho \"$1\" > '" + mark.string() + "'\n");
  ::chmod(path.c_str(), 0755);
}

}  // namespace

TEST_F(BoardTest, TheSaveQuestionComesFirstAndCancelKeepsTheBoardOpen) {
  TfrmCanvas& b = Start();
  ProjectState.Modified = true;
  // Set before the first close, so that a missing mark after Cancel is due to the refusal: the
  // same state does start the updater after No.
  UpdateReady = UpdateAccepted = true;
  // The updater is only ever given a server reached over https.
  UpdateServerURL = u"https://updates.example/";
  const auto mark = TempDir() / "updater-ran";
  PlantUpdater(program, mark);

  // Checked before the close, since the later look at the bar proves something only if it was
  // visible to begin with.
  ASSERT_TRUE(FloatMainOf(b) && FloatMainOf(b)->isVisible()) << "the floating tool bar is the default";
  TDialogScript::AnswerMessageBox(platform::IDCANCEL);
  EXPECT_FALSE(Close());
  EXPECT_TRUE(b.isVisible());
  EXPECT_TRUE(FloatMainOf(b)->isVisible()) << "a message box does not hide the floating tool bar";
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, u"Do you want to save current lecture?");
  EXPECT_EQ(TDialogScript::Shown()[0].Style, 32u | 3u | platform::MB_TOPMOST);
  // The settings are written by an accepted close only; the same file is expected after the No
  // below.
  EXPECT_FALSE(std::filesystem::exists(settings / "Config.ini"));
  // A refused close starts no updater.
  WaitUntil([] { return false; }, 200);
  // The wait above cannot succeed. It lets 200 ms pass, so that a wrongly started updater would
  // have had time to leave its mark.
  EXPECT_FALSE(std::filesystem::exists(mark));

  TDialogScript::AnswerMessageBox(platform::IDNO);
  EXPECT_TRUE(Close());
  EXPECT_TRUE(std::filesystem::exists(settings / "Config.ini"));
  // The updater is a process of its own and may finish after Close returns. The shell creates the
  // file before echo fills it, so existence alone is not enough.
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(mark) && !ReadFile(mark).empty(); }));
  EXPECT_EQ(ReadFile(mark), "1https://updates.example/\n");
}

TEST_F(BoardTest, AnUnmodifiedBoardClosesWithoutAQuestion) {
  Start();
  EXPECT_TRUE(Close());
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

TEST_F(BoardTest, TheCloseMessageOfTheDesktopModeClosesTheBoard) {
  TfrmCanvas& b = Start();
  // SendMessage returns after the window has handled the message, so the checks below need no
  // wait.
  platform::SendMessage(b.Handle(), WM_CLOSE_BOARD, 0, 0);
  EXPECT_FALSE(b.isVisible());
  EXPECT_TRUE(std::filesystem::exists(settings / "Config.ini"));
}

TEST_F(BoardTest, AHandedOverPathIsTakenOnlyForProjects) {
  TfrmCanvas& b = Start();
  ProjectState.Modified = true;
  auto handOver = [&](std::u16string path) {
    // 257 zeroed units leave room for a path of up to 256 characters and its NUL; the copy below
    // does not check the length.
    std::vector<char16_t> block(257, u'\0');
    std::copy(path.begin(), path.end(), block.begin());
    // The announced 513 bytes are one less than the 514 of the block: 256 whole units and an odd
    // byte.
    platform::COPYDATASTRUCT cds{1, 513, block.data()};
    platform::SendCopyData(b.Handle(), 0, cds);
  };
  handOver(u"");
  // Runs the postponed work, so that a box caused by the empty path would be in the list by now.
  QCoreApplication::processEvents();
  EXPECT_TRUE(TDialogScript::Shown().empty()) << "an empty path only brings the board to the front";
  handOver(u"/lessons/week1.vlt");
  EXPECT_TRUE(TDialogScript::Shown().empty()) << "the file is looked at once the sender has its answer";
  ASSERT_TRUE(WaitUntil([] { return !TDialogScript::Shown().empty(); }));
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text,
            u"week1.vlt - The file cannot be opened: it is damaged or it is not a project file.")
      << "no project: told, and no save question";
  TDialogScript::AnswerMessageBox(platform::IDCANCEL);
  // The upper-case ending must count as a project too: this path leads to the save question, where
  // the .vlt path was turned down without one.
  handOver(u"/lessons/week1.VLP");
  EXPECT_EQ(TDialogScript::Shown().size(), 1u) << "the question waits until the sender has its answer";
  ASSERT_TRUE(WaitUntil([] { return TDialogScript::Shown().size() > 1; }));
  ASSERT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(TDialogScript::Shown()[1].Text, u"Do you want to save current lecture?");
  EXPECT_TRUE(ProjectState.Modified) << "Cancel keeps the current document";
}

TEST_F(BoardTest, CopyDataIsReadNoFurtherThanItsBlock) {
  TfrmCanvas& b = Start();
  // No terminating NUL inside the block: the text ends where the block ends.
  const char16_t unterminated[] = {u'a', u'.', u'v', u'l', u'p', u'X'};
  // Ten bytes are five units, "a.vlp"; the X is the sixth and lies outside the announced size.
  platform::COPYDATASTRUCT cds{1, 10, unterminated};
  ProjectState.Modified = true;
  platform::SendCopyData(b.Handle(), 0, cds);
  ASSERT_TRUE(WaitUntil([] { return !TDialogScript::Shown().empty(); }));
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);  // "a.vlp" was read, without the X
}

TEST_F(BoardTest, DisplayMsgShowsTheBoardsCaptionAndReturnsTheAnswer) {
  TfrmCanvas& b = Start();
  TDialogScript::AnswerMessageBox(platform::IDYES);
  EXPECT_EQ(b.DisplayMsg(u"Sure?", 32, 4), platform::IDYES);
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Caption, u"Veltra");
  // The arguments 32 and 4 end up in the style, and DisplayMsg adds 0x40000 by itself.
  EXPECT_EQ(shown[0].Style, 32u | 4u | 0x40000u);
}

TEST_F(BoardTest, ALanguageChosenInTheMenuWaitsForTheNextStart) {
  TfrmCanvas& b = Start();
  QAction* korean = nullptr;
  for (QAction* a : MenuItem(b, "mnuLanguage")->menu()->actions())
    if (a->objectName() == "mnuKOR") korean = a;
  ASSERT_NE(korean, nullptr);
  // Kept for comparison, so the test does not depend on the language the board started with.
  const int before = LanguageID;
  b.mnuKORClick(korean);
  EXPECT_EQ(AppInfo.Language, 1042);
  EXPECT_EQ(LanguageID, before);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, u"This function will be activated after restarting Veltra.");
  // The mask drops the flags above the low byte, such as a topmost flag, and leaves the 32.
  EXPECT_EQ(TDialogScript::Shown()[0].Style & 0xFFu, 32u);
}

TEST_F(BoardTest, ButtonHintsFollowTheirTags) {
  TfrmCanvas& b = Start();
  const struct {
    TPngImageButton* button;
    int tag;
    const char* hint;
  } cases[] = {
      {ToolButton(b, "btnColor"), 11, "Green"},
      {ToolButton(b, "btnColorLR"), 17, "Auto pen color"},
      {ToolButton(b, "btnColor"), 1, "Black"},
      {ToolButton(b, "btnFigure"), 2, "Brush Pen"},
      {ToolButton(b, "btnFigure"), 9, "Uni-Directional Arrow"},
      {ToolButton(b, "btnFigure"), 10, "Smart Figure"},
      {ToolButton(b, "btnZoom"), 3, "Magnifying selected region"},
      {ToolButton(b, "btnZoom"), 0, "Magnifier"},
      {ToolButton(b, "btnSelect"), 2, "Note Expansion"},
      {ToolButton(b, "btnSelect"), 7, "Select Object"},
      {ToolButton(b, "btnSwapMode"), 2, "Intelligente Mode"},
      {ToolButton(b, "btnPaper"), 4, "Importing Document"},
      {ToolButton(b, "btnEraser"), 3, "Erase Region"},
      {ToolButton(b, "btnEraser"), 5, ""},
  };
  for (const auto& c : cases) {
    c.button->Tag = c.tag;
    // A marker text shows that the hint was really replaced. For btnEraser with Tag 5 it must
    // become empty, unlike btnPaper with Tag 9 below, which keeps its hint.
    c.button->SetHint("before");
    b.LoadButtonHints();
    EXPECT_EQ(c.button->Hint(), QString::fromUtf8(c.hint)) << c.button->objectName().toStdString() << " " << c.tag;
  }
  // A Tag without a text keeps the hint the button has.
  ToolButton(b, "btnPaper")->Tag = 9;
  ToolButton(b, "btnPaper")->SetHint("kept");
  b.LoadButtonHints();
  EXPECT_EQ(ToolButton(b, "btnPaper")->Hint(), "kept");
}

TEST_F(BoardTest, MenuCaptionsComeFromTheLanguageTexts) {
  TfrmCanvas& b = Start();
  EXPECT_EQ(MenuItem(b, "mnuConfig")->text(), "Confirguration");
  EXPECT_EQ(MenuItem(b, "mnuClose")->text(), "Quit Veltra");
  EXPECT_EQ(MenuItem(b, "mnuWarpScreen")->text(), "Blind");
  EXPECT_EQ(MenuItem(b, "mnuReset")->text(), "Return to Initial Shape");
  EXPECT_EQ(MenuItem(b, "mnuSwapMode")->text(), "");
}

TEST(LanguageChoice, IdsMapToTheLanguagesTheBoardSpeaks) {
  const struct {
    int id, supported;
  } cases[] = {{1042, 1042}, {2049, 1025}, {16385, 1025}, {3076, 1028}, {2055, 1031}, {1034, 3082},
               {21514, 3082}, {6156, 1036}, {2064, 1040}, {1044, 2068}, {2070, 1046}, {2077, 1053},
               {4100, 2052}, {1104, 1104}, {1043, 1033}, {2057, 1033}, {0, 1033}, {99999, 1033}};
  // Windows keeps the primary language in the low ten bits of an id: 2049, 16385 and 1025 all have
  // 1 there. Those bits do not settle every case, as 3076 and 4100 both have 4 but go to 1028 and
  // 2052. Ids without a match, such as 0 and 99999, give 1033.
  for (const auto& c : cases) EXPECT_EQ(SupportedLanguageID(c.id), c.supported) << c.id;
}

TEST(ScreenEncoder, AMissingLibraryLeavesTheEntriesEmpty) {
  EXPECT_FALSE(BindScreenEncoder(FreshDir("no-encoder")));
  EXPECT_EQ(StartEncProc, nullptr);
  EXPECT_EQ(EndEncProc, nullptr);
  EXPECT_EQ(FramegrabModule, nullptr);
}

TEST(ScreenEncoder, TheFourEntriesAreBoundByName) {
  ASSERT_TRUE(BindScreenEncoder(VELTRA_TEST_ENCODER_DIR));
  ASSERT_NE(StartEncProc, nullptr);
  EXPECT_NE(PauseEncProc, nullptr);
  EXPECT_NE(ResumeEncProc, nullptr);
  // Calling through the pointer shows that the right function was bound: the test library answers
  // 1 for a second argument of 0 and 0 for 7.
  EXPECT_EQ(StartEncProc("x.wmv", 0), 1);
  EXPECT_EQ(StartEncProc("x.wmv", 7), 0);
  // The entries are globals that outlive this test, so they have to be null again once the library
  // is let go.
  UnbindScreenEncoder();
  EXPECT_EQ(StartEncProc, nullptr);
  EXPECT_EQ(FramegrabModule, nullptr);
}
