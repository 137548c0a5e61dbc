// The picture a bookmark shows, driven as a teacher drives the player: the
// lesson opened with the open button, the replay paused and moved along the
// position bar, the bookmark added with the "Add" link. Its thumbnail shows
// the note as it stood at the bookmark's time (nothing drawn later), the
// same as the note drawn afresh at that time, and after the player has been
// closed and the lesson opened again the thumbnail is still that picture.
// A bookmark stored by an older player, without a picture, still loads and
// gets its picture once the user goes to it.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <cstdlib>

#include "platform/Archive.h"
#include "player/FakePlayClock.h"
#include "player/bookmarks/SidePaneFixture.h"
#include "player/uBookmarkStorage.h"
#include "player/uContents43.h"
#include "player/uPlay43.h"
#include "support/ContentsFixtures.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

// The lesson: a red line at 1 s, a blue one at 4 s and a green one at 7 s,
// across a 1024 x 768 note, over ten seconds of sound.
constexpr int kNoteWidth = 1024, kNoteHeight = 768;
constexpr int kRedY = 200, kBlueY = 400, kGreenY = 600;
constexpr double kBlueEnds = 4.3, kGreenStarts = 7.0;

Files LessonFiles() {
  Lesson43 lesson;
  lesson.Seconds = 10;
  lesson.Strokes = {
      {.Start = 1, .X0 = 100, .Y0 = kRedY, .X1 = 900, .Y1 = kRedY, .Color = 0x0000FF, .Width = 24},
      {.Start = 4, .X0 = 100, .Y0 = kBlueY, .X1 = 900, .Y1 = kBlueY, .Color = 0xFF0000, .Width = 24},
      {.Start = 7, .X0 = 100, .Y0 = kGreenY, .X1 = 900, .Y1 = kGreenY, .Color = 0x00C000, .Width = 24}};
  return Lesson43Files(lesson);
}

bool Reddish(QRgb c) {
  return qRed(c) > 180 && qGreen(c) < 100 && qBlue(c) < 100;
}
bool Bluish(QRgb c) {
  return qBlue(c) > 180 && qRed(c) < 100 && qGreen(c) < 100;
}
bool Greenish(QRgb c) {
  return qGreen(c) > 140 && qRed(c) < 100 && qBlue(c) < 100;
}

// What a picture of the note shows along the three lines, at the middle of
// each.
struct Lines {
  bool Red, Blue, Green;
  friend bool operator==(const Lines&, const Lines&) = default;
};
Lines LinesOf(const QImage& picture) {
  const auto at = [&](int noteY) {
    return picture.pixel(picture.width() / 2, noteY * picture.height() / kNoteHeight);
  };
  return {Reddish(at(kRedY)), Bluish(at(kBlueY)), Greenish(at(kGreenY))};
}
std::ostream& operator<<(std::ostream& out, const Lines& l) {
  return out << "{red " << l.Red << ", blue " << l.Blue << ", green " << l.Green << "}";
}

// The largest difference of a colour channel between two pictures of one size.
int LargestDifference(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                       std::abs(qBlue(p) - qBlue(q))});
    }
  return most;
}

class BookmarkPicture : public SidePaneTest {
 protected:
  void ClickTab(int index) {
    QTabBar* bar = W().AdvPageControl1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    ASSERT_EQ(W().AdvPageControl1->currentIndex(), index);
  }
  QImage Thumbnail(int row = 0) {
    QTreeWidget& list = *W().lvBookmark;
    QTreeWidgetItem* item = list.topLevelItem(row);
    return item ? item->icon(0).pixmap(list.iconSize()).toImage() : QImage();
  }
};

