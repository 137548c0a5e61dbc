// What the board's tests here share, on top of the export tests' board
// program (clicks, menus, modal windows, the script's message boxes): a
// board started on the settings as they are (no position written for it),
// closed and started again on the same settings as a teacher restarts it,
// the menus of the floating disc and of the docked bar, and the settings
// dialog opened from either.
#pragma once

#include <QTabBar>
#include <QTabWidget>

#include "board/config/uConfig.h"
#include "board/uFloatMain.h"
#include "export/window/ExportBoard.h"
#include "support/BoardParts.h"

namespace veltra::test {

// A click on the tab of a page of the settings dialog.
inline void ClickTab(TfrmConfig& d, QWidget* page) {
  QTabBar* bar = d.pc->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(d.pc->indexOf(page)).center());
  ASSERT_EQ(d.pc->currentWidget(), page);
}

class BoardPolishTest : public ExportBoardTest {
 protected:
  // The board program on the settings folder as it stands.
  TfrmCanvas& Launch() {
    app =
        std::make_unique<TBoardWindows>(std::vector<std::u16string>{}, TCanvasEnvironment{settings, program});
    TfrmCanvas& b = app->Board();
    b.show();
    EXPECT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 30000));
    return b;
  }

  // Quits as a teacher does (the lesson is not kept), so that the settings
  // are written.
  void Quit() {
    if (ProjectState.Modified) platform::TDialogScript::AnswerMessageBox(platform::IDNO);
    ASSERT_TRUE(app->Board().close());
    app.reset();
    ResetGlobals();
  }

  std::u16string Ini(std::u16string_view section, std::u16string_view key) {
    platform::TIniFile ini(settings / "Config.ini");
    return ini.ReadString(section, key, u"<missing>");
  }

  // Opens the menu a teacher reaches the commands from: the floating disc's
  // (right button) or the docked bar's (its logo).
  static QMenu* OpenMenu(TfrmCanvas& b) {
    if (b.ToolPosition() == TToolPosition::fpFloating) {
      TfrmFloatMain& fm = *FloatMainOf(b);
      EXPECT_TRUE(WaitUntil([&] { return Exposed(&fm); }, 20000));
      QTest::mouseClick(fm.windowHandle(), Qt::RightButton, {}, QPoint(80, 80));
      EXPECT_TRUE(WaitUntil([&] { return Exposed(fm.mnuMenu); }, 20000)) << "the disc's menu did not open";
      return fm.mnuMenu;
    }
    QLabel* logo = b.ToolPosition() == TToolPosition::fpLeft || b.ToolPosition() == TToolPosition::fpRight
                       ? BarLogo(b, "img2")
                       : BarLogo(b, "img1");
    Click(logo);
    EXPECT_TRUE(WaitUntil([&] { return Exposed(MainMenu(b)); }, 20000)) << "the board's menu did not open";
    return MainMenu(b);
  }

  // Configuration from the menu in use; the step runs on the shown dialog.
  void OpenSettings(TfrmCanvas& b, const std::function<void(TfrmConfig&)>& step) {
    bool ran = false;
    platform::TDialogScript::StepOnDialog([&ran, step](QDialog& dialog) {
      auto* d = dynamic_cast<TfrmConfig*>(&dialog);
      ASSERT_NE(d, nullptr);
      ASSERT_TRUE(WaitUntil([&] { return Exposed(d); }));
      ran = true;
      step(*d);
    });
    QMenu* menu = OpenMenu(b);
    ClickMenuItem(menu, b.ToolPosition() == TToolPosition::fpFloating ? FloatMainOf(b)->mnuConfig
                                                                      : MenuItem(b, "mnuConfig"));
    EXPECT_TRUE(ran) << "the settings dialog did not open";
  }
};

}  // namespace veltra::test
