// Where the board's tool bar stands for each position on a given screen,
// the position items and the floating window's remembered place; the
// board's answer to a change of the screens, which scales its pages and
// everything drawn on them alike; and the way back from the desktop mode.
#include <QAction>
#include <QImageReader>

#include "board/canvas/PageNames.h"
#include "board/desktop/DesktopMode.h"
#include "board/desktop/uWinMode.h"
#include "board/layout/Layout.h"
#include "board/startup/BoardFixture.h"
#include "board/uFloatColor.h"
#include "board/uFloatMain.h"
#include "board/uMenu.h"
#include "board/uPreviewVideo.h"
#include "platform/Messages.h"
#include "platform/Screens.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

// The first pair is the size of the main monitor, the next four values are the left, top, width
// and height of the whole desktop, and the last is the number of monitors. With a single monitor
// the two sizes agree.
platform::TScreenMetrics OneMonitor(int w, int h) {
  return {w, h, 0, 0, w, h, 1};
}

// Gives the board a screen that the test controls. The board asks Layout().ScreenSource, which
// reads `screen`, so assigning `screen` changes what the next reading returns, while ChangeScreen
// also tells the board about it.
class Placement : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    // Only a default: a test that needs other monitors assigns `screen` before it starts the
    // board.
    screen = OneMonitor(1920, 1080);
  }
  void TearDown() override {
    BoardTest::TearDown();
    // The preview window is a global that a test may have created with new. It is cleared after
    // the delete, so the next test neither uses nor deletes the old one.
    if (frmPreviewVideo) {
      delete frmPreviewVideo;
      frmPreviewVideo = nullptr;
    }
  }
  // A board that reads the screens from `screen`.
  TfrmCanvas& StartBoard() {
    board =
        std::make_unique<TfrmCanvas>(std::vector<std::u16string>{}, TCanvasEnvironment{settings, program});
    // Installed before show(), so that any layout done on showing already sees the test's screen.
    // The lambda reads `screen` at each call, so later assignments count too.
    board->Layout().ScreenSource = [this] { return screen; };
    board->show();
    return *board;
  }
  // The screens change as the system reports it.
  void ChangeScreen(platform::TScreenMetrics m) {
    // Stored before the message goes out, because the board reads the new sizes through
    // ScreenSource while it handles it.
    screen = m;
    // WParam is the colour depth in bits. LParam has the height in its high word and the width in
    // its low word: 1280 x 1024 gives 1024 * 65536 + 1280 = 67110144.
    platform::TMessage message{platform::WM_DISPLAYCHANGE, 32,
                               static_cast<std::int64_t>((m.Height << 16) | m.Width), 0};
    board->Dispatch(message);
  }
  platform::TScreenMetrics screen;
};

// ---------------------------------------------------------------- bars

struct TBarCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits or underscores.
  const char* Name;
  TToolPosition Position;
  platform::TScreenMetrics Screen;
  // Copied to AppInfo.UseDual before the position is set, since the place of the right bar depends
  // on it.
  bool UseDual;
  QRect Horizontal;  // empty: hidden
  QRect Vertical;
};

class BarPlaces : public Placement, public ::testing::WithParamInterface<TBarCase> {};

TEST_P(BarPlaces, TheBarOfThePositionStandsAtItsEdgeAndTheOtherIsHidden) {
  const TBarCase& c = GetParam();
  // Assigned before the board starts, so it comes up on the monitors of this case.
  screen = c.Screen;
  TfrmCanvas& b = StartBoard();
  AppInfo.UseDual = c.UseDual;
  MultiUserCount = 2;
  // In the Multi case the second call asks for the position already in use, so the checks see what
  // the first call did.
  b.SetToolPosition(TToolPosition::fpMulti);  // away first, so that every case is a change
  b.SetToolPosition(c.Position);

  // isVisibleTo() asks whether the bar would show with the board, so the answer does not depend on
  // the board itself being on the screen.
  EXPECT_EQ(FormWidget(b, "pnlHorizontal")->isVisibleTo(&b), !c.Horizontal.isEmpty());
  EXPECT_EQ(FormWidget(b, "pnlVertical")->isVisibleTo(&b), !c.Vertical.isEmpty());
  if (!c.Horizontal.isEmpty()) {
    EXPECT_EQ(FormWidget(b, "pnlHorizontal")->geometry(), c.Horizontal);
  }
  if (!c.Vertical.isEmpty()) {
    EXPECT_EQ(FormWidget(b, "pnlVertical")->geometry(), c.Vertical);
  }
  EXPECT_EQ(FloatMainOf(b)->isVisible(), c.Position == TToolPosition::fpFloating);
  EXPECT_EQ(AppInfo.ToolPos, static_cast<int>(c.Position));
  // The position in use is the one item that cannot be chosen, in both menus.
  const std::pair<QAction*, TToolPosition> items[] = {
      {MenuItem(b, "mnuBottom"), TToolPosition::fpBottom},
      {MenuItem(b, "mnuTop"), TToolPosition::fpTop},
      {MenuItem(b, "mnuLeft"), TToolPosition::fpLeft},
      {MenuItem(b, "mnuRight"), TToolPosition::fpRight},
      {MenuItem(b, "mnuFloating"), TToolPosition::fpFloating}};
  // In the Multi case no item matches the position, so all five must be enabled.
  for (const auto& [item, position] : items) EXPECT_EQ(item->isEnabled(), position != c.Position);
  // The floating window has menu items of its own, which must be kept in step with those of the
  // board.
  const std::pair<QAction*, TToolPosition> floating[] = {
      {FloatMainOf(b)->mnuBottom, TToolPosition::fpBottom},
      {FloatMainOf(b)->mnuTop, TToolPosition::fpTop},
      {FloatMainOf(b)->mnuLeft, TToolPosition::fpLeft},
      {FloatMainOf(b)->mnuRight, TToolPosition::fpRight},
      {FloatMainOf(b)->mnuFloating, TToolPosition::fpFloating}};
  for (const auto& [item, position] : floating) EXPECT_EQ(item->isEnabled(), position != c.Position);
}