TEST_F(BookmarkPicture, ShowsTheNoteAsItStoodAtItsTimeAlsoAfterTheLessonIsOpenedAgain) {
  const Files files = LessonFiles();
  const fs::path lesson = PackContents("picture.vlt", files);

  // The real media player plays the lesson's sound.
  auto& w = Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  OpenWithButton(lesson);
  ASSERT_TRUE(WaitMediaOpen());
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == player43::kMediaPlaying; }, 15000));
  QTest::keyClick(&w, Qt::Key_Space);
  ASSERT_TRUE(WaitUntil([&] { return w.Media()->PlayState() == player43::kMediaPaused; }, 10000));

  // Along the bar to the middle of the lesson: after the blue line, before
  // the green one.
  player::TVorskTracker* bar = w.jtMediaTracker;
  const QPoint middle(bar->width() * 55 / 100, bar->height() / 2);
  QTest::mouseClick(bar, Qt::LeftButton, {}, middle);
  ASSERT_TRUE(WaitUntil([&] { return std::abs(w.Media()->Position() - 5.5) < 1; }, 10000))
      << w.Media()->Position();
  ClickTab(1);
  ClickLabel(w.lblBookmarkAdd);
  ASSERT_EQ(player::BookmarkList.size(), 1u);
  const player::TBookmark added = *player::BookmarkList.front();
  ASSERT_GT(added.MediaPos, kBlueEnds);
  ASSERT_LT(added.MediaPos, kGreenStarts);

  // The thumbnail the list shows: the red and the blue line, not the green.
  const QImage thumbnail = Thumbnail();
  ASSERT_FALSE(thumbnail.isNull());
  EXPECT_EQ(LinesOf(thumbnail), (Lines{true, true, false}));
  // The bookmark's picture is the note drawn afresh at the bookmark's time.
  ASSERT_TRUE(added.Picture);
  {
    ContentsFolder folder("picture-afresh");
    for (const auto& [name, bytes] : files) WriteFile(folder.Dir() / name, bytes);
    player43::TContents43 doc;
    doc.WorkFolder = folder.Dir();
    doc.NoteWidth = kNoteWidth;
    doc.NoteHeight = kNoteHeight;
    doc.NoteColor = 0xFFFFFFFF;
    ASSERT_TRUE(doc.LoadContents());
    FakeClock clock;
    clock.State = player43::kMediaPaused;
    clock.Pos = added.MediaPos;
    player43::TPlayer43 player(doc, clock);
    player.JumpContents();
    const auto afresh = player::BookmarkPictureOf(doc.NoteBmp.Image());
    ASSERT_TRUE(afresh);
    ASSERT_EQ(added.Picture->Image.size(), afresh->Image.size())
        << added.Picture->Image.width() << "x" << added.Picture->Image.height() << " "
        << afresh->Image.width() << "x" << afresh->Image.height() << " note " << doc.NoteBmp.Width() << "x"
        << doc.NoteBmp.Height();
    EXPECT_LE(LargestDifference(added.Picture->Image, afresh->Image), 16);
    EXPECT_EQ(LinesOf(added.Picture->Image), (Lines{true, true, false}));
  }

  // The player is closed; the lesson keeps the picture with its bookmark.
  w.close();
  window.reset();
  player::ResetPlayerGlobals();
  EXPECT_TRUE(platform::ReadMember(lesson, player::kBookmarkPictureFileName).Ok());

  auto& again = Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  platform::TDialogScript::AnswerMessageBox(platform::IDNO);  // not where it stopped
  OpenWithButton(lesson);
  ASSERT_TRUE(WaitMediaOpen());
  // The player handles the open after its state shows it (the pane takes
  // the width its texts need then) and plays the lesson from the start
  // once it has: the side pane is laid out as in the first session.
  ASSERT_TRUE(WaitUntil([&] { return again.Media()->PlayState() == player43::kMediaPlaying; }, 15000));
  ClickTab(1);
  ASSERT_EQ(W().lvBookmark->topLevelItemCount(), 1);
  ASSERT_TRUE(player::BookmarkList.front()->Picture);
  EXPECT_EQ(player::BookmarkList.front()->Picture->Image, added.Picture->Image);
  const QImage reopened = Thumbnail();
  ASSERT_EQ(reopened.size(), thumbnail.size());
  EXPECT_LE(LargestDifference(reopened, thumbnail), 0);
  EXPECT_EQ(LinesOf(reopened), (Lines{true, true, false}));
}

TEST_F(BookmarkPicture, ABookmarkStoredWithoutAPictureGetsOneWhenTheUserGoesToIt) {
  // The sample lesson's note n1 has a red line along y = 60 at 1 s and
  // another along y = 150 at 2 s; the bookmark lies between them.
  const fs::path lesson =
      MakeLesson("older.vlt", {{"Bookmark.dat", BookmarkRecordBytes("older", 1.5, "00:01", "n1.jpg")}});
  const auto lineAt = [](const QImage& thumb, int noteY) {
    return Reddish(thumb.pixel(thumb.width() / 2, noteY * thumb.height() / kNoteH));
  };
  StartPlayer();
  OpenWithButton(lesson);
  MediaOpens();
  Pause();
  ClickTab(1);
  ASSERT_EQ(W().lvBookmark->topLevelItemCount(), 1);
  EXPECT_FALSE(player::BookmarkList.front()->Picture);
  // Until then it shows its note as it was before anything was drawn.
  QImage thumb = Thumbnail();
  ASSERT_FALSE(thumb.isNull());
  EXPECT_FALSE(lineAt(thumb, 60));
  EXPECT_FALSE(lineAt(thumb, 150));

  DoubleClickItem(*W().lvBookmark, W().lvBookmark->topLevelItem(0));
  media->Deliver(W());
  EXPECT_DOUBLE_EQ(media->Pos, 1.5);
  ASSERT_TRUE(player::BookmarkList.front()->Picture);
  thumb = Thumbnail();
  EXPECT_TRUE(lineAt(thumb, 60));
  EXPECT_FALSE(lineAt(thumb, 150));

  // Kept in the lesson: opened again, the bookmark has its picture at once.
  RestartPlayer();
  const platform::TZipData records = platform::ReadMember(lesson, player::kBookmarkFileName);
  ASSERT_TRUE(records.Ok());
  EXPECT_EQ(records.Bytes.size(), 780u) << "the records stay as they were";
  OpenWithButton(lesson);
  MediaOpens();
  Pause();
  ClickTab(1);
  ASSERT_EQ(W().lvBookmark->topLevelItemCount(), 1);
  ASSERT_TRUE(player::BookmarkList.front()->Picture);
  thumb = Thumbnail();
  EXPECT_TRUE(lineAt(thumb, 60));
  EXPECT_FALSE(lineAt(thumb, 150));
}

}  // namespace
}  // namespace veltra::test
