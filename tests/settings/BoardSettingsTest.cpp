// The settings command as a teacher uses it: Configuration opened from the
// floating disc's menu or the board's own menu with the pointer, pages
// clicked through, controls changed, OK or Cancel pressed, and then what the
// running board shows, what it draws with, and what Config.ini holds after
// a restart.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "board/canvas/PaintBox.h"
#include "board/uCanvas.h"
#include "board/uFloatColor.h"
#include "board/uFloatMain.h"
#include "board/uMainBlock.h"
#include "platform/IniFile.h"
#include "settings/SettingsFixture.h"
#include "shared/uEvent_43.h"
#include "shared/uProgress.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// The lowest byte of a TColor is red and the third is blue, the reverse of QRgb: 0x000000FF
// becomes QColor(255, 0, 0).
QColor ColorOf(TColor c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A check box or a radio button, clicked on its box: its layout may make it
// wider than its text, and a click beside the text toggles nothing.
void ClickBox(QWidget* w) {
  Click(w, QPoint(6, w->height() / 2));
}

// The tab is found by its page widget, so hidden tabs do not shift the choice. A failed ASSERT
// here ends this helper alone; the calling step goes on.
void ClickTab(TfrmConfig& d, QWidget* page) {
  QTabBar* bar = d.pc->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(d.pc->indexOf(page)).center());
  ASSERT_EQ(d.pc->currentWidget(), page);
}

// The pages a user can reach, in the order of their tabs.
std::vector<QWidget*> VisiblePages(TfrmConfig& d) {
  std::vector<QWidget*> pages;
  for (int i = 0; i < d.pc->count(); ++i)
    if (d.pc->isTabVisible(i)) pages.push_back(d.pc->widget(i));
  return pages;
}

// Each key click moves the control by one step: two Key_Down on a pen width of 10 leave 8.
void Keys(QWidget* w, Qt::Key key, int times) {
  w->setFocus();
  for (int i = 0; i < times; ++i) QTest::keyClick(w, key);
}

