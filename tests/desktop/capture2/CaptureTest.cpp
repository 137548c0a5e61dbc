// The desktop mode's captures and returns on a real X server, over another
// program that stands for the desktop, with and without a window manager:
// a region capture holds the ink drawn over the desktop as the screen
// showed it, the buttons of its question say what each answer does and the
// picture leaves no file behind in the temporary folder; the board comes
// back in front of a program that went above it meanwhile; a capture that
// cannot be written says why and leaves the teacher in the desktop mode with
// the ink, and the next capture makes the page; the page number reads on
// the captured desktop.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImageReader>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QWindow>
#include <csignal>

#include "board/desktop/DesktopMode.h"
#include "board/desktop/uCaptureSelection.h"
#include "board/desktop/uWinMode.h"
#include "board/uCanvas.h"
#include "board/uFloatMain.h"
#include "board/uFloatPen.h"
#include "board/uMainBlock.h"
#include "board/uMenu.h"
#include "desktop/DesktopStandIn.h"
#include "platform/Dialogs.h"
#include "shared/PngImageButton.h"
#include "shared/uLang.h"
#include "shared/uTypes.h"
#include "support/BoardParts.h"
#include "support/TestSupport.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

constexpr QSize kScreen(1280, 800);
// Panels are 1080 high and centred: their tops lie above the screen.
constexpr int kPanelTop = (800 - 1080) / 2;

QPoint Centre(QWidget* w) {
  return w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2));
}

bool Near(QColor a, QColor b, int tolerance = 6) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

bool ShowsDesktop(const QImage& screen, QPoint at) {
  return Near(screen.pixelColor(at), TDesktopStandIn::ColorAt(at));
}

// The teacher's other program: a window of one colour over the whole
// screen, mapped above whatever is there when it starts, as a program
// started from the desktop is.
class TOtherProgram {
 public:
  TOtherProgram() {
    FProcess.start("xmessage", {"-bg", "red", "-fg", "red", "-geometry", "1280x800+0+0", "other program"});
    FProcess.waitForStarted(10000);
  }
  ~TOtherProgram() {
    FProcess.kill();
    FProcess.waitForFinished(5000);
  }
  static bool Shows(QPoint at) { return Near(RootPicture().pixelColor(at), QColor(255, 0, 0), 10); }

 private:
  QProcess FProcess;
};

// Writes of more than a few bytes fail while it lives, as on a full disk.
class TFullDisk {
 public:
  TFullDisk() {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &FOld);
    rlimit small = FOld;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~TFullDisk() { setrlimit(RLIMIT_FSIZE, &FOld); }

 private:
  rlimit FOld{};
};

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

// Runs a step on the next message box once it is on the screen.
void OnMessageBox(std::function<void(QMessageBox&)> step) {
  auto* timer = new QTimer;
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w);
          box && box->isVisible() && box->windowHandle() && box->windowHandle()->isExposed()) {
        timer->stop();
        timer->deleteLater();
        step(*box);
        return;
      }
  });
  timer->start();
}

// Pictures of the temporary folder itself (not of the document's folders
// inside it).
std::vector<fs::path> LooseJpegs() {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(fs::path(TempPath)))
    if (e.is_regular_file() && e.path().extension() == ".jpg") out.push_back(e.path());
  return out;
}

std::size_t ImagesOnPages() {
  std::size_t n = 0;
  for (const auto& EM : MasterLists[0]) n += EM->Kind == TEventKind::ekImage;
  return n;
}

std::u16string WithPath(int key, const std::u16string& path) {
  QString text = QString::fromStdU16String(Lang(u"Messages", key));
  text.replace(QStringLiteral("%s"), QString::fromStdU16String(path));
  return text.toStdU16String();
}

