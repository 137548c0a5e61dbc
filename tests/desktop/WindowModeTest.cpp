// The desktop mode's window mode on a real X server, over another program
// that stands for the desktop: the board steps aside for a window of which
// only the parked panels show and take the pointer; a click beside them
// reaches the program below; a panel slides in from its grip; the capture
// button makes a framed page of the screen after the current page; the
// region capture cuts a rectangle from the frozen screen and puts it on the
// page, whatever way it was dragged, and each answer of its question does
// what it says; back to the board, the board is as it was. In the
// intelligent mode a drag writes, a press held still or a pen that stays put
// clicks the program below without ink, taps that wrote nothing make a
// double click and an "=" none, and the eraser wipes the ink.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImageReader>
#include <QPointingDevice>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "DesktopStandIn.h"
#include "board/canvas/PageNames.h"
#include "board/desktop/DesktopMode.h"
#include "board/desktop/uCaptureSelection.h"
#include "board/desktop/uWinMode.h"
#include "board/uCanvas.h"
#include "board/uMainBlock.h"
#include "board/uMenu.h"
#include "board/undo/Undo.h"
#include "platform/Dialogs.h"
#include "shared/PngImageButton.h"
#include "shared/uTypes.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

constexpr QSize kScreen(1280, 800);
// Where a panel's parts lie on this screen: panels are 1080 high and
// centred, so their tops are 140 pixels above the screen.
constexpr int kPanelTop = (800 - 1080) / 2;

QPoint Centre(QWidget* w) {
  return w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2));
}

bool Near(QColor a, QColor b, int tolerance = 6) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// A board over the stand-in, in window mode by a click on its swap button.
class DesktopWindowMode : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPrivateXServer()) return;
    standIn = std::make_unique<TDesktopStandIn>();
    ASSERT_TRUE(standIn->Ready());
    ResetGlobals();
    board = std::make_unique<TfrmCanvas>(std::vector<std::u16string>{}, TCanvasEnvironment{FreshDir("settings"), FreshDir("program")});
    // The strips and the spotlight's windows the program makes beside the board.
    sideWindows = std::make_unique<TBoardSideWindows>();
    board->show();
    ASSERT_TRUE(WaitUntil([&] { return board->windowHandle() && board->windowHandle()->isExposed(); }, 20000));
    // The bar at the bottom, where the swap button is at hand.
    board->mnuBottomClick();
    platform::TDialogScript::Begin();
  }
  void TearDown() override {
    if (!OnPrivateXServer()) return;
    platform::TDialogScript::End();
    board.reset();
    sideWindows.reset();
    standIn.reset();
  }

  void EnterWindowMode() {
    ASSERT_TRUE(ToolButton(*board, "btnSwapMode")->isVisible() ||
                ToolButton(*board, "btnSwapModeLR")->isVisible());
    TPngImageButton* swap = ToolButton(*board, "btnSwapMode")->isVisible()
                                ? ToolButton(*board, "btnSwapMode")
                                : ToolButton(*board, "btnSwapModeLR");
    ASSERT_TRUE(swap->isEnabled());
    XClick(Centre(swap));
    ASSERT_TRUE(WaitUntil([&] { return frmWinMode && frmWinMode->isVisible() && !board->isVisible(); }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return frmWinMode->windowHandle()->isExposed(); }, 20000));
  }

  // The intelligent mode from the bar's strip of window modes.
  void EnterIntelligentMode() {
    ASSERT_TRUE(ToolButton(*board, "btnSwapModeUp")->isVisible());
    XClick(Centre(ToolButton(*board, "btnSwapModeUp")));
    ASSERT_TRUE(WaitUntil([&] { return frmMenu && frmMenu->isVisible(); }, 20000));
    TPngImageButton* intelligent = nullptr;
    for (TPngImageButton* b : frmMenu->Btns)
      if (b && b->Tag == 2) intelligent = b;
    ASSERT_TRUE(intelligent && intelligent->isEnabled());
    XClick(Centre(intelligent));
    ASSERT_TRUE(WaitUntil([&] { return frmWinMode && frmWinMode->isVisible() && !board->isVisible(); }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return frmWinMode->HookRunning() && frmWinMode->PointerHeld(); }, 20000));
    EXPECT_EQ(frmWinMode->Tag, 2);
  }

  // Presses the right panel's grip and waits until the panel is out.
  void SlideRightPanelIn() {
    XClick(QPoint(kScreen.width() - 7, kPanelTop + 600));
    ASSERT_TRUE(WaitUntil([&] { return frmWinMode->pnlToolR->x() == kScreen.width() - 84; }, 20000));
  }

  std::unique_ptr<TDesktopStandIn> standIn;
  std::unique_ptr<TfrmCanvas> board;
  std::unique_ptr<TBoardSideWindows> sideWindows;
};