// Both folders are made once per test and handed to every board it starts, so a second StartBoard
// reads the Config.ini the first one left.
class BoardSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    platform::TDialogScript::Begin();
    settings = FreshDir("settings");
    program = FreshDir("program");
    // The address names a socket in a folder just made, where no sound server listens.
    noServer = std::make_unique<TPulseServerVariable>("unix:" + (FreshDir("no-pulse") / "native").string());
  }
  // The windows go first, while the dialog script and the server variable they ran under still
  // stand; the globals are reset once no board is left to use them.
  void TearDown() override {
    app.reset();
    platform::TDialogScript::End();
    noServer.reset();
    ResetGlobals();
  }

  TfrmCanvas& StartBoard() {
    // Without this the new board would be built before the assignment destroyed the old one, and
    // two would share the globals for a moment.
    app.reset();
    app =
        std::make_unique<TBoardWindows>(std::vector<std::u16string>{}, TCanvasEnvironment{settings, program});
    TfrmCanvas& b = app->Board();
    b.show();
    EXPECT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 30000));
    return b;
  }
  // The answer is queued before close(), which may ask about the changed lesson. Resetting the
  // globals makes the next board take its settings from the file and not from memory. The caller's
  // reference to the board is dead afterwards.
  void Quit(TfrmCanvas& b) {
    // The lesson is not kept.
    if (ProjectState.Modified) platform::TDialogScript::AnswerMessageBox(platform::IDNO);
    ASSERT_TRUE(b.close());
    app.reset();
    ResetGlobals();
  }

  // Configuration from the menu of the floating disc (right click) or of
  // the board's logo; the step runs on the dialog once it is up.
  void OpenSettings(TfrmCanvas& b, std::function<void(TfrmConfig&)> step) {
    // An ASSERT that fails inside the lambda leaves just the lambda, so this flag is what tells
    // the test that the step was reached. It is read right after the menu click, so the dialog has
    // to be opened and dealt with before that click returns.
    bool ran = false;
    platform::TDialogScript::StepOnDialog([&ran, step](QDialog& dialog) {
      auto* d = dynamic_cast<TfrmConfig*>(&dialog);
      ASSERT_NE(d, nullptr);
      ASSERT_TRUE(WaitUntil([&] { return Exposed(d); }));
      ran = true;
      // The step has to close the dialog itself, with OK or Cancel.
      step(*d);
    });
    if (b.ToolPosition() == TToolPosition::fpFloating) {
      TfrmFloatMain& fm = *FloatMainOf(b);
      ASSERT_TRUE(WaitUntil([&] { return Exposed(&fm); }));
      // Sent to the window and not to a widget, so Qt itself finds what lies under the point.
      QTest::mouseClick(fm.windowHandle(), Qt::RightButton, {}, QPoint(80, 80));
      ClickMenuItem(fm.mnuMenu, fm.mnuConfig);
    } else {
      ClickBoardMenu(b, MenuItem(b, "mnuConfig"));
    }
    EXPECT_TRUE(ran) << "the settings dialog did not open";
  }

  // Pending events are handled first, so that a repaint already asked for is in the picture
  // grabbed. The point is in the paint box's own coordinates.
  QRgb CanvasPixel(TfrmCanvas& b, QPoint at) {
    QApplication::processEvents();
    return PagePaintBox(b)->grab().toImage().pixel(at);
  }

  // The file is opened anew at each call, and the default tells a key that was not written from
  // one written empty.
  std::u16string Ini(std::u16string_view section, std::u16string_view key) {
    platform::TIniFile ini(settings / "Config.ini");
    return ini.ReadString(section, key, u"<missing>");
  }

  std::filesystem::path settings, program;
  std::unique_ptr<TBoardWindows> app;
  std::unique_ptr<TPulseServerVariable> noServer;
};

TEST_F(BoardSettings, APageColourAndAPenWidthChosenInTheDialogAreUsedAtOnceAndAfterARestart) {
  // Clear of the stroke drawn below from (300, 200) to (600, 250), so it shows the bare page.
  const QPoint blank(700, 500);
  {
    TfrmCanvas& b = StartBoard();
    ASSERT_EQ(b.ToolPosition(), TToolPosition::fpFloating);
    EXPECT_EQ(QColor(CanvasPixel(b, blank)), ColorOf(NoteColors[kDefaultNoteColor]));
    OpenSettings(b, [](TfrmConfig& d) {
      for (QWidget* page : VisiblePages(d)) ClickTab(d, page);
      ClickTab(d, d.tsNote);
      Keys(d.cbNoteColor, Qt::Key_Up, 1);  // from the blackboard colour to White
      ClickTab(d, d.tsPen);
      // The spin boxes count from 0 and the settings from 1: index 3 is FPenWidth4.
      Keys(d.udFPenWidth[3], Qt::Key_Down, 2);  // the thick pen from 10 to 8
      Click(d.btnOk);
    });
    EXPECT_EQ(AppInfo.NoteColor, 15);
    EXPECT_EQ(AppInfo.FPenWidth4, 8);
    EXPECT_TRUE(WaitUntil([&] { return QColor(CanvasPixel(b, blank)) == QColor(Qt::white); }))
        << "the page is shown in its new colour";

    Click(FloatMainOf(b)->btnColor);
    ASSERT_TRUE(WaitUntil([&] { return Exposed(FloatColorOf(b).get()); }));
    Click(FloatColorOf(b)->WidthBtns[3]);
    EXPECT_EQ(CurrPenWidth, 8);
    QWidget* pb = PagePaintBox(b);
    QTest::mousePress(pb, Qt::LeftButton, {}, {300, 200});
    for (int i = 1; i <= 10; ++i) QTest::mouseMove(pb, QPoint(300 + 30 * i, 200 + 5 * i));
    QTest::mouseRelease(pb, Qt::LeftButton, {}, {600, 250});
    // Counted because the width check inside the loop would pass unnoticed if no stroke had been
    // recorded.
    int strokes = 0;
    for (const auto& m : MasterLists[0])
      if (m->Kind == TEventKind::ekFree)
        if (const TEventDetail* detail = FindEventDetail(m.get())) {
          ++strokes;
          EXPECT_EQ(detail->PenWidth, 8);
        }
    EXPECT_EQ(strokes, 1);
    Quit(b);
  }
  EXPECT_EQ(Ini(u"Note", u"Color"), u"15");
  EXPECT_EQ(Ini(u"Pen", u"FPenWidth4"), u"8");
  TfrmCanvas& b = StartBoard();
  EXPECT_EQ(AppInfo.NoteColor, 15);
  EXPECT_TRUE(WaitUntil([&] { return QColor(CanvasPixel(b, blank)) == QColor(Qt::white); }, 5000))
      << QColor(CanvasPixel(b, blank)).name().toStdString() << " mem "
      << QColor(PageBitmap(b)->Image().pixel(blank)).name().toStdString();
}

