// The note list of the player window: thumbnails of the finished notes in
// note order with their times, the three views, jumps by double click and by
// the previous and next buttons, the note shown only before the recording,
// keys in the list, and a pass interrupted by another opening or by closing
// the window.
#include <QComboBox>
#include <QHeaderView>
#include <QTabWidget>
#include <QTest>

#include "NoteListFixture.h"
#include "platform/Dialogs.h"
#include "player/uDraw43.h"
#include "player/uLang.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;
using namespace notelist;

using NoteListView = NoteListWindow;
using NoteListJump = NoteListWindow;
using NoteListPass = NoteListWindow;

// These tests open small packed lessons in a player window, let a note list pass fill the list,
// and then act on it through view changes, clicks and keys. Results are read from the list's
// items, from the pictures saved in the cache folder, from the media object's position and its
// pause and play counts, and from the dialogs shown. A pass runs alongside the window, so a test
// either waits for its end before checking the list or waits for the first item to catch it half
// way. The player's state, such as CacheNoteList, WasIdle and NoteListThreadBusy, lives in globals
// rather than in the window.
QImage IconOf(QTreeWidgetItem* item, QSize size) {
  return item->icon(0).pixmap(size).toImage();
}

// The pixel's alpha is forced to opaque, so b must be given with full alpha. A fully transparent
// pixel 0x00000000 becomes 0xFF000000 and therefore matches black.
bool Near(QRgb a, uint32_t b, int tol = 48) {
  return NearARGB(a | 0xFF000000u, b, tol);
}

// QRect's right() and bottom() are the last pixels inside the area, hence the inclusive loops.
// Points outside the image are skipped, so an item that is partly scrolled out of view can still
// be counted.
int Count(const QImage& image, const QRect& area, uint32_t colour) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.rect().contains(x, y) && Near(image.pixel(x, y), colour, 40)) ++n;
  return n;
}

// A failed assertion here leaves only this helper, and the calling test goes on. The events go to
// the viewport because item views take their mouse input there, in the same coordinates
// visualItemRect uses.
void DoubleClick(QTreeWidget& list, int row) {
  QTreeWidgetItem* item = list.topLevelItem(row);
  ASSERT_TRUE(item);
  // Scrolling must come before the rectangle is read: it moves the items, and a row out of view
  // would have its centre outside the viewport.
  list.scrollToItem(item);
  // What a double click delivers: press, release, the double click, release.
  const QPoint at = list.visualItemRect(item).center();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
}

TEST_F(NoteListView, ThreeNotesBecomeCaptionedThumbnailsInNoteOrder) {
  ContentsFolder f("notelist-window-three");
  WriteSampleLesson(f);
  ASSERT_TRUE(OpenAndList(PackLesson(f, "three.vlt"), 1));

  EXPECT_EQ(Captions(), (QStringList{"0:00:00 1 / 3", "0:00:05 2 / 3", "0:00:09 3 / 3"}));
  EXPECT_EQ(player::CacheNoteList, (std::vector<std::u16string>{u"n1.jpg", u"n2.jpg", u"n3.jpg"}));
  EXPECT_EQ(List().iconSize(), QSize(160, 120));
  EXPECT_TRUE(List().isHeaderHidden());

  // The saved picture and its thumbnail both carry the stroke.
  platform::TBitmap32 saved;
  ASSERT_TRUE(saved.LoadFromFile(Cached(u"n1.jpg")));
  EXPECT_EQ(saved.Width(), kNoteW);
  EXPECT_TRUE(NearARGB(saved.PixelS(100, 60), kRed, 40));
  const QImage n1 = IconOf(List().topLevelItem(0), {160, 120});
  ASSERT_EQ(n1.size(), QSize(160, 120));
  // The same point of the stroke as in the saved picture: (100, 60) scaled by 0.4 is (40, 24).
  // Colours are compared with a tolerance because JPEG and scaling both change them slightly.
  EXPECT_TRUE(Near(n1.pixel(40, 24), kRed)) << std::hex << n1.pixel(40, 24);
  EXPECT_TRUE(Near(n1.pixel(80, 80), kWhite));
  // The four corners and one point in the middle of the top edge stand for the black frame around
  // the thumbnail. The tolerance is tighter here than for the picture's own colours.
  for (QPoint corner : {QPoint(0, 0), QPoint(159, 0), QPoint(0, 119), QPoint(159, 119), QPoint(80, 0)})
    EXPECT_TRUE(Near(n1.pixel(corner), 0xFF000000, 8)) << "frame at " << corner.x() << "," << corner.y();
  // n3's own image, shrunk whole.
  const QImage n3 = IconOf(List().topLevelItem(2), {160, 120});
  // The two points lie on either side of the middle at x = 80, so finding both grey and white
  // shows that neither half was cut off.
  EXPECT_TRUE(Near(n3.pixel(40, 60), kGrey));
  EXPECT_TRUE(Near(n3.pixel(120, 60), kWhite));

  // The pass ends by marking the current note.
  ASSERT_NE(List().currentItem(), nullptr);
  EXPECT_EQ(List().indexOfTopLevelItem(List().currentItem()), W().CurrNote());
  // What the user sees: the stroke's red in the first item of the shown
  // list (unselected, so that no highlight tints it).
  ASSERT_TRUE(List().isVisible());
  List().clearSelection();
  List().scrollToItem(List().topLevelItem(0));
  const QImage shot = List().viewport()->grab().toImage();
  // A threshold well above zero keeps a few stray reddish pixels from passing for the stroke.
  EXPECT_GT(Count(shot, List().visualItemRect(List().topLevelItem(0)), kRed), 100);
}