// The region capture's and the intelligent mode's cases, each a suite of
// its own so that none runs long.
class DesktopRegionCapture : public DesktopWindowMode {};
class DesktopIntelligentMode : public DesktopWindowMode {};

TEST_F(DesktopWindowMode, OnlyTheParkedPanelsShowAndTheDesktopTakesTheClicksBesideThem) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("DesktopWindowMode.OnlyTheParkedPanelsShowAndTheDesktopTakesTheClicksBesideThem",
                        {kScreen, {}});
    return;
  }
  EnterWindowMode();
  TfrmWinMode& w = *frmWinMode;
  EXPECT_EQ(w.Tag, 1);
  EXPECT_EQ(w.geometry(), QRect(QPoint(0, 0), kScreen));
  EXPECT_EQ(w.pnlToolL->geometry(), QRect(-69, kPanelTop, 84, 1080));
  EXPECT_EQ(w.pnlToolR->geometry(), QRect(1265, kPanelTop, 84, 1080));
  EXPECT_EQ(w.btnCaptureR->y(), 545);
  EXPECT_EQ(w.btnSelCaptureR->y(), 583);
  EXPECT_EQ(w.btnRestoreR->y(), 622);
  EXPECT_EQ(w.btnCaptureL->x(), 12);
  EXPECT_EQ(w.btnCaptureR->x(), 32);

  // The screen shows the desktop everywhere but on the two grips.
  const QImage root = RootPicture();
  for (QPoint at : {QPoint(640, 400), QPoint(20, 300), QPoint(1250, 700), QPoint(3, 20), QPoint(1276, 780)})
    EXPECT_TRUE(Near(root.pixelColor(at), TDesktopStandIn::ColorAt(at))) << at.x() << "," << at.y();
  for (QPoint at : {QPoint(7, kPanelTop + 600), QPoint(1272, kPanelTop + 600)})
    EXPECT_FALSE(Near(root.pixelColor(at), TDesktopStandIn::ColorAt(at))) << at.x() << "," << at.y();

  // A click beside the panels reaches the program below.
  XClick(QPoint(640, 400));
  EXPECT_TRUE(WaitUntil([&] { return standIn->Events().contains("release 640 400"); }, 20000));
  EXPECT_TRUE(standIn->Events().contains("press 640 400"));

  // The left grip slides its panel in; its buttons then show and take clicks.
  XClick(QPoint(7, kPanelTop + 600));
  ASSERT_TRUE(WaitUntil([&] { return w.pnlToolL->x() == 0 && !w.Sliding(); }, 20000));
  EXPECT_EQ(w.pnlToolR->x(), 1265);
  const QImage out = RootPicture();
  EXPECT_FALSE(Near(out.pixelColor(30, kPanelTop + 560), TDesktopStandIn::ColorAt(QPoint(30, 0))));

  // Back to the board by its button.
  XClick(Centre(w.btnRestoreL));
  ASSERT_TRUE(WaitUntil([&] { return board->isVisible() && !frmWinMode; }, 20000));
  EXPECT_EQ(board->ClassState(), TClassState::csNoteDraw);
  EXPECT_EQ(standIn->Events().filter("press").size(), 1);
}

