// Erasing everything: from the eraser strip, with its question; a user's
// strip of the screen; a new background picture, which takes the pictures
// too.
#include "ErasersFixture.h"
#include "board/erasers/Erasers.h"
#include "board/undo/Undo.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

using EraseAll = EraserTest;

// The modify events added since the list held modifyCount entries. The list owns them, so the
// pointers hold while it keeps those events.
std::vector<const TModifyEvent*> SnapshotAfter(std::size_t modifyCount) {
  std::vector<const TModifyEvent*> out;
  for (std::size_t i = modifyCount; i < ModifyEventLists[0].size(); ++i)
    out.push_back(ModifyEventLists[0][i].get());
  return out;
}

TEST_F(EraseAll, TheQuestionAnsweredNoKeepsThePageAndYesErasesAllButPictures) {
  TfrmCanvas& b = StartErasing();
  AppInfo.ConfirmAllEraser = true;
  TEventMaster& pen = PenStroke({50, 100}, {350, 100});
  const TEventMaster& rect = Figure(TEventKind::ekFillRect, {60, 150}, {160, 220});
  const TEventMaster& picture = Picture(QRect(250, 150, 100, 80));
  // Set after the drawing, because PenStroke and Figure switch the tool themselves; the last check
  // needs a tool that none of them left behind.
  b.SetEventKind(TEventKind::ekLine);
  b.PushUndo(&pen);
  const std::size_t masters = MasterLists[0].size();

  // 7 is the message box's No and 6 its Yes. The answer is given before the click, as the question
  // comes up while the click is handled.
  platform::TDialogScript::AnswerMessageBox(7);
  PickFromStrip(1);
  ASSERT_EQ(platform::TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(platform::TDialogScript::Shown()[0].Text, u"Do you want to delete all?");
  EXPECT_EQ(MasterLists[0].size(), masters);
  EXPECT_FALSE(Deleted(pen) || Deleted(rect));
  EXPECT_TRUE(RedNear(200, 100));
  // Even a No empties the undo list, which held the stroke pushed above.
  EXPECT_TRUE(b.Undo().UndoList.empty());
  EXPECT_FALSE(ToolButton(b, "btnUndo")->isEnabled());

  // Counted after the No, so the snapshot below holds what the Yes added.
  const std::size_t modified = ModifyEventLists[0].size();
  platform::TDialogScript::AnswerMessageBox(6);
  PickFromStrip(1);
  EXPECT_TRUE(Deleted(pen) && Deleted(rect));
  EXPECT_FALSE(Deleted(picture));
  EXPECT_TRUE(PaperAround(200, 100, 4));
  EXPECT_TRUE(PaperAround(100, 180, 4));
  EXPECT_TRUE(IsBlue(Page(300, 190)));
  // One snapshot, of what is left: the picture.
  ASSERT_EQ(MasterLists[0].size(), masters + 1);
  EXPECT_EQ(MasterLists[0].back()->Kind, TEventKind::ekDelAll);
  const auto snapshot = SnapshotAfter(modified);
  ASSERT_EQ(snapshot.size(), 1u);
  EXPECT_EQ(snapshot[0]->DetailID, picture.EventID);
  EXPECT_EQ(snapshot[0]->Kind, TEventKind::ekImage);
  // The tool the user had comes back.
  EXPECT_EQ(b.EventKind(), TEventKind::ekLine);
}

// The strip spans x from 0 to 100. The first stroke starts at 20 and goes, although it runs on to
// 350; the second starts at 150 and stays, although it ends inside at 50. The picture lies wholly
// inside and stays too.
TEST_F(EraseAll, AUsersStripTakesTheObjectsThatStartInItAndNothingElse) {
  TfrmCanvas& b = StartErasing();
  // Starts in the strip, reaches out of it.
  const TEventMaster& inside = PenStroke({20, 100}, {350, 100});
  TEventMaster& outside = PenStroke({150, 200}, {50, 200});
  const TEventMaster& picture = Picture(QRect(30, 230, 40, 40));
  b.ClearSelObjs();
  AddSelection(PageBitmap(b)->Width(), PageBitmap(b)->Height(), &outside);
  const std::size_t masters = MasterLists[0].size();
  b.Erasers().EraseAll(TRect{0, 0, 100, 300});
  EXPECT_TRUE(Deleted(inside));
  EXPECT_FALSE(Deleted(outside));
  EXPECT_FALSE(Deleted(picture));
  // Unlike the Yes above, a strip adds no ekDelAll event to the masters.
  EXPECT_EQ(MasterLists[0].size(), masters);
  EXPECT_EQ(SelectionList.size(), 1u);
  // x = 300 is far outside the strip: the whole stroke left the page, not just its part up to 100.
  EXPECT_TRUE(PaperAround(300, 100, 4));
}

TEST_F(EraseAll, ANewBackgroundPictureTakesEveryObjectPicturesToo) {
  TfrmCanvas& b = StartErasing();
  const TEventMaster& pen = PenStroke({50, 100}, {350, 100});
  const TEventMaster& picture = Picture(QRect(250, 150, 100, 80));
  QImage background(64, 48, QImage::Format_RGB32);
  // Green, so that blue left over from the picture can be told from the new background.
  background.fill(Qt::green);
  const fs::path file = FreshDir("background") / "green.png";
  ASSERT_TRUE(background.save(QString::fromStdString(file.string())));
  ChangeBackground(b, file.u16string());
  EXPECT_TRUE(Deleted(pen));
  EXPECT_TRUE(Deleted(picture));
  EXPECT_FALSE(IsBlue(Page(300, 190)));
}

}  // namespace
}  // namespace veltra::test
