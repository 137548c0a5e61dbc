// The page list opened from the board's page-list button: deleting pages with
// its questions, reordering pages by dragging one onto another, the page the
// board shows afterwards, and what a saved and reopened project keeps of it.
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "board/input/InputFixture.h"
#include "board/uNoteList.h"
#include "platform/Dialogs.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using platform::IDNO;
using platform::IDYES;
using platform::TDialogScript;

// Runs the modal page list from the board's button and checks the page lists, their files, the
// recorded events and the page shown afterwards. BoardWithPages builds the document and remembers
// its starting lists; WithList then opens the window and runs the test's actions inside its event
// loop. Answers to questions have to be queued in TDialogScript before WithList, because the
// window asks them while it handles a click. The stroke on each page marks it, so a page can be
// recognised after its position or number has changed.
class NoteList : public InputTest {
 protected:
  // A board with `pages` pages, a red stroke on each at a height of its own,
  // showing page `shown`.
  TfrmCanvas& BoardWithPages(int pages, int shown) {
    TfrmCanvas& b = StartBoard();
    for (int i = 0; i < pages; ++i) {
      // StartBoard already provides the first page, so a page is added only from the second round
      // on.
      if (i > 0) b.LoadNote(1);
      Drag(Line(StrokeStart(i), StrokeStart(i) + QPoint(120, 0), 12));
      strokePages.push_back(PageName());
    }
    // Both lists are copied before any change, so tests can name pages by their old index.
    original = NoteFileList;
    originalCache = CacheNoteList;
    if (shown != b.CurrNote()) {
      // The page being left goes into the cache first; otherwise its stroke would be missing when
      // it is shown again.
      MemBmpToCache(b, b.CurrNote());
      // The number has to be set before LoadCurrNote, which shows whatever page is current.
      SetCurrNote(b, shown);
      LoadCurrNote(b, false);
    }
    TDialogScript::Begin();  // forget what the setup showed
    return b;
  }
  // The index counts from zero: page 0 has its stroke at y = 80, page 4 at y = 200. The 30 pixels
  // between them keep the strokes apart for StrokesShown.
  static QPoint StrokeStart(int page) { return QPoint(100, 80 + 30 * page); }

  // Clicks the board's page-list button and runs `act` on the window it
  // shows; the window is closed with its Close button when `act` left it open.
  void WithList(const std::function<void(TfrmNoteList&)>& act) {
    bool ran = false;
    // Queued before the button is clicked, because that click does not return until the modal
    // window closes. The timer fires inside the window's event loop.
    QTimer::singleShot(0, board.get(), [&] {
      auto* list = dynamic_cast<TfrmNoteList*>(QApplication::activeModalWidget());
      // Failing here leaves only the lambda, so `ran` stays false and the check after the click
      // reports the missing window.
      ASSERT_NE(list, nullptr);
      // Set before `act`, so that a failure inside it is not mistaken for a window that did not
      // open.
      ran = true;
      act(*list);
      if (list->isVisible()) QTest::mouseClick(list->btnClose, Qt::LeftButton);
    });
    QTest::mouseClick(ToolButton(*board, "btnPaperList"), Qt::LeftButton);
    EXPECT_TRUE(ran) << "the page list was not shown";
  }

