// A board to erase on: the bar at the bottom, the eraser picked as a user
// picks it (from the eraser strip, or with the eraser button), strokes,
// figures and pictures drawn on the page, and looks at the page afterwards.
#pragma once

#include <QTest>
#include <filesystem>
#include <memory>

#include "board/input/InputFixture.h"
#include "board/uMenu.h"
#include "platform/Dialogs.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"

namespace veltra::test {

namespace fs = std::filesystem;

class EraserTest : public InputTest {
 protected:
  void TearDown() override {
    InputTest::TearDown();
    CurrMediaPos = 0;
  }

  // The board with the pen of width 6 and the tool bar at the bottom.
  TfrmCanvas& StartErasing() {
    TfrmCanvas& b = StartBoard(TEventKind::ekFree, 6);
    b.SetToolPosition(TToolPosition::fpBottom);
    return b;
  }

  // A click on a board button as the mouse makes it.
  static void ClickButton(QWidget* w) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    }
  }
  // The eraser strip's button of the kind (1 erase all, 2 object eraser,
  // 3 area eraser), opened with the arrow beside the eraser button.
  void PickFromStrip(int kind) {
    ClickButton(ToolButton(*board, "btnEraserUp"));
    ASSERT_TRUE(strip->isVisible());
    ASSERT_EQ(strip->MenuKind(), 4);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(strip));
    TPngImageButton* button = nullptr;
    for (TPngImageButton* b : strip->Btns)
      if (b && b->Tag == kind) button = b;
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 18));
  }
  // The free eraser of 10, 20 or 30 pixels: the eraser button, holding that
  // eraser's kind, clicked.
  void PickFreeEraser(int size) {
    ToolButton(*board, "btnEraser")->Tag = 3 + size / 10;
    ClickButton(ToolButton(*board, "btnEraser"));
    ASSERT_EQ(board->EventKind(), TEventKind::ekFreeEraser);
    ASSERT_EQ(board->FreeEraserSize, size);
  }

  // A pen stroke drawn with the mouse; its master.
  TEventMaster& PenStroke(QPoint from, QPoint to, int width = 6) {
    board->SetEventKind(TEventKind::ekFree);
    CurrPenWidth = width;
    Drag(Line(from, to, 20));
    return *MasterLists[0].back();
  }
  // A figure (line, rectangle, ellipse, ...) dragged with the mouse; its master.
  TEventMaster& Figure(TEventKind kind, QPoint from, QPoint to, int width = 6) {
    board->SetEventKind(kind);
    CurrPenWidth = width;
    Drag(Line(from, to, 4));
    return *MasterLists[0].back();
  }
  // A blue picture object over the rectangle, drawn on the page.
  TEventMaster& Picture(QRect r) {
    QImage image(r.size(), QImage::Format_RGB32);
    image.fill(Qt::blue);
    const std::u16string name = u"img_" + QString::number(StrDataList.size()).toStdU16String() + u".png";
    EXPECT_TRUE(image.save(QString::fromStdU16String(WorkArea + name)));
    StrDataList.push_back(name);
    auto EM = std::make_unique<TEventMaster>();
    EM->Kind = TEventKind::ekImage;
    EM->EventID = static_cast<uint16_t>(MasterLists[0].size());
    EM->NoteName = PageName();
    EM->StrData = static_cast<uint16_t>(StrDataList.size() - 1);
    EM->MediaPos = static_cast<float>(CurrMediaPos);
    auto D = std::make_unique<TEventDetail>();
    D->EventID = EM->EventID;
    D->OriginRF = D->BoundRF =
        TMyRect{r.x(), r.y(), static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height())};
    D->osP = D->msP = TMyPoint{r.x(), r.y()};
    D->oeP = D->meP = TMyPoint{r.right() + 1, r.bottom() + 1};
    D->NoteWidth = static_cast<uint16_t>(PageBitmap(*board)->Width());
    D->NoteHeight = static_cast<uint16_t>(PageBitmap(*board)->Height());
    D->Transparent = 255;
    MasterLists[0].push_back(std::move(EM));
    DetailLists[0].push_back(std::move(D));
    board->UpdateCanvas(true, true);
    return *MasterLists[0].back();
  }

  static bool Deleted(const TEventMaster& M) { return FindEventDetail(&M)->Deleted; }
  static bool IsBlue(platform::TColor32 c) { return Channel(c, 0) > 200 && Channel(c, 16) < 60; }
  // No ink of the strokes is left anywhere in the square of 2r + 1 around (x, y).
  bool PaperAround(int x, int y, int r) const {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx)
        if (!IsPaper(Page(x + dx, y + dy))) return false;
    return true;
  }

  TfrmMenu*& strip = frmMenu;  // the tool bar's strip, made beside the board
};

}  // namespace veltra::test
