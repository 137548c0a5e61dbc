// A group made during a recorded lesson: the contents file keeps it, the
// player opens that file as any other, and the replay shows at every moment
// the page the board showed then. Grouping joins the members in the drawing
// order, so that a member drawn before an edit may come to stand after
// that edit's snapshot in the file; the replay still draws each object when
// it was drawn and once only, and the group's move carries every member.
#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "GroupsFixture.h"
#include "board/uMenu.h"
#include "board/uVideoCap.h"
#include "platform/CaptureDevices.h"
#include "platform/Dialogs.h"
#include "platform/MediaPlayer.h"
#include "player/FakePlayClock.h"
#include "player/uContents43.h"
#include "player/uPlay43.h"
#include "player/uPlayerMain.h"
#include "player/uPub.h"
#include "shared/PngImageButton.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// Pixels whose colours differ by more than anti-aliasing and the note's
// JPEG make them.
int DifferentPixels(const QImage& a, const QImage& b) {
  EXPECT_EQ(a.size(), b.size());
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += !NearARGB(a.pixel(x, y), b.pixel(x, y), 40);
  return n;
}

// How many points along a line are sampled, and at how many of them a red
// pixel of the pen lies close by (within 3 pixels).
constexpr int kSamples = 9;
int RedAlong(const QImage& page, QPoint from, QPoint to) {
  int found = 0;
  for (int i = 1; i <= kSamples; ++i) {
    const QPoint p = from + (to - from) * i / (kSamples + 1);
    bool red = false;
    for (int dy = -3; dy <= 3 && !red; ++dy)
      for (int dx = -3; dx <= 3 && !red; ++dx) {
        if (!page.rect().contains(p.x() + dx, p.y() + dy)) continue;
        const QRgb c = page.pixel(p.x() + dx, p.y() + dy);
        red = qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
      }
    found += red;
  }
  return found;
}

class GroupsReplay : public GroupsTest {
 protected:
  void SetUp() override {
    // The synthetic microphone must be there before the board lists devices.
    setenv("VELTRA_TEST_DEVICES", "1", 1);
    GroupsTest::SetUp();
    for (const char* folder : {"Audio Profiles", "Video Profiles"})
      fs::copy(BinDir() / folder, program / folder, fs::copy_options::recursive);
    lessons = FreshDir("group-lessons");
  }
  void TearDown() override {
    viewer.reset();
    player::ResetPlayerGlobals();
    GroupsTest::TearDown();
  }

  // The player, started as a teacher starts it after the lesson, with its
  // media played headless.
  player::TfrmPlayerMain& StartPlayer() {
    qputenv("VELTRA_MEDIA_VO", "null");
    qputenv("VELTRA_MEDIA_AO", "null");
    player::ResetPlayerGlobals();
    const fs::path settings = FreshDir("player-settings"), program = FreshDir("player-program");
    WriteFile(settings / "Config.ini", "[Option]\r\nLanguage=1033\r\n");
    viewer = std::make_unique<player::TfrmPlayerMain>(
        std::vector<std::u16string>{},
        player::TPlayerEnvironment{settings, program, TempDir() / "player-data"});
    viewer->show();
    return *viewer;
  }

  void SetUpRecording() {
    AppInfo.ContentsType = 1;
    AppInfo.ConfirmRec = false;
    AppInfo.AskRecName = false;
    AppInfo.RecFolder = lessons.u16string();
    AppInfo.AudioProfile = u"Profile 32K Stereo.prx";
    AppInfo.AudioDevice = -1;
    for (std::size_t i = 0; i < AudioDeviceList.size(); ++i)
      if (AudioDeviceList[i] == platform::kTestMicrophoneName) AppInfo.AudioDevice = static_cast<int>(i);
    ASSERT_GE(AppInfo.AudioDevice, 0);
  }
  // The recording's clock, as the board stamps events with it, has gone on
  // by a noticeable step since the last event.
  void LetTheClockRun() {
    const double from = CurrMediaPos;
    ASSERT_TRUE(WaitUntil([&] { return CurrMediaPos >= from + 0.3; }, 20000)) << "the recording clock stands";
  }
  // A pen stroke at a hand's pace: the recording keeps at most one point
  // per millisecond of its clock, so the pointer moves on only once the
  // clock has.
  void PenStrokeByHand(QPoint from, QPoint to) {
    QTest::mousePress(Page(), Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 20; ++i) {
      const double was = CurrMediaPos;
      ASSERT_TRUE(WaitUntil([&] { return CurrMediaPos >= was + 0.002; }, 20000))
          << "the recording clock stands";
      QTest::mouseMove(Page(), from + (to - from) * i / 20);
    }
    QTest::mouseRelease(Page(), Qt::LeftButton, Qt::NoModifier, to);
  }
  // The page as the board shows it now, and the recording's clock, which
  // every event so far has reached.
  struct TMoment {
    QImage Page;
    double MediaPos = 0;
  };
  TMoment Now() const {
    return {PageBitmap(*board)->Image().convertToFormat(QImage::Format_ARGB32), CurrMediaPos};
  }