  static QPoint Centre(TfrmNoteList& list, int row) {
    // The rectangle is in viewport coordinates, which is why the mouse events go to the viewport
    // and not to the list widget.
    return list.lv1->visualItemRect(list.lv1->item(row)).center();
  }
  static void ClickItem(TfrmNoteList& list, int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseClick(list.lv1->viewport(), Qt::LeftButton, mods, Centre(list, row));
  }
  // A press on one page, moves towards another, a release over it.
  static void DragItem(TfrmNoteList& list, int from, QPoint to) {
    QWidget* vp = list.lv1->viewport();
    const QPoint start = Centre(list, from);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, start);
    // The way is covered in eighths; the last step, i = 8, lands exactly on the target before the
    // release.
    for (int i = 1; i <= 8; ++i) QTest::mouseMove(vp, start + (to - start) * i / 8);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, to);
  }
  // The first press of a double click selects the page, the second one opens it.
  static void DoubleClickItem(TfrmNoteList& list, int row) {
    QTest::mousePress(list.lv1->viewport(), Qt::LeftButton, Qt::NoModifier, Centre(list, row));
    QTest::mouseRelease(list.lv1->viewport(), Qt::LeftButton, Qt::NoModifier, Centre(list, row));
    QTest::mouseDClick(list.lv1->viewport(), Qt::LeftButton, Qt::NoModifier, Centre(list, row));
  }
  static std::vector<QString> Captions(TfrmNoteList& list) {
    std::vector<QString> out;
    for (int i = 0; i < list.lv1->count(); ++i) out.push_back(list.lv1->item(i)->text());
    return out;
  }
  static std::vector<std::u16string> Texts() {
    std::vector<std::u16string> out;
    for (const auto& d : TDialogScript::Shown()) out.push_back(d.Text);
    return out;
  }
  // The pages by their record names, in page order.
  static std::vector<std::u16string> PageNames() {
    std::vector<std::u16string> out;
    for (const auto& n : NoteFileList) out.push_back(RecordName(n));
    // Without the extension the names can be compared with the NoteName of the events, and so with
    // strokePages.
    return out;
  }
  // Deleting a page turns its events into ekNone and keeps them in the lists, so this count drops
  // to zero while EventsOn does not.
  static int LiveEventsOn(const std::u16string& page) {
    int n = 0;
    for (const auto& masters : MasterLists)
      for (const auto& EM : masters)
        if (EM->NoteName == page && EM->Kind != TEventKind::ekNone) ++n;
    return n;
  }
  static int EventsOn(const std::u16string& page) {
    int n = 0;
    for (const auto& masters : MasterLists)
      for (const auto& EM : masters)
        if (EM->NoteName == page) ++n;
    return n;
  }
  // Which of the strokes drawn in BoardWithPages the page shown carries.
  std::vector<int> StrokesShown() const {
    std::vector<int> out;
    // Each stroke is 120 pixels long and probed at its middle, 60 to the right of its start. The
    // result holds creation indexes, not page numbers.
    for (int i = 0; i < static_cast<int>(strokePages.size()); ++i)
      if (RedNear(StrokeStart(i).x() + 60, StrokeStart(i).y())) out.push_back(i);
    return out;
  }

  // strokePages holds record names in the order of creation; the other two hold file names by
  // their old position.
  std::vector<std::u16string> strokePages, original, originalCache;
};

// ---------------------------------------------------------------- deleting

TEST_F(NoteList, DeletingPagesTwoAndThreeOfFiveRemovesTheirFilesAndDisablesTheirEvents) {
  TfrmCanvas& b = BoardWithPages(5, 5);
  // Events must exist beforehand, or finding none alive after the deletion would prove nothing.
  ASSERT_GT(EventsOn(strokePages[1]), 0);
  TDialogScript::AnswerMessageBox(IDYES);
  WithList([&](TfrmNoteList& list) {
    EXPECT_TRUE(list.btnDel->isVisible());
    // Rows count from zero, so rows 1 and 2 are pages two and three.
    ClickItem(list, 1);
    ClickItem(list, 2, Qt::ControlModifier);
    // Page 5 clicked last and taken out of the selection again: after the
    // deletion its index lies past the end.
    ClickItem(list, 4, Qt::ControlModifier);
    ClickItem(list, 4, Qt::ControlModifier);
    ASSERT_EQ(list.ClickedNote, 4);
    QTest::mouseClick(list.btnDel, Qt::LeftButton);
    // Captions follow the position, so the remaining pages are numbered anew without a gap.
    EXPECT_EQ(Captions(list), (std::vector<QString>{"Note1", "Note2", "Note3"}));
  });
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Do you want to delete the selected notes?"}));
  EXPECT_EQ(NoteFileList, (std::vector<std::u16string>{original[0], original[3], original[4]}));
  // The cache list loses the same entries, which keeps both lists in step by index.
  EXPECT_EQ(CacheNoteList, (std::vector<std::u16string>{originalCache[0], originalCache[3], originalCache[4]}));
  for (int gone : {1, 2}) {
    EXPECT_FALSE(fs::exists(fs::path(WorkArea) / original[gone])) << gone;
    EXPECT_FALSE(fs::exists(fs::path(CacheArea) / originalCache[gone])) << gone;
    // Kept in the record, but disabled.
    EXPECT_GT(EventsOn(strokePages[gone]), 0) << gone;
    EXPECT_EQ(LiveEventsOn(strokePages[gone]), 0) << gone;
  }
  for (int kept : {0, 3, 4}) {
    EXPECT_TRUE(fs::exists(fs::path(WorkArea) / original[kept])) << kept;
    EXPECT_GT(LiveEventsOn(strokePages[kept]), 0) << kept;
  }
  EXPECT_TRUE(ProjectState.Modified);
  EXPECT_TRUE(MenuItem(b, "mnuSave")->isEnabled());
  // The page clicked last is shown, or the last page when it is gone.
  EXPECT_EQ(b.CurrNote(), 3);
  // Row 4 would be page 5, but three pages remain, so page 3 is shown. It is the former page 5 and
  // carries stroke 4.
  EXPECT_EQ(StrokesShown(), std::vector<int>{4});
}

