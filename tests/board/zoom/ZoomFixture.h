// A board ready to zoom: the bottom tool bar, its zoom strip, and the clicks
// a user makes on the zoom button, the strip's buttons and the page.
#pragma once

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "board/input/InputFixture.h"
#include "board/uMenu.h"
#include "board/uNavi.h"
#include "platform/Dialogs.h"
#include "shared/uMath.h"
#include "support/BoardParts.h"

namespace veltra::test {

class ZoomTest : public InputTest {
 public:
  void SetUp() override {
    InputTest::SetUp();
    DrawingFlags.fill(false);
  }

  TfrmCanvas& StartZoomBoard() {
    TfrmCanvas& b = StartBoard(TEventKind::ekFree);
    b.SetToolPosition(TToolPosition::fpBottom);
    baseW = PageBitmap(b)->Width();
    baseH = PageBitmap(b)->Height();
    return b;
  }

  // The zoom button of the bottom bar, pressed and released.
  void ClickZoomButton() {
    QTest::mouseClick(ToolButton(*board, "btnZoom"), Qt::LeftButton, {}, QPoint(10, 10));
  }
  // Opens the zoom strip with its arrow and clicks its button of the Tag
  // (1 in, 2 out, 3 rectangle, 4..7 100 % .. 400 %).
  void ClickStrip(int tag) {
    QTest::mouseClick(ToolButton(*board, "btnZoomUp"), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(strip->isVisible());
    TPngImageButton* button = nullptr;
    for (TPngImageButton* b : strip->Btns)
      if (b && b->Tag == tag) button = b;
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
  }

  static int CountOf(TEventKind kind) {
    int n = 0;
    for (const auto& m : MasterLists[0]) n += m->Kind == kind;
    return n;
  }
  static const TEventMaster* Last(TEventKind kind) {
    for (auto it = MasterLists[0].rbegin(); it != MasterLists[0].rend(); ++it)
      if ((*it)->Kind == kind) return it->get();
    return nullptr;
  }
  static int Shown(std::u16string_view text) {
    int n = 0;
    for (const platform::TShownDialog& d : platform::TDialogScript::Shown()) n += d.Text == text;
    return n;
  }

  QScrollBar* HBar() const { return PageScrollBox(*board)->horizontalScrollBar(); }
  QScrollBar* VBar() const { return PageScrollBox(*board)->verticalScrollBar(); }

  TfrmMenu*& strip = frmMenu;  // the tool bar's strip, made beside the board
  int baseW = 0, baseH = 0;
};

}  // namespace veltra::test