class DesktopCaptures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPrivateXServer()) return;
    standIn = std::make_unique<TDesktopStandIn>();
    ASSERT_TRUE(standIn->Ready());
    ResetGlobals();
    board = std::make_unique<TfrmCanvas>(std::vector<std::u16string>{},
                                         TCanvasEnvironment{FreshDir("settings"), FreshDir("program")});
    sideWindows = std::make_unique<TBoardSideWindows>();
    board->show();
    ASSERT_TRUE(
        WaitUntil([&] { return board->windowHandle() && board->windowHandle()->isExposed(); }, 20000));
    platform::TDialogScript::Begin();
  }
  void TearDown() override {
    if (!OnPrivateXServer()) return;
    platform::TDialogScript::End();
    board.reset();
    sideWindows.reset();
    standIn.reset();
  }

  // The bar at the bottom, where the swap buttons are at hand.
  void Dock() {
    board->mnuBottomClick();
    ASSERT_TRUE(WaitUntil([&] { return ToolButton(*board, "btnSwapModeUp")->isVisible(); }, 20000));
  }

  void WaitForDesktopMode(int tag) {
    ASSERT_TRUE(
        WaitUntil([&] { return frmWinMode && frmWinMode->isVisible() && !board->isVisible(); }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return frmWinMode->windowHandle()->isExposed(); }, 20000));
    ASSERT_EQ(frmWinMode->Tag, tag);
    if (tag == 2) {
      // The pen writes once the window holds the pointer, not before.
      ASSERT_TRUE(WaitUntil(
          [&] { return frmWinMode->HookRunning() && !frmWinMode->HandingOn() && frmWinMode->PointerHeld(); },
          20000));
    }
  }

  // From the docked bar: the window mode by its button, the intelligent
  // mode from the strip of window modes.
  void EnterFromBar(int tag) {
    if (tag == 1) {
      XClick(Centre(ToolButton(*board, "btnSwapMode")));
    } else {
      XClick(Centre(ToolButton(*board, "btnSwapModeUp")));
      ASSERT_TRUE(WaitUntil([&] { return frmMenu && frmMenu->isVisible(); }, 20000));
      TPngImageButton* intelligent = nullptr;
      for (TPngImageButton* b : frmMenu->Btns)
        if (b && b->Tag == 2) intelligent = b;
      ASSERT_TRUE(intelligent);
      XClick(Centre(intelligent));
    }
    WaitForDesktopMode(tag);
  }

  // From the floating window's ring of modes.
  void EnterFromRing(int tag) {
    TfrmFloatMain* disc = FloatMainOf(*board).get();
    ASSERT_TRUE(disc &&
                WaitUntil([&] { return disc->isVisible() && disc->windowHandle()->isExposed(); }, 20000));
    XClick(disc->mapToGlobal(disc->btnPenMode->pos() + QPoint(26, 26)));
    TfrmFloatPen* ring = FloatPenOf(*board).get();
    ASSERT_TRUE(WaitUntil([&] { return ring->isVisible() && ring->windowHandle()->isExposed(); }, 20000));
    XClick(Centre(tag == 1 ? ring->btnSwapMode : ring->btnSwapModeInteligent));
    WaitForDesktopMode(tag);
  }

  void SlideRightPanelIn() {
    XClick(QPoint(kScreen.width() - 7, kPanelTop + 600));
    ASSERT_TRUE(WaitUntil(
        [&] { return frmWinMode->pnlToolR->x() == kScreen.width() - 84 && !frmWinMode->Sliding(); }, 20000));
  }

  // A quick drag in the intelligent mode writes across y 300 from x 200 to
  // 400; true once the ink shows on the screen.
  bool Write() {
    QStringList drag{"mousemove", "200", "300", "mousedown", "1"};
    for (int x = 210; x <= 400; x += 10)
      drag << "sleep"
           << "0.02"
           << "mousemove" << QString::number(x) << "300";
    drag << "mouseup"
         << "1";
    XDo(drag);
    return WaitUntil([&] { return !ShowsDesktop(RootPicture(), {290, 300}); }, 20000);
  }

  // The board shown in front of everything: the screen shows what the
  // board draws, across the page and along its edges (where a captured
  // page has its frame, which the program captured has not).
  bool BoardInFront() {
    return WaitUntil(
        [&] {
          if (!board->isVisible()) return false;
          const QImage screen = RootPicture();
          const QImage own = board->grab().toImage().convertToFormat(QImage::Format_RGB32);
          if (own.size() != screen.size()) return false;
          std::vector<QPoint> points;
          for (int x = 40; x < kScreen.width(); x += 97)
            points.insert(points.end(), {{x, 6}, {x, kScreen.height() - 6}});
          for (int y = 40; y < kScreen.height(); y += 97)
            points.insert(points.end(), {{6, y}, {kScreen.width() - 6, y}});
          for (int y = 100; y < kScreen.height(); y += 150)
            for (int x = 100; x < kScreen.width(); x += 150) points.emplace_back(x, y);
          // Some points lie under the board's own tool windows.
          int same = 0;
          for (QPoint at : points) same += Near(screen.pixelColor(at), own.pixelColor(at), 8);
          return same * 10 >= static_cast<int>(points.size()) * 8;
        },
        20000);
  }

  std::unique_ptr<TDesktopStandIn> standIn;
  std::unique_ptr<TfrmCanvas> board;
  std::unique_ptr<TBoardSideWindows> sideWindows;
};

