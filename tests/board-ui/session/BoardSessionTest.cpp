// A teacher's first lesson on a fresh install, on a real X server: pick red
// and the widest pen, draw, add a page, draw on it, save the project under a
// new name, quit, start again and open it, all with pointer clicks on the
// board's own windows: the floating tool menu and its rings, or the docked
// tool bar with its strips, and the board's menus. Only the file dialogs are
// answered through the dialogs seam.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>
#include <memory>

#include "board/canvas/PaintBox.h"
#include "board/uCanvas.h"
#include "board/uFloatColor.h"
#include "board/uFloatMain.h"
#include "board/uFloatNote.h"
#include "board/uMainBlock.h"
#include "board/uMenu.h"
#include "platform/Dialogs.h"
#include "shared/uEvent_43.h"
#include "shared/uTypes.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"
#include "support/WindowDriving.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

// Counts from 0 in PenColors and in the ring's ColorBtns. The strip numbers its buttons from 1, so
// red is number 10 there.
constexpr int kRedIndex = 9;
constexpr int kWidest = 10;

// The inner item can be clicked only once its submenu is open, so the parent entry is clicked
// first. A failed ASSERT leaves just this helper, not the test that called it.
void ClickSubMenuItem(QMenu* menu, QAction* subMenu, QAction* item) {
  ASSERT_NE(subMenu->menu(), nullptr);
  ClickMenuItem(menu, subMenu);
  ClickMenuItem(subMenu->menu(), item);
}

// The strip's button with that number (Tag).
TPngImageButton* StripButton(int number) {
  // Btns may hold null entries. Callers check the result for null before they click it.
  for (TPngImageButton* b : frmMenu->Btns)
    if (b && b->Tag == number) return b;
  return nullptr;
}

void DrawStroke(TfrmCanvas& board, QPoint from, QPoint to) {
  QWidget* pb = PagePaintBox(board);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(pb->window()); }));
  QTest::mousePress(pb, Qt::LeftButton, Qt::NoModifier, from);
  // Ten even steps, multiplied before dividing so that the last lands exactly on the end point:
  // from (300,200) to (600,260) the first move goes to (330,206).
  for (int i = 1; i <= 10; ++i) QTest::mouseMove(pb, from + (to - from) * i / 10);
  QTest::mouseRelease(pb, Qt::LeftButton, Qt::NoModifier, to);
  QApplication::processEvents();
}

// The free-pen strokes stored for each page, as (page name, colour, width).
struct TStroke {
  std::u16string Page;
  TColor Color;
  int Width;
  bool operator==(const TStroke&) const = default;
};

std::vector<TStroke> StoredStrokes() {
  std::vector<TStroke> strokes;
  for (const auto& m : MasterLists[0]) {
    // Other kinds of event, and events without a detail record, are left out, so the size of the
    // result is the number of pen strokes.
    if (m->Kind != TEventKind::ekFree) continue;
    const TEventDetail* d = FindEventDetail(m.get());
    if (!d) continue;
    strokes.push_back({m->NoteName, d->PenColor, d->PenWidth});
  }
  return strokes;
}

// The order matters: the value cast to int becomes the index in the test name given to
// RunOnPrivateXServer, so it must match the order in INSTANTIATE_TEST_SUITE_P.
enum class TBar { Floating, Bottom, Left };

class BoardSession : public ::testing::TestWithParam<TBar> {
 protected:
  void SetUp() override {
    // Off the private X server the test body only passes its own name on and returns, so there is
    // nothing to set up here or to tear down.
    if (!OnPrivateXServer()) return;
    ResetGlobals();
    platform::TDialogScript::Begin();
    settings = FreshDir("settings");
    program = FreshDir("program");
    project = (FreshDir("projects") / "lesson.vlp").u16string();
  }
  void TearDown() override {
    if (!OnPrivateXServer()) return;
    // The board goes before the dialog script ends, so that its windows never outlive the script.
    app.reset();
    platform::TDialogScript::End();
  }