TEST_F(DesktopWindowMode, TheCaptureButtonMakesAFramedPageOfTheScreenAfterTheCurrentPage) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("DesktopWindowMode.TheCaptureButtonMakesAFramedPageOfTheScreenAfterTheCurrentPage",
                        {kScreen, {}});
    return;
  }
  // Two pages, the first one shown, zoomed in.
  board->LoadNote(2);
  SetCurrNote(*board, 1);
  LoadCurrNote(*board);
  const std::u16string secondPage = NoteFileList[1];
  board->SetZoom(1);
  ASSERT_NE(board->BGScale(), 1.0);
  EnterWindowMode();
  EXPECT_EQ(board->BGScale(), 1.0);
  SlideRightPanelIn();
  XClick(Centre(frmWinMode->btnCaptureR));
  ASSERT_TRUE(WaitUntil([&] { return board->isVisible() && NoteFileList.size() == 3; }, 30000));
  ASSERT_TRUE(WaitUntil([&] { return !CaptureRunning(); }, 20000));

  EXPECT_EQ(board->CurrNote(), 2);
  EXPECT_EQ(NoteFileList[2], secondPage);
  EXPECT_EQ(CacheNoteList.size(), 3u);
  const auto file = std::filesystem::path(WorkArea) / std::filesystem::path(NoteFileList[1]);
  QImage page(QString::fromStdU16String(file.u16string()));
  ASSERT_EQ(page.size(), kScreen);
  // The desktop inside, the translucent dark frame 15 pixels along the edges,
  // none of the program's windows.
  EXPECT_TRUE(Near(page.pixelColor(640, 400), TDesktopStandIn::ColorAt(QPoint(640, 400))));
  EXPECT_TRUE(Near(page.pixelColor(1240, 450), TDesktopStandIn::ColorAt(QPoint(1240, 450))))
      << "the panel was captured";
  auto framed = [](QColor under) {
    const double a = 150.0 / 255;
    return QColor(int(82 * a + under.red() * (1 - a) + 0.5), int(84 * a + under.green() * (1 - a) + 0.5),
                  int(84 * a + under.blue() * (1 - a) + 0.5));
  };
  for (QPoint at : {QPoint(5, 400), QPoint(14, 400), QPoint(640, 3), QPoint(1275, 400), QPoint(640, 795)})
    EXPECT_TRUE(Near(page.pixelColor(at), framed(TDesktopStandIn::ColorAt(at)), 3)) << at.x() << "," << at.y();
  EXPECT_TRUE(Near(page.pixelColor(16, 400), TDesktopStandIn::ColorAt(QPoint(16, 400))));

  // The page change is recorded, undo has nothing to take back.
  ASSERT_FALSE(MasterLists[0].empty());
  const TEventMaster& last = *MasterLists[0].back();
  EXPECT_EQ(last.Kind, TEventKind::ekNoteChange);
  EXPECT_EQ(last.NoteName, RecordName(NoteFileList[1]));
  EXPECT_EQ(last.Scale, 1.0f);
  EXPECT_TRUE(board->Undo().UndoList.empty());
  EXPECT_EQ(board->ClassState(), TClassState::csNoteDraw);
  EXPECT_FALSE(frmWinMode);
}

// Runs a step on the region capture's form once it is on the screen.
void OnCaptureForm(std::function<void(TCaptureRectForm&)> step) {
  auto* timer = new QTimer;
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* form = dynamic_cast<TCaptureRectForm*>(w);
          form && form->isVisible() && form->windowHandle() && form->windowHandle()->isExposed()) {
        timer->stop();
        timer->deleteLater();
        step(*form);
        return;
      }
  });
  timer->start();
}

std::vector<std::filesystem::path> CapturedFiles() {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(TempPath)))
    if (e.path().extension() == ".jpg") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

std::size_t ImagesOnPages() {
  std::size_t n = 0;
  for (const auto& EM : MasterLists[0]) n += EM->Kind == TEventKind::ekImage;
  return n;
}