// ---------------------------------------------------------------- region capture with ink

class RegionCaptureInk : public DesktopCaptures {
 protected:
  // Ink is drawn in the intelligent mode only.
  void Run(bool ink) {
    Dock();
    EnterFromBar(ink ? 2 : 1);
    if (ink) {
      ASSERT_TRUE(Write()) << "no ink on the screen";
    }
    // The screen once the last of the ink is on it.
    QImage seen = RootPicture();
    ASSERT_TRUE(WaitUntil(
        [&] {
          WaitUntil([] { return false; }, 200);
          const QImage now = RootPicture();
          const bool still = now == seen;
          seen = now;
          return still;
        },
        20000));
    SlideRightPanelIn();
    // The question is a real box, answered by a click on its button.
    platform::TDialogScript::End();
    QImage region;
    OnCaptureForm([&](TCaptureRectForm& form) {
      XDrag(QPoint(150, 250), QPoint(450, 350));
      WaitUntil([&] { return !form.isVisible(); }, 20000);
      region = form.RectBitmap();
    });
    QString question;
    QStringList buttons;
    OnMessageBox([&](QMessageBox& box) {
      question = box.text();
      QAbstractButton* back = nullptr;
      for (QAbstractButton* b : box.buttons()) {
        buttons << b->text();
        if (b->text() == QString::fromStdU16String(Lang(u"Messages", 321))) back = b;
      }
      if (back)
        XClick(Centre(back));
      else
        box.reject();
    });
    XClick(Centre(frmWinMode->btnSelCaptureR));
    ASSERT_TRUE(WaitUntil([&] { return board->isVisible() && !frmWinMode; }, 40000));

    // The region is the screen as the teacher saw it, ink and all.
    ASSERT_EQ(region.size(), QSize(300, 100));
    EXPECT_EQ(region.convertToFormat(QImage::Format_RGB32), seen.copy(150, 250, 300, 100));
    EXPECT_EQ(Near(region.pixelColor(140, 50), TDesktopStandIn::ColorAt({290, 300})), !ink);
    EXPECT_TRUE(Near(region.pixelColor(140, 90), TDesktopStandIn::ColorAt({290, 340})));

    // Each button says what it does.
    EXPECT_EQ(question, "Do you want to continue region capture?");
    EXPECT_EQ(buttons.size(), 3);
    for (const char* text :
         {"Insert and capture more", "Insert and return to the board", "Discard and stay on the desktop"})
      EXPECT_TRUE(buttons.contains(text)) << text << " in " << buttons.join(" | ").toStdString();

    // The page holds it, ink and all; the temporary folder keeps no copy.
    ASSERT_EQ(ImagesOnPages(), 1u);
    ASSERT_FALSE(StrDataList.empty());
    const QImage kept(
        QString::fromStdU16String((fs::path(WorkArea) / fs::path(StrDataList.back())).u16string()));
    ASSERT_EQ(kept.size(), QSize(300, 100));
    EXPECT_TRUE(Near(kept.pixelColor(140, 50), region.pixelColor(140, 50), 60));
    EXPECT_TRUE(LooseJpegs().empty()) << LooseJpegs().front();
    EXPECT_TRUE(BoardInFront());
  }
};

TEST_F(RegionCaptureInk, TheRegionHoldsTheInkAsShownAndEachButtonSaysWhatItDoes) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("RegionCaptureInk.TheRegionHoldsTheInkAsShownAndEachButtonSaysWhatItDoes",
                        {kScreen, {}});
    return;
  }
  Run(true);
}

// Under a window manager the intelligent mode does not get the pointer (a
// fault of its own); the window mode's region is the screen as shown.
TEST_F(RegionCaptureInk, UnderAWindowManagerTheRegionIsTheScreenAsShown) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("RegionCaptureInk.UnderAWindowManagerTheRegionIsTheScreenAsShown",
                        {kScreen, QStringLiteral("openbox")});
    return;
  }
  Run(false);
}

