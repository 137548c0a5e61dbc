// The player window with a lesson of many notes: a click on the seek bar or
// a drag of its thumb, made with the mouse, shows the note of the new
// position as it is drawn from scratch, in the note and on the screen.
#include "ManyNotesLesson.h"

#include <QTest>

#include "player/FakePlayClock.h"
#include "player/notelist/NoteListFixture.h"
#include "support/ContentsFixtures.h"

namespace veltra::test {
namespace {

using namespace manynotes;

int Differences(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height() + 1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

class SeekManyNotes : public NoteListWindow {
 protected:
  player::TVorskTracker& Bar() { return *W().jtMediaTracker; }
  // Where the bar shows `seconds`.
  QPoint BarAt(double seconds) {
    const double value = W().MediaPosToBar(seconds);
    const int x = Bar().TumbMin() +
                  static_cast<int>(std::lround(value / Bar().Maximum() * (Bar().TumbMax() - Bar().TumbMin())));
    return {x, Bar().height() / 2};
  }
  // The note a player that never played draws at the media's position.
  std::unique_ptr<platform::TBitmap32> FromScratch(const ContentsFolder& f) {
    TContents43 doc;
    f.Configure(doc);
    EXPECT_TRUE(doc.LoadContents());
    FakeClock clock;
    clock.State = kMediaPaused;
    clock.Pos = media.Pos;
    TPlayer43 scratch(doc, clock);
    scratch.KeepNotePicture = false;
    scratch.JumpContents();
    auto out = std::make_unique<platform::TBitmap32>();
    out->Assign(doc.NoteBmp);
    return out;
  }
  // The note shown and the screen's view of it are those of the drawing
  // from scratch: the view is grabbed as the jump left it, then with the
  // drawing from scratch put in the note's place.
  void ExpectShowsFromScratch(const ContentsFolder& f) {
    const auto want = FromScratch(f);
    ASSERT_EQ(W().Contents43.NoteBmp.Width(), kW);
    int notes = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) notes += W().Contents43.NoteBmp.PixelS(x, y) != want->PixelS(x, y);
    EXPECT_EQ(notes, 0) << "pixels of the note";
    QApplication::processEvents();
    const QImage shown = W().pbBig->grab().toImage();
    W().Contents43.NoteBmp.Assign(*want);
    W().Player43->RecreateViewBmp();
    const QImage expected = W().pbBig->grab().toImage();
    EXPECT_EQ(Differences(shown, expected), 0) << "pixels on the screen";
  }
};

TEST_F(SeekManyNotes, ClicksAndDragsOnTheBarShowTheNoteDrawnFromScratch) {
  const Lesson lesson("scale-seek-many-notes");
  media.Length = lesson.end + 5;
  ASSERT_TRUE(OpenAndList(notelist::PackLesson(lesson.folder, "scale-seek-many-notes.vlt", kW, kH)));
  ASSERT_TRUE(W().Player43);
  // The media opens: the bar spans the whole lesson.
  media.OpenMedia();
  media.Deliver(W());
  ASSERT_TRUE(Bar().isVisible());
  ASSERT_DOUBLE_EQ(Bar().Maximum(), media.Length);
  // Paused, as a user looks around in the lesson.
  media.State = kMediaPaused;
  const double pixel = Bar().Maximum() / std::max(Bar().TumbMax() - Bar().TumbMin(), 1);
  // Clicks: far forward, back, within a note, onto a note shown again.
  for (const double seconds : {ShowingStart(15) + 6.0, ShowingStart(2) + 8.0, ShowingStart(2) + 4.0,
                               ShowingStart(kNotes) + 7.0, ShowingStart(20) + 9.0}) {
    SCOPED_TRACE(seconds);
    const QPoint at = BarAt(seconds);
    QTest::mousePress(&Bar(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(&Bar(), Qt::LeftButton, Qt::NoModifier, at);
    media.Deliver(W());
    ASSERT_NEAR(media.Pos, seconds, 2 * pixel + 0.5);
    ExpectShowsFromScratch(lesson.folder);
  }
  // A drag of the thumb from where it stands across several notes, back
  // and forth, let go on a note in the middle.
  const QPoint from = BarAt(media.Pos);
  QTest::mousePress(&Bar(), Qt::LeftButton, Qt::NoModifier, from);
  for (const double seconds : {ShowingStart(22) + 2.0, ShowingStart(5) + 3.0, ShowingStart(11) + 5.0})
    QTest::mouseMove(&Bar(), BarAt(seconds));
  const QPoint to = BarAt(ShowingStart(11) + 5.0);
  QTest::mouseRelease(&Bar(), Qt::LeftButton, Qt::NoModifier, to);
  media.Deliver(W());
  ASSERT_NEAR(media.Pos, ShowingStart(11) + 5.0, 2 * pixel + 0.5);
  EXPECT_EQ(W().Contents43.CurrNoteFile, u"s11.jpg");
  ExpectShowsFromScratch(lesson.folder);
  EXPECT_TRUE(platform::TDialogScript::Shown().empty());
}

}  // namespace
}  // namespace veltra::test
