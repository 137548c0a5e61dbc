// A board with the tool bar at the bottom, driven as a teacher drives it:
// pen strokes drawn with the mouse on the shown page, the select tool and
// the file menu picked with clicks, the selection's menu opened with a
// click on its "M" handle. Only the file dialogs are answered through the
// dialogs seam. What the teacher then sees is read from the page as shown.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "board/input/InputFixture.h"
#include "board/selection/Selection.h"
#include "board/selection/SelectionMath.h"
#include "platform/Archive.h"
#include "support/BoardParts.h"

namespace veltra::test {

class GroupsTest : public InputTest {
 protected:
  // A board with the red pen, width 4, and the tool bar at the bottom.
  TfrmCanvas& StartDrawing() {
    TfrmCanvas& b = StartBoard(TEventKind::ekFree);
    b.SetToolPosition(TToolPosition::fpBottom);
    return b;
  }

  // The board quits through its file menu; a new start on the same
  // settings follows, as a teacher would start the program again.
  TfrmCanvas& QuitAndStartAgain() {
    ChooseFromFileMenu(MenuItem(*board, "mnuClose"));
    EXPECT_TRUE(WaitUntil([&] { return !board->isVisible(); })) << "the board did not quit";
    board.reset();
    ResetGlobals();
    return StartDrawing();
  }

  // ---- the mouse on the shown page
  QWidget* Page() const { return PagePaintBox(*board); }
  void PenStroke(QPoint from, QPoint to) {
    QTest::mousePress(Page(), Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 8; ++i) QTest::mouseMove(Page(), from + (to - from) * i / 8);
    QTest::mouseRelease(Page(), Qt::LeftButton, Qt::NoModifier, to);
  }
  void ClickOnPage(QPoint p) { QTest::mouseClick(Page(), Qt::LeftButton, Qt::NoModifier, p); }
  // A drag on the page with the select tool: a rubber band from an empty
  // place, or a move when it starts on the selection.
  void DragOnPage(QPoint from, QPoint to) {
    QTest::mousePress(Page(), Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 6; ++i) QTest::mouseMove(Page(), from + (to - from) * i / 6);
    QTest::mouseRelease(Page(), Qt::LeftButton, Qt::NoModifier, to);
  }

  // ---- tools and menus
  void ClickButton(QWidget* button) {
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
  }
  void PickSelectTool() {
    ClickButton(ToolButton(*board, "btnSelect"));
    ASSERT_EQ(board->EventKind(), TEventKind::ekSelect);
  }
  // Clicks an item of a menu that is showing.
  static void ClickMenuItem(QMenu* menu, QAction* item) {
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); })) << "the menu did not open";
    ASSERT_TRUE(item->isVisible());
    ASSERT_TRUE(item->isEnabled()) << item->text().toStdString() << " is disabled";
    const QRect r = menu->actionGeometry(item);
    ASSERT_TRUE(r.isValid());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, r.center());
    QApplication::processEvents();
  }
  // The "M" handle of the selection's frame, where it is drawn.
  QPoint MenuHandle() const {
    const TGPRectF box =
        SelectionList.size() == 1 ? SelectionList.front()->Trackers[10] : board->Selection().Trackers[10];
    return QPoint(static_cast<int>(box.X + box.Width / 2), static_cast<int>(box.Y + box.Height / 2));
  }
  // A click on the "M" handle opens the selection's menu; the item is chosen.
  void ChooseFromSelectionMenu(QAction* item) {
    const QPoint handle = MenuHandle();
    QTest::mousePress(Page(), Qt::LeftButton, Qt::NoModifier, handle);
    ClickMenuItem(PopupMenu(*board), item);
    QTest::mouseRelease(Page(), Qt::LeftButton, Qt::NoModifier, handle);
  }
  // The logo at the left of the bar opens the file menu.
  void ChooseFromFileMenu(QAction* item) {
    ClickButton(BarLogo(*board, "img1"));
    ClickMenuItem(MainMenu(*board), item);
  }
  void SaveAs(const std::filesystem::path& file) {
    platform::TDialogScript::AnswerFileDialog(file.u16string());
    ChooseFromFileMenu(MenuItem(*board, "mnuSaveas"));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(file) && !ProjectState.Modified; }))
        << "the project was not saved";
  }
  void Open(const std::filesystem::path& file) {
    platform::TDialogScript::AnswerFileDialog(file.u16string());
    ChooseFromFileMenu(MenuItem(*board, "mnuOpen"));
    ASSERT_TRUE(WaitUntil([&] { return ProjectState.FileName == file.u16string(); }))
        << "the project did not open";
  }

  // ---- what the teacher sees on the page
  QImage Shown() const { return Page()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  static bool IsMenuCyan(QRgb c) { return qRed(c) < 60 && qGreen(c) > 200 && qBlue(c) > 200; }
  // Cyan of a menu handle within the box around p.
  static int CyanAround(const QImage& shown, QPoint p, int reach) {
    int n = 0;
    for (int y = p.y() - reach; y <= p.y() + reach; ++y)
      for (int x = p.x() - reach; x <= p.x() + reach; ++x)
        if (shown.rect().contains(x, y) && IsMenuCyan(shown.pixel(x, y))) ++n;
    return n;
  }
  // Where the "M" handle of one selected object stands, and of several
  // whose objects cover the box (page pixels), when nothing is turned.
  static QPoint SingleMenuPoint(const QRect& object) {
    const int frameTop = object.top() - sel::kFrameMargin;
    return QPoint((object.left() + object.right()) / 2 + sel::kMenuStep, frameTop - sel::kRotateRise);
  }
  static QPoint GroupMenuPoint(const QRect& objects) {
    return QPoint((2 * objects.left() + objects.width()) / 2 + sel::kGroupMenuStep,
                  objects.top() - sel::kGroupRise);
  }
  // The page box of a live object, as its detail holds it.
  QRect BoxOf(const TEventMaster& EM) const {
    const TEventDetail* D = FindEventDetail(&EM);
    EXPECT_NE(D, nullptr);
    if (!D) return {};
    const TGPRectF R = ScaleMyRect(PageBitmap(*board)->Width(), PageBitmap(*board)->Height(), D->BoundRF,
                                   D->NoteWidth, D->NoteHeight);
    return QRect(QPoint(static_cast<int>(R.X), static_cast<int>(R.Y)),
                 QPoint(static_cast<int>(R.X + R.Width), static_cast<int>(R.Y + R.Height)));
  }
  // The objects of slot 0 on the page, in the drawing order.
  static std::vector<TEventMaster*> Objects() {
    std::vector<TEventMaster*> out;
    for (const auto& EM : MasterLists[0])
      if (IsObjectKind(EM->Kind)) out.push_back(EM.get());
    return out;
  }
  static std::size_t Selected() { return SelectionList.size(); }

  std::filesystem::path Out(const std::string& name) { return FreshDir("projects") / name; }
};

}  // namespace veltra::test