class PageCacheAfterSettings : public BoardSettings {
 protected:
  // A board docked at the bottom with `pages` pages whose cache images are
  // all made, and a mark in the cache folder that goes when it is redrawn.
  TfrmCanvas& BoardWithPages(int pages) {
    TfrmCanvas& b = StartBoard();
    // Docked, the board has its tool bar for btnPaper, and OpenSettings takes the way through the
    // logo's menu. The loop below ends only if each click adds to NoteFileList.
    b.SetToolPosition(TToolPosition::fpBottom);
    while (static_cast<int>(NoteFileList.size()) < pages) Click(ToolButton(b, "btnPaper"));
    MakeCacheImages(b);
    // Written after the images are made, so that making them cannot remove it.
    mark = fs::path(CacheArea) / "kept.mark";
    WriteFile(mark, "x");
    return b;
  }
  bool CacheKept() const { return fs::exists(mark); }

  fs::path mark;
};

TEST_F(PageCacheAfterSettings, AWidthChangeKeepsThePageImagesAndCancelChangesNothing) {
  TfrmCanvas& b = BoardWithPages(3);
  const TInfo before = AppInfo;
  OpenSettings(b, [](TfrmConfig& d) {
    ClickTab(d, d.tsNote);
    Keys(d.cbNoteColor, Qt::Key_Up, 3);
    ClickTab(d, d.tsOption);
    ClickBox(d.chkConfirmEraser);
    Click(d.btnCancel);
  });
  EXPECT_EQ(AppInfo.NoteColor, before.NoteColor);
  EXPECT_EQ(AppInfo.ConfirmAllEraser, before.ConfirmAllEraser);
  EXPECT_TRUE(CacheKept());

  OpenSettings(b, [](TfrmConfig& d) {
    ClickTab(d, d.tsPen);
    // One step up, from 1 to 2.
    Keys(d.udFPenWidth[0], Qt::Key_Up, 1);
    Click(d.btnOk);
  });
  EXPECT_EQ(AppInfo.FPenWidth1, 2);
  EXPECT_TRUE(CacheKept()) << "a pen width redraws no page";
}