// One selection, the answer given and what must follow. PagesAfter is 3 when nothing may be
// deleted and 1 when all pages go, because an empty page takes their place.
struct TQuestionCase {
  const char* Name;
  std::vector<int> Selected;  // rows selected before Delete
  int Answer;
  std::u16string Question;
  std::size_t PagesAfter;
};

class NoteListQuestions : public NoteList, public ::testing::WithParamInterface<TQuestionCase> {};

TEST_P(NoteListQuestions, DeleteAsksAndOnlyYesDeletes) {
  const TQuestionCase& c = GetParam();
  BoardWithPages(3, 1);
  TDialogScript::AnswerMessageBox(c.Answer);
  WithList([&](TfrmNoteList& list) {
    // The first click is a plain one and starts the selection; the following ones add rows with
    // Ctrl. An empty list clicks nothing.
    for (std::size_t i = 0; i < c.Selected.size(); ++i)
      ClickItem(list, c.Selected[i], i == 0 ? Qt::NoModifier : Qt::ControlModifier);
    QTest::mouseClick(list.btnDel, Qt::LeftButton);
  });
  EXPECT_EQ(Texts(), std::vector<std::u16string>{c.Question});
  // These sizes are asserted because the branches below depend on them and NoteFileList[0] is read
  // there.
  ASSERT_EQ(NoteFileList.size(), c.PagesAfter);
  ASSERT_EQ(CacheNoteList.size(), c.PagesAfter);
  if (c.PagesAfter == 3) {
    EXPECT_EQ(NoteFileList, original);
    for (const auto& page : strokePages) EXPECT_GT(LiveEventsOn(page), 0);
  } else {
    // A new, empty document: none of the old pages, none of their events.
    for (const auto& page : strokePages) EXPECT_EQ(EventsOn(page), 0);
    for (const auto& name : original) EXPECT_NE(NoteFileList[0], name);
    EXPECT_TRUE(StrokesShown().empty());
  }
}