TEST_F(DesktopRegionCapture, ARegionCutFromTheFrozenScreenGoesOnThePageWhicheverWayItWasDragged) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("DesktopRegionCapture.ARegionCutFromTheFrozenScreenGoesOnThePageWhicheverWayItWasDragged",
                        {kScreen, {}});
    return;
  }
  EnterWindowMode();
  SlideRightPanelIn();
  // Yes: the region goes in and the next capture follows; No: the second
  // region goes in and the board comes back.
  platform::TDialogScript::AnswerMessageBox(6);
  platform::TDialogScript::AnswerMessageBox(7);
  QImage first, second;
  OnCaptureForm([&](TCaptureRectForm& form) {
    EXPECT_FALSE(frmWinMode->isVisible());
    XDrag(QPoint(100, 100), QPoint(300, 180));
    WaitUntil([&] { return !form.isVisible(); }, 20000);
    first = form.RectBitmap();
    OnCaptureForm([&](TCaptureRectForm& again) {
      XDrag(QPoint(300, 180), QPoint(100, 100));
      WaitUntil([&] { return !again.isVisible(); }, 20000);
      second = again.RectBitmap();
    });
  });
  XClick(Centre(frmWinMode->btnSelCaptureR));
  ASSERT_TRUE(WaitUntil([&] { return board->isVisible() && !frmWinMode; }, 40000));

  ASSERT_EQ(first.size(), QSize(200, 80));
  EXPECT_EQ(first, second);
  for (QPoint at : {QPoint(0, 0), QPoint(199, 79), QPoint(30, 40)})
    EXPECT_TRUE(Near(first.pixelColor(at), TDesktopStandIn::ColorAt(at + QPoint(100, 100))));
  // The page keeps its pictures among the document's files; the temporary
  // folder keeps none.
  EXPECT_TRUE(CapturedFiles().empty());
  ASSERT_EQ(StrDataList.size(), 2u);
  const auto kept = [](std::size_t i) {
    return ReadFile(std::filesystem::path(WorkArea) / std::filesystem::path(StrDataList[i]));
  };
  EXPECT_FALSE(kept(0).empty());
  EXPECT_EQ(kept(0), kept(1));
  EXPECT_EQ(ImagesOnPages(), 2u);
  // Back on the board, the region put in last is selected.
  EXPECT_EQ(board->EventKind(), TEventKind::ekSelect);
  EXPECT_FALSE(SelectionList.empty());
  const auto shown = platform::TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Text, u"Do you want to continue region capture?");
  EXPECT_EQ(shown[0].Buttons,
            (std::vector<std::u16string>{u"Insert and capture more", u"Insert and return to the board",
                                         u"Discard and stay on the desktop"}));
}

TEST_F(DesktopRegionCapture, AClickIsAnEmptyRegionAndTheRightButtonOrCancelLeaveTheDesktopModeAsItWas) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer(
        "DesktopRegionCapture.AClickIsAnEmptyRegionAndTheRightButtonOrCancelLeaveTheDesktopModeAsItWas", {kScreen, {}});
    return;
  }
  EnterWindowMode();
  SlideRightPanelIn();
  // A click: OK with nothing in it; the question comes all the same, and
  // Cancel keeps the desktop mode.
  platform::TDialogScript::AnswerMessageBox(2);
  bool formDone = false;
  OnCaptureForm([&](TCaptureRectForm& form) {
    XClick(QPoint(400, 300));
    WaitUntil([&] { return !form.isVisible(); }, 20000);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.RectBitmap().isNull());
    formDone = true;
  });
  XClick(Centre(frmWinMode->btnSelCaptureR));
  ASSERT_TRUE(WaitUntil([&] { return formDone && platform::TDialogScript::Shown().size() == 1; }, 30000));
  ASSERT_TRUE(WaitUntil([&] { return frmWinMode && frmWinMode->isVisible(); }, 20000));
  EXPECT_FALSE(board->isVisible());
  EXPECT_EQ(ImagesOnPages(), 0u);

  // The right button: Cancel at once, no question, the window back.
  formDone = false;
  OnCaptureForm([&](TCaptureRectForm& form) {
    XClick(QPoint(400, 300), 3);
    WaitUntil([&] { return !form.isVisible(); }, 20000);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    formDone = true;
  });
  SlideRightPanelIn();
  XClick(Centre(frmWinMode->btnSelCaptureR));
  ASSERT_TRUE(WaitUntil([&] { return formDone && frmWinMode && frmWinMode->isVisible(); }, 30000));
  EXPECT_EQ(platform::TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(ImagesOnPages(), 0u);
  EXPECT_TRUE(CapturedFiles().empty());
  // The desktop still takes clicks beside the panels.
  XClick(QPoint(640, 400));
  EXPECT_TRUE(WaitUntil([&] { return standIn->Events().contains("release 640 400"); }, 20000));
}

// ---------------------------------------------------------------- intelligent mode