  // The pen colour from the colour strip of the bar.
  void PickPenColor(int index) {
    ClickButton(ToolButton(*board, "btnColorUp"));
    TPngImageButton* button = nullptr;
    for (TPngImageButton* b : frmMenu->Btns)
      if (b && b->Tag == index + 1) button = b;
    ASSERT_NE(button, nullptr);
    ClickButton(button);
    ASSERT_EQ(board->PenColor(), PenColors[static_cast<std::size_t>(index)]);
  }
  // The lesson saved at the stop, unpacked, read and ready to replay.
  struct TReplay {
    fs::path Folder;
    player43::TContents43 Doc;
    FakeClock Clock;
    std::unique_ptr<player43::TPlayer43> Player;
    // The note as the replay shows it once the clock has reached pos.
    QImage At(double pos) {
      Clock.Pos = pos;
      for (int i = 0; i < 2000; ++i) Player->PlayStep(0);
      return Doc.NoteBmp.Image().convertToFormat(QImage::Format_ARGB32);
    }
  };
  void StopAndReplay(TReplay& r) {
    ClickButton(ToolButton(*board, "btnStop"));
    ASSERT_EQ(board->RecState(), TRecState::rcStop);
    ASSERT_TRUE(fs::is_regular_file(fs::path(ContentsFileName)));
    r.Folder = FreshDir("group-lesson");
    ASSERT_TRUE(platform::ExtractAll(fs::path(ContentsFileName), r.Folder).Ok());
    r.Doc.WorkFolder = r.Folder;
    r.Doc.NoteWidth = PageBitmap(*board)->Width();
    r.Doc.NoteHeight = PageBitmap(*board)->Height();
    ASSERT_TRUE(r.Doc.LoadContents());
    r.Player = std::make_unique<player43::TPlayer43>(r.Doc, r.Clock);
  }

  fs::path lessons;
  std::unique_ptr<player::TfrmPlayerMain> viewer;
};