  TfrmCanvas& StartBoard() {
    // Destroys the old board before the new one is built. The assignment alone would construct the
    // second while the first still exists.
    app.reset();
    app = std::make_unique<TBoardWindows>(std::vector<std::u16string>{}, TCanvasEnvironment{settings, program});
    TfrmCanvas& b = app->Board();
    b.show();
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 20000));
    return b;
  }

  // The menu with the file commands: the floating menu's (long press or
  // right click on its disc) or the board's own (a click on the logo).
  QMenu* OpenFileMenu(TfrmCanvas& b) {
    if (b.ToolPosition() == TToolPosition::fpFloating) {
      QTest::mouseClick(FloatMainOf(b)->imgMain, Qt::RightButton, Qt::NoModifier,
                        FloatMainOf(b)->imgMain->rect().center());
      return FloatMainOf(b)->mnuMenu;
    }
    QLabel* logo = b.ToolPosition() == TToolPosition::fpLeft ? BarLogo(b, "img2") : BarLogo(b, "img1");
    QTest::mouseClick(logo, Qt::LeftButton, Qt::NoModifier, logo->rect().center());
    return MainMenu(b);
  }
  // The docked menu's action is looked up by object name, the floating menu's through a pointer to
  // member, so one call serves each position of the tool bar.
  QAction* Item(TfrmCanvas& b, const char* board, QAction* TfrmFloatMain::*floating) {
    return b.ToolPosition() == TToolPosition::fpFloating ? (*FloatMainOf(b)).*floating : MenuItem(b, board);
  }

  void PickRedAndTheWidestPen(TfrmCanvas& b) {
    if (b.ToolPosition() == TToolPosition::fpFloating) {
      Click(FloatMainOf(b)->btnColor);
      // The ring opens as a window of its own, and its buttons are clicked only once the X server
      // shows it.
      ASSERT_TRUE(WaitUntil([&] { return Exposed(FloatColorOf(b).get()); }));
      Click(FloatColorOf(b)->ColorBtns[kRedIndex]);
      // This button has to give the width kWidest; the test checks CurrPenWidth against it
      // afterwards.
      Click(FloatColorOf(b)->WidthBtns[3]);
      return;
    }
    const bool left = b.ToolPosition() == TToolPosition::fpLeft;
    Click(left ? ToolButton(b, "btnColorUpLR") : ToolButton(b, "btnColorUp"));
    ASSERT_NE(StripButton(kRedIndex + 1), nullptr);
    // The same strip, frmMenu, serves colours and widths, and both searches here are for number 10
    // (kRedIndex + 1 and kWidest). The width strip must therefore be opened between them, or the
    // second search would find the colour button again.
    Click(StripButton(kRedIndex + 1));
    Click(left ? ToolButton(b, "btnPenWidthUpLR") : ToolButton(b, "btnPenWidthUp"));
    ASSERT_NE(StripButton(kWidest), nullptr);
    Click(StripButton(kWidest));
  }

  void AddPage(TfrmCanvas& b) {
    if (b.ToolPosition() == TToolPosition::fpFloating) {
      // Floating, a page takes two clicks: the first opens the note ring, the second presses the
      // ring's own button. Docked, one click on the paper button is enough.
      Click(FloatMainOf(b)->btnNote);
      ASSERT_TRUE(WaitUntil([&] { return Exposed(FloatNoteOf(b).get()); }));
      Click(FloatNoteOf(b)->btnNote);
      return;
    }
    TPngImageButton* paper =
        b.ToolPosition() == TToolPosition::fpLeft ? ToolButton(b, "btnPaperLR") : ToolButton(b, "btnPaper");
    Click(paper);
  }

  std::unique_ptr<TBoardWindows> app;
  // Made once in SetUp and handed to each StartBoard, so the second start finds the settings that
  // the first one left.
  std::filesystem::path settings, program;
  std::u16string project;
};