TEST_F(PageCacheAfterSettings, ALogoRedrawsEveryPageUnderAProgressWindowBeyondFivePages) {
  const fs::path logo = FreshDir("pictures") / "logo.png";
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(QColor(255, 0, 255));
  ASSERT_TRUE(picture.save(QString::fromStdString(logo.string())));
  TfrmCanvas& b = BoardWithPages(7);
  // Ink on the page shown stays through the redraw.
  CurrPenWidth = 10;
  QTest::mousePress(PagePaintBox(b), Qt::LeftButton, {}, {400, 300});
  for (int i = 1; i <= 10; ++i) QTest::mouseMove(PagePaintBox(b), QPoint(400 + 30 * i, 300));
  QTest::mouseRelease(PagePaintBox(b), Qt::LeftButton, {}, {700, 300});
  const QPoint ink(550, 300);
  ASSERT_EQ(QColor(CanvasPixel(b, ink)), ColorOf(PenColors[kDefaultPenColor]));

  // The progress window may be gone again when OpenSettings returns, so a timer looks for it every
  // 5 ms while events are handled during the redraw.
  bool progressSeen = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (dynamic_cast<TfrmProgress*>(w) && w->isVisible()) progressSeen = true;
  });
  watch.start(5);
  OpenSettings(b, [&](TfrmConfig& d) {
    ClickTab(d, d.tsNote);
    Click(d.edtLogoFile);
    // Typed at the cursor, so the field has to start empty for LogoFile to equal the path.
    QTest::keyClicks(d.edtLogoFile, QString::fromStdString(logo.string()));
    // Button 0 is stored as LogoPos 1.
    Click(d.btnLogoPos[0]);  // top left
    Click(d.btnOk);
  });
  watch.stop();
  EXPECT_EQ(AppInfo.LogoFile, logo.u16string());
  EXPECT_EQ(AppInfo.LogoPos, 1);
  EXPECT_FALSE(CacheKept()) << "the page images were redrawn";
  EXPECT_TRUE(progressSeen);
  EXPECT_EQ(QColor(CanvasPixel(b, ink)), ColorOf(PenColors[kDefaultPenColor])) << "the ink is still there";
  ASSERT_EQ(CacheNoteList.size(), 7u);
  // The images are read back from disk for all seven pages, not just the one shown. Magenta
  // appears in neither page nor ink, so one such pixel in the top left 200 by 200 proves the logo.
  for (int page = 1; page <= 7; ++page) {
    QImage cached(QString::fromStdU16String(CacheImageFile(b, page).u16string()));
    ASSERT_FALSE(cached.isNull()) << page;
    bool logoThere = false;
    for (int y = 0; y < 200 && !logoThere; ++y)
      for (int x = 0; x < 200 && !logoThere; ++x)
        logoThere = QColor(cached.pixel(x, y)) == QColor(255, 0, 255);
    EXPECT_TRUE(logoThere) << "page " << page << " has the logo at its top left";
  }
}

TEST_F(BoardSettings, AToolBarPositionChosenMovesTheBarAtOnceAlsoWithTheRememberBoxTicked) {
  {
    TfrmCanvas& b = StartBoard();
    OpenSettings(b, [](TfrmConfig& d) {
      ClickTab(d, d.tsOption);
      EXPECT_TRUE(d.chkToolPos->isChecked());
      EXPECT_FALSE(d.rbBottom->isEnabled());
      // While the box is ticked the position buttons are disabled, so it is unticked, the position
      // chosen, and the box ticked again. The choice has to count although its button is disabled
      // when OK is pressed.
      ClickBox(d.chkToolPos);
      ClickBox(d.rbLeft);
      ClickBox(d.chkToolPos);
      EXPECT_FALSE(d.rbLeft->isEnabled());
      Click(d.btnOk);
    });
    EXPECT_EQ(b.ToolPosition(), TToolPosition::fpLeft);
    // Now from the board's own menu under its logo.
    OpenSettings(b, [](TfrmConfig& d) {
      ClickTab(d, d.tsOption);
      EXPECT_TRUE(d.rbLeft->isChecked());
      Click(d.btnCancel);
    });
    Quit(b);
  }
  // Left is stored as 3, and the board started next has to dock there from this value.
  EXPECT_EQ(Ini(u"Option", u"ToolPos"), u"3");
  TfrmCanvas& b = StartBoard();
  EXPECT_EQ(b.ToolPosition(), TToolPosition::fpLeft);
}

}  // namespace
}  // namespace veltra::test