std::size_t Strokes(TEventKind kind, bool deleted) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < WinMasterList.size(); ++i)
    n += WinMasterList[i]->Kind == kind && WinDetailList[i]->Deleted == deleted;
  return n;
}

std::size_t Points(TMouseBtn action) {
  std::size_t n = 0;
  for (const auto& P : WinFreePenList) n += P->MouseAction == action;
  return n;
}

TEST_F(DesktopIntelligentMode, AMouseDragWritesAndAMouseHeldStillClicksTheProgramBelowWithoutInk) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("DesktopIntelligentMode.AMouseDragWritesAndAMouseHeldStillClicksTheProgramBelowWithoutInk",
                        {kScreen, {}});
    return;
  }
  EnterIntelligentMode();
  TfrmWinMode& w = *frmWinMode;
  // A quick drag: ink over the desktop, and nothing reaches the program.
  QStringList drag{"mousemove", "200", "300", "mousedown", "1"};
  for (int x = 210; x <= 400; x += 10) drag << "sleep" << "0.02" << "mousemove" << QString::number(x) << "300";
  drag << "mouseup" << "1";
  XDo(drag);
  ASSERT_TRUE(WaitUntil([&] { return Strokes(TEventKind::ekFree, false) == 1 && Points(TMouseBtn::mobUp) == 1; },
                        20000));
  EXPECT_GE(Points(TMouseBtn::mobMove), 3u);
  ASSERT_TRUE(WaitUntil([&] { return RootPicture().pixelColor(290, 300) != TDesktopStandIn::ColorAt({290, 300}); },
                        20000))
      << "no ink on the screen";
  EXPECT_TRUE(Near(RootPicture().pixelColor(290, 330), TDesktopStandIn::ColorAt({290, 330})));
  EXPECT_TRUE(standIn->Events().filter("press").isEmpty());

  // A press held still for more than 100 ms: a click on the program below
  // at its place, no ink, and the click is not taken for a stroke.
  XDo({"mousemove", "500", "450", "mousedown", "1", "sleep", "0.4", "mouseup", "1"});
  ASSERT_TRUE(WaitUntil([&] { return standIn->Events().contains("release 500 450"); }, 20000));
  EXPECT_TRUE(standIn->Events().contains("press 500 450"));
  EXPECT_EQ(w.SentPresses, 1);
  EXPECT_EQ(Strokes(TEventKind::ekFree, true), 1u);
  EXPECT_EQ(WinMasterList.size(), 2u) << "the handed-on click came back as a stroke";
  ASSERT_TRUE(WaitUntil([&] { return w.HookRunning() && !w.HandingOn() && w.PointerHeld(); }, 20000));
  EXPECT_TRUE(Near(RootPicture().pixelColor(500, 450), TDesktopStandIn::ColorAt({500, 450})));

  // The capture replays the drag, not the click.
  SlideRightPanelIn();
  XClick(Centre(w.btnCaptureR));
  ASSERT_TRUE(WaitUntil([&] { return board->isVisible() && NoteFileList.size() == 2 && !CaptureRunning(); }, 30000));
  const auto file = std::filesystem::path(WorkArea) / std::filesystem::path(NoteFileList[1]);
  const QImage page(QString::fromStdU16String(file.u16string()));
  EXPECT_FALSE(Near(page.pixelColor(290, 300), TDesktopStandIn::ColorAt({290, 300})));
  EXPECT_TRUE(Near(page.pixelColor(500, 450), TDesktopStandIn::ColorAt({500, 450})));
  EXPECT_TRUE(WinMasterList.empty());
}

// Pen input as the window system hands it over: touch points of one finger.
// The touch device is the pen's own: made for it and freed with it (a
// device QTest makes is otherwise never freed).
class TPen {
 public:
  explicit TPen(QWindow* window) : FWindow(window), FDevice(QTest::createTouchDevice()) {}
  ~TPen() {
    // Events still queued for the device are delivered while it exists.
    QCoreApplication::processEvents();
  }
  TPen(const TPen&) = delete;
  TPen& operator=(const TPen&) = delete;
  void Down(QPoint at) { QTest::touchEvent(FWindow, FDevice.get()).press(0, at, FWindow).commit(); }
  void Move(QPoint at) { QTest::touchEvent(FWindow, FDevice.get()).move(0, at, FWindow).commit(); }
  void Up(QPoint at) { QTest::touchEvent(FWindow, FDevice.get()).release(0, at, FWindow).commit(); }
  void Tap(QPoint at) {
    Down(at);
    Up(at);
  }