TEST_P(BoardSession, DrawsTwoPagesSavesQuitsAndOpensThemAgain) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer(QStringLiteral("Bars/BoardSession.DrawsTwoPagesSavesQuitsAndOpensThemAgain/%1")
                            .arg(static_cast<int>(GetParam())),
                        {QSize(1280, 800), {}});
    return;
  }
  {
    // The block keeps this reference from being used after app.reset() destroys the board it
    // refers to.
    TfrmCanvas& b = StartBoard();
    ASSERT_EQ(b.ToolPosition(), TToolPosition::fpFloating) << "a fresh install starts with the floating menu";
    ASSERT_TRUE(WaitUntil([&] { return Exposed(FloatMainOf(b).get()); }));
    // Each variant starts floating, so the docked ones first move the tool bar through the
    // floating menu's position submenu.
    if (GetParam() != TBar::Floating) {
      QMenu* menu = OpenFileMenu(b);
      ClickSubMenuItem(menu, FloatMainOf(b)->mnuPosition,
                       GetParam() == TBar::Bottom ? FloatMainOf(b)->mnuBottom : FloatMainOf(b)->mnuLeft);
      ASSERT_EQ(b.ToolPosition(), GetParam() == TBar::Bottom ? TToolPosition::fpBottom : TToolPosition::fpLeft);
      EXPECT_FALSE(FloatMainOf(b)->isVisible());
    }

    PickRedAndTheWidestPen(b);
    EXPECT_EQ(b.PenColor(), PenColors[kRedIndex]);
    EXPECT_EQ(CurrPenWidth, kWidest);
    EXPECT_EQ(b.EventKind(), TEventKind::ekFree);
    DrawStroke(b, {300, 200}, {600, 260});
    if (GetParam() == TBar::Floating) {
      EXPECT_FALSE(FloatMainOf(b)->btnPrev->Enabled()) << "no page before the first";
      EXPECT_FALSE(FloatMainOf(b)->btnNext->Enabled()) << "no page after the last";
    }
    AddPage(b);
    ASSERT_EQ(b.CurrNote(), 2);
    if (GetParam() == TBar::Floating) {
      EXPECT_TRUE(FloatMainOf(b)->btnPrev->Enabled());
      EXPECT_FALSE(FloatMainOf(b)->btnNext->Enabled());
    }
    DrawStroke(b, {320, 400}, {700, 300});
    const std::vector<TStroke> drawn = StoredStrokes();
    ASSERT_EQ(drawn.size(), 2u);

    // The answer is queued before the click, since the dialog asks for it as soon as the command
    // runs.
    platform::TDialogScript::AnswerFileDialog(project);
    ClickMenuItem(OpenFileMenu(b), Item(b, "mnuSaveas", &TfrmFloatMain::mnuSaveas));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(project); }, 20000));
    EXPECT_FALSE(ProjectState.Modified);

    ClickMenuItem(OpenFileMenu(b), Item(b, "mnuClose", &TfrmFloatMain::mnuClose));
    ASSERT_TRUE(WaitUntil([&] { return !b.isVisible(); })) << "the board did not quit";
    EXPECT_TRUE(platform::TDialogScript::Shown().size() >= 1);
    app.reset();
  }
  // Without this the strokes of the first session could still be in the global lists, and finding
  // them later would prove nothing about the file. The check for no stored strokes below relies on
  // it.
  ResetGlobals();
  {
    TfrmCanvas& b = StartBoard();
    EXPECT_EQ(b.ToolPosition(), GetParam() == TBar::Floating ? TToolPosition::fpFloating
                                : GetParam() == TBar::Bottom  ? TToolPosition::fpBottom
                                                              : TToolPosition::fpLeft)
        << "the board starts where its tool bar stood";
    EXPECT_TRUE(StoredStrokes().empty());
    platform::TDialogScript::AnswerFileDialog(project);
    ClickMenuItem(OpenFileMenu(b), Item(b, "mnuOpen", &TfrmFloatMain::mnuOpen));
    ASSERT_TRUE(WaitUntil([&] { return NoteFileList.size() == 2; }, 20000));
    const std::vector<TStroke> opened = StoredStrokes();
    // Fatal on purpose: the next line indexes both elements.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0].Page, opened[1].Page) << "one stroke on each page";
    for (const TStroke& s : opened) {
      EXPECT_EQ(s.Color, PenColors[kRedIndex]);
      EXPECT_EQ(s.Width, kWidest);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bars, BoardSession, ::testing::Values(TBar::Floating, TBar::Bottom, TBar::Left));

}  // namespace
}  // namespace veltra::test

