// A lesson recorded while the teacher zooms and scrolls: the player's 4.3
// engine, playing the saved contents file, has passed the zoom and scroll
// records that put its view where the board's view stood, at the scale and
// the scroll positions the board showed.
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "board/recording/RecordingFixture.h"
#include "player/engine43/Contents43Fixture.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

// The view a replay reaches: the factor and scroll positions of the zoom
// and scroll records the engine has played so far.
struct TView {
  float Scale = 1;
  int HScroll = 0, VScroll = 0;
};

TView PlayedView(const player43::TContents43& doc) {
  TView v;
  const auto& masters = doc.MasterLists[0];
  for (int i = 0; i < doc.MasterCursor[0] && i < static_cast<int>(masters.size()); ++i) {
    const TEventMaster& m = *masters[i];
    if (m.Kind == TEventKind::ekZoom) v.Scale = m.Scale;
    if (m.Kind == TEventKind::ekZoom || m.Kind == TEventKind::ekScroll) {
      v.HScroll = m.HScroll;
      v.VScroll = m.VScroll;
    }
  }
  return v;
}

using ZoomReplay = RecordingTest;

TEST_F(ZoomReplay, TheEnginePlaysTheLessonToTheScaleAndScrollTheBoardShowed) {
  TfrmCanvas& b = StartRecordingBoard(1);
  b.SetToolPosition(TToolPosition::fpBottom);
  b.btnRecClick();
  ASSERT_EQ(b.RecState(), TRecState::rcRecording);
  Pump(300);
  QTest::mouseClick(ToolButton(b, "btnZoom"), Qt::LeftButton, {}, QPoint(10, 10));
  Pump(200);
  QTest::mouseClick(ToolButton(b, "btnZoom"), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_NEAR(b.BGScale(), 1.44, 1e-6);
  QScrollBar* h = PageScrollBox(b)->horizontalScrollBar();
  QScrollBar* v = PageScrollBox(b)->verticalScrollBar();
  for (int i = 0; i < 3; ++i) {
    Pump(150);
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  }
  v->triggerAction(QAbstractSlider::SliderPageStepAdd);
  const TView board{static_cast<float>(b.BGScale()), h->value(), v->value()};
  ASSERT_GT(board.HScroll, 0);
  ASSERT_GT(board.VScroll, 0);
  Pump(800);
  b.btnStopClick();
  ASSERT_EQ(b.RecState(), TRecState::rcStop);
  const int width = PageBitmap(b)->Width(), height = PageBitmap(b)->Height();

  const std::filesystem::path folder = FreshDir("zoom-replay");
  ASSERT_TRUE(platform::ExtractAll(std::filesystem::path(ContentsFileName), folder).Ok());
  player43::TContents43 doc;
  doc.WorkFolder = folder;
  doc.NoteWidth = width;
  doc.NoteHeight = height;
  ASSERT_TRUE(doc.LoadContents());
  // The stop's return to 100 % is the lesson's last record; the view the
  // board showed stands until then.
  const auto& masters = doc.MasterLists[0];
  ASSERT_FALSE(masters.empty());
  const TEventMaster& last = *masters.back();
  ASSERT_EQ(last.Kind, TEventKind::ekZoom);
  ASSERT_EQ(last.Scale, 1.0f);

  FakeClock clock;
  player43::TPlayer43 player(doc, clock);
  const auto playTo = [&](double pos) {
    clock.Pos = pos;
    for (int i = 0; i < 400; ++i) player.PlayStep(0);
  };
  playTo(last.MediaPos - 0.3);
  const TView played = PlayedView(doc);
  EXPECT_EQ(played.Scale, board.Scale);
  EXPECT_EQ(played.HScroll, board.HScroll);
  EXPECT_EQ(played.VScroll, board.VScroll);

  playTo(last.MediaPos + 1);
  EXPECT_EQ(doc.MasterCursor[0], static_cast<int>(masters.size()));
  EXPECT_EQ(PlayedView(doc).Scale, 1.0f);
}

}  // namespace
}  // namespace veltra::test