TEST_F(GroupsReplay, ALessonWithAGroupReplaysThePagesTheBoardShowed) {
  StartDrawing();
  SetUpRecording();
  ClickButton(ToolButton(*board, "btnRec"));
  ASSERT_EQ(board->RecState(), TRecState::rcRecording);
  LetTheClockRun();

  PenStrokeByHand({120, 200}, {300, 240});
  const TMoment drawnA = Now();
  LetTheClockRun();
  // The first stroke is moved down: the page's snapshot follows it.
  PickSelectTool();
  ClickOnPage({210, 220});
  ASSERT_EQ(Selected(), 1u);
  DragOnPage({210, 220}, {210, 300});
  const TMoment movedA = Now();
  ASSERT_EQ(MasterLists[0].back()->Kind, TEventKind::ekDel);
  LetTheClockRun();
  ClickButton(ToolButton(*board, "btnFigure"));
  ASSERT_EQ(board->EventKind(), TEventKind::ekFree);
  PenStrokeByHand({520, 200}, {700, 240});
  const TMoment drawnB = Now();
  LetTheClockRun();
  // Both are grouped: the first comes to stand next to the second, after
  // the snapshot of its move.
  PickSelectTool();
  DragOnPage({60, 120}, {900, 400});
  ASSERT_EQ(Selected(), 2u);
  ChooseFromSelectionMenu(MenuItem(*board, "mnuGroup"));
  LetTheClockRun();
  // The group is moved by a drag on one member.
  ClickOnPage({60, 500});
  ClickOnPage({610, 220});
  ASSERT_EQ(Selected(), 2u);
  DragOnPage({610, 220}, {660, 260});
  const TMoment movedGroup = Now();
  ASSERT_EQ(MasterLists[0].back()->Kind, TEventKind::ekDel);
  LetTheClockRun();
  TReplay replay;
  StopAndReplay(replay);
  const fs::path lesson(ContentsFileName);

  // The contents file holds the group beside its records.
  TGroupStorage groups;
  groups.LoadRecFromFile(replay.Folder / "Group_0.dat");
  EXPECT_EQ(groups.RecCount(), 2);
  // Where each stroke stands on the page at each moment, and where it
  // stood before: what the replay shows then must be the strokes at their
  // places, and nothing at their former ones.
  struct TLine {
    QPoint From, To;
  };
  const TLine firstDrawn{{120, 200}, {300, 240}}, firstMoved{{120, 280}, {300, 320}},
      firstInGroup{{170, 320}, {350, 360}}, second{{520, 200}, {700, 240}},
      secondInGroup{{570, 240}, {750, 280}};
  const struct {
    const char* What;
    const TMoment& Then;
    std::vector<TLine> Shown, Gone;
  } moments[] = {
      {"the first stroke drawn", drawnA, {firstDrawn}, {second}},
      {"the first stroke moved", movedA, {firstMoved}, {firstDrawn, second}},
      {"the second stroke drawn", drawnB, {firstMoved, second}, {firstDrawn}},
      {"the group moved", movedGroup, {firstInGroup, secondInGroup}, {firstDrawn, firstMoved, second}},
  };
  for (const auto& m : moments) {
    // The board showed it so.
    for (const TLine& l : m.Shown) ASSERT_EQ(RedAlong(m.Then.Page, l.From, l.To), kSamples) << m.What;
    for (const TLine& l : m.Gone) ASSERT_EQ(RedAlong(m.Then.Page, l.From, l.To), 0) << m.What;
    const QImage replayed = replay.At(m.Then.MediaPos + 0.05);
    for (const TLine& l : m.Shown) EXPECT_EQ(RedAlong(replayed, l.From, l.To), kSamples) << m.What;
    for (const TLine& l : m.Gone) EXPECT_EQ(RedAlong(replayed, l.From, l.To), 0) << m.What;
  }
  EXPECT_LT(
      DifferentPixels(movedGroup.Page, replay.Doc.NoteBmp.Image().convertToFormat(QImage::Format_ARGB32)),
      150);
  // The steps of the replay and a jump agree.
  const QImage played = replay.Doc.NoteBmp.Image().convertToFormat(QImage::Format_ARGB32);
  replay.Player->JumpContents();
  EXPECT_LT(DifferentPixels(played, replay.Doc.NoteBmp.Image().convertToFormat(QImage::Format_ARGB32)), 60);
  board.reset();

  // The player opens the lesson as any other and shows the group moved.
  const std::size_t asked = platform::TDialogScript::Shown().size();
  player::TfrmPlayerMain& w = StartPlayer();
  w.OpenFile(lesson.u16string());
  EXPECT_EQ(platform::TDialogScript::Shown().size(), asked) << "the player said something on opening";
  ASSERT_TRUE(w.Contents43.Loaded);
  ASSERT_TRUE(
      WaitUntil([&] { return w.MediaPlayer->openState() == platform::TOpenState::osMediaOpen; }, 15000));
  player::WasIdle = true;
  w.JumpContents(movedGroup.MediaPos + 0.1, false);
  EXPECT_LT(
      DifferentPixels(movedGroup.Page, w.Contents43.NoteBmp.Image().convertToFormat(QImage::Format_ARGB32)),
      150);
  w.StopTimers();
}

// Grouping brings the members together in the drawing order: a member
// that lay under another object comes up beside the rest of its group.
// The replay shows the page in that order from the moment of the grouping,
// as the board did.
TEST_F(GroupsReplay, TheDrawingOrderAGroupMadeIsReplayedFromItsMoment) {
  constexpr int kRed = 9, kYellow = 11;
  constexpr QPoint kCrossing{160, 300};
  StartDrawing();
  SetUpRecording();
  ClickButton(ToolButton(*board, "btnRec"));
  ASSERT_EQ(board->RecState(), TRecState::rcRecording);
  LetTheClockRun();
  PickPenColor(kRed);
  PenStrokeByHand({100, 300}, {400, 300});
  LetTheClockRun();
  // A yellow stroke across the red one's left end lies over it.
  PickPenColor(kYellow);
  PenStrokeByHand({160, 200}, {160, 400});
  LetTheClockRun();
  PickPenColor(kRed);
  PenStrokeByHand({600, 300}, {800, 300});
  const TMoment crossed = Now();
  const auto isYellow = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; };
  const auto isRed = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; };
  ASSERT_TRUE(isYellow(crossed.Page.pixel(kCrossing)));
  LetTheClockRun();
  // The band takes both red strokes and leaves the yellow one out.
  PickSelectTool();
  DragOnPage({180, 280}, {820, 320});
  ASSERT_EQ(Selected(), 2u);
  ChooseFromSelectionMenu(MenuItem(*board, "mnuGroup"));
  const TMoment grouped = Now();
  ASSERT_TRUE(isRed(grouped.Page.pixel(kCrossing))) << "the grouped stroke did not come up";
  LetTheClockRun();
  TReplay replay;
  StopAndReplay(replay);

  EXPECT_TRUE(isYellow(replay.At(crossed.MediaPos + 0.05).pixel(kCrossing)));
  EXPECT_TRUE(isRed(replay.At(grouped.MediaPos + 0.05).pixel(kCrossing)));
  replay.Player->JumpContents();
  EXPECT_TRUE(isRed(replay.Doc.NoteBmp.Image().pixel(kCrossing)));
}

}  // namespace
}  // namespace veltra::test