TEST_F(NoteListView, ViewEntriesRebuildFromTheSavedPictures) {
  ContentsFolder f("notelist-window-views");
  WriteSampleLesson(f);
  ASSERT_TRUE(OpenAndList(PackLesson(f, "views.vlt"), 1));
  // A saved picture that no drawing would give: the list must show it.
  platform::TBitmap32 green(kNoteW, kNoteH);
  // Green works in both directions: a green thumbnail shows that the list was built from this
  // file, and a file that stays green shows that the view change did not write the note again.
  green.Clear(kGreen);
  ASSERT_TRUE(green.SaveToFile(Cached(u"n2.jpg")));

  W().cbNotesListView->setCurrentIndex(0);
  // The rebuild is finished when setCurrentIndex returns and no pass is left running, so the
  // checks below need no wait.
  EXPECT_FALSE(W().NoteListPassRunning());
  const int width = List().width();
  // The expected icon size follows the list's width. For a width of 325 it would be 281 - 30 = 251
  // wide and 251 * 210 / 281, rounded to 188, high. The absolute value keeps the size from going
  // negative in a very narrow list.
  const int w = std::abs(player43::Round43(width * 281.0 / 325.0) - 30);
  const QSize large(w, std::abs(player43::Round43(w * 210.0 / 281.0)));
  EXPECT_EQ(List().iconSize(), large);
  ASSERT_EQ(List().topLevelItemCount(), 3);
  EXPECT_TRUE(
      Near(IconOf(List().topLevelItem(1), large).pixel(large.width() / 2, large.height() / 2), kGreen));
  platform::TBitmap32 kept;
  ASSERT_TRUE(kept.LoadFromFile(Cached(u"n2.jpg")));
  EXPECT_TRUE(NearARGB(kept.PixelS(20, 60), kGreen, 40)) << "not drawn again";

  // The third view shows the header and splits the caption into two columns, the time and the
  // note's number.
  W().cbNotesListView->setCurrentIndex(2);
  EXPECT_FALSE(List().isHeaderHidden());
  ASSERT_EQ(List().topLevelItemCount(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(List().topLevelItem(k)->text(0), (QStringList{"0:00:00", "0:00:05", "0:00:09"}[k]));
    EXPECT_EQ(List().topLevelItem(k)->text(1), QStringLiteral("%1 / 3").arg(k + 1));
  }

  W().cbNotesListView->setCurrentIndex(1);
  EXPECT_EQ(List().iconSize(), QSize(160, 120));
  EXPECT_EQ(Captions(), (QStringList{"0:00:00 1 / 3", "0:00:05 2 / 3", "0:00:09 3 / 3"}));
}

// The view is changed twice while the pass is adding items, so items made for an earlier view
// could be left among the later ones.
TEST_F(NoteListView, AViewChangeDuringAPassKeepsOneKindOfItem) {
  ContentsFolder f("notelist-window-midpass");
  WriteLongLesson(f, 12);
  W().cbNotesListView->setCurrentIndex(0);
  W().OpenFile(PackLesson(f, "midpass.vlt").u16string());
  W().StartNoteListThread();
  // Waiting for one item and then requiring a running pass makes sure the change falls in the
  // middle of it. If the pass had already ended, the test would prove nothing.
  ASSERT_TRUE(WaitUntil([&] { return List().topLevelItemCount() >= 1; }, 60000));
  ASSERT_TRUE(W().NoteListPassRunning());
  W().cbNotesListView->setCurrentIndex(2);
  EXPECT_EQ(List().topLevelItemCount(), 12) << "one row per note at once";
  W().cbNotesListView->setCurrentIndex(1);
  ASSERT_TRUE(WaitPassEnd());
  ASSERT_EQ(List().topLevelItemCount(), 12);
  for (int k = 0; k < 12; ++k) {
    EXPECT_TRUE(List().topLevelItem(k)->text(0).endsWith(QStringLiteral(" %1 / 12").arg(k + 1)));
    // Exactly one icon size is allowed per item: an item left from the large view would have
    // another size, and a row from the third view would lack the number in its first column.
    EXPECT_EQ(List().topLevelItem(k)->icon(0).availableSizes(), QList<QSize>{QSize(160, 120)}) << k;
  }
}

// One press of a step button. Name goes into both the folder name and the test's name, so it must
// be unique and made of characters googletest accepts.
struct StepCase {
  const char* Name;
  int From;
  bool Next;
  double To;  // negative: nothing happens
};

class NoteListSteps : public NoteListWindow, public ::testing::WithParamInterface<StepCase> {};

TEST_P(NoteListSteps, StepToTheNeighbourNote) {
  ContentsFolder f(std::string("notelist-step-") + GetParam().Name);
  WriteSampleLesson(f);
  ASSERT_TRUE(OpenAndList(PackLesson(f, "steps.vlt")));
  W().SetCurrNote(GetParam().From);
  // No note starts at 3 (they start at 0, 5 and 9), so a position still at 3 shows that no jump
  // took place.
  media.Pos = 3;
  // Opening the lesson may already have paused the media, so the count is compared with its value
  // before the click.
  const int pauses = media.Pauses;
  if (GetParam().Next)
    W().btnNextClick();
  else
    W().btnPrevClick();
  if (GetParam().To < 0) {
    EXPECT_DOUBLE_EQ(media.Pos, 3);
    EXPECT_EQ(media.Pauses, pauses);
    EXPECT_EQ(W().CurrNote(), GetParam().From);
  } else {
    EXPECT_DOUBLE_EQ(media.Pos, GetParam().To);
    EXPECT_EQ(W().Contents43.CurrNoteIndex, GetParam().From + (GetParam().Next ? 1 : -1));
  }
  EXPECT_TRUE(platform::TDialogScript::Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    NoteList, NoteListSteps,
    ::testing::Values(StepCase{"PrevOnFirst", 0, false, -1}, StepCase{"NextOnLast", 2, true, -1},
                      StepCase{"NextFromFirst", 0, true, 5},
                      // The first note's mark is at 0 (before any position): the jump goes to 0.
                      StepCase{"PrevFromSecond", 1, false, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(NoteListJump, DoubleClickOnANoteJumpsTheMediaAndTheReplayThere) {
  ContentsFolder f("notelist-dblclick");
  WriteSampleLesson(f);
  ASSERT_TRUE(OpenAndList(PackLesson(f, "dblclick.vlt")));

  // Stopped: the replay moves there and waits.
  DoubleClick(List(), 1);
  // The second note's caption time, 0:00:05, is the position the media must be moved to.
  EXPECT_DOUBLE_EQ(media.Pos, 5);
  EXPECT_EQ(W().Contents43.CurrNoteIndex, 1);
  EXPECT_TRUE(player::WasIdle);
  EXPECT_TRUE(player::NoteReloadPending);

  // Playing: paused for the jump, played again after it.
  media.State = player43::kMediaPlaying;
  const int plays = media.Plays, pauses = media.Pauses;
  DoubleClick(List(), 2);
  EXPECT_DOUBLE_EQ(media.Pos, 9);
  EXPECT_EQ(W().Contents43.CurrNoteIndex, 2);
  EXPECT_FALSE(player::WasIdle);
  // Exactly one more pause and one more play are expected, so a jump that restarts the media twice
  // would fail as well.
  EXPECT_EQ(media.Pauses, pauses + 1);
  EXPECT_EQ(media.Plays, plays + 1);
  EXPECT_TRUE(platform::TDialogScript::Shown().empty());
}

class NoteListNotRecorded : public NoteListWindow, public ::testing::WithParamInterface<int> {};

// The parameter is the media state. In both states the double click must leave the position and
// the pause count alone and show one message.
TEST_P(NoteListNotRecorded, WhilePausedOrPlayingSaysSoAndStays) {
  ContentsFolder f("notelist-notrecorded-" + std::to_string(GetParam()));
  WriteSampleLesson(f, {.NoteBeforeRec = true});
  ASSERT_TRUE(OpenAndList(PackLesson(f, "notrecorded.vlt")));
  // This confirms that the lesson really has an unrecorded third note. value() gives an empty
  // string for a missing row, so a short list fails here instead of being read past its end.
  ASSERT_EQ(Captions().value(2), "--:-- 3 / 3");
  media.State = GetParam();
  media.Pos = 2;
  const int pauses = media.Pauses;
  DoubleClick(List(), 2);
  EXPECT_DOUBLE_EQ(media.Pos, 2);
  EXPECT_EQ(media.Pauses, pauses);
  const auto shown = platform::TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, player::Lang(u"Messages", 107));
  // Without this check, a message missing from the language table could make the comparison above
  // pass with two empty texts.
  EXPECT_FALSE(shown[0].Text.empty());
  EXPECT_EQ(shown[0].Caption, u"VeltraPlayer");
  EXPECT_EQ(shown[0].Style, platform::MB_TOPMOST | platform::MB_ICONINFORMATION);
}

INSTANTIATE_TEST_SUITE_P(NoteList, NoteListNotRecorded,
                         ::testing::Values(player43::kMediaPaused, player43::kMediaPlaying));

TEST_F(NoteListJump, NotRecordedNoteWhileStoppedShowsItsPictureWithoutMoving) {
  ContentsFolder f("notelist-notrecorded-stopped");
  WriteSampleLesson(f, {.NoteBeforeRec = true});
  ASSERT_TRUE(OpenAndList(PackLesson(f, "stopped.vlt")));
  media.Pos = 2;
  // The idle replay is what separates this case from the paused and playing ones, where a message
  // appears instead.
  ASSERT_TRUE(player::WasIdle);
  // The point must not be grey beforehand, otherwise finding it grey after the double click would
  // not show that the picture had changed.
  EXPECT_FALSE(NearARGB(W().Contents43.NoteBmp.PixelS(50, 150), kGrey, 40));
  DoubleClick(List(), 2);
  EXPECT_DOUBLE_EQ(media.Pos, 2);
  EXPECT_TRUE(platform::TDialogScript::Shown().empty());
  // n3's picture (grey left half) is in the note bitmap now.
  EXPECT_TRUE(NearARGB(W().Contents43.NoteBmp.PixelS(50, 150), kGrey, 40));
  EXPECT_TRUE(NearARGB(W().Contents43.NoteBmp.PixelS(350, 150), kWhite, 40));
}

TEST_F(NoteListJump, KeysInTheListDoNothingThereWhileTheWindowsKeysWork) {
  ContentsFolder f("notelist-keys");
  WriteSampleLesson(f);
  ASSERT_TRUE(OpenAndList(PackLesson(f, "keys.vlt")));
  player::UseShortKey = true;
  // Going to note 1 first makes the step to note 0 a real change, even if note 0 was already the
  // current one.
  W().SetCurrNote(1);
  W().SetCurrNote(0);
  List().setFocus();
  ASSERT_EQ(List().indexOfTopLevelItem(List().currentItem()), 0);
  // Down, End and Page Down would normally move the current item of a tree widget, Return would
  // activate it, and a letter would start its keyboard search.
  for (int key : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown, Qt::Key_Return, Qt::Key_A})
    QTest::keyClick(&List(), static_cast<Qt::Key>(key));
  EXPECT_EQ(List().indexOfTopLevelItem(List().currentItem()), 0);
  EXPECT_DOUBLE_EQ(media.Pos, 0);
  // F7 is the window's key for the second page of the side pane.
  QTest::keyClick(&List(), Qt::Key_F7);
  EXPECT_EQ(W().AdvPageControl1->currentIndex(), 1);
}

TEST_F(NoteListPass, OpeningAnotherFileWhileAPassRunsLeavesOnlyTheNewLesson) {
  ContentsFolder longLesson("notelist-open-long"), sample("notelist-open-sample");
  WriteLongLesson(longLesson, 30);
  WriteSampleLesson(sample);
  const fs::path first = PackLesson(longLesson, "long.vlt"), second = PackLesson(sample, "sample.vlt");
  W().cbNotesListView->setCurrentIndex(1);
  W().OpenFile(first.u16string());
  W().StartNoteListThread();
  ASSERT_TRUE(WaitUntil([&] { return List().topLevelItemCount() >= 1; }, 60000));
  // The second file has to be opened while this pass is still busy; the lesson's 30 notes give it
  // enough work for that.
  ASSERT_TRUE(player::NoteListThreadBusy) << "the pass still runs";

  W().OpenFile(second.u16string());
  // Nothing of the stopped pass is shown, then or later (a pass of the new
  // lesson may have begun).
  const auto onlyTheNewLesson = [&] {
    // At most three, not exactly three: the new lesson's own pass may not have started, or may be
    // only part of the way through.
    EXPECT_LE(List().topLevelItemCount(), 3);
    for (const QString& caption : Captions()) EXPECT_TRUE(caption.endsWith(" / 3")) << caption.toStdString();
    for (const auto& name : player::CacheNoteList) EXPECT_TRUE(name.starts_with(u"n")) << fs::path(name);
  };
  onlyTheNewLesson();
  // The condition never holds, so the wait uses up its whole time limit and anything the stopped
  // pass left queued can still arrive before the second check.
  WaitUntil([] { return false; }, 300);
  onlyTheNewLesson();

  W().StartNoteListThread();
  ASSERT_TRUE(WaitPassEnd());
  EXPECT_EQ(Captions(), (QStringList{"0:00:00 1 / 3", "0:00:05 2 / 3", "0:00:09 3 / 3"}));
  EXPECT_EQ(player::CacheNoteList, (std::vector<std::u16string>{u"n1.jpg", u"n2.jpg", u"n3.jpg"}));
  // The new lesson's pictures begin with "n", so a file beginning with "p" would be left over from
  // the long lesson.
  for (const auto& entry : fs::directory_iterator(fs::path(player::CacheFolder)))
    EXPECT_NE(entry.path().filename().string().front(), 'p') << entry.path();
}

TEST_F(NoteListPass, ClosingTheWindowWhileAPassRunsIsSafe) {
  ContentsFolder f("notelist-close");
  WriteLongLesson(f, 30);
  W().OpenFile(PackLesson(f, "close.vlt").u16string());
  W().StartNoteListThread();
  ASSERT_TRUE(WaitUntil([&] { return List().topLevelItemCount() >= 1; }, 60000));
  ASSERT_TRUE(player::NoteListThreadBusy);
  W().close();
  W().StopTimers();
  // The window is detached from the media object before it is destroyed. After the reset below,
  // nothing may go through W() or List() any more.
  W().SetMediaControl(nullptr);
  window.reset();
  // The flag must be clear as soon as the window is gone, which means its destruction cannot leave
  // a pass running behind it.
  EXPECT_FALSE(player::NoteListThreadBusy);
  // What the pass had posted is dropped with the window.
  WaitUntil([] { return false; }, 200);
}

}  // namespace
}  // namespace veltra::test