const platform::TScreenMetrics kFullHd = OneMonitor(1920, 1080);
// A second, taller monitor right of the first.
const platform::TScreenMetrics kTwoMonitors{1920, 1080, 0, 0, 3840, 1200, 2};

// The horizontal bar is 45 high and the vertical one 49 wide. On 1920 x 1080 the bottom bar starts
// at y = 1080 - 45 = 1035 and the right bar at x = 1920 - 49 = 1871. With two monitors the bottom
// bar grows to 3840 wide but keeps the y of the main monitor; with UseDual the right bar moves to
// 3840 - 49 = 3791 and takes the full height of 1200.
INSTANTIATE_TEST_SUITE_P(
    Screens, BarPlaces,
    ::testing::Values(
        TBarCase{"Bottom", TToolPosition::fpBottom, kFullHd, false, {0, 1035, 1920, 45}, {}},
        TBarCase{"Top", TToolPosition::fpTop, kFullHd, false, {0, 0, 1920, 45}, {}},
        TBarCase{"Left", TToolPosition::fpLeft, kFullHd, false, {}, {0, 0, 49, 1080}},
        TBarCase{"Right", TToolPosition::fpRight, kFullHd, false, {}, {1871, 0, 49, 1080}},
        TBarCase{"Floating", TToolPosition::fpFloating, kFullHd, false, {}, {}},
        TBarCase{"Multi", TToolPosition::fpMulti, kFullHd, false, {}, {}},
        // The horizontal bars always span the desktop; the right bar only
        // with UseDual.
        TBarCase{"BottomTwoMonitors", TToolPosition::fpBottom, kTwoMonitors, false, {0, 1035, 3840, 45}, {}},
        TBarCase{"RightTwoMonitors", TToolPosition::fpRight, kTwoMonitors, false, {}, {1871, 0, 49, 1080}},
        TBarCase{
            "RightTwoMonitorsUseDual", TToolPosition::fpRight, kTwoMonitors, true, {}, {3791, 0, 49, 1200}},
        TBarCase{"RightOneMonitorUseDual", TToolPosition::fpRight, kFullHd, true, {}, {1871, 0, 49, 1080}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Placement, TheSamePositionAgainChangesNothing) {
  TfrmCanvas& b = StartBoard();
  b.SetToolPosition(TToolPosition::fpBottom);
  // From here to the repeated call the state is put out of step with the position: an odd number,
  // an odd place for the bar, a missing arrow picture and two open windows. Any part of the switch
  // that ran again would undo one of these marks.
  AppInfo.ToolPos = 99;
  FormWidget(b, "pnlHorizontal")->setGeometry(7, 7, 70, 7);
  ToolButton(b, "btnColorUp")->SetPngNormal(QImage());
  FloatMainOf(b)->show();
  frmMenu->show();

  b.SetToolPosition(TToolPosition::fpBottom);

  EXPECT_EQ(AppInfo.ToolPos, 99);
  EXPECT_EQ(FormWidget(b, "pnlHorizontal")->geometry(), QRect(7, 7, 70, 7));
  EXPECT_TRUE(ToolButton(b, "btnColorUp")->PngNormal().isNull()) << "the arrows were dressed again";
  EXPECT_TRUE(FloatMainOf(b)->isVisible());
  EXPECT_TRUE(frmMenu->isVisible());
}

TEST_F(Placement, ADockedPositionHidesTheFloatingWindowsAndClosesTheStrip) {
  TfrmCanvas& b = StartBoard();
  b.SetToolPosition(TToolPosition::fpFloating);
  FloatColorOf(b)->show();
  frmMenu->show();
  // Goes through the menu item rather than SetToolPosition, so the item's own handler is tested as
  // well.
  MenuItem(b, "mnuLeft")->trigger();
  EXPECT_EQ(b.ToolPosition(), TToolPosition::fpLeft);
  EXPECT_FALSE(FloatMainOf(b)->isVisible());
  EXPECT_FALSE(FloatColorOf(b)->isVisible());
  EXPECT_FALSE(frmMenu->isVisible());
}

TEST_F(Placement, TheFloatingWindowsPlaceIsKeptAndComesBackInsideTheScreen) {
  TfrmCanvas& b = StartBoard();
  b.SetToolPosition(TToolPosition::fpFloating);
  FloatMainOf(b)->move(1500, 700);
  MenuItem(b, "mnuBottom")->trigger();
  EXPECT_EQ(b.ToolPosition(), TToolPosition::fpBottom);
  // The place is stored when the floating position is left, not while the window is being moved.
  EXPECT_EQ(AppInfo.FloatingX, 1500);
  EXPECT_EQ(AppInfo.FloatingY, 700);

  // Back to floating on the same screen: where it was.
  MenuItem(b, "mnuFloating")->trigger();
  EXPECT_EQ(FloatMainOf(b)->pos(), QPoint(1500, 700));
  EXPECT_TRUE(FloatMainOf(b)->isVisible());
  EXPECT_TRUE(FloatMainOf(b)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  // On a smaller screen it is pulled in at the right and bottom edges.
  MenuItem(b, "mnuTop")->trigger();
  // Assigned without a display message: the menu item has to read the screen afresh when it places
  // the window.
  screen = OneMonitor(1024, 768);
  MenuItem(b, "mnuFloating")->trigger();
  // The remembered (1500, 700) lies beyond 1024 x 768, so the window is placed with its right and
  // bottom edges on those of the screen.
  EXPECT_EQ(FloatMainOf(b)->pos(), QPoint(1024 - FloatMainOf(b)->width(), 768 - FloatMainOf(b)->height()));

  // A place left of or above the screen comes in at that edge.
  MenuItem(b, "mnuRight")->trigger();
  // Set after the switch to the right bar, because leaving the floating position stores the
  // window's real place in these fields and would overwrite them.
  AppInfo.FloatingX = -40;
  AppInfo.FloatingY = -3;
  MenuItem(b, "mnuFloating")->trigger();
  EXPECT_EQ(FloatMainOf(b)->pos(), QPoint(0, 0));
}

TEST_F(Placement, ThePositionItemsShowThePageAndTheToolOnTheNewBar) {
  TfrmCanvas& b = StartBoard();
  b.SetToolPosition(TToolPosition::fpBottom);
  // LoadNote counts pages from 0 and CurrNote from 1, so index 1 is page 2.
  b.LoadNote(1);  // page 2 of 2
  ASSERT_EQ(b.CurrNote(), 2);
  // Both buttons are set to the opposite of what the last page needs. Only a refresh during the
  // move to the right bar can turn next off and previous on.
  ToolButton(b, "btnNextLR")->setEnabled(true);
  ToolButton(b, "btnPrevLR")->setEnabled(false);
  MenuItem(b, "mnuRight")->trigger();
  EXPECT_FALSE(ToolButton(b, "btnNextLR")->isEnabled());
  EXPECT_TRUE(ToolButton(b, "btnPrevLR")->isEnabled());
}

TEST_F(Placement, TheFloatingWindowStaysShownWhileItStepsOutOfTheTopBand) {
  TfrmCanvas& b = StartBoard();
  b.SetToolPosition(TToolPosition::fpFloating);
  ASSERT_TRUE(FloatMainOf(b)->isVisible());
  // Taking the window out of the top band changes its window flags, and Qt hides a widget when its
  // flags are set. It therefore has to be shown again, which the visibility checks after both
  // calls verify.
  b.SetFormFloat();
  EXPECT_FALSE(FloatMainOf(b)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(FloatMainOf(b)->isVisible());
  b.UnSetFormFloat();
  EXPECT_TRUE(FloatMainOf(b)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(FloatMainOf(b)->isVisible());

  // A message box leaves it on top and shown afterwards.
  platform::TDialogScript::AnswerMessageBox(platform::IDOK);
  // The answer is scripted beforehand, so the box does not wait for a user.
  b.DisplayMsg(u"hello", 64, 0);
  EXPECT_TRUE(FloatMainOf(b)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(FloatMainOf(b)->isVisible());

  // Docked, the hidden floating window is left as it is.
  b.SetToolPosition(TToolPosition::fpBottom);
  // SetFormFloat must have no effect in a docked position: the flag is still set, where the same
  // call removed it while floating.
  b.SetFormFloat();
  EXPECT_TRUE(FloatMainOf(b)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(Placement, LeavingTheProgramHidesTheFloatingWindowsAndComingBackShowsTheDisc) {
  TfrmCanvas& b = StartBoard();
  b.SetToolPosition(TToolPosition::fpFloating);
  FloatColorOf(b)->show();
  // WParam 0 means that the program loses the activation, and 1 that it gets it back.
  platform::TMessage off{platform::WM_ACTIVATEAPP, 0, 0, 0};
  b.Dispatch(off);
  EXPECT_FALSE(FloatMainOf(b)->isVisible());
  EXPECT_FALSE(FloatColorOf(b)->isVisible());
  platform::TMessage on{platform::WM_ACTIVATEAPP, 1, 0, 0};
  b.Dispatch(on);
  EXPECT_TRUE(FloatMainOf(b)->isVisible());
  EXPECT_FALSE(FloatColorOf(b)->isVisible()) << "the rings stay closed until asked for";
}

TEST_F(Placement, EachDesktopModeStartsWithItsWindowAndTheBoardComesBack) {
  TfrmCanvas& b = StartBoard();
  for (TPngImageButton* button : {ToolButton(b, "btnSwapMode"), ToolButton(b, "btnSwapModeLR"),
                                  ToolButton(b, "btnSwapModeUp"), ToolButton(b, "btnSwapModeUpLR")})
    EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
  EXPECT_FALSE(MenuItem(b, "mnuSwapMode")->isEnabled());
  // The second round shows that the first return left nothing behind: the desktop window is gone
  // and its pointer is null, and a new window comes up with the new kind in its Tag.
  for (int kind : {1, 2}) {
    b.SetWindowMode(kind);
    EXPECT_EQ(ToolButton(b, "btnSwapMode")->Tag, kind);
    EXPECT_EQ(b.ClassState(), TClassState::csWinMode);
    EXPECT_FALSE(b.isVisible());
    ASSERT_TRUE(frmWinMode);
    EXPECT_TRUE(frmWinMode->isVisible());
    EXPECT_EQ(frmWinMode->Tag, kind);
    // The same button handler that belongs to the mode switch brings the board back when the
    // desktop mode is on.
    b.btnSwapModeClick();
    EXPECT_EQ(b.ClassState(), TClassState::csNoteDraw);
    EXPECT_TRUE(b.isVisible());
    EXPECT_FALSE(frmWinMode);
  }
}

// ---------------------------------------------------------------- moving the whole page

struct TMoveAllCase {
  const char* Name;
  // A Windows language id: 1033 is US English, 1042 is Korean.
  int Language;
  std::vector<std::u16string> Pages;
  // Counted from 1, so 0 means no page and a number above the list's size lies past the last one.
  int Page;
  TEventKind Expected;
};

class MoveAll : public Placement, public ::testing::WithParamInterface<TMoveAllCase> {};

// SetSelect(2) asks to move the whole page. In these cases it is granted when the page exists, has
// a name, and either the name begins with w_ or d_ or the language is Korean. Otherwise the board
// falls back to plain selection.
TEST_P(MoveAll, OnlyANamedPlainOrBlackboardPageMovesAsAWhole) {
  const TMoveAllCase& c = GetParam();
  TfrmCanvas& b = StartBoard();
  // The language is global to the program, so it is put back right after the call that depends on
  // it, before any check.
  const int language = LanguageID;
  LanguageID = c.Language;
  NoteFileList = c.Pages;
  SetCurrNote(b, c.Page);
  b.SetSelect(2);
  LanguageID = language;
  EXPECT_EQ(b.EventKind(), c.Expected);
  // The button's Tag follows the outcome and not the request: 2 when the whole page moves, 1 after
  // the fallback.
  EXPECT_EQ(ToolButton(b, "btnSelect")->Tag, c.Expected == TEventKind::ekMoveAll ? 2 : 1);
}

// The Picture pair differs only in language, which shows that Korean lifts the limit on the name.
// The other Korean cases show that it does not lift the need for an existing page with a name.
INSTANTIATE_TEST_SUITE_P(
    Pages, MoveAll,
    ::testing::Values(TMoveAllCase{"Plain", 1033, {u"w_1.bmp"}, 1, TEventKind::ekMoveAll},
                      TMoveAllCase{"Blackboard", 1033, {u"d_1.bmp"}, 1, TEventKind::ekMoveAll},
                      TMoveAllCase{"Picture", 1033, {u"p_1.bmp"}, 1, TEventKind::ekSelect},
                      TMoveAllCase{"PictureKorean", 1042, {u"p_1.bmp"}, 1, TEventKind::ekMoveAll},
                      TMoveAllCase{"NoPageKorean", 1042, {}, 0, TEventKind::ekSelect},
                      TMoveAllCase{"PastTheLastPageKorean", 1042, {u"w_1.bmp"}, 2, TEventKind::ekSelect},
                      TMoveAllCase{"EmptyNameKorean", 1042, {u""}, 1, TEventKind::ekSelect},
                      TMoveAllCase{"EmptyName", 1033, {u""}, 1, TEventKind::ekSelect}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- a change of the screens

// A document on a 1024 x 768 board: a page of the board's size, a long
// page, a page of another size, and objects, strokes, an eraser stroke
// with its cut and a snapshot on them.
class ScreenChange : public Placement {
 protected:
  static constexpr int kOldW = 1024, kOldH = 768;

  // The screen is set before the board starts and AdaptToScreenSize then brings the board to it,
  // so OldFormWidth holds 1024 as the base from which a later change is scaled.
  TfrmCanvas& StartAt1024() {
    screen = OneMonitor(kOldW, kOldH);
    TfrmCanvas& b = StartBoard();
    b.Layout().AdaptToScreenSize();
    EXPECT_EQ(b.size(), QSize(kOldW, kOldH));
    EXPECT_EQ(b.OldFormWidth, kOldW);
    return b;
  }

  // A page picture of the size, as page and cache image.
  std::u16string AddPage(int w, int h) {
    const std::u16string name = FreeImageName(u"w_");
    platform::TBitmap32 picture(w, h);
    picture.Clear(0xFF336699);
    EXPECT_TRUE(picture.SaveToFile(std::filesystem::path(WorkArea) / std::filesystem::path(name)));
    EXPECT_TRUE(picture.SaveToFile(std::filesystem::path(CacheArea) / std::filesystem::path(name)));
    // The name goes to the end of both lists in one step, so a page and its cache image keep the
    // same index.
    NoteFileList.push_back(name);
    CacheNoteList.push_back(name);
    return name;
  }

  // Reads the size from the picture's file and not from anything the board has in memory, so it
  // proves that the file was rewritten.
  static QSize PictureSize(const std::u16string& folder, const std::u16string& name) {
    return QImageReader(QString::fromStdU16String(
                            (std::filesystem::path(folder) / std::filesystem::path(name)).u16string()))
        .size();
  }

  // A master and its detail in slot 0 on the page.
  static TEventDetail& AddObject(TEventKind kind, const std::u16string& page, int noteW, int noteH) {
    auto EM = std::make_unique<TEventMaster>();
    EM->Kind = kind;
    // The detail takes the same id below, which is what ties it to its master.
    EM->EventID = *NextEventID(0);
    EM->NoteName = RecordName(page);
    EM->TouchIndex = 0;
    auto D = std::make_unique<TEventDetail>();
    D->EventID = EM->EventID;
    // The coordinates are chosen for their rounding. Scaled by 1.25, an x of 2, 6 or -10 falls
    // exactly on a half, while y values such as 3, 150 and 300 divide evenly by 3 and stay whole
    // when scaled by 4/3.
    D->osP = {2, 3};
    D->oeP = {6, 300};
    D->msP = {102, 150};
    D->meP = {-10, 767};
    D->OriginRF = {2, 3, 4, 297};
    D->BoundRF = {6, 150, 10, 600};
    D->mRPts = {TGPPointF{2, 3}, TGPPointF{6.4f, 3}, TGPPointF{6, 300}, TGPPointF{2, 300}};
    // The size of the page on which the coordinates were taken; it has to change together with
    // them.
    D->NoteWidth = static_cast<uint16_t>(noteW);
    D->NoteHeight = static_cast<uint16_t>(noteH);
    D->PenWidth = 3;
    // Master and detail are added as a pair, so both lists keep the same order. The detail lives
    // on the heap behind its pointer, so the returned reference stays good when the list grows.
    MasterLists[0].push_back(std::move(EM));
    DetailLists[0].push_back(std::move(D));
    return *DetailLists[0].back();
  }
};

TEST_F(ScreenChange, PagesObjectsAndErasuresAreScaledAlike) {
  TfrmCanvas& b = StartAt1024();
  ASSERT_EQ(NoteFileList.size(), 1u);
  const std::u16string page1 = NoteFileList[0];
  const std::u16string longPage = AddPage(kOldW, 1536);
  const std::u16string oddPage = AddPage(800, 600);

  TEventDetail& line = AddObject(TEventKind::ekLine, page1, kOldW, kOldH);
  TEventDetail& pen = AddObject(TEventKind::ekFree, page1, kOldW, kOldH);
  for (TMyPoint p : {TMyPoint{2, 3}, TMyPoint{6, 300}}) {
    TFreePenPoints P;
    P.EventID = pen.EventID;
    P.oP = p;
    // The middle point is 4 to the right of the outer one, so the second has x = 10, which scales
    // to 12.5 and tests the rounding once more.
    P.mP = {p.X + 4, p.Y};
    FreePenLists[0].push_back(P);
  }
  TEventDetail& hidden = AddObject(TEventKind::ekRect, page1, kOldW, kOldH);
  hidden.Deleted = true;
  TEventDetail& onLong = AddObject(TEventKind::ekRect, longPage, kOldW, 1536);
  // The long page has the width of the board and twice its height. Its objects take the same
  // factors, so (100, 1500) becomes (125, 2000).
  onLong.meP = {100, 1500};
  TEventDetail& onOdd = AddObject(TEventKind::ekLine, oddPage, 800, 600);
  // No page in the list has this name, so there is no page size to scale it by.
  TEventDetail& nowhere = AddObject(TEventKind::ekLine, u"x_gone.bmp", kOldW, kOldH);

  // The free eraser crossed the line: its stroke, its cut of the line (the
  // line's frame then) and a snapshot of the line after an edit.
  TEventDetail& eraser = AddObject(TEventKind::ekFreeEraser, page1, kOldW, kOldH);
  // Chosen so that the two factors give different widths: 30 * 4/3 = 40, but 30 * 1.25 = 37.5.
  eraser.PenWidth = 30;
  for (TMyPoint p : {TMyPoint{2, 3}, TMyPoint{102, 150}}) {
    auto Q = std::make_unique<TErasePoints>();
    Q->EventID = eraser.EventID;
    Q->oP = p;
    ErasePointsLists[0].push_back(std::move(Q));
  }
  auto sub = std::make_unique<TEventDetailSub>();
  // The cut refers to the line by EventID and to the eraser stroke by EraseID, and has its own
  // copy of the line's frame. That copy must be scaled too, or the cut would no longer fit the
  // line.
  sub->EventID = line.EventID;
  sub->EraseID = eraser.EventID;
  sub->BoundRF = line.BoundRF;
  sub->Size = 30;
  DetailSubLists[0].push_back(std::move(sub));
  auto snapshot = std::make_unique<TModifyEvent>();
  snapshot->DetailID = line.EventID;
  snapshot->TouchIndex = 0;
  snapshot->BoundRF = line.BoundRF;
  snapshot->msP = line.msP;
  snapshot->meP = line.meP;
  ModifyEventLists[0].push_back(std::move(snapshot));
  // Copies, not references: the originals are compared with them after the change.
  const TEventDetail oddBefore = onOdd, nowhereBefore = nowhere;

  ChangeScreen(OneMonitor(1280, 1024));

  EXPECT_EQ(b.size(), QSize(1280, 1024));
  EXPECT_EQ(b.OldFormWidth, 1280);
  EXPECT_EQ(b.OldFormHeight, 1024);
  ASSERT_TRUE(PageBitmap(b));
  EXPECT_EQ(QSize(PageBitmap(b)->Width(), PageBitmap(b)->Height()), QSize(1280, 1024));
  EXPECT_EQ(PictureSize(WorkArea, page1), QSize(1280, 1024));
  EXPECT_EQ(PictureSize(CacheArea, CacheNoteList[0]), QSize(1280, 1024));
  // 1536 * 4/3 = 2048, so the long page is still twice as high as the board.
  EXPECT_EQ(PictureSize(WorkArea, longPage), QSize(1280, 2048));
  EXPECT_EQ(PictureSize(CacheArea, longPage), QSize(1280, 2048));
  EXPECT_EQ(PictureSize(WorkArea, oddPage), QSize(800, 600));

  // x by 1.25, y by 4/3, halves to even.
  EXPECT_EQ(line.osP, (TMyPoint{2, 4}));
  // 6 * 1.25 = 7.5 goes to the even 8, while the start point's 2 * 1.25 = 2.5 goes down to the
  // even 2.
  EXPECT_EQ(line.oeP, (TMyPoint{8, 400}));
  EXPECT_EQ(line.msP, (TMyPoint{128, 200}));
  // -12.5 goes to the even -12, and 767 * 4/3 = 1022.67 is rounded to 1023.
  EXPECT_EQ(line.meP, (TMyPoint{-12, 1023}));
  // Width and height are scaled as numbers of their own: 4 * 1.25 = 5 and 297 * 4/3 = 396. They
  // are not worked out again from the rounded corners, which would give a width of 8 - 2 = 6.
  EXPECT_EQ(line.OriginRF, (TMyRect{2, 4, 5, 396}));
  EXPECT_EQ(line.BoundRF, (TMyRect{8, 200, 12, 800}));
  // The corner points are floats: 6.4 * 1.25 = 8.
  EXPECT_EQ(line.mRPts[1].X, 8.0f);
  EXPECT_EQ(line.mRPts[2].Y, 400.0f);
  EXPECT_EQ(line.NoteWidth, 1280);
  EXPECT_EQ(line.NoteHeight, 1024);
  // The width of a drawn line is left alone, unlike that of the eraser below.
  EXPECT_EQ(line.PenWidth, 3);
  EXPECT_EQ(FreePenLists[0][0].oP, (TMyPoint{2, 4}));
  EXPECT_EQ(FreePenLists[0][1].mP, (TMyPoint{12, 400}));
  EXPECT_EQ(hidden.BoundRF, line.BoundRF)
      << "an object hidden by undo must fit its records when it comes back";
  EXPECT_EQ(onLong.meP, (TMyPoint{125, 2000}));
  EXPECT_EQ(onLong.NoteHeight, 2048);

  // The erasure and the snapshot still describe the line as it now is.
  EXPECT_EQ(DetailSubLists[0][0]->BoundRF, line.BoundRF);
  // The snapshot began with the line's own values, so with the same factors and rounding it must
  // equal the line again.
  EXPECT_EQ(ModifyEventLists[0][0]->BoundRF, line.BoundRF);
  EXPECT_EQ(ModifyEventLists[0][0]->msP, line.msP);
  EXPECT_EQ(ModifyEventLists[0][0]->meP, line.meP);
  EXPECT_EQ(ErasePointsLists[0][0]->oP, (TMyPoint{2, 4}));
  EXPECT_EQ(ErasePointsLists[0][1]->oP, (TMyPoint{128, 200}));
  EXPECT_EQ(eraser.NoteWidth, 1280);
  EXPECT_EQ(eraser.NoteHeight, 1024);
  // The eraser's width does grow, by the vertical factor: 30 * 4/3 = 40. The Size stored with the
  // cut has to match it.
  EXPECT_EQ(eraser.PenWidth, 40);
  EXPECT_EQ(DetailSubLists[0][0]->Size, 40);

  // A page of another size, and an object without a page, stay as they were.
  EXPECT_EQ(onOdd, oddBefore);
  EXPECT_EQ(nowhere, nowhereBefore);
}

TEST_F(ScreenChange, AChangeThatKeepsTheBoardsSizeLeavesThePagesAndMovesTheBars) {
  TfrmCanvas& b = StartAt1024();
  b.SetToolPosition(TToolPosition::fpBottom);
  const std::u16string page1 = NoteFileList[0];
  const auto file = std::filesystem::path(WorkArea) / std::filesystem::path(page1);
  // The time of the last write shows whether the page's file was saved again, even if its size
  // came out the same.
  const auto written = std::filesystem::last_write_time(file);
  TEventDetail& line = AddObject(TEventKind::ekLine, page1, kOldW, kOldH);
  const TEventDetail before = line;

  // A second monitor comes; without UseDual the board keeps its size.
  ChangeScreen({kOldW, kOldH, 0, 0, kOldW + 1280, 1024, 2});

  EXPECT_EQ(b.size(), QSize(kOldW, kOldH));
  EXPECT_EQ(std::filesystem::last_write_time(file), written);
  EXPECT_EQ(line, before);
  // The bar now spans the desktop, 1024 + 1280 = 2304 wide, but stays at the bottom of the main
  // monitor, y = 768 - 45 = 723.
  EXPECT_EQ(FormWidget(b, "pnlHorizontal")->geometry(), QRect(0, kOldH - 45, kOldW + 1280, 45));
}

// The pointer driver's window: keeps the notices it gets.
class TDriverWindow : public platform::TMessageWindow {
 public:
  TDriverWindow() : platform::TMessageWindow(u"TDriverWindow", nullptr) {
    // Each message is stored as a copy, so the test can still read it after the handler has
    // returned.
    OnMessage(WM_OMNEL_BOARD, [this](platform::TMessage& m) { Notices.push_back(m); });
  }
  std::vector<platform::TMessage> Notices;
};

TEST_F(ScreenChange, ComingBackFromTheDesktopModeAfterAChangeOfTheScreensRunsEveryReturnStep) {
  TfrmCanvas& b = StartAt1024();
  b.SetToolPosition(TToolPosition::fpFloating);
  FloatMainOf(b)->move(900, 600);
  TDriverWindow driver;
  // Set before the first switch of mode, so the notices for both leaving and returning arrive
  // here.
  b.DriverHandle = driver.Handle();
  // Stored in the global that TearDown deletes, so the window goes away even when a check ends the
  // test early.
  frmPreviewVideo = new TfrmPreviewVideo();
  frmPreviewVideo->show();
  b.ChangePenKind(3);
  FloatColorOf(b)->show();
  SavedBoardPos = {0, 0};

  b.SetClassState(TClassState::csWinMode);
  EXPECT_FALSE(b.isVisible());
  EXPECT_FALSE(FloatMainOf(b)->isVisible());
  EXPECT_FALSE(FloatColorOf(b)->isVisible());
  EXPECT_FALSE(frmPreviewVideo->isVisible());
  // The preview was open when the mode began, and this flag is what remembers it. The return shows
  // the window again and clears the flag.
  EXPECT_TRUE(b.DesktopMode().ViewPreviewVideo);
  ASSERT_EQ(driver.Notices.size(), 1u);
  EXPECT_EQ(driver.Notices[0].WParam, b.Handle());
  EXPECT_EQ(driver.Notices[0].LParam, 0);

  // The screens grow while the desktop mode has them; the board follows on
  // its return, and every other step of the return still runs.
  ChangeScreen(OneMonitor(1280, 1024));
  EXPECT_EQ(b.size(), QSize(kOldW, kOldH)) << "the board waits for its return";
  b.SetClassState(TClassState::csNoteDraw);

  EXPECT_TRUE(b.isVisible());
  EXPECT_EQ(b.size(), QSize(1280, 1024));
  EXPECT_EQ(PictureSize(WorkArea, NoteFileList[0]), QSize(1280, 1024));
  EXPECT_TRUE(FloatMainOf(b)->isVisible());
  // (900, 600) was allowed on the old screen and the new one is larger, so the window is not
  // pulled in.
  EXPECT_EQ(FloatMainOf(b)->pos(), QPoint(900, 600));
  EXPECT_EQ(b.pos(), QPoint(0, 0));
  // The return makes the free pen the tool and puts the figure button's Tag at 1.
  EXPECT_EQ(b.EventKind(), TEventKind::ekFree);
  EXPECT_EQ(ToolButton(b, "btnFigure")->Tag, 1);
  EXPECT_TRUE(frmPreviewVideo->isVisible());
  EXPECT_FALSE(b.DesktopMode().ViewPreviewVideo);
  // One notice for leaving and one for returning; the change of the screens in between sent none.
  ASSERT_EQ(driver.Notices.size(), 2u);
  EXPECT_EQ(driver.Notices[1].WParam, b.Handle());
  EXPECT_EQ(driver.Notices[1].LParam, 0);
}

TEST_F(ScreenChange, ARegionCapturedInTheDesktopModeIsSelectedOnReturn) {
  TfrmCanvas& b = StartAt1024();
  b.SetToolPosition(TToolPosition::fpBottom);
  b.SetClassState(TClassState::csWinMode);
  // Added while the desktop mode is on, as the last object of slot 0, which is the one the return
  // must select.
  AddObject(TEventKind::ekImage, NoteFileList[0], kOldW, kOldH);
  // Set by hand, without a real capture. The return uses the flag up, so a later return would not
  // select the object again.
  b.DesktopMode().SelCaptured = true;
  b.SetClassState(TClassState::csNoteDraw);
  EXPECT_TRUE(b.isVisible());
  EXPECT_EQ(b.EventKind(), TEventKind::ekSelect);
  ASSERT_EQ(SelectionList.size(), 1u);
  EXPECT_EQ(SelectionList[0]->EM, MasterLists[0].back().get());
  EXPECT_FALSE(b.DesktopMode().SelCaptured);
}

TEST_F(ScreenChange, ANewDocumentWhileDrawingMovesNoWindow) {
  TfrmCanvas& b = StartAt1024();
  TDriverWindow driver;
  b.DriverHandle = driver.Handle();
  // The board is already in the drawing state here, so a new document must not run the steps of a
  // return, and the driver gets no notice.
  b.PrepareNew(u"");
  EXPECT_TRUE(driver.Notices.empty());
  EXPECT_EQ(b.ClassState(), TClassState::csNoteDraw);
}

}  // namespace
}  // namespace veltra::test
