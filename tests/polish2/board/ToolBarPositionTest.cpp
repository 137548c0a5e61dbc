// The tool-bar position a teacher chooses in the settings dialog, with the
// box that keeps the last position at exit unticked (the radio buttons are
// offered only then), is where the bar stands after a restart, and stays
// the start position when the bar is moved about later or the settings are
// taken for something else; with the box ticked the bar comes back where it
// was left.
#include <QCheckBox>
#include <QRadioButton>

#include "BoardPolish.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

class ToolBarPosition : public BoardPolishTest {
 protected:
  // The bar docked along the bottom edge of the board, the disc put away.
  static void ExpectAtTheBottom(TfrmCanvas& b) {
    EXPECT_EQ(b.ToolPosition(), TToolPosition::fpBottom);
    ASSERT_TRUE(FormWidget(b, "pnlHorizontal")->isVisible()) << "the docked bar is not shown";
    EXPECT_EQ(FormWidget(b, "pnlHorizontal")->geometry().bottom(), b.height() - 1)
        << "the bar is not at the bottom edge";
    EXPECT_FALSE(FloatMainOf(b)->isVisible()) << "the floating disc is still shown";
  }

  // The position submenu of the docked bar's menu.
  static void MoveBarTo(TfrmCanvas& b, QAction* position) {
    QMenu* menu = OpenMenu(b);
    ClickMenuItem(menu, MenuItem(b, "mnuPosition"));
    ClickMenuItem(MenuItem(b, "mnuPosition")->menu(), position);
  }
};

TEST_F(ToolBarPosition, BottomChosenInTheSettingsIsWhereTheBarStartsFromThenOn) {
  {
    TfrmCanvas& b = Launch();
    ASSERT_EQ(b.ToolPosition(), TToolPosition::fpFloating) << "a fresh board floats its bar";
    OpenSettings(b, [](TfrmConfig& d) {
      ClickTab(d, d.tsOption);
      ASSERT_TRUE(d.chkToolPos->isChecked());
      EXPECT_FALSE(d.rbBottom->isEnabled()) << "the positions are offered only with the box unticked";
      Click(d.chkToolPos, QPoint(6, d.chkToolPos->height() / 2));
      ASSERT_FALSE(d.chkToolPos->isChecked());
      Click(d.rbBottom, QPoint(6, d.rbBottom->height() / 2));
      ASSERT_TRUE(d.rbBottom->isChecked());
      Click(d.btnOk);
    });
    ExpectAtTheBottom(b);
    Quit();
  }
  EXPECT_EQ(Ini(u"Option", u"RememberToolPos"), u"0");
  EXPECT_EQ(Ini(u"Option", u"ToolPos"), u"1");
  {
    TfrmCanvas& b = Launch();
    ExpectAtTheBottom(b);
    // Moved to the top for a while: not remembered, the choice stays; so it
    // does when the settings are opened and taken for something else.
    MoveBarTo(b, MenuItem(b, "mnuTop"));
    ASSERT_EQ(b.ToolPosition(), TToolPosition::fpTop);
    OpenSettings(b, [](TfrmConfig& d) {
      ClickTab(d, d.tsOption);
      EXPECT_TRUE(d.rbTop->isChecked());
      Click(d.chkConfirmEraser, QPoint(6, d.chkConfirmEraser->height() / 2));
      Click(d.btnOk);
    });
    Quit();
  }
  TfrmCanvas& b = Launch();
  ExpectAtTheBottom(b);
}

TEST_F(ToolBarPosition, WithTheBoxTickedTheBarComesBackWhereItWasLeft) {
  {
    TfrmCanvas& b = Launch();
    OpenSettings(b, [](TfrmConfig& d) {
      ClickTab(d, d.tsOption);
      Click(d.chkToolPos, QPoint(6, d.chkToolPos->height() / 2));
      Click(d.rbBottom, QPoint(6, d.rbBottom->height() / 2));
      // Ticked again: the position follows the bar.
      Click(d.chkToolPos, QPoint(6, d.chkToolPos->height() / 2));
      ASSERT_TRUE(d.chkToolPos->isChecked());
      Click(d.btnOk);
    });
    ExpectAtTheBottom(b);
    MoveBarTo(b, MenuItem(b, "mnuTop"));
    Quit();
  }
  EXPECT_EQ(Ini(u"Option", u"ToolPos"), u"2");
  TfrmCanvas& b = Launch();
  EXPECT_EQ(b.ToolPosition(), TToolPosition::fpTop);
}

}  // namespace
}  // namespace veltra::test
