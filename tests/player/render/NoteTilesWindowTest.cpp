// The player window's jumps on the seek bar and the note buttons redraw the
// 4.3 note through the kept tile picture, and the note they show is the
// one the whole redraw paints.
#include "NoteTilesLesson.h"

#include <QApplication>
#include <QMouseEvent>

#include "player/notelist/NoteListFixture.h"
#include "support/ContentsFixtures.h"

namespace veltra::test {
namespace {

using namespace notetiles;

class NoteTilesWindow : public NoteListWindow {
 protected:
  player::TVorskTracker& Bar() { return *W().jtMediaTracker; }
  void Mouse(QEvent::Type type, int x, Qt::MouseButtons buttons) {
    const QPointF local(x, Bar().height() / 2);
    QMouseEvent e(type, local, Bar().mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&Bar(), &e);
    media.Deliver(W());
  }
  // A click on the bar where it shows about `seconds`.
  void ClickBar(double seconds) {
    const int x = Bar().TumbMin() +
                  static_cast<int>(std::lround(seconds / Bar().Maximum() * (Bar().TumbMax() - Bar().TumbMin())));
    Mouse(QEvent::MouseButtonPress, x, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, x, Qt::NoButton);
  }
  // The note the whole redraw paints at the media's position.
  std::unique_ptr<platform::TBitmap32> WholeRedraw(const ContentsFolder& f) {
    TContents43 doc;
    f.Configure(doc);
    EXPECT_TRUE(doc.LoadContents());
    FakeClock clock;
    clock.State = kMediaPaused;
    clock.Pos = media.Pos;
    TPlayer43 whole(doc, clock);
    whole.KeepNotePicture = false;
    whole.JumpContents();
    auto out = std::make_unique<platform::TBitmap32>();
    out->Assign(doc.NoteBmp);
    return out;
  }
};

TEST_F(NoteTilesWindow, SeekBarAndNoteButtonJumpsShowTheWholeRedrawsNote) {
  const Lesson lesson("tiles-window");
  media.Length = 40;
  ASSERT_TRUE(OpenAndList(notelist::PackLesson(lesson.folder, "tiles-window.vlt", kW, kH)));
  ASSERT_TRUE(W().Player43);
  // Paused, as a user jumps around to look.
  media.State = kMediaPaused;
  int tiled = 0;
  for (const double seconds : {9.0, 4.0, 16.0, 12.0, 21.0, 25.0, 6.0}) {
    SCOPED_TRACE(seconds);
    ClickBar(seconds);
    ASSERT_NEAR(media.Pos, seconds, 1.0);
    tiled += W().Player43->LastRedraw().Tiled;
    ASSERT_EQ(W().Contents43.NoteBmp.Width(), kW);
    EXPECT_EQ(Differences(W().Contents43.NoteBmp, *WholeRedraw(lesson.folder)), 0);
  }
  // Every jump but a note's first redraw goes through the tiles.
  EXPECT_GE(tiled, 5);
  // The note buttons, while playing (idle, a jump from the note list shows
  // the note's finished picture instead): to the second note and back.
  media.State = kMediaPlaying;
  player::WasIdle = false;
  const double before = media.Pos;
  W().btnNextClick();
  media.Deliver(W());
  EXPECT_GT(media.Pos, before);
  EXPECT_EQ(W().Contents43.CurrNoteFile, u"n2.jpg");
  EXPECT_EQ(Differences(W().Contents43.NoteBmp, *WholeRedraw(lesson.folder)), 0);
  media.State = kMediaPlaying;
  W().btnPrevClick();
  media.Deliver(W());
  EXPECT_EQ(W().Contents43.CurrNoteFile, u"n1.jpg");
  EXPECT_EQ(Differences(W().Contents43.NoteBmp, *WholeRedraw(lesson.folder)), 0);
  EXPECT_TRUE(platform::TDialogScript::Shown().empty());
}

}  // namespace
}  // namespace veltra::test