 private:
  QWindow* FWindow;
  std::unique_ptr<QPointingDevice> FDevice;
};

TEST_F(DesktopIntelligentMode, PenStrokesAreToldFromMouseActionsAndTapsFromWriting) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("DesktopIntelligentMode.PenStrokesAreToldFromMouseActionsAndTapsFromWriting", {kScreen, {}});
    return;
  }
  EnterIntelligentMode();
  TfrmWinMode& w = *frmWinMode;
  TPen pen(w.windowHandle());

  // Five moves within 2 pixels: a mouse action, handed on as a click.
  pen.Down({600, 200});
  for (QPoint at : {QPoint(601, 200), QPoint(602, 201), QPoint(600, 202), QPoint(601, 201), QPoint(602, 200)})
    pen.Move(at);
  EXPECT_EQ(w.TandrelState, TTandrelState::psMouse);
  pen.Up({602, 200});
  ASSERT_TRUE(WaitUntil([&] { return standIn->Events().contains("release 602 200"); }, 20000));
  EXPECT_EQ(Strokes(TEventKind::ekFree, true), 1u);
  EXPECT_EQ(Points(TMouseBtn::mobMove), 0u);

  // A move of 3 pixels writes.
  ASSERT_TRUE(WaitUntil([&] { return w.HookRunning() && !w.HandingOn() && w.PointerHeld(); }, 20000));
  pen.Down({300, 500});
  pen.Move({303, 500});
  EXPECT_EQ(w.TandrelState, TTandrelState::psPen);
  for (int x = 306; x <= 400; x += 6) pen.Move({x, 500});
  pen.Up({400, 500});
  EXPECT_EQ(Strokes(TEventKind::ekFree, false), 1u);
  EXPECT_GE(Points(TMouseBtn::mobMove), 10u);

  // An "=": two quick written strokes, no double click.
  const int pressesBefore = standIn->Events().filter("press").size();
  for (int y : {600, 612}) {
    pen.Down({300, y});
    for (int x = 304; x <= 340; x += 4) pen.Move({x, y});
    pen.Up({340, y});
  }
  // A double tap: one double click on the program below.
  pen.Tap({700, 650});
  pen.Tap({700, 650});
  ASSERT_TRUE(WaitUntil([&] { return standIn->Events().filter("double").size() == 1; }, 20000));
  WaitUntil([] { return false; }, 500);
  EXPECT_EQ(standIn->Events().filter("double").size(), 1);
  // Qt tells the second press of a double click as the double click itself.
  EXPECT_EQ(standIn->Events().filter("press").size(), pressesBefore + 1);
  EXPECT_EQ(frmWinMode->SentPresses, 3);
  EXPECT_EQ(Strokes(TEventKind::ekFree, false), 3u);  // the stroke and the "="

  // The eraser wipes the ink under it and is recorded as an eraser stroke.
  ASSERT_TRUE(WaitUntil([&] { return w.HookRunning() && !w.HandingOn() && w.PointerHeld(); }, 20000));
  ASSERT_TRUE(WaitUntil([&] { return !Near(RootPicture().pixelColor(350, 500), TDesktopStandIn::ColorAt({350, 500})); },
                        20000));
  SlideRightPanelIn();
  XClick(Centre(w.btnEraserR));
  ASSERT_TRUE(WaitUntil([&] { return w.btnEraserR->Tag == 1; }, 20000));
  pen.Down({340, 500});
  for (int x = 344; x <= 380; x += 4) pen.Move({x, 500});
  pen.Up({380, 500});
  EXPECT_EQ(Strokes(TEventKind::ekFreeEraser, false), 1u);
  EXPECT_FALSE(WinEraserPointList.empty());
  EXPECT_TRUE(WaitUntil([&] { return Near(RootPicture().pixelColor(350, 500), TDesktopStandIn::ColorAt({350, 500})); },
                        20000));
  EXPECT_FALSE(Near(RootPicture().pixelColor(308, 500), TDesktopStandIn::ColorAt({308, 500})));
}

}  // namespace
}  // namespace veltra::test
