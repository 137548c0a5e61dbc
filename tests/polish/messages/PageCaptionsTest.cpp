// The page list's captions read the same way however the list came about:
// when it opens, after pages were deleted from it, and after a page was
// dragged onto another. Pages are added with the tool bar's paper button
// and the list is opened with its page-list button.
#include <QListWidget>
#include <QPushButton>

#include "MessagesFixture.h"
#include "board/startup/BoardFixture.h"
#include "board/uNoteList.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

using platform::IDYES;
using platform::TDialogScript;

std::vector<QString> Captions(const TfrmNoteList& list) {
  std::vector<QString> out;
  for (int i = 0; i < list.lv1->count(); ++i) out.push_back(list.lv1->item(i)->text());
  return out;
}

std::vector<QString> Numbered(int count) {
  std::vector<QString> out;
  for (int i = 1; i <= count; ++i) out.push_back(QStringLiteral("Note%1").arg(i));
  return out;
}

QPoint Centre(const TfrmNoteList& list, int row) {
  return list.lv1->visualItemRect(list.lv1->item(row)).center();
}

class PageListCaptions : public BoardTest {};

TEST_F(PageListCaptions, ReadTheSameAfterADeletionAndAMove) {
  SetIni(u"Option", u"ToolPos", u"1");
  TfrmCanvas& b = Start();
  ASSERT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 20000));
  ASSERT_EQ(b.ToolPosition(), TToolPosition::fpBottom);
  for (int i = 0; i < 3; ++i) Click(ToolButton(b, "btnPaper"));
  ASSERT_EQ(NoteFileList.size(), 4u) << "the paper button adds a page each time";
  TDialogScript::Begin();

  const bool shown = WithModal<TfrmNoteList>(
      [&] { Click(ToolButton(b, "btnPaperList")); },
      [&](TfrmNoteList& list) {
        EXPECT_EQ(Captions(list), Numbered(4));

        // Page 2 selected and deleted.
        QTest::mouseClick(list.lv1->viewport(), Qt::LeftButton, Qt::NoModifier, Centre(list, 1));
        TDialogScript::AnswerMessageBox(IDYES);
        Click(list.btnDel);
        EXPECT_EQ(Captions(list), Numbered(3)) << "the captions after a deletion";

        // Page 3 dragged onto page 1.
        TDialogScript::AnswerMessageBox(IDYES);
        QWidget* vp = list.lv1->viewport();
        const QPoint from = Centre(list, 2), to = Centre(list, 0);
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 8; ++i) QTest::mouseMove(vp, from + (to - from) * i / 8);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, to);
        EXPECT_EQ(Captions(list), Numbered(3)) << "the captions after a move";
        Click(list.btnClose);
      });
  ASSERT_TRUE(shown) << "the page-list button did not open the list";
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text, Lang(u"Messages", 122));
  EXPECT_EQ(boxes[1].Text, Lang(u"Messages", 146));
  EXPECT_EQ(NoteFileList.size(), 3u);

  // Opened again, the list reads as it did before it closed.
  const bool again = WithModal<TfrmNoteList>([&] { Click(ToolButton(b, "btnPaperList")); },
                                             [&](TfrmNoteList& list) {
                                               EXPECT_EQ(Captions(list), Numbered(3));
                                               Click(list.btnClose);
                                             });
  EXPECT_TRUE(again);
}

}  // namespace
}  // namespace veltra::test