// ---------------------------------------------------------------- the board in front again

// How the teacher comes back from the desktop mode.
enum class TWayBack { Button, Capture };

struct TReturnCase {
  const char* Name;
  bool Floating;
  int Tag;
  TWayBack Way;
  bool WindowManager;
};

class BoardInFrontAgain : public DesktopCaptures, public ::testing::WithParamInterface<TReturnCase> {};

TEST_P(BoardInFrontAgain, AfterTheDesktopModeTheBoardStandsInFrontOfTheProgramUsedMeanwhile) {
  const TReturnCase& c = GetParam();
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer(
        QStringLiteral(
            "Returns/BoardInFrontAgain.AfterTheDesktopModeTheBoardStandsInFrontOfTheProgramUsedMeanwhile/%1")
            .arg(c.Name),
        {kScreen, c.WindowManager ? QStringLiteral("openbox") : QString()});
    return;
  }
  if (c.Floating) {
    ASSERT_EQ(board->ToolPosition(), TToolPosition::fpFloating);
    EnterFromRing(c.Tag);
  } else {
    Dock();
    EnterFromBar(c.Tag);
  }
  // The teacher starts a program over the desktop.
  TOtherProgram other;
  ASSERT_TRUE(WaitUntil(
      [] {
        return TOtherProgram::Shows({640, 300});
      },
      20000))
      << "the other program did not show";
  // The panels come back above it by themselves in the window mode; the
  // intelligent mode holds the pointer whatever is in front.
  if (c.Tag == 1) {
    ASSERT_TRUE(WaitUntil(
        [] {
          return !TOtherProgram::Shows({kScreen.width() - 7, kPanelTop + 600});
        },
        20000));
  }
  SlideRightPanelIn();
  const std::size_t pages = NoteFileList.size();
  XClick(Centre(c.Way == TWayBack::Button ? frmWinMode->btnRestoreR : frmWinMode->btnCaptureR));
  ASSERT_TRUE(WaitUntil([&] { return board->isVisible() && !frmWinMode && !CaptureRunning(); }, 40000));
  if (c.Way == TWayBack::Capture) {
    EXPECT_EQ(NoteFileList.size(), pages + 1);
  }
  EXPECT_TRUE(BoardInFront()) << "the other program stays in front of the board";
  EXPECT_TRUE(WaitUntil(
      [&] {
        return board->isActiveWindow() || (FloatMainOf(*board) && FloatMainOf(*board)->isActiveWindow());
      },
      20000))
      << "the board did not get the keys back";
}