namespace veltra::test {
namespace {

// Runs xdotool on this display while the board keeps handling its events.
bool XDoTool(const QStringList& arguments) {
  QProcess tool;
  tool.start(QStandardPaths::findExecutable("xdotool"), arguments);
  if (!tool.waitForStarted()) return false;
  // Waits while handling events. A blocking waitForFinished would stop the board from reacting to
  // the pointer until xdotool had ended, and the drag would not be followed live.
  WaitUntil([&] { return tool.state() == QProcess::NotRunning; }, 20000);
  return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The parameter is the window manager to start on the private server; an empty string means none.
class DiscDrag : public ::testing::TestWithParam<const char*> {};

// A press on the disc that moves at once drags the floating window, with a
// window manager as without one, and the next start shows it where it was
// left.
TEST_P(DiscDrag, PressAndMoveCarriesTheFloatingWindow) {
  if (!OnPrivateXServer()) {
    // The suffix is the parameter's position in the Values list below: "openbox" is 0, the empty
    // string 1.
    RunOnPrivateXServer(QStringLiteral("Managers/DiscDrag.PressAndMoveCarriesTheFloatingWindow/%1")
                            .arg(QString::fromLatin1(GetParam()) == "openbox" ? 0 : 1),
                        {QSize(1280, 800), QString::fromLatin1(GetParam())});
    return;
  }
  if (QStandardPaths::findExecutable("xdotool").isEmpty()) VELTRA_MISSING("xdotool is not installed");
  ResetGlobals();
  platform::TDialogScript::Begin();
  const auto settings = FreshDir("settings"), program = FreshDir("program");
  {
    TBoardWindows app({}, TCanvasEnvironment{settings, program});
    TfrmCanvas& b = app.Board();
    b.show();
    ASSERT_TRUE(
        WaitUntil([&] { return Exposed(&b) && !b.FirstShow && Exposed(FloatMainOf(b).get()); }, 20000));
    const QPoint before = FloatMainOf(b)->pos();
    const QPoint disc = FloatMainOf(b)->imgMain->mapToGlobal(FloatMainOf(b)->imgMain->rect().center());
    const QPoint to(500, 400);
    QStringList steps{"mousemove", QString::number(disc.x()), QString::number(disc.y()), "mousedown", "1"};
    // Eight moves 0.1 s apart, the last exactly on the target. With the 0.3 s before the release
    // the script takes a little over a second, well within the 20 s that XDoTool waits.
    for (int i = 1; i <= 8; ++i) {
      const QPoint p = disc + (to - disc) * i / 8;
      steps << "sleep" << "0.1" << "mousemove" << QString::number(p.x()) << QString::number(p.y());
    }
    steps << "sleep" << "0.3" << "mouseup" << "1";
    ASSERT_TRUE(XDoTool(steps));
    // The window should shift by as much as the pointer did, whatever point of the disc was
    // pressed.
    const QPoint expected = before + (to - disc);
    // Horizontal and vertical error are added: 5 and 6 pixels off pass with 11, 6 and 6 do not.
    EXPECT_TRUE(WaitUntil([&] { return (FloatMainOf(b)->pos() - expected).manhattanLength() < 12; }, 5000))
        << "the window stands at " << FloatMainOf(b)->x() << "," << FloatMainOf(b)->y() << ", not near "
        << expected.x() << "," << expected.y();
    EXPECT_FALSE(FloatMainOf(b)->mnuMenu->isVisible()) << "a drag opens no menu";
    b.close();
  }
  // Copied before ResetGlobals, so that the second start is compared with what the first one
  // recorded and not with a value it loaded itself.
  const int storedX = AppInfo.FloatingX, storedY = AppInfo.FloatingY;
  ResetGlobals();
  {
    TBoardWindows app({}, TCanvasEnvironment{settings, program});
    TfrmCanvas& b = app.Board();
    b.show();
    ASSERT_TRUE(
        WaitUntil([&] { return Exposed(&b) && !b.FirstShow && Exposed(FloatMainOf(b).get()); }, 20000));
    // Compared exactly, unlike the drag above: the stored position has to come back without drift.
    EXPECT_EQ(FloatMainOf(b)->pos(), QPoint(storedX, storedY));
  }
  platform::TDialogScript::End();
}

INSTANTIATE_TEST_SUITE_P(Managers, DiscDrag, ::testing::Values("openbox", ""));

}  // namespace
}  // namespace veltra::test