// Selecting all the rows leads to a different question than selecting some. The names become parts
// of test names, where spaces are not allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoteListQuestions,
    ::testing::Values(TQuestionCase{"NothingSelected", {}, platform::IDOK, u"Notes are not selected.", 3},
                      TQuestionCase{"SomeAnsweredNo", {0, 2}, IDNO, u"Do you want to delete the selected notes?", 3},
                      TQuestionCase{"AllAnsweredNo", {0, 1, 2}, IDNO, u"Delete All notes?", 3},
                      TQuestionCase{"AllAnsweredYes", {0, 1, 2}, IDYES, u"Delete All notes?", 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// The page shown after deleting page 2 of four, by the page clicked last.
struct TAfterCase {
  const char* Name;
  int Clicked;            // row clicked last, -1 for none
  bool DoubleClickAfter;  // a double click on the first page after deleting
  // A page number counted from one, whereas Clicked is a row counted from zero.
  int Expected;
};

class NoteListAfter : public NoteList, public ::testing::WithParamInterface<TAfterCase> {};

TEST_P(NoteListAfter, ThePageShownAfterClosing) {
  const TAfterCase& c = GetParam();
  // Page 2 is on show and is also the page deleted, so the board cannot simply stay where it is.
  TfrmCanvas& b = BoardWithPages(4, 2);
  TDialogScript::AnswerMessageBox(IDYES);
  WithList([&](TfrmNoteList& list) {
    if (c.Clicked < 0) {
      // Page 2 chosen from the keyboard: no page is clicked.
      list.lv1->setFocus();
      // Home goes to the first page and Right to the second, so row 1 is selected without a mouse
      // click.
      QTest::keyClick(list.lv1, Qt::Key_Home);
      QTest::keyClick(list.lv1, Qt::Key_Right);
    } else {
      ClickItem(list, 1);
      if (c.Clicked != 1) {
        // Clicked last, then taken out of the selection again.
        ClickItem(list, c.Clicked, Qt::ControlModifier);
        ClickItem(list, c.Clicked, Qt::ControlModifier);
      }
    }
    // In all the cases only row 1 is selected at this point, so different results come from the
    // last click alone.
    ASSERT_EQ(list.lv1->selectedItems().size(), 1);
    ASSERT_EQ(list.lv1->row(list.lv1->selectedItems()[0]), 1);
    QTest::mouseClick(list.btnDel, Qt::LeftButton);
    // Opening a page by double click outweighs the row clicked before the deletion: row 3 was
    // clicked, yet page 1 is shown.
    if (c.DoubleClickAfter) DoubleClickItem(list, 0);
  });
  ASSERT_EQ(NoteFileList, (std::vector<std::u16string>{original[0], original[2], original[3]}));
  EXPECT_EQ(b.CurrNote(), c.Expected);
}

// The clicked row gives the page number, limited to the three pages left: row 2 leads to page 3,
// and row 3 would be page 4 but also ends at 3. Without a click page 1 is shown.
INSTANTIATE_TEST_SUITE_P(Cases, NoteListAfter,
                         ::testing::Values(TAfterCase{"NoneClicked", -1, false, 1},
                                           TAfterCase{"TheDeletedPageClicked", 1, false, 2},
                                           TAfterCase{"ThirdClicked", 2, false, 3},
                                           TAfterCase{"FirstClicked", 0, false, 1},
                                           TAfterCase{"ClickedPastTheEnd", 3, false, 3},
                                           TAfterCase{"DoubleClick", 3, true, 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(NoteList, ADoubleClickShowsThatPage) {
  TfrmCanvas& b = BoardWithPages(3, 1);
  WithList([&](TfrmNoteList& list) {
    DoubleClickItem(list, 2);
  });
  EXPECT_EQ(b.CurrNote(), 3);
  EXPECT_EQ(StrokesShown(), std::vector<int>{2});
}

// ---------------------------------------------------------------- reordering

TEST_F(NoteList, DroppingPageFourOnPageOneMakesItTheFirst) {
  TfrmCanvas& b = BoardWithPages(4, 1);
  TDialogScript::AnswerMessageBox(IDYES);
  WithList([&](TfrmNoteList& list) {
    DragItem(list, 3, Centre(list, 0));
    // The captions look unchanged although the pages moved, because they number the positions. The
    // real order is checked in NoteFileList below.
    EXPECT_EQ(Captions(list), (std::vector<QString>{"Note1", "Note2", "Note3", "Note4"}));
    // The selection mark follows the moved page to its new row.
    EXPECT_EQ(list.lv1->currentRow(), 0);
  });
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Do you want to change the order of notes?"}));
  // The dropped page takes the target's place, and the pages from there on move back by one.
  EXPECT_EQ(NoteFileList, (std::vector<std::u16string>{original[3], original[0], original[1], original[2]}));
  EXPECT_EQ(CacheNoteList,
            (std::vector<std::u16string>{originalCache[3], originalCache[0], originalCache[1], originalCache[2]}));
  EXPECT_TRUE(ProjectState.Modified);
  // The board keeps its page number, which is now the moved page.
  EXPECT_EQ(b.CurrNote(), 1);
  EXPECT_EQ(StrokesShown(), std::vector<int>{3});
}

// A drag that must leave the order alone. Where no question is expected the queued answer is still
// yes, so a question asked by mistake would reorder the pages and show up.
struct TNoDropCase {
  const char* Name;
  bool Recording;
  bool OnItself;
  int Answer;
  std::size_t Questions;
};

class NoteListNoDrop : public NoteList, public ::testing::WithParamInterface<TNoDropCase> {};

TEST_P(NoteListNoDrop, TheOrderStays) {
  const TNoDropCase& c = GetParam();
  TfrmCanvas& b = BoardWithPages(3, 1);
  // The state is set before the list opens, which then hides its delete button.
  if (c.Recording) b.StoreRecState(TRecState::rcRecording);
  TDialogScript::AnswerMessageBox(c.Answer);
  WithList([&](TfrmNoteList& list) {
    EXPECT_EQ(list.btnDel->isVisible(), !c.Recording);
    // A shift of (5,5) makes the drag move at all while staying on the same item.
    const QPoint target = c.OnItself ? Centre(list, 2) + QPoint(5, 5) : Centre(list, 0);
    DragItem(list, 2, target);
    EXPECT_EQ(list.lv1->count(), 3);
  });
  if (c.Recording) b.StoreRecState(TRecState::rcNone);
  EXPECT_EQ(TDialogScript::Shown().size(), c.Questions);
  EXPECT_EQ(NoteFileList, original);
  EXPECT_EQ(CacheNoteList, originalCache);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoteListNoDrop,
                         ::testing::Values(TNoDropCase{"AnsweredNo", false, false, IDNO, 1},
                                           TNoDropCase{"OnItself", false, true, IDYES, 0},
                                           TNoDropCase{"WhileRecording", true, false, IDYES, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(NoteList, HoldingADraggedPageAtTheTopScrollsTheListUp) {
  // Seven pages are meant to overflow the list; the assertion on the scroll bar confirms that
  // there is something to scroll.
  BoardWithPages(7, 1);
  WithList([&](TfrmNoteList& list) {
    QScrollBar* bar = list.lv1->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Scrolled to the end first, so that there is room to scroll up.
    list.lv1->scrollToItem(list.lv1->item(6));
    const int bottom = bar->value();
    ASSERT_GT(bottom, 0);
    QWidget* vp = list.lv1->viewport();
    const QPoint start = Centre(list, 6);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, start);
    // A first move of 20 pixels begins the drag before the pointer is taken to the top edge.
    QTest::mouseMove(vp, start + QPoint(0, -20));
    QTest::mouseMove(vp, QPoint(start.x(), 2));
    EXPECT_LT(bar->value(), bottom);
    const int once = bar->value();
    // Each further move near the top edge scrolls another step. The position differs by one pixel
    // so that it is a real move.
    QTest::mouseMove(vp, QPoint(start.x(), 1));
    EXPECT_LT(bar->value(), once);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(start.x(), 1));
  });
}

// ---------------------------------------------------------------- saved

TEST_F(NoteList, ASavedAndReopenedProjectKeepsTheOrderAndNoStrokesOfDeletedPages) {
  TfrmCanvas& b = BoardWithPages(4, 1);
  TDialogScript::AnswerMessageBox(IDYES);  // delete page 2
  TDialogScript::AnswerMessageBox(IDYES);  // move the last page first
  WithList([&](TfrmNoteList& list) {
    ClickItem(list, 1);
    QTest::mouseClick(list.btnDel, Qt::LeftButton);
    // Three rows are left after the deletion, so row 2 is the former page four.
    DragItem(list, 2, Centre(list, 0));
  });
  const std::vector<std::u16string> expected{strokePages[3], strokePages[0], strokePages[2]};
  ASSERT_EQ(PageNames(), expected);

  const fs::path file = FreshDir("saved") / "lesson.vlp";
  ASSERT_TRUE(b.SaveDoc(file.u16string(), 0));
  // PrepareNew replaces the open document first, so what is compared afterwards has to come from
  // the file.
  b.PrepareNew(u"");
  b.OpenDoc(file.u16string());
  ASSERT_EQ(PageNames(), expected);
  EXPECT_EQ(LiveEventsOn(strokePages[1]), 0);
  // By new position: the former page four comes first, then page one, then page three. Page two is
  // gone.
  const std::vector<std::vector<int>> strokesOf{{3}, {0}, {2}};
  for (int page = 1; page <= 3; ++page) {
    // The page being left is cached before the number changes, in the same order as in
    // BoardWithPages.
    MemBmpToCache(b, b.CurrNote());
    SetCurrNote(b, page);
    LoadCurrNote(b, false);
    EXPECT_EQ(StrokesShown(), strokesOf[page - 1]) << page;
  }
}

}  // namespace
}  // namespace veltra::test
