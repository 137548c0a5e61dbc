// A note double-clicked in the list while the lesson stands still moves the
// seek bar and the time label with it: the label shows the note's time, not
// the time the lesson stood at before.
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include "platform/MediaPlayer.h"
#include "player/notelist/NoteListFixture.h"

namespace veltra::test {
namespace {

using namespace notelist;
using NoteTimeLabel = NoteListWindow;

void DoubleClick(QTreeWidget& list, int row) {
  QTreeWidgetItem* item = list.topLevelItem(row);
  ASSERT_TRUE(item);
  list.scrollToItem(item);
  const QPoint at = list.visualItemRect(item).center();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
}

TEST_F(NoteTimeLabel, ANoteDoubleClickedWhileStoppedShowsItsTimeInTheLabel) {
  ContentsFolder f("note-time-label");
  WriteSampleLesson(f);
  ASSERT_TRUE(OpenAndList(PackLesson(f, "time-label.vlt")));
  ASSERT_EQ(media.State, player43::kMediaStopped);
  const QString before = W().lblTime->text();
  const double barBefore = W().jtMediaTracker->Value();

  // n2 starts at 5 s, n3 at 9 s; and back to n1 at 0 s.
  struct Step {
    int Row;
    double Seconds;
  };
  for (const Step s : {Step{1, 5.0}, Step{2, 9.0}, Step{0, 0.0}}) {
    DoubleClick(List(), s.Row);
    EXPECT_DOUBLE_EQ(media.Pos, s.Seconds) << "row " << s.Row;
    EXPECT_EQ(W().Contents43.CurrNoteIndex, s.Row);
    EXPECT_EQ(W().lblTime->text(), platform::MediaTimeString(s.Seconds)) << "row " << s.Row;
    EXPECT_TRUE(player::WasIdle) << "the lesson stays stopped";
  }
  EXPECT_NE(platform::MediaTimeString(5.0), before) << "the label had another time before";
  DoubleClick(List(), 1);
  EXPECT_NE(W().jtMediaTracker->Value(), barBefore) << "the seek bar moved";
  EXPECT_EQ(W().lblTime->text(), platform::MediaTimeString(5.0));
}

}  // namespace
}  // namespace veltra::test