INSTANTIATE_TEST_SUITE_P(
    Returns, BoardInFrontAgain,
    ::testing::Values(TReturnCase{"FloatingWindowModeBack", true, 1, TWayBack::Button, false},
                      TReturnCase{"FloatingIntelligentCapture", true, 2, TWayBack::Capture, false},
                      TReturnCase{"DockedIntelligentBack", false, 2, TWayBack::Button, false},
                      TReturnCase{"DockedWindowModeCapture", false, 1, TWayBack::Capture, false},
                      TReturnCase{"FloatingWindowModeBackUnderAWindowManager", true, 1, TWayBack::Button,
                                  true}),
    [](const ::testing::TestParamInfo<TReturnCase>& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- failed captures

class FailedCapture : public DesktopCaptures {};

TEST_F(FailedCapture, AScreenThatCannotBeWrittenSaysWhyAndKeepsTheDesktopModeWithItsInk) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("FailedCapture.AScreenThatCannotBeWrittenSaysWhyAndKeepsTheDesktopModeWithItsInk",
                        {kScreen, {}});
    return;
  }
  Dock();
  EnterFromBar(2);
  ASSERT_TRUE(Write());
  const std::size_t pages = NoteFileList.size(), strokes = WinMasterList.size();
  SlideRightPanelIn();
  {
    TFullDisk full;
    XClick(Centre(frmWinMode->btnCaptureR));
    ASSERT_TRUE(WaitUntil([] { return !platform::TDialogScript::Shown().empty(); }, 30000))
        << "nothing was said";
  }
  const auto shown = platform::TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, WithPath(324, WorkArea));
  EXPECT_EQ(shown[0].Style & 0xF0, platform::MB_ICONERROR);
  // The teacher is where they were: the desktop mode, the pen writing, the ink shown.
  ASSERT_TRUE(
      WaitUntil([&] { return frmWinMode && frmWinMode->isVisible() && frmWinMode->HookRunning(); }, 20000));
  EXPECT_FALSE(board->isVisible());
  EXPECT_EQ(board->ClassState(), TClassState::csWinMode);
  EXPECT_EQ(NoteFileList.size(), pages);
  EXPECT_EQ(WinMasterList.size(), strokes);
  EXPECT_TRUE(WaitUntil([&] { return !ShowsDesktop(RootPicture(), {290, 300}); }, 20000)) << "the ink went";
  EXPECT_FALSE(CaptureRunning());

  // With room again the capture makes its page, ink and all.
  SlideRightPanelIn();
  XClick(Centre(frmWinMode->btnCaptureR));
  ASSERT_TRUE(WaitUntil([&] { return board->isVisible() && !frmWinMode && !CaptureRunning(); }, 40000));
  ASSERT_EQ(NoteFileList.size(), pages + 1);
  const fs::path file = fs::path(WorkArea) / fs::path(NoteFileList[board->CurrNote() - 1]);
  const QImage page(QString::fromStdU16String(file.u16string()));
  ASSERT_EQ(page.size(), kScreen);
  EXPECT_FALSE(Near(page.pixelColor(290, 300), TDesktopStandIn::ColorAt({290, 300})));
  EXPECT_EQ(platform::TDialogScript::Shown().size(), 1u);

  // The page number reads on the captured desktop: its black glyphs stand
  // on a white rim, which the desktop's colours never are.
  const QImage screen = RootPicture();
  const QRect corner(screen.width() - 160, 0, 160, 60);
  int glyphs = 0, rimmed = 0;
  for (int y = corner.top() + 1; y < corner.bottom(); ++y)
    for (int x = corner.left() + 1; x < corner.right(); ++x) {
      if (screen.pixel(x, y) != qRgb(0, 0, 0)) continue;
      ++glyphs;
      bool white = false;
      for (int d = 1; d <= 3 && !white; ++d)
        for (QPoint n : {QPoint(x + d, y), QPoint(x - d, y), QPoint(x, y + d), QPoint(x, y - d)})
          white = white || screen.pixel(n) == qRgb(255, 255, 255);
      rimmed += white;
    }
  EXPECT_GT(glyphs, 20) << "no page number";
  EXPECT_GT(rimmed, glyphs / 2) << "the number's glyphs have no light rim on the dark desktop";
}

TEST_F(FailedCapture, ARegionThatCannotBeWrittenSaysWhyAndStaysInTheDesktopMode) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("FailedCapture.ARegionThatCannotBeWrittenSaysWhyAndStaysInTheDesktopMode",
                        {kScreen, {}});
    return;
  }
  Dock();
  EnterFromBar(1);
  SlideRightPanelIn();
  platform::TDialogScript::AnswerMessageBox(6);  // insert it and capture more
  bool cut = false;
  OnCaptureForm([&](TCaptureRectForm& form) {
    XDrag(QPoint(100, 100), QPoint(300, 180));
    WaitUntil([&] { return !form.isVisible(); }, 20000);
    cut = true;
  });
  {
    TFullDisk full;
    XClick(Centre(frmWinMode->btnSelCaptureR));
    ASSERT_TRUE(WaitUntil([&] { return cut && platform::TDialogScript::Shown().size() >= 2; }, 30000));
  }
  const auto shown = platform::TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Text, u"Do you want to continue region capture?");
  EXPECT_EQ(shown[1].Text, WithPath(324, TempPath));
  // No picture on the page, no other capture started, the desktop mode as it was.
  ASSERT_TRUE(WaitUntil([&] { return frmWinMode && frmWinMode->isVisible(); }, 20000));
  WaitUntil([] { return false; }, 600);
  EXPECT_FALSE(frmWinMode->Capturing());
  EXPECT_FALSE(board->isVisible());
  EXPECT_EQ(ImagesOnPages(), 0u);
  EXPECT_TRUE(LooseJpegs().empty());
  XClick(QPoint(640, 400));
  EXPECT_TRUE(WaitUntil([&] { return standIn->Events().contains("release 640 400"); }, 20000));
}

}  // namespace
}  // namespace veltra::test
